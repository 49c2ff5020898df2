#include "vqkernel/focus/UserSelection.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_object.h"

#include <algorithm>
#include <map>

namespace kernel::focus {
namespace {

std::map<const CDocument*, UserSelection>& selections() {
    static auto* map = new std::map<const CDocument*, UserSelection>;
    return *map;
}

UserSelection::Update_listener g_update_listener = nullptr;

qItem* resolve(std::uint64_t id) {
    qItem* item = qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(id >> 32),
                                                          static_cast<std::uint32_t>(id));
    return item && !item->is_deleted() ? item : nullptr;
}

// Scripts may walk it, never change it; the items are taken when the script reads the value.
class Selection_collection : public kernel::script::Script_object {
public:
    explicit Selection_collection(std::vector<qItem*> items) {
        for (qItem* item : items)
            m_items.emplace_back(item);
    }
    std::string type_name() const override { return "UserSelection"; }
    bool is_collection() const override { return true; }
    std::size_t size() const override { return m_items.size(); }
    kernel::script::Value at(std::size_t i) const override {
        if (i >= m_items.size() || !m_items[i] || m_items[i]->is_deleted())
            return kernel::script::Value::null();
        return kernel::script::Value::from_object(kernel::binding::item_object(m_items[i].get()));
    }

private:
    std::vector<qItemPtr> m_items;
};

} // namespace
} // namespace kernel::focus

UserSelection& UserSelection::For(CDocument* document) {
    return kernel::focus::selections()[document];
}

void UserSelection::Forget(CDocument* document) {
    kernel::focus::selections().erase(document);
}

void UserSelection::RemoveAll(CDocument* document, bool notify) {
    UserSelection& s = For(document);
    s.m_items.clear();
    s.m_held.clear();
    if (notify)
        UpdateUI(document);
}

bool UserSelection::AddItem(CDocument* document, qItem* item, bool notify) {
    if (!item || item->is_deleted())
        return false;
    UserSelection& s = For(document);
    if (!s.m_held.insert(item->GetId()).second)
        return false;
    s.m_items.push_back(item->GetId());
    if (notify)
        UpdateUI(document);
    return true;
}

bool UserSelection::RemoveItem(CDocument* document, qItem* item, bool notify) {
    if (!item)
        return false;
    UserSelection& s = For(document);
    const bool removed = s.m_held.erase(item->GetId()) != 0;
    if (removed)
        std::erase(s.m_items, item->GetId());
    if (removed && notify)
        UpdateUI(document);
    return removed;
}

void UserSelection::UpdateUI(CDocument* document) {
    if (kernel::focus::g_update_listener)
        kernel::focus::g_update_listener(document);
}

void UserSelection::SetUpdateListener(Update_listener listener) noexcept {
    kernel::focus::g_update_listener = listener;
}

std::vector<qItem*> UserSelection::get_items() const {
    std::vector<qItem*> items;
    for (std::uint64_t id : m_items)
        if (qItem* item = kernel::focus::resolve(id))
            items.push_back(item);
    return items;
}

bool UserSelection::contains(const qItem* item) const {
    return item && m_held.count(item->GetId()) != 0 && kernel::focus::resolve(item->GetId()) == item;
}

kernel::script::Value UserSelection::script_value() {
    return script_value_of(get_items());
}

kernel::script::Value UserSelection::script_value_of(std::vector<qItem*> items) {
    return kernel::script::Value::from_object(
        kernel::script::make_ref<kernel::focus::Selection_collection>(std::move(items)));
}
