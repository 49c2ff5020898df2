#include "knobs_gantt_tools/Task_track_tool.h"

#include "figura/CShape.h"
#include "figura/CSimpleRectTracker.h"

#include "win32/win32_user.h"

Task_track_tool::~Task_track_tool() = default;

bool Task_track_tool::shape_alive() const noexcept {
    return m_manager && m_shape && m_manager->HoldsShape(m_shape);
}

int Task_track_tool::OnLButtonDown(int x, int y, int) {
    if (m_tracking)
        finish(true);
    const SToolInitInfo& context = GetContext();
    m_shape = context.shape;
    m_manager = m_shape ? m_shape->GetShapeManager() : nullptr;
    area = container_area(m_manager);
    m_moved = false;
    m_last = POINT{x, y};
    m_code = m_shape ? press_code(x, y) : 0;
    m_tracking = m_code != 0 && m_shape->OnBeginTracking(m_code, nullptr);
    return tool_result::none;
}

bool Task_track_tool::step(int x, int y) {
    if (!m_tracking)
        return false;
    if (!shape_alive()) {
        m_tracking = false;
        return false;
    }
    if (!takes_move(POINT{x, y}))
        return false;
    const long dx = x - m_last.x, dy = y - m_last.y;
    if (dx == 0 && dy == 0)
        return true;
    m_last = POINT{x, y};
    m_moved = true;
    m_shape->Track(dx, dy, m_code, nullptr);
    return true;
}

void Task_track_tool::finish(bool keep) {
    const bool tracking = m_tracking;
    m_tracking = false;
    if (tracking && shape_alive())
        m_shape->OnEndTracking(keep ? 1 : 0, nullptr);
    m_shape = nullptr;
    m_manager = nullptr;
}

int Task_track_tool::OnMouseMove(int x, int y, int flag) {
    if (!m_tracking)
        return tool_result::none;
    // Near an edge of the sheet's panes the sheet scrolls on while the drag is held there (not while
    // the mover has yet to tell which way the drag goes, nor once it handed the row to the sheet).
    if (step(x, y)) {
        area = container_area(m_manager);
        if (get_autoscroll_zone(x, y) != 0)
            run_autoscroll(flag != 0);
    }
    return 1;
}

int Task_track_tool::OnLButtonUp(int x, int y, int) {
    if (!m_tracking)
        return tool_result::none;
    step(x, y);
    const bool moved = m_moved;
    finish(true);
    return moved ? tool_result::tracking_ended : tool_result::clicked;
}

int Task_track_tool::OnKeyDown(UINT nKey, UINT) {
    if (nKey != VK_ESCAPE || !m_tracking)
        return tool_result::none;
    finish(false);
    return 1;
}

long Sizer_task_tool::press_code(int x, int y) {
    auto* tracker = dynamic_cast<CSimpleRectTracker*>(GetContext().tracker);
    return tracker ? tracker->HitTest(x, y, nullptr, nullptr) : 0;
}
