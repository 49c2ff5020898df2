// A Gantt page's content: a band with the tree of rows and columns beside a chart area where the
// Gantt draw manager shows the rows' bars under its time scale. The chart lays the two out, scrolls
// them (rows together, the chart's time and the tree's columns each on their own) with the bars it
// draws itself, and lets the user drag the splitter between them.
#pragma once

#include "VorelGantt/gantt_tree.h"
#include "VorelGantt/internal_scroll.h"

#include "figura/CDrawArea.h"
#include "figura/CLogFont.h"
#include "figura/CShape.h"
#include "figura/Graphics_container.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CDocument;
class CFitClient;
class CGanttDrawManager;
class Qvm_interpreter;
struct Gantt_group_row;
class CGanttGridItem;
class CGanttRowPresentation;
class qItem;
class CWnd;
namespace print {
class Page_renderer;
}

// Holds the redrawing of every drawing for as long as it lives, while many shapes change at once (holds
// nest).
class Shape_updates_lock {
public:
    Shape_updates_lock() { CShapeUpdateInfo::LockShapeUpdates(true); }
    ~Shape_updates_lock() { CShapeUpdateInfo::LockShapeUpdates(false); }
    Shape_updates_lock(const Shape_updates_lock&) = delete;
    Shape_updates_lock& operator=(const Shape_updates_lock&) = delete;
};

class CGanttChart : public IInternalScrollFit, public Graphics_container_holder {
public:
    static constexpr long scroll_bar_thickness = 15;
    // The splitter is grabbed this close to the band's inner edge, along the header.
    static constexpr int splitter_grab = 2;
    // The narrowest band a splitter drag proposes (HIMETRIC).
    static constexpr long min_proposed_band = 500;

    struct Settings {
        long band_himetric = 8000; // the tree band's width
        bool tree_first = true;    // the band before the chart area
        bool band_pinned = false;  // the band never moves into the clipped part of the item
        long scale_percent = 100;  // what ScaleRect shrinks a rectangle to, 0 to 1000
        bool scroll_bars = true;
        long line_height = 500; // hundredths of a millimetre, at least 400
        // The lines of a row's first and second task source (0: the line height), and whether a second
        // source's line adds to the line a row's texts are centred on.
        long source_one_line_height = 0;
        long source_two_line_height = 0;
        bool source_two_line_counts = false;
        bool bold_summaries = false; // the texts of a row with a summary bar are bold
        // The rows of the page's own source (no row template) pack the bars they carry on lines.
        bool rows_pack = false;
        long header_himetric = 600;  // the header row of the tree and the time scale
        long day_pixels = 4;         // the time scale's pixels per day, 1 to 100 (the zoom changes it)
        std::string splitter_script; // run at each step of a splitter drag, the proposed width in UserInput
    };
    // The settings brought into range.
    static Settings Clamped(Settings s);

    // A class derived from the chart's passes its own sensor class (null: the chart's).
    explicit CGanttChart(iSensor_class* derived = nullptr);
    ~CGanttChart() override;

    // Set-up: the window the chart draws in, its draw manager by name, the settings and the tree's
    // columns. A second call changes nothing.
    void Init(CWnd* window, const Settings& settings);
    bool IsInitialised() const noexcept { return m_initialised; }
    // The tree band: made by Init (CreateTree); none before.
    CGanttTree& Tree() noexcept { return *m_tree; }
    bool HasTree() const noexcept { return m_tree != nullptr; }
    // The tree Init makes for the chart with the tree's template (sensor 10); a chart of a derived
    // kind may make a tree of its own kind.
    virtual std::unique_ptr<CGanttTree> CreateTree(CGanttChart* chart, long template_id);
    // The grid item that hosts the chart (null: none), not owned.
    CGanttGridItem* HostItem() const noexcept { return m_host_item; }
    void SetHostItem(CGanttGridItem* item) noexcept { m_host_item = item; }
    // The template of the chart's sensor expressions.
    static constexpr long GetTemplateId() noexcept { return 0x19670000; }
    // Whether the chart is of a kind derived from the page's chart; the page's own answers false, and
    // nothing in the program asks yet.
    virtual bool IsDerivedKind() const { return false; }
    // The host's data server changed (null: unlinked): the chart's own client follows it, so that its
    // scripts run on the host's item, and takes the expressions of the chart's template.
    void BindToGridItem(CGanttGridItem* item, CFitServer* server);
    // The sensors of the chart's own client: the script hooks.
    static iSensor_class& sensor_class();
    Graphics_container& Container() noexcept { return m_container; }
    CGanttDrawManager* Manager() const;
    const Settings& settings() const noexcept { return m_settings; }
    const Gantt_row_look& RowLook() const noexcept { return m_look; }
    // Whether the rows draw their row lines and the row grid shape draws under them: sensor 110 once
    // the chart has read its settings, else the tree style's lines between rows.
    bool HasRowGridLines() const noexcept {
        return m_read_settings ? m_row_grid_lines : m_look.separator_lines;
    }
    void SetRowLook(const Gantt_row_look& look) noexcept { m_look = look; }

    // ---- the settings of the chart's own sensors (read by ReadSettings once the client is linked)
    // Brings the numbered settings into their ranges (an empty value gives the lower bound) and tells
    // the shapes (event 10009).
    void ReadSettings();
    // Sensor 1150: "background;lines;pen style;pen width in hundredths of a point;pen colour".
    void ReadTreeStyle();
    // Sensor 1151: the header's font.
    void ReadHeaderFont();
    long GetGeneralLineHeight() const noexcept { return m_settings.line_height; }
    long GetSourceOneLineHeight() const noexcept { return m_settings.source_one_line_height; }
    long GetSourceTwoLineHeight() const noexcept { return m_settings.source_two_line_height; }
    const RECT& GetItemRect() const noexcept { return m_item; }
    const RECT& GetSafeRect() const noexcept { return m_safe; }
    // Sensor 6: the texts of a row with a summary bar are bold.
    bool IsBoldRowsOn() const noexcept { return m_settings.bold_summaries; }
    // Sensor 560: the chart scrolls itself with its own bars.
    bool HasScrollBars() const noexcept { return m_settings.scroll_bars; }
    // No room to draw in (the safe rectangle is empty), or the chart is not switched on (sensor 5).
    bool IsInactive();
    // Sensor 1270's item as a data server (null when it names none).
    CFitServer* GetTreeDataServer();
    CDocument* GetDocument() const { return Document(); }
    CGanttDrawManager* GetShapeManager() const { return Manager(); }
    long PercentageA() const noexcept { return m_percent_a; }
    long PercentageB() const noexcept { return m_percent_b; }
    long PercentageC() const noexcept { return m_percent_c; }
    long PercentageD() const noexcept { return m_percent_d; }
    long ScalePercentage() const noexcept { return m_settings.scale_percent; }
    bool Flag520() const noexcept { return m_flag_520; }
    bool Flag1160() const noexcept { return m_flag_1160; }
    variant Value521() { return hook_value(521); }
    // Sensor 561: the chart runs over location; read when it is bound to its grid item.
    bool LocationAxisMode() const noexcept { return m_location_axis_mode; }
    // The draw manager's bar settings (false or 0 without a manager).
    bool BarGradient() const;
    bool BarShadow() const;
    bool NoSummaryOutline() const;
    int BarFadeAlpha() const;
    const CLogFont& SecondFont() const noexcept { return m_second_font; }

    // Handlers of the chart's sensors.
    void OnLayoutSensor();
    void OnStyleSensor(long id, long stage, long flags, void* subject);
    void OnSettingsSensor();
    void OnRowPresentationsSensor();
    void OnRowForwardSensor(long id, long stage, long flags, void* subject);
    void OnRowWindowSensor();
    void OnSourceTwoSensor();
    void OnNothingSensor() {}

    // ---- row presentations
    // The look of the rows that name no row style: the template's expressions over `source`.
    void SetUpDefaultRowPresentation(qItem* source, long template_id);
    // One presentation for every row style item, keyed by the item's number, its values the template's
    // expressions over the item; the earlier ones go.
    void RebuildRowPresentations(const std::vector<qItem*>& items, long template_id);
    // Answers the row style items. Asked again after a change of the data: when they are others, the
    // presentations are made again with the template `row_presentation_template`.
    std::function<std::vector<qItem*>()> row_presentation_items;
    long row_presentation_template = 0;
    // The presentation of a row style (the default one when asked for it or when no style has the id).
    CGanttRowPresentation* GetRowPresentation(long id, bool use_default);
    CGanttRowPresentation& DefaultRowPresentation() noexcept { return *m_default_presentation; }
    std::size_t RowPresentationCount() const noexcept { return m_presentations.size(); }
    // Asks for the row style items again when the data changed since the last time.
    void RefreshRowPresentations();

    // The draw area the chart's bars are shown in and the window that shows it; the chart keeps an
    // area of its own until its host gives one. Null leaves the area as it is.
    void SetDrawArea(CDrawArea* area, HWND window);
    CDrawArea* GetDrawArea() const noexcept { return m_area; }
    // The item's rectangle, the part of it on screen and the part that may be drawn, in window pixels;
    // laid out again when asked.
    void SetRects(const RECT& item, const RECT& visible, const RECT& safe, bool relayout);
    void SetRects(const RECT& item, const RECT& safe) { SetRects(item, item, safe, true); }
    const RECT& GetVisibleItemRect() const noexcept { return m_visible; }
    // Splits the item into the tree band and the chart area and places the draw area over the chart
    // area (its physical, visible and logical rectangles); the shapes hear of a moved or resized view
    // (events 50 and 202, all of them when forced), and the item is invalidated.
    void Layout(bool force = false);
    // The split of a rectangle L (S its safe part) into chart area C and tree band T, for a band of h
    // pixels lying before (tree_first) or after the chart along a horizontal or vertical time axis; a
    // clipped band takes exactly the part hidden past the safe rectangle.
    static void Split(const RECT& L, const RECT& S, long h, bool horizontal, bool tree_first, bool clipped,
                      RECT& C, RECT& T);
    // The time (in location mode the location) runs along x: the shape manager's horizontal axis
    // shows it.
    bool TimeAxisHorizontal() const;
    // The scale of the time (in location mode the location) runs backwards: the content lies before
    // the draw area's origin.
    bool ScaleReversed() const;
    const RECT& ChartArea() const noexcept { return m_chart_area; }
    // The whole rectangle the chart lays itself out in, tree and bars.
    const RECT& ItemRect() const noexcept { return m_item; }
    const RECT& TreeBand() const noexcept { return m_tree_band; }
    long BandWidth() const noexcept { return m_band_px; }
    // The band lies in the item's shown part: it is not pushed into the part scrolled out of view.
    bool IsBandShown() const noexcept { return !m_band_clipped; }
    // The row whose band across the item holds the point (window pixels): the row's extent along the
    // rows, the item's across them; none outside every row.
    vorel_gantt::CGanttTreeRow* RowAtPoint(long x, long y) const;
    // The band's width changed behind its setting (the host's sensor 3): the chart is laid out again
    // with it.
    void SetBandHimetric(long himetric);
    // The band's side and pinning changed (the host's sensors 2 and 4): the chart is laid out again.
    void SetBandPlace(bool tree_first, bool pinned);
    // A point in the window from and to the tree's own measure along the rows: x from the tree's left
    // with the rows side by side, else y from its top.
    POINT ToTreeRelative(long x, long y) const;
    POINT FromTreeRelative(long x, long y) const;
    // The rectangle shrunk about its centre to the scale's percentage (100 leaves it as it is).
    RECT ScaleRect(const RECT& r) const;

    // IInternalScroll: rows scroll with the chart vertically, the time scale horizontally.
    long DoScroll(long dx, long dy, bool absolute, long reserved) override;
    RECT GetWholeRect() const override;
    // The draw area's physical rectangle: the chart area, its scale included.
    RECT GetVisibleRect() const override;
    HWND GetHwnd() const override;
    // The chart area under the scale, where the rows show.
    RECT RowsRect() const;
    // The draw area's logical top-left: how far the chart is scrolled.
    POINT Origin() const noexcept { return m_area->GetLogTopLeft(); }
    // How far into the scale the chart area starts, in pixels from the scale's left end (the drawing
    // lays the scale out from there, whichever way it runs).
    long ScaleOffset() const;
    // Brings the row into view vertically.
    void EnsureVisible(const vorel_gantt::CGanttTreeRow* row);

    // The row window: rows before `start` and from `end` on show no bars; false when it did nothing
    // (disabled, or the same window again).
    bool ApplyRowWindow(long start, long end, bool enabled);
    long RowWindowStart() const noexcept { return m_row_window_enabled ? m_row_window_start : 0; }
    bool RowShowsBar(const vorel_gantt::CGanttTreeRow& row) const noexcept;

    // Graphics_container_holder: the rows in view with the items that have bars.
    const Graphics_rows* get_container_rows() const noexcept override { return &m_rows; }
    // The tree's row of each row laid for the container (the same order).
    const std::vector<const vorel_gantt::CGanttTreeRow*>& LaidTreeRows() const noexcept {
        return m_laid_tree_rows;
    }
    void invalidate_container_scroll_bar(Graphics_container&) override {}
    // The group a laid row stands for when it shows a summary bar (`row` its offset among the rows the
    // chart lays out): its item's handle as key, and the activities under it; false for other rows.
    bool GroupRow(std::int32_t row, Gantt_group_row& out) const;
    // A row whose bars need more lanes (or fewer) takes as many lines as they need.
    void set_container_row_height(std::uint32_t item, std::int32_t height) override;

    void Paint(HDC dc, const RECT& clip);
    // The tree, then the draw area with the device context as its output.
    void PaintTo(HDC dc);
    // The bars' part of the chart area within the clip (window pixels): what the draw area's drawing
    // shows of the Gantt draw manager.
    void DrawChartArea(HDC dc, const RECT& clip);
    // The page's window painted whole (every pixel of it goes to the screen): what changes while it is
    // drawn asks for no second paint.
    void PaintWindow(HDC dc, const RECT& client);
    bool PaintingWindow() const noexcept { return m_painting_window; }
    void Invalidate();
    // Only that rectangle of the chart's window (the whole window with none), painted later.
    void Invalidate(const RECT* rect);
    // That rectangle (the item's with none) with its ground, painted at once unless `no_update`.
    void Invalidate(const RECT* rect, bool no_update);
    // Prints the rows from the first one on pages of the renderer, each under the header and the time
    // scale from the chart's start, without scroll bars, until every row is printed or the renderer
    // takes no more pages; the screen's view is left as it was. A time span wider than a page goes on
    // strips of pages, each with the rows' band. Answers how many pages were added (only counted, none
    // drawn, with count_only).
    int PrintPages(print::Page_renderer& pages, bool count_only = false);
    // The width the whole chart takes on paper (band and time span), in screen pixels.
    long PrintWidth();
    bool IsPrinting() const noexcept { return m_printing; }
    void SetPrinting(bool printing) noexcept { m_printing = printing; }

    // Input in window pixels. Each answers true when the chart used it.
    bool OnLButtonDown(unsigned flags, POINT p);
    bool OnMouseMove(unsigned flags, POINT p);
    bool OnLButtonUp(unsigned flags, POINT p);
    bool OnLButtonDblClk(unsigned flags, POINT p);
    // The wheel scrolls; with Ctrl it zooms the time scale about the mouse.
    bool OnMouseWheel(unsigned keys, short delta, POINT p);
    // The right button over the chart area: the bar under it is selected and the manager's menu (its
    // tools, the time scale's zoom) opens on the ground.
    bool OnRButtonDown(unsigned flags, POINT p);
    // Zooms the time scale by ladder steps (in when positive), keeping the date at `anchor` (window
    // pixels) where it is; false at a limit. The scale's width of a day is the setting `day_pixels`.
    bool ZoomTime(int steps, POINT anchor);
    long DayPixels() const noexcept { return m_settings.day_pixels; }
    // The width of a day the scale is drawn at: the zoom's, or wider while the sheet the host sized for
    // its cell is wider than the scale at the zoom's width (the days then spread over the sheet).
    long SheetDayPixels() const;
    // The scale's width in pixels: the sheet's while the draw manager has a sheet of the host's size,
    // else the days at the zoom's width with the room before the first and after the last.
    long SheetWidthPx() const;
    // The days of the scale (the project's span, read again when the data changed), with the room
    // around them at the zoom's width, and the zoom as days per centimetre.
    double ScaleRangeDays();
    long SpanDays() {
        refresh_range();
        return m_days;
    }
    double SpecialZoom() const noexcept;
    bool OnKeyDown(unsigned key);
    // The release of a key the tree navigates with: the focused row is selected.
    bool OnKeyUp(unsigned key);
    void OnCaptureLost();
    // The cursor over a point: sizing over the splitter and the column edges, else none (0).
    int CursorAt(POINT p) const; // 0 arrow, 1 west-east sizing

    // Within 2 pixels of the band's inner edge, along the header's extent (false while the band is not
    // shown).
    bool IsOnSplitter(long x, long y) const;
    // The splitter drag from (x0, y0), where the button went down: while the window holds the capture,
    // each move proposes the band's new width (HIMETRIC, at least 500) to the expression of sensor 540
    // in "UserInput", applies the host's changed sensors at once and repaints; the band follows only
    // through its setting (SetBandHimetric). The button's release or Escape ends it, a quit request
    // ends it and is posted again; other keys are dropped and other messages dispatched. The capture
    // is left to the caller.
    void DragSplitter(long x0, long y0);
    // The width a drag from (x0, y0) proposes with the mouse at p (window pixels), the band's rectangle
    // at the start being t0: in HIMETRIC, at least 500.
    long ProposedBandWidth(const RECT& t0, long x0, long y0, POINT p) const;
    bool IsDraggingSplitter() const noexcept { return m_dragging_splitter; }
    bool IsDraggingColumn() const noexcept { return m_drag_column >= 0; }

    // ---- scripts of the chart's settings: the sensors of the chart's own client, evaluated on the
    // host's item. A sensor the host cell gives an expression (the page's layout sets them there) takes
    // the cell's; else it keeps the chart template's.
    // The client that evaluates them, and the interpreter of the host's document (none without one).
    CFitClient* Evaluator() noexcept { return this; }
    Qvm_interpreter* DocumentInterpreter() const;
    // The document of the host's grid; none without a host.
    CDocument* Document() const;
    // The grid window the chart registered its document with (its bars made at Init), while it stands.
    HWND RegisteredGridWindow() const noexcept { return m_grid_window; }
    // "gWholeChartWidth" and "gWholeChartHeight" of the document's interpreter: the size of the grid's
    // window; then sensor 1200's text runs (nothing of it without an interpreter).
    void PublishChartSize();
    // The tree's content is `length` long (HIMETRIC): sensor 541's text runs with UserInput the length,
    // at least 2000; nothing when it is empty.
    void ReportTreeLength(long length);
    // "ganttPrevRow", "ganttCurrRow", "ganttNextRow" with their "...RedirItem" and "...State": the row
    // and its neighbours in the list; without a row, the last row and the chart itself.
    void PublishRowNeighbours(const vorel_gantt::CGanttTreeRow* row);
    // The three variables of one target: a tree row (its item, the item it is shown through, its expand
    // state), the chart's own client (its item), or none (an empty item, an empty item and 0).
    void SetRowVariables(const CFitClient* target, const char* row_name, const char* redirected_name,
                         const char* state_name);
    // "GCMR_BarLineForTask" of the document's interpreter: emptied, or the item of a document item
    // (nothing for none).
    void ClearBarLineTask();
    void SetBarLineTask(CFitServer* doc_item);
    // The date variables named by sensors 542 and 543.
    void SetDateVariableA(const vq_date& date);
    void SetDateVariableB(const vq_date& date);
    vq_date GetDate551();
    vq_date GetDate552();
    vq_date GetStartDate() const;
    vq_date GetEndDate() const;
    void EvaluateHook553();
    void GetValues500to502(long& a, long& b, double& c);

    std::function<void()> on_rows_changed;

private:
    // The tree's first layout asks for its width through the splitter script.
    friend class vorel_gantt::CGanttTree;
    // The scroll sensors' expressions, as the hooks': the host cell's over the template's.
    std::string ScrollSensorText(long id) override { return hook_text(id); }
    void OnScrollScriptError(const std::string& why) override;

    CGanttGridItem* m_host_item = nullptr;
    // The host's grid window, taken at Init with the bars: the chart's document is registered with it
    // (1, document), and taken back (0, null) when the chart goes.
    HWND m_grid_window = nullptr;
    void register_with_grid_window();
    void unregister_from_grid_window() noexcept;
    std::unordered_map<long, std::string> m_template_texts; // the hooks' texts the template gave
    enum class Drag { none, bars };
    void lay_out_rows();
    void arrange(bool force);
    void set_origin(POINT origin) { m_area->SetLogTopLeft(origin); }
    // The origin that starts the chart area x pixels into the scale, y pixels down the rows.
    void set_scale_offset(long x, long y);
    void end_drag(bool keep);
    // One step of the splitter drag: sensor 540's text runs with the width in "UserInput" and the
    // host's changed sensors apply at once.
    void ProposeBandWidth(long himetric);
    // The expression of one of the hooks, the host cell's when it has one, else the template's.
    std::string hook_text(long id);
    variant hook_value(long id);
    long hook_long(long id);
    // Every sensor of the chart takes the host cell's expression over its template's.
    void sync_expressions();
    long chart_width() const;
    void refresh_range();
    long span_days();

    std::unique_ptr<CGanttTree> m_tree;
    Graphics_container m_container;
    std::unique_ptr<CGanttRowPresentation> m_default_presentation;
    std::unordered_map<long, std::unique_ptr<CGanttRowPresentation>> m_presentations;
    std::vector<kernel::handle_t> m_presentation_items;
    std::uint64_t m_presentations_stamp = ~std::uint64_t{0};
    Settings m_settings;
    Gantt_row_look m_look;
    CWnd* m_window = nullptr;
    bool m_initialised = false;
    RECT m_item{0, 0, 0, 0}, m_visible{0, 0, 0, 0}, m_safe{0, 0, 0, 0}, m_chart_area{0, 0, 0, 0},
        m_tree_band{0, 0, 0, 0};
    bool m_band_clipped = false; // the band takes the part of the item scrolled out of view
    long m_band_px = 0;
    bool m_dragging_splitter = false;
    CDrawArea m_own_area;
    CDrawArea* m_area = &m_own_area;
    HWND m_area_window = nullptr;
    RECT m_paint_clip{0, 0, 0, 0}; // what the paint under way may draw
    Graphics_rows m_rows;
    std::vector<const vorel_gantt::CGanttTreeRow*> m_laid_tree_rows; // the tree's row of each laid row
    // The activities under each group row a summary bar was asked for, kept while the tree's rows stay
    // (a group of 10k activities is not walked again at every paint).
    mutable std::unordered_map<const vorel_gantt::CGanttTreeRow*, std::vector<std::uint32_t>> m_group_members;
    mutable std::uint64_t m_group_members_generation = 0;
    long m_row_window_start = 0, m_row_window_end = 0;
    bool m_row_window_enabled = false;
    long m_days = 0; // the days the project's activities span, read again when the data changes
    std::uint64_t m_days_stamp = ~std::uint64_t{0};
    const void* m_days_source = nullptr; // the rows' source the days were read from
    Drag m_drag = Drag::none;
    bool m_printing = false;
    bool m_painting_window = false;
    int m_drag_column = -1;
    bool m_read_settings = false; // ReadSettings ran on a linked client
    bool m_row_grid_lines = false;
    long m_percent_a = 0, m_percent_b = 0, m_percent_c = 0, m_percent_d = 0;
    bool m_flag_520 = false, m_flag_1160 = false;
    bool m_location_axis_mode = false;
    CLogFont m_second_font; // sensor 212; nothing draws with it
};

// Holds the areas of a chart's shape manager from drawing while it lives, as its shapes load: they draw
// once at the end (CShapeManager::SetShapesLoading). Nothing is held without a chart or a manager.
class Shapes_loading_guard {
public:
    explicit Shapes_loading_guard(CGanttChart* chart);
    ~Shapes_loading_guard();
    Shapes_loading_guard(const Shapes_loading_guard&) = delete;
    Shapes_loading_guard& operator=(const Shapes_loading_guard&) = delete;

private:
    // The chart's manager at the start is the one told at the end, whatever the chart holds by then.
    CShapeManager* m_manager;
};
