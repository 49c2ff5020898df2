// A two-ended list of values whose nodes (next, previous, value) come from the C heap. The list owns
// its nodes: unlinking one frees it, and a list that goes frees what it still holds. The newest value
// pushed at the front is the first a walk from the head meets.
#pragma once

#include "vqcore/list_links.h"

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

template <class T> class Ptr_list {
    // A node is taken from the heap before its value moves in: the move must not fail half way.
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    struct Node {
        Node* next = nullptr;
        Node* prev = nullptr;
        T value;
    };

    Ptr_list() = default;
    Ptr_list(const Ptr_list&) = delete;
    Ptr_list& operator=(const Ptr_list&) = delete;
    Ptr_list(Ptr_list&& other) noexcept
        : m_pHead(std::exchange(other.m_pHead, nullptr)), m_pTail(std::exchange(other.m_pTail, nullptr)) {}
    Ptr_list& operator=(Ptr_list&& other) noexcept {
        if (this != &other) {
            clear();
            m_pHead = std::exchange(other.m_pHead, nullptr);
            m_pTail = std::exchange(other.m_pTail, nullptr);
        }
        return *this;
    }
    ~Ptr_list() { clear(); }

    // Links a new node holding the value at the head; null (and the list unchanged) when the heap has
    // no room for it.
    Node* ptr_list_push_front(T value) {
        void* room = std::malloc(sizeof(Node));
        if (room == nullptr)
            return nullptr;
        Node* node = new (room) Node{m_pHead, nullptr, std::move(value)};
        if (m_pHead)
            m_pHead->prev = node;
        else
            m_pTail = node;
        m_pHead = node;
        return node;
    }

    // The first node from the head whose value the test accepts; null when none does.
    template <class Test> Node* find_if(Test&& test) const {
        for (Node* n = m_pHead; n != nullptr; n = n->next)
            if (test(n->value))
                return n;
        return nullptr;
    }
    Node* find(const T& value) const {
        return find_if([&value](const T& held) { return held == value; });
    }

    // Unlinks a node of this list, keeping head and tail right, and frees it.
    void remove(Node* node) noexcept {
        vqcore::detail::unlink(m_pHead, m_pTail, node);
        node->~Node();
        std::free(node);
    }
    // Frees every node.
    void clear() noexcept {
        while (m_pHead)
            remove(m_pHead);
    }

    Node* head() const noexcept { return m_pHead; }
    Node* tail() const noexcept { return m_pTail; }
    bool empty() const noexcept { return m_pHead == nullptr; }

private:
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
};
