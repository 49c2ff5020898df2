// The graphics library's mouse-drag part: a window's press record, and the modal loop of a drag that
// hands every mouse move to the deriving class until the button comes up.
#pragma once

#include "win32/win32_types.h"
#include "win32/win32_user.h"

#include <cstdint>

class Sheet_geometry;
struct Sheet_choice_request;

// What a press and the moves after it tell the manipulator's user.
struct Mouse_manipulator_data {
    int kind = 0;      // 1 the press, 2 a move, 3 the release
    POINT point{0, 0}; // screen in a drag loop; the window's client pixels in the press loop
    UINT buttons = 0;  // MK_* of the message
    HDC dc = nullptr;  // the pressed window's device context, where the caller has one
    int column = -1;   // the place the drag is over, as its user records it; the hit cell in a press
    int row = -1;
    // The press record a window fills before it hands its press to the press loop.
    std::uint32_t hit_code = 0;
    std::uint32_t select_flags = 0; // the press loop's: bit 0 extend (Shift), bit 1 toggle (Ctrl)
    POINT press{0, 0};              // the press point, client pixels
    RECT cell{0, 0, 0, 0};          // the hit cell in the window's own logical units
    const Sheet_geometry* geometry = nullptr;
    Sheet_choice_request* choice_request = nullptr;
    std::uint32_t hit_flags = 0; // bit 0 no action; bit 1 the zone drags: the click waits for the release
    std::uint32_t reserved = 0;
    std::uint8_t extra_flag = 0;
    std::uint8_t row_item_flag = 0;
    std::uint8_t keys = 0; // press_* below
};
enum : std::uint8_t {
    press_shift = 0x1,
    press_ctrl = 0x2,
    press_alt = 0x4,
    press_left_button = 0x10,
    press_right_button = 0x40,
};
enum : std::uint32_t { press_flag_no_action = 0x1, press_flag_drag_zone = 0x2 };
enum : std::uint32_t { select_extend = 0x1, select_toggle = 0x2 };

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
    // While a drag runs near the window's borders: whether it scrolls (0 no), a scroll step, and one
    // animated step. The points are on the screen. By default nothing scrolls.
    virtual int get_autoscroll_status(POINT) { return 0; }
    virtual void do_autoscroll(int, POINT) {}
    virtual void do_single_animated_scroll(int, int) {}

    // The press loop of a window that forwards its messages. A left press takes the record (its
    // select flags come from the modifiers). On a zone that drags (hit flags bit 1) the press waits:
    // a move beyond drag_threshold_px starts the drag, a release before that selects and clicks. Any
    // other press selects and clicks at once (on_select, then on_click) and drags at every move with
    // the button held. 1 when on_select or on_click took the press.
    static constexpr int drag_threshold_px = 4;
    int on_l_button_down_pressed(Mouse_manipulator_data& data);
    // A right press is taken for the window's own menu: the loop records it and answers 0.
    int on_r_button_down_pressed(Mouse_manipulator_data& data);
    // The window's moves and release while a press runs (client pixels). A move answers true when the
    // press loop took it; a move without the button ends the press. Each move of a drag that goes on
    // asks get_autoscroll_status at the move's screen point (through the message window) and, when it
    // answers a status, calls do_autoscroll and then do_single_animated_scroll with one step. The release
    // answers true when the press waited for it and was a click.
    bool on_pressed_mouse_move(POINT client, UINT buttons);
    bool on_pressed_button_up(POINT client);
    bool is_pressed() const noexcept {
        return m_press_state == press_waiting || m_press_state == press_dragging;
    }
    bool is_press_dragging() const noexcept { return m_press_state == press_dragging; }
    // The drag of the press is over (state value 2): the rest of the press is the window's.
    void end_press_drag() noexcept { m_press_state = press_ended; }
    Mouse_manipulator_data& press_data() noexcept { return m_press; }

    void set_message_hwnd(HWND hwnd) { m_hwnd = hwnd; }
    HWND get_message_hwnd() const { return m_hwnd; }
    int get_kind() const { return m_kind; }
    // Runs the drag with the message window holding the mouse: each move goes to on_drag and, while
    // the drag goes on, asks get_autoscroll_status at the move's screen point and, when it answers a
    // status, calls do_autoscroll and do_single_animated_scroll with one step. The left button's
    // release ends it with 1; Escape, the right button or the capture taken away end it with 0.
    // clear_drag_dc runs at the end either way. A drag of the right button (set_right_button_drag)
    // ends with 1 at that button's release and with 0 at a left press.
    int enter_drag_state(Mouse_manipulator_data& data);
    void set_right_button_drag(bool on) noexcept { m_right_button_drag = on; }
    bool is_in_drag_state() const { return m_in_drag; }
    // Dispatches the messages waiting in the calling thread's queue (a WM_QUIT stays for the outer
    // loop); true when there was one.
    static bool check_message_queue();
    // Where the pointer was at the drag's last message: on the screen in a drag loop, in the window's
    // client pixels in the press loop.
    POINT get_current_mouse_position() const { return m_position; }
    // The library's column-drag flag: the drag runs as a column's whatever its press hit. The library
    // sets it; a manipulator's user only reads it.
    bool is_column_drag() const noexcept { return m_column_drag; }
    void set_column_drag(bool on) noexcept { m_column_drag = on; }

private:
    enum : int { press_none = 0, press_waiting = 1, press_ended = 2, press_dragging = 3 };
    void select_and_click();
    int m_kind;
    int m_press_state = press_none;
    bool m_click_waits = false;
    Mouse_manipulator_data m_press;
    HWND m_hwnd = nullptr;
    bool m_in_drag = false;
    bool m_column_drag = false;
    bool m_right_button_drag = false;
    POINT m_position{0, 0};
};
