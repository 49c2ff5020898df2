// Where a Gantt link stands: its start on the predecessor, its lag point and its end on the
// successor, in device units. The link sets them each time it is routed; while one end is dragged to
// another bar that end follows the mouse here and the link routes the rest around it.
#pragma once

#include "win32/win32_types.h"

class CGanttLinkDo;

class CTimeGanttLinkAdapter {
public:
    // The points by their numbers, and the hit codes of the two ends a drag moves.
    enum : int { start_point = 1, middle_point = 2, end_point = 3 };
    enum : long { start_handle = 20, end_handle = 22 };

    explicit CTimeGanttLinkAdapter(CGanttLinkDo& link) noexcept : m_link(link) {}

    // The route's start, lag point and end as the link placed them; an end being dragged keeps the
    // place the drag gave it.
    void SetStandardPosition(POINT start, POINT middle, POINT end) noexcept;
    // The drag of an end begins where it stands.
    void set_initial_tracking_position_for_link_start(POINT at) noexcept;
    void set_initial_tracking_position_for_link_end(POINT at) noexcept;
    // The dragged end (kind 20 the start, 22 the finish) moves by (dx, dy); the lag point takes the
    // start's place. Other kinds move nothing.
    void MoveOnDistance(long kind, long dx, long dy) noexcept;
    // The end being dragged (20, 22), or 0; the drag ends.
    long tracked() const noexcept { return m_tracked; }
    void end_tracking() noexcept { m_tracked = 0; }

    POINT GetPoint(int id) const noexcept;
    CGanttLinkDo& link() const noexcept { return m_link; }

private:
    CGanttLinkDo& m_link;
    POINT m_points[3]{};
    long m_tracked = 0;
};
