// Page templates a project keeps: a type's page for one property saved as a template of its own, with
// the control that shows the property filling the page.
#pragma once

#include "vqkernel/ui_storage.h"

#include <memory>
#include <string>

class CVQSuperDoc;
class Qvm_interpreter;
class qCollection;
class qType;
struct qMember;

namespace page_templates {

// The control a type's page shows a property with: an edit box for text and numbers, a date box for
// dates, a check box for yes/no values and the shown name for a reference. False for a property no
// control shows (arrays, memory, names that are not plain).
bool property_field(const qMember& property, CControlDef& field);

// Chooses the control kind for a property, and the expressions that bind it: `source` (the value
// shown) and `destination` (the statement a change runs) come in as "self." + name. The presentation
// variable "_ppCollection" is read from the document's interpreter (a fresh one without a document).
void choose_property_control_kind(CVQSuperDoc* document, const qMember& property, int& kind,
                                  std::string& source, std::string& destination, bool& read_only);

// Adds to a page's or dialog's "Controls" a control definition for the type's property (the type may be
// unknown; then no preparing operation runs): placed at
// 10, 10, 100 wide, 100 high for a list and 20 for others, bound to the property of "self". Null, with
// nothing made, when the collection or the property is missing, the property has no control (arrays,
// memory, names that are not plain) or the collection makes no element.
qItem* add_property_control_definition(qCollection* controls, const qType* type, const qMember* property,
                                       CVQSuperDoc* document = nullptr);

// The document's script machine, or, without a document or its machine, one of the caller's own, made in
// `local` at its first use.
Qvm_interpreter& document_interpreter(CVQSuperDoc* document, std::unique_ptr<Qvm_interpreter>& local);

// The message shown once a template was made.
std::string generated_message(const std::string& propertyName);

} // namespace page_templates
