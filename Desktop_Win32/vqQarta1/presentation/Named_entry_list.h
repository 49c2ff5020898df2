// The column editor's preset and column lists: records kept in ascending order of their names (by the
// platform's collation), with a sorted insertion and a search. A record without a name sorts as the
// empty name. Beside them, the lookup of a type in a list sorted by type code; both searches are the one
// bisection below.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <vector>

class qType;

// The lower bound over `count` sorted elements, `below(i)` telling whether element i sorts before the
// key: -1 when empty; else the first element not below the key, or the last index when all are below.
template <class Below> int sorted_lower_bound(int count, Below below) {
    if (count <= 0)
        return -1;
    int low = 0, high = count - 1;
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (below(middle))
            low = middle;
        else
            high = middle;
    }
    return below(low) ? high : low;
}

// The element at the index (a preset's column definition); null when the array has no storage. Callers
// pass only indices below the count.
template <class T> T* element_at(dynamic_array<T>& array, int index) noexcept {
    T* data = array.get_data();
    return data ? data + index : nullptr;
}

// The lower bound by type code in types sorted by code (as the kernel lists them); the caller checks
// the code at the index, as a key past every code answers the last index.
int type_array_lower_bound(const std::vector<qType*>& types, std::uint32_t key);
// The type of that code in types sorted by code; null when there is none.
qType* find_sorted_type(const std::vector<qType*>& types, std::uint32_t code);

struct Named_entry {
    void* data = nullptr;
    const vq_string* name = nullptr;
};

// Negative, 0 or positive as a's name sorts before, with or after b's.
int compare_entries_by_name(const Named_entry* a, const Named_entry* b);

class Named_entry_list {
public:
    int get_count() const noexcept { return m_entries.get_count(); }
    Named_entry* get_at(int i) const noexcept { return i >= 0 && i < get_count() ? m_entries[i] : nullptr; }
    // Before the first entry whose name is not less than the record's (after equal names only in a list
    // of one entry); the record's index.
    int insert_sorted(Named_entry* record);
    // The first entry whose name is not below the key's; the last index when all are below; -1 empty.
    int lower_bound(const Named_entry* key) const;
    // The index of an entry whose name equals the record's; -1 when none.
    int find(const Named_entry* record) const;

private:
    dynamic_array<Named_entry*> m_entries{3};
};

// A singly linked chain through each node's first word: the last node.
template <class Node> Node* list_find_tail(Node* node) noexcept {
    if (!node)
        return nullptr;
    while (node->next)
        node = node->next;
    return node;
}
