// Kernel items (records of a type with counted references and numbered properties) and collections
// (ordered lists of items). Every change goes through a kernel thread, which journals it for rollback,
// undo and redo.
#pragma once

#include "vqkernel/kernel_handles.h"
#include "vqkernel/qType.h"
#include "vqkernel/small_list.h"

#include "vqcore/h_ptr.h"
#include "vqcore/item_lock.h"
#include "vqcore/variant.h"

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class qThread;
class qCollection;

namespace kernel {
struct Item_extra;
class Journal;
// What the collections of one element type and member share (see qCollection::m_kind).
struct Collection_kind {
    qType* element_type;
    int member_no;
};

namespace detail {
// Items are kept in segments of 64 KB, each on a 64 KB boundary: a header of one cache line, then
// 1364 items. An item's place, its segment's number (from 1) and its slot there, fits 29 bits, so that
// a value naming an item takes half a cell (see qItem::narrow_form). Segments stay with the process.
inline constexpr std::uintptr_t item_segment_bytes = std::uintptr_t(64) << 10;
inline constexpr std::uintptr_t item_segment_header_bytes = 64;
inline constexpr std::uint32_t item_slot_bits = 11;
inline constexpr std::uint32_t item_segments_max = std::uint32_t(1) << 18;
struct Item_segment_header {
    std::uint32_t number;
};
// The address of each segment by its number (0: none yet), written before any item of it is made.
extern std::atomic<std::uintptr_t> g_item_segments[item_segments_max];
} // namespace detail
} // namespace kernel

// A record of a kernel type. The counted-object word holds the creating thread's fresh stamp. No
// class derives from it: every item comes from the item segments (see item_place).
class qItem final : public h_target {
public:
    enum : std::uint32_t {
        state_deleted = 0x1,
        state_type_item = 0x2,
    };
    // The state bits an item keeps (beside its type, in the type pointer's spare low bits).
    static constexpr std::uintptr_t type_word_bits = 7;

    qType* get_type() const noexcept { return word_pointer<qType>(m_type_word, type_word_bits); }
    // The most derived type the item has in the thread. Types here derive from none, so it is the
    // item's own type in every thread.
    qType* end_type(qThread*) const noexcept { return get_type(); }
    // The item seen as the type: itself when it is of that type, null otherwise (a deleted item too).
    qItem* as_type(const qType* type, qThread*) noexcept {
        return type != nullptr && type == get_type() && !is_deleted() ? this : nullptr;
    }
    std::uint32_t get_type_code() const noexcept { return get_type()->get_type_code(); }
    // An item's id: the high word is its type code, the low word its instance number in the type.
    std::uint32_t get_id_hi() const noexcept { return get_type()->get_type_code(); }
    std::uint32_t get_id_lo() const noexcept { return m_id_lo; }
    std::uint64_t GetId() const noexcept { return (std::uint64_t(get_id_hi()) << 32) | m_id_lo; }
    bool is_deleted() const noexcept { return (m_type_word & state_deleted) != 0; }
    int origin() const noexcept { return m_origin; }

    // Counted references. The last release calls on_no_references, which frees the item.
    void add_ref() noexcept { m_refs.increment(); }
    void release() noexcept;
    long get_ref_count() const noexcept { return m_refs.get(); }
    static void on_no_references(qItem* item);
    void last_reference_removed() override;
    // Few items are ever reached through an h_ptr, so their handle records are kept beside the items
    // (the extra part marks the items that have one) and the item's word holds its own links.
    h_entry* handle_record() const noexcept override;
    void keep_handle_record(h_entry* entry) override;
    void forget_handle_record() noexcept override;

    // What one kernel thread keeps beside an item. The mark word flags the item for the thread's
    // next walk over a view's rows: `mark_focus` asks that the item's entries be focused.
    struct Item_thread_data {
        enum : std::int32_t { mark_none = 0, mark_focus = -5 };
        std::uint16_t thread_no = 0;
        std::int32_t mark = mark_none;
    };
    // The thread's data for this item; null when the thread never made any.
    const Item_thread_data* peek_item_thread_data(const qThread* thread) const noexcept;
    // The thread's data, made (unmarked) on first use.
    Item_thread_data& get_item_thread_data(const qThread* thread);

    // The lock record the item guards (qItem_lock_guard) work on, made on first request and kept
    // until the item is freed: few items are ever locked, so the records live beside the items.
    qItem_lock_record* get_lock_record();

    // The item's checked handle, made on first request; it goes stale when the item is freed.
    kernel::handle_t get_handle();
    static qItem* from_handle(kernel::handle_t h) noexcept;

    // Properties by number. Reads of a number the type does not have answer an empty value. The
    // answer is a copy: items keep their values packed, not as variants.
    variant get_property(int no) const;
    std::int32_t get_property_i32(qThread* thread, int no) const;
    vq_number get_property_num(qThread* thread, int no) const;
    vq_string get_property_str(qThread* thread, int no) const;
    qItem* get_property_item(qThread* thread, int no) const;
    const vq_memory* get_property_bin(qThread* thread, int no) const;
    // Writes through the thread's open transaction (a null thread: the calling thread's). Answers
    // false for a number that is not a property of the type. A value of the wrong type is converted
    // to the property's type; when it cannot be, variant error 50 is raised and nothing changes.
    bool set_property(qThread* thread, int no, const variant& value);
    bool set_property_str(qThread* thread, int no, const vq_string& value);
    // A value that holds nothing outside its own word and payload (whole number, truth value,
    // 32-bit value, number, currency, date, span): these are read and written in place, without
    // a variant made and dropped on the way.
    static bool is_plain_word(std::uint32_t word) noexcept {
        // One bit per plain type code: a test of the bit, not a chain of comparisons (every write
        // of a script asks twice).
        constexpr std::uint32_t plain = 1u << (variant::vt_long >> 16) | 1u << (variant::vt_bool >> 16) |
                                        1u << (variant::vt_value32 >> 16) | 1u << (variant::vt_number >> 16) |
                                        1u << (variant::vt_currency >> 16) | 1u << (variant::vt_date >> 16) |
                                        1u << (variant::vt_span >> 16);
        static_assert((variant::type_mask >> 16) < 32);
        return (plain >> ((word & variant::type_mask) >> 16)) & 1u;
    }
    // The stored header word and payload of a set property (as variant::raw_take gives them);
    // false when the property holds no value.
    bool peek_property(int no, std::uint32_t& word, std::uint64_t& payload) const noexcept {
        const int at = value_index(static_cast<std::uint32_t>(no));
        if (at < 0)
            return false;
        read_at(at, word, payload);
        return true;
    }
    // set_property for a plain value (is_plain_word) of the property's own type, or of any type
    // when the property takes any: the same journal record, change notices and checks. A value of
    // another type goes through set_property's conversion.
    bool set_plain_property(qThread* thread, int no, std::uint32_t word, std::uint64_t payload);

    // Properties by name.
    bool GetProperty(qThread* thread, std::string_view name, variant& out) const;
    bool SetProperty(qThread* thread, std::string_view name, const variant& value, bool notify = true);
    bool setQString(std::string_view name, const vq_string& value);
    bool setQLong(std::string_view name, long value);
    vq_string getQString(std::string_view name) const;
    long getQLong(std::string_view name) const;

    // The collection member `no` of this item, made on first use; null when `no` names no collection.
    qCollection* get_collection(int no);
    qCollection* get_collection(std::string_view name);
    // The collection member when it was made already; null when not (it is empty then) or when the
    // name or number is no collection's. A reader that only looks uses it and makes nothing.
    qCollection* find_collection(int no) const noexcept;

    // The icon number the item shows itself with: what its type's `getIconPattern` operation answers
    // for it (a whole number, or a decimal number taken as one), 0 when the type has none, the answer is
    // anything else or the script fails. The mode is the caller's kind of display; every caller asks
    // with 1, the icon of the item as lists and sheets show it.
    std::int32_t get_display_icon(int mode) const;
    static constexpr const char* display_icon_operation = "getIconPattern";
    qCollection* find_collection(std::string_view name) const;
    // The collection that created this item, if any.
    qCollection* get_owner_collection() const noexcept {
        if (m_nLink & word_owner)
            return word_pointer<qCollection>(m_nLink);
        const kernel::Item_extra* e = extra_block();
        return e ? extra_owner(e) : nullptr;
    }
    void set_owner_collection(qCollection* owner);

    // "Name", else "Caption", else the type name and instance number.
    vq_string GetDisplayText() const;

    // Internal: made by the kernel only, from its item pool.
    qItem(qType* type, std::uint32_t id_lo, int origin);
    ~qItem() override;
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    // Makes room in the pool for `items` more items, so that a bulk load takes them from few large
    // blocks.
    static void reserve(std::size_t items);
    // The heap the kernel's pools of items, collections and property blocks hold ready for new ones
    // (let go by earlier ones, or not yet handed out): in use by the heap, by no item.
    static std::size_t pooled_spare_bytes();
    // Gives the system back the whole pages of the pools' room that no block was ever taken from (a
    // large load leaves part of each size's last chunk so), for the next blocks to find again zeroed.
    // Answers the bytes given back.
    static std::size_t give_back_untaken_pooled_room() noexcept;
    qItem(const qItem&) = delete;
    qItem& operator=(const qItem&) = delete;

    // Internal, used by the journal and the archive: change without journaling. An empty value
    // takes the property's room back.
    void raw_set(int no, variant value);
    // Exchanges the property's value with `value` (journal replay).
    void raw_swap(int no, variant& value);
    // Room for `count` set properties, so that a load that knows the count fills them in one block.
    void reserve_properties(int count);
    void set_state(std::uint32_t bits, bool on) noexcept;
    void set_origin(int origin) noexcept { m_origin = static_cast<std::uint16_t>(origin); }
    kernel::Item_extra* extra(bool create);
    // One past the highest property number the item may hold: walks over 0..property_slots() - 1
    // see every set property.
    int property_slots() const noexcept;
    // The number of properties that hold a value.
    int set_properties() const noexcept { return value_count(); }
    // The room of the item's block before it grows, in half cells: a value of a whole number, truth
    // value, 32-bit value, date, span, number or currency that fits a half cell (see narrow_form), or
    // of an item, takes one, any other value two.
    int value_room() const noexcept { return static_cast<int>(room_of(m_room)); }
    // The creating thread's fresh stamp (qThread::fresh_stamp), 0 when made without a journal.
    void set_fresh_stamp(std::uint32_t stamp) noexcept { m_nWord = stamp; }
    // The collections (other than "all items") that list this item.
    void note_listed(qCollection* c);
    void note_unlisted(qCollection* c) noexcept;
    std::vector<qCollection*> listed_in() const;

private:
    // The item's handle record taken out of the records kept beside the items, or null.
    h_entry* take_handle_record() noexcept;

    // The set properties only, in one block: a bitmap of bitmap_words() words, each for 32 member
    // numbers (bit n of its low half set when member n holds a value, bit n of its high half when that
    // value is kept in a half cell), then one 8-byte cell per value kept whole, in rising member
    // order, then one 4-byte half cell per value kept in half, in rising member order (room for
    // room_of(m_room) half cells). Whole cells come first so that each stays 8-byte aligned: a leak
    // checker sees the addresses they hold. Most members of a type are empty on most items and take
    // no room; a read finds its value by counting the bits below its own.
    static constexpr std::uint64_t set_half = 0xFFFFFFFFu;
    static constexpr std::uint32_t members_per_word = 32;
    static constexpr std::uint32_t max_members = 16320;
    // The bitmap's words in one byte: up to 127 as they stand, past that in steps of four.
    [[gnu::always_inline]] static constexpr std::uint32_t words_of(std::uint32_t code) noexcept {
        return code < 128 ? code : 128 + (code - 128) * 4;
    }
    static constexpr std::uint8_t words_code(std::uint32_t words) noexcept {
        return static_cast<std::uint8_t>(words < 128 ? words : 128 + (words - 128 + 3) / 4);
    }
    [[gnu::always_inline]] std::uint32_t bitmap_words() const noexcept { return words_of(m_words); }
    [[gnu::always_inline]] std::uint64_t* bits() const noexcept {
        return reinterpret_cast<std::uint64_t*>(m_block);
    }
    [[gnu::always_inline]] std::uint64_t* cells() const noexcept { return bits() + bitmap_words(); }
    // The bytes of the cell at a position (value_index).
    [[gnu::always_inline]] char* cell_bytes(int at) const noexcept {
        return reinterpret_cast<char*>(cells()) + static_cast<std::size_t>(at >> 1) * 4;
    }
    // The values set: the bits set in the bitmap's low halves.
    std::uint32_t value_count() const noexcept {
        std::uint32_t n = 0;
        for (std::uint32_t w = 0, words = bitmap_words(); w < words; ++w)
            n += static_cast<std::uint32_t>(bits_set(bits()[w] & set_half));
        return n;
    }
    // The values kept in half cells: the bits set in the high halves.
    std::uint32_t narrow_count() const noexcept {
        std::uint32_t n = 0;
        for (std::uint32_t w = 0, words = bitmap_words(); w < words; ++w)
            n += static_cast<std::uint32_t>(bits_set(bits()[w] >> 32));
        return n;
    }
    // The half cells the values take.
    std::uint32_t units_used() const noexcept { return 2 * value_count() - narrow_count(); }
    // A block's room in one byte: up to 63 half cells as it stands, past that in steps of an eighth of
    // a power of two (64, 72, ... 120, 128, 144, ...), a room asked for rounded up to the next step.
    static constexpr std::uint32_t room_of(std::uint32_t code) noexcept {
        return code < 64 ? code : (8u + (code & 7u)) << (((code - 64u) >> 3) + 3u);
    }
    static constexpr std::uint8_t room_code(std::uint32_t room) noexcept {
        std::uint32_t code = room < 64 ? room : 64;
        while (room_of(code) < room)
            ++code;
        return static_cast<std::uint8_t>(code);
    }

    // A half cell holds a whole number, truth value, 32-bit value, date or span whose 32-bit payload,
    // or a number or currency whose 64-bit payload, lies within 2^28 of 0 (every date up to the year
    // 2410, every amount within 2,684,354.56), with no flags: the payload in the top 29 bits, the kind
    // (narrow_kind) in the low 3; so does an item with no flags, as its place (item_place) over kind 0.
    // Any other value takes a whole cell.
    // The kind of each type code whose values may take a half cell, 0 for the others (whole number 1,
    // truth value 2, 32-bit value 3, date 4, span 5, number 6, currency 7); and the type code of each
    // kind.
    static constexpr std::uint8_t narrow_kinds[32] = {0, 0, 0, 1, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 6, 4,
                                                      0, 0, 0, 0, 0, 3, 7, 0, 0, 5, 0, 0, 0, 0, 0, 0};
    static constexpr std::uint8_t narrow_kind_types[8] = {0, 0x03, 0x09, 0x15, 0x0F, 0x19, 0x0E, 0x16};
    static constexpr std::uint32_t narrow_long = 1, narrow_number = 6;
    static_assert(narrow_kind_types[narrow_long] == variant::vt_long >> 16 &&
                  narrow_kind_types[narrow_number] == variant::vt_number >> 16);
    // A flagged value, or one with bits beside its type code, takes a whole cell.
    [[gnu::always_inline]] static constexpr std::uint32_t narrow_kind(std::uint32_t word) noexcept {
        return (word & ~variant::type_mask) ? 0u : narrow_kinds[(word & variant::type_mask) >> 16];
    }
    [[gnu::always_inline]] static constexpr std::uint32_t narrow_kind_word(std::uint32_t kind) noexcept {
        return std::uint32_t(narrow_kind_types[kind & 7]) << 16;
    }
    // A half cell of kind 0 names an item (a plain item value, no flags) by its place in the item
    // segments: the place in the top 29 bits. Such a cell holds the item's counted reference, as the
    // whole cell of an address does.
    [[gnu::always_inline]] static std::uint32_t item_place(const qItem* item) noexcept {
        using namespace kernel::detail;
        const auto address = reinterpret_cast<std::uintptr_t>(item);
        const std::uintptr_t segment = address & ~(item_segment_bytes - 1);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): every item lies in a segment, behind its header
        const auto* header = reinterpret_cast<const Item_segment_header*>(segment);
        return header->number << item_slot_bits |
               static_cast<std::uint32_t>((address - segment - item_segment_header_bytes) / sizeof(qItem));
    }
    [[gnu::always_inline]] static qItem* item_at_place(std::uint32_t place) noexcept {
        using namespace kernel::detail;
        const std::uintptr_t segment =
            g_item_segments[place >> item_slot_bits].load(std::memory_order_acquire);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a place an item's address gave (item_place)
        return reinterpret_cast<qItem*>(segment + item_segment_header_bytes +
                                        (place & ((1u << item_slot_bits) - 1)) * sizeof(qItem));
    }
    // Whether a half cell names an item.
    [[gnu::always_inline]] static constexpr bool is_item_half(std::uint32_t cell) noexcept {
        return (cell & 7) == 0 && cell != 0;
    }
    // The half cell of a value; false when it takes a whole one.
    [[gnu::always_inline]] static bool narrow_form(std::uint32_t word, std::uint64_t payload,
                                                   std::uint32_t& cell) noexcept {
        if (word == variant::vt_item) {
            if (!payload)
                return false;
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the address an item value keeps
            cell = item_place(reinterpret_cast<const qItem*>(static_cast<std::uintptr_t>(payload))) << 3;
            return true;
        }
        const std::uint32_t kind = narrow_kind(word);
        if (!kind)
            return false;
        std::int64_t v = 0;
        if (kind >= 6) {
            v = static_cast<std::int64_t>(payload);
        } else {
            // The 32-bit kinds keep their payload as its 32 bits, nothing above.
            if (payload > 0xFFFFFFFFu)
                return false;
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload));
        }
        constexpr std::int64_t limit = std::int64_t(1) << 28;
        if (v < -limit || v >= limit)
            return false;
        cell = (static_cast<std::uint32_t>(v) << 3) | kind;
        return true;
    }
    [[gnu::always_inline]] static void read_narrow(std::uint32_t cell, std::uint32_t& word,
                                                   std::uint64_t& payload) noexcept {
        const std::uint32_t kind = cell & 7;
        if (kind == 0) [[unlikely]] {
            word = cell ? std::uint32_t(variant::vt_item) : 0u;
            payload = cell ? reinterpret_cast<std::uintptr_t>(item_at_place(cell >> 3)) : 0;
            return;
        }
        const std::int32_t v = static_cast<std::int32_t>(cell) >> 3;
        word = narrow_kind_word(kind);
        payload = kind >= 6 ? static_cast<std::uint64_t>(static_cast<std::int64_t>(v))
                            : static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
    }
    // The value at a position (value_index): word 0 for an empty cell.
    [[gnu::always_inline]] void read_at(int at, std::uint32_t& word, std::uint64_t& payload) const noexcept {
        if (at & 1) {
            std::uint32_t cell = 0;
            std::memcpy(&cell, cell_bytes(at), sizeof cell);
            read_narrow(cell, word, payload);
        } else {
            read_cell(cells()[at >> 2], word, payload);
        }
    }

    // A cell holds a value in one word, in one of three forms:
    // - a value that holds an address (text, memory, array, item) as that address, with its kind in
    //   the three low bits (the address is 8-byte aligned) and the top 16 bits 0: whatever walks the
    //   heap for references (a leak checker) sees it as it is;
    // - any other value with the high half of its header word (type code and flags; the low half is
    //   always 0) in the top 16 bits and its payload in the low 48 when the payload is their sign
    //   extension: every whole number, truth value, 32-bit value, date and span, a number or currency
    //   within 2^47 of its smallest unit;
    // - a value that fits neither (a number of no value yet, a larger amount, an address with flags
    //   or a refined item type) kept out of line in a box of header word and payload: the cell's top
    //   bit is then set and its low 48 bits hold the box's address.
    // An empty cell is 0.
    static constexpr std::uint64_t cell_boxed = std::uint64_t(1) << 63;
    static constexpr std::uint64_t cell_payload_mask = (std::uint64_t(1) << 48) - 1;
    static constexpr std::uint64_t cell_kind_mask = 7;
    struct Cell_box {
        std::uint64_t payload;
        std::uint32_t word;
    };
    // The header word of an address cell's kind (0: no kind).
    static constexpr std::uint32_t address_kind_word(std::uint64_t kind) noexcept {
        switch (kind) {
        case 1:
            return variant::vt_string;
        case 2:
            return variant::vt_memory;
        case 3:
            return variant::vt_array;
        case 4:
            return variant::vt_item;
        default:
            return 0;
        }
    }
    static constexpr std::uint64_t address_kind(std::uint32_t word) noexcept {
        return word == variant::vt_string   ? 1
               : word == variant::vt_memory ? 2
               : word == variant::vt_array  ? 3
               : word == variant::vt_item   ? 4
                                            : 0;
    }
    static constexpr bool holds_address(std::uint32_t word) noexcept {
        const std::uint32_t type = word & variant::type_mask;
        return type == variant::vt_string || type == variant::vt_memory || type == variant::vt_array ||
               type == variant::vt_item || type == variant::vt_long_ref;
    }
    // The cell of a value kept in line; false when the value needs a box.
    [[gnu::always_inline]] static bool inline_cell(std::uint32_t word, std::uint64_t payload,
                                                   std::uint64_t& cell) noexcept {
        if (payload != 0 && holds_address(word)) {
            const std::uint64_t kind = address_kind(word);
            if (!kind || (payload & cell_kind_mask) || (payload & ~cell_payload_mask))
                return false;
            cell = payload | kind;
            return true;
        }
        if ((word & 0x80000000u) || (word == 0 && payload != 0) ||
            static_cast<std::uint64_t>(static_cast<std::int64_t>(payload << 16) >> 16) != payload)
            return false;
        cell = (std::uint64_t(word >> 16) << 48) | (payload & cell_payload_mask);
        return true;
    }
    [[gnu::always_inline]] static void read_cell(std::uint64_t cell, std::uint32_t& word,
                                                 std::uint64_t& payload) noexcept {
        if (!(cell & cell_boxed) && (cell >> 48)) [[likely]] {
            word = std::uint32_t(cell >> 48) << 16;
            payload = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell << 16) >> 16);
        } else if (!(cell & cell_boxed)) {
            word = address_kind_word(cell & cell_kind_mask);
            payload = cell & ~cell_kind_mask;
        } else {
            const Cell_box* box = cell_box(cell);
            word = box->word;
            payload = box->payload;
        }
    }
    // The header word of a cell's value.
    [[gnu::always_inline]] static std::uint32_t cell_word(std::uint64_t cell) noexcept {
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        read_cell(cell, word, payload);
        return word;
    }
    static Cell_box* cell_box(std::uint64_t cell) noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the address of a box this item made
        return reinterpret_cast<Cell_box*>(static_cast<std::uintptr_t>(cell & cell_payload_mask));
    }
    // The cell of a value, boxed when it does not fit in line (the box is the cell's own).
    static std::uint64_t make_cell(std::uint32_t word, std::uint64_t payload);
    // Lets a cell's box go (the value itself stays with whoever took it).
    static void drop_cell_box(std::uint64_t cell) noexcept;
    // Bits set in a word. Without the processor's own instruction enabled, the library's count is a
    // call per word: every property read counts bits, so the count is done in place (and inlined: as
    // a call of its own it cost each write more than the count).
    [[gnu::always_inline]] static int bits_set(std::uint64_t x) noexcept {
#if defined(__POPCNT__)
        return std::popcount(x);
#else
#if defined(__x86_64__) && defined(__GNUC__)
        // The processor's own count where it has one (every x86-64 processor of the last fifteen
        // years), as the compiler's run-time support finds at load; the count below otherwise.
        if (__builtin_cpu_supports("popcnt")) [[likely]] {
            std::uint64_t n;
            asm("popcnt %1, %0" : "=r"(n) : "rm"(x) : "cc");
            return static_cast<int>(n);
        }
#endif
        x = x - ((x >> 1) & 0x5555555555555555ull);
        x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
        x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<int>((x * 0x0101010101010101ull) >> 56);
#endif
    }
    // The position of a set member `no`'s value, or -1 when it is not set: its offset from the first
    // cell in half cells, times two, plus one when it is kept in a half cell. In the header: a
    // script's every read and write of a property finds its value here.
    [[gnu::always_inline]] int value_index(std::uint32_t no) const noexcept {
        const std::uint32_t w = no >> 5;
        const std::uint32_t words = bitmap_words();
        if (w >= words)
            return -1;
        const std::uint64_t* b = bits();
        const std::uint64_t bit = std::uint64_t(1) << (no & 31);
        const std::uint64_t here = b[w];
        if (!(here & bit))
            return -1;
        const std::uint64_t below = bit - 1;
        if (!((here >> 32) & bit)) {
            // Among the whole cells: the values below it that are kept whole.
            int at = bits_set(wide_bits(here) & below);
            for (std::uint32_t i = 0; i < w; ++i)
                at += bits_set(wide_bits(b[i]));
            return at << 2;
        }
        // After every whole cell, among the half cells.
        int units = bits_set((here >> 32) & below);
        for (std::uint32_t i = 0; i < words; ++i)
            units += 2 * bits_set(wide_bits(b[i]));
        for (std::uint32_t i = 0; i < w; ++i)
            units += bits_set(b[i] >> 32);
        return (units << 1) | 1;
    }
    // The members of a bitmap word whose values are kept whole.
    [[gnu::always_inline]] static std::uint64_t wide_bits(std::uint64_t word) noexcept {
        return word & ~(word >> 32) & set_half;
    }

public:
    // The script machine's reach into a cell at a call site: the header word and payload of the plain
    // value (is_plain_word) that set member `no` keeps in line; false when the member holds no value
    // or one of another form. With `write`, the plain value given in `word` and `payload` is written
    // in that value's place instead (false, nothing changed, when it does not fit in line). Only the
    // cell: the caller has checked the member and the item, and records, journals and tells a change
    // itself (as set_plain_property's in-place write does).
    [[gnu::always_inline]] bool plain_cell(int no, std::uint32_t& word, std::uint64_t& payload,
                                           bool write) noexcept {
        const int at = value_index(static_cast<std::uint32_t>(no));
        return at >= 0 && plain_cell_at(at, word, payload, write);
    }
    // plain_cell's read, which also gives the value's position for plain_cell_at.
    [[gnu::always_inline]] bool plain_cell_read(int no, int& at, std::uint32_t& word,
                                                std::uint64_t& payload) noexcept {
        at = value_index(static_cast<std::uint32_t>(no));
        return at >= 0 && plain_cell_at(at, word, payload, false);
    }
    // A count of the changes that may move a value of any item (a member set where it was not, or
    // kept at another width, let go, or a block moved), cut a type's members, or start reads being
    // recorded: while it stays the same, every position value_index gave for an item's member stands
    // and means the same member. Never 0. A write in place changes nothing it counts.
    [[gnu::always_inline]] static std::uint64_t cell_layouts() noexcept {
        return s_cell_layouts.load(std::memory_order_relaxed);
    }
    static void cell_layouts_changed() noexcept {
        s_cell_layouts.fetch_add(1, std::memory_order_relaxed);
    }
    // A whole number or a number's hundredths in the half cell at a position value_index gave (odd),
    // read or written without the kind tables: false when the cell holds another kind, or (written)
    // when the value does not fit a half cell, nothing changed.
    [[gnu::always_inline]] bool half_cell_number(int at, std::int64_t& v, bool& hundredths) const noexcept {
        std::uint32_t half = 0;
        std::memcpy(&half, cell_bytes(at), sizeof half);
        const std::uint32_t kind = half & 7;
        v = static_cast<std::int32_t>(half) >> 3;
        hundredths = kind == narrow_number;
        return kind == narrow_long || kind == narrow_number;
    }
    [[gnu::always_inline]] bool put_half_cell_number(int at, std::int64_t v, bool hundredths) noexcept {
        constexpr std::int64_t limit = std::int64_t(1) << 28;
        if (v < -limit || v >= limit)
            return false;
        const std::uint32_t half =
            (static_cast<std::uint32_t>(v) << 3) | (hundredths ? narrow_number : narrow_long);
        std::memcpy(cell_bytes(at), &half, sizeof half);
        return true;
    }
    // The same at a position value_index gave for the member, while the item's values have not been
    // set or let go since (a write in place keeps every position).
    [[gnu::always_inline]] bool plain_cell_at(int at, std::uint32_t& word, std::uint64_t& payload,
                                              bool write) noexcept {
        if (at & 1) {
            // A half cell holds a plain value or names an item; a plain one takes a plain value's
            // place when that fits one.
            std::uint32_t half = 0;
            std::memcpy(&half, cell_bytes(at), sizeof half);
            if (is_item_half(half))
                return false;
            if (!write) {
                read_narrow(half, word, payload);
                return true;
            }
            if (!is_plain_word(word) || !narrow_form(word, payload, half))
                return false;
            std::memcpy(cell_bytes(at), &half, sizeof half);
            return true;
        }
        std::uint64_t& cell = cells()[at >> 2];
        const auto high = std::uint32_t(cell >> 48) << 16;
        if ((cell & cell_boxed) || !is_plain_word(high))
            return false;
        if (!write) {
            word = high;
            payload = static_cast<std::uint64_t>(static_cast<std::int64_t>(cell << 16) >> 16);
            return true;
        }
        if ((word & 0x80000000u) ||
            static_cast<std::uint64_t>(static_cast<std::int64_t>(payload << 16) >> 16) != payload)
            return false;
        cell = (std::uint64_t(word >> 16) << 48) | (payload & cell_payload_mask);
        return true;
    }

private:
    static inline std::atomic<std::uint64_t> s_cell_layouts{1};
    // What a write of member `no` in a journaling thread asks first: whether the item may change
    // (false: the write is refused), and the old value recorded unless the item is the transaction's
    // own. Out of line, so that a write outside a journal keeps a small frame.
    [[gnu::noinline]] bool journal_write(qThread& thread, int no);
    // The position of member `no`'s value in a cell of the width asked (a half cell or a whole one),
    // empty first when it was not set; a value of the other width it held is let go.
    int slot_for(int no, bool narrow);
    // Member `no` takes the value handed over (a blank one not: raw_set); its old value goes.
    void store_value(int no, std::uint32_t word, std::uint64_t payload);
    // The value at a position, handed over; the position holds an empty value after.
    variant take_value(int at) noexcept;
    void erase_value(std::uint32_t no) noexcept;
    void regrow(std::uint32_t words, std::uint32_t cap);

    // The type, with the state bits in its low bits (type_word_bits).
    std::uintptr_t m_type_word;
    std::uint32_t m_id_lo;
    std::uint16_t m_origin = 0;
    std::uint8_t m_words = 0;                    // bitmap words of the block (words_of)
    std::uint8_t m_room = 0;                     // half cells the block has room for (room_of)
    char* m_block = nullptr;                     // bitmap and values, from the block pools
    // The item's word is h_target's m_nLink (its handle record is kept apart, see handle_record).
    // Most items are listed in one collection, the one that created them, and need nothing more:
    // the word then holds that collection, with word_listing set for the listing and word_owner for
    // the owner (either or both). Otherwise it is the item's Item_extra (handle, collections, and this
    // word's listings and owner in a word of the same form), or 0.
    static constexpr std::uintptr_t word_listing = 1, word_owner = 2, word_bits = 3;
    // The pointer a word keeps, without its flag bits.
    template <class T>
    static T* word_pointer(std::uintptr_t word, std::uintptr_t flags = word_bits) noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the word is a pointer the item stored, flagged
        return reinterpret_cast<T*>(word & ~flags);
    }
    kernel::Item_extra* extra_block() const noexcept {
        return (m_nLink & word_bits) ? nullptr : word_pointer<kernel::Item_extra>(m_nLink);
    }
    qCollection* only_listing() const noexcept {
        return (m_nLink & word_listing) ? word_pointer<qCollection>(m_nLink) : nullptr;
    }
    static qCollection* extra_owner(const kernel::Item_extra* e) noexcept;
};

// A counted reference to an item.
class qItemPtr {
public:
    qItemPtr() noexcept = default;
    qItemPtr(qItem* p) noexcept : m_p(p) {
        if (m_p)
            m_p->add_ref();
    }
    qItemPtr(const qItemPtr& o) noexcept : qItemPtr(o.m_p) {}
    qItemPtr(qItemPtr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~qItemPtr() {
        if (m_p)
            m_p->release();
    }
    qItemPtr& operator=(qItemPtr o) noexcept {
        std::swap(m_p, o.m_p);
        return *this;
    }
    qItem* get() const noexcept { return m_p; }
    qItem* operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

private:
    qItem* m_p = nullptr;
};

class qCollection;

// A walk over a collection by position: a change of the collection during the walk goes on from the
// same position.
class QRead_context {
public:
    QRead_context() = default;
    qCollection* collection() const noexcept { return m_collection; }

private:
    friend class qCollection;
    qCollection* m_collection = nullptr;
    std::size_t m_position = 0;
};

class qCollection {
public:
    enum : int { element_item = 1, element_collection = 2 };

    // A type's collection of all items, or the collection member `member_no` of `owner`.
    qCollection(qType* element_type, qItem* owner, int member_no);
    ~qCollection();
    qCollection(const qCollection&) = delete;
    qCollection& operator=(const qCollection&) = delete;
    // From the kernel's block pools: an item's own collections are many and small.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    qType* get_element_type() const noexcept { return kind()->element_type; }
    qItem* get_owner() const noexcept { return m_owner; }
    // The owner's member number of this collection; -1 for a type's collection of all items.
    int get_member_no() const noexcept { return kind()->member_no; }
    bool is_all_items() const noexcept { return m_owner == nullptr; }
    int get_element_kind() const noexcept { return element_item; }

    // A new item of the element type, owned by this collection and added at its end. A non-empty
    // text is run on the new element by the installed element evaluator (statements such as
    // "self.x=7;self.y=7"); when the text fails, the creation is undone and the answer is null.
    qItem* CreateNewElement(qThread* thread, std::string_view text = {});
    // Deletes an element this collection owns (or any item, from a collection of all items);
    // an element only listed here is just removed. Answers false when it is not an element.
    bool DeleteElement(qThread* thread, qItem* item);
    // Lists an existing item (at the end for -1); answers false for an item of another type.
    bool add_element(qThread* thread, qItem* item, int position = -1);
    bool remove_element(qThread* thread, qItem* item);

    int GetElementsNo() const noexcept { return static_cast<int>(m_elements.size()); }
    qItem* GetAt(int index) const noexcept;
    int find_position(const qItem* item) const noexcept;
    qItem* find_item(const std::function<bool(qItem*)>& filter) const;

    void prepare_context(QRead_context& ctx);
    qItem* read_first(QRead_context& ctx);
    qItem* read_next(QRead_context& ctx);

    kernel::handle_t get_handle();
    static qCollection* from_handle(kernel::handle_t h) noexcept;

    // Runs a creation text on a new element; answers false (and an error text) when it fails.
    using Element_evaluator = bool (*)(qThread* thread, qItem* element, std::string_view text,
                                       std::string& error);
    static void set_element_evaluator(Element_evaluator evaluator) noexcept;
    static Element_evaluator get_element_evaluator() noexcept;

    // Internal, used by the journal and the archive: change without journaling.
    void raw_insert(qItem* item, std::size_t position);
    // Room for `count` elements in all, so a load that knows the count lists them without regrowing.
    void raw_reserve(std::size_t count) { m_elements.reserve(count); }
    void raw_erase(std::size_t position);
    void raw_clear();

private:
    static constexpr std::uintptr_t kind_has_handle = 1;
    const kernel::Collection_kind* kind() const noexcept {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the kind the collection was made with, flagged
        return reinterpret_cast<const kernel::Collection_kind*>(m_kind.load(std::memory_order_relaxed) &
                                                                ~kind_has_handle);
    }

    // The element type and member number, shared with every collection of the same (made once for
    // the process), with kind_has_handle set once the collection was given a checked handle (kept
    // beside the collections: few are asked one).
    std::atomic<std::uintptr_t> m_kind;
    qItem* m_owner;
    kernel::Small_list<qItem*> m_elements; // each counted; one element in place
};
