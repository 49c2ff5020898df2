#include "controls/Win_message_handler.h"

#include <cstdint>

int Win_message_handler::run_app_message_loop(Win_message_handler_contract& contract) {
    m_end = false;
    m_result = 0;
    m_running = true;
    MSG msg{};
    while (!m_end) {
        if (!::GetMessageA(&msg, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            m_result = -1;
            break;
        }
        if (pre_translate_message(&msg))
            continue;
        int handled = message_passed;
        if (contract.hwnd != nullptr && msg.hwnd == contract.hwnd) {
            const auto lparam = static_cast<std::uint32_t>(msg.lParam);
            const auto key = static_cast<UINT>(msg.wParam);
            const POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            switch (msg.message) {
            case WM_TIMER:
                handled = on_timer(static_cast<UINT_PTR>(msg.wParam));
                break;
            case WM_KEYDOWN:
                handled = on_key_down(key, lparam & 0xFFFFu, lparam >> 16);
                break;
            case WM_KEYUP:
                handled = on_key_up(key, lparam & 0xFFFFu, lparam >> 16);
                break;
            case WM_CHAR:
                handled = on_char(key, lparam & 0xFFFFu, lparam >> 16);
                break;
            case WM_LBUTTONDOWN:
                handled = on_l_button_down(static_cast<UINT>(msg.wParam), at);
                break;
            case WM_RBUTTONDOWN:
                on_r_button_down(at);
                break;
            default:
                break;
            }
        }
        if (msg.message == WM_MOUSEMOVE && contract.hwnd != nullptr &&
            (msg.hwnd == contract.hwnd || ::IsChild(contract.hwnd, msg.hwnd))) {
            POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::MapWindowPoints(msg.hwnd, contract.hwnd, &at, 1);
            handled = on_mouse_move(static_cast<UINT>(msg.wParam), at);
        }
        if (handled == message_taken)
            continue;
        if (handled == message_translated) {
            ::TranslateMessage(&msg);
            continue;
        }
        if (handled == message_ends_loop) {
            // What the loop ran is over; the message still reaches its window.
            m_end = true;
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
            break;
        }
        // A click that ended the loop is not handed on: the popup is going away under it.
        if (m_end && (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN))
            break;
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
    m_running = false;
    return m_result;
}
