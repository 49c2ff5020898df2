// Item-move messages: what the kernel tells a data container about the items it shows. A change made
// on any kernel thread queues a message for every registered container that watches the item; the UI
// thread's idle pass hands each container its messages (`data_changed`) and forgets them afterwards.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class Data_container;
class qCollection;
class qType;

// One change of one item, in a singly linked list of the messages of a container for a thread.
struct Item_move_message {
    enum : std::uint8_t {
        kind_monitored_field_changed = 1, // a field that places the row (group or sort key) changed
        kind_new_item = 2,
        kind_deleted_item = 3,
        kind_some_item_changed = 4, // any other change: the row's cells may differ
    };

    Item_move_message* next = nullptr;
    std::uint8_t consumed = 0;
    std::uint8_t kind = 0;
    // Marks of the receiver; messages with either set are not applied.
    std::uint8_t flag_a = 0;
    std::uint8_t flag_b = 0;
    // The item's checked handle: the value the kind lookups answer.
    kernel::handle_t value = 0;
    std::int32_t property = -1; // the changed property, -1 when not a property change
    qItemPtr item;              // counted, so a deleted item stays readable until the messages go

    // The diagnostic text of a kind ("Monitored field value changed", ...); null for others.
    static const char* kind_text(std::uint8_t kind) noexcept;
    // The value of the first unconsumed message of the kind in the chain, else 0.
    static kernel::handle_t find_kind(const Item_move_message* head, std::uint8_t kind) noexcept;
};

// A registered data container: a node of the kernel's tree of containers, what it watches and its
// queues of messages per kernel thread.
class Container_info {
public:
    enum : std::uint32_t {
        flag_excluded = 0x1,      // skipped by the move-message pass and the bookmark walks
        flag_being_deleted = 0x2, // unregistered; the pass passes it over
    };
    enum Watch : std::uint8_t { watch_type = 1, watch_collection = 2 };

    Container_info(Data_container* owner, std::uint16_t id, std::uint16_t thread_no);
    ~Container_info();
    Container_info(const Container_info&) = delete;
    Container_info& operator=(const Container_info&) = delete;

    std::uint16_t get_id() const noexcept { return m_id; }
    // The kernel thread the container was registered for; its messages queue for that thread.
    std::uint16_t get_thread_number() const noexcept { return m_thread; }
    Data_container* get_owner() const noexcept;
    // The container this one hangs under, or itself at the top.
    Container_info* get_master_container() noexcept { return master ? master : this; }
    bool is_active() const noexcept {
        return state >= 0 && (flags & (flag_excluded | flag_being_deleted)) == 0;
    }

    Container_info* first_child = nullptr;
    Container_info* next_sibling = nullptr;
    Container_info* master = nullptr;
    // Read by the threads that make changes, so atomic.
    std::atomic<std::uint32_t> flags{0};
    std::atomic<std::int32_t> state{0}; // negative: inactive (no messages are queued for it)

    // What the container watches.
    Watch watch = watch_type;
    const qType* type = nullptr;             // watch_type: items of this type
    std::vector<int> monitored_fields;       // sorted; their changes place the row anew
    const qCollection* collection = nullptr; // watch_collection: membership of this collection
    // The move the container's view makes once the changes queued so far are applied, in the
    // second byte of the view's change word (follow-up codes 0x100 on to the next row of the same
    // level, 0x200 down one row, 0x400 open the active row and go into it). The next change scan
    // takes it; a later request replaces one not yet taken.
    std::atomic<std::uint32_t> follow_up{0};
    void request_follow_up(std::uint32_t code) noexcept { follow_up.store(code & 0xFF00u); }
    // Association containers: the owner they were registered with and the member they follow.
    qItemPtr owner_item;
    int member = -1;

    // Kernel-internal, under the registry's mutex: the owner (null once unregistered) and the queues.
    struct Queue {
        Item_move_message* head = nullptr;
        Item_move_message* tail = nullptr;
        Item_move_message* delivering = nullptr; // taken by the pass, freed by forget_messages
    };
    Data_container* m_owner;
    std::map<std::uint16_t, Queue> m_queues;

private:
    std::uint16_t m_id;
    std::uint16_t m_thread;
};

// The queues of every registered container. Written by any kernel thread under one mutex; the
// delivery side runs on the thread that registered the container.
struct Item_move_messages {
    // The messages of the container for the kernel thread, oldest first, or null. The chain returned
    // stays fixed until forget_messages: later changes queue behind it for the next pass.
    static Item_move_message* has_incomming_move_messages(Container_info* info, std::uint16_t thread_no);
    // Frees the chain has_incomming_move_messages handed out and ends the ordering-field pass.
    static void forget_messages(Container_info* info, std::uint16_t thread_no);
    // Messages queued (not yet handed out) for the container and thread.
    static std::size_t pending_count(const Container_info* info, std::uint16_t thread_no);
    // The move-message pass of a kernel thread: every active container registered for it that has
    // messages gets `data_changed` and then forgets them. Answers how many containers were informed.
    static int deliver(std::uint16_t thread_no);
};

namespace kernel::containers {
// The registry behind the index: registration, removal (queues freed, owner cleared) and its mutex.
void add(std::shared_ptr<Container_info> info);
void remove(Container_info* info);
std::mutex& mutex();
} // namespace kernel::containers

// The kernel's index of registered containers.
struct Containers_index {
    // Counted references to every registered container, in registration order.
    static std::vector<std::shared_ptr<Container_info>> snapshot();
    static std::size_t count() noexcept;
};
