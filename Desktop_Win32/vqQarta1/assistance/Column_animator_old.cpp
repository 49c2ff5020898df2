#include "assistance/Column_animator_old.h"

#include "assistance/User_assistance_center.h"

#include "win32/imagelist_drag.h"

#include <cstdlib>

namespace User_assistance {

Column_animator_old::Column_animator_old(Column_hit_test hit_test)
    : Mouse_manipulator(7), m_hitTest(std::move(hit_test)) {
    m_sink = [](Job_ptr job) {
        User_assistance_center* centre = User_assistance_center::instance();
        return centre && centre->add_job(std::move(job));
    };
}

Column_animator_old::~Column_animator_old() {
    // A drag that never ended leaves no picture, device context or bitmap behind.
    if (m_memoryDC || m_bitmap)
        release_picture();
    m_imageList.DeleteImageList();
    m_job.reset();
}

physics::Mover2d_params Column_animator_old::move_params() {
    physics::Mover2d_params p;
    p.bounce_low = false;
    p.bounce_high = false;
    return p;
}

int Column_animator_old::start_drag(Mouse_manipulator_data& data,
                                    const std::array<std::int32_t, 12>& geometry, int column, CWnd* host) {
    m_geometry = geometry;
    m_column = column;
    m_host = host;
    const HWND hwnd = host != nullptr ? host->GetSafeHwnd() : nullptr;
    m_hostValue = hwnd != nullptr ? ::GetDlgCtrlID(hwnd) : 0;

    const int left = geometry[0], top = geometry[1];
    const int width = geometry[2] - geometry[0], height = geometry[3] - geometry[1];
    if (width > 0 && height > 0 && hwnd != nullptr) {
        CDC* source = CDC::FromHandle(data.dc != nullptr ? data.dc : ::GetDC(hwnd));
        if (!m_memoryDC) {
            m_memoryDC = std::make_unique<CDC>();
            m_memoryDC->CreateCompatibleDC(source);
        }
        m_bitmap = std::make_unique<CBitmap>();
        m_bitmap->CreateCompatibleBitmap(source, width, height);
        m_previousBitmap = m_memoryDC->SelectObject(m_bitmap.get());
        m_memoryDC->FillSolidRect(0, 0, width, height, 0xFFFFFF);
        m_memoryDC->BitBlt(0, 0, width, height, source, left, top, SRCCOPY);
        if (data.dc == nullptr)
            ::ReleaseDC(hwnd, source->GetSafeHdc());
        // The bitmap goes into the list deselected.
        m_memoryDC->SelectObject(m_previousBitmap);
        m_previousBitmap = nullptr;

        m_imageList.DeleteImageList();
        m_imageList.Create(width, height, 25, 1, 1);
        m_imageList.Add(m_bitmap.get(), RGB(255, 255, 255));
        ImageList_SetDragCursorImage(m_imageList, 0, 0, 0);
        ImageList_BeginDrag(m_imageList, 0, 0, 0);
        POINT at = data.point;
        ::ScreenToClient(hwnd, &at);
        ImageList_DragEnter(hwnd, at.x, at.y);
        ImageList_DragShowNolock(TRUE);
    }
    set_message_hwnd(hwnd);
    return enter_drag_state(data);
}

bool Column_animator_old::on_drag(Mouse_manipulator_data& data) {
    if (!m_dragging && data.kind != 2)
        return false;
    m_dragging = true;
    const HWND hwnd = m_host != nullptr ? m_host->GetSafeHwnd() : nullptr;
    POINT at = get_current_mouse_position();
    if (hwnd != nullptr)
        ::ScreenToClient(hwnd, &at);
    ImageList_DragShowNolock(TRUE);
    ImageList_DragMove(at.x, at.y);
    if (m_animating)
        return false;
    const int place = m_hitTest ? m_hitTest(at) : -1;
    if (place < 0)
        return false; // over no column: nothing moves
    if (place == m_column) {
        m_lastDistance = 0;
        return false;
    }
    const std::int32_t d = place - m_column;
    // No flip-flop between two places.
    if (std::abs(d) == std::abs(m_lastDistance) && d != m_lastDistance)
        return false;
    if (m_moved && d == m_lastDistance) {
        m_moved = false;
        return false;
    }
    m_lastDistance = d;
    m_job = std::make_shared<User_assistance_actor_job>(this, &call_animation_step, move_params());
    if (m_sink)
        m_sink(m_job);
    m_animating = true;
    data.column = place;
    m_moved = true;
    return false;
}

void Column_animator_old::release_picture() {
    // The picture leaves its DC before either owner deletes what it holds.
    if (m_memoryDC && m_previousBitmap != nullptr)
        m_memoryDC->SelectObject(m_previousBitmap);
    m_previousBitmap = nullptr;
    m_memoryDC.reset();
    m_bitmap.reset();
    ImageList_DragLeave(m_host != nullptr ? m_host->GetSafeHwnd() : nullptr);
    ImageList_EndDrag();
    m_imageList.DeleteImageList();
}

void Column_animator_old::clear_drag_dc() {
    release_picture();
    Mouse_manipulator::clear_drag_dc();
}

} // namespace User_assistance
