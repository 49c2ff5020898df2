// The spatial index of a chart: which chart elements lie near a place, in the chart's data units.
// The plane is split by sign into four quadrants, each with a region tree of its own whose coordinates
// are mirrored to non-negative values. Nodes are power-of-two rectangles aligned on their size; a node's
// level is 30 minus the exponent of its smaller side, and each element sits at one level chosen from
// its size, so it has one to four entries per quadrant (its corners' nodes), linked in a ring. Node
// records stay dense (a freed record is refilled from the end), so node addresses change on removals.
// Elements that are not placed by position hang on the pseudo-root.
#pragma once

#include "vqcore/block_stack.h"
#include "vqkernel/qItem.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CShape;
struct Quad_element_info;

// A rectangle of data units: [left, right) x [top, bottom).
struct Quad_rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Quad_rect&) const = default;
    void normalize() noexcept;
};

// What the chart keeps of a shape: its row's item, order, style and (not owned) shape.
struct Shape_info {
    qItemPtr item;
    std::int32_t z_order = 0;
    std::int32_t item_value = 0;
    std::int32_t template_key = 0;
    std::int32_t layer = 0;
    // Owned by its shape manager; the element only refers to it.
    CShape* shape = nullptr;
    // Stable handles (see the chart's element pool): the parent row's element and this element.
    std::uint32_t parent = 0;
    std::uint32_t self = 0;
};

struct Quad_entry {
    Quad_element_info* element;
    Quad_entry* next; // the next entry of the same element (a ring)
    // The element's rectangle as placed (an element is taken out before its rectangle changes): a query
    // for a small spot skips the many entries of large nodes without reaching for their elements.
    Quad_rect rect;
};

struct Quad_element_info {
    enum : std::uint8_t {
        index_bits = 0x0f,
        placed_point = 0x10,
        placed_rect = 0x20,
        on_pseudo_root = 0x40,
        registered_shape = 0x80,
    };
    // draw_shape_on_demand: the element's shape is made only while it is hit, chosen or dragged (the
    // collection tool's shape_of; the tool paints the element without it); draw_shown: the last paint
    // drew its shape.
    enum : std::uint8_t {
        draw_selected = 0x1,
        draw_verify_pending = 0x2,
        draw_shape_on_demand = 0x4,
        draw_shown = 0x8,
    };

    Quad_rect rect;
    Quad_entry* first_entry = nullptr;
    Shape_info info;
    std::uint8_t sign_mask = 0; // bits 0-3 the index's, 4-7 the owner's
    std::int8_t level = -1;
    std::uint8_t draw_flags = 0;
    // What the element's shape draws of its rectangle, when its owner knows: a line from corner to
    // corner. A hit test passes over an element whose line misses the spot without asking the shape.
    enum : std::uint8_t {
        outline_unknown = 0,
        outline_falling = 1, // (left, top) to (right, bottom)
        outline_rising = 2,  // (left, bottom) to (right, top)
    };
    std::uint8_t outline = outline_unknown;
    // The query that last reported the element (de-duplicates elements with several entries).
    std::uint32_t query_mark = 0;
};

// Whether the element's outline meets the rectangle (both in data units, the rectangle's edges inside);
// true for an outline that is not known.
bool outline_meets(const Quad_element_info& element, const Quad_rect& r) noexcept;
// The same for an element's rectangle and outline kept elsewhere.
bool outline_meets(const Quad_rect& element, std::uint8_t outline, const Quad_rect& r) noexcept;

// One element of a batch placed at once; the owner's way of placing it (status, level) travels along.
struct Quad_placement {
    std::uint64_t key = 0;
    Quad_element_info* element = nullptr;
    std::int32_t status = 0;
    std::int32_t level = -1;
};

class Quad_index {
public:
    static constexpr int max_element_level = 28;
    static constexpr int max_exponent = 30;
    // A node's entries live in a chain of blocks. Most nodes hold one or two entries, while a node of
    // large elements may hold dozens: a node's first block is small, the ones after it are large.
    static constexpr int entries_per_small_block = 2;
    static constexpr int entries_per_block = 16;

    // The header comes first, so a node of few entries touches one cache line of its block; the entries
    // past `used` are never read and are left uncleared. A block holds `capacity` entries after it.
    struct Entry_block {
        Entry_block* next;
        std::uint32_t used;
        std::uint32_t capacity;
        Quad_entry entries[];
    };
    struct Entry_list {
        Entry_block* first = nullptr;
        Entry_block* current = nullptr;
        std::uint32_t count = 0;
    };
    // A node: level in bits 0-4 of flags, position in its parent in bits 5 (right half) and 6 (lower
    // half), bit 7 once it took an entry of an element not placed by its rectangle (a point, or one
    // hanging on the pseudo-root). Rectangles are in the tree's mirrored coordinates, 64-bit as 2^31
    // itself is reached.
    struct Node {
        std::uint32_t flags = 0;
        // The node's line grid (see Line_grid), one past its place in the index's list; 0 for none.
        std::uint32_t grid = 0;
        std::int64_t left = 0, top = 0, right = 0, bottom = 0;
        Node* parent = nullptr;
        Node* child[4] = {nullptr, nullptr, nullptr, nullptr};
        Entry_list entries;
        static constexpr std::uint32_t took_unplaced_by_rect = 0x80;
        int level() const noexcept { return static_cast<int>(flags & 0x1f); }
        int position() const noexcept { return static_cast<int>((flags >> 5) & 3); }
        bool contains(std::int64_t x, std::int64_t y) const noexcept {
            return x >= left && x < right && y >= top && y < bottom;
        }
        bool has_child() const noexcept { return child[0] || child[1] || child[2] || child[3]; }
    };
    struct Clipped {
        std::int64_t left, top, right, bottom;
    };

    explicit Quad_index(const Quad_rect& extent);
    ~Quad_index();
    Quad_index(const Quad_index&) = delete;
    Quad_index& operator=(const Quad_index&) = delete;

    // Inline: every placement and query goes through these.
    static std::uint32_t sign_quadrants_of(const Quad_rect& r) noexcept;
    static Clipped clip_to_sign(const Quad_rect& r, std::uint32_t sign) noexcept;
    static int root_slot_of(std::uint32_t sign) noexcept {
        return sign == 1 ? 3 : sign == 2 ? 2 : sign == 4 ? 1 : 0;
    }

    bool ensure_roots(const Quad_element_info& e, std::uint32_t signs);
    bool ensure_root(const Quad_element_info& e, std::uint32_t sign);
    int level_for_element(const Quad_element_info& e, std::uint32_t signs) const noexcept;
    int level_for_sign(const Quad_element_info& e, std::uint32_t sign) const noexcept;
    bool add_element(int level, Quad_element_info& e, std::uint32_t sign);
    int add_element_at_level(Quad_element_info& e, int level);
    int add_element_auto(Quad_element_info& e);
    // Many elements placed at once (a chart's build) go in the order of this key: their top-left corners
    // along a Z curve. Consecutive placements then walk the same nodes, and the nodes made for them lie
    // together in the node stack, instead of every placement reaching into memory at random.
    static std::uint64_t placement_key(const Quad_rect& r) noexcept;
    // Places a batch in placement_key order through `place(const Quad_placement&)`, reaching for the
    // elements a few places ahead so their memory arrives while the current one goes in.
    template <class Place> static void place_batch(std::vector<Quad_placement>& batch, Place&& place);
    // Orders a batch by key, equal keys in their given order.
    static void sort_by_key(std::vector<Quad_placement>& batch);
    Quad_entry* remove_element(Quad_element_info& e, Quad_entry* ring, std::uint32_t sign);
    // Takes a placed element wholly out (every sign, 8, 4, 2, 1), or off the pseudo-root.
    void remove_placed(Quad_element_info& e);
    void attach_to_pseudo_root(Quad_element_info& e);
    // Takes the entry out of the pseudo-root's list.
    void remove_from_pseudo_root(Quad_element_info& e);
    void reset();
    bool init_roots(const Quad_rect& extent);

    // Every element whose entries lie in nodes meeting the rectangle (data units), each once, then the
    // pseudo-root's elements. The visitor takes a Quad_element_info&.
    template <class Visit> void query(const Quad_rect& area, Visit&& visit);
    // The same, but only the elements whose own rectangle meets the area (edges included), and the
    // pseudo-root's elements.
    template <class Visit> void query_meeting(const Quad_rect& area, Visit&& visit);
    // What query reports, less the elements placed by their rectangle (neither a point nor on the
    // pseudo-root) whose rectangle misses `near` (edges included): those are passed over by their
    // entries alone, without reaching for the element.
    template <class Visit> void query_near(const Quad_rect& area, const Quad_rect& near, Visit&& visit);
    // The elements whose rectangle meets the area and whose outline meets `line_area` (outline_meets),
    // each once, then the pseudo-root's elements unasked. A node of many entries answers from its line
    // grid, so a spot under many long lines costs the lines that pass near it, not every line of the
    // node, and no element is reached for before its line is known to pass near.
    template <class Visit>
    void query_lines_near(const Quad_rect& area, const Quad_rect& line_area, Visit&& visit);
    // The owner changed the outline of placed elements: the line grids are made again when next asked.
    void outlines_changed() noexcept { ++m_nOutlineStamp; }
    // Nodes of at least this many entries answer query_lines_near from a grid.
    static constexpr std::uint32_t line_grid_entries = 48;
    std::size_t line_grid_count() const noexcept { return m_grids.size() - m_freeGrids.size(); }

    // Bookkeeping.
    std::size_t node_count() const noexcept { return m_nodes.size(); }
    int deepest_level() const noexcept { return m_nDeepest; }
    std::uint32_t main_sign() const noexcept { return m_nMainSign; }
    const Node* root(std::uint32_t sign) const noexcept { return m_pseudo.child[root_slot_of(sign)]; }
    const Node& pseudo_root() const noexcept { return m_pseudo; }
    Quad_rect bounding_box() const noexcept { return m_box; }
    std::size_t memory_bytes() const noexcept {
        return m_nodes.memory_bytes() + m_blocks.memory_bytes() + m_smallBlocks.memory_bytes();
    }
    // Every entry of every node (and the pseudo-root) for the checker: node, entry.
    template <class F> void for_each_entry(F&& f) const;
    // Empty when sound, else the first fault: quarters, levels, no empty non-root node, dense node
    // stack, rings consistent.
    std::string check_invariants() const;

private:
    // Inline (defined in the source, used only there): a placement's descents go through these.
    inline Node* make_node(Node* parent, int level, std::uint32_t position);
    inline Node* child_toward(Node* n, std::int64_t x, std::int64_t y);
    inline Node* descend_to(Node* from, std::int64_t x, std::int64_t y, int level);
    struct Descent {
        Node* tl;
        Node* tr_branch;
        Node* bl_branch;
    };
    // From the sign's root (in root slot `slot`) toward the top-left corner down to the level.
    inline Descent descend_tl(Node* root, int slot, const Clipped& c, int level);
    inline void place_in_tree(const Clipped& c, Node* root, int slot, int level, Quad_element_info& e);
    bool grow_root(std::uint32_t sign);
    int root_rect_for(const Clipped& c, std::uint32_t sign, Clipped& out, std::uint32_t& position);
    bool make_root(const Clipped& c, std::uint32_t sign);
    void extend_box(const Node& root, std::uint32_t sign) noexcept;
    Node* free_node(Node* n);
    Node* prune_node(Node* n);
    // Adds the element's entry to the node, at the end of its ring. `last`, when given, is the ring's
    // last entry (the entry added just before), which spares the walk around the ring. The new entry.
    inline Quad_entry* add_entry(Node* n, Quad_element_info& e, Quad_entry* last = nullptr);
    void remove_entry(Node* n, Quad_entry* entry);
    void remove_entry_and_prune(Node* n, Quad_entry* entry, bool& freed);
    Quad_entry* last_entry(const Node* n) const noexcept;
    inline Entry_block* take_block(bool small);
    void release_blocks(Node* n) noexcept;
    Node*& slot_holding(Node* n) noexcept;
    void fix(Node*& p) const noexcept {
        if (p == m_pMovedFrom)
            p = m_pMovedTo;
    }
    static void apply_elongation_limit(Clipped& c) noexcept;
    std::string check_node(const Node* n, const Node* parent) const;
    template <class Visit> void walk_query(const Quad_rect& area, bool meeting, Visit& visit);
    // Every node of the four sign quadrants whose square the area may reach, each once.
    template <class At> void for_each_node_near(const Quad_rect& area, At&& at);

    // A node's entries as copies, filed by the cells of a grid over their rectangles that each entry's
    // line (its rectangle, when its outline is not known) crosses, edges included. Entries of the same
    // rectangle and outline share a record (lines stacked at one place are asked about once). Made when
    // a query first asks a node of many entries, again after the node's entries or the outlines changed.
    struct Line_record {
        Quad_rect rect;
        std::uint32_t first; // into elements
        std::uint32_t count;
        std::uint32_t mark;
        std::uint8_t outline;
    };
    struct Line_grid {
        bool stale = true;
        std::uint32_t outline_stamp = 0;
        int columns = 0, rows = 0;
        std::int64_t left = 0, top = 0, cell_width = 1, cell_height = 1;
        std::vector<Line_record> records;
        std::vector<Quad_element_info*> elements;
        std::vector<std::uint32_t> starts; // per cell, into cells; one more at the end
        std::vector<std::uint32_t> cells;
        std::uint32_t mark = 0;
    };
    Line_grid& line_grid_of(Node& n);
    void build_line_grid(const Node& n, Line_grid& g);
    void drop_line_grid(Node& n) noexcept;
    void mark_grid_stale(const Node& n) noexcept {
        if (n.grid)
            m_grids[n.grid - 1].stale = true;
    }
    std::vector<Line_grid> m_grids;
    std::vector<std::uint32_t> m_freeGrids;
    std::uint32_t m_nOutlineStamp = 0;

    // Before the stacks: it outlives them. A chart built again reuses the slabs of the one it replaces.
    Block_stack_slab_allocator m_allocator;
    Block_stack<Node> m_nodes{512, &m_allocator};
    template <int N> struct Block_storage {
        alignas(Entry_block) std::byte bytes[sizeof(Entry_block) + N * sizeof(Quad_entry)];
    };
    Block_stack<Block_storage<entries_per_block>> m_blocks{64, &m_allocator};
    Block_stack<Block_storage<entries_per_small_block>> m_smallBlocks{512, &m_allocator};
    Entry_block* m_pFreeBlocks = nullptr;
    Entry_block* m_pFreeSmallBlocks = nullptr;
    Node m_pseudo;
    Quad_rect m_box;
    std::uint32_t m_nCurrentSign = 1;
    Quad_entry* m_pCursor = nullptr;
    std::uint8_t m_nRootShape = 0;
    std::uint32_t m_nMainSign = 1;
    int m_nDeepest = 0;
    // The last record that free_node moved, so callers can follow pointers they hold.
    Node* m_pMovedFrom = nullptr;
    Node* m_pMovedTo = nullptr;
    std::uint32_t m_nQueryMark = 0;
    // The top-left path of the last descent in each root slot, node by depth below the root: a batch in
    // placement order descends mostly where the one before it did, so a descent starts from the deepest
    // node of that path that holds the new corners. Forgotten whenever records move or roots change.
    struct Path {
        const Node* root = nullptr;
        int depth = 0;
        Node* nodes[32];
    };
    Path m_paths[4];
    void forget_paths() noexcept {
        for (Path& p : m_paths)
            p.root = nullptr;
    }
};

namespace quad_index_detail {
// The sign quadrant of a point: 1 for x, y >= 0, 2 for a negative x, 4 for a negative y, 8 for both.
inline std::uint32_t sign_of(bool x_negative, bool y_negative) noexcept {
    if (x_negative)
        return y_negative ? 8u : 2u;
    return y_negative ? 4u : 1u;
}
} // namespace quad_index_detail

inline std::uint32_t Quad_index::sign_quadrants_of(const Quad_rect& r) noexcept {
    using quad_index_detail::sign_of;
    std::uint32_t mask = sign_of(r.left < 0, r.top < 0);
    if (r.right != r.left)
        mask |= sign_of(r.right <= 0, r.top < 0);
    if (r.bottom != r.top)
        mask |= sign_of(r.left < 0, r.bottom <= 0);
    if (r.right != r.left && r.bottom != r.top)
        mask |= sign_of(r.right <= 0, r.bottom <= 0);
    return mask;
}

inline Quad_index::Clipped Quad_index::clip_to_sign(const Quad_rect& r, std::uint32_t sign) noexcept {
    const bool x_neg = sign == 2 || sign == 8;
    const bool y_neg = sign == 4 || sign == 8;
    // Clipped to the quadrant's side of each axis, then mirrored to non-negative values.
    auto cx = [&](std::int64_t v) {
        return x_neg ? -std::min<std::int64_t>(v, 0) : std::max<std::int64_t>(v, 0);
    };
    auto cy = [&](std::int64_t v) {
        return y_neg ? -std::min<std::int64_t>(v, 0) : std::max<std::int64_t>(v, 0);
    };
    std::int64_t l = cx(r.left), rt = cx(r.right), t = cy(r.top), b = cy(r.bottom);
    if (l > rt)
        std::swap(l, rt);
    if (t > b)
        std::swap(t, b);
    return Clipped{l, t, rt, b};
}

template <class F> void Quad_index::for_each_entry(F&& f) const {
    auto walk_list = [&](const Node& n) {
        for (Entry_block* b = n.entries.first; b; b = b->next)
            for (std::uint32_t i = 0; i < b->used; ++i)
                f(n, b->entries[i]);
    };
    walk_list(m_pseudo);
    m_nodes.for_each([&](const Node& n) { walk_list(n); });
}

template <class Place> void Quad_index::place_batch(std::vector<Quad_placement>& batch, Place&& place) {
    for (Quad_placement& p : batch)
        p.key = placement_key(p.element->rect);
    sort_by_key(batch);
    constexpr std::size_t ahead = 8;
    for (std::size_t i = 0; i < batch.size(); ++i) {
        if (i + ahead < batch.size()) {
            // An element spans two cache lines: its rectangle and ring, then its flags.
            const auto* e = reinterpret_cast<const char*>(batch[i + ahead].element);
            __builtin_prefetch(e, 1);
            __builtin_prefetch(e + sizeof(Quad_element_info) - 1, 1);
        }
        place(static_cast<const Quad_placement&>(batch[i]));
    }
}

template <class Visit> void Quad_index::query(const Quad_rect& area, Visit&& visit) {
    walk_query(area, false, visit);
}

template <class Visit> void Quad_index::query_meeting(const Quad_rect& area, Visit&& visit) {
    walk_query(area, true, visit);
}

template <class Visit>
void Quad_index::query_lines_near(const Quad_rect& area, const Quad_rect& line_area, Visit&& visit) {
    if (++m_nQueryMark == 0)
        ++m_nQueryMark;
    const std::uint32_t mark = m_nQueryMark;
    auto meets = [&](const Quad_rect& r) {
        return !(r.right < area.left || r.left > area.right || r.bottom < area.top || r.top > area.bottom);
    };
    auto report = [&](Quad_element_info* e) {
        if (e->query_mark != mark) {
            e->query_mark = mark;
            visit(*e);
        }
    };
    for_each_node_near(area, [&](Node* n) {
        if (n->entries.count >= line_grid_entries) {
            Line_grid& g = line_grid_of(*n);
            if (++g.mark == 0)
                ++g.mark;
            const auto column = [&](std::int64_t x) {
                return static_cast<int>(
                    std::clamp<std::int64_t>((x - g.left) / g.cell_width, 0, g.columns - 1));
            };
            const auto row = [&](std::int64_t y) {
                return static_cast<int>(std::clamp<std::int64_t>((y - g.top) / g.cell_height, 0, g.rows - 1));
            };
            const std::int64_t right = g.left + g.cell_width * g.columns,
                               bottom = g.top + g.cell_height * g.rows;
            if (!g.records.empty() && line_area.right >= g.left && line_area.left <= right &&
                line_area.bottom >= g.top && line_area.top <= bottom) {
                const int c0 = column(line_area.left), c1 = column(line_area.right);
                const int r0 = row(line_area.top), r1 = row(line_area.bottom);
                for (int rw = r0; rw <= r1; ++rw)
                    for (int cl = c0; cl <= c1; ++cl) {
                        const std::size_t cell = static_cast<std::size_t>(rw) * g.columns + cl;
                        for (std::uint32_t i = g.starts[cell]; i < g.starts[cell + 1]; ++i) {
                            Line_record& rec = g.records[g.cells[i]];
                            if (rec.mark == g.mark)
                                continue;
                            rec.mark = g.mark;
                            if (meets(rec.rect) && outline_meets(rec.rect, rec.outline, line_area))
                                for (std::uint32_t k = 0; k < rec.count; ++k)
                                    report(g.elements[rec.first + k]);
                        }
                    }
            }
        } else {
            for (Entry_block* b = n->entries.first; b; b = b->next)
                for (std::uint32_t i = 0; i < b->used; ++i) {
                    const Quad_entry& entry = b->entries[i];
                    if (!meets(entry.rect))
                        continue;
                    Quad_element_info* e = entry.element;
                    if (e->query_mark != mark && outline_meets(*e, line_area))
                        report(e);
                }
        }
    });
    for (Entry_block* b = m_pseudo.entries.first; b; b = b->next)
        for (std::uint32_t i = 0; i < b->used; ++i)
            report(b->entries[i].element);
}

template <class Visit>
void Quad_index::query_near(const Quad_rect& area, const Quad_rect& near, Visit&& visit) {
    if (++m_nQueryMark == 0)
        ++m_nQueryMark;
    const std::uint32_t mark = m_nQueryMark;
    constexpr std::uint8_t not_by_rect = Quad_element_info::placed_point | Quad_element_info::on_pseudo_root;
    auto report = [&](Quad_element_info* e) {
        if (e->query_mark != mark) {
            e->query_mark = mark;
            visit(*e);
        }
    };
    auto misses = [&](const Quad_rect& r) {
        return r.right < near.left || r.left > near.right || r.bottom < near.top || r.top > near.bottom;
    };
    for_each_node_near(area, [&](Node* n) {
        const bool any_by_point = (n->flags & Node::took_unplaced_by_rect) != 0;
        for (Entry_block* b = n->entries.first; b; b = b->next)
            for (std::uint32_t i = 0; i < b->used; ++i) {
                // The elements a few entries on are asked for while this one is looked at.
                constexpr std::uint32_t ahead = 4;
                if (i + ahead < b->used && !misses(b->entries[i + ahead].rect)) {
                    const auto* e = reinterpret_cast<const char*>(b->entries[i + ahead].element);
                    __builtin_prefetch(e);
                    __builtin_prefetch(e + sizeof(Quad_element_info) - 1);
                }
                const Quad_entry& entry = b->entries[i];
                if (misses(entry.rect)) {
                    // Only an element that is not placed by its rectangle is drawn from afar.
                    if (!any_by_point || !(entry.element->sign_mask & not_by_rect))
                        continue;
                }
                report(entry.element);
            }
    });
    for (Entry_block* b = m_pseudo.entries.first; b; b = b->next)
        for (std::uint32_t i = 0; i < b->used; ++i)
            report(b->entries[i].element);
}

template <class Visit> void Quad_index::walk_query(const Quad_rect& area, bool meeting, Visit& visit) {
    if (++m_nQueryMark == 0)
        ++m_nQueryMark;
    const std::uint32_t mark = m_nQueryMark;
    auto report_all = [&](const Node& n) {
        for (Entry_block* b = n.entries.first; b; b = b->next)
            for (std::uint32_t i = 0; i < b->used; ++i) {
                Quad_element_info* e = b->entries[i].element;
                if (e->query_mark != mark) {
                    e->query_mark = mark;
                    visit(*e);
                }
            }
    };
    auto report = [&](const Node& n) {
        if (!meeting) {
            report_all(n);
            return;
        }
        for (Entry_block* b = n.entries.first; b; b = b->next)
            for (std::uint32_t i = 0; i < b->used; ++i) {
                const Quad_entry& entry = b->entries[i];
                const Quad_rect& r = entry.rect;
                if (r.right < area.left || r.left > area.right || r.bottom < area.top || r.top > area.bottom)
                    continue;
                Quad_element_info* e = entry.element;
                if (e->query_mark != mark) {
                    e->query_mark = mark;
                    visit(*e);
                }
            }
    };
    for_each_node_near(area, [&](Node* n) { report(*n); });
    report_all(m_pseudo);
}

template <class At> void Quad_index::for_each_node_near(const Quad_rect& area, At&& at) {
    const std::uint32_t signs = sign_quadrants_of(area);
    Node* stack[32 * 4];
    for (std::uint32_t sign : {8u, 4u, 2u, 1u}) {
        if (!(signs & sign))
            continue;
        Node* root = m_pseudo.child[root_slot_of(sign)];
        if (!root)
            continue;
        // Mirrored, and one unit wider each way: the mirror of a half-open edge is the other edge.
        const Clipped c = clip_to_sign(area, sign);
        int top = 0;
        stack[top++] = root;
        while (top) {
            Node* n = stack[--top];
            if (n->right <= c.left - 1 || n->left > c.right + 1 || n->bottom <= c.top - 1 ||
                n->top > c.bottom + 1)
                continue;
            at(n);
            for (Node* ch : n->child)
                if (ch)
                    stack[top++] = ch;
        }
    }
}
