// A task bar: one activity drawn from its start to its end along the time axis, with its progress,
// a diamond when it is a milestone, and its description beside it. Its place comes from the draw
// manager, which lays the bars over the rows of the sheet beside it.
//
// What the bar shows is watched through its bound values (sensors), whose expressions the task
// template ("GanttTask") gives by number: 8000 and 8001 the dates, 8010 the progress, 9201 the
// milestone switch, 8061 the critical switch, 8050 the summary ends, 8005-8007 and 8024 the scripts
// a drag runs, and the rest of the 84 the look. A value the template does not give is read from the
// activity's own property of that meaning (Start, End, Progress), so a repository without the template
// still draws. A change of a watched value redraws the column.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Task_linked_files.h"
#include "vqcore/vq_date.h"
#include "vqkernel/fit_binding.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class CGanttDrawManager;
class CVQImageBase;
class qItem;
class Shape_fill_pattern;
class variant;

// A whole number from a bound value: numbers truncated, text parsed, anything else 0.
long bound_whole_number(const variant& v);

class CWFTaskDo : public CEntityDrawObject, public CFitClient {
public:
    // What the bar shows of its activity.
    struct Task_data {
        // The bar's time: from `start` to the moment `end`. Read from the activity's End, its last
        // day, `end` is the end of that day (end_is_last_day); a bar without time is a milestone.
        vq_date start, end;
        bool end_is_last_day = false;
        double progress = 0.0; // per cent, 0-100
        bool milestone = false;
        bool critical = false; // 8061
        bool summary = false;  // 8050: the summary ends of the outline
        bool brackets = false; // 10101: the bracket ends of the outline
        // A chart by location: the chainages of the activity's start and end (in the order the
        // activity runs, which may be down the chainage), read only there.
        double start_location = 0.0, end_location = 0.0;
        bool has_locations = false;
        std::string code, name;
    };

    CWFTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CWFTaskDo() override;
    CWFTaskDo(const CWFTaskDo&) = delete;
    CWFTaskDo& operator=(const CWFTaskDo&) = delete;

    // The 84 bound values of a task bar, in their registration order.
    static iSensor_class& sensor_class();
    static constexpr int own_sensor_count = 84;

    std::uint32_t get_item() const noexcept { return m_nItem; }
    // Binds the bar to an activity (by its handle; 0 none): the template's expressions are taken
    // again and the values watch the activity.
    void set_item(std::uint32_t nItem);
    // Takes the task template's expressions again (it may have changed since the bar was bound).
    void bind_template();
    // A bar put to sleep (kept while its row is off the sheet) holds none of its bound values; on
    // waking they are made again, with the template's expressions, before the data is read.
    void release_sensors();
    void restore_sensors();
    // A bound value as it stands; empty when the template gives no expression for it.
    variant sensor_value(long id);
    bool has_sensor_expression(long id) const;
    // What the bar's values read the activity through (its descriptions read through it too).
    CFitServer* data_server() noexcept { return &m_server; }
    const Task_data& data() const noexcept { return m_data; }
    // Reads the activity's dates, progress, code and name again; within one update of the shape's
    // place: the bar's rectangle (primitive 0) and, by time, the constraint span (primitive 1, 8022 and
    // 8023 over the bar's rows) are set and computed again, the label read, and the linked files (9601)
    // taken again when the bar shows an item.
    void ReadData() override;
    // Takes one argument and writes nothing: the bar's dates change only through its scripts.
    bool SaveData() override { return true; }
    bool SaveData(long) { return true; }
    // Shows other dates than the activity's (a drag under way) until the next ReadData.
    void show_dates(vq_date start, vq_date end) noexcept;

    // The variables a date change hands to the task's scripts: the new start and end, and whether
    // the change alters the duration.
    static constexpr const char* start_variable = "g_dtDate1";
    static constexpr const char* end_variable = "g_dtDate2";
    static constexpr const char* duration_variable = "g_bChangeDuration";
    // The task's scripts, by the numbers the repository's task template keys them with: the date
    // change, the begin and the end of a drag.
    enum : long { date_change_script = 8005, begin_drag_script = 8006, end_drag_script = 8007 };

    // The task never writes its dates itself: it hands them to the date-change script, which runs
    // with the activity as "self", and re-reads the activity. The dates are the bar's (`end` the
    // moment it ends); the script gets the end as the bar read it, the last day where that is the
    // activity's End. False, with the script's error, when the script failed or there is no activity.
    bool ChangeDates(vq_date start, vq_date end, bool change_duration, std::string* error = nullptr);
    // Runs one of the task's scripts with the variables as they stand; an empty script is skipped.
    // The script is the bar's own bound expression of that number, else the draw manager's.
    bool RunScript(long script, std::string* error = nullptr);
    std::string script_text(long script) const;
    // The begin and end of a drag of the part with this hit code: the end tells its script whether
    // the drag changed the duration (the finish end, 19 or 22).
    bool OnDragBegun(std::string* error = nullptr) { return RunScript(begin_drag_script, error); }
    bool OnDragEnded(long hit, std::string* error = nullptr);
    // What the bar tells of its activity when the mouse rests on it: the task template's tip
    // expression with the activity as "self"; empty without one, or when it fails.
    virtual std::string GetTip() const;

    // The bar runs along the horizontal axis; its scale runs forward.
    virtual bool IsHorizontal() const { return true; }
    virtual bool IsScaleForward() const { return true; }
    // The base answers true; a Gantt task answers its draw manager's mode (a chart by location lays
    // the bar over its activity's chainages, one by time over its dates).
    virtual bool IsLocationMode() const { return true; }
    virtual bool IsTimeMode() const { return true; }
    // 9100: a faded bar (a drag of a chart by location leaves it where it is).
    bool IsFaded();

    // ---- the bar's primitives
    // The shape's calculation part (the calculator) holds, on the time-location layer (20), rectangle
    // 0 (the bar: from its start date to its end date) and rectangle 1 (the constraint span: 8022 to
    // 8023 over the bar's rows); their logical rectangles (layer 10) come from the shape manager.
    // Invalidating one of its layers tells the manager (10002, with the shape).
    CMultiLayerCalcObject& calculator() noexcept { return calculation(); }
    // The floats: rectangle 1 the free float (8053, 8054), 2 the total float (8051, 8052).
    CMultiLayerCalcObject& floatCalc() noexcept { return m_float_calc; }
    // The calculator's flags, its two rectangles from the library's cache, and the float calculator
    // on the calculator's manager.
    virtual void InitializePrimitives();
    // Rectangle 0 from the start date to the end date; with `invalidate` computed again.
    virtual void UpdatePrimitive(bool invalidate);
    // By time only: the float rectangles (made when missing) from their dates, computed again.
    void UpdateFloatPrimitives();
    // The calculator's layer went stale: the base's work, then 10002 to the manager.
    void InvalidateLayer(long nLayer) override;

    // The script variables a location change hands over: the new start and end chainages, to the
    // hundredth.
    static constexpr const char* location1_variable = "param_Location1";
    static constexpr const char* location2_variable = "param_Location2";
    enum : long { location_change_script = 9007 };
    // As ChangeDates, for the chainages: the draw manager's location-change script writes them.
    bool ChangeLocations(double start, double end, std::string* error = nullptr);
    bool IsMilestone() const noexcept { return m_data.milestone; }
    // 10106: the tracker lets its hit code 22 through.
    bool AllowsHitCode22() { return bound_whole_number(sensor_value(10106)) != 0; }

    // The outline of a bar in its rectangle, the last point repeating the first; answers how many
    // points. A milestone is a diamond as high as the rectangle (one more when that is odd); a summary
    // has its lower half cut away between ends slanting down, a bracket its upper half between ends
    // slanting up (each slant as long as half the thinner side); any other bar is its rectangle. A
    // bar along y (`horizontal` false) turns the shapes with it; a backward scale turns the slants.
    enum class Outline { bar, milestone, summary, bracket };
    static int outline(const RECT& r, Outline kind, bool horizontal, bool forward,
                       POINT (&points)[8]) noexcept;
    Outline outline_kind() const noexcept;

    // ---- geometry (device units)
    // The bar's rectangle; a band row (8401, not a pill) spans the area's whole drawing along time.
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    // The outline of the bar in a rectangle, the last point repeating the first: a milestone's diamond
    // as high as the rectangle (the rectangle itself where an image replaces it), the bar with bevelled
    // ends (8402) and, on a summary bar, its ends drawn down (9 points). Answers the point count.
    virtual int GetOutline(POINT* points, CDrawArea* pArea, long left, long top, long right, long bottom);
    // The label's box for its placement (0 after the bar, 1 centred on top, 2 the bar, 3 the bar
    // widened to the label, 4 inside the bar).
    virtual void GetTextRect(RECT& out, CDrawArea* pArea);
    long GetBarThickness();
    // The constraint span along time (8022 to 8023) over the bar's rows.
    RECT GetConstraintRect();
    RECT GetFreeFloatRect() { return float_rect(1); }
    RECT GetTotalFloatRect() { return float_rect(2); }
    // Where the progress reaches along x (or y): the progress date (8014) on a time axis there, else
    // the share of the bar's length.
    long GetProgressX();
    long GetProgressY();
    // How far right the bar's drawing reaches by 8027 (per cent of its length; over 200 twice it).
    long GetRightExtent(bool with_margin);
    // What drawing the bar covers: outline, label, constraint flags, floats, steps, linked files.
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    // A milestone drawn as its image (image switch set, an image id the library has).
    bool ReplacesBarByImage();
    // 260 and 261 the start and end constraint flags (their tool 60004), 0 none.
    enum : long { constraint_tool = 60004, constraint_change_script = 8024 };
    long HitTestConstraintFlags(int x, int y, HitTestInfo* pInfo);
    // 8 a double click at (a, b): a linked file's icon there runs 9602 with the file's name; 3002 the
    // font and the label are read again.
    bool OnEvent(long nCode, long a, long b) override;

    // ---- drawing
    // The shadow under an outline, 3 units down and right, blended grey.
    virtual void DrawShadow(HDC dc, CDrawArea* pArea, const POINT* points, int count);
    // The label in its font and colours (8037 text, 8038 ground) at its placement.
    virtual void DrawText(HDC dc, CDrawArea* pArea);
    void ClipToOutline(HDC dc, long nFlags, CDrawArea* pArea, const POINT* points, int n);
    void FillBar(HDC dc, const RECT& rect, CDrawArea* pArea, bool gradient);
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override;
    void HighLight(HDC dc, CDrawArea* pArea) override;

    // ---- tracking
    // A date moved by `distance` device units along time.
    vq_date ShiftDate(vq_date date, long distance, CDrawArea* pArea);
    // A step of a move (1, 16) or of an edge (17 start; 18, 19, 22 end) at `position` along time: the
    // new dates go to the date-change script (8005), and the bar reads its activity again.
    virtual bool ChangePosition(long hit, long position, long distance, CDrawArea* pArea);
    // A step of a constraint flag (260, 261): its new span goes to 8024; the bar is not read again.
    bool ChangeConstraintDate(long hit, long distance, CDrawArea* pArea);
    // Placing the bar on a rectangle: its dates there go to the date-change script.
    void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10) override;
    // The chart's layout puts the bar in its row, which changes no date.
    virtual void place(const RECT& rect);
    // Writes 0.
    virtual void GetAuxValue(long& out, long, long, long, long, void*) { out = 0; }
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // The task's steps, where the kind of task has any (none here): whether it shows them, their
    // marks drawn, the rectangle with them, the step under a point (its hit code, 0 none), the moving
    // step marked, and a drag of the step a hit code names (codes from 1000000 on).
    virtual bool HasTaskSteps() const { return false; }
    virtual void DrawTaskSteps(HDC, long, CDrawArea*) {}
    virtual RECT GetTaskStepsRect(const RECT& rect, long) { return rect; }
    virtual long HitTestTaskSteps(int, int, long, HitTestInfo*, CDrawArea*) { return 0; }
    virtual void HighLightTaskSteps(HDC, CDrawArea*) {}
    virtual void BeforeMoveTaskStep(long) {}
    virtual void MoveTaskStep(long, long, CDrawArea*) {}
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    // The tracker with link handles (and the crew handle by 8400) while the bar shows them and at most
    // one shape is selected; else the plain one. Aimed at the bar.
    CTracker* GetTracker(CDrawArea* pArea) override;

    // A drag by a tool: the begin names the part (the hit code: 1 the bar, 17 its start end, 19 its
    // finish end), each step moves by (dx, dy) pixels since the last one, and the end keeps the dates
    // (nKind non-zero) or takes them back (0). The draw manager runs the date scripts.
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;

    // The bar's rows and dates as the tools read them: 20005 the first row coordinate it covers,
    // 20001 the last, 20006 and 20007 its dates.
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;

    // ---- the bar's look, read from its bound values
    // The display switches, in the order they are read: the constraint flags (8020, 8021), the
    // floats (8301, 8302), the fixed range (8060, 0 or 1), the milestone, location-mode milestone and
    // completed switches (9201, 9202, 9200), the image switches (8600, 8601, 0 or 1) and the images
    // (8080, and 8081 for a completed bar).
    struct Display_settings {
        long start_constraint = 0, end_constraint = 0;
        long total_float = 0, free_float = 0;
        long fixed_range = 0;
        bool milestone = false, location_milestone = false, completed = false;
        long image_switch_1 = 0, image_switch_2 = 0;
        long image_id = 0, completed_image_id = 0;
    };
    // Five of the seven numbers of 8260 ("fill;-;hatch+1;hatch colour;line size;line colour;-"):
    // missing ones read 0; a hatch of 0 is a solid fill.
    struct Style_values {
        long fill_colour = 0, hatch_style = 0, hatch_colour = 0, line_colour = 0;
        double line_size = 0.0;
    };
    static Style_values parse_style_values(const char* text);
    void ReadDisplaySettings();
    void ReadStyleValues();
    // The label's font: the face of 8035 (at most 31 characters), bold (8039), italic (8040) and
    // underlined (8041); the label's placement (8032, 0 to 4) is 0 for a milestone.
    virtual void ReadFont();
    // The label: the text of 8030 with the activity as "self".
    virtual void ReadText();
    // What the bar reads when it gets its activity, in this order: the display switches, the font,
    // the data, the style values, the label; then the manager hears of it (10000).
    virtual void RefreshAll();
    const Display_settings& display_settings() const noexcept { return m_display; }
    const Style_values& style_values() const noexcept { return m_style; }
    long text_placement() const noexcept { return m_text_placement; }
    const std::string& label_text() const noexcept { return m_label; }
    // The label's font with the height of 8036, turned upright on a bar that runs along y.
    virtual void GetLogFont(LOGFONT& font);
    bool showIcon() const noexcept { return m_show_icon != 0; }
    // The fill pattern of 8062 from the library's resources (null: none; the library's, never freed).
    void ReadFillPattern();
    const Shape_fill_pattern* fill_pattern() const noexcept { return m_fill_pattern; }
    const Task_linked_files& linked_files() const noexcept { return m_linked_files; }
    // Inside one update of the shape's place: the font, the fill pattern and the label again.
    void RefreshTextAndStyle();
    // The bar goes from its row (the tree rows drop it): 10001 to the manager.
    void NotifyRemoved();
    // The bar's item: the primitives are made, the item bound, everything read (RefreshAll), and the
    // manager's start and end link templates go to the link tools of the trackers with link handles.
    void SetDocumentItem(qItem* item) override;
    // Single values of the bar's bound values: link handles (8008), hidden (9500 non-zero), the
    // fixed range, the progress in per cent (8010), the line colour (8200), the position and extent
    // across the rows (8002, 8003, HIMETRIC); and the switches of the outline and the tracker.
    virtual bool ShowsLinkHandles();
    virtual bool IsNotHidden() { return bound_whole_number(sensor_value(9500)) == 0; }
    virtual bool UsesFixedRange() { return m_display.fixed_range != 0; }
    virtual long GetProgressPercent();
    virtual long GetLineColor() { return bound_whole_number(sensor_value(8200)); }
    virtual bool HasZeroLineWidth() { return true; }
    // 8000 and 8001 where the template gives them, else the activity's Start and End (the end of
    // its last day).
    virtual vq_date GetStartDate();
    virtual vq_date GetEndDate();
    virtual long GetRowPos() { return bound_whole_number(sensor_value(8002)); }
    virtual long GetRowExtent() { return bound_whole_number(sensor_value(8003)); }
    // GetRowPos in device units, through the manager's HIMETRIC conversion (0 without a manager).
    virtual long GetRowPosDP();
    virtual bool IsAllowed(long) { return true; }
    virtual bool IsGanttTask() const { return false; }
    // The look a Gantt task takes from its chart; the bare bar has none of it.
    virtual bool IsRoundedBar() const { return false; }
    virtual long GetCornerRadius() const { return 0; }
    virtual bool HasShadow() const { return false; }
    virtual int GetFadeAlpha() const { return 0; }
    virtual bool UsesGradientFill() const { return false; }
    // Before the label is read again, and after the icon (8964) changed: nothing here.
    virtual void BeforeTextUpdate() {}
    virtual void OnIconChanged() {}
    // The manager's progress switch.
    virtual bool IsProgressVisible();
    bool IsSummaryBar() { return bound_whole_number(sensor_value(8050)) != 0; }
    bool IsBandRow() { return bound_whole_number(sensor_value(8401)) != 0; }
    bool IsPillOutline() { return bound_whole_number(sensor_value(8966)) != 0; }
    bool HasBevelledEnds() { return bound_whole_number(sensor_value(8402)) != 0; }
    bool IsCritical() { return bound_whole_number(sensor_value(8061)) != 0; }
    bool HasTrackerExtraTools() { return bound_whole_number(sensor_value(10105)) != 0; }
    // The handlers of the bound values, by what changed: a position (the shape's own routine), the
    // progress (drawn again, then 10003), the look (text and style again, drawn again), the label or
    // its font, the style values, an image, a display switch, the icon, a redraw, a float, a kick.
    virtual void DefaultChangePosRoutine(long nId, long nStage, long nFlags, void* pSubject);
    void OnPositionSensor(long nId, long nStage, long nFlags, void* pSubject);
    void OnProgressSensor(long id, long stage, long flags, void* subject);
    void OnStyleSensor(long id, long stage, long flags, void* subject);
    void OnTextSensor(long id, long stage, long flags, void* subject);
    void OnStyleValuesSensor(long id, long stage, long flags, void* subject);
    void OnImageSensor(long id, long stage, long flags, void* subject);
    void OnDisplaySensor(long id, long stage, long flags, void* subject);
    void OnIconSensor(long id, long stage, long flags, void* subject);
    void OnRedrawSensor(long id, long stage, long flags, void* subject);
    void OnFloatSensor(long id, long stage, long flags, void* subject);
    void OnAutoUpdateSensor(long id, long stage, long flags, void* subject);

    // A watched value of a Gantt task changed: the bar reads its activity again (a change of
    // progress also tells the manager, for the progress line).
    void OnSensorChanged(bool progress);

protected:
    CVQImageBase* bar_image();
    CVQImageBase* completed_image();
    CGanttDrawManager* gantt_manager() const noexcept;
    // Whether a change of the bar is drawn again where it was and where it is: not while its manager lays
    // the rows out as part of a paint, which draws the bar as it is then (the two places, each a measure
    // of the bar's label, would be worked out for nothing).
    bool redraws_changes() const noexcept;
    virtual COLORREF fill_colour() const;
    virtual COLORREF frame_colour() const;
    // The first and last coordinate across the rows the bar covers.
    void row_span(long& first, long& last) const;

    std::uint32_t m_nItem = 0;
    Task_data m_data;

private:
    void read_locations(const qItem* item);
    // The activity's dates, progress, code, name and switches as the layout reads them.
    void read_task_data();
    RECT float_rect(long id);
    RECT draw_rect(CDrawArea* pArea);
    double line_width_dp();
    SIZE label_size();
    static void normalise(RECT& r) noexcept;
    static void unite(RECT& into, const RECT& r) noexcept;
    void clear_hit_info(HitTestInfo* pInfo, bool keep_text);
    void fill_hit_info(HitTestInfo* pInfo, long code, CDrawArea* pArea);
    long link_zone_at(POINT p, CDrawArea* pArea);
    bool set_date_variables(const variant& start, const variant& end, const variant* change_duration);
    // The colours drawn with: the style values and bound values where the template gives them, else
    // the chart's own.
    COLORREF bar_fill_colour();
    COLORREF milestone_colour() const;
    COLORREF outline_colour();
    COLORREF progress_colour();
    long corner_size();
    static COLORREF lightened(COLORREF colour) noexcept;
    // The floats of a bar by time beside its rectangle: the total float lines ending in strokes
    // across it, the free float thin boxes, each from the float's start to the bar's start and from
    // the bar's end to the float's end.
    void draw_floats(HDC dc, const RECT& r);
    void draw_progress(HDC dc, CDrawArea* pArea);
    void draw_completed_mark(HDC dc, const POINT* points, int n);
    void draw_external_link_marks(HDC dc, const RECT& r);
    void draw_constraint_flags(HDC dc);
    void draw_icon(HDC dc, const RECT& r);
    void draw_band(HDC dc, CDrawArea* pArea);

    Display_settings m_display;
    Style_values m_style;
    LOGFONT m_log_font{};
    long m_text_placement = 0;
    std::string m_label;
    std::uint8_t m_show_icon = 1;
    CMultiLayerCalcObject m_float_calc{0, nullptr};
    const Shape_fill_pattern* m_fill_pattern = nullptr; // the library's
    Task_linked_files m_linked_files{nullptr, this};
    CFitServer m_server;
    POINT m_track{0, 0}; // the way a tool's drag went so far
    long m_tracked_hit = 0;
};
