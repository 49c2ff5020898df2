#include "vqkernel/dataset/data_set.h"

#include <algorithm>

#include "vqkernel/qThread.h"

std::uint32_t Data_set_index::add_group(Data_set_group group) {
    m_groups.push_back(std::move(group));
    return static_cast<std::uint32_t>(m_groups.size());
}

const Data_set_group* Data_set_index::group_of(const Tree_data_item& entry) const noexcept {
    const std::uint32_t key = entry.group_keys[0];
    if (key == 0 || key > m_groups.size())
        return nullptr;
    return &m_groups[key - 1];
}

iData_set::iData_set() : m_active(std::make_shared<Data_set_index>()) {}

iData_set::~iData_set() = default;

void iData_set::remove_all() {
    ++m_generation;
    m_collected = false;
    m_replaced.clear();
    m_active->clear();
}

void iData_set::remove_all_except_acitve() {
    std::erase_if(m_replaced, [](const std::shared_ptr<Data_set_index>& set) { return set.use_count() == 1; });
}

void iData_set::set_master_set(std::shared_ptr<Data_set_index> set) {
    if (!set)
        set = std::make_shared<Data_set_index>();
    if (set == m_active)
        return;
    // Bare readers of a set replaced before the last one had a whole collection to move on.
    remove_all_except_acitve();
    {
        // Readers of the old set finish before it stops being the active one.
        tIndex_guard<Tree_data_item> guard(&Qarta_server::lock_state_of(), &m_active->lock_record(), 2);
        m_replaced.push_back(std::move(m_active));
        m_active = std::move(set);
    }
}

bool iData_set::install_collection(std::uint32_t generation, std::shared_ptr<Data_set_index> set) {
    if (m_closed || generation != m_generation || !set)
        return false;
    set_master_set(std::move(set));
    m_collected = true;
    return true;
}

void iData_set::close() noexcept {
    m_closed = true;
    ++m_generation;
    m_collector = nullptr;
}

void iData_set::add_index_set_observer(Index_set_observer_interface* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void iData_set::remove_index_set_observer(Index_set_observer_interface* observer) noexcept {
    std::erase(m_observers, observer);
}

void iData_set::notify_index_set_changed(long notification) {
    const std::vector<Index_set_observer_interface*> observers = m_observers;
    for (Index_set_observer_interface* o : observers)
        if (std::find(m_observers.begin(), m_observers.end(), o) != m_observers.end())
            o->on_index_set_changed(0, notification);
}
