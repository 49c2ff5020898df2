// The progress line of a Gantt chart: a line at the project's status date that bends, row by row, to
// where the work of the row's most telling task stands (the one furthest behind, or a finished one past
// the date), with a thin straight line at the status date under it. Its draw manager makes one when it
// lays out its first rows; the tasks announce themselves when they get their activity (event 10000)
// and withdraw when they go (10001). A faded task stays off the line, and a task of a band row keeps
// the line at the status date. Where each task's row lies the chart's task arranger (custom tool 111)
// tells; without one the line keeps the rows it had.
//
// Its six bound values come from the repository's template "GanttProgressLine", read on the project:
// 8000 the status date, 8001 whether the line shows, 8002 its colour, 8003 its width in points, 8004
// the superline scaling and 8005 the layer the manager puts it in. Without the template the line
// stands at the project's StatusDate in red. The manager's 9505 has the line drawn straight.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqcore/h_ptr.h"
#include "vqcore/vq_array.h"
#include "vqcore/vq_date.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CGanttDrawManager;
class CWFTaskDo;
class qItem;

class CProgressLineDo : public CEntityDrawObject, public CFitClient {
public:
    static constexpr const char* line_template = "GanttProgressLine";
    static constexpr long z_order = -10;
    static constexpr COLORREF default_colour = RGB(220, 0, 0);
    static constexpr double default_width_pt = 1.5;

    CProgressLineDo(iSensor_class* pSensorClass, CGanttDrawManager* pManager);
    ~CProgressLineDo() override;
    CProgressLineDo(const CProgressLineDo&) = delete;
    CProgressLineDo& operator=(const CProgressLineDo&) = delete;

    // The six bound values, in their registration order.
    static iSensor_class& sensor_class();
    // The handlers of its sensors (id, stage, change flags, subject): 8000 the status date has every
    // area drawn again, 8001 the visibility has the line shown or hidden, 8002-8004 its look has it
    // drawn again, 8005 the layer has the line put in order again.
    void OnStatusDateSensor(long id, long stage, long flags, void* subject);
    void OnVisibilitySensor(long id, long stage, long flags, void* subject);
    void OnLookSensor(long id, long stage, long flags, void* subject);
    void OnLayerSensor(long id, long stage, long flags, void* subject);
    static constexpr int own_sensor_count = 6;

    // Binds the bound values on the project (none: the line shows nothing), reads them and draws the
    // line again; the same project again has them read again without a redraw (the manager gives the
    // line its project as it lays the chart out for each paint, and that paint draws it).
    void SetDocumentItem(qItem* project) override;
    // The visibility (8001) read again: the line is shown or hidden, and drawn again.
    void OnVisibilityChanged();
    // A layer of the line's points went stale: the line is drawn again.
    void InvalidateLayer(long nLayer) override;
    qItem* project() const noexcept { return m_server.GetServerItem(); }
    // Reads the status date, visibility, colour and width again, and redraws unless told not to.
    void read_values(bool redraw = true);
    // The place of the status date along time and the line's width: read again, and true when either
    // changed.
    bool update_position_and_width();
    vq_date status_date() const noexcept { return m_status; }
    bool is_visible() const noexcept { return m_visible; }
    COLORREF colour() const noexcept { return m_colour; }
    int width_pixels() const noexcept;
    // The size a report's styled line draws the line with (its scaling units, 8004).
    double superline_scaling() const noexcept { return m_scaling; }
    long layer() const noexcept { return m_layer; }
    // The part of the chart the line spans (the visible rows).
    void lay_out(const RECT& visible) noexcept { m_rect = visible; }

    // A registered task: where its row lies across the rows and where its work stands along time.
    struct Entry {
        h_ptr task;
        std::int32_t row_start = 0, row_end = 0;
        std::int32_t progress = 0;   // along the time axis, pixels
        std::int32_t percent = 0;    // 0-100
        std::int32_t row_key = 0;    // the sort and grouping key: the row's start
        std::int32_t task_start = 0; // the bar's start along time
        bool band_row = false;
        bool placed = false; // a row was found for it
    };
    // Owned by the line, one per registered task, in the order the line sorts them.
    const vq_array<Entry*>& entries() const noexcept { return m_entries; }

    // The entry of one row group [first, last) that the line bends to, or null; `s` is the status
    // coordinate, `reversed` a time scale running backwards.
    static const Entry* choose(const Entry* const* first, const Entry* const* last, std::int32_t s,
                               bool reversed);
    // The points of the line, as (t, r) pairs turned to the chart's axes: from (s, r0) over the groups'
    // choices to (s, r1). A chosen task that refuses to bend the line for the area is passed over, and
    // once the line has bent, one that is no Gantt task ends it at the status date.
    static std::vector<POINT> walk(const std::vector<const Entry*>& sorted, std::int32_t s, std::int32_t r0,
                                   std::int32_t r1, bool across, bool straight, bool reversed);
    // Refreshes the entries from their tasks and answers the points the line draws now (none without a
    // status date or rows).
    std::vector<POINT> points();

    bool OnEvent(long nCode, long a, long b) override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }
    bool CanBeSelected(const CDrawArea*) const override { return false; }

private:
    CGanttDrawManager* manager() const noexcept;
    void refresh_entries(std::int32_t s);
    void set_hidden_from_visibility();
    std::int32_t status_coordinate() const;

    vq_array<Entry*> m_entries{200, 0, 0, 2}; // owned
    // Each entry by its task, so that a task's coming and going costs no walk over every entry; an
    // entry whose task went without a word stays here until its task's place is taken by another.
    std::unordered_map<const h_target*, Entry*> m_by_task;
    bool m_needs_sort = false;
    CFitServer m_server; // the project the values read
    vq_date m_status;
    bool m_visible = true;
    COLORREF m_colour = default_colour;
    double m_width_pt = default_width_pt;
    double m_scaling = 0.0; // of a report's styled line
    long m_layer = 0;
    RECT m_rect{0, 0, 0, 0};
};
