// A singly linked list of longs whose records (three words) and nodes come from the core library's
// memory caches, and a fixed table of such lists with a counter beside each (the process monitor's
// meter lists).
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/memory_cache.h"

#include <cstddef>

class single_linked_longlist {
public:
    struct Node {
        Node* next;
        long value;
    };

    single_linked_longlist() noexcept = default;
    ~single_linked_longlist() { RemoveAll(); }
    single_linked_longlist(const single_linked_longlist&) = delete;
    single_linked_longlist& operator=(const single_linked_longlist&) = delete;

    // A record of the list's cache; null once the cache is gone (after shutdown) or exhausted.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    // False when no node could be had (the node cache is gone).
    bool AddTail(long value);
    bool AddHead(long value);
    // Takes the first value off; false on an empty list.
    bool RemoveHead(long& value);
    void RemoveAll() noexcept;
    long GetCount() const noexcept { return m_nCount; }
    bool IsEmpty() const noexcept { return m_nCount == 0; }
    bool Find(long value) const noexcept;
    const Node* first() const noexcept { return m_pFirst; }

private:
    Node* m_pFirst = nullptr;
    Node* m_pLast = nullptr;
    long m_nCount = 0;
};

using single_linked_longlist_MemoryCache =
    Memory_cache<"single_linked_longlist", sizeof(single_linked_longlist)>;
using single_linked_longlist_node_MemoryCache =
    Memory_cache<"single_linked_longlist node", sizeof(single_linked_longlist::Node)>;

// N lists taken from the list cache at construction, each with a counter of 0, in two arrays that grow
// in steps of 8. A list the cache could not give (it is gone) stays null. Destruction empties each list
// and gives it back to the cache.
class single_linked_longlist_table {
public:
    explicit single_linked_longlist_table(int count);
    ~single_linked_longlist_table();
    single_linked_longlist_table(const single_linked_longlist_table&) = delete;
    single_linked_longlist_table& operator=(const single_linked_longlist_table&) = delete;

    int get_count() const noexcept { return m_lists.get_count(); }
    // Null for an index outside 0..count - 1 or a list the cache could not give.
    single_linked_longlist* list(int index) const noexcept;
    // The counter of a list; 0 (and nothing changes) outside 0..count - 1.
    long counter(int index) const noexcept;
    void set_counter(int index, long value) noexcept;
    // Counter divided by the length of the list; 0.0 outside the table or for an empty list.
    double load(int index) const noexcept;

private:
    dynamic_array<single_linked_longlist*> m_lists{2};
    dynamic_array<long> m_counters{2};
};
