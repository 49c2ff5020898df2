#include "vqcore/view_holders.h"

#include "qvm_os/thread_heap.h"

namespace {

// Owns the calling thread's list; its nodes go with the thread.
struct Thread_holders {
    Qvm_thread_heap* heap = nullptr;
    View_holder_list list;
    ~Thread_holders() {
        for (View_holder_node* n = list.first; n != nullptr;) {
            View_holder_node* next = n->next;
            delete n;
            n = next;
        }
        if (heap != nullptr && heap->interface_element_list == &list)
            heap->interface_element_list = nullptr;
    }
};

View_holder_list& own_list() {
    thread_local Thread_holders holders;
    if (holders.heap == nullptr) {
        holders.heap = thread_heap();
        holders.heap->interface_element_list = &holders.list;
    }
    return holders.list;
}

View_holder_node* find(const View_holder_list* list, const User_assistance_interface* holder) noexcept {
    for (View_holder_node* n = list != nullptr ? list->first : nullptr; n != nullptr; n = n->next)
        if (n->holder == holder)
            return n;
    return nullptr;
}

} // namespace

const View_holder_list* thread_view_holders() noexcept {
    return static_cast<const View_holder_list*>(thread_heap()->interface_element_list);
}

void join_view_holders(User_assistance_interface* holder) {
    if (holder == nullptr)
        return;
    View_holder_list& list = own_list();
    if (find(&list, holder) != nullptr)
        return;
    auto* node = new View_holder_node{list.first, nullptr, holder, std::make_shared<char>(0)};
    if (list.first != nullptr)
        list.first->previous = node;
    else
        list.last = node;
    list.first = node;
}

void leave_view_holders(User_assistance_interface* holder) noexcept {
    drop_active_view_holder(holder);
    auto* list = static_cast<View_holder_list*>(thread_heap()->interface_element_list);
    View_holder_node* node = find(list, holder);
    if (node == nullptr)
        return;
    (node->previous != nullptr ? node->previous->next : list->first) = node->next;
    (node->next != nullptr ? node->next->previous : list->last) = node->previous;
    delete node;
}

std::weak_ptr<char> view_holder_alive(const User_assistance_interface* holder) noexcept {
    const View_holder_node* node = find(thread_view_holders(), holder);
    return node != nullptr ? std::weak_ptr<char>(node->alive) : std::weak_ptr<char>();
}

User_assistance_interface* active_view_holder() noexcept {
    return static_cast<User_assistance_interface*>(thread_heap()->focused_interface_element);
}

void set_active_view_holder(User_assistance_interface* holder) noexcept {
    thread_heap()->focused_interface_element = holder;
}

void drop_active_view_holder(const User_assistance_interface* holder) noexcept {
    if (Qvm_thread_heap* heap = thread_heap(); holder != nullptr && heap->focused_interface_element == holder)
        heap->focused_interface_element = nullptr;
}
