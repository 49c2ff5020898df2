// The kernel's ordered data index: an AVL tree whose leaves hold up to 512 fixed-size entries and whose
// inner nodes count the entries of their two subtrees, so a row number is one descent. Positions
// (`tIndex_position`) registered with a leaf follow their entry through every change of the index.
#pragma once

#include <algorithm>

#include "qvm_os/process_point.h"
#include "vqcore/counted_ptr.h"
#include "vqcore/item_lock.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

class qThread;
class tIndex_base;
class tIndex_leaf_lock;

inline constexpr int tIndex_leaf_capacity = 512;

// Reaches into a position's links and mode, for the index that holds the leaf locks while it moves them.
struct tIndex_position_access {
    static void set_node(tIndex_position& position, Observable* node) noexcept { position.m_pNode = node; }
    static void set_registering(tIndex_position& position, bool on) noexcept { position.m_bRegistering = on; }
    static bool is_linked(const Observer_list& list, const tIndex_position& position) noexcept {
        return Observer_list::contains(list, position);
    }
};

// One node of an index: an inner node (two children and their entry counts) or a leaf (its entries and
// the positions registered with it).
class tIndex_node_base : public Observable {
public:
    enum Kind : std::int16_t { kind_inner = 1, kind_leaf = 2 };

    tIndex_node_base(tIndex_base* owner, tIndex_node_base* parent) noexcept : parent(parent), owner(owner) {}
    ~tIndex_node_base();
    tIndex_node_base(const tIndex_node_base&) = delete;
    tIndex_node_base& operator=(const tIndex_node_base&) = delete;

    bool is_leaf() const noexcept { return kind == kind_leaf; }
    // Entries in this subtree.
    std::int32_t total() const noexcept { return is_leaf() ? count : left_count + right_count; }
    // The entry at a slot (0..count-1) of this leaf.
    std::byte* entry_at(int slot) const noexcept;
    // The slot of an entry address inside this leaf.
    int slot_of(const void* entry) const noexcept;

    // The leaf after (before) this one in order; with skip_empty, leaves without entries are passed over.
    tIndex_node_base* next_leaf(bool skip_empty) const noexcept;
    tIndex_node_base* prev_leaf(bool skip_empty) const noexcept;
    // Sets the position on the slot of this leaf (registering it here unless it is passive); the slot.
    int attach_position(int slot, tIndex_position& position) const;

    // What a descent or a walk to the root reads, kept in the node's first cache line (with the
    // observer list before it).
    tIndex_node_base* left = nullptr;
    tIndex_node_base* right = nullptr;
    tIndex_node_base* parent;
    Kind kind = kind_leaf;
    std::int16_t height = 1;
    std::int32_t count = 0; // leaf: its entries
    std::int32_t left_count = 0;
    std::int32_t right_count = 0;
    tIndex_base* owner;
    // A leaf's entries lie in slot order at the start of its buffer (room for 512), which the leaf
    // allocates zero-filled; an insertion or removal moves the entries behind it in one block.
    std::byte* entries = nullptr;
    // Owner of the observer-list lock, so the thread that rewrites the leaf may take it again, and the
    // guard that took it (the one that gives it back).
    std::atomic<std::thread::id> lock_owner{};
    tIndex_leaf_lock* lock_holder = nullptr;
};

template <class T> using tIndex_node = tIndex_node_base;

// A node's place in its pool: whole cache lines. An inner node's place goes on with its navigation key
// (see tIndex_base::right_first); a leaf has the same room, as a split turns it into an inner node.
inline constexpr std::size_t tIndex_node_stride = (sizeof(tIndex_node_base) + 63) / 64 * 64;

// Holds a leaf's observer-list lock; re-entrant: on a thread that holds it already, the guard takes
// nothing. The guard that took it is named in the leaf, and a leaf destroyed under it marks it as no
// longer holding.
class tIndex_leaf_lock {
public:
    explicit tIndex_leaf_lock(tIndex_node_base* leaf) noexcept;
    ~tIndex_leaf_lock();
    tIndex_leaf_lock(const tIndex_leaf_lock&) = delete;
    tIndex_leaf_lock& operator=(const tIndex_leaf_lock&) = delete;

    bool holds() const noexcept { return m_bHolds; }
    // The leaf goes: nothing is given back.
    void forget() noexcept { m_bHolds = false; }

private:
    tIndex_node_base* m_pLeaf;
    bool m_bHolds = false;
};

// The type-independent body of `tIndex<T>`: entries are moved as bytes (T is trivially copyable).
class tIndex_base {
public:
    enum : std::uint8_t { flag_hidden_entries = 0x2 };

    tIndex_base(std::size_t entry_size, bool (*is_hidden)(const void*)) noexcept;
    ~tIndex_base() { clear(); }
    tIndex_base(const tIndex_base&) = delete;
    tIndex_base& operator=(const tIndex_base&) = delete;

    std::int32_t size() const noexcept { return m_nCount; }
    bool empty() const noexcept { return m_nCount == 0; }
    tIndex_node_base* root() const noexcept { return m_pRoot; }
    std::size_t entry_size() const noexcept { return m_nEntrySize; }
    // Moves on at every insertion, removal and clearing.
    std::uint64_t change_stamp() const noexcept { return m_nChangeStamp; }
    std::uint8_t flags() const noexcept { return m_nFlags; }
    void set_flags(std::uint8_t flags) noexcept { m_nFlags = flags; }
    bool skips_hidden() const noexcept { return (m_nFlags & flag_hidden_entries) != 0; }
    bool is_hidden(const void* entry) const noexcept { return m_pIsHidden && m_pIsHidden(entry); }
    // The number of key components the owner's comparison uses (2 unless the owner says otherwise).
    std::int32_t key_count() const noexcept { return m_nKeyCount; }
    void set_key_count(std::int32_t count) noexcept { m_nKeyCount = count; }
    // The kernel thread that last removed a row.
    qThread* worker_thread() const noexcept { return m_pThread; }
    void set_worker_thread(qThread* thread) noexcept { m_pThread = thread; }
    tIndex_lock_record& lock_record() noexcept { return m_lock; }

    // Row r of the index (-1 for a row outside 0..size-1); the slot in its leaf.
    int attach_position_at_row(int row, tIndex_position& position) const;
    // The entry of a row, or null outside.
    std::byte* entry_at_row(int row, tIndex_node_base** leaf = nullptr, int* slot = nullptr) const noexcept;

    // Inserts a copy of the entry before slot (0..count) of the leaf; a null leaf means the empty index.
    // A full leaf is split first: it becomes an inner node over two new leaves of 256 entries each, and
    // the entry goes to the left one for a slot up to 256, else to the right one. The out position,
    // when given, is set on the new entry.
    void insert_item(const void* entry, tIndex_node_base* leaf, int slot, tIndex_position* out = nullptr);
    // Inserts so that the entry gets the given row (0..size); false outside.
    bool insert_row(int row, const void* entry, tIndex_position* out = nullptr);
    // Right after (before) the position's entry; the position is put back on the entry before (after) the
    // new one. An empty position into an empty index inserts the first entry.
    void insert_after(const void* entry, tIndex_position& position, tIndex_position* out = nullptr);
    void insert_before(const void* entry, tIndex_position& position, tIndex_position* out = nullptr);
    // Removes the position's entry (nothing for an empty position). Registered positions on it move to
    // its successor, else to the new last entry, else are cleared.
    void erase(tIndex_position& position);
    // Removes the entry of a row (nothing outside 0..size-1), collapsing emptied sibling leaves.
    void remove_row(int row);
    // Frees every node; registered positions are cleared.
    void clear() noexcept;

    // Recounts the whole tree and every registered position; empty when sound, else the first fault.
    std::string check_invariants() const;
    // Bytes held by the nodes and leaf storage (not by the index object itself).
    std::size_t memory_bytes() const noexcept;
    // Bytes of one leaf's storage.
    std::size_t leaf_storage_bytes() const noexcept;
    // The first entry of an inner node's right subtree (whose count must not be 0). The node keeps a copy,
    // taken at the first search after a change of the index, so a search by values descends through the
    // inner nodes alone and meets one leaf. Entries' keys are therefore never changed in place.
    const std::byte* right_first(const tIndex_node_base* inner) const noexcept;
    // Large leaf blocks of cleared indexes are kept for the indexes made after them, up to a limit; the
    // bytes kept now, and handing them all back to the system (the bytes handed back).
    static std::size_t pooled_storage_bytes() noexcept;
    static std::size_t release_pooled_storage() noexcept;

protected:
    // A search's end: the out position and row go on the row found; the answer is `result`.
    std::uint32_t found_row(int row, std::uint32_t result, tIndex_position* out, int* out_row) const;

private:
    friend class tIndex_node_base;

    tIndex_node_base* make_inner(tIndex_node_base* parent);
    const std::byte* take_right_first(const tIndex_node_base* inner) const noexcept;
    void free_node(tIndex_node_base* node) noexcept;
    std::byte* take_leaf_storage();
    void release_storage() noexcept;
    tIndex_node_base* make_leaf(tIndex_node_base* parent);
    void insert_counted(const void* entry, tIndex_node_base* leaf, int slot, tIndex_position* out);
    tIndex_node_base* split_leaf(tIndex_node_base* leaf, int& slot, bool& rotated);
    void insert_into_leaf(tIndex_node_base* leaf, int slot, const void* entry, tIndex_position* out);
    bool rebalance_after_split(tIndex_node_base* node);
    bool rebalance_path(tIndex_node_base* node);
    void recount_from_root() noexcept;
    tIndex_node_base* rotate_left(tIndex_node_base* node);
    tIndex_node_base* rotate_right(tIndex_node_base* node);
    void replace_child(tIndex_node_base* parent, tIndex_node_base* old_child, tIndex_node_base* new_child);
    void remove_from_leaf(tIndex_node_base* leaf, int slot, tIndex_position* erased);
    void collapse_from(tIndex_node_base* leaf);
    void destroy_subtree(tIndex_node_base* node) noexcept;
    std::string check_node(const tIndex_node_base* node, const tIndex_node_base* parent, int& total) const;

    qThread* m_pThread = nullptr;
    std::int32_t m_nKeyCount = 2;
    tIndex_node_base* m_pRoot = nullptr;
    // Moves on at every insertion, removal and clearing: an inner node's key copy taken at another
    // stamp is stale.
    std::uint64_t m_nChangeStamp = 1;
    std::int32_t m_nCount = 0;
    std::uint8_t m_nFlags = 0;
    std::size_t m_nEntrySize;
    bool (*m_pIsHidden)(const void*);
    tIndex_lock_record m_lock;
    // Places of one size from chunks of the index's own (growing up to a limit), chained when given
    // back: what every descent and lookup reads stays together on few pages and in few cache lines.
    class Place_pool {
    public:
        Place_pool(std::size_t stride, std::size_t largest_chunk) noexcept
            : m_nStride(stride), m_nLargestChunk(largest_chunk) {}
        void* take();
        void give_back(void* place) noexcept;
        void clear() noexcept;
        std::size_t bytes() const noexcept { return m_nBytes; }

    private:
        std::size_t m_nStride;
        std::size_t m_nLargestChunk; // places
        std::size_t m_nNextChunk = 0;
        std::size_t m_nBytes = 0;
        std::vector<std::unique_ptr<std::byte[]>> m_chunks;
        void* m_pFree = nullptr;
    };
    Place_pool m_nodes;
    // Leaf storage comes from blocks that grow with the index (large ones on huge pages, as a big index
    // would otherwise spend more time taking fresh pages than moving entries); freed storage is reused,
    // and the large blocks of a cleared index go to the process's pool for the next index.
    struct Leaf_block {
        std::byte* base;
        std::size_t bytes;
        bool mapped;
    };
    std::vector<Leaf_block> m_leafBlocks;
    std::byte* m_pFreeLeaves = nullptr;
    std::byte* m_pBlockNext = nullptr;
    std::byte* m_pBlockEnd = nullptr;
    std::size_t m_nBlockLeaves = 0;
};

// Inline: every walk and lookup goes through these.
inline std::byte* tIndex_node_base::entry_at(int slot) const noexcept {
    return entries + static_cast<std::size_t>(slot) * owner->entry_size();
}

inline int tIndex_node_base::slot_of(const void* entry) const noexcept {
    return static_cast<int>((static_cast<const std::byte*>(entry) - entries) /
                            static_cast<std::ptrdiff_t>(owner->entry_size()));
}

namespace tIndex_detail {
// An inner node's key copy: the stamp it was taken at (0: never, `busy`: being written), then the entry.
struct Right_first {
    static constexpr std::uint64_t busy = ~std::uint64_t(0);
    static constexpr std::size_t entry_offset = 16;
    std::atomic<std::uint64_t> stamp{0};
};
inline Right_first* right_first_of(const tIndex_node_base* inner) noexcept {
    return reinterpret_cast<Right_first*>(
        const_cast<std::byte*>(reinterpret_cast<const std::byte*>(inner) + tIndex_node_stride));
}
} // namespace tIndex_detail

inline const std::byte* tIndex_base::right_first(const tIndex_node_base* inner) const noexcept {
    const tIndex_detail::Right_first* head = tIndex_detail::right_first_of(inner);
    if (head->stamp.load(std::memory_order_acquire) == m_nChangeStamp)
        return reinterpret_cast<const std::byte*>(head) + tIndex_detail::Right_first::entry_offset;
    return take_right_first(inner);
}

// Rows looked up one after another within a narrowing range, as a halving search asks for them: each
// lookup goes down from the lowest node of the previous path that holds the row, not from the root, so a
// search costs about one descent in all. The index must not change while the walk is used.
class tIndex_row_walk {
public:
    explicit tIndex_row_walk(const tIndex_base& index) noexcept : m_index(index) {}
    tIndex_row_walk(const tIndex_row_walk&) = delete;
    tIndex_row_walk& operator=(const tIndex_row_walk&) = delete;

    // As tIndex_base::entry_at_row.
    std::byte* entry_at_row(int row, tIndex_node_base** leaf = nullptr, int* slot = nullptr) noexcept;

private:
    // Deeper than any balanced tree of 2^31 entries; a deeper path is simply not remembered below this.
    static constexpr int max_depth = 64;
    const tIndex_base& m_index;
    tIndex_node_base* m_path[max_depth];
    int m_first[max_depth]; // the first row of each node on the path
    int m_depth = 0;
};

inline std::byte* tIndex_row_walk::entry_at_row(int row, tIndex_node_base** leaf, int* slot) noexcept {
    if (row < 0 || row >= m_index.size())
        return nullptr;
    while (m_depth > 0 &&
           (row < m_first[m_depth - 1] || row - m_first[m_depth - 1] >= m_path[m_depth - 1]->total()))
        --m_depth;
    tIndex_node_base* n;
    int first;
    if (m_depth == 0) {
        n = m_index.root();
        if (!n)
            return nullptr;
        first = 0;
        m_path[0] = n;
        m_first[0] = 0;
        m_depth = 1;
    } else {
        n = m_path[m_depth - 1];
        first = m_first[m_depth - 1];
    }
    while (!n->is_leaf()) {
        if (row - first >= n->left_count) {
            first += n->left_count;
            n = n->right;
        } else {
            n = n->left;
        }
        if (m_depth < max_depth) {
            m_path[m_depth] = n;
            m_first[m_depth] = first;
            ++m_depth;
        }
    }
    const int at = row - first;
    if (at >= n->count)
        return nullptr;
    if (leaf)
        *leaf = n;
    if (slot)
        *slot = at;
    return n->entry_at(at);
}

// Leaves a complete change record with the flags (Index_change_record) on every registered position on
// the entry, merged into a record one of them holds already.
void note_index_change(const tIndex_position& entry, std::uint8_t flags);

// Whether an entry counts as hidden when the index skips hidden entries: an entry type says so with
// an `is_hidden()` member; other entries never are.
template <class T> bool tIndex_entry_hidden(const void* entry) {
    if constexpr (requires(const T& t) { t.is_hidden(); })
        return static_cast<const T*>(entry)->is_hidden();
    else
        return false;
}

// What an ordered search's comparison answers: how the held entry orders against the key.
namespace tIndex_order {
enum : std::uint32_t { held_before = 0x10, held_after = 0x100, equal = 0x1000, refused = 0x10000 };
}

template <class T> class tIndex : public tIndex_base {
    static_assert(std::is_trivially_copyable_v<T>, "index entries are moved as bytes");

public:
    tIndex() noexcept : tIndex_base(sizeof(T), &tIndex_entry_hidden<T>) {}

    // Halving search of an index ordered by `compare` (a callable taking the held `const T&` and
    // answering a tIndex_order flag), profiled as an index-position section. The out position goes on the
    // last entry probed, which lies next to where the key belongs: after it on held_before, before it on
    // held_after; the out row gets its row. The answer is the last comparison's, 0 for an empty index
    // (position and row untouched).
    template <class Compare>
    std::uint32_t find_sorted(Compare&& compare, tIndex_position* out = nullptr,
                              int* out_row = nullptr) const {
        if (empty())
            return 0;
        const Process_point section(process_point_index_position);
        int lo = 0, hi = size(), mid = 0;
        std::uint32_t result = 0;
        tIndex_node_base* leaf = nullptr;
        int slot = 0;
        tIndex_row_walk walk(*this);
        while (hi != lo) {
            mid = lo + (hi - lo) / 2;
            const T* held = reinterpret_cast<const T*>(walk.entry_at_row(mid, &leaf, &slot));
            result = compare(*held);
            if (result == tIndex_order::held_before)
                lo = mid + 1;
            else if (result == tIndex_order::held_after)
                hi = mid;
            else
                break;
        }
        if (out)
            leaf->attach_position(slot, *out);
        if (out_row)
            *out_row = mid;
        return result;
    }

    // Bounded ascending search: the out position goes on the entry comparing equal when there is one
    // (answer equal), else on a neighbour of where the key belongs (answer that neighbour's comparison):
    // the first entry not held before the key, or the last entry when every one is. The out row is -1
    // until a row is found. Only the ascending order is searched: a descending bound would walk away from
    // the key. The descent compares the inner nodes' key copies, then halves one leaf.
    template <class Compare>
    std::uint32_t find_by_values(Compare&& compare, tIndex_position* out = nullptr,
                                 int* out_row = nullptr) const {
        if (out_row)
            *out_row = -1;
        if (empty())
            return 0;
        const Process_point section(process_point_index_position);
        const tIndex_node_base* n = root();
        int first = 0;
        // The nearest entry after the key met on the way down: its row and comparison (-1: none).
        int bound_row = -1;
        std::uint32_t bound_result = 0;
        while (!n->is_leaf()) {
            if (n->right_count == 0) {
                n = n->left;
                continue;
            }
            if (n->left_count == 0) {
                n = n->right;
                continue;
            }
            // Either child comes next: both are asked for while the key is compared.
            __builtin_prefetch(n->left);
            __builtin_prefetch(n->right);
            const std::uint32_t r = compare(*reinterpret_cast<const T*>(right_first(n)));
            if (r == tIndex_order::held_before) {
                first += n->left_count;
                n = n->right;
                continue;
            }
            bound_row = first + n->left_count;
            bound_result = r;
            if (r == tIndex_order::equal)
                return found_row(bound_row, bound_result, out, out_row);
            n = n->left;
        }
        // Every entry of the leaf reached lies between the entries ruled out above and the bound. The
        // leaf is searched in rounds: each asks for the records of seven evenly spaced slots at once, so
        // their misses overlap, then compares them in order and goes on between the two that enclose
        // the key. Three rounds narrow a full leaf to one slot, where halving would wait for nine
        // misses one after another.
        int lo = 0, hi = n->count;
        std::uint32_t hi_result = 0;
        const std::byte* entries = n->entries;
        const auto held_at = [&](int slot) {
            return reinterpret_cast<const T*>(entries + std::size_t(slot) * sizeof(T));
        };
        constexpr int ways = 8;
        while (hi - lo > ways) {
            int probe[ways - 1];
            for (int k = 1; k < ways; ++k) {
                probe[k - 1] = lo + (hi - lo) * k / ways;
                __builtin_prefetch(held_at(probe[k - 1]));
            }
            int next_hi = hi;
            std::uint32_t next_result = hi_result;
            int k = 0;
            for (; k < ways - 1; ++k) {
                const std::uint32_t r = compare(*held_at(probe[k]));
                if (r != tIndex_order::held_before) {
                    next_hi = probe[k];
                    next_result = r;
                    break;
                }
            }
            if (k > 0)
                lo = probe[k - 1] + 1;
            hi = next_hi;
            hi_result = next_result;
            if (hi_result == tIndex_order::equal && k < ways - 1)
                break;
        }
        if (!(hi_result == tIndex_order::equal && hi < n->count)) {
            for (int at = lo; at < hi; ++at)
                __builtin_prefetch(held_at(at));
            while (lo < hi) {
                const std::uint32_t r = compare(*held_at(lo));
                if (r != tIndex_order::held_before) {
                    hi = lo;
                    hi_result = r;
                    break;
                }
                ++lo;
            }
        }
        if (hi < n->count) {
            if (out)
                n->attach_position(hi, *out);
            if (out_row)
                *out_row = first + hi;
            return hi_result;
        }
        if (bound_row >= 0)
            return found_row(bound_row, bound_result, out, out_row);
        // Every entry is held before the key: the last one.
        return found_row(first + n->count - 1, tIndex_order::held_before, out, out_row);
    }

    // Inserts the value where `compare` (as for find_sorted, against the value's key) says it belongs,
    // unless an entry compares equal or the comparison refuses it. True when inserted; the out position
    // then goes on the new entry.
    template <class Compare>
    bool insert_sorted(const T& value, Compare&& compare, tIndex_position* out = nullptr) {
        int row = 0;
        const std::uint32_t result = find_sorted(compare, nullptr, &row);
        if (result & (tIndex_order::equal | tIndex_order::refused))
            return false;
        if (result == 0)
            row = 0;
        else if (result == tIndex_order::held_before)
            ++row;
        return tIndex_base::insert_row(row, &value, out);
    }

    void insert_item(const T& item, tIndex_node_base* leaf, int slot, tIndex_position* out = nullptr) {
        tIndex_base::insert_item(&item, leaf, slot, out);
    }
    bool insert_row(int row, const T& item, tIndex_position* out = nullptr) {
        return tIndex_base::insert_row(row, &item, out);
    }
    void insert_after(const T& item, tIndex_position& position, tIndex_position* out = nullptr) {
        tIndex_base::insert_after(&item, position, out);
    }
    void insert_before(const T& item, tIndex_position& position, tIndex_position* out = nullptr) {
        tIndex_base::insert_before(&item, position, out);
    }
    T* at_row(int row) const noexcept { return reinterpret_cast<T*>(entry_at_row(row)); }
    static T* entry_of(const tIndex_position& position) noexcept { return static_cast<T*>(position.entry()); }
};

// A position with the index walks. It is a `tIndex_position` (the index moves it like any other), so it
// may be handed wherever one is asked for.
class tIndex_entry : public tIndex_position {
public:
    enum Mode { mode_registering = 1, mode_passive = 2 };

    explicit tIndex_entry(bool registering = true) noexcept : tIndex_position(registering) {}
    tIndex_entry(const tIndex_entry&) = default;
    tIndex_entry& operator=(const tIndex_entry&) = default;
    tIndex_entry& operator=(const tIndex_position& other) {
        tIndex_position::operator=(other);
        return *this;
    }

    Mode mode() const noexcept { return is_registering() ? mode_registering : mode_passive; }
    bool is_empty() const noexcept { return entry() == nullptr; }
    tIndex_node_base* leaf() const noexcept { return static_cast<tIndex_node_base*>(node()); }
    int slot() const noexcept;
    template <class T> T* get() const noexcept { return static_cast<T*>(entry()); }

    // Same entry and leaf, not registered (passive), no index reference.
    void copy_unattached(const tIndex_position& source);
    // Leaves the leaf's list and becomes passive; entry and leaf stay.
    void detach();
    // The target goes to the next (previous) entry; at the end it becomes a copy of this position and the
    // answer is false. An empty source clears the target.
    bool next_into(tIndex_position& target) const;
    bool prev_into(tIndex_position& target) const;
    // As next_into/prev_into, passing over hidden entries while the index skips them; false (target
    // cleared) when no visible entry follows.
    bool next_visible_into(tIndex_position& target) const;
    bool prev_visible_into(tIndex_position& target) const;
    // False when the index's options hide group entries (flag_hidden_entries) and the entry is one (its
    // type's is_hidden()); an empty position is not shown. is_visible asks the same.
    bool is_shown() const noexcept;
    bool is_visible() const noexcept { return is_shown(); }
    bool is_before(const tIndex_position& other) const noexcept;
    bool is_after(const tIndex_position& other) const noexcept;
    // -1 for an empty position.
    int get_row_number() const noexcept;
    // The target goes to the entry after (before) the source, or is cleared when there is none.
    static void step_forward(const tIndex_position& source, tIndex_position& target);
    static void step_back(const tIndex_position& source, tIndex_position& target);
    // The same from this position: the out position goes on the entry after (before) it, or is cleared.
    void next(tIndex_position& out) const { step_forward(*this, out); }
    void prev(tIndex_position& out) const { step_back(*this, out); }
};
