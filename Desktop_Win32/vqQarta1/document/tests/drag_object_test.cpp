#include "document/Drag_object.h"

#include "document_test_support.h"

#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <optional>

namespace {

int clicks_below = 0;
LRESULT CALLBACK below_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_LBUTTONDOWN)
        ++clicks_below;
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

void pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

// A window under the picture, and a source of 50 x 40 pixels: red on the left half, blue on the right.
class Drag_picture : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = below_proc;
        wc.lpszClassName = "Drag_picture_below";
        ::RegisterClassA(&wc);
        m_below = ::CreateWindowExA(0, "Drag_picture_below", "below", WS_POPUP | WS_VISIBLE, 100, 100, 300,
                                    200, nullptr, nullptr, nullptr, nullptr);
        clicks_below = 0;
        m_picture.emplace(win32::Window_dc{nullptr}.get(), 50, 40);
        m_source = m_picture->dc();
        const RECT left{0, 0, 25, 40}, right{25, 0, 50, 40};
        win32::fill_solid(m_source, left, RGB(255, 0, 0));
        win32::fill_solid(m_source, right, RGB(0, 0, 255));
    }
    void TearDown() override {
        m_picture.reset();
        m_source = nullptr;
        ::DestroyWindow(m_below);
        Document_fixture::TearDown();
    }
    static COLORREF pixel(HWND hwnd, int x, int y) {
        HDC dc = ::GetDC(hwnd);
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(hwnd, dc);
        return c;
    }

    HWND m_below = nullptr;
    std::optional<win32::Memory_bitmap> m_picture;
    HDC m_source = nullptr;
};

TEST_F(Drag_picture, FollowsTheCursorAndLetsTheMouseThrough) {
    Drag_object drag;
    EXPECT_FALSE(drag.IsCreated());
    ASSERT_TRUE(drag.CaptureImage(m_source, RECT{15, 10, 45, 30}));
    HWND hwnd = drag.GetSafeHwnd();
    ASSERT_NE(hwnd, nullptr);
    EXPECT_FALSE(::IsWindowVisible(hwnd)) << "a capture leaves the picture hidden";
    BYTE alpha = 0;
    DWORD flags = 0;
    if (::GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) {
        ASSERT_TRUE(::GetLayeredWindowAttributes(hwnd, nullptr, &alpha, &flags));
        EXPECT_EQ(alpha, Drag_object::alpha);
    }
    EXPECT_EQ(::GetWindowLongA(hwnd, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME), 0);

    drag.ShowAt(POINT{150, 150});
    pump();
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 150);
    EXPECT_EQ(r.right - r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(pixel(hwnd, 2, 2), RGB(255, 0, 0)) << "the left of the capture is red";
    EXPECT_EQ(pixel(hwnd, 28, 18), RGB(0, 0, 255));
    win32::inject_click(160, 160);
    pump();
    EXPECT_EQ(clicks_below, 1) << "a click on the picture reaches the window below";

    drag.MoveTo(POINT{200, 180});
    pump();
    ::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.left, 200);

    // A second capture of another size: the window takes that size and only the new picture.
    ASSERT_TRUE(drag.CaptureImage(m_source, RECT{30, 0, 40, 10}));
    drag.ShowAt(POINT{200, 180});
    pump();
    ::GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, 10);
    EXPECT_EQ(r.bottom - r.top, 10);
    EXPECT_EQ(pixel(hwnd, 1, 1), RGB(0, 0, 255));

    drag.Hide();
    pump();
    EXPECT_FALSE(::IsWindowVisible(hwnd));
}

} // namespace
