// A private message loop for drop-down popups: the popup sees every message of the thread before it
// is dispatched, so it can end on a click outside itself, and its own presses reach it as clicks.
#pragma once

#include "win32/win32_types.h"
#include "win32/win32_user.h"

struct Win_message_handler_contract {
    HWND hwnd = nullptr;  // the popup whose presses become clicks
    unsigned flags = 0;   // the caller's word, kept for it
    int owner_height = 0; // height of the control the popup drops from
};

class Win_message_handler {
public:
    // What a hook did with a message: taken (it goes no further), translated (a key's characters
    // follow, the key itself is not dispatched), passed on to be dispatched, or the loop ends with the
    // message dispatched after it (a press that ended what the loop ran still reaches its window).
    enum Message_handled : int {
        message_taken = 0,
        message_translated = 1,
        message_passed = 2,
        message_ends_loop = 3
    };

    virtual ~Win_message_handler() = default;

    // Reads and dispatches the thread's messages until end_loop; answers the loop result. A WM_QUIT
    // ends the loop too and is posted again for the outer loop.
    int run_app_message_loop(Win_message_handler_contract& contract);
    // The loop returns after the message it is handling.
    void end_loop(int result = 0) {
        m_end = true;
        m_result = result;
    }
    bool is_loop_running() const { return m_running; }

protected:
    // Seen first; answer true to eat the message.
    virtual bool pre_translate_message(MSG* msg) {
        (void)msg;
        return false;
    }
    // A left press inside the contract's window, in its client coordinates. The press is still
    // dispatched afterwards.
    virtual void on_l_button_down(POINT client_point) { (void)client_point; }
    // The same press with its key flags, answering what became of it: by default it is the press
    // above, passed on.
    virtual int on_l_button_down(UINT flags, POINT client_point) {
        (void)flags;
        on_l_button_down(client_point);
        return message_passed;
    }
    // A right press there; a popup that gives the right button no meaning of its own takes it as a left.
    virtual void on_r_button_down(POINT client_point) { on_l_button_down(client_point); }
    // A move over the contract's window or one of its children, in the window's client coordinates,
    // with the move's key flags; a move taken is not dispatched.
    virtual int on_mouse_move(UINT flags, POINT client_point) {
        (void)flags;
        (void)client_point;
        return message_passed;
    }
    // A key pressed over the contract's window, with its repeat count and flags (the high word of the
    // message's second parameter).
    virtual int on_key_down(UINT key, UINT repeat, UINT flags) {
        (void)key;
        (void)repeat;
        (void)flags;
        return message_passed;
    }
    // A character typed over the contract's window.
    virtual int on_char(UINT ch, UINT repeat, UINT flags) {
        (void)ch;
        (void)repeat;
        (void)flags;
        return message_passed;
    }
    // A key let go over the contract's window, with its repeat count and flags (the high word of the
    // message's second parameter); a key taken is not dispatched to the window.
    virtual int on_key_up(UINT key, UINT repeat, UINT flags) {
        (void)key;
        (void)repeat;
        (void)flags;
        return message_passed;
    }
    // A tick of a timer of the contract's window; a tick taken is not dispatched to the window.
    virtual int on_timer(UINT_PTR id) {
        (void)id;
        return message_passed;
    }

private:
    bool m_end = false;
    bool m_running = false;
    int m_result = 0;
};
