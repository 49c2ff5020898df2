// A Gantt page in one cell of an XY grid: the chart with its tree, bars, scroll bars and splitter, shown
// by a child window of the grid over the cell, so that it hears the mouse, the wheel, the keys, its
// timers and the loss of the capture as they come. The cell's sensors (from the XY template) set it up
// over the project the grid shows.
#pragma once

#include "VorelGantt/gantt_chart.h"

#include "vqgrid/grid_items.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class CPointerToolGantt;
class iSensor_class;
class CGanttPageWindow;

// The cell is a graphic cell of the grid: its drawing's manager is the Gantt draw manager it makes
// for its chart, shown in the cell's draw area.
class CGanttGridItem : public CGraphicItem, public IDrawAreaObserver {
public:
    // The XY grid cell kind of a Gantt page.
    static constexpr long grid_item_kind = 40;
    // Set on the cell's draw area when the cell is set up.
    static constexpr long draw_area_flag = 0x10000;

    enum Sensor : long {
        tree_first = 2,      // non-zero: the tree band lies before the chart (a change lays out again)
        band_width = 3,      // the tree band's width, hundredths of a millimetre (a change lays out again)
        band_pinned = 4,     // non-zero: the band never moves into the part of the item out of view
        scale_percent = 105, // the scale a rectangle is shrunk to about its centre (ScaleRect), 0 to 1000
        tree_template = 10,  // the tree's own sensor template over the project (0: none)
        line_height = 100,   // a row's height, hundredths of a millimetre
        // The lines of a row's first and second task source (none: the row's height), and (1250)
        // non-zero when a second source's line adds to the line a row's texts are centred on.
        source_one_line_height = 120,
        source_two_line_height = 121,
        source_two_line_counts = 1250,
        bold_summaries = 6, // non-zero: the texts of a row with a summary bar are bold
        // Non-zero: a row packs the bars it carries on as many lines as their overlaps need; none or 0,
        // they share its one line.
        rows_pack = 210,
        row_style = 200,         // over a row's item: the row style it takes (an item or its number; 0 none)
        row_styles = 300,        // over the project: the row style items (a collection, or their type's name)
        on_delete = 302,         // run by Delete for each selected row, the row's activity as "self"
        sort_keys = 320,         // "member;1;*expression;0": the keys rows are ordered by, 1 ascending
        on_f3 = 322,             // run by F3 for the first selected row
        row_numbers = 331,       // non-zero: a column of row numbers before the others
        expand_state_kept = 360, // non-zero: the expand state is kept on the project
        // Its width, hundredths of a millimetre (800 when not given); with column definitions (1004)
        // over the project its definition: an item, or a collection or type whose first item it is.
        row_number_width = 380,
        row_number_definition = 380,
        summary_shapes = 182,       // non-zero: a group row shows its summary bar over its activities' span
        default_row_template = 400, // the sensor template of the default row presentation (over the project)
        row_style_template = 401,   // the sensor template of a row style's presentation (over its item)
        splitter_script = 540,      // run at each step of a splitter drag, the proposed width in UserInput
        scroll_bars = 560,          // non-zero: the chart scrolls with its own bars
        row_window_start = 570,     // with 572 set, rows before this one show no bars and take no room
        row_window_end = 571,       // nor rows from this one on
        row_window_on = 572,
        rows_source = 1000,  // the activities (an expression over the project)
        group_member = 1001, // the member of an activity that names its group (empty: no groups)
        columns = 1002,      // "Caption|member or expression|width;..." (without 1004)
        column_definitions =
            1004, // over the project: the column definition items (a collection, or their type's name)
        column_template = 1005,   // the sensor template the columns read their definitions with
        day_pixels = 1003,        // the time scale's pixels per day
        tree_style = 1150,        // "header colour;lines;pen style;pen width (1/100 pt);pen colour"
        header_font = 1151,       // "face;points;weight;italic"
        scroll_x_start = 99910,   // where the page starts scrolled to, pixels sideways
        scroll_y_start = 99920,   // and down
        scroll_x_script = 99930,  // run after a scroll, the horizontal position in UserInput
        scroll_y_script = 99940,  // the same with the vertical position
        tree_length_script = 541, // run when the tree reports its length, the length in UserInput
        date_variable_a = 542,    // the names of two date variables the chart sets
        date_variable_b = 543,
        date_551 = 551, // two dates the chart's scripts give
        date_552 = 552,
        hook_553 = 553,  // a statement the chart runs when asked
        value_500 = 500, // three style values: two whole numbers and a number
        value_501 = 501,
        value_502 = 502,
        // Run after the page is laid out with its own scroll bars, the grid window's size in
        // "gWholeChartWidth" and "gWholeChartHeight".
        chart_size_script = 1200,
        // The drawing's logical rectangle the sheet is laid out over: its start and size (whole numbers).
        log_start_x = 10300,
        log_start_y = 10301,
        log_size_x = 10302,
        log_size_y = 10303,
    };
    static iSensor_class& sensors_class();
    // The project item's property that keeps which groups are open.
    static constexpr const char* expand_state_property = "RowsExpandState";

    // A cell over the grid at the rectangle (none: placed when the grid lays it out).
    CGanttGridItem();
    CGanttGridItem(CWnd* grid, const RECT& rect);
    ~CGanttGridItem() override;
    CGanttGridItem(const CGanttGridItem&) = delete;
    CGanttGridItem& operator=(const CGanttGridItem&) = delete;
    // A new cell over the same grid and place, with the same data server and sensor expressions, and a
    // chart of its own not yet set up.
    CVQGridItem* Clone() const override;
    const char* GetClassName() const noexcept override { return "CGanttGridItem"; }
    static CVQGridItem* create(void*, CVQGridItem* current);

    void SetRect(const RECT& rect) override;
    void Draw(CDC* pDC) override;
    void Update() override;
    // Message 7 (the cell's template was loaded): the cell takes its best size from the script globals
    // through the document's interpreter, whatever the script answers, and is laid out again. Other
    // messages go to the base, then the cell follows its place.
    void OnGridMessage(long code) override;
    static constexpr long optimal_size_message = 7;
    static constexpr const char* optimal_size_script =
        "gDac.XYCellInfo.CellOwner.VorelGridView.SetOptimalSizeFromGlobals";
    // The window over the cell takes its place and lays the chart out in the part of it that shows;
    // the sheet is sized again when forced or when that part changed its size. With its own scroll
    // bars the chart publishes its size, and when forced it goes back to its initial scroll position.
    void UpdateLayout(bool forced = false);
    // What a printout gives the sheet sizing: the device context the page goes to.
    struct Print_area_info {
        HDC dc = nullptr;
    };
    // Sizes the time-location sheet of the chart's draw manager from the project's span and the cell
    // (a printout's page with `print`): a cell narrower than the span at the zoom keeps the span's
    // width, a wider one stretches the sheet to the cell. Nothing before Init; outside the self-
    // scrolling mode the sheet follows the manager's own scale.
    void SetAreaRange(const Print_area_info* print);
    // A printout's rectangles: the draw area draws on its device context, the cell's rectangles go to
    // the chart in device units, and the sheet is sized for the page.
    void PreparePrintArea(const Print_area_info& print);
    // The cell's rectangle less the tree band (sensor 3 at the area's zoom) on the band's side: the
    // part the drawing's sheet spans.
    RECT CalcOwnPhysicalRect();
    // The draw area's physical rectangle, its axes on which the cell follows no master its own.
    RECT CalcPhysicalRect();
    // The time scale: the span over the chart area's width (less the scroll bar) in centimetres, at the
    // area's zoom; -1 without a drawing or in a cell that follows a master.
    double GetTimeScale();
    // Every slave cell's area is asked to lay its drawing out anew (event 200).
    void LayOutSlaveAreas();

    // The wheel over the page, at a point of the screen: only a chart that scrolls with its own bars
    // takes it (Shift over the tree turns the tree's bars, elsewhere the chart's); otherwise it is left
    // to the grid, which scrolls the cell with the others.
    bool OnMouseWheel(unsigned keys, short delta, POINT screen);
    // The split-bar cursor over the splitter: 30981 (up and down) while the rows lie side by side with
    // the time running down, 30980 (left and right) otherwise.
    static constexpr long splitter_cursor_sideways = 30980;
    static constexpr long splitter_cursor_up_down = 30981;
    long SplitterCursor() const;
    // Yes when the chart's time axis runs the way asked (horizontal or not).
    bool HasTimeAxisOrientation(bool horizontal) const;
    // A box with the placeholder text and OK.
    static constexpr const char* placeholder_text = "!!!!!!!!!!!!!!!!";
    void ShowPlaceholderMessage();
    // The chart's own client follows the cell's data server.
    void on_data_server_changed(CFitServer* server, long a, long b) override;

    // ---- input, as the grid hands it to its cells (points in the grid window's client pixels); the
    // window over the cell hands the item what it hears.
    // The chart has no room to draw in or is switched off (its sensor 5): the cell is a plain grid cell.
    // A chart not yet set up has no tree and shows nothing either.
    bool IsChartEmpty() { return !m_chart.HasTree() || m_chart.IsInactive(); }
    // A press: DoOnLButtonDown.
    bool OnLButtonDown(unsigned flags, POINT point) override;
    // The tree's and then the chart's scroll bars, the splitter and the tree take a press in turn; a press
    // anywhere else is the chart area's, with the cell pressed while it takes it.
    bool DoOnLButtonDown(unsigned flags, POINT point);
    bool OnLButtonUp(unsigned flags, POINT point) override;
    // The scroll bars first, then the tree's double click; one neither takes is a press of its own.
    bool OnLButtonDblClk(unsigned flags, POINT point) override;
    // Over the chart's own scroll bars the arrow; elsewhere the chart area's move.
    bool OnMouseMove(unsigned flags, POINT point) override;
    bool OnRButtonDown(unsigned flags, POINT point);
    // With rows selected in a chart that is not empty, the tree takes every key but Escape, which
    // clears the selection and goes on to the cell's own handling; otherwise the chart area's keys.
    bool OnKeyDown(unsigned key, unsigned flags) override;
    // The tree hears a release while it has selected rows; the cell's own handling always follows.
    bool OnKeyUp(unsigned key, unsigned flags) override;
    // The split-bar cursor over the splitter, the tree's over the tree, the arrow elsewhere: always
    // answers yes.
    bool OnUpdateCursor(POINT point);
    // The cell's part of the grid's context menu at a point: a column header's commands, or over the
    // tree the row's (an unselected row becomes the only selection first; nothing over no row or over
    // a branch's button), each followed by a separator when it added any; 1 then. Elsewhere nothing of
    // the cell's own (0): the chart area's menu opens with the right button.
    static constexpr long context_menu_request = static_cast<long>(0xB0000000);
    int DoBuildContextMenu(CMenu* menu, POINT point, long flag);
    // A point of the grid's client area in the page's own pixels (the chart's), and back.
    POINT ToPage(POINT grid_point) const;
    POINT ToGrid(POINT page_point) const;

    // Asked to lay the view out again (event 201), an initialised chart lays itself out, its shapes
    // hear of the moved and resized view (50, then 202) and its item is painted again.
    void OnDrawAreaEvent(CDrawArea& area, long event) override;
    // Whether a drag at that point (window pixels) scrolls the drawing, and which way (`zone`): never
    // while the chart scrolls itself with its own bars, else near the draw area's edges.
    bool IsInAutoScrollZone(long x, long y, long& zone);
    // The cell's draw area: the chart's bars show in it, over the Gantt draw manager the cell made.
    CDrawArea& DrawArea() const noexcept { return *GetDrawArea(); }
    // The cell's drawing: a Gantt draw manager over the graphics manager, drawing for the cell's
    // chart, whose left presses on the rows go to the cell's pointer tool. Made with the cell.
    std::unique_ptr<CShapeManager> CreateShapeManager(CGraphicsManager* graphics) override;
    // The pointer tool of the cell's chart (tool 60000).
    CPointerToolGantt& PointerTool() noexcept { return *m_pointer_tool; }
    // Cells that follow this cell's scrolling sideways, down or both; a slave leaves its master's list
    // when it goes, and a master that goes leaves its slaves free.
    void AddSlaveCell(CGanttGridItem* slave, bool horizontal, bool vertical);
    void RemoveSlaveCell(CGanttGridItem* slave);
    CGanttGridItem* MasterCell() const noexcept { return m_master; }
    bool IsHorzSlave(const CGanttGridItem* slave) const;
    bool IsVertSlave(const CGanttGridItem* slave) const;
    // The chart scrolled to that logical top-left: each slave's area follows on its axes (event 50).
    void ScrollSlaveCells(POINT top_left);
    // The chart area starts at that left: each slave's area starts there too (event 50 when its view
    // changed), and the grid's window is painted again.
    void AlignSlaveCells(long left);

    CGanttChart& Chart() noexcept { return m_chart; }
    // The chart a cell is made with: a chart of the chart's own sensor class.
    static std::unique_ptr<CGanttChart> CreateChart();
    CGanttChart& GetChart() noexcept { return m_chart; }
    // Set by a left press on the cell before the chart takes it; a tool that takes the press over
    // clears it.
    bool IsPressed() const noexcept { return m_pressed; }
    void SetPressed(bool pressed) noexcept { m_pressed = pressed; }
    // The project the cell shows; null before the grid links it.
    qItem* Project() const;
    // Reads the sensors and builds the chart once the cell has a window and a project.
    bool Init();
    // The cell shows a project: it is linked to a data server whose item lives.
    bool IsCellCompletelyDefined() const { return Project() != nullptr; }
    // The cell's definition changed (another project, or none): what it showed goes, with the
    // drawing's shapes, and a defined cell reads its rows afresh.
    void ReloadContent();
    // Makes the activities of the selected rows the document's selection (scripts read it as
    // "UserSelection").
    void PublishSelection();
    // The document's selection becomes the items of the shapes selected in the cell's draw area, in
    // their order across the rows (none with `keep`); the interface follows when asked. The area's
    // change of selection (event 3) calls it.
    void SyncUserSelection(bool keep, bool update_ui);
    // Writes the expand state to the project when it changed since it was read or written.
    void SaveExpandState();
    HWND Window() const;
    // Sensor 3 changed: the band takes its new width.
    void OnBandWidthSensor();
    // Sensor 2 or 4 changed: the band takes its side and pinning anew.
    void OnBandPlaceSensor();

protected:
    // The page's window lays the area out over the part of the cell that shows.
    void PlaceArea() override {}

private:
    friend class CGanttPageWindow;
    // The band's width sensor 3 gives (HIMETRIC), `fallback` without an expression or a number.
    long band_width_value(long fallback);
    std::string sensor_text(long id);
    long sensor_long(long id, long fallback);
    bool place_window();
    // The window's shown part laid out: the sheet sized when forced or resized, the rectangles given
    // to the chart (laid out when asked), event 50 when the visible logical rectangle moved.
    void lay_out_in(const RECT& shown, bool relayout, bool forced);
    bool run_row_script(const std::string& script, qItem* item);

    struct Slave_cell {
        CGanttGridItem* cell;
        bool horizontal, vertical;
    };
    std::vector<Slave_cell> m_slaves;
    CGanttGridItem* m_master = nullptr;
    // The draw area and its manager are the base's: they outlive the chart, which shows its bars in
    // them.
    std::unique_ptr<CGanttChart> m_own_chart; // made by CreateChart, gone with the cell
    CGanttChart& m_chart;
    std::unique_ptr<CPointerToolGantt> m_pointer_tool; // made with the cell, gone with it
    bool m_pressed = false;
    bool m_initialised = false;
    bool m_cell_defined = false;         // the cell was completely defined when last seen
    bool m_area_selection_shown = false; // the document's selection was last the area's shapes
    // The cell's physical rectangle (the window's part that shows), its visible part and its safe item
    // rectangle, in the window's pixels, as last laid out.
    RECT m_physical{0, 0, 0, 0}, m_physical_visible{0, 0, 0, 0}, m_safe_item{0, 0, 0, 0};
    std::unique_ptr<CGanttPageWindow> m_window;
    std::vector<std::int32_t> m_saved_states;
    kernel::handle_t m_project = 0;
};

namespace vorel_gantt {
void register_gantt_page();
}
