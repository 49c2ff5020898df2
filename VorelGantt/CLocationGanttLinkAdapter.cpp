#include "VorelGantt/CLocationGanttLinkAdapter.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"

#include <algorithm>
#include <cmath>

namespace vorel {

void Draw2LocLinear(const CGanttDrawManager* manager, long x, long y, double& location, double& linear) {
    if (!manager) {
        location = static_cast<double>(x);
        linear = static_cast<double>(y);
        return;
    }
    const vorel_gantt::Time_axis& axis = manager->axis();
    const long along = axis.across ? y : x;
    location = axis.location_exact(static_cast<std::int32_t>(along));
    linear = static_cast<double>(axis.across ? x : y);
}

POINT LocLinear2Draw(const CGanttDrawManager* manager, double location, double linear) {
    const auto whole = [](double v) {
        return static_cast<LONG>(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
    };
    if (!manager)
        return POINT{whole(location), whole(linear)};
    const vorel_gantt::Time_axis& axis = manager->axis();
    const LONG along = axis.at_location(location);
    return axis.across ? POINT{whole(linear), along} : POINT{along, whole(linear)};
}

void DrawVector2LocLinear(const CGanttDrawManager* manager, long dx, long dy, double& location,
                          double& linear) {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    Draw2LocLinear(manager, 0, 0, x0, y0);
    Draw2LocLinear(manager, dx, dy, x1, y1);
    location = x1 - x0;
    linear = y1 - y0;
}

} // namespace vorel

const CGanttDrawManager* CLocationGanttLinkAdapter::manager() const noexcept {
    return dynamic_cast<const CGanttDrawManager*>(m_link.GetShapeManager());
}

CGLocLinPoint CLocationGanttLinkAdapter::to_chart(POINT p) const {
    CGLocLinPoint q;
    vorel::Draw2LocLinear(manager(), p.x, p.y, q.location, q.linear);
    return q;
}

void CLocationGanttLinkAdapter::SetStandardPosition(POINT start, POINT middle, POINT end) {
    if (m_tracked != start_handle)
        m_points[0] = to_chart(start);
    m_points[1] = m_tracked ? m_points[0] : to_chart(middle);
    if (m_tracked != end_handle)
        m_points[2] = to_chart(end);
}

void CLocationGanttLinkAdapter::set_initial_tracking_position_for_link_start(POINT at) {
    m_tracked = start_handle;
    m_points[0] = to_chart(at); // the middle joins it at the first move
}

void CLocationGanttLinkAdapter::set_initial_tracking_position_for_link_end(POINT at) {
    m_tracked = end_handle;
    m_points[2] = to_chart(at);
}

void CLocationGanttLinkAdapter::MoveOnDistance(long kind, long dx, long dy) {
    CGLocLinPoint* p = kind == start_handle ? &m_points[0] : kind == end_handle ? &m_points[2] : nullptr;
    if (!p)
        return;
    double along = 0, across = 0;
    vorel::DrawVector2LocLinear(manager(), dx, dy, along, across);
    p->location += along;
    p->linear += across;
    m_points[1] = m_points[0];
}

CGLocLinPoint CLocationGanttLinkAdapter::GetLocLinPoint(int id) const noexcept {
    return id >= start_point && id <= end_point ? m_points[id - 1] : CGLocLinPoint{};
}

POINT CLocationGanttLinkAdapter::GetPoint(int id) const {
    if (id < start_point || id > end_point)
        return POINT{0, 0};
    const CGLocLinPoint& p = m_points[id - 1];
    return vorel::LocLinear2Draw(manager(), p.location, p.linear);
}
