#include "vqkernel/dataset/tIndex.h"

#include "vqkernel/qThread.h"

#include <sys/mman.h>

#include <algorithm>
#include <mutex>
#include <new>
#include <vector>

namespace {

using node_t = tIndex_node_base;

constexpr std::size_t node_stride = tIndex_node_stride;

node_t* leaf_of(const tIndex_position& p) noexcept {
    return static_cast<node_t*>(p.node());
}

// Adds delta to the count of every node above n on the side n hangs on. The side is as good as random,
// so the count is chosen through a mask, not a branch.
void add_to_counts_above(node_t* n, int delta) noexcept {
    for (node_t* parent = n->parent; parent; n = parent, parent = n->parent) {
        const int from_left = -static_cast<int>(n == parent->left);
        parent->left_count += delta & from_left;
        parent->right_count += delta & ~from_left;
    }
}

int height_of(const node_t* n) noexcept {
    return n ? n->height : 0;
}

void update_height(node_t* n) noexcept {
    n->height = static_cast<std::int16_t>(1 + std::max(height_of(n->left), height_of(n->right)));
}

int balance_of(const node_t* n) noexcept {
    return height_of(n->left) - height_of(n->right);
}

int row_of(const tIndex_position& p) noexcept {
    node_t* n = leaf_of(p);
    if (!p.entry() || !n)
        return -1;
    int row = n->slot_of(p.entry());
    // The side a node hangs on is as good as random, so the count is added through a mask, not a branch.
    for (node_t* parent = n->parent; parent; n = parent, parent = n->parent)
        row += parent->left_count & -static_cast<int>(n == parent->right);
    return row;
}

node_t* leftmost_leaf(node_t* n) noexcept {
    while (n && !n->is_leaf())
        n = n->left;
    return n;
}

node_t* rightmost_leaf(node_t* n) noexcept {
    while (n && !n->is_leaf())
        n = n->right;
    return n;
}

// Moves a registered position from the leaf whose lock the caller holds to another leaf (whose lock the
// caller also holds, or which nobody else can see yet), without touching the locks again.
void rehome(node_t* from, tIndex_position& p, node_t* to, int slot) noexcept {
    Observer_list::unlink(from->observers, p);
    tIndex_position_access::set_node(p, to);
    if (to) {
        Observer_list::link(to->observers, p);
        p.set_entry(to->entry_at(slot));
    } else {
        p.set_entry(nullptr);
    }
}

// Puts any position (registered or not) on slot of leaf, or clears it for a null leaf.
void place(tIndex_position& p, node_t* leaf, int slot) {
    if (!leaf) {
        p.clear();
        return;
    }
    leaf->attach_position(slot, p);
}

} // namespace

// ---- nodes -------------------------------------------------------------------------------------------

tIndex_node_base::~tIndex_node_base() {
    // Positions still registered here must not keep a pointer to a freed node; they stay guarded
    // (mode 1), so attaching them again registers them where they go.
    tIndex_leaf_lock lock(this);
    while (tIndex_position* p = observers.first) {
        Observer_list::unlink(observers, *p);
        tIndex_position_access::set_node(*p, nullptr);
        p->set_entry(nullptr);
    }
    // A guard of this thread that took the lock earlier must not give back a lock of a freed node.
    if (lock_holder && lock_holder != &lock)
        lock_holder->forget();
}

tIndex_node_base* tIndex_node_base::next_leaf(bool skip_empty) const noexcept {
    const node_t* n = this;
    for (;;) {
        while (n->parent && n == n->parent->right)
            n = n->parent;
        if (!n->parent)
            return nullptr;
        node_t* candidate = leftmost_leaf(n->parent->right);
        if (!skip_empty || candidate->count > 0)
            return candidate;
        n = candidate;
    }
}

tIndex_node_base* tIndex_node_base::prev_leaf(bool skip_empty) const noexcept {
    const node_t* n = this;
    for (;;) {
        while (n->parent && n == n->parent->left)
            n = n->parent;
        if (!n->parent)
            return nullptr;
        node_t* candidate = rightmost_leaf(n->parent->left);
        if (!skip_empty || candidate->count > 0)
            return candidate;
        n = candidate;
    }
}

int tIndex_node_base::attach_position(int slot, tIndex_position& position) const {
    position.set_target(const_cast<node_t*>(this));
    position.set_entry(entry_at(slot));
    return slot;
}

tIndex_leaf_lock::tIndex_leaf_lock(tIndex_node_base* leaf) noexcept : m_pLeaf(leaf) {
    const auto me = std::this_thread::get_id();
    if (leaf->lock_owner.load(std::memory_order_acquire) == me)
        return;
    spin_lock_acquire_profiled(leaf->observers.lock);
    leaf->lock_owner.store(me, std::memory_order_release);
    leaf->lock_holder = this;
    m_bHolds = true;
}

tIndex_leaf_lock::~tIndex_leaf_lock() {
    if (!m_bHolds)
        return;
    m_pLeaf->lock_holder = nullptr;
    m_pLeaf->lock_owner.store(std::thread::id{}, std::memory_order_release);
    spin_lock_release(m_pLeaf->observers.lock);
}

// ---- lookups -----------------------------------------------------------------------------------------

namespace {

// The leaf of a row, and the row's slot there.
struct Leaf_slot {
    node_t* leaf;
    int slot;
};

// From the root of a non-empty tree to the leaf of a row. Near the leaves the leaf's second cache line
// (its storage pointer) is asked for early, as every lookup and insertion goes on to read it. Inlined into
// every caller, with the row kept in a register: a store at every level would fill the store queue behind an
// insertion's write to a record far away in memory. With `counting`, every count on the way is raised by one
// for an entry about to be inserted.
template <bool counting = false>
[[gnu::always_inline]] inline Leaf_slot descend(node_t* n, int row) noexcept {
    while (!n->is_leaf()) {
        // The side is as good as random, so it is chosen through a mask: a mispredicted branch at every
        // level would cost more than the level's load.
        const int left_count = n->left_count;
        const auto right_mask = -static_cast<std::uintptr_t>(row >= left_count);
        row -= left_count & static_cast<int>(right_mask);
        if constexpr (counting) {
            const int right = static_cast<int>(right_mask & 1);
            n->left_count = left_count + 1 - right;
            n->right_count += right;
        }
        auto* next = reinterpret_cast<node_t*>((reinterpret_cast<std::uintptr_t>(n->left) & ~right_mask) |
                                               (reinterpret_cast<std::uintptr_t>(n->right) & right_mask));
        if (n->height <= 3)
            __builtin_prefetch(reinterpret_cast<const std::byte*>(next) + 64);
        n = next;
    }
    return {n, row};
}

} // namespace

std::byte* tIndex_base::entry_at_row(int row, tIndex_node_base** leaf, int* slot) const noexcept {
    if (row < 0 || row >= m_nCount || !m_pRoot)
        return nullptr;
    const auto [n, at] = descend(m_pRoot, row);
    if (at >= n->count)
        return nullptr;
    if (leaf)
        *leaf = n;
    if (slot)
        *slot = at;
    return n->entry_at(at);
}

int tIndex_base::attach_position_at_row(int row, tIndex_position& position) const {
    node_t* leaf = nullptr;
    int slot = -1;
    if (!entry_at_row(row, &leaf, &slot))
        return -1;
    return leaf->attach_position(slot, position);
}

// ---- insertion ---------------------------------------------------------------------------------------

std::size_t tIndex_base::leaf_storage_bytes() const noexcept {
    // Whole cache lines, and an odd number of them, so that the same record of different leaves does
    // not always fall into the same few cache sets.
    const std::size_t lines = (tIndex_leaf_capacity * m_nEntrySize + 63) / 64;
    return (lines | 1) * 64;
}

// An inner node's place: the node, then its key copy (stamp and entry) in whole cache lines.
static std::size_t inner_place_stride(std::size_t entry_size) noexcept {
    return node_stride + (tIndex_detail::Right_first::entry_offset + entry_size + 63) / 64 * 64;
}

tIndex_base::tIndex_base(std::size_t entry_size, bool (*is_hidden)(const void*)) noexcept
    : m_nEntrySize(entry_size), m_pIsHidden(is_hidden), m_nodes(inner_place_stride(entry_size), 64) {}

void* tIndex_base::Place_pool::take() {
    if (!m_pFree) {
        // A chunk of cache-line aligned places, chained through their first bytes. Chunks grow with the
        // index, so a small index stays small.
        m_nNextChunk = std::min(m_nNextChunk == 0 ? 2 : m_nNextChunk * 2, m_nLargestChunk);
        const std::size_t bytes = m_nStride * m_nNextChunk + 64;
        auto chunk = std::make_unique_for_overwrite<std::byte[]>(bytes);
        const auto base = reinterpret_cast<std::uintptr_t>(chunk.get());
        std::byte* first = chunk.get() + ((64 - base % 64) % 64);
        for (std::size_t i = m_nNextChunk; i-- > 0;)
            give_back(first + i * m_nStride);
        m_chunks.push_back(std::move(chunk));
        m_nBytes += bytes;
    }
    void* place = m_pFree;
    std::memcpy(&m_pFree, place, sizeof(m_pFree));
    return place;
}

void tIndex_base::Place_pool::give_back(void* place) noexcept {
    std::memcpy(place, &m_pFree, sizeof(m_pFree));
    m_pFree = place;
}

void tIndex_base::Place_pool::clear() noexcept {
    m_chunks.clear();
    m_pFree = nullptr;
    m_nNextChunk = 0;
    m_nBytes = 0;
}

tIndex_node_base* tIndex_base::make_inner(tIndex_node_base* parent) {
    void* place = m_nodes.take();
    node_t* inner = new (place) node_t(this, parent);
    inner->kind = node_t::kind_inner;
    new (tIndex_detail::right_first_of(inner)) tIndex_detail::Right_first;
    return inner;
}

const std::byte* tIndex_base::take_right_first(const tIndex_node_base* inner) const noexcept {
    const node_t* n = inner->right;
    while (!n->is_leaf())
        n = n->left_count > 0 ? n->left : n->right;
    const std::byte* entry = n->entry_at(0);
    // Kept for the next search unless another search is writing it now; a search that finds the copy
    // current reads it only after the stamp says the bytes are complete.
    tIndex_detail::Right_first* head = tIndex_detail::right_first_of(inner);
    std::uint64_t seen = head->stamp.load(std::memory_order_relaxed);
    if (seen != tIndex_detail::Right_first::busy &&
        head->stamp.compare_exchange_strong(seen, tIndex_detail::Right_first::busy,
                                            std::memory_order_acquire)) {
        std::memcpy(reinterpret_cast<std::byte*>(head) + tIndex_detail::Right_first::entry_offset, entry,
                    m_nEntrySize);
        head->stamp.store(m_nChangeStamp, std::memory_order_release);
    }
    return entry;
}

std::uint32_t tIndex_base::found_row(int row, std::uint32_t result, tIndex_position* out,
                                     int* out_row) const {
    if (out)
        attach_position_at_row(row, *out);
    if (out_row)
        *out_row = row;
    return result;
}

void tIndex_base::free_node(tIndex_node_base* node) noexcept {
    if (node->entries) {
        std::memcpy(node->entries, &m_pFreeLeaves, sizeof(m_pFreeLeaves));
        m_pFreeLeaves = node->entries;
    }
    node->~node_t();
    m_nodes.give_back(node);
}

namespace {

constexpr std::size_t huge_page = std::size_t(2) << 20;
constexpr std::size_t largest_block = std::size_t(4) << 20;
constexpr std::size_t pooled_bytes_limit = std::size_t(128) << 20;

// Mapped leaf blocks of cleared indexes, kept for the next index of the process: a data set is collected
// again and again, and taking fresh pages from the system (which clears each one) cost about as much as
// filling them. The pages are handed back lazily (MADV_FREE), so the system may still reclaim them when
// memory runs short; reused pages are only ever written before they are read.
class Leaf_block_pool {
public:
    struct Block {
        std::byte* base;
        std::size_t bytes;
    };

    std::byte* take(std::size_t bytes) noexcept {
        std::lock_guard lock(m_mutex);
        for (auto it = m_blocks.rbegin(); it != m_blocks.rend(); ++it) {
            if (it->bytes != bytes)
                continue;
            std::byte* base = it->base;
            m_nBytes -= bytes;
            m_blocks.erase(std::next(it).base());
            return base;
        }
        return nullptr;
    }

    // Keeps the block when there is room; false leaves it to the caller.
    bool keep(std::byte* base, std::size_t bytes) noexcept {
        std::lock_guard lock(m_mutex);
        if (m_nBytes + bytes > pooled_bytes_limit)
            return false;
        try {
            m_blocks.push_back({base, bytes});
        } catch (...) {
            return false;
        }
        m_nBytes += bytes;
        madvise(base, bytes, MADV_FREE);
        return true;
    }

    std::size_t release_all() noexcept {
        std::lock_guard lock(m_mutex);
        const std::size_t bytes = m_nBytes;
        for (const Block& block : m_blocks)
            munmap(block.base, block.bytes);
        m_blocks.clear();
        m_nBytes = 0;
        return bytes;
    }

    std::size_t bytes() noexcept {
        std::lock_guard lock(m_mutex);
        return m_nBytes;
    }

private:
    std::mutex m_mutex;
    std::vector<Block> m_blocks;
    std::size_t m_nBytes = 0;
};

Leaf_block_pool& leaf_block_pool() noexcept {
    // Never destroyed: indexes in static objects may be cleared after it would have been.
    static auto* pool = new Leaf_block_pool;
    return *pool;
}

} // namespace

std::size_t tIndex_base::pooled_storage_bytes() noexcept {
    return leaf_block_pool().bytes();
}

std::size_t tIndex_base::release_pooled_storage() noexcept {
    return leaf_block_pool().release_all();
}

std::byte* tIndex_base::take_leaf_storage() {
    const std::size_t bytes = leaf_storage_bytes();
    if (m_pFreeLeaves) {
        std::byte* storage = m_pFreeLeaves;
        std::memcpy(&m_pFreeLeaves, storage, sizeof(m_pFreeLeaves));
        return storage;
    }
    if (m_pBlockNext == m_pBlockEnd) {
        m_nBlockLeaves = m_nBlockLeaves == 0
                             ? 1
                             : std::min(m_nBlockLeaves * 2, std::max<std::size_t>(largest_block / bytes, 1));
        Leaf_block block{nullptr, m_nBlockLeaves * bytes, false};
        // A large block takes whole huge pages, so none of it falls back to small ones.
        if (block.bytes >= huge_page)
            block.bytes = (block.bytes + huge_page - 1) / huge_page * huge_page;
        if (block.bytes >= huge_page && (block.base = leaf_block_pool().take(block.bytes)))
            block.mapped = true;
        if (block.bytes >= huge_page && !block.base) {
            // Over-map by one huge page and trim, so the block starts on a huge-page boundary.
            void* mapped = mmap(nullptr, block.bytes + huge_page, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped != MAP_FAILED) {
                auto* raw = static_cast<std::byte*>(mapped);
                const auto at = reinterpret_cast<std::uintptr_t>(raw);
                std::byte* aligned = raw + (huge_page - at % huge_page) % huge_page;
                if (aligned > raw)
                    munmap(raw, static_cast<std::size_t>(aligned - raw));
                std::byte* tail = aligned + block.bytes;
                if (std::byte* end = raw + block.bytes + huge_page; end > tail)
                    munmap(tail, static_cast<std::size_t>(end - tail));
                madvise(aligned, block.bytes, MADV_HUGEPAGE);
                block.base = aligned;
                block.mapped = true;
            }
        }
        if (!block.base)
            block.base = static_cast<std::byte*>(::operator new (block.bytes, std::align_val_t{64}));
        m_leafBlocks.push_back(block);
        m_pBlockNext = block.base;
        m_pBlockEnd = block.base + block.bytes / bytes * bytes;
    }
    std::byte* storage = m_pBlockNext;
    m_pBlockNext += bytes;
    return storage;
}

void tIndex_base::release_storage() noexcept {
    for (const Leaf_block& block : m_leafBlocks) {
        if (!block.mapped)
            ::operator delete (block.base, std::align_val_t{64});
        else if (!leaf_block_pool().keep(block.base, block.bytes))
            munmap(block.base, block.bytes);
    }
    m_leafBlocks.clear();
    m_pFreeLeaves = m_pBlockNext = m_pBlockEnd = nullptr;
    m_nBlockLeaves = 0;
    m_nodes.clear();
}

tIndex_node_base* tIndex_base::make_leaf(tIndex_node_base* parent) {
    node_t* leaf = new (m_nodes.take()) node_t(this, parent);
    leaf->entries = take_leaf_storage();
    std::memset(leaf->entries, 0, tIndex_leaf_capacity * m_nEntrySize);
    return leaf;
}

// The entries from `slot` on move up by one in a block, and every registered position on them moves
// with its entry; the new entry is written into the freed slot. The counts above the leaf are raised
// already; the out position, when given, is set on the new entry.
void tIndex_base::insert_into_leaf(tIndex_node_base* leaf, int slot, const void* entry,
                                   tIndex_position* out) {
    const int n = leaf->count;
    std::byte* at = leaf->entry_at(slot);
    {
        tIndex_leaf_lock lock(leaf);
        if (slot < n) {
            std::memmove(at + m_nEntrySize, at, static_cast<std::size_t>(n - slot) * m_nEntrySize);
            for (tIndex_position* p = leaf->observers.first; p; p = p->next_observer()) {
                auto* e = static_cast<std::byte*>(p->entry());
                if (e >= at)
                    p->set_entry(e + m_nEntrySize);
            }
        }
        std::memset(at, 0, m_nEntrySize);
        std::memcpy(at, entry, m_nEntrySize);
        leaf->count = n + 1;
    }
    ++m_nChangeStamp;
    ++m_nCount;
    if (out) {
        // The out position names the new entry alone: a cursor holder it carried goes.
        leaf->attach_position(slot, *out);
        if (out->index())
            out->set_index(nullptr);
    }
}

void tIndex_base::insert_item(const void* entry, tIndex_node_base* leaf, int slot, tIndex_position* out) {
    if (!leaf) {
        if (!m_pRoot)
            m_pRoot = make_leaf(nullptr);
        leaf = leftmost_leaf(m_pRoot);
        slot = 0;
    }
    slot = std::clamp(slot, 0, leaf->count);
    add_to_counts_above(leaf, 1);
    insert_counted(entry, leaf, slot, out);
}

// The counts of every inner node above the leaf take the new entry already. A full leaf is split
// first; then, when the split rotated the tree, every count is taken again from the leaves, else the
// split node counts the entry on its side.
void tIndex_base::insert_counted(const void* entry, tIndex_node_base* leaf, int slot, tIndex_position* out) {
    node_t* split = nullptr;
    bool rotated = false;
    if (leaf->count == tIndex_leaf_capacity) {
        split = leaf;
        leaf = split_leaf(leaf, slot, rotated);
    }
    insert_into_leaf(leaf, slot, entry, out);
    if (rotated)
        recount_from_root();
    else if (split)
        ++(leaf == split->left ? split->left_count : split->right_count);
}

// The full leaf becomes an inner node over two new leaves: the left one takes the old buffer and its
// first 256 entries, the right one a new buffer with the last 256 copied in one block. Every position
// registered on the old leaf goes to the new leaf that holds its entry. The slot goes to the left leaf
// when it is at most 256, else to the right one, less 256.
tIndex_node_base* tIndex_base::split_leaf(tIndex_node_base* leaf, int& slot, bool& rotated) {
    constexpr int half = tIndex_leaf_capacity / 2;
    node_t* right = make_leaf(leaf);
    node_t* left = new (m_nodes.take()) node_t(this, leaf);
    left->entries = leaf->entries;
    std::memcpy(right->entries, leaf->entry_at(half), static_cast<std::size_t>(half) * m_nEntrySize);
    std::memset(leaf->entry_at(half), 0, static_cast<std::size_t>(half) * m_nEntrySize);
    left->count = half;
    right->count = half;
    {
        tIndex_leaf_lock lock(leaf);
        for (tIndex_position* p = leaf->observers.first; p;) {
            tIndex_position* following = p->next_observer();
            const int s = leaf->slot_of(p->entry());
            if (s < half)
                rehome(leaf, *p, left, s);
            else
                rehome(leaf, *p, right, s - half);
            p = following;
        }
        leaf->entries = nullptr;
        leaf->count = 0;
    }
    leaf->kind = node_t::kind_inner;
    leaf->left = left;
    leaf->right = right;
    leaf->left_count = half;
    leaf->right_count = half;
    leaf->height = 2;
    new (tIndex_detail::right_first_of(leaf)) tIndex_detail::Right_first;
    rotated = rebalance_after_split(leaf->parent);
    if (slot <= half)
        return left;
    slot -= half;
    return right;
}

void tIndex_base::replace_child(tIndex_node_base* parent, tIndex_node_base* old_child,
                                tIndex_node_base* new_child) {
    new_child->parent = parent;
    if (!parent)
        m_pRoot = new_child;
    else if (parent->left == old_child)
        parent->left = new_child;
    else
        parent->right = new_child;
}

// A rotation moves two nodes and takes their heights again; the counts are taken from the leaves by
// the caller afterwards.
tIndex_node_base* tIndex_base::rotate_left(tIndex_node_base* node) {
    node_t* pivot = node->right;
    replace_child(node->parent, node, pivot);
    node->right = pivot->left;
    node->right->parent = node;
    pivot->left = node;
    node->parent = pivot;
    update_height(node);
    update_height(pivot);
    return pivot;
}

tIndex_node_base* tIndex_base::rotate_right(tIndex_node_base* node) {
    node_t* pivot = node->left;
    replace_child(node->parent, node, pivot);
    node->left = pivot->right;
    node->left->parent = node;
    pivot->right = node;
    node->parent = pivot;
    update_height(node);
    update_height(pivot);
    return pivot;
}

namespace {

// The rotation that brings a node whose subtree heights differ by two back into balance: false when
// the node is balanced.
bool rotate_if_unbalanced(node_t* n, tIndex_base& index, node_t* (tIndex_base::*left)(node_t*),
                          node_t* (tIndex_base::*right)(node_t*)) {
    const int balance = balance_of(n);
    if (balance > 1) {
        if (balance_of(n->left) < 0)
            (index.*left)(n->left);
        (index.*right)(n);
        return true;
    }
    if (balance < -1) {
        if (balance_of(n->right) > 0)
            (index.*right)(n->right);
        (index.*left)(n);
        return true;
    }
    return false;
}

int recount(node_t* n) noexcept {
    if (n->is_leaf())
        return n->count;
    n->left_count = recount(n->left);
    n->right_count = recount(n->right);
    return n->left_count + n->right_count;
}

} // namespace

// From the split node's parent to the root the heights are taken again, and the first node out of
// balance is rotated. A split raises its subtree by one level, which that one rotation takes back, so
// nothing above it changes.
bool tIndex_base::rebalance_after_split(tIndex_node_base* node) {
    for (node_t* n = node; n; n = n->parent) {
        update_height(n);
        if (rotate_if_unbalanced(n, *this, &tIndex_base::rotate_left, &tIndex_base::rotate_right))
            return true;
    }
    return false;
}

// After a collapse: every node out of balance on the way to the root is rotated; whether any was.
bool tIndex_base::rebalance_path(tIndex_node_base* node) {
    bool rotated = false;
    for (node_t* n = node; n; n = n->parent) {
        update_height(n);
        if (rotate_if_unbalanced(n, *this, &tIndex_base::rotate_left, &tIndex_base::rotate_right)) {
            rotated = true;
            n = n->parent; // the subtree's new top, whose heights the rotation took
        }
    }
    return rotated;
}

void tIndex_base::recount_from_root() noexcept {
    if (m_pRoot)
        recount(m_pRoot);
}

bool tIndex_base::insert_row(int row, const void* entry, tIndex_position* out) {
    if (row < 0 || row > m_nCount)
        return false;
    if (m_nCount == 0) {
        insert_item(entry, nullptr, 0, out);
        return true;
    }
    node_t* leaf = nullptr;
    int slot = 0;
    if (row == m_nCount) {
        // An append goes to the end of the last leaf: the way down is the right edge.
        leaf = rightmost_leaf(m_pRoot);
        slot = leaf->count;
        add_to_counts_above(leaf, 1);
    } else {
        // The counts are raised on the way down, which spares a walk back up.
        const Leaf_slot found = descend<true>(m_pRoot, row);
        leaf = found.leaf;
        slot = found.slot;
    }
    insert_counted(entry, leaf, slot, out);
    return true;
}

void tIndex_base::insert_after(const void* entry, tIndex_position& position, tIndex_position* out) {
    node_t* leaf = leaf_of(position);
    if (!position.entry() || !leaf) {
        if (m_nCount == 0)
            insert_item(entry, nullptr, 0, out);
        return;
    }
    int slot = leaf->slot_of(position.entry()) + 1;
    if (slot == leaf->count) {
        if (node_t* next = leaf->next_leaf(true)) {
            leaf = next;
            slot = 0;
        }
    }
    tIndex_entry added(false);
    insert_item(entry, leaf, slot, &added);
    if (&position != out)
        tIndex_entry::step_back(added, position);
    if (out)
        *out = added;
}

void tIndex_base::insert_before(const void* entry, tIndex_position& position, tIndex_position* out) {
    node_t* leaf = leaf_of(position);
    if (!position.entry() || !leaf) {
        if (m_nCount == 0)
            insert_item(entry, nullptr, 0, out);
        return;
    }
    tIndex_entry added(false);
    insert_item(entry, leaf, leaf->slot_of(position.entry()), &added);
    if (&position != out)
        tIndex_entry::step_forward(added, position);
    if (out)
        *out = added;
}

// ---- removal -----------------------------------------------------------------------------------------

void tIndex_base::erase(tIndex_position& position) {
    node_t* leaf = leaf_of(position);
    if (!position.entry() || !leaf || leaf->owner != this)
        return;
    const int row = row_of(position);
    remove_row(row);
    // The leaf moved a registered position; a passive one lands where a registered one would.
    if (!position.is_registering()) {
        if (m_nCount == 0)
            position.clear();
        else
            attach_position_at_row(std::min(row, m_nCount - 1), position);
    }
}

void tIndex_base::remove_row(int row) {
    m_pThread = Qarta_server::get_current_calling_thread();
    node_t* leaf = nullptr;
    int slot = 0;
    if (!entry_at_row(row, &leaf, &slot))
        return;
    add_to_counts_above(leaf, -1);
    remove_from_leaf(leaf, slot, nullptr);
    --m_nCount;
    if (leaf->count == 0)
        collapse_from(leaf);
    if (m_nCount == 0 && m_pRoot && !m_pRoot->is_leaf()) {
        destroy_subtree(m_pRoot);
        m_pRoot = nullptr;
    }
}

void tIndex_base::remove_from_leaf(tIndex_node_base* leaf, int slot, tIndex_position*) {
    tIndex_leaf_lock lock(leaf);
    const int n = leaf->count;
    std::byte* at = leaf->entry_at(slot);
    std::memmove(at, at + m_nEntrySize, static_cast<std::size_t>(n - slot - 1) * m_nEntrySize);
    leaf->count = n - 1;
    ++m_nChangeStamp;
    std::memset(leaf->entry_at(n - 1), 0, m_nEntrySize);
    const bool was_last_slot = slot == leaf->count;
    node_t* next = was_last_slot ? leaf->next_leaf(true) : nullptr;
    node_t* prev = (was_last_slot && !next && slot == 0) ? leaf->prev_leaf(true) : nullptr;
    for (tIndex_position* p = leaf->observers.first; p;) {
        tIndex_position* following = p->next_observer();
        // Before the erased entry nothing moves; on it, the slot now holds the entry that followed,
        // unless the erased one ended its leaf.
        auto* e = static_cast<std::byte*>(p->entry());
        if (e > at) {
            // Behind it: the position moves down with its entry.
            p->set_entry(e - m_nEntrySize);
        } else if (e == at && was_last_slot) {
            // The erased entry ended its leaf: its successor is in the next leaf, else the entry before
            // it is the new last one.
            if (next) {
                tIndex_leaf_lock other(next);
                rehome(leaf, *p, next, 0);
            } else if (slot > 0) {
                p->set_entry(leaf->entry_at(slot - 1));
            } else if (prev) {
                tIndex_leaf_lock other(prev);
                rehome(leaf, *p, prev, prev->count - 1);
            } else {
                rehome(leaf, *p, nullptr, 0);
            }
        }
        p = following;
    }
}

// Two emptied sibling leaves go: their parent becomes an empty leaf with the left one's buffer, the
// heights above are taken again and the nodes out of balance rotated (the counts then taken again from
// the leaves), and the same is tried one level up.
void tIndex_base::collapse_from(tIndex_node_base* leaf) {
    node_t* n = leaf;
    while (n->parent && n->parent->left->is_leaf() && n->parent->right->is_leaf() &&
           n->parent->left->count == 0 && n->parent->right->count == 0) {
        node_t* parent = n->parent;
        node_t* l = parent->left;
        node_t* r = parent->right;
        parent->entries = l->entries;
        l->entries = nullptr;
        free_node(l);
        free_node(r);
        parent->left = parent->right = nullptr;
        parent->kind = node_t::kind_leaf;
        parent->height = 1;
        parent->count = parent->left_count = parent->right_count = 0;
        if (rebalance_path(parent->parent))
            recount_from_root();
        n = parent;
        // A rotation may have moved the collapsed leaf under a new parent; the test above re-reads it.
    }
}

void tIndex_base::destroy_subtree(tIndex_node_base* node) noexcept {
    if (!node)
        return;
    destroy_subtree(node->left);
    destroy_subtree(node->right);
    free_node(node);
}

void tIndex_base::clear() noexcept {
    destroy_subtree(m_pRoot);
    m_pRoot = nullptr;
    release_storage();
    m_nCount = 0;
    ++m_nChangeStamp;
    m_pThread = Qarta_server::get_current_calling_thread();
}

// ---- invariants --------------------------------------------------------------------------------------

std::string tIndex_base::check_node(const tIndex_node_base* node, const tIndex_node_base* parent,
                                    int& total) const {
    const auto where = [&](const std::string& what) {
        return what + " (node at height " + std::to_string(node->height) + ")";
    };
    if (node->parent != parent)
        return where("parent link does not name the parent");
    if (node->owner != this)
        return where("node belongs to another index");
    if (node->is_leaf()) {
        total = node->count;
        if (node->left || node->right)
            return where("leaf has children");
        if (node->height != 1)
            return where("leaf height is not 1");
        if (node->count < 0 || node->count > tIndex_leaf_capacity)
            return where("leaf count outside 0..512");
        if (!node->entries)
            return where("leaf without storage");
        const Observer_list& list = node->observers;
        const tIndex_position* prev = nullptr;
        for (const tIndex_position* p = list.first; p; p = p->next_observer()) {
            if (p->prev_observer() != prev)
                return where("observer list back link broken");
            if (p->node() != node)
                return where("registered position names another leaf");
            if (!p->is_registering())
                return where("passive position in an observer list");
            const auto* e = static_cast<const std::byte*>(p->entry());
            const std::byte* end = node->entries + tIndex_leaf_capacity * m_nEntrySize;
            if (e < node->entries || e >= end)
                return where("registered position outside its leaf's storage");
            if ((e - node->entries) % static_cast<std::ptrdiff_t>(m_nEntrySize) != 0)
                return where("registered position between two entries");
            if (node->slot_of(e) >= node->count)
                return where("registered position on a free record");
            prev = p;
        }
        if (list.last != prev)
            return where("observer list tail is not its last position");
        return {};
    }
    if (node->kind != tIndex_node_base::kind_inner)
        return where("node kind is neither inner nor leaf");
    if (!node->left || !node->right)
        return where("inner node lacks a child");
    if (node->entries)
        return where("inner node keeps storage");
    if (node->observers.first)
        return where("inner node has registered positions");
    int left_total = 0, right_total = 0;
    if (auto fault = check_node(node->left, node, left_total); !fault.empty())
        return fault;
    if (auto fault = check_node(node->right, node, right_total); !fault.empty())
        return fault;
    if (node->left_count != left_total)
        return where("left count differs from its subtree (" + std::to_string(node->left_count) + " vs " +
                     std::to_string(left_total) + ")");
    if (node->right_count != right_total)
        return where("right count differs from its subtree (" + std::to_string(node->right_count) + " vs " +
                     std::to_string(right_total) + ")");
    if (node->height != 1 + std::max(node->left->height, node->right->height))
        return where("height is not one above the higher child");
    if (std::abs(node->left->height - node->right->height) > 1)
        return where("subtree heights differ by more than one");
    total = left_total + right_total;
    return {};
}

std::size_t tIndex_base::memory_bytes() const noexcept {
    std::size_t bytes = m_nodes.bytes();
    for (const Leaf_block& block : m_leafBlocks)
        bytes += block.bytes;
    return bytes;
}

std::string tIndex_base::check_invariants() const {
    if (!m_pRoot)
        return m_nCount == 0 ? std::string() : "no root but a count of " + std::to_string(m_nCount);
    int total = 0;
    if (auto fault = check_node(m_pRoot, nullptr, total); !fault.empty())
        return fault;
    if (total != m_nCount)
        return "index count " + std::to_string(m_nCount) + " differs from the recount " +
               std::to_string(total);
    if (m_nCount == 0 && !m_pRoot->is_leaf())
        return "empty index keeps inner nodes";
    return {};
}

// ---- positions ---------------------------------------------------------------------------------------

int tIndex_entry::slot() const noexcept {
    node_t* l = leaf();
    return entry() && l ? l->slot_of(entry()) : -1;
}

void tIndex_entry::copy_unattached(const tIndex_position& source) {
    detach();
    tIndex_position_access::set_node(*this, source.node());
    set_entry(source.entry());
    set_index(nullptr);
}

void tIndex_entry::detach() {
    if (node() && is_registering())
        node()->remove_observer(*this);
    tIndex_position_access::set_registering(*this, false);
}

namespace {

// The neighbour of a position's entry: leaf and slot, or no leaf at either end.
std::pair<node_t*, int> neighbour(const tIndex_position& p, bool forward) {
    node_t* leaf = leaf_of(p);
    const int slot = leaf->slot_of(p.entry());
    if (forward) {
        if (slot + 1 < leaf->count)
            return {leaf, slot + 1};
        node_t* next = leaf->next_leaf(true);
        return {next, 0};
    }
    if (slot > 0)
        return {leaf, slot - 1};
    node_t* prev = leaf->prev_leaf(true);
    return {prev, prev ? prev->count - 1 : 0};
}

bool walk_into(const tIndex_position& source, tIndex_position& target, bool forward) {
    if (!source.entry() || !source.node()) {
        target.clear();
        return false;
    }
    auto [leaf, slot] = neighbour(source, forward);
    if (!leaf) {
        if (&target != &source) {
            target.set_target(source.node());
            target.set_entry(source.entry());
        }
        return false;
    }
    leaf->attach_position(slot, target);
    return true;
}

bool walk_visible_into(const tIndex_position& source, tIndex_position& target, bool forward) {
    if (!source.entry() || !source.node()) {
        target.clear();
        return false;
    }
    tIndex_entry probe(false);
    probe.copy_unattached(source);
    const tIndex_base* index = leaf_of(source)->owner;
    for (;;) {
        auto [leaf, slot] = neighbour(probe, forward);
        if (!leaf) {
            target.clear();
            return false;
        }
        leaf->attach_position(slot, probe);
        if (!index->skips_hidden() || !index->is_hidden(probe.entry())) {
            leaf->attach_position(slot, target);
            return true;
        }
    }
}

} // namespace

bool tIndex_entry::next_into(tIndex_position& target) const {
    return walk_into(*this, target, true);
}

bool tIndex_entry::prev_into(tIndex_position& target) const {
    return walk_into(*this, target, false);
}

bool tIndex_entry::next_visible_into(tIndex_position& target) const {
    return walk_visible_into(*this, target, true);
}

bool tIndex_entry::prev_visible_into(tIndex_position& target) const {
    return walk_visible_into(*this, target, false);
}

bool tIndex_entry::is_shown() const noexcept {
    if (!entry() || !leaf())
        return false;
    const tIndex_base* index = leaf()->owner;
    return !index->skips_hidden() || !index->is_hidden(entry());
}

bool tIndex_entry::is_before(const tIndex_position& other) const noexcept {
    if (!node() || !other.node())
        return false;
    if (node() == other.node())
        return static_cast<const std::byte*>(entry()) < static_cast<const std::byte*>(other.entry());
    return row_of(*this) < row_of(other);
}

bool tIndex_entry::is_after(const tIndex_position& other) const noexcept {
    // A real position lies after one that points nowhere (the end marker); nothing lies after a real
    // position from nowhere, and two empty positions are equal.
    if (!node() || !other.node())
        return node() != nullptr;
    if (node() == other.node())
        return static_cast<const std::byte*>(entry()) > static_cast<const std::byte*>(other.entry());
    return row_of(*this) > row_of(other);
}

int tIndex_entry::get_row_number() const noexcept {
    return row_of(*this);
}

void tIndex_entry::step_forward(const tIndex_position& source, tIndex_position& target) {
    if (!source.entry() || !source.node()) {
        target.clear();
        return;
    }
    auto [leaf, slot] = neighbour(source, true);
    place(target, leaf, slot);
}

void tIndex_entry::step_back(const tIndex_position& source, tIndex_position& target) {
    if (!source.entry() || !source.node()) {
        target.clear();
        return;
    }
    auto [leaf, slot] = neighbour(source, false);
    place(target, leaf, slot);
}

void note_index_change(const tIndex_position& entry, std::uint8_t flags) {
    auto* leaf = static_cast<tIndex_node_base*>(entry.node());
    if (!leaf || !entry.entry())
        return;
    tIndex_leaf_lock lock(leaf);
    for (tIndex_position* p = leaf->observers.first; p; p = p->next_observer()) {
        if (p->entry() != entry.entry())
            continue;
        Index_change_record* record = p->change_record();
        if (!record) {
            record = new Index_change_record();
            p->set_change_record(record);
        }
        record->flags |= flags;
        record->state = Index_change_record::state_complete;
    }
}
