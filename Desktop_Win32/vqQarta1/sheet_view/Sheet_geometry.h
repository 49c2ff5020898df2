// Where the parts of a sheet lie: columns, rows, bands and cell blocks along the sheet's two axes in
// logical units (HIMETRIC), and their device rectangles in the four orientations. The refresh planner
// and the painter are geometries; the table and the cell editor build one on the stack when they need
// a rectangle.
//
// Sheet coordinates are (c, r): c along the column axis, r along the row axis, both from the sheet's
// start corner (the start of the header band and of the frozen columns). A transposed sheet runs its
// columns down the screen; the device mapping turns and mirrors the two axes as the orientation kind
// asks.
//
// Two frames along the column axis. The spans (get_column_span, get_range_rect and the zone spans)
// answer each column in its zone's own frame: frozen columns from the sheet's start, scrolling columns
// from the end of the frozen band as if nothing were scrolled, margin columns from the margin's origin.
// The column scroll lives in the device mapping: its origin offset along the column axis, which
// zone_rect_to_device applies to scrolling and margin coordinates and leaves off frozen ones. The view
// helpers (column_start, to_device, view_rect_to_device, from_device) work in the frame of what the
// window shows, scroll applied, and convert like the frozen zone.
#pragma once

#include "presentation/Sheet_update_context.h"
#include "sheet_presenter/Sheet_geometry.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

class Column_definition;

struct Sheet_view_column {
    std::int32_t width = 0; // logical, along the column axis
    bool visible = true;
    std::uint8_t cell_type = 1;
    std::int32_t dragged_width = -1; // >= 0 while the user resizes the column
    // The definition's flag word (Column_definition::flag_...) and the definition itself, null for a
    // column the geometry was given by its sizes only.
    std::uint32_t flags = 0;
    const Column_definition* definition = nullptr;
};

struct Sheet_view_row {
    // Entry flags of the data window.
    enum : std::uint16_t { entry_holds_row = 0x1, entry_changed = 0x10, entry_repaint = 0x20 };
    std::int32_t height = 0; // logical, along the row axis
    std::uint16_t entry_flags = entry_holds_row;
    bool marked = false; // the row's item carries its mark bit
    // The row's record: its flag word (Tree_data_item::flag_...), its level, and the item type that
    // chooses the row's expression set in a column of mixed cell types.
    std::uint16_t item_flags = 0;
    std::uint16_t level = 1;
    std::uint32_t item_type = 0;
    bool filled() const noexcept { return (entry_flags & entry_holds_row) != 0; }
};

// What a point of the sheet lies on (Sheet_geometry::hit_test).
struct Sheet_hit_result {
    std::uint32_t zone = 0;   // the band and zone code
    std::uint32_t action = 0; // what a press there does
    std::int32_t column = -1, row = -1;
    // The cell in sheet coordinates (left/right along the column axis, top/bottom along the row axis).
    Sheet_rect rect{};
    std::uint32_t extra = 0; // Sheet_geometry::extra_... bits
};

// A layout block as the table starts one: kind 2 at 100 %, no trailing band and no current cell.
Spreadsheet_layout blank_view_layout() noexcept;

class Sheet_geometry : public Sheet_device_mapping {
public:
    // Zone codes of a column range.
    enum : std::uint32_t {
        zone_scrolling = 0x10,
        zone_margin = 0x1000,
        zone_frozen = 0x10000,
    };
    // Bands along the row axis.
    enum : std::uint32_t { band_summary = 0x1, band_rows = 0x100, band_header = 0x100000 };
    enum : std::uint8_t { type_ribbon = 19 };

    // ---- hit test ------------------------------------------------------------------------------------
    // Zone codes of a point: a band along the row direction plus a zone along the column direction.
    enum : std::uint32_t {
        hit_band_frozen = 0x1,      // the frozen rows at the end of the row direction
        hit_band_rows = 0x100,      // the scrolled rows
        hit_band_header = 0x100000, // the header band
        hit_zone_trailing = 0x10,   // the trailing columns
        hit_zone_scrolled = 0x1000, // the scrolled columns
        hit_zone_leading = 0x10000, // the leading columns
    };
    // Action codes: what a press at the point does.
    enum : std::uint32_t {
        action_none = 0,
        action_cell = 0x1,
        action_header = 0x2,
        action_row_border = 0x10,
        action_column_border = 0x20,
        action_corner = 0x30,
        action_next_column_border = 0x40,
        action_expand_closed = 0x100,
        action_expand_open = 0x200,
        action_combobox = 0x1000,
        action_date = 0x2000,
        action_dictionary_box = 0x4000,
        action_numbering = 0x8000,
        action_color = 0x10000,
        action_pattern = 0x20000,
        action_sline = 0x40000,
        action_windows_line = 0x80000,
        action_bitmap = 0x100000,
        action_font = 0x200000,
        action_edit = 0x400000,
    };
    // Border flags of the column lookups, and the flags of the row lookup.
    enum : std::uint32_t {
        border_end = 16,           // at most 10 device units from the column's end border
        border_near_end = 32,      // at most 12 (26 for the upper column bound)
        border_room_end = 64,      // at the end of the scrolled room
        border_room_start = 128,   // at the start of the scrolled room
        border_past_start = 0x100, // 11 or 12 past the start border (0 to 12 in the scrolled part)
        border_at_start = 0x10000, // 0 to 10 past the start border
        row_border_end = 1,        // at most 10 device units from the row's end border
        row_inside = 0x20000,      // the row margins away from both borders
    };
    // Extra flags of the hit test: no row reaches the point; a point of the frozen band.
    enum : std::uint32_t { extra_beyond_rows = 1, extra_frozen_band = 4 };
    // Flags of the hit test: group rows show the tree (their group-name column or a tree column is the
    // tree cell); tree buttons of level 1; the current cell's types answer in the leading band.
    enum : std::uint32_t { hit_group_tree = 1, hit_level_one = 2, hit_leading_current = 32 };
    // Bits of get_cell_attributes: the type in the low byte, then the tree and neighbour bits.
    enum : std::uint32_t {
        attr_collapsed = 0x1000,
        attr_expanded = 0x2000,
        attr_deep_tree = 0x4000,
        attr_after_first_row = 0x400,
        attr_in_window = 0x800,
        attr_after_lower_bound = 0x100,
        attr_before_upper_bound = 0x200,
        attr_outside_window = 0x1000000,
    };

    // The cell's type: the type of expression 1 of the row's expression set for a column of mixed cell
    // types on a filled row of the window, else the column's own; 0 without columns.
    std::uint8_t get_cell_type(std::int32_t column, std::int32_t row) const;
    bool is_dictionary_box(std::int32_t column, std::int32_t row) const { return type_is(column, row, 16); }
    bool is_date(std::int32_t column, std::int32_t row) const { return type_is(column, row, 10); }
    bool is_color(std::int32_t column, std::int32_t row) const { return type_is(column, row, 11); }
    bool is_pattern(std::int32_t column, std::int32_t row) const { return type_is(column, row, 15); }
    bool is_sline(std::int32_t column, std::int32_t row) const { return type_is(column, row, 12); }
    bool is_windows_line(std::int32_t column, std::int32_t row) const { return type_is(column, row, 14); }
    bool is_bitmap(std::int32_t column, std::int32_t row) const { return type_is(column, row, 13); }
    bool is_font(std::int32_t column, std::int32_t row) const { return type_is(column, row, 18); }
    // TEXT, TREE, ICON, LTREE and DATE cells take typed input.
    bool is_editable_type(std::int32_t column, std::int32_t row) const;
    static bool is_editable_cell_type(std::uint8_t type) noexcept;
    std::uint32_t get_cell_attributes(std::int32_t column, std::int32_t row, std::uint16_t& level,
                                      std::uint32_t flags) const;
    // Whether a device point lies on the tree button of a cell that starts at cell_start (sheet units
    // along the column axis) for a row of that level.
    bool is_on_tree_button(Sheet_point device, std::int32_t cell_start, std::int32_t level,
                           std::uint32_t flags) const;
    // The column under a point (device and sheet coordinates) in the leading band, the scrolled part
    // and the trailing band: the border flags; the hit column and its start and end along the column
    // axis as outs.
    std::uint32_t leading_column_lookup(Sheet_point device, Sheet_point sheet, std::int32_t& column,
                                        std::int32_t& start, std::int32_t& end) const;
    std::uint32_t scrolled_column_lookup(Sheet_point device, Sheet_point sheet, std::int32_t& column,
                                         std::int32_t& start, std::int32_t& end) const;
    std::uint32_t trailing_column_lookup(Sheet_point device, Sheet_point sheet, std::int32_t& column,
                                         std::int32_t& start, std::int32_t& end) const;
    // The row under a point: the row flags; the row, its start and end as outs, extra_beyond_rows in
    // extra when the rows end before the point.
    std::uint32_t row_lookup(Sheet_point device, Sheet_point sheet, std::int32_t& row, std::int32_t& start,
                             std::int32_t& end, std::uint32_t& extra) const;
    // The frozen band's column: the leading-band lookup over the leading zone, the scrolled lookup over
    // the scrolled one; the cell rect runs along the found column, along the row axis at the point.
    bool frozen_band_column(Sheet_point device, std::uint32_t zone, std::int32_t& column,
                            Sheet_rect& rect) const;
    // The zone code of a sheet point; 0 outside every zone.
    std::uint32_t classify_point(Sheet_point sheet) const noexcept;
    // What a press inside a cell does away from its borders and tree button: the current cell's popup,
    // the numbering hot spot, the editor of the current editable cell, else the plain cell.
    std::uint32_t cell_action(std::int32_t column, std::int32_t row) const;
    // What a device point lies on, with the hit test's flags (hit_group_tree, ...).
    Sheet_hit_result hit_test(Sheet_point device, std::uint32_t flags = 0) const;
    // The type of expression 1 of a row's expression set in a column, 0 when the set defines none. By
    // default the column's definition is asked for the row's item type.
    std::function<std::uint8_t(std::int32_t column, std::int32_t row)> expression_cell_type;
    static constexpr std::int32_t tree_step = 449;
    static constexpr std::int32_t small_step = 238;

    // Two factors along x and y: the unit vector of the column or the row direction, or that vector
    // negated where the kind mirrors its direction.
    struct Axis_vector {
        std::int32_t x = 0, y = 0;
        bool operator==(const Axis_vector&) const = default;
        static Sheet_point scaled(const Axis_vector& v, std::int32_t length) noexcept {
            return {v.x * length, v.y * length};
        }
    };
    static std::int64_t dot(const Sheet_point& p, const Axis_vector& v) noexcept {
        return static_cast<std::int64_t>(p.x) * v.x + static_cast<std::int64_t>(p.y) * v.y;
    }
    // (a - b) . v
    static std::int64_t dot(const Sheet_point& a, const Sheet_point& b, const Axis_vector& v) noexcept {
        return dot({a.x - b.x, a.y - b.y}, v);
    }
    // Start and end of a stretch along x and along y, logical; a mirrored axis starts at its far end.
    struct Zone {
        std::int32_t x_start = 0, x_end = 0, y_start = 0, y_end = 0;
        bool operator==(const Zone&) const = default;
    };

    // Ratios: HIMETRIC units that 10000 device pixels measure along x and y.
    // The geometry works on its own copy of the layout (Spreadsheet_layout::copy_from).
    Sheet_geometry(const Spreadsheet_layout& layout, std::vector<Sheet_view_column> columns,
                   std::vector<Sheet_view_row> rows, std::int32_t ratio_x = 264583,
                   std::int32_t ratio_y = 264583);

    const Spreadsheet_layout& layout() const noexcept { return m_layout; }
    std::int16_t kind() const noexcept { return m_layout.kind(); }
    bool is_transposed() const noexcept { return (kind() & 4) != 0; }
    bool is_reversed() const noexcept { return (kind() & 1) != 0; }
    // The client extents along the column and the row direction (the layout keeps them along x and y).
    std::int32_t column_extent() const noexcept {
        return m_layout[is_transposed() ? Spreadsheet_layout::client_y : Spreadsheet_layout::client_x];
    }
    std::int32_t row_extent() const noexcept {
        return m_layout[is_transposed() ? Spreadsheet_layout::client_x : Spreadsheet_layout::client_y];
    }
    // The bands along the row direction before and after the rows.
    std::int32_t header_depth() const noexcept { return m_layout[Spreadsheet_layout::header_size]; }
    std::int32_t summary_depth() const noexcept { return m_layout[Spreadsheet_layout::footer_size]; }
    // How far the scrolled columns and the rows are scrolled.
    std::int32_t column_scroll() const noexcept { return -m_layout[Spreadsheet_layout::column_offset]; }
    std::int32_t row_scroll() const noexcept { return m_layout[Spreadsheet_layout::scroll_origin]; }
    std::int32_t active_row() const noexcept { return m_layout[Spreadsheet_layout::active_row]; }
    std::int32_t active_column() const noexcept { return m_layout[Spreadsheet_layout::active_column]; }
    std::int32_t column_count() const noexcept { return static_cast<std::int32_t>(m_columns.size()); }
    std::int32_t row_count() const noexcept { return static_cast<std::int32_t>(m_rows.size()); }
    const std::vector<Sheet_view_column>& columns() const noexcept { return m_columns; }
    std::vector<Sheet_view_row>& rows() noexcept { return m_rows; }
    const std::vector<Sheet_view_row>& rows() const noexcept { return m_rows; }

    // The set-up over the copied layout, in this order (the constructor runs them): the zoom, the
    // mirroring of the kind and the device offsets; the client and scroll zones with the device origin
    // and the stretch end; the unit and direction vectors and the row origin.
    //
    // Logical coordinates start at the sheet's start corner: the column direction's origin lies the
    // leading band's depth before the scrolled columns and the first-row offset the header's depth
    // before the scrolled rows. The column scroll is the mapping's origin, the row scroll moves the row
    // origin.
    void setup_device_mapping() noexcept;
    void compute_zone_offsets() noexcept;
    void setup_axis_vectors() noexcept;
    // The client area and the scrolled part; the layout's device offsets in logical units and the
    // client's far corner; where the stretching column reaches along the column direction.
    const Zone& client_zone() const noexcept { return m_client_zone; }
    const Zone& scroll_zone() const noexcept { return m_scroll_zone; }
    Sheet_point device_origin() const noexcept { return m_device_origin; }
    Sheet_point device_end() const noexcept { return m_device_end; }
    std::int32_t stretch_end() const noexcept { return m_stretch_end; }
    Axis_vector column_unit_vector() const noexcept { return m_column_unit; }
    Axis_vector row_unit_vector() const noexcept { return m_row_unit; }
    Axis_vector column_vector() const noexcept { return m_column_vector; }
    Axis_vector row_vector() const noexcept { return m_row_vector; }
    // Where row 0 starts along x and y.
    Sheet_point row_origin() const noexcept { return m_row_origin; }
    void set_column_axis_coord(Sheet_point& p, std::int32_t v) const noexcept {
        (is_transposed() ? p.y : p.x) = v;
    }
    void set_row_axis_coord(Sheet_point& p, std::int32_t v) const noexcept {
        (is_transposed() ? p.x : p.y) = v;
    }
    // The tree indent and the tree button's size in device units along x.
    std::int32_t to_device_x_length() const noexcept { return dev_x(tree_step); }
    std::int32_t to_device_button_length() const noexcept { return dev_x(small_step); }

    // Zoomed line widths (1 and 3 at 100 %): the device distances a point keeps from a row's start and
    // end border to count as well inside the row.
    std::int32_t thin_line() const noexcept { return m_thin; }
    std::int32_t thick_line() const noexcept { return m_thick; }

    // ---- along the column axis -------------------------------------------------------------------
    std::int32_t first_scrolling_column() const noexcept;
    // The preset's marker columns: the first of the trailing band (-1 for none), the first and the last
    // visible column (the neighbour tests ask whether a cell lies after the one or before the other;
    // -1 when no column shows) and the column that stretches over the rest of the scrolled room.
    std::int32_t first_trailing_column() const noexcept { return m_first_trailing; }
    std::int32_t lower_column_bound() const noexcept { return m_lower_bound; }
    std::int32_t upper_column_bound() const noexcept { return m_upper_bound; }
    std::int32_t stretch_column() const noexcept { return m_last_visible; }
    // The last visible column of the scrolling zone, -1 when there is none.
    std::int32_t last_visible_column() const noexcept;
    // Hidden columns count 0; a column being resized the larger of its two widths; the last visible
    // scrolling column reaches at least to the end of the scrolling zone.
    std::int32_t column_width(std::int32_t column) const noexcept;
    // 0 without columns or for a hidden column; the column's width; for the stretching column (the
    // last visible scrolling one) at least the distance from its start (the position) to the stretch
    // end.
    std::int32_t get_column_width(std::int32_t column, std::int32_t position) const noexcept;
    // Where a column starts as the window shows it (scroll applied).
    std::int32_t column_start(std::int32_t column) const noexcept;
    // Where it starts in its zone's frame (what the spans answer).
    std::int32_t zone_column_start(std::int32_t column) const noexcept;
    std::uint32_t column_zone(std::int32_t column) const noexcept;
    // Zone code of a range (-1 as last: the last column); 0 when the range spans all three zones.
    std::uint32_t get_column_range_zones(std::int32_t first, std::int32_t last) const noexcept;
    std::uint32_t get_column_span(std::int32_t first, std::int32_t last, std::int32_t& start,
                                  std::int32_t& end) const noexcept;
    // The same, and where a column of interest lies (its outs are left alone for a column outside the
    // sheet). The flags are the caller's own and change nothing of the span.
    std::uint32_t get_column_span(std::uint32_t flags, std::int32_t first, std::int32_t last,
                                  std::int32_t& start, std::int32_t& end, std::int32_t column,
                                  std::int32_t& column_start, std::int32_t& column_end) const noexcept;
    // The span of the range's part in one zone; 0, with start and end 0, when no column of the range
    // lies in that zone.
    std::uint32_t get_frozen_column_span(std::uint32_t flags, std::int32_t first, std::int32_t last,
                                         std::int32_t& start, std::int32_t& end, std::int32_t column,
                                         std::int32_t& column_start, std::int32_t& column_end) const noexcept;
    std::uint32_t get_scrolled_column_span(std::uint32_t flags, std::int32_t first, std::int32_t last,
                                           std::int32_t& start, std::int32_t& end, std::int32_t column,
                                           std::int32_t& column_start,
                                           std::int32_t& column_end) const noexcept;
    std::uint32_t get_margin_column_span(std::uint32_t flags, std::int32_t first, std::int32_t last,
                                         std::int32_t& start, std::int32_t& end, std::int32_t column,
                                         std::int32_t& column_start, std::int32_t& column_end) const noexcept;
    // Where the frozen, scrolling and margin zones lie along the column axis.
    std::int32_t frozen_end() const noexcept;
    std::int32_t scrolling_end() const noexcept;
    // The right margin's extent along the column axis: the widths of the trailing band's columns.
    std::int32_t right_margin_extent() const noexcept { return m_margin_width; }
    // Set when the sheet has a leading or a trailing band, each of which is clipped on its own: the
    // drawings of margin columns keep then to their zone's own rectangle.
    bool zone_clip() const noexcept { return m_zone_clip != 0; }

    // ---- along the row axis ----------------------------------------------------------------------
    std::int32_t row_height(std::int32_t row) const noexcept;
    std::int32_t row_start(std::int32_t row) const noexcept;
    // Where each row starts and ends, in order, at the cost of one pass: fn(row, start, end).
    template <class Fn> void for_each_row_span(Fn fn) const {
        std::int64_t at = is_transposed() ? m_row_origin.x : m_row_origin.y;
        for (std::int32_t r = 0; r < row_count(); ++r) {
            const std::int32_t start = position(at), height = row_height(r);
            at += height;
            fn(r, start, start + height);
        }
    }
    // Both -1: the whole row axis.
    void get_row_span(std::int32_t first, std::int32_t last, std::int32_t& start,
                      std::int32_t& end) const noexcept;
    // The same, and where a row of interest lies (its outs are left alone for a row outside the data
    // window); the flags are the caller's own.
    void get_row_span(std::uint32_t flags, std::int32_t first, std::int32_t last, std::int32_t& start,
                      std::int32_t& end, std::int32_t row, std::int32_t& row_start_out,
                      std::int32_t& row_end_out) const noexcept;
    // The stretch of the chosen bands; 0 gives the whole row axis.
    void get_band_span(std::int32_t& start, std::int32_t& end, std::uint32_t bands) const noexcept;

    // The rectangle of a cell block in sheet coordinates (left/right along the column axis,
    // top/bottom along the row axis); rows both -1 take the bands chosen. Answers the zone code.
    std::uint32_t get_range_rect(std::int32_t first_column, std::int32_t first_row, std::int32_t last_column,
                                 std::int32_t last_row, Sheet_rect& out,
                                 std::uint32_t bands = 0) const noexcept;

    // ---- device units ---------------------------------------------------------------------------
    // A rectangle of the spans to device units in place, normalised, each column-axis coordinate by
    // its zone: the start by the first zone of the code, the end by the last. Frozen coordinates take
    // no origin; scrolling and margin ones are moved by the mapping's origin (the column scroll). A code
    // of 0 (no rectangle) leaves the rectangle as it was and answers false.
    bool zone_rect_to_device(Sheet_rect& rect, std::uint32_t zone) const noexcept;
    // get_range_rect and zone_rect_to_device in one; a block over all three zones, which has no zone
    // code, runs from the frozen start to the margin's end.
    Sheet_rect range_device_rect(std::int32_t first_column, std::int32_t first_row, std::int32_t last_column,
                                 std::int32_t last_row, std::uint32_t bands = 0) const noexcept;
    // The column scroll's share of the mapping's origin offset along the column axis, in device units.
    std::int32_t column_origin_offset() const noexcept;

    // View frame (scroll applied).
    Sheet_point to_device(std::int32_t c, std::int32_t r) const noexcept;
    // Sheet coordinates of a device point.
    Sheet_point from_device(Sheet_point device) const noexcept;
    // A rectangle in view coordinates to a normalised device rectangle.
    Sheet_rect view_rect_to_device(const Sheet_rect& sheet) const noexcept;
    // A device rectangle to a normalised rectangle in sheet coordinates.
    Sheet_rect device_to_sheet_rect(const Sheet_rect& device) const noexcept;
    // Device pixels of a logical length along the column axis (x when not transposed).
    std::int32_t to_device_length(std::int32_t length) const noexcept;
    std::int32_t get_row_axis_length(const Sheet_rect& device) const noexcept;
    std::int32_t get_column_axis_length(const Sheet_rect& device) const noexcept;
    // The corner of a device rectangle at which columns and rows start: (left, top) for kind 2, (right,
    // bottom) for kind 3, (right, top) for kind 4, (left, bottom) for kind 5; and the device steps of
    // one pixel along the column and row axes.
    Sheet_point get_origin_corner(const Sheet_rect& device) const noexcept;
    // The first pixel inside the rectangle at that corner: one pixel in from a right or bottom edge.
    Sheet_point get_inner_origin_corner(const Sheet_rect& device) const noexcept;
    Sheet_point column_step() const noexcept { return {m_column_vector.x, m_column_vector.y}; }
    Sheet_point row_step() const noexcept { return {m_row_vector.x, m_row_vector.y}; }
    // The device rectangle of the whole sheet.
    Sheet_rect sheet_device_rect() const noexcept;
    // The visible cell body in device units, normalised: the scrolled columns over the rows, the start
    // moved back over the header band (flag 0x100000) and over the leading column band (0x10000), the
    // end on over the summary band (1) and over the trailing column band (0x10).
    Sheet_rect get_cell_body_rect(std::uint32_t flags) const noexcept;
    // The leading column band (the left margin) and the trailing one (the right margin) in device
    // units, normalised, over the row-axis part the flags choose: none the whole extent, 0x100000 the
    // header band, 0x100 the rows between the bands, 1 the summary band, 0x100 with 1 from the header's
    // end on. The right margin starts the trailing band's width before the column axis's end, or the
    // leading band's width before it when the other would leave less than the leading band.
    Sheet_rect get_left_margin_rect(std::uint32_t flags) const noexcept;
    Sheet_rect get_right_margin_rect(std::uint32_t flags) const noexcept;
    // Write a point into the corner of a rectangle at which the sheet starts (set_rect_start) or ends
    // (set_rect_end): left/top plainly, right/bottom reversed, right/top transposed, left/bottom
    // transposed and reversed; the end corner is the opposite one.
    void set_rect_start(Sheet_rect& rect, Sheet_point p) const noexcept;
    void set_rect_end(Sheet_rect& rect, Sheet_point p) const noexcept;
    // The device steps of the scrolled zone along the column and the row axis, then the sheet's unit
    // steps along them.
    void get_zone_points(Sheet_point (&points)[4]) const noexcept;

protected:
    Spreadsheet_layout m_layout;
    // The preset's first scrolled and first trailing column (-1: no trailing band), kept within the
    // preset's columns.
    std::int32_t m_first_scrolled = 0, m_first_trailing = -1;
    std::vector<Sheet_view_column> m_columns;
    std::vector<Sheet_view_row> m_rows;

private:
    // Puts a column range inside the columns there are (a negative last: the last column); false when
    // there are none.
    bool clamp_column_range(std::int32_t& first, std::int32_t& last) const noexcept;
    bool type_is(std::int32_t column, std::int32_t row, std::uint8_t type) const {
        return column_count() > 0 && get_cell_type(column, row) == type;
    }
    std::uint8_t row_expression_type(std::int32_t column, std::int32_t row) const;
    bool is_resizing_locked(std::int32_t column) const noexcept;
    // The border flags of a band lookup from the column's start and end (sheet units) and the point.
    std::uint32_t band_border_flags(Sheet_point device, std::int32_t column, std::int32_t start,
                                    std::int32_t end) const;
    // Signed device distance of the point past a position along the column or the row axis.
    std::int32_t column_distance(Sheet_point device, std::int32_t at) const noexcept;
    std::int32_t row_distance(Sheet_point device, std::int32_t at) const noexcept;
    std::uint32_t current_cell_action(std::int32_t column, std::int32_t row) const;
    // 256 or 512 when the point is on the tree button of an open or closed row's cell, else 0.
    std::uint32_t tree_button_action(Sheet_point device, std::int32_t column, std::int32_t row,
                                     std::int32_t cell_start, std::uint32_t flags) const;
    // A position along the row axis, kept within what device arithmetic takes.
    static std::int32_t position(std::int64_t at) noexcept {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(at, -0x3FFFFFFF, 0x3FFFFFFF));
    }
    // The bands and rooms of the layout in the geometry's frame (Hc, F along the column direction, Hr, Z
    // along the row direction; client extents and rooms along x and y).
    struct Bands {
        std::int32_t hc = 0, f = 0, hr = 0, z = 0, cx = 0, cy = 0, rx = 0, ry = 0;
    };
    Bands bands() const noexcept;
    std::int32_t raw_width(std::int32_t column) const noexcept;
    std::uint32_t zone_column_span(std::uint32_t zone, std::int32_t first, std::int32_t last,
                                   std::int32_t& start, std::int32_t& end, std::int32_t column,
                                   std::int32_t& column_start, std::int32_t& column_end) const noexcept;
    std::int32_t sum_widths(std::int32_t from, std::int32_t to) const noexcept;
    // A sheet point to device units, with or without the mapping's origin along the column axis.
    Sheet_point convert(std::int32_t c, std::int32_t r, bool column_origin) const noexcept;
    // The rectangle of the sheet's device area from c0 to c1 along the column axis and r0 to r1 along
    // the row axis, device lengths from the area's start corner, each end kept within the area.
    Sheet_rect area_part_rect(std::int32_t c0, std::int32_t c1, std::int32_t r0,
                              std::int32_t r1) const noexcept;
    // A logical length along the row axis in device units.
    std::int32_t to_device_row_length(std::int32_t length) const noexcept {
        return is_transposed() ? dev_x(length) : dev_y(length);
    }
    std::int32_t m_column_scroll_offset = 0; // the column scroll's share of the column axis's origin offset
    std::int32_t m_thin = 1, m_thick = 3;
    std::int32_t m_margin_width = 0;
    std::uint8_t m_zone_clip = 0;
    std::int32_t m_last_visible = -1;
    std::int32_t m_lower_bound = -1, m_upper_bound = -1;
    Zone m_client_zone, m_scroll_zone;
    Sheet_point m_device_origin, m_device_end;
    std::int32_t m_stretch_end = 0;
    Axis_vector m_column_unit{1, 0}, m_row_unit{0, 1};
    Axis_vector m_column_vector{1, 0}, m_row_vector{0, 1};
    Sheet_point m_row_origin;
};
