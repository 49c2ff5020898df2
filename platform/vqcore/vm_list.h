#pragma once

// Nodes of a Vm_list start with their links.
struct Vm_list_node {
    Vm_list_node* next = nullptr;
    Vm_list_node* prev = nullptr;
};

// A two-way list owned by one thread; nodes may live on the script-machine heap.
class Vm_list {
public:
    void push_back(Vm_list_node* node) noexcept;
    void push_front(Vm_list_node* node) noexcept;
    // Unlinks the node; with free_node it goes back to the calling thread's script-machine heap
    // (only for nodes taken from it, without destructor). Answers true.
    bool remove_node(Vm_list_node* node, bool free_node);

    Vm_list_node* head() const noexcept { return m_pHead; }
    Vm_list_node* tail() const noexcept { return m_pTail; }

private:
    Vm_list_node* m_pHead = nullptr;
    Vm_list_node* m_pTail = nullptr;
};
