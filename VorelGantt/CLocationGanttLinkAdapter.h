// The position adapter of a link in a chart by location: its start, middle and end as points of the
// chart, chainage along (x) and the linear position across the rows (y), so that they stay where the
// chart puts them whatever its scale. Device units come and go through the link's draw manager's axis
// (`vorel::Draw2LocLinear`); a link without a manager takes device units as they are.
#pragma once

#include "VorelGantt/CTimeGanttLinkAdapter.h"

#include "figura/CGLocLinPoint.h"

class CGanttDrawManager;

namespace vorel {
// Device units to the chart's location and linear position, and back; a move in device units to a
// move in chainage and across. A null manager leaves the units as they are.
void Draw2LocLinear(const CGanttDrawManager* manager, long x, long y, double& location, double& linear);
POINT LocLinear2Draw(const CGanttDrawManager* manager, double location, double linear);
void DrawVector2LocLinear(const CGanttDrawManager* manager, long dx, long dy, double& location,
                          double& linear);
} // namespace vorel

class CLocationGanttLinkAdapter : public IActivityLinkPositionAdapter {
public:
    explicit CLocationGanttLinkAdapter(CGanttLinkDo& link) noexcept : IActivityLinkPositionAdapter(link) {}

    void SetStandardPosition(POINT start, POINT middle, POINT end) override;
    void set_initial_tracking_position_for_link_start(POINT at) override;
    void set_initial_tracking_position_for_link_end(POINT at) override;
    void MoveOnDistance(long kind, long dx, long dy) override;
    POINT GetPoint(int id) const override;
    // The points as the chart holds them (ids 1 to 3).
    CGLocLinPoint GetLocLinPoint(int id) const noexcept;

private:
    const CGanttDrawManager* manager() const noexcept;
    CGLocLinPoint to_chart(POINT p) const;
    CGLocLinPoint m_points[3]{};
};
