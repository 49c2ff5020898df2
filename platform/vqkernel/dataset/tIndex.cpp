#include "vqkernel/dataset/tIndex.h"

#include "vqkernel/qThread.h"

#include <algorithm>
#include <vector>

namespace {

using node_t = tIndex_node_base;

node_t* leaf_of(const tIndex_position& p) noexcept {
    return static_cast<node_t*>(p.node());
}

int height_of(const node_t* n) noexcept {
    return n ? n->height : 0;
}

void update_height(node_t* n) noexcept {
    n->height = 1 + std::max(height_of(n->left), height_of(n->right));
}

int balance_of(const node_t* n) noexcept {
    return height_of(n->left) - height_of(n->right);
}

int row_of(const tIndex_position& p) noexcept {
    node_t* n = leaf_of(p);
    if (!p.entry() || !n)
        return -1;
    int row = n->slot_of(p.entry());
    for (; n->parent; n = n->parent)
        if (n == n->parent->right)
            row += n->parent->left_count;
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
    // Positions still registered here must not keep a pointer to a freed node.
    tIndex_leaf_lock lock(this);
    while (tIndex_position* p = observers.first) {
        Observer_list::unlink(observers, *p);
        tIndex_position_access::set_node(*p, nullptr);
        p->set_entry(nullptr);
    }
}

std::byte* tIndex_node_base::entry_at(int slot) const noexcept {
    return entries + static_cast<std::size_t>(slot) * owner->entry_size();
}

int tIndex_node_base::slot_of(const void* entry) const noexcept {
    return static_cast<int>((static_cast<const std::byte*>(entry) - entries) /
                            static_cast<std::ptrdiff_t>(owner->entry_size()));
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
    auto* self = const_cast<node_t*>(this);
    position.set_node(self);
    position.set_entry(entry_at(slot));
    return slot;
}

tIndex_leaf_lock::tIndex_leaf_lock(tIndex_node_base* leaf) noexcept : m_pLeaf(leaf) {
    const auto me = std::this_thread::get_id();
    if (leaf->lock_owner.load(std::memory_order_acquire) == me) {
        ++leaf->lock_depth;
        return;
    }
    spin_lock_acquire_profiled(leaf->observers.lock);
    leaf->lock_owner.store(me, std::memory_order_release);
    leaf->lock_depth = 1;
}

tIndex_leaf_lock::~tIndex_leaf_lock() {
    if (--m_pLeaf->lock_depth > 0)
        return;
    m_pLeaf->lock_owner.store(std::thread::id{}, std::memory_order_release);
    spin_lock_release(m_pLeaf->observers.lock);
}

// ---- lookups -----------------------------------------------------------------------------------------

std::byte* tIndex_base::entry_at_row(int row, tIndex_node_base** leaf, int* slot) const noexcept {
    if (row < 0 || row >= m_nCount || !m_pRoot)
        return nullptr;
    node_t* n = m_pRoot;
    while (!n->is_leaf()) {
        if (row < n->left_count) {
            n = n->left;
        } else {
            row -= n->left_count;
            n = n->right;
        }
        if (!n)
            return nullptr;
    }
    if (row >= n->count)
        return nullptr;
    if (leaf)
        *leaf = n;
    if (slot)
        *slot = row;
    return n->entry_at(row);
}

int tIndex_base::attach_position_at_row(int row, tIndex_position& position) const {
    node_t* leaf = nullptr;
    int slot = -1;
    if (!entry_at_row(row, &leaf, &slot))
        return -1;
    return leaf->attach_position(slot, position);
}

// ---- insertion ---------------------------------------------------------------------------------------

tIndex_node_base* tIndex_base::make_leaf(tIndex_node_base* parent) {
    auto leaf = std::make_unique<node_t>(this, parent);
    leaf->buffer = std::make_unique<std::byte[]>(tIndex_leaf_capacity * m_nEntrySize); // zero-filled
    leaf->entries = leaf->buffer.get();
    return leaf.release();
}

void tIndex_base::insert_item(const void* entry, tIndex_node_base* leaf, int slot, tIndex_position* out) {
    if (!leaf) {
        if (!m_pRoot)
            m_pRoot = make_leaf(nullptr);
        leaf = leftmost_leaf(m_pRoot);
        slot = 0;
    }
    slot = std::clamp(slot, 0, leaf->count);
    if (leaf->count == tIndex_leaf_capacity)
        leaf = split_leaf(leaf, slot);
    for (node_t* n = leaf; n->parent; n = n->parent) {
        if (n == n->parent->left)
            ++n->parent->left_count;
        else
            ++n->parent->right_count;
    }
    {
        tIndex_leaf_lock lock(leaf);
        std::byte* at = leaf->entry_at(slot);
        if (slot < leaf->count) {
            std::memmove(at + m_nEntrySize, at, static_cast<std::size_t>(leaf->count - slot) * m_nEntrySize);
            for (tIndex_position* p = leaf->observers.first; p; p = p->next_observer())
                if (p->entry() >= at)
                    p->set_entry(static_cast<std::byte*>(p->entry()) + m_nEntrySize);
        }
        std::memcpy(at, entry, m_nEntrySize);
        ++leaf->count;
    }
    ++m_nCount;
    if (out)
        leaf->attach_position(slot, *out);
}

tIndex_node_base* tIndex_base::split_leaf(tIndex_node_base* leaf, int& slot) {
    constexpr int half = tIndex_leaf_capacity / 2;
    node_t* left = new node_t(this, leaf);
    node_t* right = make_leaf(leaf);
    left->buffer = std::move(leaf->buffer);
    left->entries = leaf->entries;
    left->count = half;
    right->count = leaf->count - half;
    std::memcpy(right->entries, leaf->entry_at(half), static_cast<std::size_t>(right->count) * m_nEntrySize);
    {
        tIndex_leaf_lock lock(leaf);
        while (tIndex_position* p = leaf->observers.first) {
            const int s = leaf->slot_of(p->entry());
            if (s < half)
                rehome(leaf, *p, left, s);
            else
                rehome(leaf, *p, right, s - half);
        }
        leaf->kind = node_t::kind_inner;
        leaf->entries = nullptr;
        leaf->left = left;
        leaf->right = right;
        leaf->left_count = left->count;
        leaf->right_count = right->count;
        leaf->count = 0;
        leaf->height = 2;
    }
    rebalance_from(leaf->parent);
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

// Rotations keep the counts of the two moved nodes from their children's totals, which are unchanged.
tIndex_node_base* tIndex_base::rotate_left(tIndex_node_base* node) {
    node_t* pivot = node->right;
    replace_child(node->parent, node, pivot);
    node->right = pivot->left;
    node->right->parent = node;
    node->right_count = node->right->total();
    pivot->left = node;
    node->parent = pivot;
    pivot->left_count = node->total();
    update_height(node);
    update_height(pivot);
    return pivot;
}

tIndex_node_base* tIndex_base::rotate_right(tIndex_node_base* node) {
    node_t* pivot = node->left;
    replace_child(node->parent, node, pivot);
    node->left = pivot->right;
    node->left->parent = node;
    node->left_count = node->left->total();
    pivot->right = node;
    node->parent = pivot;
    pivot->right_count = node->total();
    update_height(node);
    update_height(pivot);
    return pivot;
}

void tIndex_base::rebalance_from(tIndex_node_base* node) {
    for (node_t* n = node; n; n = n->parent) {
        update_height(n);
        const int balance = balance_of(n);
        if (balance > 1) {
            if (balance_of(n->left) < 0)
                rotate_left(n->left);
            n = rotate_right(n);
        } else if (balance < -1) {
            if (balance_of(n->right) > 0)
                rotate_right(n->right);
            n = rotate_left(n);
        }
    }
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
        entry_at_row(row - 1, &leaf, &slot);
        ++slot;
    } else {
        entry_at_row(row, &leaf, &slot);
    }
    insert_item(entry, leaf, slot, out);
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
    tIndex_entry added;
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
    tIndex_entry added;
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
    for (node_t* n = leaf; n->parent; n = n->parent) {
        if (n == n->parent->left)
            --n->parent->left_count;
        else
            --n->parent->right_count;
    }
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
    std::byte* at = leaf->entry_at(slot);
    const int after = leaf->count - slot - 1;
    if (after > 0)
        std::memmove(at, at + m_nEntrySize, static_cast<std::size_t>(after) * m_nEntrySize);
    --leaf->count;
    std::memset(leaf->entry_at(leaf->count), 0, m_nEntrySize);
    const bool was_last_slot = slot == leaf->count;
    node_t* next = was_last_slot ? leaf->next_leaf(true) : nullptr;
    node_t* prev = (was_last_slot && !next && slot == 0) ? leaf->prev_leaf(true) : nullptr;
    for (tIndex_position* p = leaf->observers.first; p;) {
        tIndex_position* following = p->next_observer();
        if (p->entry() > at) {
            p->set_entry(static_cast<std::byte*>(p->entry()) - m_nEntrySize);
        } else if (p->entry() == at && was_last_slot) {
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

void tIndex_base::collapse_from(tIndex_node_base* leaf) {
    node_t* n = leaf;
    while (n->parent && n->parent->left->is_leaf() && n->parent->right->is_leaf() &&
           n->parent->left->count == 0 && n->parent->right->count == 0) {
        node_t* parent = n->parent;
        node_t* l = parent->left;
        node_t* r = parent->right;
        {
            tIndex_leaf_lock lock(parent);
            parent->buffer = std::move(l->buffer);
            parent->entries = l->entries;
            l->entries = nullptr;
            parent->kind = node_t::kind_leaf;
            parent->left = parent->right = nullptr;
            parent->left_count = parent->right_count = 0;
            parent->count = 0;
            parent->height = 1;
        }
        delete l;
        delete r;
        rebalance_from(parent->parent);
        n = parent;
        // A rotation may have moved the collapsed leaf under a new parent; the test above re-reads it.
    }
}

void tIndex_base::destroy_subtree(tIndex_node_base* node) noexcept {
    if (!node)
        return;
    destroy_subtree(node->left);
    destroy_subtree(node->right);
    delete node;
}

void tIndex_base::clear() noexcept {
    destroy_subtree(m_pRoot);
    m_pRoot = nullptr;
    m_nCount = 0;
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
            const std::byte* end = node->entry_at(node->count);
            if (e < node->entries || e >= end)
                return where("registered position outside its leaf's entries");
            if ((e - node->entries) % static_cast<std::ptrdiff_t>(m_nEntrySize) != 0)
                return where("registered position between two entries");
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
    if (node->entries || node->buffer)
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
            target.set_node(source.node());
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

bool tIndex_entry::is_visible() const noexcept {
    if (!entry() || !leaf())
        return false;
    const tIndex_base* index = leaf()->owner;
    return !index->skips_hidden() || !index->is_hidden(entry());
}

bool tIndex_entry::is_before(const tIndex_position& other) const noexcept {
    if (!node() || !other.node())
        return false;
    if (node() == other.node())
        return entry() < other.entry();
    return row_of(*this) < row_of(other);
}

bool tIndex_entry::is_after(const tIndex_position& other) const noexcept {
    if (!node() || !other.node())
        return false;
    if (node() == other.node())
        return entry() > other.entry();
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
