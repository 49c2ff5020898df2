#include "vqcore/vm_list.h"

#include "qvm_os/memory_manager.h"

void Vm_list::push_back(Vm_list_node* node) noexcept {
    node->next = nullptr;
    node->prev = m_pTail;
    if (m_pTail)
        m_pTail->next = node;
    else
        m_pHead = node;
    m_pTail = node;
}

void Vm_list::push_front(Vm_list_node* node) noexcept {
    node->prev = nullptr;
    node->next = m_pHead;
    if (m_pHead)
        m_pHead->prev = node;
    else
        m_pTail = node;
    m_pHead = node;
}

bool Vm_list::remove_node(Vm_list_node* node, bool free_node) {
    if (node->prev)
        node->prev->next = node->next;
    else if (m_pHead == node)
        m_pHead = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else if (m_pTail == node)
        m_pTail = node->prev;
    node->next = node->prev = nullptr;
    if (free_node)
        vm_thread_free(node);
    return true;
}
