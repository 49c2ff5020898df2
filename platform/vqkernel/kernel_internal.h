// The pieces of items and collections that only the kernel's own sources see.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/sensors.h"
#include "vqkernel/small_list.h"
#include "vqkernel/unsaved_items.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class qItem;
class qCollection;
class qThread;

namespace kernel {

struct Change;

// A collection an item's extra part owns: made on the heap, or in the room that follows the extra
// part itself (the item's first collection). Its destruction ends the collection either way.
class Owned_collection {
public:
    Owned_collection() noexcept = default;
    Owned_collection(qCollection* collection, bool in_place) noexcept
        : m_word(reinterpret_cast<std::uintptr_t>(collection) | (in_place ? 1u : 0u)) {}
    Owned_collection(Owned_collection&& other) noexcept : m_word(std::exchange(other.m_word, 0)) {}
    Owned_collection& operator=(Owned_collection&& other) noexcept {
        if (this != &other) {
            reset();
            m_word = std::exchange(other.m_word, 0);
        }
        return *this;
    }
    Owned_collection(const Owned_collection&) = delete;
    Owned_collection& operator=(const Owned_collection&) = delete;
    ~Owned_collection() { reset(); }

    qCollection* get() const noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of a collection the extra part made
        return reinterpret_cast<qCollection*>(m_word & ~std::uintptr_t(1));
    }
    qCollection* operator->() const noexcept { return get(); }
    qCollection& operator*() const noexcept { return *get(); }
    explicit operator bool() const noexcept { return m_word != 0; }
    // Whether the collection lives in its extra part's room.
    bool in_place() const noexcept { return (m_word & 1) != 0; }
    void reset() noexcept {
        qCollection* const collection = get();
        const bool was_in_place = in_place();
        m_word = 0;
        if (!collection)
            return;
        if (was_in_place)
            collection->~qCollection();
        else
            delete collection;
    }

private:
    friend class Owned_collections;
    std::uintptr_t m_word = 0;
};

// The collections an item's extra part owns, in rising member order, in one word: none, one (the word
// holds it), or (the word tagged) a block of them. Most items that own any own one.
class Owned_collections {
public:
    Owned_collections() noexcept = default;
    ~Owned_collections() { clear(); }
    Owned_collections(const Owned_collections&) = delete;
    Owned_collections& operator=(const Owned_collections&) = delete;

    std::size_t size() const noexcept { return is_block() ? block()->size : (m_one ? 1 : 0); }
    bool empty() const noexcept { return size() == 0; }
    Owned_collection* begin() noexcept { return is_block() ? block()->items() : &m_one; }
    Owned_collection* end() noexcept { return begin() + size(); }
    const Owned_collection* begin() const noexcept { return is_block() ? block()->items() : &m_one; }
    const Owned_collection* end() const noexcept { return begin() + size(); }

    // Inserts before `pos`; answers where the new element is.
    Owned_collection* insert(const Owned_collection* pos, Owned_collection value) {
        const std::size_t at = static_cast<std::size_t>(pos - begin());
        const std::size_t count = size();
        if (!is_block() && !m_one) {
            m_one = std::move(value);
            return &m_one;
        }
        Block* b = is_block() ? block() : nullptr;
        if (!b || b->size == b->cap) {
            Block* fresh = make_block(b ? std::size_t(b->cap) * 2 : 4);
            Owned_collection* from = begin();
            for (std::size_t i = 0; i < count; ++i)
                ::new (static_cast<void*>(fresh->items() + i)) Owned_collection(std::move(from[i]));
            fresh->size = static_cast<std::uint32_t>(count);
            free_block();
            m_one.m_word = reinterpret_cast<std::uintptr_t>(fresh) | block_tag;
            b = fresh;
        }
        Owned_collection* d = b->items();
        ::new (static_cast<void*>(d + count)) Owned_collection();
        std::move_backward(d + at, d + count, d + count + 1);
        d[at] = std::move(value);
        ++b->size;
        return d + at;
    }
    template <class Pred> void erase_if(Pred pred) {
        if (!is_block()) {
            if (m_one && pred(std::as_const(m_one)))
                m_one.reset();
            return;
        }
        Block* b = block();
        Owned_collection* d = b->items();
        Owned_collection* kept =
            std::remove_if(d, d + b->size, [&](const Owned_collection& c) { return pred(c); });
        for (Owned_collection* c = d + b->size; c-- > kept;)
            c->~Owned_collection();
        b->size = static_cast<std::uint32_t>(kept - d);
    }
    void clear() noexcept {
        if (!is_block()) {
            m_one.reset();
            return;
        }
        Block* b = block();
        for (Owned_collection* c = b->items() + b->size; c-- > b->items();)
            c->~Owned_collection();
        b->size = 0;
        free_block();
    }

private:
    struct Block {
        std::uint32_t size = 0, cap = 0;
        Owned_collection* items() noexcept { return reinterpret_cast<Owned_collection*>(this + 1); }
    };
    static_assert(sizeof(Block) % alignof(Owned_collection) == 0);
    static constexpr std::uintptr_t block_tag = 2; // beside Owned_collection's own bit
    static Block* make_block(std::size_t cap) {
        auto* b = ::new (::operator new(sizeof(Block) + cap * sizeof(Owned_collection))) Block;
        b->cap = static_cast<std::uint32_t>(cap);
        return b;
    }
    // The block goes (its elements moved or destroyed already); the word holds none.
    void free_block() noexcept {
        if (is_block()) {
            ::operator delete(block());
            m_one.m_word = 0;
        }
    }
    bool is_block() const noexcept { return (m_one.m_word & block_tag) != 0; }
    Block* block() const noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the block this list made
        return reinterpret_cast<Block*>(m_one.m_word & ~block_tag);
    }
    Owned_collection m_one; // the one collection, or the tagged block
};

// The listings and owner of an item that a single word (see qItem::m_nLink) cannot hold.
struct Item_links {
    Small_list<qCollection*> listed_in; // the lists that hold the item, in order
    qCollection* owner = nullptr;       // the collection that created the item
};

// Rarely needed parts of an item, kept apart so that plain items stay small. An item that owns a
// collection needs one; most own exactly one, so the part made for the first collection has room for
// it right behind, and the pair takes one block.
struct Item_extra {
    Item_extra() noexcept = default;
    ~Item_extra();
    Item_extra(const Item_extra&) = delete;
    Item_extra& operator=(const Item_extra&) = delete;

    Owned_collections collections; // those made, by rising member number
    // The item's listings and owner, in the form of the item's own word (qItem::m_nLink): one
    // collection with its flags, or (no flag set) the Item_links, or 0.
    std::uintptr_t links = 0;
    handle_t handle = 0;
    bool has_room = false; // a collection's room follows
    // Whether the item has a handle record (h_ptr), kept beside the items: see qItem::handle_record.
    std::atomic<bool> has_record{false};
    // (The kernel threads' data of an item, which only a sheet's focus marks make, is kept beside the
    // items: see qItem::get_item_thread_data.)

    // The room behind a part made with room (make(true)).
    void* room() noexcept { return reinterpret_cast<char*>(this) + sizeof(Item_extra); }
    // Whether the room is free for a collection.
    bool room_free() const noexcept;
    // From the kernel's block pools, with a collection's room behind or without; `delete` gives either
    // back to its pool.
    static Item_extra* make(bool with_room);
    static void* operator new(std::size_t size) = delete;
    static void operator delete(Item_extra* p, std::destroying_delete_t) noexcept;
};

// Journal replay.
void undo_change(Change& change);
void redo_change(Change& change);

// Takes a created item out of sight (undo of a creation, or a deletion) and puts it back.
std::size_t retract_item(qItem* item);
void restore_item(qItem* item, std::size_t position);

// Change notification for sensors: called after each applied change (undo and redo included).
enum class Change_what { property, created, deleted, elements };
using Change_hook = void (*)(qItem* item, int number, Change_what what, qCollection* collection);
// The sensors' hook. A property set in place (notify_property_change) reaches it only when
// may_watch_property answers true for the item.
void set_change_hook(Change_hook hook) noexcept;
// The data sets' hook (item-move messages): told of every applied change, also while a thread keeps
// its changes from the sensors, since the rows must follow the items all the same.
void set_data_change_hook(Change_hook hook) noexcept;
void notify_change(qItem* item, int number, Change_what what, qCollection* collection = nullptr);
// notify_change of an elements change that concerns one element: while the hooks run,
// current_element_change answers which element joined (true) or left the collection.
struct Element_change {
    qItem* element;
    qCollection* collection;
    bool joined;
};
void notify_elements_change(qItem* owner, qCollection* collection, qItem* element, bool joined);
const Element_change* current_element_change() noexcept;
// notify_change of a property set by a caller that has already looked up the calling OS thread's
// kernel thread (`current`, may be null).
void notify_property_change(qItem* item, int number, qThread* current);

// The change stamp owed by a script's writes. A property a script statement sets in place tells the
// sensors at once but only notes, on its OS thread, that the stamp must advance: the script machine
// advances it once when the statement is over (at the next statement and when its run ends), and a
// read of the stamp on the same thread advances it first. What another thread computes meanwhile
// from the new values is thus only ever marked stale once more, never kept as current. A locked
// add per write was a large part of a loop that writes a member.
// The calling OS thread's kernel thread (Qarta_server::get_current_calling_thread), read in place by
// the writes of qItem.cpp.
extern __thread qThread* t_current_thread __attribute__((tls_model("initial-exec")));
extern __thread bool t_change_stamp_owed __attribute__((tls_model("initial-exec")));
extern __thread bool t_change_stamp_deferred __attribute__((tls_model("initial-exec")));
void pay_change_stamp() noexcept;
inline void settle_change_stamp() noexcept {
    if (t_change_stamp_owed) [[unlikely]]
        pay_change_stamp();
}
// While one lives, property writes of the calling OS thread owe the stamp instead of advancing it.
class Deferred_change_stamp {
public:
    Deferred_change_stamp() noexcept : m_was(t_change_stamp_deferred) { t_change_stamp_deferred = true; }
    ~Deferred_change_stamp() { t_change_stamp_deferred = m_was; }
    Deferred_change_stamp(const Deferred_change_stamp&) = delete;
    Deferred_change_stamp& operator=(const Deferred_change_stamp&) = delete;

private:
    bool m_was;
};

namespace detail {
// The hooks set_change_hook and set_data_change_hook install.
extern Change_hook g_change_hook;
extern std::atomic<Change_hook> g_data_change_hook;
} // namespace detail
// notify_property_change made in place, for the kernel's own writes of a property in its cell: with
// no sheet's hook and no watch that may see the change, a few tests and no call.
[[gnu::always_inline]] inline void property_changed(qItem* item, int number, qThread* current) {
    if (t_change_stamp_deferred)
        t_change_stamp_owed = true;
    else
        advance_change_stamp();
    // As unsaved::note, in place.
    if (unsaved::g_recording.load(std::memory_order_acquire))
        unsaved::note_kept(item);
    if (Change_hook data_hook = detail::g_data_change_hook.load(std::memory_order_acquire))
        data_hook(item, number, Change_what::property, nullptr);
    if (detail::g_change_hook && may_watch_property(item->GetId(), item->get_type_code(), number) &&
        (!current || current->informs_sensors()))
        detail::g_change_hook(item, number, Change_what::property, nullptr);
}

} // namespace kernel
