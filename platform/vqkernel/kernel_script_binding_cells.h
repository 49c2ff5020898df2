// A kernel item's plain members as the script machine reads and writes them at a call site: whole
// numbers and numbers taken from and put into the item's value cells in place, guarded by what the
// call site remembers of the item's type, with no call of the item object's own members. Anything
// else (another kind of value or member, a changed type, a deleted item, a write that must record
// the old value for undo) is refused here and goes the general way, which does the same as before.
#pragma once

#include "vqkernel/change_guard.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"

#include "vqcore/variant.h"
#include "vqcore/vq_number.h"

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace kernel::binding {

// The script object of a kernel item: what the machine reads of it at a call site. Only these objects
// name a member set without the script types' bit (Script_item::script_set_bit): the machine tells
// them by that alone.
class Item_object_base : public script::Script_object {
public:
    qItem* item() const noexcept { return m_item.get(); }

    // Where the item keeps the value of the member last read in place through this object: the count
    // of cell layouts then (qItem::cell_layouts, high half), the member number + 1 (14 bits) and the
    // value's position (18 bits), in one word another thread's machine may write meanwhile; 0 for none.
    // It stands while the count does, for a call site that remembers that number in the member set
    // this object was made with.
    static constexpr int cell_at_bits = 18;
    static constexpr std::uint32_t cell_number_limit = 1u << 14;
    [[gnu::always_inline]] std::uint64_t cell_memo() const noexcept {
        return __atomic_load_n(&m_cell_memo, __ATOMIC_RELAXED);
    }
    // Notes the position found for that member number + 1 under the count of layouts read before the
    // position was looked for. Nothing when any of them does not fit.
    [[gnu::always_inline]] void remember_cell(std::uint64_t layouts, std::uint32_t number,
                                              int at) const noexcept {
        if (layouts <= 0xFFFFFFFFu && number < cell_number_limit && at >= 0 && at < (1 << cell_at_bits))
            __atomic_store_n(&m_cell_memo,
                             (layouts << 32) | (std::uint64_t{number} << cell_at_bits) | std::uint64_t(at),
                             __ATOMIC_RELAXED);
    }

protected:
    explicit Item_object_base(qItem* item) : m_item(item) { member_set_ = item->get_type()->member_set_id(); }
    qItemPtr m_item;

private:
    mutable std::uint64_t m_cell_memo = 0;
};

[[gnu::always_inline]] inline Item_object_base* as_item_object(script::Script_object& o) noexcept {
    const std::uint32_t set = o.member_set();
    return set != 0 && !(set & script::Script_item::script_set_bit) ? static_cast<Item_object_base*>(&o)
                                                                    : nullptr;
}

// The checks of the calling thread's state that every read and write below makes, made in place
// however large the code around them (the machine's assignment is): as a call each cost a read
// more than the rest of it.
[[gnu::always_inline]] inline bool reads_recorded() noexcept {
    return kernel::g_read_recorders.load(std::memory_order_relaxed) != 0;
}
// Deferred_change_stamp, in place.
class Owed_change_stamp {
public:
    [[gnu::always_inline]] Owed_change_stamp() noexcept : m_was(kernel::t_change_stamp_deferred) {
        kernel::t_change_stamp_deferred = true;
    }
    [[gnu::always_inline]] ~Owed_change_stamp() { kernel::t_change_stamp_deferred = m_was; }
    Owed_change_stamp(const Owed_change_stamp&) = delete;
    Owed_change_stamp& operator=(const Owed_change_stamp&) = delete;

private:
    bool m_was;
};

// A call site's memory of a kernel item's member (Member_name::cache): the member set id of the type
// that had it (high half) and, in the low half, the member number + 1 with the bits below, or the
// absence of the name (absent_bit with a key of what was looked at; see the item object).
namespace member_memory {
inline constexpr std::uint32_t absent_bit = 0x80000000u;
// The member is a stored property: reads and writes of plain values go ahead on the memory alone.
// (A member's kind and value type stay with its number within a member set.)
inline constexpr std::uint32_t property_bit = 0x40000000u;
// The property takes a whole number, or a number, as it stands (its value type is that, or any).
inline constexpr std::uint32_t takes_long_bit = 0x20000000u;
inline constexpr std::uint32_t takes_number_bit = 0x10000000u;
inline constexpr std::uint32_t number_mask = 0x0FFFFFFFu;
} // namespace member_memory

// A plain whole number or number that member keeps, read in place as the arithmetic without values
// holds it (see Script_machine::Num_acc): false, with nothing read, when the call site's memory does
// not name a stored property of the item's type as it stands, someone records reads, or the value is
// anything else.
// Where a read found its value: the item, the call site's memory then and the value's position, so
// that a write of the same member of the same item in the same statement, with nothing run in between
// but arithmetic, finds the value without looking for it again.
struct Cell_seen {
    const qItem* item = nullptr;
    std::uint64_t seen = 0;
    int at = -1;
};

// The value as the arithmetic holds it.
[[gnu::always_inline]] inline bool plain_bits_of(std::uint32_t word, std::uint64_t payload,
                                                 std::int64_t& bits, bool& fractional) noexcept {
    switch (word & (variant::type_mask | variant::flags_mask)) { // a flagged value as the general path has it
    case variant::vt_long:
        bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload));
        fractional = false;
        return true;
    case variant::vt_number: {
        // As variant::ToDouble: hundredths, the lowest raw value standing for a number not given.
        const auto raw = static_cast<std::int64_t>(payload);
        bits =
            std::bit_cast<std::int64_t>(raw == INT64_MIN ? 0.0 : static_cast<double>(raw) / vq_number::scale);
        fractional = true;
        return true;
    }
    default:
        return false;
    }
}

// Where the object remembers the item keeps a member (Item_object_base::cell_memo): the item and the
// cell's position, after one test that the call site's memory `seen` names that member of a stored property
// in the object's member set and that no cell layout has changed since (nor a type's members been cut, nor
// reads begun to be recorded). False otherwise.
[[gnu::always_inline]] inline bool remembered_cell(script::Script_object& object, std::uint64_t seen,
                                                   qItem*& item, int& at) noexcept {
    using namespace member_memory;
    const auto set = std::uint32_t(seen >> 32);
    const auto low = std::uint32_t(seen);
    // The same set as the object's, and not a script type's: the object is a kernel item's. The flags
    // and a number that fits the memo's, in one test.
    if (set != object.member_set() || set == 0 || (set & script::Script_item::script_set_bit) ||
        (low & (absent_bit | property_bit | (number_mask & ~(Item_object_base::cell_number_limit - 1)))) !=
            property_bit)
        return false;
    const auto& o = static_cast<const Item_object_base&>(object);
    const std::uint64_t memo = o.cell_memo();
    if ((memo >> Item_object_base::cell_at_bits) !=
        ((qItem::cell_layouts() << (32 - Item_object_base::cell_at_bits)) | (low & number_mask)))
        return false;
    at = static_cast<int>(memo & ((1u << Item_object_base::cell_at_bits) - 1));
    item = o.item();
    return true;
}

// The read of a member at the cell the object remembers: the value's bits as a number, and whether it
// has a fraction. False, with nothing read, when the cell is not remembered: peek_plain_number then
// looks, and notes what it finds.
[[gnu::always_inline]] inline bool peek_remembered_number(script::Script_object& object,
                                                          const std::uint64_t& cache, std::int64_t& bits,
                                                          bool& fractional, Cell_seen& found) noexcept {
    const std::uint64_t seen = script::remembered(cache);
    qItem* item = nullptr;
    int at = 0;
    if (!remembered_cell(object, seen, item, at))
        return false;
    if (at & 1) {
        std::int64_t v = 0;
        bool hundredths = false;
        if (!item->half_cell_number(at, v, hundredths))
            return false;
        found = {item, seen, at};
        bits = hundredths ? std::bit_cast<std::int64_t>(static_cast<double>(v) / vq_number::scale) : v;
        fractional = hundredths;
        return true;
    }
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    if (!item->plain_cell_at(at, word, payload, false))
        return false;
    found = {item, seen, at};
    return plain_bits_of(word, payload, bits, fractional);
}

// The same read, the value as the cell keeps it: a whole number, or a number's hundredths.
[[gnu::always_inline]] inline bool peek_remembered_value(script::Script_object& object,
                                                         const std::uint64_t& cache, std::int64_t& v,
                                                         bool& hundredths, Cell_seen& found) noexcept {
    const std::uint64_t seen = script::remembered(cache);
    qItem* item = nullptr;
    int at = 0;
    if (!remembered_cell(object, seen, item, at))
        return false;
    if (at & 1) {
        if (!item->half_cell_number(at, v, hundredths))
            return false;
    } else {
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        if (!item->plain_cell_at(at, word, payload, false))
            return false;
        switch (word & (variant::type_mask | variant::flags_mask)) {
        case variant::vt_long:
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload));
            hundredths = false;
            break;
        case variant::vt_number:
            // The lowest raw value stands for a number not given, read as 0.
            v = static_cast<std::int64_t>(payload) == INT64_MIN ? 0 : static_cast<std::int64_t>(payload);
            hundredths = true;
            break;
        default:
            return false;
        }
    }
    found = {item, seen, at};
    return true;
}

[[gnu::always_inline]] inline bool peek_plain_number(const Item_object_base& o, const std::uint64_t& cache,
                                                     std::int64_t& bits, bool& fractional,
                                                     Cell_seen& found) noexcept {
    using namespace member_memory;
    const std::uint64_t seen = script::remembered(cache);
    const auto low = std::uint32_t(seen);
    // Read before the recorders and the position are looked at: a change meanwhile leaves the note
    // stale.
    const std::uint64_t layouts = qItem::cell_layouts();
    if ((low & (absent_bit | property_bit)) != property_bit || reads_recorded())
        return false;
    qItem* item = o.item();
    const auto set = std::uint32_t(seen >> 32);
    if (set != item->get_type()->member_set_id())
        return false;
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    int at = -1;
    if (!item->plain_cell_read(static_cast<int>(low & number_mask) - 1, at, word, payload))
        return false;
    found = {item, seen, at};
    if (set == o.member_set())
        o.remember_cell(layouts, low & number_mask, at);
    return plain_bits_of(word, payload, bits, fractional);
}

// The stored payload of a number as a property keeps it (vq_number's hundredths).
[[gnu::always_inline]] inline std::uint64_t number_payload(double d) noexcept {
    // A whole number of hundredths well inside the range is exact as it stands: the rounding of
    // vq_number(double) would give the same. Told by converting the hundredths, cheaper than
    // rounding them.
    const double h = d * vq_number::scale;
    const bool inside = std::fabs(h) < 1099511627776.0;
    if (const auto whole = inside ? static_cast<std::int64_t>(h) : 0;
        inside && static_cast<double>(whole) == h)
        return static_cast<std::uint64_t>(whole);
    return static_cast<std::uint64_t>(vq_number(d).GetRaw());
}

// A whole number or number written into that member in place, as qItem::set_plain_property writes it:
// the change told to the sheets and the sensors (the change stamp owed until the statement is over,
// see Deferred_change_stamp). False, with nothing done, when the call site's memory does not name a
// stored property of the item's type as it stands that takes the value as it is, the item is
// deleted, the member holds no plain value in line, or the write would need an undo record (a
// journaling thread's item that it did not make in its open transaction, or a change guard's leave).
// The number as the arithmetic without values holds it: a whole number within 32 bits, or a fraction.
[[gnu::always_inline]] inline bool put_plain_bits(Item_object_base& o, const std::uint64_t& cache,
                                                  std::int64_t whole, double fraction, bool fractional,
                                                  const Cell_seen* read = nullptr) {
    using namespace member_memory;
    const std::uint64_t seen = script::remembered(cache);
    const auto low = std::uint32_t(seen);
    const std::uint32_t takes = fractional ? takes_number_bit : takes_long_bit;
    if ((low & (absent_bit | property_bit | takes)) != (property_bit | takes))
        return false;
    std::uint32_t word = fractional ? variant::vt_number : variant::vt_long;
    std::uint64_t payload =
        fractional ? number_payload(fraction) : static_cast<std::uint32_t>(static_cast<std::int32_t>(whole));
    qItem* item = o.item();
    // The same memory as the read's names the same member of the same type, which the read found as
    // the type stands (nothing but arithmetic has run since).
    const bool read_here = read && read->item == item && read->seen == seen;
    if ((!read_here && std::uint32_t(seen >> 32) != item->get_type()->member_set_id()) || item->is_deleted())
        return false;
    qThread* const current = kernel::t_current_thread;
    // As qItem::journal_write: an item the open transaction made needs no record of its old value. A
    // change guard is asked on the general way, once.
    if (current && current->is_journaling() &&
        !(item->m_nWord && item->m_nWord == current->fresh_stamp() && !kernel::get_change_guard()))
        return false;
    const int no = static_cast<int>(low & number_mask) - 1;
    if (read_here && (read->at & 1)) {
        if (!item->put_half_cell_number(read->at, fractional ? static_cast<std::int64_t>(payload) : whole,
                                        fractional))
            return false;
    } else if (read_here ? !item->plain_cell_at(read->at, word, payload, true)
                         : !item->plain_cell(no, word, payload, true)) {
        return false;
    }
    const Owed_change_stamp once_per_statement;
    kernel::property_changed(item, no, current);
    return true;
}

// `x.M = x.M + k` (the parser's assign_member_step; a subtraction gives k negated) for a kernel item's
// number member in one step: the member read where the object remembers the item keeps it (as
// peek_remembered_number), the whole number added to its value in the value's own terms (whole
// numbers, or a number's hundredths, which is what the arithmetic's fraction rounds to on the
// write), and the sum written in the same place (as put_plain_bits). The sum as the arithmetic
// holds it goes to `bits` and `fractional`, for the statement's result. False, with nothing read or
// done, for anything else: a sum that leaves 32 bits or what the cell holds, or whatever the read or
// the write refuses; the statement then runs the general way, which does the same as before.
[[gnu::always_inline]] inline bool add_in_place(Item_object_base& o, const std::uint64_t& read_cache,
                                                const std::uint64_t& write_cache, std::int64_t k,
                                                std::int64_t& bits, bool& fractional) {
    using namespace member_memory;
    // The write's memory names the same member as the read's, whose cell the object remembers.
    const std::uint64_t seen = script::remembered(read_cache);
    qItem* item = nullptr;
    int at = 0;
    if (script::remembered(write_cache) != seen || !remembered_cell(o, seen, item, at))
        return false;
    const auto low = std::uint32_t(seen);
    if (item->is_deleted())
        return false;
    qThread* const current = kernel::t_current_thread;
    if (current && current->is_journaling() &&
        !(item->m_nWord && item->m_nWord == current->fresh_stamp() && !kernel::get_change_guard()))
        return false;
    // The value as a whole number or hundredths, and the sum in the same terms. Hundredths within a
    // half cell's range (or 2^40 in a full cell) divided by 100 and added to k come back to
    // v + 100k exactly when the write rounds them (number_payload), and the sum is inside 32 bits.
    std::int64_t v = 0;
    bool hundredths = false;
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    if (at & 1) {
        if (!item->half_cell_number(at, v, hundredths))
            return false;
    } else {
        if (!item->plain_cell_at(at, word, payload, false))
            return false;
        const std::uint32_t kind = word & (variant::type_mask | variant::flags_mask);
        if (kind == variant::vt_long) {
            v = static_cast<std::int32_t>(static_cast<std::uint32_t>(payload));
        } else if (kind == variant::vt_number) {
            v = static_cast<std::int64_t>(payload);
            hundredths = true;
            if (v <= -(std::int64_t(1) << 40) || v >= (std::int64_t(1) << 40))
                return false;
        } else {
            return false;
        }
    }
    std::int64_t sum;
    if (hundredths) {
        if (!(low & takes_number_bit))
            return false;
        sum = v + k * vq_number::scale;
        if (sum <= -(std::int64_t(1) << 40) || sum >= (std::int64_t(1) << 40))
            return false;
    } else {
        if (!(low & takes_long_bit))
            return false;
        sum = v + k;
        if (sum < INT32_MIN || sum > INT32_MAX)
            return false;
    }
    if (at & 1) {
        if (!item->put_half_cell_number(at, sum, hundredths))
            return false;
    } else {
        word = hundredths ? variant::vt_number : variant::vt_long;
        payload = hundredths ? static_cast<std::uint64_t>(sum)
                             : static_cast<std::uint32_t>(static_cast<std::int32_t>(sum));
        if (!item->plain_cell_at(at, word, payload, true))
            return false;
    }
    const Owed_change_stamp once_per_statement;
    kernel::property_changed(item, static_cast<int>(low & number_mask) - 1, current);
    // As the arithmetic gives it: the value's fraction plus k.
    bits =
        hundredths
            ? std::bit_cast<std::int64_t>(static_cast<double>(v) / vq_number::scale + static_cast<double>(k))
            : sum;
    fractional = hundredths;
    return true;
}

// The same for a script value: a whole number or a number, nothing else.
[[gnu::always_inline]] inline bool put_plain_number(Item_object_base& o, const std::uint64_t& cache,
                                                    const script::Value& v) {
    if (v.is_invalid())
        return false;
    if (v.type() == script::Vt::long_)
        return put_plain_bits(o, cache, v.raw_long(), 0, false);
    if (v.type() == script::Vt::number)
        return put_plain_bits(o, cache, 0, v.raw_number(), true);
    return false;
}

} // namespace kernel::binding
