// Spreadsheet windows collect the rectangles their sheet's changes touch and repaint them together;
// windows that are gone are passed over.
#include "sheet_grids/Spreadsheet_win_interface.h"

#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

int paints = 0;

LRESULT CALLBACK counting_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        ::BeginPaint(hwnd, &ps);
        ++paints;
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

HWND make_window() {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = counting_proc;
        wc.lpszClassName = "SheetWinTest";
        ::RegisterClassA(&wc);
        registered = true;
    }
    return ::CreateWindowExA(0, "SheetWinTest", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
}

TEST(SpreadsheetWinInterface, PendingRectanglesUniteAndFlushOnce) {
    auto& registry = Spreadsheet_win_interface::instance();
    const int sheet = 0, other = 0;
    HWND a = make_window();
    HWND b = make_window();
    registry.register_window(a, &sheet);
    registry.register_window(b, &other);
    ::UpdateWindow(a);
    ::UpdateWindow(b);

    registry.add_invalid_rect(&sheet, RECT{10, 10, 20, 20});
    registry.add_invalid_rect(&sheet, RECT{30, 5, 40, 15});
    const RECT p = registry.pending_rect(a);
    EXPECT_EQ(p.left, 10);
    EXPECT_EQ(p.top, 5);
    EXPECT_EQ(p.right, 40);
    EXPECT_EQ(p.bottom, 20);
    EXPECT_GT(registry.pending_rect(b).left, registry.pending_rect(b).right) << "another sheet's window";

    paints = 0;
    registry.FlushPendingInvalidations();
    EXPECT_EQ(paints, 1);
    registry.FlushPendingInvalidations();
    EXPECT_EQ(paints, 1) << "nothing pending any more";

    registry.add_invalid_rect(&sheet, RECT{0, 0, 5, 5});
    ::DestroyWindow(a);
    registry.FlushPendingInvalidations(); // a window that is gone is passed over
    registry.unregister_window(a);
    registry.unregister_window(b);
    EXPECT_FALSE(registry.is_registered(b));
    ::DestroyWindow(b);
}

} // namespace
