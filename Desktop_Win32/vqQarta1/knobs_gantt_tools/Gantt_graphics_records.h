// The graphics records of a Gantt sheet's rows: each item shown gets a stamp the first time, and its
// bar is kept with the stamp of the row it lies in. A bar is placed in a chart while its row shows,
// retired (taken out of the chart, kept here) when the row leaves, and placed again when it comes
// back; the chart's tools and selector find rows by the stamps. The retired bars are all kept for
// reuse unless a limit is given: then only the bars retired last are kept, an older one is deleted,
// and its row gets a new bar when it shows again, made from what the data says then as a woken one is.
#pragma once

#include "vqkernel/dataset/tree_data_iterator.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CShape;
class CShapeManager;
class Graphics_container;
class Shape_adapter;
struct Tree_data_item;

// What the Gantt knobs and tools read of a row's entry: the kinds of rows and the bits of its display
// flags (the kernel's own bits of the entry are named in its record).
namespace gantt_entry {
// Row kinds.
enum : std::uint8_t {
    row_kind_task = 0,
    row_kind_group = 1,
    row_kind_baseline = 2,
    row_kind_no_graphics = 3,
    row_kind_marker = 4,
    row_kind_summary = 6,
    row_kind_link_start = 100,
    row_kind_link_end = 200,
};
// Display flags.
enum : std::uint16_t {
    display_links_to_collapse = 0x1,
    display_expanded = 0x2,
    display_no_graphics = 0x10, // skipped: the row carries no graphics
    display_hidden = 0x800,
};
// Rows that show a task's bar: tasks, groups and summaries.
constexpr bool is_task_like(std::uint8_t kind) noexcept {
    return kind == row_kind_task || kind == row_kind_group || kind == row_kind_summary;
}
constexpr bool is_link_row(std::uint8_t kind) noexcept {
    return kind == row_kind_link_start || kind == row_kind_link_end;
}
} // namespace gantt_entry

// What a row's memo owns of its drawing, each level deleted through its own virtual destructor.
struct Extra_graphics_info : Tree_graphic_item_memo::Part {
    ~Extra_graphics_info() override = default;
};
struct Tree_item_graphics_info : Extra_graphics_info {
    ~Tree_item_graphics_info() override = default;
};

// A row's graphics information: its stamps and its one shape, or the shape adapter that shows the row
// item's shapes (`extra`). A shape in a drawing is the drawing's; out of one, it is kept here. Deleting
// the information deletes both, wherever the shape is.
struct Tree_activity_graphics_info : Tree_item_graphics_info {
    Tree_activity_graphics_info() = default;
    ~Tree_activity_graphics_info() override;
    Tree_activity_graphics_info(const Tree_activity_graphics_info&) = delete;
    Tree_activity_graphics_info& operator=(const Tree_activity_graphics_info&) = delete;

    // The drawing the shape is in now (null: none, or it went).
    Graphics_container* placed_in() const noexcept;
    // Puts the shape into the drawing (out of the one it was in first), and takes it out, keeping it.
    void place(Graphics_container& container);
    void take_out();

    Tree_graphic_item_memo* memo = nullptr; // the memo holding it; not owned, null for a link's
    std::uint32_t stamp = 0;
    CShape* shape = nullptr;
    std::unique_ptr<CShape> kept; // the shape while it is in no drawing
    Graphics_container* container = nullptr;
    std::unique_ptr<Shape_adapter> extra;
    std::uint32_t row_stamp = 0; // the hosting row's stamp (for a link: its start task's row)
    std::uint32_t end_stamp = 0; // for a link: its end task's row; 0 otherwise
};

// The stamp of the entry's graphics information: 0 when the entry has no memo among these, or its memo
// has no graphics information.
std::uint32_t stamp_of_entry(const Tree_data_memos& memos, const Tree_data_item& entry) noexcept;

// The stamps of an item shown: what its row keeps as long as the records live.
struct Gantt_graphics_info {
    std::uint32_t item = 0;
    std::uint32_t stamp = 0;     // its own, never 0
    std::uint32_t row_stamp = 0; // the row its bar lies in (for a link: its start task's row)
    std::uint32_t end_stamp = 0; // for a link: its end task's row; 0 otherwise
};

// The bar of an item while it is placed or retired; an item without one has no such record.
struct Gantt_bar_record {
    std::uint32_t item = 0;
    // Where the bar is placed now (null: retired); the manager owns it there.
    CShape* placed = nullptr;
    CShapeManager* manager = nullptr;
    Graphics_container* container = nullptr;
    // The bar while its row is away, owned here, and the manager it was made for.
    std::unique_ptr<CShape> retired;
    CShapeManager* origin = nullptr;
    // The retired bar is not to be placed again: the next place makes a new one.
    bool renew = false;
    // Its place among the retired bars kept, while it has one there.
    std::list<std::uint32_t>::iterator retired_at;

    bool bare() const noexcept { return !placed && !retired; }
};

// A link shown as a row under each of its two tasks: its own record (its stamp is that of both its
// rows) and which of its sides show.
struct Link_info_pair {
    enum : std::uint8_t {
        flag_drop_with_end = 0x1, // the pair goes when one of its ends is retired
        flag_start_shown = 0x2,   // its row under its start task shows
        flag_end_shown = 0x4,     // its row under its end task shows
        flag_shape_placed = 0x8,  // its line is placed in the chart
    };
    std::uint8_t flags = 0;
    Gantt_graphics_info info;                   // item: the link
    std::uint32_t start_task = 0, end_task = 0; // the tasks whose rows show its sides

    // Its line can show once both of its tasks' rows show it.
    bool can_be_visible() const noexcept {
        return (flags & (flag_start_shown | flag_end_shown)) == (flag_start_shown | flag_end_shown);
    }
    void set_start_collapsed(bool collapsed) noexcept { set(flag_start_shown, !collapsed); }
    void set_end_collapsed(bool collapsed) noexcept { set(flag_end_shown, !collapsed); }

private:
    void set(std::uint8_t bit, bool on) noexcept {
        flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
    }
};

class Gantt_graphics_records {
public:
    // How many retired bars are kept at most by default: all of them, so that a row that comes back,
    // however far the sheet was scrolled meanwhile, places its own bar again.
    static constexpr std::size_t default_retired_limit = static_cast<std::size_t>(-1);

    explicit Gantt_graphics_records(std::size_t retired_limit = default_retired_limit);
    ~Gantt_graphics_records();
    Gantt_graphics_records(const Gantt_graphics_records&) = delete;
    Gantt_graphics_records& operator=(const Gantt_graphics_records&) = delete;

    // The stamps handed out count from 2.
    std::uint32_t next_stamp() { return new_stamp(0); }

    // The stamps of an item, made with a new stamp the first time; `row_item` the item of the row it
    // lies in (itself for a row's own item).
    Gantt_graphics_info ensure(std::uint32_t item, std::uint32_t row_item);
    std::optional<Gantt_graphics_info> find(std::uint32_t item) const noexcept;
    // The bar record of an item (null: no bar placed or retired).
    const Gantt_bar_record* bar(std::uint32_t item) const noexcept;
    // The item whose bar is that shape, placed or retired (0: none).
    std::uint32_t item_of_bar(const CShape* shape) const noexcept;
    // The item of a stamp (0: none); a link's stamp gives the link.
    std::uint32_t item_of_stamp(std::uint32_t stamp) const noexcept;
    // The pair of a link, made with a new stamp the first time.
    Link_info_pair& ensure_link(std::uint32_t link);
    Link_info_pair* find_link(std::uint32_t link) noexcept;
    const Link_info_pair* find_link(std::uint32_t link) const noexcept;
    // The items with stamps, and the bar records kept (placed or retired).
    std::size_t size() const noexcept { return m_item_count; }
    std::size_t bar_count() const noexcept { return m_bars.size(); }

    // The bar placed in the container's manager: the one placed there already, the retired one placed
    // again (woken), or one the make function gives. Null when there is none to place.
    using Maker = std::unique_ptr<CShape> (*)(CShapeManager& manager, std::uint32_t item);
    CShape* place(Graphics_container& container, CShapeManager& manager, std::uint32_t item,
                  std::uint32_t row_item, Maker make);
    // Takes the bar of the item out of its chart (put to sleep first) and keeps it; the bars that lie
    // in the item's row go with it. Answers how many went.
    std::size_t retire_row(std::uint32_t item);
    // Retires the bars placed in the manager whose items are not in the list.
    std::size_t retire_unshown(CShapeManager& manager, const std::vector<std::uint32_t>& shown);
    // The item's bar is made anew at its next place: a retired one is deleted now, a placed one is
    // retired (its chart may still hold its address until it lays its rows out again) and deleted
    // when that place comes. Its stamps stay. Answers whether it had one.
    bool forget_bar(std::uint32_t item);
    // The manager goes: what it holds is its own to delete, what was retired from it goes now.
    void forget_manager(CShapeManager& manager) noexcept;
    // The items whose bars are placed now.
    const std::unordered_set<std::uint32_t>& placed_items() const noexcept { return m_placed; }
    // Counts for whoever measures the reuse: bars made, and bars placed again.
    std::size_t made_count() const noexcept { return m_made; }
    std::size_t reused_count() const noexcept { return m_reused; }
    // The retired bars kept now.
    std::size_t retired_count() const noexcept { return m_retired.size(); }

private:
    // What a stamp stands for: the item it was handed to (0: none) and the row that item's bar lies in.
    struct Stamped {
        std::uint32_t item = 0;
        std::uint32_t row_stamp = 0;
    };
    static constexpr std::uint32_t first_stamp = 2;

    std::uint32_t new_stamp(std::uint32_t item);
    // The stamp of an item's records (0: none).
    std::uint32_t stamp_of(std::uint32_t item) const noexcept;
    void index_item(std::uint32_t stamp);
    std::size_t slot_of(std::uint32_t item) const noexcept;

    void retire(Gantt_bar_record& record);
    // Keeps the bar as the record's retired one, the last retired; the oldest goes past the limit.
    void keep_retired(Gantt_bar_record& record, std::unique_ptr<CShape> bar);
    // The record's retired bar, no longer kept among them (null: it had none).
    std::unique_ptr<CShape> take_retired(Gantt_bar_record& record) noexcept;
    // A record left with no bar goes.
    void drop_if_bare(std::uint32_t item) noexcept;

    // Every stamp handed out, by stamp - first_stamp: rows are many and most have no bar, so what
    // each keeps is this pair and a slot of the lookup by item.
    std::vector<Stamped> m_stamped;
    // The lookup by item: open addressing over a power-of-two table of stamps (0: empty slot), the
    // item read from the stamp's entry. Items are never taken out.
    std::vector<std::uint32_t> m_item_slots;
    std::size_t m_item_count = 0;
    std::unordered_map<std::uint32_t, Gantt_bar_record> m_bars; // by item; placed or retired only
    std::unordered_map<std::uint32_t, Link_info_pair> m_links;
    std::unordered_set<std::uint32_t> m_placed;
    std::list<std::uint32_t> m_retired; // the items of the kept retired bars, oldest first
    std::size_t m_retired_limit;
    std::size_t m_made = 0, m_reused = 0;
};
