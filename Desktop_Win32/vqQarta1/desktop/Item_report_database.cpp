#include "desktop/Item_report_database.h"

#include "vqcore/variant.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

Item_report_database::~Item_report_database() {
    release_all();
}

void Item_report_database::release_all() {
    for (qItem* item : m_items)
        item->release();
    m_items.clear();
}

void Item_report_database::set_items(const std::vector<qItem*>& items) {
    release_all();
    m_items.reserve(items.size());
    for (qItem* item : items)
        if (item != nullptr) {
            item->add_ref();
            m_items.push_back(item);
        }
}

std::string Item_report_database::GetField(int row, int column) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_items.size() || m_report == nullptr || column < 0 ||
        static_cast<std::size_t>(column) >= m_report->GetColumns().size())
        return {};
    qItem* item = m_items[static_cast<std::size_t>(row)];
    variant value;
    if (item->is_deleted() ||
        !item->GetProperty(nullptr, m_report->GetColumns()[static_cast<std::size_t>(column)].field, value))
        return {};
    // A reference shows the item it names, as lists show it.
    if (qItem* referred = value.GetItem(); referred != nullptr)
        return referred->GetDisplayText().str();
    return value.ToString().str();
}

void Item_report_database::Reset() {
    release_all();
}

bool find_report_definition(const std::string& name, CReport& report, std::string& error) {
    qType* type = qEngine_resources::instance().get_qtype(std::string_view(report_type_name));
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    const std::string wanted = kernel::fold_name(name);
    for (int i = 0; all != nullptr && i < all->GetElementsNo(); ++i) {
        qItem* item = all->GetAt(i);
        variant item_name;
        if (item == nullptr || !item->GetProperty(nullptr, "Name", item_name) ||
            kernel::fold_name(item_name.ToString().str()) != wanted)
            continue;
        variant definition;
        item->GetProperty(nullptr, "Definition", definition);
        if (report.SetDefinition(definition.ToString().str()) == 0) {
            error = "the report \"" + name + "\" does not read: " + report.GetError();
            return false;
        }
        return true;
    }
    error = "there is no report \"" + name + "\"";
    return false;
}
