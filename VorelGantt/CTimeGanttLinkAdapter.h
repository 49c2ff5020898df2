// Where a Gantt link stands: its start on the predecessor, its lag point and its end on the
// successor. The link sets them each time it is routed; while one end is dragged to another bar that
// end follows the mouse here and the link routes the rest around it.
//
// A chart by time keeps the points in device units (`CTimeGanttLinkAdapter`); a chart by location
// keeps them in its own coordinates, chainage along and the linear position across the rows
// (`CLocationGanttLinkAdapter`), and gives them in device units through the chart's axis.
#pragma once

#include "win32/win32_types.h"

class CGanttLinkDo;

class IActivityLinkPositionAdapter {
public:
    // The points by their numbers, and the hit codes of the two ends a drag moves.
    enum : int { start_point = 1, middle_point = 2, end_point = 3 };
    enum : long { start_handle = 20, end_handle = 22 };

    explicit IActivityLinkPositionAdapter(CGanttLinkDo& link) noexcept : m_link(link) {}
    virtual ~IActivityLinkPositionAdapter() = default;
    IActivityLinkPositionAdapter(const IActivityLinkPositionAdapter&) = delete;
    IActivityLinkPositionAdapter& operator=(const IActivityLinkPositionAdapter&) = delete;

    // The route's start, lag point and end as the link placed them (device units); an end being
    // dragged keeps the place the drag gave it.
    virtual void SetStandardPosition(POINT start, POINT middle, POINT end) = 0;
    // The drag of an end begins where it stands.
    virtual void set_initial_tracking_position_for_link_start(POINT at) = 0;
    virtual void set_initial_tracking_position_for_link_end(POINT at) = 0;
    // The dragged end (kind 20 the start, 22 the finish) moves by (dx, dy) device units; the lag
    // point takes the start's place. Other kinds move nothing.
    virtual void MoveOnDistance(long kind, long dx, long dy) = 0;
    // A point in device units (0, 0 for an unknown number).
    virtual POINT GetPoint(int id) const = 0;
    // The end being dragged (20, 22), or 0; the drag ends.
    long tracked() const noexcept { return m_tracked; }
    // The drag of an end (20, 22) begins where whoever placed the link put that end.
    void begin_tracking_where_placed(long kind) noexcept {
        if (kind == start_handle || kind == end_handle)
            m_tracked = kind;
    }
    void end_tracking() noexcept { m_tracked = 0; }
    CGanttLinkDo& link() const noexcept { return m_link; }

protected:
    CGanttLinkDo& m_link;
    long m_tracked = 0;
};

// The adapter of a chart by time: the points in device units, where the ends stand across the rows
// in the chart's units (HIMETRIC) read from them.
class CTLLinkPositionAdapter : public IActivityLinkPositionAdapter {
public:
    explicit CTLLinkPositionAdapter(CGanttLinkDo& link) noexcept : IActivityLinkPositionAdapter(link) {}

    void SetStandardPosition(POINT start, POINT middle, POINT end) noexcept override;
    void set_initial_tracking_position_for_link_start(POINT at) noexcept override;
    void set_initial_tracking_position_for_link_end(POINT at) noexcept override;
    void MoveOnDistance(long kind, long dx, long dy) noexcept override;
    POINT GetPoint(int id) const noexcept override;
    // Where the start and the end stand across the rows (chart units).
    virtual double GetStartLoc() const;
    virtual double GetEndLoc() const;

protected:
    // A point's place across the rows, from device units to the chart's.
    double across_of(POINT p) const;
    POINT m_points[3]{};
};

// A Gantt chart's adapter: an end on a task shown stands across the rows where the link's row
// position puts it; an end without one where the adapter holds it.
class CTimeGanttLinkAdapter : public CTLLinkPositionAdapter {
public:
    explicit CTimeGanttLinkAdapter(CGanttLinkDo& link) noexcept : CTLLinkPositionAdapter(link) {}

    double GetStartLoc() const override;
    double GetEndLoc() const override;
};
