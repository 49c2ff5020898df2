// The graphics library's mouse-drag part: a window's press record, and the modal loop of a drag that
// hands every mouse move to the deriving class until the button comes up.
#pragma once

#include "win32/win32_types.h"
#include "win32/win32_user.h"

// What a press and the moves after it tell the manipulator's user.
struct Mouse_manipulator_data {
    int kind = 0;      // 1 the press, 2 a move, 3 the release
    POINT point{0, 0}; // screen
    UINT buttons = 0;  // MK_* of the message
    HDC dc = nullptr;  // the pressed window's device context, where the caller has one
    int column = -1;   // the place the drag is over, as its user records it
    int row = -1;
};

class Mouse_manipulator {
public:
    explicit Mouse_manipulator(int kind) : m_kind(kind) {}
    virtual ~Mouse_manipulator() = default;
    Mouse_manipulator(const Mouse_manipulator&) = delete;
    Mouse_manipulator& operator=(const Mouse_manipulator&) = delete;

    // The drag's end: the drag state is left.
    virtual void clear_drag_dc();
    // Called after each message of the drag's loop.
    virtual void mid_msg_loop_handler() {}
    virtual bool on_select(Mouse_manipulator_data&) { return false; }
    virtual bool on_click(Mouse_manipulator_data&) { return false; }
    // A mouse move while dragging (kind 2); true stops the loop.
    virtual bool on_drag(Mouse_manipulator_data&) { return false; }

    void set_message_hwnd(HWND hwnd) { m_hwnd = hwnd; }
    HWND get_message_hwnd() const { return m_hwnd; }
    int get_kind() const { return m_kind; }
    // Runs the drag with the message window holding the mouse: each move goes to on_drag, and the
    // left button's release ends it with 1; Escape, the right button or the capture taken away end it
    // with 0. clear_drag_dc runs at the end either way.
    int enter_drag_state(Mouse_manipulator_data& data);
    bool is_in_drag_state() const { return m_in_drag; }
    // Where the pointer was at the drag's last message, on the screen.
    POINT get_current_mouse_position() const { return m_position; }

private:
    int m_kind;
    HWND m_hwnd = nullptr;
    bool m_in_drag = false;
    POINT m_position{0, 0};
};
