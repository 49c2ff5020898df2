#include "figura/Mouse_manipulator.h"

#include "figura/Drag_loop.h"

#include <cstdlib>

void Mouse_manipulator::clear_drag_dc() {
    m_in_drag = false;
}

int Mouse_manipulator::enter_drag_state(Mouse_manipulator_data& data) {
    m_in_drag = true;
    ::GetCursorPos(&m_position);
    if (m_hwnd != nullptr)
        ::SetCapture(m_hwnd);
    const Drag_loop_end end = run_drag_message_loop(
        m_hwnd,
        [&](const MSG& m) {
            POINT at{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ::ClientToScreen(m.hwnd, &at);
            m_position = at;
            data.kind = 2;
            data.point = at;
            data.buttons = static_cast<UINT>(m.wParam);
            if (on_drag(data))
                return false;
            if (const int status = get_autoscroll_status(at)) {
                do_autoscroll(status, at);
                do_single_animated_scroll(status, 1);
            }
            return true;
        },
        m_right_button_drag, [this] { mid_msg_loop_handler(); });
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

bool Mouse_manipulator::check_message_queue() {
    bool any = false;
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        any = true;
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    return any;
}

void Mouse_manipulator::select_and_click() {
    m_click_waits = false;
    // The press record may go while the callbacks run (a popup ends the press): they get a copy.
    Mouse_manipulator_data data = m_press;
    on_select(data);
    on_click(data);
}

int Mouse_manipulator::on_l_button_down_pressed(Mouse_manipulator_data& data) {
    data.kind = 1;
    data.select_flags = 0;
    if (data.keys & press_shift)
        data.select_flags |= select_extend;
    if (data.keys & press_ctrl)
        data.select_flags |= select_toggle;
    data.point = data.press;
    m_press = data;
    m_position = data.press;
    m_press_state = press_waiting;
    if (data.hit_flags & press_flag_drag_zone) {
        m_click_waits = true;
        return 0;
    }
    m_click_waits = false;
    Mouse_manipulator_data copy = m_press;
    const bool selected = on_select(copy);
    const bool clicked = on_click(copy);
    return selected || clicked ? 1 : 0;
}

int Mouse_manipulator::on_r_button_down_pressed(Mouse_manipulator_data& data) {
    data.kind = 1;
    data.select_flags = 0;
    data.point = data.press;
    m_press = data;
    m_position = data.press;
    m_press_state = press_ended;
    m_click_waits = false;
    return 0;
}

bool Mouse_manipulator::on_pressed_mouse_move(POINT client, UINT buttons) {
    if (!is_pressed())
        return false;
    if (!(buttons & (MK_LBUTTON | MK_RBUTTON))) {
        m_press_state = press_none; // the release went elsewhere
        m_click_waits = false;
        return false;
    }
    m_position = client;
    if (m_press_state == press_waiting && m_click_waits) {
        if (std::abs(client.x - m_press.press.x) <= drag_threshold_px &&
            std::abs(client.y - m_press.press.y) <= drag_threshold_px)
            return true;
        m_click_waits = false; // a drag: the press is no click
    }
    m_press_state = press_dragging;
    m_press.kind = 2;
    m_press.point = client;
    m_press.buttons = buttons;
    if (on_drag(m_press) && m_press_state == press_dragging)
        m_press_state = press_ended;
    // Near the window's borders the drag scrolls the window: one step for each move there.
    if (m_press_state == press_dragging) {
        POINT screen = client;
        if (m_hwnd != nullptr)
            ::ClientToScreen(m_hwnd, &screen);
        if (const int status = get_autoscroll_status(screen)) {
            do_autoscroll(status, screen);
            do_single_animated_scroll(status, 1);
        }
    }
    return true;
}

bool Mouse_manipulator::on_pressed_button_up(POINT client) {
    const bool click = is_pressed() && m_click_waits;
    m_press_state = press_none;
    m_position = client;
    m_press.kind = 3;
    m_press.point = client;
    if (click)
        select_and_click();
    m_click_waits = false;
    return click;
}
