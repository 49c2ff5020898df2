// The drawings a sheet shows in its GRAPHICS columns and in its footer: one graphics container per
// column (spanning all rows, scrolling with them) and at most one under the rows. The table rebuilds
// the list from what its presenter asks for, keeps it sorted by container id, and places and paints
// every container after the cells. A column's drawing gets a scroll bar of its own from the sheet's
// holder, when the holder keeps scroll bars, turned along the drawing's axis; the footer has none. The
// drawings hear the mouse and keys before the sheet, and learn from it where its rows lie.
#pragma once

#include "sheet_view/Sheet_geometry.h"

#include "sheet_presenter/Sheet_table_presenter.h"

#include "figura/Graphics_container.h"
#include "vqkernel/kernel_handles.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class h_target;
class Link_target_tool;
class Scrollbar;
class Tool_action_observer;
class Spreadsheet_painter;
class Spreadsheet_table;

struct Graphics_cell_record {
    enum : std::uint32_t { stale = 1, column_container = 2, left_margin = 4, right_margin = 8, footer = 16 };
    std::unique_ptr<Graphics_container> container;
    std::int32_t first_column = -1, first_row = -1, last_column = -1, last_row = -1;
    std::uint32_t bands = 0; // bands along the row axis the container covers
    std::uint32_t kind = 0;
    int orientation = 0; // the sheet orientation the container was set up for
    // The holder's bar for the drawing, carrying the container's id (not owned; none for a footer or
    // a holder without bars).
    Scrollbar* scroll_bar = nullptr;
};
// The record of the table's array of graphics containers, as the knobs read it: the container first,
// then the kind whose bit 2 marks the current (column) container.
using Graphics_container_record = Graphics_cell_record;

// The sheet's rows as its drawings lay their shapes along them: each row's item and where the row lies
// along the row axis, in the device pixels of the last paint (start below end whatever the direction).
using Graphics_cell_row = Graphics_row;
using Graphics_cell_rows = Graphics_rows;

// The orientation record a container gets for a sheet orientation (layout kind), and the orientation
// of its scroll bar (0 horizontal, 1 vertical).
Orientation_info sheet_graphics_orientation(int sheet_orientation);
int sheet_graphics_bar_orientation(int sheet_orientation) noexcept;

// What the container list asks of the sheet's holder and presentation: the room the drawings need
// above and below the rows. The sheet's table is the host; without one the room is not kept. The host
// is the drawings' Graphics_container_holder too: the table's part answers them from its list.
class Graphics_cells_host : public Graphics_container_holder {
public:
    ~Graphics_cells_host() override;
    // The part the list's drawings are made with as their host; none: the list is their host itself.
    virtual Graphics_container_holder* container_holder() noexcept { return nullptr; }
    void invalidate_container_scroll_bar(Graphics_container&) override {}
    // A column's drawing keeps this room above and below the rows: its margins, in its pixels at the
    // sheet's zoom.
    virtual void set_margins(std::int32_t, std::int32_t) {}
    // The footer's drawing takes this depth below the rows, in the sheet's units.
    virtual void set_footer_height(std::int32_t) {}
    // A drawing needs the row that shows the item this high, in pixels along the row axis.
    virtual void set_row_height_for_item(std::uint32_t, std::int32_t) {}
    // The holder's scroll bars: whether it keeps any, a new one for a drawing (id, orientation), the
    // first with an id, and the removal of a drawing's bar when the drawing goes.
    // The sheet that hosts the drawings; none for a host that is not one.
    virtual Spreadsheet_table* hosting_table() noexcept { return nullptr; }
    // Whom a new drawing's tracking tools report to (the presentation's action observer); none here.
    virtual Tool_action_observer* action_observer() const { return nullptr; }
    // Whether the presentation is shown embedded (its contract's embedded byte): a new drawing is set
    // up with it as init's last word. Not here.
    virtual bool is_embedded() const { return false; }
    // A column's new drawing was set up: the presentation's layout hears that the sheet has one (bit 0
    // of its contract's layout option). Nothing here.
    virtual void mark_column_drawing() {}
    virtual bool has_scroll_bars() const { return false; }
    virtual Scrollbar* create_scroll_bar(long, int) { return nullptr; }
    virtual Scrollbar* find_scroll_bar(long) { return nullptr; }
    virtual void remove_scroll_bar(long) {}
};

class Sheet_graphics_cells;

// A knob that shows its rows' graphics in the sheet's drawings: the table hands it its list when it
// takes up the presentation, and null when it lets go.
class Graphics_cells_user {
public:
    virtual ~Graphics_cells_user();
    virtual void set_graphics_cells(Sheet_graphics_cells* cells) noexcept = 0;
};

class Sheet_graphics_cells : public Graphics_container_holder {
public:
    explicit Sheet_graphics_cells(Graphics_cells_host* host = nullptr) : m_host(host ? host : &m_none) {}
    ~Sheet_graphics_cells() override;
    Sheet_graphics_cells(const Sheet_graphics_cells&) = delete;
    Sheet_graphics_cells& operator=(const Sheet_graphics_cells&) = delete;

    void set_host(Graphics_cells_host* host) noexcept { m_host = host ? host : &m_none; }
    Graphics_cells_host& host() const noexcept { return *m_host; }
    // While fixed, containers are made without an orientation and keep the one they have.
    void set_fixed_orientation(bool on) noexcept { m_fixed_orientation = on; }
    void set_window(CWnd* window) noexcept { m_window = window; }
    // Where the drawings learn which item a loaded row shows.
    using Row_item_source = std::function<kernel::handle_t(std::int32_t row)>;
    void set_row_items(Row_item_source source) { m_row_items = std::move(source); }
    // How each row shows behind the drawings (its ground, its own line), and the line between rows
    // without one: the sheet gives them while it paints; without them the rows show nothing.
    using Row_look_source = std::function<void(std::int32_t row, Graphics_row& look)>;
    void set_row_looks(Row_look_source source, const Graphics_pen& separator, bool separators) {
        m_row_looks = std::move(source);
        m_rows.separator = separator;
        m_rows.separators = separators;
    }
    // The keeper of the bars of the rows (the presentation's knob, when it keeps them); not owned. A
    // keeper replaced or a container dropped first lets the keeper forget the bars placed there.
    void set_row_keeper(Gantt_row_keeper* keeper) noexcept;
    Gantt_row_keeper* get_row_keeper() const noexcept override { return m_keeper; }
    // The rows as the last paint laid them out.
    const Graphics_cell_rows& rows() const noexcept { return m_rows; }
    const Graphics_rows* get_container_rows() const noexcept override { return &m_rows; }
    // A drawing's rows grow where their bars need more lanes: the sheet's row takes the height.
    void set_container_row_height(std::uint32_t item, std::int32_t height) override {
        m_host->set_row_height_for_item(item, height);
    }
    void lay_out_rows(const Sheet_geometry& geometry);

    // Limits for the drawings along either axis, in pixels at 96 dpi: mask bit 0 takes the
    // rectangle's left and right, bit 1 its top and bottom; the rest is cleared.
    void set_limits(unsigned mask, const RECT& limits);
    const RECT& limits() const noexcept { return m_limits; }

    // Rebuilds the list: a want finds or makes its record; records nobody wants any more go. The
    // footer is set up only when some column container stays.
    void refresh(const std::vector<Graphics_cell_want>& wants, int sheet_orientation, std::int32_t zoom);

    Graphics_cell_record* find_or_create_column(std::int32_t column, long id, h_target* item,
                                                const std::string& name, const std::string& template_text,
                                                bool left_margin, bool right_margin, int sheet_orientation,
                                                std::int32_t zoom);
    Graphics_cell_record* find_or_create_footer(long id, h_target* item, const std::string& name,
                                                const std::string& template_text, std::int32_t height,
                                                const Graphics_cell_record& reference, int sheet_orientation,
                                                std::int32_t zoom);
    Graphics_cell_record* find(long id);
    int count() const noexcept { return static_cast<int>(m_records.size()); }
    const Graphics_cell_record& at(int index) const { return m_records[static_cast<std::size_t>(index)]; }
    // The first record; null while there is none.
    const Graphics_container_record* get_data() const noexcept {
        return m_records.empty() ? nullptr : m_records.data();
    }

    // Every container takes the zoom (ten-thousandths).
    void set_zoom(std::int32_t zoom);

    // The container's rectangles in device units: the one it is drawn in (the computed one of a
    // margin column while the sheet clips its zones, else the full one), the full one (its column over
    // its bands) and the extended one of a footer (empty otherwise). The limits replace the sides they
    // hold; on a printer or metafile (non_screen) they are first scaled from 96 dpi to the device's
    // resolution, and all three end in the device's own units.
    void get_graphics_cell_rects(Sheet_rect& draw, Sheet_rect& full, Sheet_rect& extended,
                                 const Graphics_cell_record& record, const Sheet_geometry& geometry,
                                 HDC dc = nullptr, bool non_screen = false) const;
    // A right-margin column's container: from where the right margin starts, over the column's width
    // along the column axis and over the sheet's row axis cut by the bands. A left-margin column's the
    // same from the sheet's start.
    static void get_right_margin_graphics_rect(const Sheet_geometry& geometry, Sheet_rect& out,
                                               std::int32_t column, std::uint32_t bands);
    static void get_left_margin_graphics_rect(const Sheet_geometry& geometry, Sheet_rect& out,
                                              std::int32_t column, std::uint32_t bands);
    // The part of the container to draw in this pass: the known rectangle within what the painter
    // painted, with what the container asked to have drawn again, kept inside the container's area
    // (its margin zone, or the cell body of its bands). False when nothing is to be drawn.
    bool get_graphics_cell_visible_rect(Sheet_rect& out, const Sheet_rect& known,
                                        const Graphics_cell_record& record,
                                        const Spreadsheet_painter& painter, HDC dc = nullptr,
                                        bool non_screen = false) const;
    // Moves a column container's draw origin with the sheet's scroll position: along the row axis only.
    void update_graphics_origin(Graphics_cell_record& record, const Sheet_geometry& geometry);
    // Places and paints every container over what the painter painted (device pixels of its device
    // context); nothing outside `client`. `after_each` runs after each container's turn, whether it
    // drew or not (the sheet draws the edges of the container's cells again).
    void paint(Spreadsheet_painter& painter, const RECT& client, bool non_screen,
               const std::function<void(const Graphics_cell_record&)>& after_each = {});

    // The drawing's scroll position changed: the holder's bar with the container's id is drawn again.
    void invalidate_container_scroll_bar(Graphics_container& container) override;
    // Every drawing's bar goes back to the holder (the sheet closes).
    void remove_scroll_bars();

    // Mouse and keys reach the drawings before the sheet. A press inside a drawing focuses it and ends
    // there; `unfocused_press` runs first when that drawing did not have the focus yet (the sheet drops
    // its selection). A press outside every drawing takes the focus from all of them. The other
    // messages go to the first drawing under the point. True when a drawing took the input.
    bool left_button_down(POINT point, UINT flags, const std::function<void()>& unfocused_press);
    bool right_button_down(POINT point, UINT flags, const std::function<void()>& unfocused_press);
    bool double_click(POINT point, UINT flags);
    bool button_up(POINT point, UINT flags);
    bool mouse_move(POINT point, UINT flags);
    // The sheet lost the mouse: the drawing pressed gives its press up.
    void capture_lost();
    // Whether a drawing asked to be drawn again (a bar dragged, a selection changed).
    bool has_pending_update() const;
    // A key goes to the focused drawing; true when it used it.
    bool key_down(UINT key, UINT repeat, UINT flags);
    // The wheel over a drawing (a Gantt column zooms or scrolls its time with Ctrl or Shift): true
    // when the drawing took it.
    bool wheel(POINT point, UINT flags, short delta);
    bool has_focus() const noexcept;
    // True when a drawing lies under the point.
    bool contains(POINT point) const noexcept { return container_at(point) != nullptr; }
    // True when the body of a shape of a drawing lies under the point (a bar, not empty chart).
    bool shape_under(POINT point) const;

    // The link tool's target among the drawings: each drawing in turn is asked with the point in its
    // own logical units; the first non-zero answer is returned with the drawing's area in `area`.
    // 0, with `area` null, when none answers.
    long find_link_target(POINT point, Link_target_tool& tool, long extra, CGraphItemArea*& area);

private:
    // A record with a new container set up for the sheet orientation.
    Graphics_cell_record make_record(long id, h_target* item, const std::string& name,
                                     const std::string& template_text, int sheet_orientation,
                                     std::int32_t zoom);
    Graphics_cell_record* insert(Graphics_cell_record record);
    void orient(Graphics_cell_record& record, int sheet_orientation);
    bool press(POINT point, UINT flags, const std::function<void()>& unfocused_press, bool right);
    Graphics_container* container_at(POINT point) const noexcept;

    void release_from_keeper(Graphics_cell_record& record) noexcept;

    Gantt_row_keeper* m_keeper = nullptr;
    Graphics_cells_host m_none;
    Graphics_cells_host* m_host;
    CWnd* m_window = nullptr;
    // The drawing a left press went to: the moves with the button held and the release go to it
    // wherever the mouse is, so that a drag let go outside it ends there (0: none).
    long m_pressed = 0;
    bool m_fixed_orientation = false;
    std::vector<Graphics_cell_record> m_records; // ascending container id
    Row_item_source m_row_items;
    Row_look_source m_row_looks;
    Graphics_cell_rows m_rows;
    RECT m_limits{0, 0, 0, 0};
};
