// Page templates a project keeps: a type's page for one property saved as a template of its own, with
// the control that shows the property filling the page.
#pragma once

#include "vqkernel/ui_storage.h"

#include <string>

class qCollection;
class qThread;
struct qMember;

namespace page_templates {

// The control a type's page shows a property with: an edit box for text and numbers, a date box for
// dates, a check box for yes/no values and the shown name for a reference. False for a property no
// control shows (arrays, memory, names that are not plain).
bool property_field(const qMember& property, CControlDef& field);

// Adds to a template's "Controls" the element of the control that shows the property; null when the
// property has no control or the element cannot be made. Its page code resets the page properties.
qItem* make_property_control(qCollection* controls, qThread* thread, const qMember& property);

// The message shown once a template was made.
std::string generated_message(const std::string& propertyName);

} // namespace page_templates
