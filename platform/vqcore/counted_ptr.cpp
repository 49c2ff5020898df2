#include "vqcore/counted_ptr.h"

void Observer_list::add(Observer_list& list, tIndex_position& position) {
    Sync_list_lock_guard guard(list.lock);
    link(list, position);
}

void Observer_list::link(Observer_list& list, tIndex_position& position) noexcept {
    position.m_pNext = list.first;
    position.m_pPrev = nullptr;
    if (list.first)
        list.first->m_pPrev = &position;
    list.first = &position;
    if (!list.last)
        list.last = &position;
}

void Observer_list::unlink(Observer_list& list, tIndex_position& position) {
    if (list.first == &position)
        list.first = position.m_pNext;
    if (position.m_pPrev)
        position.m_pPrev->m_pNext = position.m_pNext;
    if (position.m_pNext)
        position.m_pNext->m_pPrev = position.m_pPrev;
    if (list.last == &position)
        list.last = position.m_pPrev;
    position.m_pNext = position.m_pPrev = nullptr;
}

bool Observer_list::contains(const Observer_list& list, const tIndex_position& position) {
    return list.first == &position || position.m_pPrev || position.m_pNext;
}

bool Observer_list::remove(Observer_list& list, tIndex_position& position) {
    Sync_list_lock_guard guard(list.lock);
    if (!contains(list, position))
        return false;
    unlink(list, position);
    return true;
}

void Observable::remove_observer(tIndex_position& position) {
    Observer_list::remove(observers, position);
    position.m_bRegistering = true;
}

tIndex_position::~tIndex_position() {
    if (m_pNode && m_bRegistering)
        m_pNode->remove_observer(*this);
    m_pNode = nullptr;
    m_pEntry = nullptr;
    m_index.reset();
}

void tIndex_position::set_target(Observable* node) {
    if (node == m_pNode)
        return;
    if (!m_bRegistering) {
        m_pNode = node;
        return;
    }
    if (m_pNode)
        m_pNode->remove_observer(*this);
    m_pNode = node;
    if (m_pNode)
        Observer_list::add(m_pNode->observers, *this);
}

tIndex_position& tIndex_position::operator=(const tIndex_position& other) {
    if (this == &other)
        return *this;
    set_target(other.m_pNode);
    m_pEntry = other.m_pEntry;
    m_index = other.m_index;
    m_change = other.m_change;
    return *this;
}

void tIndex_position::clear() {
    if (m_pNode && m_bRegistering)
        m_pNode->remove_observer(*this);
    m_pNode = nullptr;
    m_pEntry = nullptr;
    m_change.reset();
}
