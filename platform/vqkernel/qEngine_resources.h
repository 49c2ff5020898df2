// The kernel's tables: types by code and by name, items by id. One per process; a project closes by
// clearing what it loaded.
#pragma once

#include "vqkernel/item_id_table.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class qType;
class qItem;
class qThread;
class CTemplatesContainer;

// The highest item number the kernel has given out or read for each type (by type code) since the map
// was last emptied. New numbers are drawn above it, so a number once given to an item of the project
// is not given again while the project is open, even when a type's counter is set back; a new project
// starts the map afresh.
class Max_items_map {
public:
    void RemoveAll();
    // The highest number of the type; false when the map holds none for it.
    bool Lookup(std::uint32_t type_code, std::uint32_t& highest) const;
    std::size_t GetCount() const;
    // Internal (item creation): notes a number given out or read.
    void note(std::uint32_t type_code, std::uint32_t number);
    // Internal (unloading): a type that has gone keeps no numbers.
    void forget(std::uint32_t type_code);

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, std::uint32_t> m_highest;
};

class qEngine_resources {
public:
    static qEngine_resources& instance();

    // A new type; answers null when the code or the name is taken.
    qType* create_type(std::uint32_t code, std::string_view name, int origin = 0);
    qType* get_qtype(std::uint32_t code) const noexcept;
    qType* get_qtype(std::string_view name) const noexcept;
    // Types in code order.
    std::vector<qType*> get_types() const;
    // Gives the type another name; false when the name is empty or another type's.
    bool rename_type(qType* type, std::string_view name);

    // Who is told when a type was renamed or has gone (unloaded with its origin). A type that has gone
    // stays readable while observers are told. Observers are called on the thread of the change, with
    // no lock held; an observer may leave while it is told.
    enum class Type_event { renamed, removed };
    using Type_observer = std::function<void(Type_event, qType*)>;
    int add_type_observer(Type_observer observer);
    void remove_type_observer(int cookie);

    // A new item of the type with the next instance number (or `id_lo` when given and free), listed
    // in the type's collection of all items. Journaled on the thread (null: the calling thread's).
    qItem* create_item(qThread* thread, qType* type, std::uint32_t id_lo = 0, int origin = 0);
    // Deletes an item: it leaves every collection that owns or lists it for its type; the journal
    // keeps it for undo.
    void delete_item(qThread* thread, qItem* item);
    // The live (not deleted) item with this id.
    qItem* get_qitem(std::uint32_t hi, std::uint32_t lo) const noexcept;
    qItem* get_qitem(qThread* thread, std::uint32_t hi, std::uint32_t lo) const noexcept {
        (void)thread;
        return get_qitem(hi, lo);
    }
    std::size_t item_count() const noexcept;
    // The map of highest item numbers.
    Max_items_map& GetMaxItemsMap() noexcept { return m_maxItems; }

    // Removes every item and type of the origin (0: the project; a repository number); with
    // `all`, everything.
    void unload(int origin, bool all = false);
    // Grows whenever a type is made or types are unloaded: what was read from the model before is stale.
    std::uint64_t get_model_generation() const noexcept {
        return m_generation.load(std::memory_order_acquire);
    }

    // The templates of sensor expressions that the repositories hold: made on the first call, kept
    // here from then on.
    const CTemplatesContainer& fetch_templates() const noexcept;
    const CTemplatesContainer& get_templates() const noexcept { return fetch_templates(); }

    // Internal: the id table follows item registration and release.
    void register_item(qItem* item);
    void unregister_item(qItem* item);
    // Room in the id table for `count` more items (a bulk load knows how many come).
    void reserve_items(std::size_t count);

    qEngine_resources(const qEngine_resources&) = delete;
    qEngine_resources& operator=(const qEngine_resources&) = delete;

private:
    qEngine_resources();
    ~qEngine_resources();

    mutable std::mutex m_mutex;
    std::unordered_map<std::uint32_t, std::unique_ptr<qType>> m_types;
    std::unordered_map<std::string, qType*> m_types_by_name; // folded name
    kernel::Item_id_table m_items;
    Max_items_map m_maxItems;
    std::atomic<std::uint64_t> m_generation{0};
    std::vector<std::pair<int, std::shared_ptr<Type_observer>>> m_type_observers;
    int m_next_observer = 1;

    void tell_type_observers(Type_event event, qType* type);
};

namespace kernel {
// Case-folded key of a type or member name.
std::string fold_name(std::string_view name);
// The kernel thread a change without an explicit thread is journaled on.
qThread* calling_thread(qThread* given) noexcept;
} // namespace kernel
