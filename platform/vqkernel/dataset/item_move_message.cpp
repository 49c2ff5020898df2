#include "vqkernel/dataset/item_move_message.h"

#include "vqkernel/dataset/data_container.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qThread.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace kernel::containers {

namespace {

struct Registry {
    std::mutex mutex;
    std::atomic<std::size_t> count{0};
    std::vector<std::shared_ptr<Container_info>> containers;
};

Registry& registry() {
    static Registry r;
    return r;
}

void free_chain(Item_move_message* head) noexcept {
    while (head) {
        Item_move_message* next = head->next;
        delete head;
        head = next;
    }
}

std::uint8_t kind_for(const Container_info& c, const qItem* item, int number, Change_what what,
                      const qCollection* collection) {
    if (c.watch == Container_info::watch_collection)
        return what == Change_what::elements && collection == c.collection
                   ? Item_move_message::kind_some_item_changed
                   : 0;
    if (!item || item->get_type() != c.type)
        return 0;
    switch (what) {
    case Change_what::created:
        return Item_move_message::kind_new_item;
    case Change_what::deleted:
        return Item_move_message::kind_deleted_item;
    case Change_what::property: {
        const bool monitored =
            std::binary_search(c.monitored_fields.begin(), c.monitored_fields.end(), number);
        const Data_container* owner = c.get_owner();
        if (monitored && !(owner && owner->ignores_ordering_fields_changes()))
            return Item_move_message::kind_monitored_field_changed;
        return Item_move_message::kind_some_item_changed;
    }
    case Change_what::elements:
        return 0;
    }
    return 0;
}

// Runs on the thread that made the change, whichever it is.
void on_change(qItem* item, int number, Change_what what, qCollection* collection) {
    Registry& r = registry();
    if (r.count.load(std::memory_order_acquire) == 0)
        return;
    std::lock_guard lock(r.mutex);
    for (const auto& c : r.containers) {
        if (c->state < 0 || (c->flags & Container_info::flag_being_deleted) || !c->get_owner())
            continue;
        const std::uint8_t kind = kind_for(*c, item, number, what, collection);
        if (!kind)
            continue;
        auto* m = new Item_move_message;
        m->kind = kind;
        m->property = what == Change_what::property ? number : -1;
        if (item) {
            m->item = qItemPtr(item);
            m->value = item->get_handle();
        }
        Container_info::Queue& q = c->m_queues[c->get_thread_number()];
        (q.tail ? q.tail->next : q.head) = m;
        q.tail = m;
    }
}

} // namespace

void add(std::shared_ptr<Container_info> info) {
    Registry& r = registry();
    static const bool hooked = [] {
        set_data_change_hook(&on_change);
        return true;
    }();
    (void)hooked;
    std::lock_guard lock(r.mutex);
    r.containers.push_back(std::move(info));
    r.count.store(r.containers.size(), std::memory_order_release);
}

void remove(Container_info* info) {
    Registry& r = registry();
    std::vector<Item_move_message*> chains;
    {
        std::lock_guard lock(r.mutex);
        info->flags |= Container_info::flag_being_deleted;
        info->m_owner = nullptr;
        for (auto& [thread, q] : info->m_queues) {
            chains.push_back(q.head);
            chains.push_back(q.delivering);
        }
        info->m_queues.clear();
        std::erase_if(r.containers, [&](const auto& c) { return c.get() == info; });
        r.count.store(r.containers.size(), std::memory_order_release);
    }
    for (Item_move_message* chain : chains)
        free_chain(chain);
}

std::mutex& mutex() {
    return registry().mutex;
}

} // namespace kernel::containers

// ---- messages ----------------------------------------------------------------------------------------

const char* Item_move_message::kind_text(std::uint8_t kind) noexcept {
    switch (kind) {
    case kind_monitored_field_changed:
        return "Monitored field value changed";
    case kind_new_item:
        return "New item";
    case kind_deleted_item:
        return "Del item";
    case kind_some_item_changed:
        return "Some item changed";
    default:
        return nullptr;
    }
}

kernel::handle_t Item_move_message::find_kind(const Item_move_message* head, std::uint8_t kind) noexcept {
    for (const Item_move_message* m = head; m; m = m->next)
        if (!m->consumed && m->kind == kind)
            return m->value;
    return 0;
}

// ---- containers --------------------------------------------------------------------------------------

Container_info::Container_info(Data_container* owner, std::uint16_t id, std::uint16_t thread_no)
    : m_owner(owner), m_id(id), m_thread(thread_no) {}

Container_info::~Container_info() {
    for (auto& [thread, q] : m_queues) {
        kernel::containers::free_chain(q.head);
        kernel::containers::free_chain(q.delivering);
    }
}

Data_container* Container_info::get_owner() const noexcept {
    return m_owner;
}

Item_move_message* Item_move_messages::has_incomming_move_messages(Container_info* info,
                                                                   std::uint16_t thread_no) {
    if (!info)
        return nullptr;
    std::lock_guard lock(kernel::containers::mutex());
    auto it = info->m_queues.find(thread_no);
    if (it == info->m_queues.end())
        return nullptr;
    Container_info::Queue& q = it->second;
    if (!q.delivering) {
        q.delivering = q.head;
        q.head = q.tail = nullptr;
    }
    return q.delivering;
}

void Item_move_messages::forget_messages(Container_info* info, std::uint16_t thread_no) {
    if (!info)
        return;
    Item_move_message* chain = nullptr;
    {
        std::lock_guard lock(kernel::containers::mutex());
        if (auto it = info->m_queues.find(thread_no); it != info->m_queues.end()) {
            chain = it->second.delivering;
            it->second.delivering = nullptr;
        }
        if (Data_container* owner = info->m_owner)
            owner->m_ignore_ordering.store(false, std::memory_order_release);
    }
    // Outside the lock: dropping the last reference of a deleted item frees it.
    kernel::containers::free_chain(chain);
}

std::size_t Item_move_messages::pending_count(const Container_info* info, std::uint16_t thread_no) {
    if (!info)
        return 0;
    std::lock_guard lock(kernel::containers::mutex());
    auto it = info->m_queues.find(thread_no);
    if (it == info->m_queues.end())
        return 0;
    std::size_t n = 0;
    for (const Item_move_message* m = it->second.head; m; m = m->next)
        ++n;
    return n;
}

int Item_move_messages::deliver(std::uint16_t thread_no) {
    int informed = 0;
    for (const auto& c : Containers_index::snapshot()) {
        Data_container* owner = nullptr;
        {
            std::lock_guard lock(kernel::containers::mutex());
            owner = c->m_owner;
        }
        // A container flagged inactive (excluded, or going) keeps its messages for later.
        if (!owner || c->get_thread_number() != thread_no || !c->is_active())
            continue;
        Item_move_message* head = has_incomming_move_messages(c.get(), thread_no);
        if (!head)
            continue;
        owner->data_changed(c.get(), head);
        forget_messages(c.get(), thread_no);
        ++informed;
    }
    return informed;
}

std::vector<std::shared_ptr<Container_info>> Containers_index::snapshot() {
    std::lock_guard lock(kernel::containers::mutex());
    return kernel::containers::registry().containers;
}

std::size_t Containers_index::count() noexcept {
    return kernel::containers::registry().count.load(std::memory_order_acquire);
}
