// Link handling shared by the two-way lists whose nodes carry `next` and `prev` themselves.
#pragma once

namespace vqcore::detail {

template <class Node> void link_back(Node*& head, Node*& tail, Node* node) noexcept {
    node->next = nullptr;
    node->prev = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
}

// Clears the node's links; a node already out of the list leaves head and tail alone.
template <class Node> void unlink(Node*& head, Node*& tail, Node* node) noexcept {
    if (node->prev)
        node->prev->next = node->next;
    else if (head == node)
        head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else if (tail == node)
        tail = node->prev;
    node->next = node->prev = nullptr;
}

} // namespace vqcore::detail
