// The task of a Gantt column: a task bar that follows the column's orientation (a transposed sheet
// runs the bars down) and shows a critical task in the critical colour.
//
// The program's Gantt tools and knobs reach it only through events and properties (figura/
// gantt_codes.h): they set and shift its extent across the rows (10500, 10501), have it measure its
// span (10504), give it the items it stands for (10505), and read its rows, keys, dates and owner
// (20001-20024).
#pragma once

#include "VorelGantt/CWFTaskDo.h"

#include "figura/CLogFont.h"
#include "figura/Link_between_windows.h"
#include "figura/TaskStepContainer.h"
#include "figura/gantt_codes.h"
#include "vqkernel/dataset/link_info_pair.h"

#include <cstdint>
#include <memory>
#include <vector>

class CTaskDescription;
class CVQCollectionDocPort;
class CGanttTaskDo;
class Pin_adapter;

// How a Gantt task's steps reach the task: its shape, and the middle of its row.
class GanttActivityConnector : public ActivityConnector {
public:
    explicit GanttActivityConnector(CGanttTaskDo* task) noexcept : m_task(task) {}
    CShape* GetActivity() override;
    void* GetThreadData() override;
    long GetActivityCenter(long, long) override;
    bool IsActive() override { return true; }

private:
    CGanttTaskDo* m_task; // not owned
};

// A task bar of a Gantt chart. A link drawn from one of its link handles is a rubber line from the
// bar to the mouse, which may cross into another window's chart.
class CGanttTaskDo : public CWFTaskDo, public Link_between_windows_interface {
public:
    static constexpr long object_kind = 8000;

    // Kinds: 2 the task stands for the items it represents in the tree's rows, 3 it shows no
    // descriptions; the chart's creator makes kind 0.
    enum : long { kind_represents_items = 2, kind_no_descriptions = 3 };
    CGanttTaskDo(iSensor_class* pSensorClass, CShapeManager* pManager, long nKind = 0);
    long GetKind() const noexcept { return m_kind; }
    ~CGanttTaskDo() override;

    // The ten bound values a Gantt task adds to a task bar's.
    static iSensor_class& sensor_class();
    // The kernel's evaluation, with the chart's manager, this shape and the flags as the view the
    // text runs for.
    int Evaluate(variant& result, std::string_view expression, std::string_view context, long flags) override;
    // The handlers of the task's own sensors, as the kernel calls them (id, stage, change flags,
    // subject): 10102/10103 values not used, 10120/10121 the task steps. 8013 (the look the progress
    // line follows), 10110/10111 (the locations) and 10133 (the faded look) take the task bar's.
    void OnIgnoredSensor(long id, long stage, long flags, void* subject);
    void OnTaskStepsSensor(long id, long stage, long flags, void* subject);
    static constexpr int own_sensor_count = 10;

    bool IsHorizontal() const override;
    // The draw manager's mode.
    bool IsLocationMode() const override;
    bool IsGanttTask() const override { return true; }
    // 8201 read as a number is 0.
    bool HasZeroLineWidth() override;
    // The look of the chart's bars (the chart template's corner radius, shadow, fade and gradient).
    // Round corners on a plain bar whose corner radius is not 0.
    bool IsRoundedBar() const override;
    long GetCornerRadius() const override;
    bool HasShadow() const override;
    int GetFadeAlpha() const override;
    bool UsesGradientFill() const override;
    // The critical path's colour on a critical task while the chart shows the path, else the bar's.
    long GetLineColor() override;
    // The bar's hit test; its body then hands the press to the mover (tool 60505), with the cursor
    // that moves every way over a selected bar; the ends of a bar that runs down show the
    // north-south cursor.
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    void GetTextRect(RECT& out, CDrawArea*) override { out = GetTextRect(); }
    // The outline of the chart's bars: a milestone's diamond centred on its date, a summary with its
    // lower half cut away, a bracket with its upper half cut away (the task bar's rectangle where an
    // image replaces a milestone).
    int GetOutline(POINT* points, CDrawArea* pArea, long left, long top, long right, long bottom) override;
    // Forward unless the chart's scale along its main axis runs backward.
    bool IsScaleForward() const override;
    // The bar's rectangle; a milestone's is as thick as the bar across the rows and grows along by
    // half that thickness on each side (so one of no length is a square centred on its date), or,
    // drawn as its picture, by half the picture's width at that thickness.
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    // Where the bar begins across the rows and how thick it is there (device units); while
    // MeasureSpan measures, the thickness it was given.
    long GetRowPosDevice() const;
    long GetRowExtentDevice() const;
    // Where the bar lies across the rows, from its primitive (by location its linear start and
    // extent, else the locations of its corners, HIMETRIC), truncated.
    long GetRowPos() override;
    long GetRowExtent() override;
    // False in a chart by location: no task steps, no progress over time there.
    bool IsTimeMode() const override;
    // The chainages of a chart by location, as the bar last read them (the tracked ones once 10613
    // gave them).
    double GetStartLocation() const noexcept { return m_tracking ? m_tracked.first : m_data.start_location; }
    double GetEndLocation() const noexcept { return m_tracking ? m_tracked.second : m_data.end_location; }
    // Once event 10613 gave the task a tracked position (a drag elsewhere the links follow, or a
    // group's summary), it reports those dates and locations for good and shows no progress.
    bool IsTracking() const noexcept { return m_tracking; }
    vq_date GetStartDate() override;
    vq_date GetEndDate() override;
    bool IsProgressVisible() override;
    // A chainage's order key: a hundred times its whole part.
    static std::int32_t location_key(double chainage) noexcept;
    bool IsCritical() const noexcept { return m_bCritical || m_data.critical; }
    void SetCritical(bool bCritical) noexcept { m_bCritical = bCritical; }

    // ---- the bar's primitive by location
    // In a chart by location the calculator holds one location-linear rectangle (id 0, kind 41, from
    // the library's high-precision rectangle cache): along the chart from the start location to the
    // end location, across the rows as events 10500 and 10501 set it. By time, the task bar's.
    void InitializePrimitives() override;
    void UpdatePrimitive(bool invalidate) override;
    // False by location, else the task bar's.
    bool UsesFixedRange() override;
    // By location: the bar's left (top, in a chart that runs down) edge names one location, which
    // the location-change script gets as both ends; the bar then reads its locations again.
    void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10) override;
    // The corner radius in device units: the chart's percentage of the smaller of the bar's
    // thickness and half its length, truncated; kept for GetCornerRadius.
    void UpdateCornerRadius();
    // Lays the bar out; its primitive takes the place across the rows in the chart's units: HIMETRIC
    // by time (as the chart converts the locations), the linear axis's device units by location.
    void place(const RECT& rect) override;
    // A Gantt task has no label of its own (its descriptions stand for it): it reads no font and no
    // text. Its font, the library's default, is scaled to the chart's pixel size whenever it is asked
    // for, and turned upright on a bar that runs down.
    void ReadFont() override {}
    void ReadText() override {}
    void GetLogFont(LOGFONT& font) override;
    // The task bar's, then shape flag 1 as the bar is faded (9100).
    void SetDocumentItem(qItem* item) override;
    // Drawn whatever its shape flags say: the chart hides a task by its own switch (9500).
    bool CanBeDrawn(const CDrawArea*) const override { return true; }
    // A task lies over the shapes of its layer that keep the library's orders (row bands 1950, the
    // progress line -10), under its links (-3000).
    static constexpr long own_z_order = -2000;
    long GetZOrder() const noexcept override { return own_z_order; }
    // What the task tells when the mouse rests on it: the library's activity tip expression on the
    // activity; empty for a shape of no item (shape flag 0x20000), without an expression, or when it
    // fails.
    std::string GetTip() const override;
    // The task bar's reading, then the descriptions, the steps and the descriptions again (the steps
    // may change what they measure), the corner radius; the chart then holds the task in its registry.
    void RefreshAll() override;

    bool OnEvent(long nCode, long a, long b) override;
    // Tells every link that ends on the task to route itself again (event 10507): the links of the
    // records attached to the link connector of the task's item, which leads back to this task.
    void NotifyLinks();
    Link_connector& GetLinkConnector() noexcept { return m_connector; }
    const Link_connector& GetLinkConnector() const noexcept { return m_connector; }
    // The task's place follows its bound values, or a drag changes it: then its links follow.
    void DefaultChangePosRoutine(long nId, long nStage, long nFlags, void* pSubject) override;
    bool ChangePosition(long hit, long position, long distance, CDrawArea* pArea) override;
    // The rubber line while a link is drawn from the bar (dotted, in the links' colour).
    std::vector<POINT> get_link_drag_points() const override;
    Graphics_pen get_link_drag_pen() const override;
    // A group's summary bar stands for no activity: it shows the values it was last given (10613).
    bool is_summary_bar() const noexcept { return m_summary_bar; }
    const Gantt_summary_values& summary_values() const noexcept { return m_summary; }
    void ReadData() override;
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;

    // The order keys along time: the dates' day numbers, or the span measured with the descriptions
    // when the bar has a fixed range; by location the keys of the smaller and the greater chainage.
    std::int32_t GetStartKey() const;
    std::int32_t GetEndKey() const;
    // The bar's extent along time with what it draws beside it (its description), in pixels;
    // `cross_extent` (pixels, 0 the bar's own) stands for its thickness meanwhile.
    void MeasureSpan(long cross_extent);
    // While MeasureSpan measures: the thickness it was given (device units).
    bool has_cross_extent_override() const noexcept { return m_cross_override_set; }
    long cross_extent_override() const noexcept { return m_cross_override; }
    std::int32_t span_start() const noexcept { return m_span_start; }

    // The adapters of the shapes pinned to the bar (not owned): appended, and the first one found
    // taken out again (the count left).
    void AddPin(Pin_adapter* pin) { m_pins.push_back(pin); }
    std::size_t RemovePin(Pin_adapter* pin);
    const std::vector<Pin_adapter*>& pins() const noexcept { return m_pins; }
    // The middle of the bar across the rows (its bar line), in device units: by time the middle of
    // its HIMETRIC rows converted, by location the middle of its linear span as it stands.
    virtual long GetRowCenterDP() const;
    std::int32_t span_end() const noexcept { return m_span_end; }
    // The items the task also stands for (a summary of several), by handle; a handle that names no
    // item is refused.
    bool AddItem(std::uint32_t handle);
    bool ContainsItem(std::uint32_t handle) const noexcept;
    std::size_t RemoveItem(std::uint32_t handle);
    // The tree row's list the task belongs to (1 source one, 2 source two, 3 summary; 0 none) and
    // its bar line in that row.
    void SetRowList(long list) noexcept { m_row_list = list; }
    long GetRowList() const noexcept { return m_row_list; }
    void SetSubLine(long line);
    long GetSubLine() const noexcept { return m_sub_line; }
    // 10100: the rows must have the draw manager re-read its settings on idle; 10101: bracket ends.
    bool NeedsManagerRefresh();
    bool HasTopBrackets();
    // The key of the item's owner (the owning item's handle, else the task's own), which keeps the
    // bars of one owner together in an order.
    std::uint32_t owner_key() const;

    // The task's descriptions: one per description setting of the manager whose filter takes the
    // task, made again when the settings or the task's flag change.
    void RebuildDescriptions();
    std::size_t description_count();
    const std::vector<std::unique_ptr<CTaskDescription>>& descriptions() const noexcept {
        return m_descriptions;
    }
    // Draws the descriptions (each whose font is more than 5 pixels high; none of a task of kind 3).
    void DrawText(HDC dc, CDrawArea* pArea) override;
    // The bar with the descriptions that stand outside it.
    RECT GetTextRect(const RECT* bar = nullptr);

    // The task's steps: made from the data its 10120 expression gives (a collection of step items,
    // or a port over them) while the manager's task-step switch is on and the task is in time mode;
    // none otherwise. Hit codes from 1000000 on name the steps.
    void RebuildTaskSteps();
    TaskStepContainer* task_steps() const noexcept { return m_task_steps.get(); }
    bool HasTaskSteps() const override;
    void DrawTaskSteps(HDC dc, long flags, CDrawArea* area) override;
    RECT GetTaskStepsRect(const RECT& rect, long a) override;
    long HitTestTaskSteps(int x, int y, long kind, HitTestInfo* info, CDrawArea* area) override;
    void HighLightTaskSteps(HDC dc, CDrawArea* area) override;
    void BeforeMoveTaskStep(long hit) override;
    void MoveTaskStep(long hit, long distance, CDrawArea* area) override;
    // The step marks' height in pixels.
    long task_step_height() const;

protected:
    COLORREF fill_colour() const override;
    COLORREF frame_colour() const override;

private:
    long m_kind;
    std::vector<Pin_adapter*> m_pins;
    // Declared first of the task's own, so it goes last: the records attached to it then forget it.
    Link_connector m_connector{this};
    // Sets the bar's extent across the rows, keeping it along time; tells the links.
    void set_row_extent(long first, long last);
    // A step of a drag in a chart by location: false, and nothing changed, for a refused one.
    bool change_location(long hit, long position, long distance);
    long m_corner_radius = 0;
    CLogFont m_font;

    bool m_bCritical = false;
    long m_row_list = 0;
    long m_sub_line = 0;
    bool m_summary_bar = false;
    Gantt_summary_values m_summary;
    bool m_tracking = false;
    Gantt_summary_values m_tracked; // start date, end date, start and end location
    std::vector<std::uint32_t> m_represented;
    std::int32_t m_span_start = 0, m_span_end = 0;
    bool m_cross_override_set = false;
    long m_cross_override = 0;
    void ensure_descriptions();
    std::vector<std::unique_ptr<CTaskDescription>> m_descriptions;
    // What the descriptions were made for: the manager's settings generation, the activity and the
    // task's flag.
    std::uint64_t m_desc_generation = 0;
    std::uint32_t m_desc_item = 0;
    bool m_desc_flag = false;
    bool m_desc_made = false;
    // The steps and the port they read (the task's own, over the collection its 10120 gives).
    bool task_step_switch() const;
    void ensure_task_steps();
    void watch_task_steps();
    std::unique_ptr<TaskStepContainer> m_task_steps;
    std::unique_ptr<CVQCollectionDocPort> m_task_step_port;
    bool m_task_steps_made = false;
    std::uint32_t m_task_steps_item = 0;
    variant m_task_steps_seen; // 10121 when the steps were made
};
