// A parent window for control tests that records the notifications its controls send.
#pragma once

#include "win32/input_injection.h"
#include "win32/tests/window_fixture.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_menus.h"

#include <string>
#include <vector>

namespace ctltest {

class ControlTest : public wtest::WindowTest {
protected:
    void SetUp() override {
        wtest::WindowTest::SetUp();
        win32::register_standard_classes();
        parent_ = top(100, 100, 400, 300);
        win32::pump_messages();
    }
    HWND make(const char* cls, const char* text, DWORD style, int x, int y, int w, int h, int id = 10) {
        HWND c = CreateWindowExA(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent_,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        win32::pump_messages();
        return c;
    }
    // WM_COMMAND notification codes the parent got from control `id`, in order.
    std::vector<int> commands(int id) {
        std::vector<int> out;
        for (const auto& e : wtest::recorder().entries(WM_COMMAND))
            if (e.hwnd == parent_ && LOWORD(e.wp) == id)
                out.push_back(HIWORD(e.wp));
        return out;
    }
    int count_of(int id, int code) {
        int n = 0;
        for (int c : commands(id))
            n += c == code;
        return n;
    }
    void click_at(HWND h, int x, int y) {
        const POINT p = wtest::screen(h, x, y);
        win32::inject_click(p.x, p.y);
        win32::pump_messages();
    }
    void key(UINT vk) {
        win32::inject_key(vk, true);
        win32::inject_key(vk, false);
        win32::pump_messages();
    }
    void chord(UINT mod, UINT vk) {
        win32::inject_key(mod, true);
        key(vk);
        win32::inject_key(mod, false);
        win32::pump_messages();
    }
    void type(const char* text) {
        win32::inject_text(text);
        win32::pump_messages();
    }
    static std::string text_of(HWND h) {
        char buf[512]{};
        GetWindowTextA(h, buf, sizeof buf);
        return buf;
    }
    HWND parent_ = nullptr;
};

// Registers the MDI child class `name` with `proc`, painted in the window colour; true when it is.
inline bool register_mdi_child_class(const char* name, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a class brush may be a system colour index plus one
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    return RegisterClassA(&wc) != 0;
}

} // namespace ctltest
