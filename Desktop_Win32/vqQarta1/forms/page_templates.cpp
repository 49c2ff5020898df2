#include "forms/page_templates.h"

#include "forms/CDynPropertyPage.h"

#include "mfc/afx_app.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"
#include "vqkernel/type_events.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace page_templates {

namespace {

// Property names go into the controls' expressions: only plain names are taken.
bool is_plain_name(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

} // namespace

bool property_field(const qMember& property, CControlDef& field) {
    if (property.kind != member_property || !is_plain_name(property.name))
        return false;
    const std::string self = "self." + property.name;
    field.text.clear();
    field.data_expression = self;
    switch (property.value_type) {
    case variant::vt_bool:
        field.kind = 3;
        field.text = property.name;
        field.action_code = self + " = not " + self;
        field.name = "ChkBox" + property.name;
        return true;
    case variant::vt_date:
        field.kind = 15;
        field.action_code = self;
        field.name = "Edt" + property.name;
        return true;
    case variant::vt_item:
        field.kind = 0;
        field.action_code.clear();
        field.name = "Txt" + property.name;
        return true;
    case variant::vt_array:
    case variant::vt_memory:
        return false;
    default:
        field.kind = 1;
        field.action_code = self;
        field.name = "Edt" + property.name;
        return true;
    }
}

namespace {

// An entity type of the engine: a code that names a type of items, not a value code.
bool names_entity_type(std::uint32_t code) {
    return code != 0 && qEngine_resources::instance().get_qtype(code) != nullptr;
}

// The name of the first property of a type; empty when it has none.
std::string first_property_of(const qType& type) {
    for (int no = 0; no < type.get_members_count(); ++no)
        if (const qMember* m = type.get_member(no); m != nullptr && m->kind == member_property)
            return m->name;
    return {};
}

// Runs the operation the type registers to prepare a control on the property: once, without an item,
// on a machine of its own. What it gives or how it fails does not stop the definition.
void prepare_property_control(const qType& type, int member) {
    const std::string* operation =
        kernel::find_type_event(type, kernel::event_key(kernel::property_init_event, member));
    const qMember* code = operation != nullptr ? type.get_member(type.get_member_no(*operation)) : nullptr;
    if (code == nullptr || code->kind != member_operation)
        return;
    Qvm_interpreter vm;
    kernel::script::Value ignored;
    (void)vm.Evaluate(ignored, code->text, VM_EXECUTE);
}

} // namespace

void choose_property_control_kind(CVQSuperDoc* document, const qMember& property, int& kind,
                                  std::string& source, std::string& destination, bool& read_only) {
    read_only = false;
    if (property.kind == member_collection) {
        kind = 2; // a list of the items
        return;
    }
    if (property.value_type == variant::vt_item && names_entity_type(property.referenced_type)) {
        // A reference shows the referenced item's first property and is not edited in place.
        kind = 1;
        const std::string shown =
            first_property_of(*qEngine_resources::instance().get_qtype(property.referenced_type));
        if (!shown.empty())
            source += "." + shown;
        destination.clear();
        read_only = true;
        return;
    }
    if (names_entity_type(property.value_type)) {
        kind = 6;
        destination.clear();
        return;
    }
    if (property.value_type == variant::vt_bool) {
        kind = 3;
        return;
    }
    if (property.value_type == variant::vt_date) {
        kind = 15;
        return;
    }
    if (property.presentation_type == 1) {
        kind = 17; // a colour of the palette
        return;
    }
    std::unique_ptr<Qvm_interpreter> local;
    kernel::script::Value collection;
    if (document_interpreter(document, local).Evaluate(collection, "_ppCollection") &&
        !kernel::script::to_text(collection).empty()) {
        kind = 6;
        destination.clear();
        return;
    }
    kind = 1;
}

qItem* add_property_control_definition(qCollection* controls, const qType* type, const qMember* property,
                                       CVQSuperDoc* document) {
    if (controls == nullptr || property == nullptr)
        return nullptr;
    // Names go into the expressions: only plain names are taken. Arrays and memory have no control.
    if (!is_plain_name(property->name) ||
        (property->kind != member_property && property->kind != member_collection) ||
        property->value_type == variant::vt_array || property->value_type == variant::vt_memory)
        return nullptr;
    {
        std::unique_ptr<Qvm_interpreter> local;
        kernel::script::Value ignored;
        (void)document_interpreter(document, local).Evaluate(ignored, "_ppReset()", VM_EXECUTE);
    }
    if (type != nullptr)
        prepare_property_control(*type, type->get_member_no(property->name));
    qThread* thread = Qarta_server::get_current_calling_thread();
    qItem* element = controls->CreateNewElement(thread);
    if (element == nullptr)
        return nullptr;
    const bool list = property->kind == member_collection;
    element->SetProperty(thread, "x", variant(10L));
    element->SetProperty(thread, "y", variant(10L));
    element->SetProperty(thread, "cx", variant(100L));
    element->SetProperty(thread, "cy", variant(list ? 100L : 20L));
    int kind = 1;
    std::string source = "self." + property->name, destination = source;
    bool read_only = false;
    choose_property_control_kind(document, *property, kind, source, destination, read_only);
    // Every value is set as a value: nothing reaches script text but the plain property name.
    element->SetProperty(thread, "ControlName", variant(property->name.c_str()));
    element->SetProperty(thread, "Kind", variant(static_cast<long>(kind)));
    element->SetProperty(thread, "ReadOnly", variant(read_only));
    element->SetProperty(thread, "SourceData", variant(source.c_str()));
    if (kind == 3 || kind == 4) {
        const std::string toggle = destination + "=1;" + destination + "=0";
        element->SetProperty(thread, "DestData", variant(toggle.c_str()));
    }
    element->SetProperty(thread, "PresentationType", variant(static_cast<long>(property->presentation_type)));
    return element;
}

Qvm_interpreter& document_interpreter(CVQSuperDoc* document, std::unique_ptr<Qvm_interpreter>& local) {
    if (document != nullptr)
        if (Qvm_interpreter* vm = document->GetBasicInterpreter())
            return *vm;
    if (!local)
        local = std::make_unique<Qvm_interpreter>();
    return *local;
}

std::string generated_message(const std::string& propertyName) {
    return "A new page for <" + propertyName + "> has been generated.\nRebuild the interface to use it.";
}

} // namespace page_templates

std::int32_t CDynPropertyPage::GetPageTemplateId(const qType* type, int propertyNo) {
    const qMember* property = type != nullptr ? type->get_member(propertyNo) : nullptr;
    if (property == nullptr)
        return 0;
    const std::string name = (type != nullptr ? type->GetName() : std::string()) + "_" + property->name;
    CUIStorage& storage = CUIStorage::instance();
    if (const CDialogDef* def = storage.GetDialogDef(name); def != nullptr && def->id != 0)
        return def->id;
    // The name goes into the new element's script as a quoted text.
    if (name.find_first_of("\"\\\r\n") != std::string::npos)
        return 0;
    qType* templates = qEngine_resources::instance().get_qtype(std::string_view(kernel::ui_source::template_type_name));
    qCollection* all = templates != nullptr ? templates->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return 0;
    qThread* thread = Qarta_server::get_current_calling_thread();
    const std::int32_t id = storage.NewTemplateDialogId();
    qItem* page = all->CreateNewElement(thread);
    if (page == nullptr)
        return 0;
    {
        // The new page takes its template name and dynamic arrangement from its creation script.
        Qvm_interpreter vm;
        kernel::script::Value previous, ignored;
        vm.SetElementRef(kernel::script::Value::from_object(kernel::binding::item_object(page)), 0x130000,
                         &previous);
        const std::string script = std::string("element.") + "PageTemplateName" + " = " + '"' + name + '"' +
                                   ";  element." + "DynamicArrange" + " = 1";
        const bool ran = vm.Evaluate(ignored, script, VM_EXECUTE);
        vm.SetElementRef(previous);
        if (!ran) {
            all->DeleteElement(thread, page);
            return 0;
        }
    }
    page->SetProperty(thread, "Name", variant(name.c_str()));
    if (type != nullptr)
        page->SetProperty(thread, "ItemType", variant(type->GetName().c_str()));
    page->SetProperty(thread, "Id", variant(static_cast<long>(id)));
    qItem* control =
        page_templates::add_property_control_definition(page->get_collection("Controls"), type, property);
    if (control == nullptr) {
        all->DeleteElement(thread, page);
        return 0;
    }
    for (const auto& [key, value] : {std::pair<const char*, long>{"PId", id}, {"DynSize", 1}, {"PercentX", 100},
                                     {"PercentY", 100}})
        control->SetProperty(thread, key, variant(value));
    storage.Reset();
    AfxMessageBox(page_templates::generated_message(property->name).c_str(), MB_OK);
    return 0;
}
