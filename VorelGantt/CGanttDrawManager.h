// The drawing of a sheet's Gantt column: a task bar per row that has an activity, the links between
// the tasks shown, the time scale in the column's header and the status date's progress line. The
// bars are shapes of the manager (made by the draw-object numbers 8000 and 62), laid again over the
// rows at each paint; the manager keeps them by their activities.
//
// A press on a bar selects it; dragging it moves the activity, dragging its start or finish end moves
// that date, in whole days. The bar follows the mouse and the activity's dates change when it is let
// go, as one undo step; Escape before the release leaves them as they were.
#pragma once

#include "VorelGantt/CPointerToolGantt.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/Gantt_lanes.h"
#include "figura/Gantt_row_keeper.h"
#include "figura/gantt_codes.h"

#include "figura/CTimeLocShapeManager.h"
#include "figura/TaskStepContainer.h"
#include "mfc/afx_templ.h"
#include "vqcore/vq_date.h"
#include "vqkernel/CCalendarCalculator.h"
#include "vqkernel/dataset/link_info_pair.h"
#include "vqkernel/fit_binding.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class qCollection;
class Container_info;
struct Item_move_message;

class CCalendarDo;
class CGanttTaskDescriptionInfo;
class Gantt_description_shape;
class CGanttLinkDo;
class CGanttTaskDo;
class CWFTaskDo;
class CProgressLineDo;
class CSuperLineInfo;
class CGanttRowGridDo;
class CGanttChart;
class Graphics_container;
class iSensor_class;
class qThread;
class CTool;
class CTracker;

// How the column draws.
struct Gantt_settings {
    COLORREF bar_colour = RGB(70, 120, 200);
    COLORREF frame_colour = RGB(30, 50, 90);
    COLORREF progress_colour = RGB(20, 40, 110);
    COLORREF milestone_colour = RGB(40, 40, 40);
    COLORREF critical_colour = RGB(200, 40, 40);
    COLORREF link_colour = RGB(90, 90, 90);
    COLORREF header_colour = RGB(240, 240, 240);
    COLORREF grid_colour = RGB(225, 225, 225);
    bool gradient = false;
    bool descriptions = true;
    bool links = true;
    // How far faded bars let the ground through, 0 (not faded) to 127.
    int fade_alpha = 0;
    // The bars' corners: their radius in per cent of half the bar's thickness (0 square).
    int corner_radius = 0;
    bool shadow = false;
    // Summary bars drawn as plain bars (9503).
    bool no_summary_outline = false;
    // The progress line stands straight at the status date instead of bending to each task's progress.
    bool straight_progress_line = false;
    // The chart runs over location (chainage) instead of time (9509).
    bool location_mode = false;
    // The tasks' steps: 9530 the switch, 9531 the marks' height (HIMETRIC, 0 leaves it), 9532 the
    // script that moves a step (its text).
    Task_step_settings task_steps;

    // The repository's chart template ("GanttChart") numbers its settings: 9500 the corner radius in
    // per cent, 9501 the gradient, 9502 the shadow, 9504 the fade in per cent, 9505 the straight
    // progress line, 9509 location mode (9007 is then the script a drag runs). A column may name a
    // template of its own (its expression 5), a Gantt by location the one that sets 9509. Each field is an
    // expression read as a whole number; a field missing or failing leaves its setting as it was.
    static constexpr const char* chart_template = "GanttChart";
    // Takes the whole number of one numbered setting.
    void apply(long sensor, long value);

    // A fade in per cent on the blend scale: 100 -> 126, 50 -> 63, 1 -> 1; out of range clamps.
    static int fade_to_alpha(long percent) noexcept;
};

class CGanttDrawManager : public CTimeLocShapeManager,
                          public CFitClient,
                          public Task_step_settings_source,
                          public Gantt_lane_host,
                          public Gantt_row_chart {
public:
    static constexpr const char* manager_name = "VorelGanttShapeManager";

    CGanttDrawManager(iSensor_class* pSensorClass, CGraphicsManager* pGraphicsManager);
    ~CGanttDrawManager() override;

    // The chart's 29 bound values, whose expressions the chart template gives by number: the ruler
    // and progress line (9000-9002), the location-change script (9007), repaints (9005, 9006), the
    // bars' look (9500-9505), descriptions (9506-9508), location mode (9509) and sizes (9510-9520).
    // A change of one the column draws with reads the settings again and redraws.
    static iSensor_class& sensor_class();
    // The bound values of the time-location manager base the chart's own add to: the task-step
    // switch, height and move script.
    static iSensor_class& base_sensor_class();
    const Task_step_settings& task_step_settings() const noexcept override { return m_settings.task_steps; }
    static constexpr int own_sensor_count = 29;
    // Binds the chart template's expressions and reads the settings from them.
    void read_settings();
    void OnSettingChanged();

    // ---- the handlers of the chart's own settings
    // As the kernel calls them (sensor id, stage, change flags, subject).
    void OnSettingSensor(long id, long stage, long flags, void* subject);
    void OnNothingSensor(long id, long stage, long flags, void* subject);
    void OnBarSettingSensor(long id, long stage, long flags, void* subject);
    void OnProgressLineSensor(long id, long stage, long flags, void* subject);
    void OnDescriptionSourceSensor(long id, long stage, long flags, void* subject);
    void OnRepaintSensorChanged(long id, long stage, long flags, void* subject);
    void OnSizeSensor(long id, long stage, long flags, void* subject);
    // One of the bars' look (9500-9504) changed: that setting alone is read again; a new corner
    // radius also tells the shapes (bar_corner_changed) before the repaint.
    void OnBarSettingChanged(long sensor);
    // The straight progress line (9505) changed.
    void OnProgressLineSettingChanged();
    // The description source (9506) changed: the description settings are read again.
    void OnDescriptionSourceChanged();
    // 9005 and 9006: the chart is painted again.
    void OnRepaintSensor();
    // The eleven sizes (9510-9520): 9510-9515 and 9518-9520 decimals in thousandths, 9516 and 9517
    // whole numbers; 9511 and 9514 read 450 when 0.
    void ReadSizeSettings();
    void OnSizeSettingChanged() { ReadSizeSettings(); }
    static constexpr int size_setting_count = 11;
    long size_setting(int index) const noexcept {
        return index >= 0 && index < size_setting_count ? m_sizes[static_cast<std::size_t>(index)] : 0;
    }
    // A sensor read as a whole number: 0 without a value or when it cannot be read.
    long sensor_long(long sensor);
    // Asks the kernel to tell the chart at the next idle pass (9003, whose handler does nothing).
    void RequestIdleRefresh();
    // 9004 as a whole number.
    long GetQueryNumber() { return sensor_long(9004); }

    // ---- the task registry: the Gantt task shapes that show each activity, in registration order
    struct TasksRegInfo {
        std::vector<CShape*> shapes;
    };
    // Appends the shape under its activity (even when it is there already).
    void RegisterTaskShape(CShape* shape);
    // A task that read its activity joins the registry under it, once.
    void register_task(CGanttTaskDo& task);
    // Takes every occurrence of the shape out of the record it was registered under; a record left
    // empty goes.
    void UnregisterTaskShape(CShape* shape);
    // The first shape registered for the activity; null for none.
    CShape* FindTaskShape(std::uint32_t item) const;
    const TasksRegInfo* GetTaskRegInfo(std::uint32_t item) const;
    bool GetTaskRegInfo(std::uint32_t item, const TasksRegInfo*& info) const;
    std::size_t GetRegisteredItemCount() const noexcept { return m_task_registry.size(); }
    // Over the first shape of each record: the earliest start and latest end (null when none), the
    // largest and smallest start location (0 when none).
    vq_date GetEarliestTaskStart() const;
    vq_date GetLatestTaskEnd() const;
    double GetLargestStartLocation() const;
    double GetSmallestStartLocation() const;
    // The pinned shapes (descriptions pinned to a bar), each once.
    void RegisterPinnedShape(CShape* shape);
    void UnregisterPinnedShape(CShape* shape);
    bool IsPinnedShape(CShape* shape) const;
    // Every pinned shape follows its master again.
    void UpdatePinAdapters();
    // A shape leaves the chart (not deleted: handed back): a pinned kind (61, 64-71) leaves the
    // pinned shapes, a task the registry.
    std::unique_ptr<CShape> RemoveGanttShape(CShape* shape, long flags);
    CGanttChart* GetAttachedChart() const noexcept { return m_chart; }
    // The task arranger's numbers for the links (custom tool 111): the rows the visible band spans and
    // its leading offset. Fetched again after invalidate_table_coordinates; without the arranger they
    // keep what they were.
    void FetchArrangerNumbers();
    void invalidate_table_coordinates() noexcept { m_arranger_fetched = false; }
    bool arranger_numbers_fetched() const noexcept { return m_arranger_fetched; }
    long GetBandIndexSpan() const noexcept { return m_band_index_span; }
    long GetBandOffset() const noexcept { return m_band_offset; }
    std::int32_t visible_band_rows() const override {
        return static_cast<std::int32_t>(m_laid_rows.rows.size());
    }
    std::int32_t visible_band_offset() const override;
    // After figures were inserted: nothing to do.
    void post_insert_figures_action() noexcept {}

    // ---- the shapes made for the items a chart loads
    // The item types whose shapes hang pinned from a bar (descriptions, notes, pictures), with the
    // shape kind and the template key each is made with whatever key it was asked with.
    struct Pinned_kind {
        long type;
        short kind;
        std::uint32_t template_key;
    };
    static const Pinned_kind* pinned_kind(long type) noexcept;
    static constexpr long link_item_type = 16;
    // The shape of an item of a type, taken into the manager: a pinned kind with its table's kind and
    // key, entered among the pinned shapes unless bit 0 of `flags` is set; a Gantt link (type 16) with
    // the position adapter of the chart's mode and the key asked for; type 0 the shape the item wants
    // (a description's box); any other type the draw object it names, with that key. Null when none
    // could be made.
    CShape* create_and_init_registered_shape(long type, long template_key, qItem* item,
                                             unsigned long flags) override;

    // ---- the chart's answers to its layout's questions
    // Units of the chart's main axis per HIMETRIC (minutes, or chainage): along time (or location)
    // as the axis lays them, across the rows always 1.
    double GetXDensity() const noexcept override;
    double GetYDensity() const noexcept override;
    // Whether the scale along x (or y) runs backwards: the locations' scale reversed, where they run.
    bool IsHorzScalaReversed() const noexcept;
    bool IsVertScalaReversed() const noexcept;
    // The area's drawing rectangle (the whole drawing in logical units) along the main axis becomes
    // the chart's whole range; across the rows it keeps the area's extent, moved to negative units
    // when that scale is reversed. `rect` is not written.
    void calculate_area_log_rect(CGraphItemArea& area, RECT& rect);
    // The drawing rectangle of an area: the whole range's rectangle along the main axis, the current
    // one across it (mirrored to negative units on a reversed scale).
    static RECT area_log_rect(bool time_horizontal, bool horz_reversed, bool vert_reversed, RECT whole,
                              RECT current) noexcept;
    // The chart made anew for a changed orientation (the rows turned to run along x, or back): every
    // shape goes, the settings are read again, the Gantt page's tree numbers its rows from the first,
    // and the shapes come back at the next lay-out; the areas lay themselves out and the shapes hear
    // 52, 50 and (after the repaint) bar_corner_changed.
    void Reinitialize(bool across);
    bool shapes_loaded() const noexcept { return m_shapes_loaded; }
    bool laid_across() const noexcept { return m_laid_across; }
    // The description type's items came, went or changed a field that places them: the description
    // settings are read again. Other registrations are the base's.
    void data_changed(Container_info* info, Item_move_message* messages);
    // A sheet of a size the user gave (cm): the range's days spread across its extent along time.
    void on_area_range_set_in_cm(double width, double height);
    bool SetUserSheetSizeCm(double widthCm, double heightCm) override;
    // Whether the bars' baselines show: this chart draws none.
    bool GetBaselinesVisible() const noexcept { return false; }
    // Whether the bars show their progress (on unless switched off).
    bool GetProgressVisible() const noexcept { return m_progress_visible; }
    void SetProgressVisible(bool on) noexcept { m_progress_visible = on; }
    // What the bars show beside themselves: their floats, constraint flags, marks of links to tasks
    // outside the chart and linked files (all on unless switched off).
    bool GetTotalFloatsVisible() const noexcept { return m_bar_marks.total_floats; }
    bool GetFreeFloatsVisible() const noexcept { return m_bar_marks.free_floats; }
    bool GetTimeConstraintsVisible() const noexcept { return m_bar_marks.constraints; }
    bool GetExternalLinksVisible() const noexcept { return m_bar_marks.external_links; }
    bool can_show_file_links() const noexcept { return m_bar_marks.file_links; }
    struct Bar_marks {
        bool total_floats = true, free_floats = true, constraints = true, external_links = true,
             file_links = true;
    };
    Bar_marks& bar_marks() noexcept { return m_bar_marks; }
    // The axis along y: 4 time (2 location in a chart by location) where the rows run along x, else 0.
    long GetVertAxeMode() const noexcept;
    // A device point to its time and its place across the rows (HIMETRIC); false before the chart has
    // a range.
    bool Draw2TimeLoc(POINT point, vq_date& time, double& location) const;
    // The templates of the links drawn from a bar's start and end link handles, and of its crew link
    // (0: none given, the link tools keep theirs).
    long GetGanttTask_StartLinkToolId() const noexcept { return m_start_link_template; }
    long GetGanttTask_EndLinkToolId() const noexcept { return m_end_link_template; }
    long GetGanttTask_CrewLinkTemplate() const noexcept { return m_crew_link_template; }
    void SetGanttTaskLinkTemplates(long start, long end, long crew) noexcept {
        m_start_link_template = start;
        m_end_link_template = end;
        m_crew_link_template = crew;
    }
    // The bars' time-location rectangles in the chart's logical units: time along the axis, the
    // location (HIMETRIC across the rows) in pixels. False before the chart has a range.
    bool TimeLoc2Logical(const vq_date& time, double location, long& x, long& y) const override;
    // The bars' points are the chart's axis's, not its time-location base's densities.
    bool HasOwnTimeLocLayout() const noexcept override { return true; }
    // The bars' location-linear rectangles of a chart by location: the location along the axis, the
    // linear value (logical units across the rows) as it stands.
    bool LocLin2Logical(double location, double linear, long& x, long& y) const override;
    // Around the drawing of an area: the line-width factor of report superlines for the area's device
    // (its pixels per inch), and back to 1.
    void OnAreaDrawed(const CGraphItemArea& area);

    const Gantt_settings& settings() const noexcept { return m_settings; }
    Gantt_settings& settings() noexcept { return m_settings; }
    bool is_across() const noexcept { return m_axis.across; }
    const vorel_gantt::Time_range& range() const noexcept { return m_range; }
    const vorel_gantt::Time_axis& axis() const noexcept { return m_axis; }

    // ---- the time scale's zoom and scroll
    // With a width of a day (pixels, 1 to 100) the axis lays the days at that width from the
    // container's start and leaves `tail_room` past the last day for what is written beside the last
    // bars; with 0 it spreads the range over the container. A Gantt page sets its own width and
    // scrolls its container; a sheet's column starts spread and zooms and scrolls its own axis.
    static constexpr long tail_room = 160;
    void set_day_pixels(long day_pixels) noexcept;
    long day_pixels() const noexcept { return m_day_px; }
    // The pixels the scale needs at a width of a day over `days` days.
    static long scale_length(long days, long day_pixels) noexcept;
    // Zooms a column's time axis by ladder steps (in when positive), keeping the date at the device
    // point `anchor` where it is; out past the width that spreads the range over the column, the
    // column spreads it again. False when nothing changed (a limit, no range, a page's chart).
    bool zoom_time(int steps, POINT anchor);
    // Scrolls a zoomed column's axis by pixels (later when positive), within the scale; false when it
    // did not move.
    bool scroll_time(long pixels);
    long time_scroll() const noexcept { return m_time_scroll; }
    // Days a centimetre of the scale stands for at 96 dots an inch (0 without a range).
    double GetSpecialZoom() const noexcept;
    // (special zoom, -1) with time along x, else (-1, special zoom).
    POINT get_zoom_point_in_specific_units() const;

    // The chart template the manager reads: the column's own (its expression 5), else "GanttChart".
    std::string chart_template_name() const;
    // A chart by location: the bars run from their activities' start to end chainage, a drag runs
    // the location-change script (9007) with "param_Location1" and "param_Location2" (the new
    // chainages), and the header marks the project's locations. No progress line, calendar or
    // group summary there: they are of dates.
    bool IsLocationMode() const noexcept { return m_settings.location_mode; }
    // The rows' shapes are being laid out as part of a paint, which draws them as they are then.
    bool laying_out() const noexcept { return m_laying_out; }
    std::string GetLocationChangeScript() const;
    // The axis along x: 0 the rows (a turned column), 2 location, 4 time; whether the chart's main
    // axis (time or location) runs along x.
    long GetHorzAxeMode() const noexcept;
    bool IsTimeHorizontal() const noexcept;
    bool IsLocScalaReversed() const noexcept { return m_loc_reversed; }
    // The time scale always runs forward, from the earliest date on.
    bool IsTimeScalaReversed() const noexcept { return false; }
    // Critical tasks are always marked, in the chart's critical colour.
    bool GetCriticalPathVisible() const noexcept { return true; }
    COLORREF GetCriticalPathColor() const noexcept { return m_settings.critical_colour; }
    // The chart's extent in its own units along its main axis (days, or chainage), in x or in y.
    void get_range_in_speciific_units(long& x, long& y) const;
    const vorel_gantt::Location_range& location_range() const noexcept { return m_loc_range; }
    // Where a task of the row lies: over its dates, or by location over its chainages (empty without).
    RECT task_rect(const Graphics_row& row, const CWFTaskDo& task) const;

    // Lays the tasks over the rows of a container's rectangle: a task per activity of a row (its own
    // and those it carries) that has dates, a link per link of the project whose two tasks are shown.
    // Tasks and links of rows that went are deleted. A row that carries several bars has them laid in
    // lanes by the program's row engine when its bars change, and asks its host for the height the
    // lanes need; otherwise its bars keep their lanes and move with the row. Bars the sheet's keeper
    // (or a tool) placed across their row keep that place in the row (keep_row_places).
    void DoLoadShapes(const Graphics_rows& rows, const RECT& container) override;

    // Gantt_lane_host: what the task arranger asks after a drag.
    Gantt_bar_layout bar_layout() const override;
    bool sheet_bar_layout(Gantt_bar_layout& out) const override;
    std::vector<CShape*> selected_bars() const override;
    bool row_of(const CShape* bar, Gantt_lane_row& row) const override;
    void set_row_height(const Gantt_lane_row& row, std::int32_t height) override;
    bool row_top_bottom(const CShape* bar, std::int32_t& top, std::int32_t& bottom) const override;
    std::int32_t header_height() const override;
    std::int32_t rows_extent() const override;
    void update_area() override;
    void keep_row_places(std::uint32_t row_item, std::int32_t y, std::int32_t height,
                         const std::vector<CShape*>& bars) override;
    CGanttTaskDo* find_task(std::uint32_t item) const noexcept;
    // A tree row's own shapes join the chart's selection (select), or the chart's selection is emptied
    // (the selector takes no single shape out of it); false without a chart's selector.
    bool select_row_shapes(const std::vector<CShape*>& shapes, bool select);
    // The summary bars of the group rows laid out last, by their groups' keys with the sheet's keeper.
    const std::unordered_map<std::uint64_t, CGanttTaskDo*>& summary_bars() const noexcept {
        return m_summary_bars;
    }
    CGanttLinkDo* find_link(std::uint32_t item) const noexcept;
    std::size_t task_count() const noexcept { return m_tasks.size(); }
    std::size_t link_count() const noexcept { return m_links.size(); }
    // Where the task of a row with these dates lies (empty without dates).
    RECT bar_rect(const Graphics_row& row, vq_date start, vq_date end, bool milestone) const;
    // Where a bar of the row lies across it: by the bar line of the chart's sizes when its template
    // gives them, else the row's middle half.
    std::pair<std::int32_t, std::int32_t> bar_across(const Graphics_row& row) const;
    // A group's summary bar: where its headline puts it across the row (the headline's units scaled to
    // the row's pixels), else where an activity's bar lies.
    RECT summary_rect(const Graphics_row& row, const Gantt_group_row& group, vq_date start,
                      vq_date end) const;
    // The rows of the last lay-out.
    const Graphics_rows& laid_rows() const noexcept { return m_laid_rows; }
    // The progress line at the project's status date (a shape of the manager, made with the first
    // rows laid out; the tasks tell it when they come and go).
    CProgressLineDo* progress_line() const noexcept { return m_progress_line; }
    // The line registers itself as it is made and goes from here as it goes.
    void set_progress_line(CProgressLineDo* line) noexcept { m_progress_line = line; }
    // The styled line a report has the chart's lines drawn with (not owned; none unless a report gives
    // one), and whether it is on.
    const CSuperLineInfo* GetReportSuperLine() const noexcept { return m_report_superline; }
    bool IsReportSuperLineActive() const noexcept { return m_report_superline && m_report_superline_active; }
    void SetReportSuperLine(const CSuperLineInfo* line, bool active) noexcept {
        m_report_superline = line;
        m_report_superline_active = active;
    }
    // A size in the styled lines' scaling units, in the chart's device units.
    long convSLScaling2DP(double scaling) const noexcept;
    // The Gantt page's chart the manager draws for, when it draws for one (null in a sheet's column):
    // its rows' bands and lines are then painted by the row grid, a shape of the manager.
    void attach_chart(CGanttChart* chart) noexcept { m_chart = chart; }
    // The container the manager drew in goes while the manager stays (its cell keeps it): nothing is
    // drawn through it again.
    void forget_container(const Graphics_container& container) noexcept {
        if (m_pContainer == &container) {
            m_pContainer = nullptr;
            m_hContainerWindow = nullptr;
        }
    }
    // The pinned shapes whose master has no task shape here, each with its master's item.
    void add_unmastered_pin(const CShape* shape, kernel::handle_t item) {
        if (shape)
            m_unmastered_pins[shape] = item;
    }
    void remove_unmastered_pin(const CShape* shape) noexcept { m_unmastered_pins.erase(shape); }
    const std::unordered_map<const CShape*, kernel::handle_t>& unmastered_pins() const noexcept {
        return m_unmastered_pins;
    }
    CGanttChart* chart() const noexcept { return m_chart; }
    CGanttRowGridDo* row_grid() const noexcept { return m_row_grid; }

    // The task template of the repository ("GanttTask"): its scripts by number (8005 the date change,
    // 8006 and 8007 the begin and end of a drag). Without a template, or a template without a date
    // change, the date change is `default_date_change`: Start and End from the variables, the later
    // date written first so that Start never passes End.
    static constexpr const char* task_template = "GanttTask";
    static const char* const default_date_change;
    const std::string& task_script(long script) const;
    // The template's "Tip": what a bar the mouse rests on tells of its activity (none when empty).
    const std::string& task_tip() const noexcept { return m_task_tip; }
    // The link template ("GanttLink"); its "Tip" is the library's link tip.
    static constexpr const char* link_template = "GanttLink";
    const std::string& link_type_target() const noexcept { return m_link_type_target; }
    // Reads the task and link templates again (at the start of each drag, and when the mouse comes to
    // a bar or a link).
    void load_task_scripts();
    // The id of the bars' tip with the program's informer.
    static constexpr int tip_id = 54001;
    // The last error of a task script, cleared when a drag begins.
    const std::string& script_error() const noexcept { return m_script_error; }

    // The selected activity (0 none).
    std::uint32_t selected() const noexcept { return m_nSelected; }
    // A row selected in the sheet shows its bar selected (0: none); the sheet is not told again.
    void show_selected(std::uint32_t item) override;
    bool mark_placed_selected(std::uint32_t item) override;
    void show_link_selected(std::uint32_t link) override { select_link(link); }
    bool mark_placed_link_selected(std::uint32_t link) override;
    // A line of the sheet's keeper put to sleep leaves the chart's links: the keeper takes it out.
    void link_slept(const CGanttLinkDo& link) noexcept;
    Gantt_row_keeper* chart_row_keeper() const noexcept override { return row_keeper(); }
    bool are_baselines_visible() const noexcept override { return GetBaselinesVisible(); }
    void show_group_selected(std::uint64_t key) override;
    // The group whose summary bar shows selected (0: none), and the one under a point (0: none).
    std::uint64_t selected_group() const noexcept { return m_selected_group; }
    std::uint64_t summary_bar_at(POINT point) const;
    // A task bar for the activity, not yet in the manager; null when the activity is gone.
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override;

    // A drag of the task's part: 1 the whole bar, 17 its start end, 19 its finish end. Each step to
    // `at` hands the dates that many whole days on to the task's date-change script, so the activity
    // and its row follow the mouse; the end keeps the steps as one undo step, or takes them back. A
    // script that fails stops the drag's writing, and its end takes back what was written.
    bool begin_drag(std::uint32_t item, long code, POINT at);
    bool drag_to(POINT at);
    void end_drag(bool keep);
    bool is_dragging() const noexcept { return m_drag.item != 0; }
    std::int32_t drag_days() const noexcept { return m_drag.days; }

    // What a task tells the manager (figura/gantt_codes.h): it went (10001), it moved or changed its
    // look (10002), its progress changed (10003).
    void PutEvent(long code, CShape* shape);
    // Routes a link again between the tasks its record's connectors lead to, an end whose task is not
    // shown from what the record keeps of it.
    void route_link(CGanttLinkDo& link);
    // Keeps a link's record attached to the link connectors of the tasks the chart shows for its two
    // ends (event 10509 to the link), and detached where the chart shows none; a side being dragged
    // is left as the drag put it.
    void attach_link_ends(CGanttLinkDo& link);
    // The calendar a link's lag counts over: its own ("Calendar"), else the chart's.
    const CCalendarCalculator* link_calendar(const qItem* link);
    // A link's end moved under a drag: the link is routed and drawn again.
    void link_moved();
    // The selected link (its item, 0 none): it shows handles on its ends, which the relink tools
    // (60503 the start, 60504 the end) drag to another bar. A bar selected takes the selection.
    std::uint32_t selected_link() const noexcept { return m_nSelectedLink; }
    void select_link(std::uint32_t link);
    // The rubber line of a link being drawn from a task's link handle (257 the start, 258 the
    // finish) to the mouse: begun, moved to (a, b), ended (the gantt_event link_drag codes).
    bool rubber_link(CGanttTaskDo& task, long code, long a, long b);
    bool has_rubber_link() const noexcept { return m_rubber.item != 0; }
    // The rubber line once the mouse has moved: from the bar's end to the mouse; empty before.
    std::vector<POINT> rubber_line() const;
    std::uint32_t rubber_item() const noexcept { return m_rubber.item; }
    // The description settings every task draws with: one per item of the type the chart template's
    // 9506 names ("TaskDescription"), read with its 9507 (settings) and 9508 (font) expressions, in
    // the items' order. Read again when the chart's settings are, and when items of the type come
    // or go; a change of one item's values has every task make its descriptions again.
    void LoadDescriptionInfos();
    void RefreshTaskDescriptions();
    const std::vector<std::unique_ptr<CGanttTaskDescriptionInfo>>& description_infos() const noexcept {
        return m_description_infos;
    }
    // Counts the loads and refreshes: a task whose descriptions are older makes them again.
    std::uint64_t description_generation() const noexcept { return m_description_generation; }

    // The tool that drags a part of a task: the tracker's own for its handles (the sizer for the
    // ends, the link tools for the link handles), the mover for the bar's body; null when the
    // program gave none.
    CTool* tool_for(CGanttTaskDo& task, long code);
    // The tool running a press now, if any.
    CTool* active_tool() const noexcept { return m_pTool; }
    // The Gantt tool a generic tool request stands for (the program's pointer, insert and
    // description tools), with the template it is given (unchanged when `template_out` is left).
    static long replacement_tool(long requested, long requested_template, long& template_out);

    // The tool a press on the chart goes to: the pointer (60508), which selects and hands the bars'
    // parts to their tools, or, chosen from the column's right-click menu, the activity insert tool
    // (60500), which a press on the ground draws a new activity with. Escape goes back to the pointer.
    long current_tool() const noexcept { return m_nTool; }
    // Takes a generic tool request (the menu's 50013 the pointer, 50010 with template 132072 an
    // activity) as the Gantt tool that stands for it; false when the program gave no such tool.
    bool request_tool(long requested, long requested_template);
    // The menu of a right click on the ground (not on a bar): "Pointer", "Insert activity" and
    // "Insert description".
    enum : int { menu_pointer = 1, menu_insert_activity = 2, menu_insert_description = 3 };
    // How the menu is shown and chosen from: the window system's popup, unless a test answers it.
    using Menu_chooser = int (*)(HMENU menu, POINT screen, HWND owner);
    static void set_menu_chooser(Menu_chooser chooser) noexcept;
    // The new bar an insert drag is drawing, if any.
    bool has_new_bar() const noexcept { return m_new_bar.shown; }

    // The descriptions in the rows: the items of each shown activity's "Descriptions", in its row, at
    // their Date or pinned to the activity's bar (Pin: 1 its middle, 17 its start, 19 its finish), as
    // the last paint laid them.
    struct Row_description {
        std::uint32_t item = 0, activity = 0;
        RECT box{0, 0, 0, 0};
        std::string text;
    };
    const std::vector<Row_description>& row_descriptions() const noexcept { return m_row_descriptions; }
    std::uint32_t description_at(POINT point) const;
    // The shape that draws a description (by handle): made for it the first time (50000 (-1, 0), no
    // longer unbound, noted as managed directly), kept while the description lives; null without a
    // live item.
    Gantt_description_shape* description_shape(std::uint32_t description);
    CShape* description_shape(std::uint32_t description, bool& made) override;
    Gantt_description_shape* find_description_shape(std::uint32_t description) const noexcept;
    // The range a description insert drag spans, and the description a drag carries, if any.
    bool has_description_drag() const noexcept { return m_carried.item != 0 || m_desc_range.shown; }

    void OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT& clip) override;
    // The Gantt chart's draw area shows the chart's bars' part (window pixels, the area's clip).
    void DrawShapes(HDC dc, CDrawArea& area, const RECT& logicalClip) override;
    // The time scale (or the locations' scale) wants its line of labels above the rows: the sheet
    // gives its header that room.
    RECT GetAreaMargins() const override;
    static constexpr std::int32_t scale_depth = 19;
    // The rows' grounds and lines behind the bars (draw object 63, when the program gives one): the
    // sheet's keeper's, or without a keeper the chart's own.
    CShape* row_band() const noexcept;
    // The project calendar's days off behind the rows (shape kind 12), made with the first rows laid.
    CCalendarDo* calendar_shape() const noexcept { return m_calendar; }
    // The row band's bound values come from this template of the repository ("2" not 0: the rows'
    // grounds leave the calendar's days off shaded).
    static constexpr const char* row_band_template = "GanttRowBand";
    // The pointer a left press on the rows goes to while no other tool is chosen: it selects the bar
    // pressed and hands the selected bar's part to its tool; with Alt it only selects. A Gantt cell
    // owns the one its manager uses; a manager without a cell uses its own.
    class Pointer : public CPointerToolGantt {
    public:
        explicit Pointer(CGanttDrawManager* manager = nullptr) noexcept : m_manager(manager) {}
        // The manager whose presses the pointer takes (null: none; a press then only answers 1).
        void bind(CGanttDrawManager* manager) noexcept { m_manager = manager; }
        CGanttDrawManager* manager() const noexcept { return m_manager; }
        // The press at hand: its area, and the bar under it with the part pressed (null: none).
        void press(CGraphItemArea& area, CGanttTaskDo* task, long code) noexcept {
            m_area = &area;
            m_task = task;
            m_code = code;
        }

    protected:
        bool press_selection(POINT p, bool just_selected) override;
        bool select_at(POINT p, int mode) override;
        void hit_nothing(POINT p, bool key, int mode) override;

    private:
        CGanttDrawManager* m_manager;
        CGraphItemArea* m_area = nullptr;
        CGanttTaskDo* m_task = nullptr;
        long m_code = 0;
    };
    // The pointer the left presses on the rows go to: the host's (bound to this manager), or with none
    // the manager's own.
    void set_pointer_tool(Pointer* tool) noexcept { m_pointer = tool != nullptr ? tool : &m_own_pointer; }
    Pointer& pointer_tool() noexcept { return *m_pointer; }

    long OnAreaMouse(CGraphItemArea& area, UINT message, UINT flags, POINT point) override;
    long OnAreaKeyDown(CGraphItemArea& area, UINT key, UINT repeat, UINT flags) override;
    // The mouse taken away mid-press: the tool's gesture or the bar's drag is given up.
    void OnAreaCaptureLost(CGraphItemArea& area) override;
    // Gantt_shapes_selector::restore_selection_request: the chart's selector selects the rows selected
    // now again once the rows were made anew.
    long OnAreaRequest(CGraphItemArea& area, long code, long a, long b) override;
    long OnAreaScroll(CGraphItemArea& area, bool across, long ten_thousandths) override;
    void RedrawRects(const CShapeUpdateInfo& info) override;

private:
    // The plotted axis's units per himetric, 1 where the scale gives none.
    double AxisDensity() const noexcept;

    struct Drag {
        std::uint32_t item = 0;
        long code = 0;
        POINT origin{0, 0};
        vq_date start, end;
        std::int32_t days = 0;
        double start_location = 0.0, end_location = 0.0, location_delta = 0.0; // by location
        vq_date shown_start, shown_end; // where the bar stands while it is dragged
        bool failed = false;            // a script failed: nothing more is written
        qThread* held = nullptr;        // the thread whose idle commit the drag holds
        std::int32_t step_pixels = 0;   // a step's drag: how far it went so far
        std::uint64_t stamp = 0;        // the kernel's change stamp when the drag began
    };
    // A step of the task dragged on to `at`: its date follows through the step-move script.
    bool drag_step_to(CGanttTaskDo& task, POINT at);

    void select(std::uint32_t item);
    // A bar picked in the chart (0: none): selected here, and its row in the sheet through the area's
    // selector, with its flags (Gantt_shapes_selector::flag_add: to the rows selected; flag_for_menu:
    // for the menu that follows a right click).
    void pick(std::uint32_t item, std::uint32_t flags = 0);
    // A summary bar picked: shown selected here, its group's row selected in the sheet.
    void pick_group(std::uint64_t key, bool add);
    Gantt_shapes_selector* selector() const;
    // The keeper of the bars of the rows, when the host has one: the bars are then its to make,
    // retire and place again.
    Gantt_row_keeper* row_keeper() const noexcept;
    void redraw();
    bool m_painting_whole = false; // the chart's whole rectangle is being painted now
    // The container the manager draws into and takes input from now.
    void take_container(Graphics_container& container);
    // The task of an activity, made when it has none; null when it cannot be made.
    CGanttTaskDo* ensure_task(std::uint32_t item);
    // The summary bar of a group row (the row at that offset): over the span of the group's members,
    // in the group's colour; none when the keeper knows no such group or no member has dates.
    void lay_out_summary_bar(const Gantt_group_row& group, const Graphics_row& row,
                             std::unordered_set<std::uint64_t>& shown);
    // Lays the tasks of a row that carries several bars.
    void lay_out_lanes(const Graphics_row& row, const std::vector<CGanttTaskDo*>& tasks);
    // Places the row's tasks where their keeper put them across it (over their dates along time);
    // false, placing nothing, unless every task has a kept place in this row.
    bool place_kept_places(const Graphics_row& row, const std::vector<CGanttTaskDo*>& tasks);
    // The steps of laying the rows' shapes out: the axis over the rows' dates (or chainages), the bars
    // and summary bars of the rows, then what no row shows any more goes.
    struct Laid_rows {
        std::unordered_set<std::uint32_t> shown;     // the items whose bars the rows show
        std::unordered_set<std::uint32_t> laned;     // the rows that carry several bars
        std::unordered_set<std::uint64_t> summaries; // the groups whose summary bars show
    };
    void lay_out_axis(const Graphics_rows& rows, const RECT& container, Gantt_row_keeper* keeper);
    // The time-location base answers what the chart lays out: its axis modes (the main axis along x or
    // y, the rows across it with mode 0), the dates the axis spans and, by location, the chainages. Told
    // whenever the axis or the settings change, so that whoever takes the manager for any time-location
    // chart reads the chart as it stands.
    void tell_time_location_base() noexcept;
    Laid_rows lay_out_rows(const Graphics_rows& rows, Gantt_row_keeper* keeper);
    // The bar the keeper placed for an item of a row; null when it placed none that is a task.
    CGanttTaskDo* place_kept_task(Gantt_row_keeper& keeper, std::uint32_t id, std::uint32_t row_item);
    void retire_lanes_and_summaries(const Laid_rows& laid);
    void retire_kept_rows(Gantt_row_keeper& keeper, const std::unordered_set<std::uint32_t>& shown);
    void retire_tasks(const std::unordered_set<std::uint32_t>& shown);
    // Tells the program's arranger (custom tool 111) that a drag begins or ended.
    void tell_arranger(bool begin, POINT at);
    void load_links(const Graphics_rows& rows, const RECT& container);
    // The task under a point (a few pixels of slack), and the hit code there (0 none).
    CGanttTaskDo* task_at(POINT point, long& code);
    void draw_header(HDC dc, const RECT& header, const RECT& body);
    void draw_location_header(HDC dc, const RECT& header, const RECT& body);
    bool drag_location_to(std::int32_t moved);
    void release_drag_hold();
    // Hands the press to the part's tool; false when there is none.
    bool start_tool(CGraphItemArea& area, CGanttTaskDo& task, long code, POINT point);
    // Hands a press on a selected link's end handle (20 its start, 22 its end) to the relink tool.
    bool start_relink(CGraphItemArea& area, CGanttLinkDo& link, long end, POINT point);
    void end_tool(bool cancel, POINT point);
    void show_tip(const CGraphItemArea& area, POINT point);

    iSensor_class* m_pSensorClass;
    Gantt_settings m_settings;
    std::array<long, size_setting_count> m_sizes{};
    bool m_bar_sizes_given = false; // the template gives one of the bar layout's nine sizes
    bool m_arranger_fetched = false;
    long m_band_index_span = 0, m_band_offset = 0;
    std::unordered_map<std::uint32_t, std::unique_ptr<TasksRegInfo>> m_task_registry;
    std::unordered_map<const CShape*, std::uint32_t> m_registered_under; // a shape's record's item
    CMap<CShape*, CShape*, bool, bool> m_pinned_shapes;
    vorel_gantt::Time_range m_range;
    // The range holds until the data changes or the rows come from elsewhere: a scroll keeps it.
    const void* m_range_source = nullptr;
    std::uint64_t m_range_stamp = 0;
    // The project's links by the activities at their ends (each link under both), sorted by activity,
    // read again when the data changes.
    struct Link_end {
        std::uint32_t task, order, link, from, to; // order: the link's place among the project's links
    };
    std::vector<Link_end> m_link_ends;
    const void* m_links_source = nullptr;
    std::uint64_t m_links_stamp = 0;
    // Where the activities of a collection stand in it, for the link ends whose task is not shown:
    // kept while the kernel's data stays as it was (or a drag holds the links, as above).
    std::unordered_map<std::uint32_t, long> m_end_order;
    const void* m_end_order_source = nullptr;
    std::uint64_t m_end_order_stamp = 0;
    // Where the activities stand in the Gantt page's tree of rows, for the same ends: kept while the
    // tree's list of rows stays.
    std::unordered_map<std::uint32_t, long> m_row_order;
    const void* m_row_order_tree = nullptr;
    std::uint64_t m_row_order_generation = 0;
    void index_links(qCollection* links);
    vorel_gantt::Time_axis m_axis;
    long m_day_px = 0;      // 0: the range spread over the container
    long m_time_scroll = 0; // a column's own scroll along a zoomed axis, pixels
    // The container's span along the time axis at the last lay-out.
    std::int32_t m_span_lo = 0, m_span_hi = 0;
    vorel_gantt::Location_range m_loc_range;
    std::vector<vorel_gantt::Location_place> m_loc_places;
    std::uint64_t m_loc_stamp = 0;
    const void* m_loc_source = nullptr;
    bool m_loc_reversed = false;
    std::unordered_map<std::uint32_t, CGanttTaskDo*> m_tasks;
    std::unordered_map<std::uint32_t, CGanttLinkDo*> m_links;
    // The links of m_links whose line is the sheet's keeper's (never deleted here), and a link whose
    // line is marked as the chart takes it in (0: none).
    std::unordered_set<std::uint32_t> m_keeper_links;
    std::uint32_t m_link_to_mark = 0;
    // The record of each link shape (by the link's item), which the shape and the link connectors of
    // its two tasks share; it goes after its shape. Declared after the shapes' maps and cleared after
    // the shapes go.
    std::unordered_map<std::uint32_t, std::unique_ptr<Link_info_pair>> m_link_records;
    std::unordered_map<std::uint64_t, CGanttTaskDo*> m_summary_bars; // shapes of the manager
    // The spans the summary bars were last given, kept until the data changes or the members do (also
    // for a group out of view).
    struct Summary_span {
        std::uint64_t stamp = 0, members = 0;
        vq_date start, finish;
    };
    std::unordered_map<std::uint64_t, Summary_span> m_summary_spans;
    std::vector<std::uint32_t> m_order; // the activities of the rows, in row order
    // The rows that carry several bars, by their own activity: the bars laid in lanes, in row order,
    // and where the row started when they were placed.
    struct Row_lanes {
        std::vector<std::uint32_t> items;
        std::int32_t start = 0;
        std::int32_t lane = 0;
    };
    std::unordered_map<std::uint32_t, Row_lanes> m_row_lanes;
    // Where a bar's keeper placed it across its row: the row's item, the bar's offset from the row's
    // leading edge and its thickness, in a row `height` high, all in the keeper's units.
    struct Kept_place {
        std::uint32_t row_item = 0;
        std::int32_t offset = 0, thickness = 0, height = 0;
    };
    std::unordered_map<std::uint32_t, Kept_place> m_kept_places;
    Graphics_rows m_laid_rows; // the rows of the last lay-out
    std::int32_t m_lane_px = 0;
    std::uint32_t m_nSelected = 0;
    std::uint32_t m_slept_selected = 0; // the selected bar while it sleeps
    std::uint64_t m_selected_group = 0;
    std::uint32_t m_nSelectedLink = 0;
    Graphics_container* m_pContainer = nullptr;
    HWND m_hContainerWindow = nullptr; // the container's window when it last painted or took input
    Drag m_drag;
    bool m_settings_read = false;
    std::map<long, std::string> m_task_scripts;
    std::string m_script_error;
    std::string m_task_tip, m_link_type_target = "self.Kind";
    std::uint32_t m_tip_item = 0; // the bar or link whose tip shows, and its text
    std::string m_tip_text;
    // The chart's ground as the insert tool sees it.
    class Ground : public Gantt_chart_ground {
    public:
        explicit Ground(CGanttDrawManager& manager) noexcept : m_manager(manager) {}
        bool day_at(POINT point, vq_date& day) const override;
        qCollection* activities() const override;
        void show_new_bar(const POINT* from, const POINT* to) override;
        Graphics_container_holder* host() const noexcept override;
        bool row_at(POINT point, Gantt_ground_row& out) const override;
        void bar_line(std::int32_t& top_gap, std::int32_t& bar, std::int32_t& bottom_gap) const override;
        void end_insert_tracking() override;

    private:
        CGanttDrawManager& m_manager;
    };
    void context_menu(CGraphItemArea& area, POINT point);
    bool start_ground_tool(CGraphItemArea& area, POINT point, long tool);
    Ground m_ground{*this};
    // The chart as the description tools see it.
    class Description_ground : public Gantt_description_ground {
    public:
        explicit Description_ground(CGanttDrawManager& manager) noexcept : m_manager(manager) {}
        std::uint32_t row_activity(POINT point) const override;
        bool day_at(POINT point, vq_date& day) const override;
        std::uint32_t task_at(POINT point, long& hit) const override;
        std::string pin_script(POINT point, long hit) const override;
        bool row_at(POINT point, Gantt_ground_row& row) const override;
        bool has_rows() const override;
        Graphics_container_holder* host() const noexcept override { return m_manager.m_ground.host(); }
        void unselect_all() override;
        std::uint32_t description_at(POINT point) const override;
        void show_dragged(std::uint32_t description, const POINT* at) override;
        void show_range(const POINT* from, const POINT* to) override;
        CShape* description_shape(std::uint32_t description) override;
        CShape* task_shape(std::uint32_t task) const override;
        void move_description_shape(std::uint32_t from, std::uint32_t to) override;
        bool y_across_rows() const override { return !m_manager.m_laid_across; }

    private:
        CGanttDrawManager& m_manager;
    };
    Description_ground m_desc_ground{*this};
    std::unordered_map<std::uint32_t, Gantt_description_shape*> m_description_shapes; // the manager's
    // The description shapes go with the shapes, or one by one when their items went.
    void forget_description_shapes() noexcept;
    void drop_dead_description_shapes();
    std::vector<Row_description> m_row_descriptions;
    void lay_out_descriptions(HDC dc, const Graphics_rows& rows);
    struct Carried {
        std::uint32_t item = 0;
        POINT at{0, 0};
    } m_carried;
    Pointer m_own_pointer{this};
    Pointer* m_pointer = &m_own_pointer;
    long m_nTool = gantt_tool::pointer;
    struct New_bar {
        bool shown = false;
        POINT from{0, 0}, to{0, 0};
        // Shown from one point to the other; hidden when either is missing.
        void show(const POINT* a, const POINT* b) noexcept {
            shown = a && b;
            if (shown) {
                from = *a;
                to = *b;
            }
        }
    } m_new_bar;
    New_bar m_desc_range;            // the range a description insert drag spans
    std::uint32_t m_ground_item = 0; // an activity of the rows pressed: new ones join its collection
    CTool* m_pTool = nullptr;        // the graphics manager's, running the press at hand
    struct Rubber {
        std::uint32_t item = 0; // the task it leaves
        long handle = 0;
        POINT to{0, 0};
        bool moved = false;
    } m_rubber;
    // The press on a bar at hand: the selection before it, and whether the mouse has moved it since.
    // A press taken back before it moved anything (Escape, or the sheet taking the gesture over as a
    // row drag) puts the selection back as it was.
    struct Press {
        std::uint32_t selected_before = 0;
        bool moved = false;
    } m_press;
    void take_press_back();
    CShape* m_band = nullptr; // the rows' grounds and lines, a shape of the manager (draw object 63)
    bool m_band_made = false; // asked for once
    void lay_out_band(const Graphics_rows& rows, const RECT& visible, Gantt_row_keeper* keeper);
    std::vector<std::unique_ptr<CGanttTaskDescriptionInfo>> m_description_infos;
    std::uint64_t m_description_generation = 1;
    std::vector<std::uint32_t> m_description_items; // the items the infos were read from
    // The items of the description type now (none when the template names no such type).
    std::vector<std::uint32_t> description_items();
    // The description type's items as a data container of the manager: its changes reach data_changed.
    class Description_watch;
    std::unique_ptr<Description_watch> m_description_watch;
    Container_info* m_description_container = nullptr;
    void watch_descriptions();
    bool m_shapes_loaded = false; // the fixed shapes were made by a lay-out
    bool m_laying_out = false;    // the rows' shapes are being laid out, as part of a paint
    Bar_marks m_bar_marks;
    bool m_progress_visible = true;
    long m_start_link_template = 0, m_end_link_template = 0, m_crew_link_template = 0;
    bool m_laid_across = false; // the orientation of the last lay-out
    // The shape the type names, not yet in the manager: its registered draw object, or for a pinned
    // kind without one the library's pinned rectangle.
    std::unique_ptr<CShape> make_registered_shape(long kind);
    CCalendarDo* m_calendar = nullptr; // a shape of the manager
    // The links' own calendars, by calendar item, read again after a change of the data.
    std::unordered_map<kernel::handle_t, std::unique_ptr<CCalendarCalculator>> m_link_calendars;
    std::uint64_t m_link_calendars_stamp = 0;
    CProgressLineDo* m_progress_line = nullptr; // a shape of the manager
    const CSuperLineInfo* m_report_superline = nullptr;
    bool m_report_superline_active = false;
    CGanttRowGridDo* m_row_grid = nullptr; // a shape of the manager
    CGanttChart* m_chart = nullptr;        // not owned
    std::unordered_map<const CShape*, kernel::handle_t> m_unmastered_pins;
    void lay_out_progress_line(const Graphics_rows& rows, const RECT& visible);
    // The bars the chart holds, those the sheet's keeper made and placed before the chart laid their
    // rows included (they are counted as the chart's tasks only at its next lay-out).
    std::vector<CGanttTaskDo*> held_tasks() const;
    const qItem* m_calendar_project = nullptr;
    std::uint64_t m_calendar_stamp = 0;
    void lay_out_calendar(const Graphics_rows& rows, const RECT& visible);
};
