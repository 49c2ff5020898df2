// The graphics records of a sheet's rows: what a row's entry names of its drawing. A chart's memo on the
// entry owns the row's graphics information: its stamp (from its knob's counter, never reused), the
// stamp of the row that hosts its shape, and the shape itself, placed in a drawing while the row
// shows and kept in the record (retired) while it is away. A link shown as rows under its two tasks
// has a pair of its own, which owns the link's graphics information and names its tasks' memos.
#pragma once

#include "vqkernel/dataset/link_info_pair.h"
#include "vqkernel/dataset/tree_data_iterator.h"

#include <cstdint>
#include <memory>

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
// the information deletes both, wherever the shape is. A shape names its record back (CShape's
// owner record).
struct Tree_activity_graphics_info : Tree_item_graphics_info {
    Tree_activity_graphics_info();
    ~Tree_activity_graphics_info() override;
    Tree_activity_graphics_info(const Tree_activity_graphics_info&) = delete;
    Tree_activity_graphics_info& operator=(const Tree_activity_graphics_info&) = delete;

    // The drawing the shape is in now (null: none, or it went).
    Graphics_container* placed_in() const noexcept;
    // Puts the shape into the drawing (out of the one it was in first), and takes it out, keeping it.
    void place(Graphics_container& container);
    void take_out();
    // The record owns this shape from now on, kept out of any drawing, and it names the record back;
    // one it had before goes.
    void adopt(std::unique_ptr<CShape> made);
    // The shape, taken out of the drawing it is in and no longer the record's (null: none).
    std::unique_ptr<CShape> release() noexcept;

    Tree_graphic_item_memo* memo = nullptr; // the memo holding it; not owned, null for a link's
    std::uint32_t stamp = 0;
    CShape* shape = nullptr;
    std::unique_ptr<CShape> kept; // the shape while it is in no drawing
    Graphics_container* container = nullptr;
    std::unique_ptr<Shape_adapter> extra;
    std::uint32_t row_stamp = 0; // the hosting row's stamp (for a link: its start task's row)
    std::uint32_t end_stamp = 0; // for a link: its end task's row; 0 otherwise
    // What the Gantt column keeps beside: the item shown (the link, for a link's), the chart its shape
    // is placed in (null: retired, or none) and the chart it was made for (null: none, or it went).
    std::uint32_t item = 0;
    CShapeManager* manager = nullptr;
    CShapeManager* origin = nullptr;
};

// The stamp of the entry's graphics information: 0 when the entry has no memo among these, or its memo
// has no graphics information.
std::uint32_t stamp_of_entry(const Tree_data_memos& memos, const Tree_data_item& entry) noexcept;
// The graphics information of the entry's memo among these (null: none).
Tree_activity_graphics_info* graphics_info_of(const Tree_data_memos& memos,
                                              const Tree_data_item& entry) noexcept;

// A link shown as a row under each of its two tasks has a pair of its own (the kernel's link record),
// which owns the link's graphics information: its stamp is that of both its rows, its item the link.
// A pair made by the sheet's knob always has one; these answer it.
Tree_activity_graphics_info& link_graphics_of(Link_info_pair& pair);
const Tree_activity_graphics_info& link_graphics_of(const Link_info_pair& pair);
