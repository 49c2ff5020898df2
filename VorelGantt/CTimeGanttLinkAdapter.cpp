#include "VorelGantt/CTimeGanttLinkAdapter.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttLinkDo.h"

void CTLLinkPositionAdapter::SetStandardPosition(POINT start, POINT middle, POINT end) noexcept {
    if (m_tracked != start_handle)
        m_points[0] = start;
    m_points[1] = m_tracked ? m_points[0] : middle;
    if (m_tracked != end_handle)
        m_points[2] = end;
}

void CTLLinkPositionAdapter::set_initial_tracking_position_for_link_start(POINT at) noexcept {
    m_tracked = start_handle;
    m_points[0] = m_points[1] = at;
}

void CTLLinkPositionAdapter::set_initial_tracking_position_for_link_end(POINT at) noexcept {
    m_tracked = end_handle;
    m_points[2] = at;
}

void CTLLinkPositionAdapter::MoveOnDistance(long kind, long dx, long dy) noexcept {
    POINT* p = kind == start_handle ? &m_points[0] : kind == end_handle ? &m_points[2] : nullptr;
    if (!p)
        return;
    p->x += dx;
    p->y += dy;
    m_points[1] = m_points[0];
}

POINT CTLLinkPositionAdapter::GetPoint(int id) const noexcept {
    return id >= start_point && id <= end_point ? m_points[id - 1] : POINT{0, 0};
}

double CTLLinkPositionAdapter::across_of(POINT p) const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(m_link.GetShapeManager());
    if (!m)
        return static_cast<double>(p.y);
    return m->convDP2Himetric(m->axis().across ? p.x : p.y);
}

double CTLLinkPositionAdapter::GetStartLoc() const {
    return across_of(m_points[0]);
}

double CTLLinkPositionAdapter::GetEndLoc() const {
    return across_of(m_points[2]);
}

double CTimeGanttLinkAdapter::GetStartLoc() const {
    return m_link.IsStartLinked() ? m_link.GetStartRowPos() : CTLLinkPositionAdapter::GetStartLoc();
}

double CTimeGanttLinkAdapter::GetEndLoc() const {
    return m_link.IsEndLinked() ? m_link.GetEndRowPos() : CTLLinkPositionAdapter::GetEndLoc();
}
