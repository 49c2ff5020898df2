// What the desktop's tests share: waiting for another thread's work or for this thread's messages to
// bring a window about, a window's text, and an application whose message boxes answer by themselves.
#pragma once

#include "mfc/afx_app.h"
#include "win32/win32_user.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// True once done() holds, false when `limit` passes first.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Serves this thread's messages until done() or five seconds.
inline bool pump_until(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::string text_of(HWND window) {
    char buf[512] = {};
    ::GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

// An application whose message boxes answer OK by themselves and are kept in `prompts`.
class Box_app : public CWinApp {
public:
    int DoMessageBox(LPCTSTR prompt, UINT, UINT) override {
        prompts.emplace_back(prompt);
        return IDOK;
    }
    std::vector<std::string> prompts;
};
