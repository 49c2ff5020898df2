#include "forms/page_templates.h"

#include "forms/CDynPropertyPage.h"

#include "mfc/afx_app.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <cctype>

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

qItem* make_property_control(qCollection* controls, qThread* thread, const qMember& property) {
    CControlDef field;
    if (controls == nullptr || !property_field(property, field))
        return nullptr;
    qItem* element = controls->CreateNewElement(thread);
    if (element == nullptr)
        return nullptr;
    // Every value is set as a value: nothing of the names reaches script text but the plain property
    // name checked above.
    element->SetProperty(thread, "Name", variant(field.name.c_str()));
    element->SetProperty(thread, "Kind", variant(static_cast<long>(field.kind)));
    element->SetProperty(thread, "Text", variant(field.text.c_str()));
    element->SetProperty(thread, "DataExpression", variant(field.data_expression.c_str()));
    element->SetProperty(thread, "ActionCode", variant(field.action_code.c_str()));
    element->SetProperty(thread, "ReadOnly", variant(field.action_code.empty()));
    element->SetProperty(thread, "PageCode", variant("_ppReset()"));
    return element;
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
    qItem* control = page_templates::make_property_control(page->get_collection("Controls"), thread, *property);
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
