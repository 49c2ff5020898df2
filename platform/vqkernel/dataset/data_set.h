// A presentation's data set: the index set of collected rows that readers see (the active set), the
// sets it replaced (kept while a reader holds them), the link rows, and what group rows point at.
#pragma once

#include "vqkernel/dataset/Index_set.h"
#include "vqkernel/dataset/tree_link_info.h"

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <memory>
#include <vector>

class iTree_data_collector;
class iData_accumulator;

// What a group row stands for: the value its items share at the row's level.
struct Data_set_group {
    variant value;
    vq_string display;
    std::uint16_t level = 1;
    // String_hash_32 of the value's text; 0 for a group without a value of its own.
    std::uint32_t hash = 0;
};

// The rows of one collection together with the records their fixed entries refer to by number.
class Data_set_index : public Tree_data_index_set {
public:
    // Group rows carry their record number + 1 in the first group key.
    std::uint32_t add_group(Data_set_group group);
    const Data_set_group* group_of(const Tree_data_item& entry) const noexcept;
    std::size_t group_count() const noexcept { return m_groups.size(); }
    // The group records of another index, for a copy of its rows.
    void copy_groups_from(const Data_set_index& other) { m_groups = other.m_groups; }

    // Sums collected for the group rows (by accumulator key); null without accumulators.
    std::shared_ptr<iData_accumulator> accumulated;
    // The link rows among the rows, by link.
    Tree_link_index links;

private:
    std::vector<Data_set_group> m_groups;
};

// Hears that the worker changed the active set's index behind loaded rows; the changes wait as
// records on the rows' registered positions. Called on the user-interface thread, with no index hold.
class Index_set_observer_interface {
public:
    virtual void on_index_set_changed(long unused, long notification) = 0;

protected:
    ~Index_set_observer_interface() = default;
};

class iData_set : public h_target {
public:
    iData_set();
    ~iData_set() override;
    iData_set(const iData_set&) = delete;
    iData_set& operator=(const iData_set&) = delete;

    // The rows readers see; never null (an empty set until a collection is installed).
    Tree_data_index_set* get_active_set() const noexcept { return m_active.get(); }
    Data_set_index* get_active_index() const noexcept { return m_active.get(); }
    // Keeps the active set alive for its reader (another thread, or a view that reads it until it
    // takes the rows of the collection that replaces it).
    std::shared_ptr<Data_set_index> share_active_set() const noexcept { return m_active; }

    // Empties the active set and drops every other set; collections under way are outdated.
    void remove_all();
    // Frees the sets the active set replaced that no reader shares any more: whoever read them with a
    // bare pointer has moved on to the active set. A shared one goes when its last reader lets go.
    void remove_all_except_acitve();
    // Replaced sets still held.
    std::size_t get_inactive_count() const noexcept { return m_replaced.size(); }

    // The link index of the rows readers see; never null.
    Tree_link_index* get_link_index() const noexcept { return &m_active->links; }

    // The set becomes the active one, under an exclusive hold of the set it replaces, which is kept
    // (positions into it stay valid) until remove_all_except_acitve or the next replacement; sets
    // replaced before it that no reader shares are freed here, so that collecting again and again keeps
    // no more than one unshared set besides the active one. Null gives a new empty set.
    void set_master_set(std::shared_ptr<Data_set_index> set);

    // Collections: each start takes a new generation; a result is installed only while its
    // generation is the current one and the data set is open.
    std::uint32_t begin_collection() noexcept { return ++m_generation; }
    std::uint32_t get_generation() const noexcept { return m_generation; }
    bool is_collected() const noexcept { return m_collected; }
    // Installs a collection's rows; false (nothing changes) when the result is outdated or the data
    // set was closed.
    bool install_collection(std::uint32_t generation, std::shared_ptr<Data_set_index> set);

    // The collector attached by Auto_data_collector::attach_to_set (not counted: the collector
    // holds the data set).
    iTree_data_collector* get_collector() const noexcept { return m_collector; }
    void set_collector(iTree_data_collector* collector) noexcept { m_collector = collector; }

    // Observers of the index's changes; an observer takes itself out before it goes.
    void add_index_set_observer(Index_set_observer_interface* observer);
    void remove_index_set_observer(Index_set_observer_interface* observer) noexcept;
    // Tells every observer (a copy of the list, so an observer may take itself out meanwhile).
    void notify_index_set_changed(long notification);

    // The sheet or document that owned the data set is gone: later results change nothing.
    void close() noexcept;
    bool is_closed() const noexcept { return m_closed; }

private:
    std::shared_ptr<Data_set_index> m_active;
    std::vector<std::shared_ptr<Data_set_index>> m_replaced;
    iTree_data_collector* m_collector = nullptr;
    std::vector<Index_set_observer_interface*> m_observers;
    std::uint32_t m_generation = 0;
    bool m_collected = false;
    bool m_closed = false;
};
