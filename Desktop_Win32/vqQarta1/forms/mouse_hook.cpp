#include "forms/mouse_hook.h"

#include "win32/win32_user.h"

namespace {

SHookInfo connection;
HHOOK hook = nullptr;

bool is_press(UINT message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
        return true;
    default:
        return false;
    }
}

LRESULT CALLBACK on_message(int code, WPARAM removed, LPARAM lParam) {
    const auto* msg = reinterpret_cast<const MSG*>(lParam);
    // Only a message taken from the queue counts, so a press peeked at twice is reported once.
    if (code == HC_ACTION && removed != 0 && msg != nullptr && is_press(msg->message) &&
        connection.hWnd != nullptr && ::IsWindow(connection.hWnd)) {
        POINT pt{static_cast<short>(LOWORD(msg->lParam)), static_cast<short>(HIWORD(msg->lParam))};
        const bool client = msg->message != WM_NCLBUTTONDOWN && msg->message != WM_NCRBUTTONDOWN;
        if (client && msg->hwnd != nullptr)
            ::ClientToScreen(msg->hwnd, &pt);
        ::SendMessageA(connection.hWnd, connection.nMsg, msg->message, reinterpret_cast<LPARAM>(&pt));
    }
    return ::CallNextHookEx(hook, code, removed, lParam);
}

} // namespace

SHookInfo getHookInfo() {
    return connection;
}

bool Connect2MouseHook(const SHookInfo& info) {
    if (info.hWnd == nullptr)
        return false;
    if (hook == nullptr)
        hook = ::SetWindowsHookExA(WH_GETMESSAGE, on_message, nullptr, 0);
    connection = info;
    return true;
}

bool DisconnectFromMouseHook(const SHookInfo& info) {
    if (info.hWnd != nullptr && (info.hWnd != connection.hWnd || info.nMsg != connection.nMsg))
        return false;
    connection = SHookInfo{};
    if (hook != nullptr) {
        ::UnhookWindowsHookEx(hook);
        hook = nullptr;
    }
    return true;
}
