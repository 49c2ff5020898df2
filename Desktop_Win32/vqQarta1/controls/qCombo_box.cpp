#include "controls/qCombo_box.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

bool qCombo_box::SetSource(const std::string& expression) {
    kernel::script::Value result;
    if (!Evaluate(result, expression, VM_EVALUATE))
        return false;
    kernel::script::Script_object* collection = result.object();
    if (collection == nullptr || kernel::binding::object_item(collection) != nullptr)
        return false;
    std::vector<qItemPtr> items;
    for (std::size_t i = 0; i < collection->size(); ++i) {
        const kernel::script::Value v = collection->at(i);
        if (qItem* item = v.object() ? kernel::binding::object_item(v.object()) : nullptr)
            items.emplace_back(item);
    }
    m_items = std::move(items);
    m_source = expression;
    if (GetCurSel() >= GetItemCount())
        SetCurSel(HasNoneEntry() ? -1 : 0);
    if (GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
    return true;
}

void qCombo_box::SetDataExpression(const std::string& expression) {
    m_source = expression;
    if (!expression.empty())
        SetSource(expression);
}

void qCombo_box::on_data_server_changed(CFitServer* server, long a, long b) {
    Combo_box_base::on_data_server_changed(server, a, b);
    if (!m_source.empty())
        SetSource(m_source);
}

qItem* qCombo_box::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

std::string qCombo_box::GetItemText(int index) const {
    if (index == -1)
        return HasNoneEntry() ? std::string("<none>") : std::string();
    const qItem* item = GetItem(index);
    return item != nullptr ? std::string(item->GetDisplayText().c_str()) : std::string();
}

variant qCombo_box::GetItemValue(int index) const {
    qItem* item = GetItem(index);
    return item != nullptr ? variant(item) : variant();
}
