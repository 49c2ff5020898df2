#include "VorelGantt/CTimeGanttLinkAdapter.h"

void CTimeGanttLinkAdapter::SetStandardPosition(POINT start, POINT middle, POINT end) noexcept {
    if (m_tracked != start_handle)
        m_points[0] = start;
    m_points[1] = m_tracked ? m_points[0] : middle;
    if (m_tracked != end_handle)
        m_points[2] = end;
}

void CTimeGanttLinkAdapter::set_initial_tracking_position_for_link_start(POINT at) noexcept {
    m_tracked = start_handle;
    m_points[0] = m_points[1] = at;
}

void CTimeGanttLinkAdapter::set_initial_tracking_position_for_link_end(POINT at) noexcept {
    m_tracked = end_handle;
    m_points[2] = at;
}

void CTimeGanttLinkAdapter::MoveOnDistance(long kind, long dx, long dy) noexcept {
    POINT* p = kind == start_handle ? &m_points[0] : kind == end_handle ? &m_points[2] : nullptr;
    if (!p)
        return;
    p->x += dx;
    p->y += dy;
    m_points[1] = m_points[0];
}

POINT CTimeGanttLinkAdapter::GetPoint(int id) const noexcept {
    return id >= start_point && id <= end_point ? m_points[id - 1] : POINT{0, 0};
}
