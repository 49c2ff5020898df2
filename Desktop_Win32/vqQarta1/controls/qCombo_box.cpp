#include "controls/qCombo_box.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_value.h"

// ---- the item list -------------------------------------------------------------------------------------

qCombo_box_list::qCombo_box_list(CVQSuperDoc* document, Combo_box_base& owner)
    : Combo_box_list_base(document, owner) {
    SetDisplayColumn();
}

void qCombo_box_list::SetDisplayColumn() {
    m_columns.clear();
    m_columns.push_back(Column{"name", "self.GetDisplayText"});
}

bool qCombo_box_list::SetSource(const std::string& expression) {
    kernel::script::Value result;
    if (!GetOwner().Evaluate(result, expression + ".asChoice", choice_flags))
        return false;
    kernel::script::Script_object* collection = result.object();
    // An item is an object too, but no collection.
    if (collection == nullptr || !collection->is_collection() ||
        kernel::binding::object_item(collection) != nullptr)
        return false;
    std::vector<qItemPtr> items;
    for (std::size_t i = 0; i < collection->size(); ++i) {
        const kernel::script::Value v = collection->at(i);
        if (qItem* item = v.object() ? kernel::binding::object_item(v.object()) : nullptr)
            items.emplace_back(item);
    }
    m_items = std::move(items);
    const qCollection* kernel_collection = kernel::binding::find_object_collection(collection);
    m_pElementType = kernel_collection != nullptr ? kernel_collection->get_element_type() : nullptr;
    m_tag = expression;
    return true;
}

qItem* qCombo_box_list::GetItem(int index) const {
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

variant qCombo_box_list::GetItemValue(int index) const {
    qItem* item = GetItem(index);
    return item != nullptr ? variant(item) : variant();
}

void qCombo_box_list::FillRows() {
    iSpreadsheet* sheet = GetSheet();
    const int start = GetOwner().HasNoneEntry() ? 1 : 0;
    const int n = GetItemCount();
    sheet->SetActiveRange(1, 1, 1, n + start);
    const auto put = [&](int row, const std::string& text) {
        if (variant* cell = sheet->AccessCellValue(0, row, true))
            *cell = variant(text.c_str());
        if (iSpreadsheet_attr_data* a = sheet->AccessCellAttribs(0, row, true)) {
            a->SetReadOnly(true);
            a->SetCellKind(RowCellKind());
        }
    };
    if (start == 1)
        put(0, "<none>");
    for (int i = 0; i < n; ++i)
        put(start + i, GetItem(i)->GetDisplayText().c_str());
}

// ---- the combo -----------------------------------------------------------------------------------------

std::unique_ptr<Combo_box_list_base> qCombo_box::CreateList() {
    return std::make_unique<qCombo_box_list>(GetDocument(), *this);
}

qCombo_box_list* qCombo_box::GetItemList() const {
    return static_cast<qCombo_box_list*>(GetList());
}

bool qCombo_box::SetSource(const std::string& expression) {
    qCombo_box_list* list = GetItemList();
    if (list == nullptr || !list->SetSource(expression))
        return false;
    m_source = expression;
    if (GetCurSel() >= GetItemCount())
        SetCurSel(HasNoneEntry() ? -1 : 0);
    else
        list->FillRows();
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
    qCombo_box_list* list = GetItemList();
    return list != nullptr ? list->GetItem(index) : nullptr;
}
