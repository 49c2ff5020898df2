#include "vqkernel/qItem.h"

#include "vqkernel/change_guard.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/sensors.h"
#include "vqkernel/unsaved_items.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace kernel {

namespace detail {
Change_hook g_change_hook = nullptr;
std::atomic<Change_hook> g_data_change_hook{nullptr};
std::atomic<std::uintptr_t> g_item_segments[item_segments_max] = {};
} // namespace detail

using detail::g_change_hook;
using detail::g_data_change_hook;

namespace {

// Each reference a variant holds counts on the item itself.
void variant_add_ref(qItem* item) {
    item->add_ref();
}
void variant_release(qItem* item) {
    item->release();
}

struct Install_variant_hooks {
    Install_variant_hooks() {
        variant::m_pItemAddRef = &variant_add_ref;
        variant::m_pItemRelease = &variant_release;
    }
} install_variant_hooks;

// The value as the property stores it: empty and null clear any property; otherwise the value takes
// the property's type (variant error 50 when it cannot).
variant coerce(const qMember& member, const variant& value) {
    const std::uint32_t want = member.value_type;
    if (!want || value.IsEmpty() || value.GetType() == want)
        return value;
    switch (want) {
    case variant::vt_long:
    case variant::vt_bool:
    case variant::vt_string:
    case variant::vt_number:
    case variant::vt_currency:
    case variant::vt_date:
    case variant::vt_span:
    case variant::vt_memory: {
        variant out;
        out.Reset(want);
        out.AssignKeepType(value);
        return out;
    }
    case variant::vt_value32: {
        variant out;
        out.SetValue32(static_cast<std::int32_t>(value.ToLong()));
        return out;
    }
    default:
        value._Throw(50);
    }
}

qCollection::Element_evaluator g_element_evaluator = nullptr;

// Blocks let go, each holding the next in its first word.
struct Free_blocks {
    void* first = nullptr;
    std::size_t count = 0;
    void* take() noexcept {
        void* p = first;
        if (p) {
            first = *static_cast<void**>(p);
            --count;
        }
        return p;
    }
    void give(void* p) noexcept {
        *static_cast<void**>(p) = first;
        first = p;
        ++count;
    }
};

// The whole pages between two addresses go back to the system; a block taken there later finds them
// again, zeroed. Only pages wholly inside: the blocks before and the heap's words after stay
// untouched. Answers the bytes given back.
std::size_t give_back_pages(char* from_address, char* to_address) noexcept {
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto from = (reinterpret_cast<std::uintptr_t>(from_address) + page - 1) / page * page;
    const auto to = reinterpret_cast<std::uintptr_t>(to_address) / page * page;
    if (to <= from || ::madvise(from_address + (from - reinterpret_cast<std::uintptr_t>(from_address)),
                                to - from, MADV_DONTNEED) != 0)
        return 0;
    return to - from;
}

// What a pool of blocks of one size keeps: its lock, the blocks let go, and the room it carves the
// next blocks from.
class Pool_room {
public:
    void give(void* p) noexcept {
        std::lock_guard lock(m_mutex);
        m_free.give(p);
    }

protected:
    // Takes a block let go, or the next of the room (which must hold one), under the lock.
    void* take_locked(std::size_t size) noexcept {
        if (void* p = m_free.take())
            return p;
        void* p = m_next;
        m_next += size;
        return p;
    }
    // The bytes of the blocks let go and of the room left, under the lock.
    std::size_t spare_locked(std::size_t size) const noexcept {
        return m_free.count * size + static_cast<std::size_t>(m_end - m_next);
    }

    std::mutex m_mutex;
    char* m_next = nullptr;
    char* m_end = nullptr;
    Free_blocks m_free;
};

// Blocks of one size carved from chunks. A freed block waits on a free list for the next item;
// the chunks stay with the process, since projects load and close in bulk and the system takes the
// memory back at exit.
class Block_pool : public Pool_room {
public:
    // Blocks are aligned as their size allows, down to 8 bytes (a pointer or a value's payload).
    void set_size(std::size_t size) noexcept { m_size = (size + 7) & ~std::size_t(7); }
    void* take() {
        std::lock_guard lock(m_mutex);
        if (!m_free.first && m_next == m_end) {
            // Chunks of one small size, however many blocks were taken before: a load takes its values'
            // blocks from the heap's room while that room is on large pages, where the part of a chunk
            // no block was taken from yet is resident with the page the chunk begins in. Before the
            // values pass ends, the sizes in use each hold such a rest, at the time the open takes the
            // most memory.
            add_chunk(std::max<std::size_t>(chunk_bytes / m_size, 1));
        }
        return take_locked(m_size);
    }
    // Bytes taken from the heap and holding no block: those let go and the rest of the last chunk.
    std::size_t spare_bytes() {
        std::lock_guard lock(m_mutex);
        return spare_locked(m_size);
    }
    void reserve(std::size_t blocks) {
        std::lock_guard lock(m_mutex);
        const std::size_t left = static_cast<std::size_t>(m_end - m_next) / m_size + m_free.count;
        if (left >= blocks)
            return;
        for (; m_next != m_end; m_next += m_size)
            m_free.give(m_next);
        add_chunk(blocks - left);
    }

    // The whole pages of the room no block was ever taken from go back to the system; a block taken
    // there later finds them again, zeroed. A bulk load leaves most sizes' last chunk part empty, and on
    // large pages that room is resident with the page it begins in. Answers the bytes given back.
    std::size_t give_back_untaken() noexcept {
        std::lock_guard lock(m_mutex);
        return give_back_pages(m_next, m_end);
    }

private:
    void add_chunk(std::size_t blocks) {
        const std::size_t bytes = blocks * m_size;
        if (bytes >= huge_page) {
            // A large chunk asks for no large pages of its own: its blocks are taken while a load's
            // values come in and its read bytes go back, and a large page would make 2 MB resident at
            // its first block, ahead of the blocks that fill it, at the time the process takes the most
            // memory. The chunk is asked at its size and a cache line.
            const std::size_t total = bytes + cache_line;
            char* const chunk = static_cast<char*>(::operator new(total));
            const auto base = reinterpret_cast<std::uintptr_t>(chunk);
            // Blocks start on a cache line, as they would in an aligned chunk.
            m_next = chunk + ((cache_line - base % cache_line) % cache_line);
            m_end = m_next + static_cast<std::size_t>(chunk + total - m_next) / m_size * m_size;
        } else {
            m_next = static_cast<char*>(::operator new(bytes));
            m_end = m_next + bytes;
        }
    }
    static constexpr std::size_t huge_page = 2u << 20;
    static constexpr std::size_t cache_line = 64;
    static constexpr std::size_t chunk_bytes = 64u << 10;
    std::size_t m_size = 16;
};

// The items, in the item segments (see detail::item_segment_bytes), taken in order from runs of
// segments and given back to a free list. A segment's header is written, and its address entered
// by number, when its first item is taken: a run's untaken pages may have gone back to the system.
class Item_pool : public Pool_room {
public:
    static constexpr std::size_t per_segment =
        (detail::item_segment_bytes - detail::item_segment_header_bytes) / sizeof(qItem);
    static_assert(per_segment < (std::size_t(1) << detail::item_slot_bits));
    static_assert(detail::item_segment_header_bytes >= sizeof(detail::Item_segment_header) &&
                  detail::item_segment_header_bytes % alignof(qItem) == 0);

    void* take() {
        std::lock_guard lock(m_mutex);
        if (!m_free.first && m_next == m_end)
            open_segment();
        return take_locked(sizeof(qItem));
    }
    // Bytes taken from the heap and holding no item.
    std::size_t spare_bytes() {
        std::lock_guard lock(m_mutex);
        std::size_t bytes = spare_locked(sizeof(qItem));
        for (const Run& run : m_runs)
            bytes += static_cast<std::size_t>(run.end - run.next);
        return bytes;
    }
    // Room for `items` more items without asking the heap again, in one run of segments.
    void reserve(std::size_t items) {
        std::lock_guard lock(m_mutex);
        std::size_t left = static_cast<std::size_t>(m_end - m_next) / sizeof(qItem) + m_free.count;
        for (const Run& run : m_runs)
            left += static_cast<std::size_t>(run.end - run.next) / detail::item_segment_bytes * per_segment;
        if (left < items)
            add_run((items - left + per_segment - 1) / per_segment);
    }
    // The whole pages no item was ever taken from go back to the system (see Block_pool's).
    std::size_t give_back_untaken() noexcept {
        std::lock_guard lock(m_mutex);
        std::size_t bytes = give_back_pages(m_next, m_end);
        for (const Run& run : m_runs)
            bytes += give_back_pages(run.next, run.end);
        return bytes;
    }

private:
    struct Run {
        char* next;
        char* end;
    };
    // A run of `segments` segments, taken before those of the runs added earlier.
    void add_run(std::size_t segments) {
        const std::size_t bytes = segments * detail::item_segment_bytes;
        auto* run = static_cast<char*>(::operator new(bytes, std::align_val_t(detail::item_segment_bytes)));
        m_runs.push_back({run, run + bytes});
    }
    void open_segment() {
        if (m_runs.empty())
            add_run(1);
        if (m_segments >= detail::item_segments_max)
            throw std::bad_alloc();
        Run& run = m_runs.back();
        char* const segment = run.next;
        run.next += detail::item_segment_bytes;
        const std::uint32_t number = m_segments++;
        ::new (segment) detail::Item_segment_header{number};
        detail::g_item_segments[number].store(reinterpret_cast<std::uintptr_t>(segment),
                                              std::memory_order_release);
        m_next = segment + detail::item_segment_header_bytes;
        m_end = m_next + per_segment * sizeof(qItem);
        if (run.next == run.end)
            m_runs.pop_back();
    }
    std::vector<Run> m_runs;
    std::uint32_t m_segments = 1; // segment numbers start at 1: no place is 0
};

// Pools of items and of property blocks by their size in 8-byte words; larger blocks come from the
// heap. Never destroyed: items may outlive the statics of this library.
constexpr std::size_t pooled_block_words = 2 * 64 + 2;
struct Item_pools {
    Item_pool items;
    Block_pool extras;
    Block_pool extras_with_room; // an extra part and its first collection
    Block_pool collections;
    Block_pool blocks[pooled_block_words + 1];
    Item_pools() {
        extras.set_size(sizeof(Item_extra));
        extras_with_room.set_size(sizeof(Item_extra) + sizeof(qCollection));
        collections.set_size(sizeof(qCollection));
        for (std::size_t n = 1; n <= pooled_block_words; ++n)
            blocks[n].set_size(n * 8);
    }
};
Item_pools& pools() {
    static Item_pools& p = *new Item_pools;
    return p;
}

// What few of the kernel's objects have, kept beside them by object under one lock rather than in
// every object: `count` (where it is kept up) lets an object's end skip the lock while none has one.
// Never destroyed, like the pools.
template <class Object, class Record> struct Records_beside {
    std::mutex mutex;
    std::unordered_map<const Object*, Record> records;
    std::atomic<std::size_t> count{0};
};
template <class Records> Records& records_beside() {
    static Records& r = *new Records;
    return r;
}

// The lock records of the items that were ever locked.
using Lock_records = Records_beside<qItem, std::unique_ptr<qItem_lock_record>>;
Lock_records& lock_records() {
    return records_beside<Lock_records>();
}

// The kernel threads' data of the items that were given any (qItem::get_item_thread_data): only a
// sheet's focus marks make them.
using Thread_data_records = Records_beside<qItem, Small_list<qItem::Item_thread_data>>;
Thread_data_records& thread_data_records() {
    return records_beside<Thread_data_records>();
}

// The handle records (h_ptr) of the items that have one; the item's extra part says whether it has
// one, so that an item without one looks nothing up.
using Handle_records = Records_beside<qItem, h_entry*>;
Handle_records& handle_records() {
    return records_beside<Handle_records>();
}

// The 8-byte words of a property block of `words` bitmap words and room for `cap` half cells.
constexpr std::size_t block_words(std::uint32_t words, std::uint32_t cap) noexcept {
    return std::size_t(words) + (std::size_t(cap) + 1) / 2;
}

// A property block, uninitialised.
char* take_block(std::uint32_t words, std::uint32_t cap) {
    const std::size_t n = block_words(words, cap);
    return static_cast<char*>(n <= pooled_block_words ? pools().blocks[n].take() : ::operator new(n * 8));
}

void give_block(char* block, std::uint32_t words, std::uint32_t cap) noexcept {
    if (!block)
        return;
    const std::size_t n = block_words(words, cap);
    if (n <= pooled_block_words)
        pools().blocks[n].give(block);
    else
        ::operator delete(block);
}

// An object of a pooled class comes from its pool; one of a derived class of another size from the heap.
template <class Pool> void* take_pooled(Pool& pool, std::size_t size, std::size_t pooled_size) {
    return size == pooled_size ? pool.take() : ::operator new(size);
}

template <class Pool>
void give_pooled(Pool& pool, void* p, std::size_t size, std::size_t pooled_size) noexcept {
    if (!p)
        return;
    if (size == pooled_size)
        pool.give(p);
    else
        ::operator delete(p);
}

// Equal texts given one after another to the same member of a type (a kind, a unit, a calendar on
// every row of a file) share one buffer instead of holding one each. Texts are copied before they are
// written, so sharing changes nothing a reader sees. Each thread remembers the last text of a few
// members.
void share_text(const qType* type, int no, variant& value) {
    if (value.GetWord() != variant::vt_string)
        return;
    const vq_string& text = value.GetString();
    const int length = text.GetLength();
    if (length == 0)
        return;
    struct Last {
        const qType* type = nullptr;
        int no = -1;
        vq_string text;
    };
    thread_local Last last[64];
    Last& slot = last[(reinterpret_cast<std::uintptr_t>(type) / 16 * 31 + static_cast<unsigned>(no)) & 63];
    if (slot.type == type && slot.no == no && slot.text.GetLength() == length) {
        if (slot.text.GetData() != text.GetData() &&
            std::memcmp(slot.text.c_str(), text.c_str(), static_cast<std::size_t>(length)) == 0)
            value.SetString(slot.text);
        else
            slot.text = text;
        return;
    }
    slot.type = type;
    slot.no = no;
    slot.text = text;
}

// A value that says nothing: the property may as well not be set.
bool is_blank(const variant& v) noexcept {
    return v.GetType() == variant::vt_empty && v.GetFlags() == 0;
}

} // namespace

// An item's listings and owner in one word: a collection with the flags for a listing in it and for
// it being the owner (either or both), or (no flag set) the Item_links, or 0. The item keeps the same
// form in its own word while it has no extra part.
namespace {
constexpr std::uintptr_t link_listing = 1, link_owner = 2, link_flags = 3;

qCollection* link_collection(std::uintptr_t word) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the word is a collection the item stored, flagged
    return reinterpret_cast<qCollection*>(word & ~link_flags);
}

Item_links* links_block(std::uintptr_t word) noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the word is the block the item made
    return (word & link_flags) ? nullptr : reinterpret_cast<Item_links*>(word);
}

// The word's block, made from what the word held when it held a collection.
Item_links& links_more(std::uintptr_t& word) {
    if (Item_links* links = links_block(word))
        return *links;
    auto made = std::make_unique<Item_links>();
    if (word & link_listing)
        made->listed_in.push_back(link_collection(word));
    if (word & link_owner)
        made->owner = link_collection(word);
    word = reinterpret_cast<std::uintptr_t>(made.release());
    return *links_block(word);
}

// Whether listing the item in `c` keeps the word a single collection.
bool listing_fits_word(std::uintptr_t word, const qCollection* c) noexcept {
    const auto at = reinterpret_cast<std::uintptr_t>(c);
    return c && (word == 0 || word == (at | link_owner));
}

void links_listed(std::uintptr_t& word, qCollection* c) {
    if (listing_fits_word(word, c))
        word = reinterpret_cast<std::uintptr_t>(c) | link_listing | (word & link_owner);
    else
        links_more(word).listed_in.push_back(c);
}

void links_unlisted(std::uintptr_t& word, qCollection* c) noexcept {
    if (Item_links* links = links_block(word)) {
        if (const auto it = std::find(links->listed_in.begin(), links->listed_in.end(), c);
            it != links->listed_in.end())
            links->listed_in.erase(it);
    } else if (((word & link_listing) ? link_collection(word) : nullptr) == c) {
        // The owner, when it is the same collection, stays.
        word = (word & link_owner) ? (word & ~link_listing) : 0;
    }
}

// Whether making `owner` the owner keeps the word a single collection.
bool owner_fits_word(std::uintptr_t word, const qCollection* owner) noexcept {
    return !owner || word == 0 || (word & ~link_flags) == reinterpret_cast<std::uintptr_t>(owner);
}

void links_set_owner(std::uintptr_t& word, qCollection* owner) {
    if (Item_links* links = links_block(word))
        links->owner = owner;
    else if (!owner)
        word &= (word & link_listing) ? ~link_owner : 0;
    else if (owner_fits_word(word, owner))
        word = reinterpret_cast<std::uintptr_t>(owner) | link_owner | (word & link_listing);
    else
        links_more(word).owner = owner;
}

qCollection* links_owner(std::uintptr_t word) noexcept {
    if (word & link_owner)
        return link_collection(word);
    const Item_links* links = links_block(word);
    return links ? links->owner : nullptr;
}

// An extra part for the item whose own word is `word`: the listings and owner the word held move
// into the part's links word as they stand, and the item's word then holds the part.
Item_extra* attach_extra(std::uintptr_t& word, bool with_room) {
    Item_extra* made = Item_extra::make(with_room);
    made->links = word;
    word = reinterpret_cast<std::uintptr_t>(made);
    return made;
}

void links_list(std::uintptr_t word, std::vector<qCollection*>& lists) {
    if (const Item_links* links = links_block(word))
        lists.assign(links->listed_in.begin(), links->listed_in.end());
    else if (word & link_listing)
        lists.push_back(link_collection(word));
}
} // namespace

static_assert(alignof(Item_links) > link_flags && alignof(qCollection) > link_flags);
// The collections, the links word, the handle, the room and record flags; the room behind starts
// aligned.
static_assert(sizeof(void*) != 8 || sizeof(Item_extra) == 24);
static_assert(sizeof(Item_extra) % alignof(qCollection) == 0);

Item_extra::~Item_extra() {
    // The collections (members) go after the listings.
    delete links_block(std::exchange(links, 0));
}

bool Item_extra::room_free() const noexcept {
    return has_room && std::none_of(collections.begin(), collections.end(),
                                    [](const Owned_collection& c) { return c.in_place(); });
}

Item_extra* Item_extra::make(bool with_room) {
    auto* extra = ::new ((with_room ? pools().extras_with_room : pools().extras).take()) Item_extra;
    extra->has_room = with_room;
    return extra;
}

void Item_extra::operator delete(Item_extra* p, std::destroying_delete_t) noexcept {
    if (!p)
        return;
    const bool with_room = p->has_room;
    p->~Item_extra();
    if (with_room)
        pools().extras_with_room.give(p);
    else
        pools().extras.give(p);
}

void set_change_hook(Change_hook hook) noexcept {
    g_change_hook = hook;
}

void set_data_change_hook(Change_hook hook) noexcept {
    g_data_change_hook.store(hook, std::memory_order_release);
}

void notify_change(qItem* item, int number, Change_what what, qCollection* collection) {
    advance_change_stamp();
    unsaved::note(item);
    if (Change_hook data_hook = g_data_change_hook.load(std::memory_order_acquire))
        data_hook(item, number, what, collection);
    if (g_change_hook) {
        qThread* t = Qarta_server::get_current_calling_thread();
        if (!t || t->informs_sensors())
            g_change_hook(item, number, what, collection);
    }
}

namespace {
thread_local const Element_change* t_element_change = nullptr;
} // namespace

void notify_elements_change(qItem* owner, qCollection* collection, qItem* element, bool joined) {
    const Element_change change{element, collection, joined};
    const Element_change* outer = t_element_change;
    t_element_change = &change;
    try {
        notify_change(owner, -1, Change_what::elements, collection);
    } catch (...) {
        t_element_change = outer;
        throw;
    }
    t_element_change = outer;
}

const Element_change* current_element_change() noexcept {
    return t_element_change;
}

void notify_property_change(qItem* item, int number, qThread* current) {
    property_changed(item, number, current);
}

std::size_t retract_item(qItem* item) {
    qItemPtr keep(item);
    std::size_t position = 0;
    qCollection* all = item->get_type()->GetQAllItemCollection();
    const int at = all->find_position(item);
    item->set_state(qItem::state_deleted, true);
    kernel::advance_structure_stamp();
    qEngine_resources::instance().unregister_item(item);
    if (at >= 0) {
        position = static_cast<std::size_t>(at);
        all->raw_erase(position);
    }
    return position;
}

void restore_item(qItem* item, std::size_t position) {
    item->set_state(qItem::state_deleted, false);
    kernel::advance_structure_stamp();
    qEngine_resources::instance().register_item(item);
    qCollection* all = item->get_type()->GetQAllItemCollection();
    all->raw_insert(item, std::min<std::size_t>(position, static_cast<std::size_t>(all->GetElementsNo())));
}

namespace {

// An item put back into the kernel, or taken out of it, with the sensors told.
void item_back(Change& c) {
    restore_item(c.item.get(), static_cast<std::size_t>(c.number));
    notify_change(c.item.get(), -1, Change_what::created);
}
void item_out(Change& c) {
    retract_item(c.item.get());
    notify_change(c.item.get(), -1, Change_what::deleted);
}

// An element put back into its collection, or taken out of it, with the sensors told.
void element_back(Change& c) {
    c.collection->raw_insert(c.item.get(), static_cast<std::size_t>(c.number));
    notify_elements_change(c.collection_owner.get(), c.collection, c.item.get(), true);
}
void element_out(Change& c) {
    c.collection->raw_erase(static_cast<std::size_t>(c.number));
    notify_elements_change(c.collection_owner.get(), c.collection, c.item.get(), false);
}

// Undoing a change does the opposite of what it did; redoing does it again.
void apply_change(Change& c, bool undo) {
    switch (c.kind) {
    case Change::set_property:
        c.item->raw_swap(c.number, c.value);
        notify_change(c.item.get(), c.number, Change_what::property);
        break;
    case Change::create_item:
        undo ? item_out(c) : item_back(c);
        break;
    case Change::delete_item:
        undo ? item_back(c) : item_out(c);
        break;
    case Change::insert_element:
        undo ? element_out(c) : element_back(c);
        break;
    case Change::erase_element:
        undo ? element_back(c) : element_out(c);
        break;
    }
}

} // namespace

void undo_change(Change& c) {
    apply_change(c, true);
}

void redo_change(Change& c) {
    apply_change(c, false);
}

} // namespace kernel

// ---------------------------------------------------------------------------------------------------
// qItem

// The item's word keeps a collection or its extra block with two flag bits beside (see m_nLink).
static_assert(alignof(qCollection) >= 4 && alignof(kernel::Item_extra) >= 4);

// The item's type word keeps the state bits beside the type.
static_assert(alignof(qType) > qItem::type_word_bits);
// The record: the counted-object part (whose link word is the item's listing word), the type word,
// the id, origin and block sizes and the block.
static_assert(sizeof(void*) != 8 || sizeof(qItem) == 48);

qItem::qItem(qType* type, std::uint32_t id_lo, int origin)
    : m_type_word(reinterpret_cast<std::uintptr_t>(type)), m_id_lo(id_lo),
      m_origin(static_cast<std::uint16_t>(origin)) {}

qItem::~qItem() {
    kernel::Item_extra* const ext = extra_block();
    // Handles to the item answer null from now on.
    if (h_entry* record = take_handle_record())
        record->m_pTarget = nullptr;
    if (auto& locks = kernel::lock_records(); locks.count.load(std::memory_order_acquire) != 0) {
        std::lock_guard lock(locks.mutex);
        if (locks.records.erase(this))
            locks.count.fetch_sub(1, std::memory_order_release);
    }
    if (auto& data = kernel::thread_data_records(); data.count.load(std::memory_order_acquire) != 0) {
        std::lock_guard lock(data.mutex);
        if (data.records.erase(this))
            data.count.fetch_sub(1, std::memory_order_release);
    }
    if (ext) {
        if (ext->handle)
            kernel::Handle_table::instance().remove(ext->handle);
        ext->collections.clear();
    }
    // Values may hold the last reference of other items: the block is let go once they are gone,
    // and nothing reads it meanwhile.
    // Of the half cells, those that name an item hold its reference.
    const std::uint64_t* cell = cells();
    const std::uint32_t halves = narrow_count();
    const std::uint32_t count = value_count() - halves;
    char* block = std::exchange(m_block, nullptr);
    const std::uint32_t words = words_of(std::exchange(m_words, std::uint8_t(0)));
    const std::uint32_t cap = room_of(std::exchange(m_room, std::uint8_t(0)));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        read_cell(cell[i], word, payload);
        drop_cell_box(cell[i]);
        variant::from_raw(word, payload);
    }
    for (std::uint32_t i = 0; i < halves; ++i) {
        std::uint32_t half = 0;
        std::memcpy(&half, reinterpret_cast<const char*>(cell + count) + std::size_t(i) * 4, sizeof half);
        if (is_item_half(half))
            variant::from_raw(variant::vt_item, reinterpret_cast<std::uintptr_t>(item_at_place(half >> 3)));
    }
    kernel::give_block(block, words, cap);
    m_nLink = 0;
    delete ext;
}

void* qItem::operator new(std::size_t) {
    return kernel::pools().items.take();
}

void qItem::operator delete(void* p, std::size_t) noexcept {
    if (p)
        kernel::pools().items.give(p);
}

void qItem::reserve(std::size_t items) {
    kernel::pools().items.reserve(items);
}

std::size_t qItem::pooled_spare_bytes() {
    kernel::Item_pools& p = kernel::pools();
    std::size_t bytes = p.items.spare_bytes() + p.extras.spare_bytes() + p.extras_with_room.spare_bytes() +
                        p.collections.spare_bytes();
    for (std::size_t n = 1; n <= kernel::pooled_block_words; ++n)
        bytes += p.blocks[n].spare_bytes();
    return bytes;
}

std::size_t qItem::give_back_untaken_pooled_room() noexcept {
    kernel::Item_pools& p = kernel::pools();
    std::size_t bytes = p.items.give_back_untaken() + p.extras.give_back_untaken() +
                        p.extras_with_room.give_back_untaken() + p.collections.give_back_untaken();
    for (std::size_t n = 1; n <= kernel::pooled_block_words; ++n)
        bytes += p.blocks[n].give_back_untaken();
    return bytes;
}

void qItem::regrow(std::uint32_t words, std::uint32_t room) {
    const std::uint8_t code = room_code(room);
    const std::uint32_t cap = room_of(code);
    const std::uint8_t words_at = words_code(words);
    words = words_of(words_at);
    const std::uint32_t old_words = bitmap_words();
    const std::uint32_t used = units_used();
    char* grown = kernel::take_block(words, cap);
    auto* to_bits = reinterpret_cast<std::uint64_t*>(grown);
    for (std::uint32_t w = 0; w < words; ++w)
        to_bits[w] = w < old_words ? bits()[w] : 0;
    // Cells move as they are: a value does not know where it is kept, nor a box who keeps it.
    if (used)
        std::memcpy(to_bits + words, cells(), std::size_t(used) * 4);
    kernel::give_block(std::exchange(m_block, grown), old_words, room_of(m_room));
    m_words = words_at;
    m_room = code;
}

int qItem::slot_for(int number, bool narrow) {
    const auto no = static_cast<std::uint32_t>(number);
    // Room for the bits of every member the type has now, and of this one.
    qType* const type = get_type();
    const std::uint32_t members = static_cast<std::uint32_t>(std::max(type->get_members_count(), 0));
    const std::uint32_t words = std::max<std::uint32_t>(
        {bitmap_words(), no / members_per_word + 1, (members + members_per_word - 1) / members_per_word});
    if (const int at = value_index(no); at >= 0) {
        if (((at & 1) != 0) == narrow)
            return at;
        // A value of the other width goes, the room made first: when the block cannot grow, the old
        // value stays.
        if (const std::uint32_t need = units_used() + 1; need > room_of(m_room) || words > bitmap_words())
            regrow(words, need > room_of(m_room) ? std::max(need, units_used() * 2) : room_of(m_room));
        erase_value(no);
    }
    const std::uint32_t count = value_count();
    if (std::max(no + 1, members) > max_members || count == 0xFFFF)
        throw std::length_error("an item holds at most 16320 members and 65535 values");
    const std::uint32_t used = units_used();
    const std::uint32_t need = used + (narrow ? 1 : 2);
    const std::uint32_t room = room_of(m_room);
    if (words > bitmap_words() || need > room) {
        // Loads say their count first (reserve_properties). Values set one by one start with room for
        // as many half cells as the type's last item took (four at least) and double past it: items
        // made in a row the same way take one block of the size they need and move nothing.
        const std::uint32_t first = std::max<std::uint32_t>(4, type->value_room());
        const std::uint32_t cap = need <= room ? room
                                  : room == 0  ? std::max(first, need)
                                               : std::max(need, used * 2);
        regrow(std::max(words, bitmap_words()), cap);
    }
    const std::uint64_t bit = std::uint64_t(1) << (no % members_per_word);
    bits()[no / members_per_word] |= narrow ? bit | bit << 32 : bit;
    cell_layouts_changed();
    const int at = value_index(no);
    char* const base = reinterpret_cast<char*>(cells());
    const std::size_t from = static_cast<std::size_t>(at >> 1) * 4, size = narrow ? 4 : 8;
    // Later cells move up.
    if (std::size_t(used) * 4 > from)
        std::memmove(base + from + size, base + from, std::size_t(used) * 4 - from);
    std::memset(base + from, 0, size);
    type->note_values(need);
    return at;
}

std::uint64_t qItem::make_cell(std::uint32_t word, std::uint64_t payload) {
    std::uint64_t cell = 0;
    if (inline_cell(word, payload, cell))
        return cell;
    auto* box = static_cast<Cell_box*>(kernel::pools().blocks[sizeof(Cell_box) / 8].take());
    box->payload = payload;
    box->word = word;
    const auto address = reinterpret_cast<std::uintptr_t>(box);
    // The heap hands out addresses below 2^47 (the lower half of the address space).
    if (address & ~static_cast<std::uintptr_t>(cell_payload_mask)) {
        kernel::pools().blocks[sizeof(Cell_box) / 8].give(box);
        throw std::bad_alloc();
    }
    return cell_boxed | address;
}

void qItem::drop_cell_box(std::uint64_t cell) noexcept {
    if (cell & cell_boxed)
        kernel::pools().blocks[sizeof(Cell_box) / 8].give(cell_box(cell));
}

variant qItem::take_value(int at) noexcept {
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    read_at(at, word, payload);
    if (at & 1) {
        std::memset(cell_bytes(at), 0, 4);
    } else {
        std::uint64_t& cell = cells()[at >> 2];
        drop_cell_box(std::exchange(cell, 0));
    }
    return variant::from_raw(word, payload);
}

void qItem::store_value(int no, std::uint32_t word, std::uint64_t payload) {
    std::uint32_t half = 0;
    std::uint64_t cell = 0;
    const bool narrow = narrow_form(word, payload, half);
    int at = -1;
    try {
        if (!narrow)
            cell = make_cell(word, payload);
        at = slot_for(no, narrow);
    } catch (...) {
        // No room: the value goes, the member keeps what it held.
        drop_cell_box(cell);
        variant::from_raw(word, payload);
        throw;
    }
    { const variant old = take_value(at); }
    if (narrow)
        std::memcpy(cell_bytes(at), &half, sizeof half);
    else
        cells()[at >> 2] = cell;
}

void qItem::erase_value(std::uint32_t no) noexcept {
    const int found = value_index(no);
    if (found < 0)
        return;
    { const variant gone = take_value(found); }
    const std::size_t used = std::size_t(units_used()) * 4;
    const std::size_t from = static_cast<std::size_t>(found >> 1) * 4, size = (found & 1) ? 4 : 8;
    char* const base = reinterpret_cast<char*>(cells());
    std::memmove(base + from, base + from + size, used - from - size);
    const std::uint64_t bit = std::uint64_t(1) << (no % members_per_word);
    bits()[no / members_per_word] &= ~(bit | bit << 32);
    cell_layouts_changed();
}

void qItem::reserve_properties(int count) {
    if (count <= 0)
        return;
    // A value takes one half cell or two: the room the type's last item took when it lies between
    // (the items of a file are mostly alike), else one for each.
    const auto values = static_cast<std::uint32_t>(count);
    const std::uint32_t units = std::clamp(get_type()->value_room(), values, 2 * values);
    if (units > room_of(m_room)) {
        const std::uint32_t members =
            static_cast<std::uint32_t>(std::max(get_type()->get_members_count(), 0));
        if (members > max_members || count > 0xFFFF)
            throw std::length_error("an item holds at most 16320 members and 65535 values");
        const std::uint32_t words =
            std::max<std::uint32_t>(bitmap_words(), (members + members_per_word - 1) / members_per_word);
        regrow(words, std::max(units, units_used()));
    }
}

int qItem::property_slots() const noexcept {
    int top = 0;
    for (std::uint32_t w = bitmap_words(); w-- > 0;)
        if (const auto b = static_cast<std::uint32_t>(bits()[w] & set_half)) {
            top = static_cast<int>(w * members_per_word + members_per_word - std::countl_zero(b));
            break;
        }
    return std::max(top, get_type()->get_members_count());
}

// Without an extra part the item's word is in the links word's form itself (kernel::Item_extra::links),
// as long as it holds a single collection.
void qItem::note_listed(qCollection* c) {
    static_assert(word_listing == kernel::link_listing && word_owner == kernel::link_owner);
    if (kernel::Item_extra* e = extra_block())
        kernel::links_listed(e->links, c);
    else if (kernel::listing_fits_word(m_nLink, c))
        kernel::links_listed(m_nLink, c);
    else
        kernel::links_listed(extra(true)->links, c);
}

void qItem::note_unlisted(qCollection* c) noexcept {
    if (kernel::Item_extra* e = extra_block())
        kernel::links_unlisted(e->links, c);
    else
        kernel::links_unlisted(m_nLink, c);
}

void qItem::set_owner_collection(qCollection* owner) {
    if (kernel::Item_extra* e = extra_block())
        kernel::links_set_owner(e->links, owner);
    else if (kernel::owner_fits_word(m_nLink, owner))
        kernel::links_set_owner(m_nLink, owner);
    else
        kernel::links_set_owner(extra(true)->links, owner);
}

qCollection* qItem::extra_owner(const kernel::Item_extra* e) noexcept {
    return kernel::links_owner(e->links);
}

std::vector<qCollection*> qItem::listed_in() const {
    std::vector<qCollection*> lists;
    if (auto* e = extra_block())
        kernel::links_list(e->links, lists);
    else if (qCollection* c = only_listing())
        lists.push_back(c);
    return lists;
}

void qItem::release() noexcept {
    if (m_refs.decrement_and_test())
        last_reference_removed();
}

void qItem::last_reference_removed() {
    on_no_references(this);
}

void qItem::on_no_references(qItem* item) {
    qEngine_resources::instance().unregister_item(item);
    delete item;
}

h_entry* qItem::handle_record() const noexcept {
    const kernel::Item_extra* e = extra_block();
    if (!e || !e->has_record.load(std::memory_order_acquire))
        return nullptr;
    auto& r = kernel::handle_records();
    std::lock_guard lock(r.mutex);
    const auto it = r.records.find(this);
    return it != r.records.end() ? it->second : nullptr;
}

void qItem::keep_handle_record(h_entry* entry) {
    if (!entry) {
        forget_handle_record();
        return;
    }
    kernel::Item_extra* e = extra(true);
    auto& r = kernel::handle_records();
    std::lock_guard lock(r.mutex);
    r.records.insert_or_assign(this, entry);
    e->has_record.store(true, std::memory_order_release);
}

void qItem::forget_handle_record() noexcept {
    take_handle_record();
}

h_entry* qItem::take_handle_record() noexcept {
    kernel::Item_extra* e = extra_block();
    if (!e || !e->has_record.load(std::memory_order_acquire))
        return nullptr;
    auto& r = kernel::handle_records();
    std::lock_guard lock(r.mutex);
    h_entry* record = nullptr;
    if (const auto it = r.records.find(this); it != r.records.end()) {
        record = it->second;
        r.records.erase(it);
    }
    e->has_record.store(false, std::memory_order_release);
    return record;
}

qItem_lock_record* qItem::get_lock_record() {
    auto& locks = kernel::lock_records();
    std::lock_guard lock(locks.mutex);
    auto& record = locks.records[this];
    if (!record) {
        record = std::make_unique<qItem_lock_record>();
        locks.count.fetch_add(1, std::memory_order_release);
    }
    return record.get();
}

kernel::handle_t qItem::get_handle() {
    auto* e = extra(true);
    if (!e->handle)
        e->handle = kernel::Handle_table::instance().add(this, kernel::Handle_kind::item);
    return e->handle;
}

qItem* qItem::from_handle(kernel::handle_t h) noexcept {
    return static_cast<qItem*>(kernel::Handle_table::instance().lookup(h, kernel::Handle_kind::item));
}

kernel::Item_extra* qItem::extra(bool create) {
    if (auto* e = extra_block())
        return e;
    if (!create)
        return nullptr;
    return kernel::attach_extra(m_nLink, false);
}

void qItem::set_state(std::uint32_t bits, bool on) noexcept {
    if (on)
        m_type_word |= bits & type_word_bits;
    else
        m_type_word &= ~(std::uintptr_t(bits) & type_word_bits);
}

void qItem::raw_set(int no, variant value) {
    if (no < 0)
        return;
    if (kernel::is_blank(value)) {
        erase_value(static_cast<std::uint32_t>(no));
        return;
    }
    kernel::share_text(get_type(), no, value);
    std::uint32_t word = 0;
    const std::uint64_t payload = value.raw_take(word);
    store_value(no, word, payload);
}

void qItem::raw_swap(int no, variant& value) {
    if (no < 0)
        return;
    const int found = value_index(static_cast<std::uint32_t>(no));
    variant old = found < 0 ? variant() : take_value(found);
    if (kernel::is_blank(value)) {
        if (found >= 0)
            erase_value(static_cast<std::uint32_t>(no));
    } else {
        std::uint32_t word = 0;
        const std::uint64_t payload = value.raw_take(word);
        store_value(no, word, payload);
    }
    value = std::move(old);
}

variant qItem::get_property(int no) const {
    const int at = value_index(static_cast<std::uint32_t>(no));
    if (at < 0)
        return variant();
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    read_at(at, word, payload);
    return variant::copy_raw(word, payload);
}

std::int32_t qItem::get_property_i32(qThread*, int no) const {
    return static_cast<std::int32_t>(get_property(no).ToLong());
}

vq_number qItem::get_property_num(qThread*, int no) const {
    return get_property(no).ToNumber();
}

vq_string qItem::get_property_str(qThread*, int no) const {
    return get_property(no).ToString();
}

qItem* qItem::get_property_item(qThread*, int no) const {
    // Read in place: a copy would count the item up and down.
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    if (!peek_property(no, word, payload) || (word & variant::type_mask) != variant::vt_item)
        return nullptr;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address an item value keeps
    return reinterpret_cast<qItem*>(static_cast<std::uintptr_t>(payload));
}

const vq_memory* qItem::get_property_bin(qThread*, int no) const {
    // The item's own memory value, not a copy's.
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    if (!peek_property(no, word, payload) || (word & variant::type_mask) != variant::vt_memory)
        return nullptr;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the address a memory value keeps
    return reinterpret_cast<const vq_memory*>(static_cast<std::uintptr_t>(payload));
}

bool qItem::set_property(qThread* thread, int no, const variant& value) {
    const qMember* member = get_type()->get_member(no);
    if (!member || member->kind != member_property || is_deleted())
        return false;
    qThread* t = kernel::calling_thread(thread);
    // What a user or a script changes (in a transaction) may need the item checked out first.
    if (t && t->is_journaling() && !kernel::may_change(*this))
        return false;
    variant stored = kernel::coerce(*member, value);
    if (t && t->is_journaling() && !(m_nWord && m_nWord == t->fresh_stamp()))
        t->record_write(this, no, [&] {
            const int at = value_index(static_cast<std::uint32_t>(no));
            return at < 0 ? variant() : take_value(at);
        });
    raw_set(no, std::move(stored));
    kernel::notify_change(this, no, kernel::Change_what::property);
    return true;
}

bool qItem::set_plain_property(qThread* thread, int no, std::uint32_t word, std::uint64_t payload) {
    const qMember* member = get_type()->get_member(no);
    if (!member || member->kind != member_property || is_deleted())
        return false;
    if (!is_plain_word(word) || (member->value_type && member->value_type != (word & variant::type_mask)))
        return set_property(thread, no, variant::from_raw(word, payload));
    // One look at the calling thread serves the journal and the change notice.
    qThread* const current = kernel::t_current_thread;
    qThread* const t = thread ? thread : current;
    if (t && t->is_journaling() && !journal_write(*t, no))
        return false;
    const int found = value_index(static_cast<std::uint32_t>(no));
    // A plain value holds no address. An old plain value in a half cell takes the new one in its
    // place when it fits one (narrow_form); an old value in line with a plain type (see inline_cell)
    // takes it when its payload is the sign extension of its low 48 bits. Neither has anything to let
    // go of. (A half cell that names an item, and the top 16 bits of a boxed cell or of an address
    // cell, name no plain type.)
    std::uint32_t half = 0;
    if (found >= 0 && (found & 1))
        std::memcpy(&half, cell_bytes(found), sizeof half);
    std::uint64_t* const old = found >= 0 && !(found & 1) ? &cells()[found >> 2] : nullptr;
    if (found >= 0 && (found & 1) && !is_item_half(half) && narrow_form(word, payload, half)) {
        std::memcpy(cell_bytes(found), &half, sizeof half);
    } else if (old && is_plain_word(std::uint32_t(*old >> 48) << 16) && !(word & 0x80000000u) &&
               static_cast<std::uint64_t>(static_cast<std::int64_t>(payload << 16) >> 16) == payload) {
        *old = (std::uint64_t(word >> 16) << 48) | (payload & cell_payload_mask);
    } else {
        raw_set(no, variant::from_raw(word, payload));
    }
    kernel::property_changed(this, no, current);
    return true;
}

bool qItem::journal_write(qThread& thread, int no) {
    if (!kernel::may_change(*this))
        return false;
    if (!(m_nWord && m_nWord == thread.fresh_stamp()))
        thread.record_write(this, no, [&] {
            const int found = value_index(static_cast<std::uint32_t>(no));
            std::uint32_t word = 0;
            std::uint64_t payload = 0;
            if (found >= 0)
                read_at(found, word, payload);
            return found < 0 ? variant() : variant::copy_raw(word, payload);
        });
    return true;
}

bool qItem::set_property_str(qThread* thread, int no, const vq_string& value) {
    return set_property(thread, no, variant(value));
}

bool qItem::GetProperty(qThread*, std::string_view name, variant& out) const {
    const int no = get_type()->get_property_no(name);
    if (no < 0 || get_type()->get_member(no)->kind != member_property)
        return false;
    out = get_property(no);
    return true;
}

bool qItem::SetProperty(qThread* thread, std::string_view name, const variant& value, bool notify) {
    const int no = get_type()->get_property_no(name);
    if (no < 0)
        return false;
    if (notify)
        return set_property(thread, no, value);
    qThread* t = kernel::calling_thread(thread);
    const bool was = t ? t->informs_sensors() : true;
    if (t)
        t->do_not_inform_sensors(true);
    bool ok = false;
    try {
        ok = set_property(thread, no, value);
    } catch (...) {
        if (t)
            t->do_not_inform_sensors(!was);
        throw;
    }
    if (t)
        t->do_not_inform_sensors(!was);
    return ok;
}

bool qItem::setQString(std::string_view name, const vq_string& value) {
    return SetProperty(nullptr, name, variant(value));
}

bool qItem::setQLong(std::string_view name, long value) {
    return SetProperty(nullptr, name, variant(value));
}

vq_string qItem::getQString(std::string_view name) const {
    variant v;
    return GetProperty(nullptr, name, v) ? v.ToString() : vq_string();
}

long qItem::getQLong(std::string_view name) const {
    variant v;
    return GetProperty(nullptr, name, v) ? v.ToLong() : 0;
}

namespace {
// Where the collection member `no` is, or would go, among an item's collections made.
template <class Collections> auto collection_place(Collections& collections, int no) {
    return std::lower_bound(collections.begin(), collections.end(), no,
                            [](const auto& c, int n) { return c->get_member_no() < n; });
}
} // namespace

qCollection* qItem::get_collection(int no) {
    const qMember* member = get_type()->get_member(no);
    if (!member || member->kind != member_collection)
        return nullptr;
    // Most items make one collection or none: only those made are kept, in member order.
    kernel::Item_extra* e = extra_block();
    if (e) {
        const auto at = collection_place(e->collections, no);
        if (at != e->collections.end() && (*at)->get_member_no() == no)
            return at->get();
    }
    qType* element_type = qEngine_resources::instance().get_qtype(member->value_type);
    if (!element_type)
        return nullptr;
    // The first collection comes with the extra part, in its room.
    if (!e)
        e = kernel::attach_extra(m_nLink, true);
    kernel::Owned_collection made =
        e->room_free() ? kernel::Owned_collection(::new (e->room()) qCollection(element_type, this, no), true)
                       : kernel::Owned_collection(new qCollection(element_type, this, no), false);
    return e->collections.insert(collection_place(e->collections, no), std::move(made))->get();
}

qCollection* qItem::get_collection(std::string_view name) {
    return get_collection(get_type()->get_member_no(name));
}

qCollection* qItem::find_collection(int no) const noexcept {
    const kernel::Item_extra* e = extra_block();
    if (!e)
        return nullptr;
    const auto at = collection_place(e->collections, no);
    return at != e->collections.end() && (*at)->get_member_no() == no ? at->get() : nullptr;
}

qCollection* qItem::find_collection(std::string_view name) const {
    return find_collection(get_type()->get_member_no(name));
}

vq_string qItem::GetDisplayText() const {
    for (const char* name : {"Name", "Caption"}) {
        variant v;
        if (GetProperty(nullptr, name, v) && !v.IsEmpty()) {
            vq_string text = v.ToString();
            if (!text.IsEmpty())
                return text;
        }
    }
    return vq_string(get_type()->GetName() + " " + std::to_string(m_id_lo));
}

// ---------------------------------------------------------------------------------------------------
// qCollection

namespace kernel {
namespace {
// The kinds of the collections made, by element type and member number: one for each collection
// member of a type and for each type's all items. Never destroyed, like the pools.
struct Collection_kinds {
    std::mutex mutex;
    std::map<std::pair<const qType*, int>, std::unique_ptr<Collection_kind>> kinds;
};

const Collection_kind* collection_kind(qType* element_type, int member_no) {
    // A load makes the collections of one member one after the other.
    thread_local const Collection_kind* last = nullptr;
    if (last && last->element_type == element_type && last->member_no == member_no)
        return last;
    static Collection_kinds& all = *new Collection_kinds;
    std::lock_guard lock(all.mutex);
    auto& kind = all.kinds[{element_type, member_no}];
    if (!kind)
        kind = std::make_unique<Collection_kind>(Collection_kind{element_type, member_no});
    return last = kind.get();
}

// The checked handles of the collections that were asked one (ports, sensors, sheets' sources).
using Collection_handles = Records_beside<qCollection, handle_t>;
Collection_handles& collection_handles() {
    return records_beside<Collection_handles>();
}
} // namespace
} // namespace kernel

static_assert(alignof(kernel::Collection_kind) > 1);
// The kind, the owner and the list: an item's first collection and its extra part take 56 bytes.
static_assert(sizeof(void*) != 8 || sizeof(qCollection) == 32);

qCollection::qCollection(qType* element_type, qItem* owner, int member_no)
    : m_kind(reinterpret_cast<std::uintptr_t>(kernel::collection_kind(element_type, member_no))),
      m_owner(owner) {}

void* qCollection::operator new(std::size_t size) {
    return kernel::take_pooled(kernel::pools().collections, size, sizeof(qCollection));
}

void qCollection::operator delete(void* p, std::size_t size) noexcept {
    kernel::give_pooled(kernel::pools().collections, p, size, sizeof(qCollection));
}

qCollection::~qCollection() {
    raw_clear();
    if (m_kind.load(std::memory_order_acquire) & kind_has_handle) {
        auto& handles = kernel::collection_handles();
        std::lock_guard lock(handles.mutex);
        if (const auto it = handles.records.find(this); it != handles.records.end()) {
            kernel::Handle_table::instance().remove(it->second);
            handles.records.erase(it);
        }
    }
}

void qCollection::set_element_evaluator(Element_evaluator evaluator) noexcept {
    kernel::g_element_evaluator = evaluator;
}

qCollection::Element_evaluator qCollection::get_element_evaluator() noexcept {
    return kernel::g_element_evaluator;
}

void qCollection::raw_insert(qItem* item, std::size_t position) {
    kernel::advance_structure_stamp();
    item->add_ref();
    m_elements.insert(m_elements.begin() + position, item);
    if (m_owner)
        item->note_listed(this);
}

void qCollection::raw_erase(std::size_t position) {
    kernel::advance_structure_stamp();
    qItem* item = m_elements[position];
    m_elements.erase(m_elements.begin() + position);
    if (m_owner)
        item->note_unlisted(this);
    item->release();
}

void qCollection::raw_clear() {
    while (!m_elements.empty())
        raw_erase(m_elements.size() - 1);
}

qItem* qCollection::GetAt(int index) const noexcept {
    return index >= 0 && index < GetElementsNo() ? m_elements[static_cast<std::size_t>(index)] : nullptr;
}

int qCollection::find_position(const qItem* item) const noexcept {
    // Recent elements are the likely ones (rollback and undo work from the end).
    for (std::size_t i = m_elements.size(); i-- > 0;)
        if (m_elements[i] == item)
            return static_cast<int>(i);
    return -1;
}

qItem* qCollection::find_item(const std::function<bool(qItem*)>& filter) const {
    for (qItem* item : m_elements)
        if (filter(item))
            return item;
    return nullptr;
}

bool qCollection::add_element(qThread* thread, qItem* item, int position) {
    if (!item || item->is_deleted() || item->get_type() != get_element_type() || is_all_items())
        return false;
    if (qThread* t = kernel::calling_thread(thread);
        m_owner && t && t->is_journaling() && !kernel::may_change(*m_owner))
        return false;
    const std::size_t at =
        position < 0 || position > GetElementsNo() ? m_elements.size() : static_cast<std::size_t>(position);
    raw_insert(item, at);
    if (qThread* t = kernel::calling_thread(thread); t && t->is_journaling())
        t->record({kernel::Change::insert_element, static_cast<std::int32_t>(at), item, this, m_owner, {}});
    kernel::notify_elements_change(m_owner, this, item, true);
    return true;
}

bool qCollection::remove_element(qThread* thread, qItem* item) {
    const int at = find_position(item);
    if (at < 0 || is_all_items())
        return false;
    if (qThread* t = kernel::calling_thread(thread);
        m_owner && t && t->is_journaling() && !kernel::may_change(*m_owner))
        return false;
    qItemPtr keep(item);
    raw_erase(static_cast<std::size_t>(at));
    if (qThread* t = kernel::calling_thread(thread); t && t->is_journaling())
        t->record({kernel::Change::erase_element, at, item, this, m_owner, {}});
    kernel::notify_elements_change(m_owner, this, item, false);
    return true;
}

qItem* qCollection::CreateNewElement(qThread* thread, std::string_view text) {
    qThread* t = kernel::calling_thread(thread);
    const std::size_t mark = t ? t->open_changes() : 0;
    auto& engine = qEngine_resources::instance();
    qItem* item = engine.create_item(t, get_element_type(), 0, m_owner ? m_owner->origin() : 0);
    if (!item)
        return nullptr;
    qItemPtr keep(item);
    if (m_owner) {
        item->set_owner_collection(this);
        add_element(t, item, -1);
    }
    if (!text.empty()) {
        std::string error;
        const auto evaluate = kernel::g_element_evaluator;
        if (!evaluate || !evaluate(t, item, text, error)) {
            if (t && t->is_journaling())
                t->rollback_to(mark);
            else
                engine.delete_item(t, item);
            return nullptr;
        }
    }
    return item;
}

bool qCollection::DeleteElement(qThread* thread, qItem* item) {
    if (!item || find_position(item) < 0)
        return false;
    if (is_all_items() || item->get_owner_collection() == this)
        qEngine_resources::instance().delete_item(thread, item);
    else
        remove_element(thread, item);
    return true;
}

void qCollection::prepare_context(QRead_context& ctx) {
    ctx.m_collection = this;
    ctx.m_position = 0;
}

qItem* qCollection::read_first(QRead_context& ctx) {
    ctx.m_collection = this;
    ctx.m_position = 0;
    return read_next(ctx);
}

qItem* qCollection::read_next(QRead_context& ctx) {
    if (ctx.m_collection != this || ctx.m_position >= m_elements.size())
        return nullptr;
    return m_elements[ctx.m_position++];
}

kernel::handle_t qCollection::get_handle() {
    auto& handles = kernel::collection_handles();
    std::lock_guard lock(handles.mutex);
    if (m_kind.load(std::memory_order_relaxed) & kind_has_handle)
        return handles.records.at(this);
    const kernel::handle_t h = kernel::Handle_table::instance().add(this, kernel::Handle_kind::collection);
    try {
        handles.records.emplace(this, h);
    } catch (...) {
        kernel::Handle_table::instance().remove(h);
        throw;
    }
    m_kind.fetch_or(kind_has_handle, std::memory_order_release);
    return h;
}

qCollection* qCollection::from_handle(kernel::handle_t h) noexcept {
    return static_cast<qCollection*>(
        kernel::Handle_table::instance().lookup(h, kernel::Handle_kind::collection));
}

const qItem::Item_thread_data* qItem::peek_item_thread_data(const qThread* thread) const noexcept {
    auto& data = kernel::thread_data_records();
    if (!thread || data.count.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard lock(data.mutex);
    const auto it = data.records.find(this);
    if (it == data.records.end())
        return nullptr;
    for (const Item_thread_data& d : it->second)
        if (d.thread_no == thread->get_thread_number())
            return &d;
    return nullptr;
}

qItem::Item_thread_data& qItem::get_item_thread_data(const qThread* thread) {
    const std::uint16_t no = thread ? thread->get_thread_number() : 0;
    auto& data = kernel::thread_data_records();
    std::lock_guard lock(data.mutex);
    // A record stays where it is while other items get theirs.
    const auto [it, made] = data.records.try_emplace(this);
    if (made)
        data.count.fetch_add(1, std::memory_order_release);
    for (Item_thread_data& d : it->second)
        if (d.thread_no == no)
            return d;
    it->second.push_back(Item_thread_data{no, Item_thread_data::mark_none});
    return *(it->second.end() - 1);
}
