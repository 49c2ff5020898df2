// Pieces shared by the tools that drag things between windows: the table of windows that take part
// in drags, and the message loop that runs while the left button is held.
#pragma once

#include "win32/win32_types.h"
#include "win32/win32_user.h"

#include <functional>
#include <map>
#include <mutex>

// The windows registered for drags, each with its part `T`. A window that went away finds nothing.
template <class T>
class Drag_window_table {
public:
    void add(HWND hwnd, T* part) {
        if (hwnd == nullptr || part == nullptr)
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows[hwnd] = part;
    }
    void remove(HWND hwnd) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_windows.erase(hwnd);
    }
    T* find(HWND hwnd) {
        if (hwnd == nullptr || !::IsWindow(hwnd))
            return nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_windows.find(hwnd);
        return it != m_windows.end() ? it->second : nullptr;
    }

private:
    std::mutex m_mutex;
    std::map<HWND, T*> m_windows;
};

// How a drag's message loop ended: `dropped` when the left button came up (`release` is that
// message), `stopped` when the move handler ended it, otherwise cancelled.
struct Drag_loop_end {
    bool dropped = false;
    bool stopped = false;
    MSG release{};
};

// Runs the messages of a drag until the left button comes up, or the right button, Escape,
// WM_CANCELMODE or the capture passing to another window ends it; `on_move` sees each mouse move and
// answers whether the loop goes on, and other messages are dispatched. `capture` is the window that
// holds the mouse (none: no capture is watched); it is released at the end unless the move handler
// stopped the loop. WM_QUIT ends the loop and is posted again for the outer loop.
// With `right_button` the drag is one of the right button: its release drops and a left press ends it.
// `each_turn`, when given, runs after every message that leaves the drag going.
Drag_loop_end run_drag_message_loop(HWND capture, const std::function<bool(const MSG&)>& on_move,
                                    bool right_button = false, const std::function<void()>& each_turn = {});
