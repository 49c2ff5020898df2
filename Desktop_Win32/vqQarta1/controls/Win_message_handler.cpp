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
        if (contract.hwnd != nullptr && msg.hwnd == contract.hwnd) {
            const auto lparam = static_cast<std::uint32_t>(msg.lParam);
            if (msg.message == WM_TIMER && on_timer(static_cast<UINT_PTR>(msg.wParam)) == message_taken)
                continue;
            if (msg.message == WM_KEYUP &&
                on_key_up(static_cast<UINT>(msg.wParam), lparam & 0xFFFFu, lparam >> 16) == message_taken)
                continue;
        }
        if (contract.hwnd != nullptr && msg.hwnd == contract.hwnd) {
            const POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            if (msg.message == WM_LBUTTONDOWN)
                on_l_button_down(at);
            else if (msg.message == WM_RBUTTONDOWN)
                on_r_button_down(at);
        }
        if (msg.message == WM_MOUSEMOVE && contract.hwnd != nullptr &&
            (msg.hwnd == contract.hwnd || ::IsChild(contract.hwnd, msg.hwnd))) {
            POINT at{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::MapWindowPoints(msg.hwnd, contract.hwnd, &at, 1);
            on_mouse_move(static_cast<UINT>(msg.wParam), at);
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
