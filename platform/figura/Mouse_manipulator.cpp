#include "figura/Mouse_manipulator.h"

#include "figura/Drag_loop.h"

void Mouse_manipulator::clear_drag_dc() {
    m_in_drag = false;
}

int Mouse_manipulator::enter_drag_state(Mouse_manipulator_data& data) {
    m_in_drag = true;
    ::GetCursorPos(&m_position);
    if (m_hwnd != nullptr)
        ::SetCapture(m_hwnd);
    const Drag_loop_end end = run_drag_message_loop(m_hwnd, [&](const MSG& m) {
        POINT at{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        ::ClientToScreen(m.hwnd, &at);
        m_position = at;
        data.kind = 2;
        data.point = at;
        data.buttons = static_cast<UINT>(m.wParam);
        const bool stop = on_drag(data);
        mid_msg_loop_handler();
        return !stop;
    });
    if (end.dropped) {
        POINT at{GET_X_LPARAM(end.release.lParam), GET_Y_LPARAM(end.release.lParam)};
        ::ClientToScreen(end.release.hwnd, &at);
        m_position = at;
        data.kind = 3;
        data.point = at;
    }
    if (m_hwnd != nullptr && ::GetCapture() == m_hwnd)
        ::ReleaseCapture();
    clear_drag_dc();
    return end.dropped ? 1 : 0;
}
