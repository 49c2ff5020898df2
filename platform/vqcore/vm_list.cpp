#include "vqcore/vm_list.h"
#include "vqcore/list_links.h"

#include "qvm_os/memory_manager.h"

void Vm_list::push_back(Vm_list_node* node) noexcept {
    vqcore::detail::link_back(m_pHead, m_pTail, node);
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
    vqcore::detail::unlink(m_pHead, m_pTail, node);
    if (free_node)
        vm_thread_free(node);
    return true;
}
