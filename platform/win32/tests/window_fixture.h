// Test windows that record every message they get and let a test answer some of them.
#pragma once

#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace wtest {

struct Entry {
    HWND hwnd;
    UINT msg;
    WPARAM wp;
    LPARAM lp;
};

using Handler = std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)>;

struct Recorder {
    std::mutex m;
    std::vector<Entry> log;
    Handler handler;

    // Messages of one window, in order, optionally only those in `only`.
    std::vector<UINT> of(HWND h, std::vector<UINT> only = {}) {
        std::lock_guard<std::mutex> lk(m);
        std::vector<UINT> out;
        for (const Entry& e : log) {
            if (e.hwnd != h)
                continue;
            if (!only.empty() && std::find(only.begin(), only.end(), e.msg) == only.end())
                continue;
            out.push_back(e.msg);
        }
        return out;
    }
    std::vector<Entry> entries(UINT msg) {
        std::lock_guard<std::mutex> lk(m);
        std::vector<Entry> out;
        for (const Entry& e : log)
            if (e.msg == msg)
                out.push_back(e);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> lk(m);
        log.clear();
    }
};

inline Recorder& recorder() {
    static Recorder r;
    return r;
}

inline LRESULT CALLBACK record_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Recorder& r = recorder();
    Handler handler;
    {
        std::lock_guard<std::mutex> lk(r.m);
        r.log.push_back(Entry{h, msg, wp, lp});
        handler = r.handler;
    }
    if (handler) {
        if (auto v = handler(h, msg, wp, lp))
            return *v;
    }
    return DefWindowProcA(h, msg, wp, lp);
}

// "WTestDbl" takes double clicks, "WTest" does not; both have a white background.
inline void register_classes() {
    static bool done = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = record_proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(5 + 1)); // window colour
        wc.cbWndExtra = 16;
        wc.lpszClassName = "WTest";
        RegisterClassA(&wc);
        wc.style = CS_DBLCLKS;
        wc.lpszClassName = "WTestDbl";
        RegisterClassA(&wc);
        return true;
    }();
    (void)done;
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        register_classes();
        recorder().clear();
        recorder().handler = nullptr;
        win32::pump_messages();
    }
    void TearDown() override {
        recorder().handler = nullptr;
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            if (IsWindow(*it))
                DestroyWindow(*it);
        }
        ReleaseCapture();
        win32::pump_messages();
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    HWND top(int x, int y, int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE,
             const char* cls = "WTest", const char* title = "Test") {
        HWND hwnd = CreateWindowExA(0, cls, title, style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
        made_.push_back(hwnd);
        return hwnd;
    }
    HWND child(HWND parent, int id, int x, int y, int w, int h, DWORD style = WS_CHILD | WS_VISIBLE,
               const char* cls = "WTest", DWORD ex = 0) {
        return CreateWindowExA(ex, cls, "", style, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<std::intptr_t>(id)), nullptr, nullptr);
    }
    std::vector<HWND> made_;
};

// Screen point of a client point.
inline POINT screen(HWND h, int x, int y) {
    POINT p{x, y};
    ClientToScreen(h, &p);
    return p;
}

// Paints all of `h`'s client area in `colour`, as its WM_PAINT answer.
inline void paint_solid(HWND h, COLORREF colour) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    HBRUSH b = CreateSolidBrush(colour);
    FillRect(dc, &rc, b);
    DeleteObject(b);
    EndPaint(h, &ps);
}

} // namespace wtest
