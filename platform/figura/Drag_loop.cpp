#include "figura/Drag_loop.h"

Drag_loop_end run_drag_message_loop(HWND capture, const std::function<bool(const MSG&)>& on_move,
                                    bool right_button, const std::function<void()>& each_turn) {
    const UINT release = right_button ? WM_RBUTTONUP : WM_LBUTTONUP;
    const UINT other_press = right_button ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    Drag_loop_end end;
    bool over = false;
    MSG msg;
    while (!over) {
        if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
            // WM_QUIT ends the drag and stays for the outer loop.
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (msg.message == release) {
            end.release = msg;
            end.dropped = true;
            over = true;
        } else if (msg.message == other_press) {
            over = true;
        } else {
            switch (msg.message) {
            case WM_MOUSEMOVE:
                if (on_move && !on_move(msg))
                    end.stopped = over = true;
                break;
            case WM_CANCELMODE:
                over = true;
                break;
            case WM_KEYDOWN:
                if (msg.wParam == VK_ESCAPE)
                    over = true;
                break;
            case WM_CAPTURECHANGED:
                // The message names the window taking the capture by its handle.
                if (capture != nullptr &&
                    reinterpret_cast<HWND>(msg.lParam) != capture) // NOLINT(performance-no-int-to-ptr)
                    over = true;
                break;
            default:
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
                break;
            }
        }
        if (!over && capture != nullptr && ::GetCapture() != capture)
            over = true;
        if (!over && each_turn)
            each_turn();
    }
    if (!end.stopped && capture != nullptr && ::GetCapture() == capture)
        ::ReleaseCapture();
    return end;
}
