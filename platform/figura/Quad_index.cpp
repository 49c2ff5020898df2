#include "figura/Quad_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <tuple>
#include <utility>

namespace {

// floor(log2(v)) for v > 0, 0 for v <= 0.
int ilog2(std::int64_t v) noexcept {
    return v > 0 ? 63 - std::countl_zero(static_cast<std::uint64_t>(v)) : 0;
}

// The mirror flip of a sign: bit 0 for a mirrored x, bit 1 for a mirrored y.
std::uint32_t flip_of(std::uint32_t sign) noexcept {
    switch (sign) {
    case 2:
        return 1;
    case 4:
        return 2;
    case 8:
        return 3;
    default:
        return 0;
    }
}

} // namespace

void Quad_rect::normalize() noexcept {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

Quad_index::Quad_index(const Quad_rect& extent) {
    m_box = Quad_rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    init_roots(extent);
}

Quad_index::~Quad_index() = default;

// ---- signs and clipping --------------------------------------------------------------------------------

void Quad_index::apply_elongation_limit(Clipped& c) noexcept {
    const std::int64_t w = c.right - c.left, h = c.bottom - c.top;
    if (w == 0 || h == 0)
        return;
    // n * ratio / 1000 rounded to the nearest, halves up, as MulDiv rounds (both are positive).
    auto scaled = [](std::int64_t n, std::int64_t ratio) { return (n * ratio + 500) / 1000; };
    if (w <= h) {
        if (h / w > 1000)
            c.right = c.left + scaled(w, h / w);
    } else if (w / h > 1000) {
        c.bottom = c.top + scaled(h, w / h);
    }
}

// ---- roots ---------------------------------------------------------------------------------------------

int Quad_index::root_rect_for(const Clipped& c, std::uint32_t sign, Clipped& out, std::uint32_t& position) {
    // Each axis gets the smallest aligned power of two holding it, searched in 64 bits and never above
    // 2^30: a level must stay 0 or more.
    auto search = [](std::int64_t lo, std::int64_t hi, int start, std::int64_t& lo_out, bool& upper) {
        for (int e = std::max(start, 0); e <= max_exponent; ++e) {
            const std::int64_t size = std::int64_t{1} << e;
            const std::int64_t a = lo / size * size;
            if (a <= lo && a + size >= hi) {
                lo_out = a;
                upper = (a & size) != 0;
                return e;
            }
        }
        return -1;
    };
    const std::int64_t w = c.right - c.left, h = c.bottom - c.top;
    std::int64_t top = 0, left = 0;
    bool lower = false, right_half = false;
    const int ey = search(c.top, c.bottom, h > 0 ? ilog2(h) + 2 : 1, top, lower);
    const int ex = search(c.left, c.right, w > 0 ? ilog2(w) + 1 : 1, left, right_half);
    if (ey < 0 || ex < 0)
        return -1;
    int result = std::min(ex, ey);
    int used_x = ex, used_y = ey;
    if (sign == m_nMainSign) {
        m_nRootShape = ex < ey ? 1 : ey < ex ? 2 : 3;
    } else if (ey > ex && (m_nRootShape == 2 || m_nRootShape == 3)) {
        const std::int64_t size = std::int64_t{1} << ey;
        left = c.left / size * size;
        right_half = (left & size) != 0;
        used_x = ey;
        result = ey;
    } else if (ex > ey && (m_nRootShape == 1 || m_nRootShape == 3)) {
        const std::int64_t size = std::int64_t{1} << ex;
        top = c.top / size * size;
        lower = (top & size) != 0;
        used_y = ex;
        result = ex;
    }
    out = Clipped{left, top, left + (std::int64_t{1} << used_x), top + (std::int64_t{1} << used_y)};
    position = (right_half ? 0x20u : 0u) | (lower ? 0x40u : 0u);
    return result;
}

void Quad_index::extend_box(const Node& root, std::uint32_t sign) noexcept {
    std::int64_t l = root.left, t = root.top, r = root.right, b = root.bottom;
    if (sign == 2 || sign == 8)
        l = -l, r = -r;
    if (sign == 4 || sign == 8)
        t = -t, b = -b;
    auto clamp = [](std::int64_t v) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    };
    const std::int32_t nl = clamp(std::min(l, r)), nr = clamp(std::max(l, r));
    const std::int32_t nt = clamp(std::min(t, b)), nb = clamp(std::max(t, b));
    m_box.left = std::min(m_box.left, nl);
    m_box.top = std::min(m_box.top, nt);
    m_box.right = std::max(m_box.right, nr);
    m_box.bottom = std::max(m_box.bottom, nb);
}

bool Quad_index::make_root(const Clipped& clipped, std::uint32_t sign) {
    Clipped c = clipped;
    apply_elongation_limit(c);
    Clipped r{};
    std::uint32_t position = 0;
    const int e = root_rect_for(c, sign, r, position);
    if (e < 0)
        return false;
    Node* root = make_node(nullptr, max_exponent - e, position >> 5);
    root->left = r.left, root->top = r.top, root->right = r.right, root->bottom = r.bottom;
    extend_box(*root, sign);
    m_pseudo.child[root_slot_of(sign)] = root;
    return true;
}

bool Quad_index::ensure_root(const Quad_element_info& e, std::uint32_t sign) {
    if (m_pseudo.child[root_slot_of(sign)])
        return true;
    return make_root(clip_to_sign(e.rect, sign), sign);
}

bool Quad_index::ensure_roots(const Quad_element_info& e, std::uint32_t signs) {
    for (std::uint32_t sign : {1u, 8u, 4u, 2u})
        if ((signs & sign) && !ensure_root(e, sign))
            return false;
    return true;
}

bool Quad_index::init_roots(const Quad_rect& extent) {
    const std::uint32_t signs = sign_quadrants_of(extent);
    std::uint32_t main = 1;
    double best = 0.0;
    for (std::uint32_t sign : {1u, 2u, 4u, 8u}) {
        if (!(signs & sign))
            continue;
        const Clipped c = clip_to_sign(extent, sign);
        const double area = static_cast<double>(c.bottom - c.top) * static_cast<double>(c.right - c.left);
        if (area > best) {
            best = area;
            main = sign;
        }
    }
    m_nMainSign = main;
    Clipped c = clip_to_sign(extent, main);
    apply_elongation_limit(c);
    Clipped r{};
    std::uint32_t position = 0;
    const int e = root_rect_for(c, main, r, position);
    if (e < 0)
        return false;
    for (std::uint32_t sign : {1u, 2u, 4u, 8u}) {
        if (sign != main && !(signs & sign))
            continue;
        Node*& slot = m_pseudo.child[root_slot_of(sign)];
        if (slot)
            continue;
        Node* root = make_node(nullptr, max_exponent - e, position >> 5);
        root->left = r.left, root->top = r.top, root->right = r.right, root->bottom = r.bottom;
        extend_box(*root, sign);
        slot = root;
    }
    return true;
}

// ---- levels --------------------------------------------------------------------------------------------

int Quad_index::level_for_sign(const Quad_element_info& e, std::uint32_t sign) const noexcept {
    const Node* root = m_pseudo.child[root_slot_of(sign)];
    if (!root)
        return max_element_level;
    const std::int64_t W = std::max<std::int64_t>(root->right - root->left, 1);
    const std::int64_t H = std::max<std::int64_t>(root->bottom - root->top, 1);
    const int a = ilog2(W + W / 2), c = ilog2(H + H / 2);
    const std::int64_t w = std::int64_t{e.rect.right} - e.rect.left,
                       h = std::int64_t{e.rect.bottom} - e.rect.top;
    const int b = ilog2(std::llabs(w)), d = ilog2(std::llabs(h));
    const int level = (max_exponent - (W < H ? a : c)) + std::min(a - b - 1, c - d - 1);
    return static_cast<std::int8_t>(level);
}

int Quad_index::level_for_element(const Quad_element_info& e, std::uint32_t signs) const noexcept {
    int level = max_element_level;
    for (std::uint32_t sign : {8u, 4u, 2u, 1u})
        if (signs & sign)
            level = std::min(level, level_for_sign(e, sign));
    return level;
}

// ---- nodes ---------------------------------------------------------------------------------------------

Quad_index::Node* Quad_index::make_node(Node* parent, int level, std::uint32_t position) {
    Node* n = m_nodes.push();
    n->flags = static_cast<std::uint32_t>(level & 0x1f) | ((position & 3u) << 5);
    n->parent = parent;
    return n;
}

Quad_index::Node* Quad_index::child_toward(Node* n, std::int64_t x, std::int64_t y) {
    const std::int64_t hw = (n->right - n->left) >> 1, hh = (n->bottom - n->top) >> 1;
    const int q = (x >= n->left + hw ? 1 : 0) | (y >= n->top + hh ? 2 : 0);
    if (Node* c = n->child[q])
        return c->contains(x, y) ? c : nullptr;
    const std::int64_t l = n->left + ((q & 1) ? hw : 0), t = n->top + ((q & 2) ? hh : 0);
    if (!(x >= l && x < l + hw && y >= t && y < t + hh))
        return nullptr;
    Node* c = make_node(n, n->level() + 1, static_cast<std::uint32_t>(q));
    c->left = l, c->top = t, c->right = l + hw, c->bottom = t + hh;
    n->child[q] = c;
    return c;
}

Quad_index::Node* Quad_index::descend_to(Node* from, std::int64_t x, std::int64_t y, int level) {
    Node* n = from;
    while (n && n->level() < level)
        n = child_toward(n, x, y);
    return n;
}

Quad_index::Descent Quad_index::descend_tl(Node* root, int slot, const Clipped& c, int level) {
    Path& path = m_paths[slot];
    Node* n = root;
    int depth = 0;
    if (path.root == root) {
        // The deepest remembered node, not below the level, holding the three corners a descent asks
        // about: a node that holds them holds them for every node above it, so the depth is halved.
        const auto holds = [&](const Node* p) {
            return p->contains(c.left, c.top) && p->contains(c.right, c.top) && p->contains(c.left, c.bottom);
        };
        int lo = 0, hi = std::min(path.depth - 1, level - root->level());
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (holds(path.nodes[mid]))
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo > 0 && holds(path.nodes[lo])) {
            n = path.nodes[lo];
            depth = lo;
        }
    }
    path.root = root;
    Descent d{root, root, root};
    while (true) {
        if (depth < 32)
            path.nodes[depth] = n;
        if (n->contains(c.right, c.top))
            d.tr_branch = n;
        if (n->contains(c.left, c.bottom))
            d.bl_branch = n;
        if (n->level() >= level)
            break;
        Node* next = child_toward(n, c.left, c.top);
        if (!next)
            break;
        n = next;
        ++depth;
    }
    path.depth = std::min(depth + 1, 32);
    d.tl = n;
    return d;
}

Quad_index::Node*& Quad_index::slot_holding(Node* n) noexcept {
    if (n->parent)
        return n->parent->child[n->position()];
    for (Node*& s : m_pseudo.child)
        if (s == n)
            return s;
    static Node* none = nullptr;
    none = nullptr;
    return none;
}

Quad_index::Node* Quad_index::free_node(Node* n) {
    forget_paths();
    Node* parent = n->parent;
    slot_holding(n) = nullptr;
    release_blocks(n);
    drop_line_grid(*n);
    Node* last = m_nodes.back();
    m_pMovedFrom = m_pMovedTo = nullptr;
    if (last != n) {
        slot_holding(last) = n;
        for (Node* c : last->child)
            if (c)
                c->parent = n;
        *n = *last;
        last->entries = Entry_list{};
        last->grid = 0;
        if (parent == last)
            parent = n;
        m_pMovedFrom = last;
        m_pMovedTo = n;
    }
    m_nodes.pop_back();
    return parent;
}

Quad_index::Node* Quad_index::prune_node(Node* n) {
    if (n->entries.count || n->has_child())
        return nullptr;
    Node* current = n;
    while (!current->entries.count && !current->has_child() && current->parent)
        current = free_node(current);
    return current;
}

// ---- entries -------------------------------------------------------------------------------------------

Quad_index::Entry_block* Quad_index::take_block(bool small) {
    Entry_block*& free = small ? m_pFreeSmallBlocks : m_pFreeBlocks;
    Entry_block* b = free;
    if (b)
        free = b->next;
    else if (small)
        b = ::new (static_cast<void*>(m_smallBlocks.push_default())) Entry_block;
    else
        b = ::new (static_cast<void*>(m_blocks.push_default())) Entry_block;
    b->next = nullptr;
    b->used = 0;
    b->capacity = small ? entries_per_small_block : entries_per_block;
    return b;
}

void Quad_index::release_blocks(Node* n) noexcept {
    // Blocks of freed nodes serve later nodes, so steady adding and removing holds its memory steady.
    for (Entry_block* b = n->entries.first; b;) {
        Entry_block* next = b->next;
        Entry_block*& free = b->capacity == entries_per_small_block ? m_pFreeSmallBlocks : m_pFreeBlocks;
        b->next = free;
        free = b;
        b = next;
    }
    n->entries = Entry_list{};
}

Quad_entry* Quad_index::last_entry(const Node* n) const noexcept {
    if (!n->entries.count)
        return nullptr;
    Entry_block* b = n->entries.current;
    if (b->used == 0) {
        Entry_block* p = n->entries.first;
        while (p->next != b)
            p = p->next;
        b = p;
    }
    return &b->entries[b->used - 1];
}

Quad_entry* Quad_index::add_entry(Node* n, Quad_element_info& e, Quad_entry* last) {
    mark_grid_stale(*n);
    Entry_list& list = n->entries;
    if (!list.first) {
        list.first = list.current = take_block(true);
    } else if (list.current->used == list.current->capacity) {
        if (!list.current->next)
            list.current->next = take_block(false);
        list.current = list.current->next;
    }
    Quad_entry* entry = &list.current->entries[list.current->used++];
    ++list.count;
    entry->element = &e;
    entry->rect = e.rect;
    if (e.sign_mask & (Quad_element_info::placed_point | Quad_element_info::on_pseudo_root))
        n->flags |= Node::took_unplaced_by_rect;
    const std::uint32_t p =
        static_cast<std::uint32_t>(n == &m_pseudo ? 0 : n->position()) ^ flip_of(m_nCurrentSign);
    e.sign_mask |= static_cast<std::uint8_t>(1u << p);
    if (!e.first_entry) {
        e.first_entry = entry;
        entry->next = entry;
    } else {
        if (!last) {
            last = e.first_entry;
            while (last->next != e.first_entry)
                last = last->next;
        }
        last->next = entry;
        entry->next = e.first_entry;
    }
    return entry;
}

void Quad_index::remove_entry(Node* n, Quad_entry* entry) {
    Entry_list& list = n->entries;
    Quad_entry* last = last_entry(n);
    if (!last)
        return;
    mark_grid_stale(*n);
    if (last != entry) {
        Quad_entry* before = last;
        while (before->next != last)
            before = before->next;
        before->next = entry;
        if (last->element->first_entry == last)
            last->element->first_entry = entry;
        if (m_pCursor == last)
            m_pCursor = entry;
        if (last->next == last)
            *entry = Quad_entry{last->element, entry, last->rect};
        else
            *entry = *last;
    }
    if (list.current->used == 0) {
        Entry_block* p = list.first;
        while (p->next != list.current)
            p = p->next;
        list.current = p;
    }
    --list.current->used;
    --list.count;
}

void Quad_index::remove_entry_and_prune(Node* n, Quad_entry* entry, bool& freed) {
    remove_entry(n, entry);
    if (!n->entries.count && !n->has_child() && n->parent) {
        prune_node(n);
        freed = true;
    }
}

// ---- adding --------------------------------------------------------------------------------------------

void Quad_index::place_in_tree(const Clipped& c, Node* root, int slot, int level, Quad_element_info& e) {
    m_nDeepest = std::max(m_nDeepest, level);
    const Descent d = descend_tl(root, slot, c, level);
    // The entries go into the ring in this order (top-left, top-right, bottom-left, bottom-right), which
    // a removal follows; each comes after the one added before it.
    Quad_entry* last = add_entry(d.tl, e);
    if (d.tr_branch == d.tl) {
        if (d.bl_branch == d.tl)
            return;
        if (Node* bl = descend_to(d.bl_branch, c.left, c.bottom, level))
            add_entry(bl, e, last);
        return;
    }
    if (Node* tr = descend_to(d.tr_branch, c.right, c.top, level))
        last = add_entry(tr, e, last);
    if (d.bl_branch == d.tl)
        return;
    if (Node* bl = descend_to(d.bl_branch, c.left, c.bottom, level))
        last = add_entry(bl, e, last);
    Node* from = d.bl_branch->level() < d.tr_branch->level() ? d.bl_branch : d.tr_branch;
    if (Node* br = descend_to(from, c.right, c.bottom, level))
        add_entry(br, e, last);
}

bool Quad_index::grow_root(std::uint32_t sign) {
    Node*& slot = m_pseudo.child[root_slot_of(sign)];
    Node* root = slot;
    if (!root || root->level() == 0)
        return false;
    const std::int64_t w = root->right - root->left, h = root->bottom - root->top;
    Node* parent = make_node(nullptr, root->level() - 1, 0);
    root = slot; // the push did not move records, but keep to the slot
    parent->left = (root->flags & 0x20) ? root->left - w : root->left;
    parent->right = (root->flags & 0x20) ? root->right : root->right + w;
    parent->top = (root->flags & 0x40) ? root->top - h : root->top;
    parent->bottom = (root->flags & 0x40) ? root->bottom : root->bottom + h;
    const std::int64_t pw = parent->right - parent->left, ph = parent->bottom - parent->top;
    std::uint32_t position = 0;
    if (std::llabs(parent->left) & pw)
        position |= 1;
    if (std::llabs(parent->top) & ph)
        position |= 2;
    parent->flags = static_cast<std::uint32_t>(parent->level()) | (position << 5);
    parent->child[root->position()] = root;
    root->parent = parent;
    slot = parent;
    extend_box(*parent, sign);
    return true;
}

bool Quad_index::add_element(int level, Quad_element_info& e, std::uint32_t sign) {
    m_nCurrentSign = sign;
    const Clipped c = clip_to_sign(e.rect, sign);
    Node*& slot = m_pseudo.child[root_slot_of(sign)];
    if (!slot)
        return false;
    const Quad_rect saved_box = m_box;
    Node* start = slot;
    bool grown = false;
    while (true) {
        Node* root = slot;
        if (root->contains(c.left, c.top) && root->contains(c.right, c.top) &&
            root->contains(c.left, c.bottom) && level >= root->level()) {
            // The starting root was grown over: when it held nothing it goes, with the grown nodes that
            // then hold nothing but the top one. Freeing keeps the sign's slot on the moved records.
            if (grown)
                prune_node(start);
            place_in_tree(c, slot, root_slot_of(sign), level, e);
            return true;
        }
        if (!grow_root(sign)) {
            // Undo the growth: the starting root goes back into the slot and the grown nodes are freed
            // from its parent upward.
            if (grown) {
                Node* p = start->parent;
                p->child[start->position()] = nullptr;
                start->parent = nullptr;
                slot = start;
                while (p) {
                    p = free_node(p);
                    fix(start);
                }
                slot = start;
            }
            m_box = saved_box;
            return false;
        }
        grown = true;
    }
}

int Quad_index::add_element_at_level(Quad_element_info& e, int level) {
    const std::uint32_t signs = sign_quadrants_of(e.rect);
    if (!ensure_roots(e, signs))
        return -1;
    e.level = static_cast<std::int8_t>(std::min(level, max_element_level));
    Quad_entry* ring = nullptr;
    std::uint32_t added = 0;
    for (std::uint32_t sign : {8u, 4u, 2u, 1u}) {
        if (!(signs & sign))
            continue;
        if (!add_element(e.level, e, sign)) {
            ring = e.first_entry;
            for (std::uint32_t s : {8u, 4u, 2u, 1u})
                if (added & s)
                    ring = remove_element(e, ring, s);
            e.first_entry = nullptr;
            e.sign_mask &= static_cast<std::uint8_t>(~Quad_element_info::index_bits);
            return -1;
        }
        added |= sign;
    }
    return e.level;
}

std::uint64_t Quad_index::placement_key(const Quad_rect& r) noexcept {
    // Bits of x and y interleaved, each biased so that the order runs through negative values first.
    auto spread = [](std::uint32_t v) {
        std::uint64_t x = v;
        x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
        x = (x | (x << 8)) & 0x00FF00FF00FF00FFull;
        x = (x | (x << 4)) & 0x0F0F0F0F0F0F0F0Full;
        x = (x | (x << 2)) & 0x3333333333333333ull;
        x = (x | (x << 1)) & 0x5555555555555555ull;
        return x;
    };
    const auto bias = [](std::int32_t v) { return static_cast<std::uint32_t>(v) ^ 0x80000000u; };
    return spread(bias(r.left)) | (spread(bias(r.top)) << 1);
}

void Quad_index::sort_by_key(std::vector<Quad_placement>& batch) {
    // A radix sort, least significant digit first: a batch is tens of thousands of elements, where it
    // takes a fraction of a comparison sort's time. A pass whose digit every key shares is skipped
    // (the top bits of keys in one chart's extent are alike).
    const std::size_t n = batch.size();
    if (n < 512) {
        std::stable_sort(batch.begin(), batch.end(),
                         [](const Quad_placement& a, const Quad_placement& b) { return a.key < b.key; });
        return;
    }
    constexpr int bits = 11, passes = (64 + bits - 1) / bits;
    constexpr std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::vector<std::array<std::uint32_t, std::size_t{1} << bits>> counts(passes);
    for (const Quad_placement& p : batch)
        for (int d = 0; d < passes; ++d)
            ++counts[static_cast<std::size_t>(d)][(p.key >> (d * bits)) & mask];
    std::vector<Quad_placement> other(n);
    Quad_placement* from = batch.data();
    Quad_placement* to = other.data();
    for (int d = 0; d < passes; ++d) {
        auto& c = counts[static_cast<std::size_t>(d)];
        if (c[(from[0].key >> (d * bits)) & mask] == n)
            continue;
        std::uint32_t sum = 0;
        for (std::uint32_t& x : c)
            sum += std::exchange(x, sum);
        for (std::size_t i = 0; i < n; ++i)
            to[c[(from[i].key >> (d * bits)) & mask]++] = from[i];
        std::swap(from, to);
    }
    if (from != batch.data())
        std::copy(from, from + n, batch.data());
}

int Quad_index::add_element_auto(Quad_element_info& e) {
    const std::uint32_t signs = sign_quadrants_of(e.rect);
    if (!ensure_roots(e, signs))
        return -1;
    return add_element_at_level(e, level_for_element(e, signs));
}

void Quad_index::attach_to_pseudo_root(Quad_element_info& e) {
    // The position bit is the pseudo-root's (0) in the orientation of the sign last added.
    e.level = -1;
    add_entry(&m_pseudo, e);
}

void Quad_index::remove_from_pseudo_root(Quad_element_info& e) {
    if (e.first_entry)
        remove_entry(&m_pseudo, e.first_entry);
    e.first_entry = nullptr;
    e.sign_mask &= static_cast<std::uint8_t>(~Quad_element_info::index_bits);
}

// ---- removing ------------------------------------------------------------------------------------------

Quad_entry* Quad_index::remove_element(Quad_element_info& e, Quad_entry* ring, std::uint32_t sign) {
    Node* root = m_pseudo.child[root_slot_of(sign)];
    if (!root || !ring)
        return ring;
    const Clipped c = clip_to_sign(e.rect, sign);
    const int level = e.level;
    const Descent d = descend_tl(root, root_slot_of(sign), c, level);
    m_pCursor = ring;
    auto consume = [&](Node* n, bool& freed) {
        Quad_entry* x = m_pCursor;
        if (!n || !x)
            return;
        m_pCursor = x->next;
        remove_entry_and_prune(n, x, freed);
    };
    // Decide every step before the first removal: freeing nodes moves records, so the branch nodes are
    // only followed while nothing was freed, and descents restart from the sign's root after that.
    const bool tr_own = d.tr_branch != d.tl;
    const bool bl_own = d.bl_branch != d.tl;
    const bool br_from_tr = d.tr_branch->level() <= d.bl_branch->level();
    bool freed = false;
    auto from = [&](Node* branch) { return freed ? m_pseudo.child[root_slot_of(sign)] : branch; };
    consume(d.tl, freed);
    if (!tr_own) {
        if (bl_own)
            consume(descend_to(from(d.bl_branch), c.left, c.bottom, level), freed);
    } else {
        consume(descend_to(from(d.tr_branch), c.right, c.top, level), freed);
        if (bl_own) {
            consume(descend_to(from(d.bl_branch), c.left, c.bottom, level), freed);
            consume(descend_to(from(br_from_tr ? d.tr_branch : d.bl_branch), c.right, c.bottom, level),
                    freed);
        }
    }
    Quad_entry* next = m_pCursor;
    m_pCursor = nullptr;
    return next;
}

void Quad_index::remove_placed(Quad_element_info& e) {
    if (!e.first_entry)
        return;
    if (e.sign_mask & Quad_element_info::on_pseudo_root || e.level < 0) {
        remove_from_pseudo_root(e);
        return;
    }
    const std::uint32_t signs = sign_quadrants_of(e.rect);
    Quad_entry* ring = e.first_entry;
    for (std::uint32_t sign : {8u, 4u, 2u, 1u})
        if (signs & sign)
            ring = remove_element(e, ring, sign);
    e.first_entry = nullptr;
    e.sign_mask &= static_cast<std::uint8_t>(~Quad_element_info::index_bits);
}

void Quad_index::reset() {
    forget_paths();
    m_nodes.reset();
    m_blocks.forget();
    m_smallBlocks.forget();
    m_pFreeBlocks = m_pFreeSmallBlocks = nullptr;
    m_pCursor = nullptr;
    m_nRootShape = 0;
    m_pseudo = Node{};
    m_grids.clear();
    m_freeGrids.clear();
    m_box = Quad_rect{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
}

// ---- line grids ----------------------------------------------------------------------------------------

Quad_index::Line_grid& Quad_index::line_grid_of(Node& n) {
    if (!n.grid) {
        if (!m_freeGrids.empty()) {
            n.grid = m_freeGrids.back();
            m_freeGrids.pop_back();
        } else {
            m_grids.emplace_back();
            n.grid = static_cast<std::uint32_t>(m_grids.size());
        }
        m_grids[n.grid - 1].stale = true;
    }
    Line_grid& g = m_grids[n.grid - 1];
    if (g.stale || g.outline_stamp != m_nOutlineStamp)
        build_line_grid(n, g);
    return g;
}

void Quad_index::drop_line_grid(Node& n) noexcept {
    if (!n.grid)
        return;
    Line_grid& g = m_grids[n.grid - 1];
    // The memory goes with it: a freed node's grid may have been large.
    g = Line_grid{};
    m_freeGrids.push_back(n.grid);
    n.grid = 0;
}

void Quad_index::build_line_grid(const Node& n, Line_grid& g) {
    g.stale = false;
    g.outline_stamp = m_nOutlineStamp;
    struct Line {
        Quad_rect rect;
        std::uint8_t outline;
        Quad_element_info* element;
    };
    std::vector<Line> lines;
    lines.reserve(n.entries.count);
    std::int64_t l = INT64_MAX, t = INT64_MAX, r = INT64_MIN, b = INT64_MIN;
    for (Entry_block* block = n.entries.first; block; block = block->next)
        for (std::uint32_t i = 0; i < block->used; ++i) {
            const Quad_entry& entry = block->entries[i];
            Quad_rect rect = entry.rect;
            rect.normalize();
            lines.push_back(Line{rect, entry.element->outline, entry.element});
            l = std::min<std::int64_t>(l, rect.left);
            t = std::min<std::int64_t>(t, rect.top);
            r = std::max<std::int64_t>(r, rect.right);
            b = std::max<std::int64_t>(b, rect.bottom);
        }
    const auto geometry = [](const Line& x) {
        return std::tuple{x.rect.left, x.rect.top, x.rect.right, x.rect.bottom, x.outline};
    };
    std::sort(lines.begin(), lines.end(), [&](const Line& x, const Line& y) { return geometry(x) < geometry(y); });
    g.records.clear();
    g.elements.clear();
    g.elements.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == 0 || geometry(lines[i]) != geometry(lines[i - 1]))
            g.records.push_back(Line_record{lines[i].rect, static_cast<std::uint32_t>(i), 0, 0, lines[i].outline});
        ++g.records.back().count;
        g.elements.push_back(lines[i].element);
    }
    g.starts.clear();
    g.cells.clear();
    if (g.records.empty()) {
        g.columns = g.rows = 0;
        return;
    }
    // As many cells as records, each side between 2 and 128 cells: a line crosses about a side's worth
    // of cells, and a cell then holds the few lines that pass through it.
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(g.records.size()))), 2, 128);
    g.columns = g.rows = side;
    g.left = l;
    g.top = t;
    g.cell_width = std::max<std::int64_t>((r - l) / side + 1, 1);
    g.cell_height = std::max<std::int64_t>((b - t) / side + 1, 1);
    const auto column = [&](std::int64_t x) {
        return static_cast<int>(std::clamp<std::int64_t>((x - g.left) / g.cell_width, 0, g.columns - 1));
    };
    const auto row = [&](std::int64_t y) {
        return static_cast<int>(std::clamp<std::int64_t>((y - g.top) / g.cell_height, 0, g.rows - 1));
    };
    // Each record's cells: for a known line, in every column it crosses, the rows of its height there
    // (a unit more each way for the rounding); else every cell of its rectangle. Two passes, counting
    // and then filing, over the same walk.
    std::vector<std::uint32_t>& starts = g.starts;
    starts.assign(static_cast<std::size_t>(side) * side + 1, 0);
    const auto walk = [&](const Line_record& rec, auto&& file) {
        const Quad_rect& e = rec.rect;
        const int c0 = column(e.left), c1 = column(e.right);
        if (rec.outline == Quad_element_info::outline_unknown || e.left == e.right) {
            const int r0 = row(e.top), r1 = row(e.bottom);
            for (int cl = c0; cl <= c1; ++cl)
                for (int rw = r0; rw <= r1; ++rw)
                    file(static_cast<std::size_t>(rw) * side + cl);
            return;
        }
        const bool falling = rec.outline == Quad_element_info::outline_falling;
        const double x0 = e.left, dx = static_cast<double>(e.right) - e.left;
        const double y0 = falling ? e.top : e.bottom;
        const double dy = falling ? static_cast<double>(e.bottom) - e.top : static_cast<double>(e.top) - e.bottom;
        for (int cl = c0; cl <= c1; ++cl) {
            const double xa = std::max<double>(e.left, static_cast<double>(g.left + g.cell_width * cl));
            const double xb = std::min<double>(e.right, static_cast<double>(g.left + g.cell_width * (cl + 1)));
            const double ya = y0 + dy * (xa - x0) / dx, yb = y0 + dy * (xb - x0) / dx;
            const auto lo = static_cast<std::int64_t>(std::floor(std::min(ya, yb))) - 1;
            const auto hi = static_cast<std::int64_t>(std::ceil(std::max(ya, yb))) + 1;
            const int r0 = row(std::max<std::int64_t>(lo, e.top)), r1 = row(std::min<std::int64_t>(hi, e.bottom));
            for (int rw = r0; rw <= r1; ++rw)
                file(static_cast<std::size_t>(rw) * side + cl);
        }
    };
    for (const Line_record& rec : g.records)
        walk(rec, [&](std::size_t cell) { ++starts[cell + 1]; });
    for (std::size_t i = 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];
    g.cells.resize(starts.back());
    std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
    for (std::uint32_t k = 0; k < g.records.size(); ++k)
        walk(g.records[k], [&](std::size_t cell) { g.cells[next[cell]++] = k; });
}

// ---- checking ------------------------------------------------------------------------------------------

std::string Quad_index::check_node(const Node* n, const Node* parent) const {
    std::ostringstream out;
    if (n->parent != parent)
        return "parent link broken";
    if (parent) {
        if (n->level() != parent->level() + 1)
            return "child level is not its parent's plus one";
        const std::int64_t hw = (parent->right - parent->left) / 2, hh = (parent->bottom - parent->top) / 2;
        const int q = n->position();
        if (parent->child[q] != n)
            return "position does not match the parent's slot";
        if (n->left != parent->left + ((q & 1) ? hw : 0) || n->top != parent->top + ((q & 2) ? hh : 0) ||
            n->right - n->left != hw || n->bottom - n->top != hh)
            return "child is not a quarter of its parent";
        if (!n->entries.count && !n->has_child())
            return "empty non-root node";
    }
    std::uint32_t counted = 0;
    for (Entry_block* b = n->entries.first; b; b = b->next) {
        if (b->used > b->capacity)
            return "entry block holds more than its room";
        counted += b->used;
    }
    if (counted != n->entries.count)
        return "entry count";
    int children = 0;
    for (const Node* c : n->child)
        if (c) {
            ++children;
            std::string fault = check_node(c, n);
            if (!fault.empty())
                return fault;
        }
    (void)children;
    return {};
}

std::string Quad_index::check_invariants() const {
    std::size_t reachable = 0;
    for (const Node* root : m_pseudo.child) {
        if (!root)
            continue;
        if (root->parent)
            return "root with a parent";
        std::string fault = check_node(root, nullptr);
        if (!fault.empty())
            return fault;
        std::vector<const Node*> stack{root};
        while (!stack.empty()) {
            const Node* n = stack.back();
            stack.pop_back();
            ++reachable;
            for (const Node* c : n->child)
                if (c)
                    stack.push_back(c);
        }
    }
    if (reachable != m_nodes.size())
        return "node stack is not dense: " + std::to_string(m_nodes.size()) + " records, " +
               std::to_string(reachable) + " reachable";
    // Every entry's ring is closed and every entry of a ring names the ring's element.
    std::string fault;
    for_each_entry([&](const Node&, const Quad_entry& entry) {
        if (!fault.empty())
            return;
        const Quad_element_info* e = entry.element;
        if (!e->first_entry) {
            fault = "entry of an element without a ring";
            return;
        }
        if (!(entry.rect == e->rect)) {
            fault = "entry keeps another rectangle than its element's";
            return;
        }
        int steps = 0;
        const Quad_entry* p = e->first_entry;
        bool found = false;
        do {
            if (p->element != e) {
                fault = "ring entry names another element";
                return;
            }
            found = found || p == &entry;
            p = p->next;
            if (++steps > 64) {
                fault = "ring does not close";
                return;
            }
        } while (p != e->first_entry);
        if (!found)
            fault = "entry outside its element's ring";
    });
    return fault;
}

bool outline_meets(const Quad_element_info& element, const Quad_rect& r) noexcept {
    return outline_meets(element.rect, element.outline, r);
}

bool outline_meets(const Quad_rect& e, std::uint8_t outline, const Quad_rect& r) noexcept {
    if (outline == Quad_element_info::outline_unknown)
        return true;
    if (e.right < r.left || e.left > r.right || e.bottom < r.top || e.top > r.bottom)
        return false;
    // The line from a to b meets the rectangle its box meets unless all four corners lie on one side:
    // in 64 bits when every difference stays below 2^31 (a spot near the line), else in 128.
    const bool falling = outline == Quad_element_info::outline_falling;
    const std::int64_t ax = e.left, ay = falling ? e.top : e.bottom;
    const std::int64_t dx = std::int64_t{e.right} - e.left,
                       dy = falling ? std::int64_t{e.bottom} - e.top : std::int64_t{e.top} - e.bottom;
    constexpr std::int64_t small = std::int64_t{1} << 31;
    const auto fits = [&](std::int64_t v) { return v > -small && v < small; };
    const bool narrow = fits(dx) && fits(dy) && fits(r.left - ax) && fits(r.right - ax) && fits(r.top - ay) &&
                        fits(r.bottom - ay);
    int above = 0, below = 0;
    for (const auto& [x, y] : {std::pair{r.left, r.top}, std::pair{r.right, r.top},
                               std::pair{r.left, r.bottom}, std::pair{r.right, r.bottom}}) {
        if (narrow) {
            const std::int64_t side = dx * (y - ay) - dy * (x - ax);
            above += side > 0;
            below += side < 0;
        } else {
            const __int128 side = __int128{dx} * (y - ay) - __int128{dy} * (x - ax);
            above += side > 0;
            below += side < 0;
        }
    }
    return above < 4 && below < 4;
}
