// The column editor's preset and column lists: records kept in ascending order of their names (by the
// platform's collation), with a sorted insertion and a search. A record without a name sorts as the
// empty name.
#pragma once

#include "vqcore/dynamic_array.h"
#include "vqcore/vq_string.h"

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
