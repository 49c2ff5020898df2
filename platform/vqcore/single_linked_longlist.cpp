#include "vqcore/single_linked_longlist.h"

#include <cstring>
#include <new>

void* single_linked_longlist::operator new(std::size_t) noexcept {
    void* p = single_linked_longlist_MemoryCache::GetNew();
    if (p)
        std::memset(p, 0, sizeof(single_linked_longlist)); // the three words start cleared
    return p;
}

void single_linked_longlist::operator delete(void* p) noexcept {
    single_linked_longlist_MemoryCache::Free(p);
}

bool single_linked_longlist::AddTail(long value) {
    auto* node = static_cast<Node*>(single_linked_longlist_node_MemoryCache::GetNew());
    if (!node)
        return false;
    node->next = nullptr;
    node->value = value;
    if (m_pLast)
        m_pLast->next = node;
    else
        m_pFirst = node;
    m_pLast = node;
    ++m_nCount;
    return true;
}

bool single_linked_longlist::AddHead(long value) {
    auto* node = static_cast<Node*>(single_linked_longlist_node_MemoryCache::GetNew());
    if (!node)
        return false;
    node->next = m_pFirst;
    node->value = value;
    m_pFirst = node;
    if (!m_pLast)
        m_pLast = node;
    ++m_nCount;
    return true;
}

bool single_linked_longlist::RemoveHead(long& value) {
    Node* node = m_pFirst;
    if (!node)
        return false;
    value = node->value;
    m_pFirst = node->next;
    if (!m_pFirst)
        m_pLast = nullptr;
    --m_nCount;
    single_linked_longlist_node_MemoryCache::Free(node);
    return true;
}

void single_linked_longlist::RemoveAll() noexcept {
    for (Node* node = m_pFirst; node;) {
        Node* next = node->next;
        single_linked_longlist_node_MemoryCache::Free(node);
        node = next;
    }
    m_pFirst = m_pLast = nullptr;
    m_nCount = 0;
}

bool single_linked_longlist::Find(long value) const noexcept {
    for (const Node* node = m_pFirst; node; node = node->next)
        if (node->value == value)
            return true;
    return false;
}

single_linked_longlist_table::single_linked_longlist_table(int count) {
    for (int i = 0; i < count; ++i) {
        m_lists.insert_at(new single_linked_longlist, -1);
        m_counters.insert_at(0, -1);
    }
}

single_linked_longlist_table::~single_linked_longlist_table() {
    for (int i = 0; i < m_lists.get_count(); ++i)
        delete m_lists[i]; // empties the list and gives its record back to the cache
    m_lists.set_size(0);
    m_counters.set_size(0);
}

single_linked_longlist* single_linked_longlist_table::list(int index) const noexcept {
    return index >= 0 && index < m_lists.get_count() ? m_lists[index] : nullptr;
}

long single_linked_longlist_table::counter(int index) const noexcept {
    return index >= 0 && index < m_counters.get_count() ? m_counters[index] : 0;
}

void single_linked_longlist_table::set_counter(int index, long value) noexcept {
    if (index >= 0 && index < m_counters.get_count())
        m_counters[index] = value;
}

double single_linked_longlist_table::load(int index) const noexcept {
    const single_linked_longlist* l = list(index);
    if (!l || l->IsEmpty())
        return 0.0;
    return static_cast<double>(counter(index)) / static_cast<double>(l->GetCount());
}
