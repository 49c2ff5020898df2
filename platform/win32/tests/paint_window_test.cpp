#include "display/surface.h"
#include "win32/tests/pictures.h"
#include "win32/win32_gdi.h"
#include "window_fixture.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include <unistd.h>

using namespace wtest;

namespace {

class PaintTest : public WindowTest {
protected:
    // Each window listed here fills its whole client area with its colour on WM_PAINT.
    std::map<HWND, COLORREF> fill;
    std::map<HWND, int> paints;

    void SetUp() override {
        WindowTest::SetUp();
        recorder().handler = [this](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT || !fill.count(h))
                return std::nullopt;
            ++paints[h];
            paint_solid(h, fill[h]);
            return 0;
        };
    }

    // Colour at a client point of `h`, read from the PNG of top-level `top`.
    static COLORREF at(const display::Surface& s, HWND top, HWND h, int x, int y) {
        RECT wr;
        GetWindowRect(top, &wr);
        const POINT p = screen(h, x, y);
        return s.pixel_colorref(p.x - wr.left, p.y - wr.top);
    }
};

constexpr COLORREF red = RGB(255, 0, 0);
constexpr COLORREF green = RGB(0, 255, 0);
constexpr COLORREF blue = RGB(0, 0, 255);
constexpr COLORREF grey = RGB(128, 128, 128);

} // namespace

TEST_F(PaintTest, WindowWithChildrenPaintsTakesClicksAndKeys) {
    HWND main = top(40, 40, 320, 240, WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN);
    HWND panel = child(main, 1, 10, 10, 100, 80);
    HWND button = child(main, 2, 150, 10, 100, 40);
    fill[panel] = red;
    fill[button] = grey;
    auto base = recorder().handler;
    recorder().handler = [&, base](HWND h, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (h == button && m == WM_LBUTTONUP) {
            fill[panel] = blue;
            InvalidateRect(panel, nullptr, TRUE);
            return 0;
        }
        if (h == button && m == WM_CHAR && wp == 'g') {
            fill[panel] = green;
            InvalidateRect(panel, nullptr, TRUE);
            return 0;
        }
        return base(h, m, wp, lp);
    };
    SetFocus(button);
    win32::pump_messages();

    display::Surface s = window_picture(main);
    RECT wr;
    GetWindowRect(main, &wr);
    EXPECT_EQ(s.width(), wr.right - wr.left);
    EXPECT_EQ(at(s, main, panel, 50, 40), red);
    EXPECT_EQ(at(s, main, button, 50, 20), grey);
    EXPECT_EQ(at(s, main, main, 130, 150), GetSysColor(COLOR_WINDOW)); // class background
    // The caption band, right of the title text and left of the caption buttons.
    EXPECT_EQ(s.pixel_colorref(s.width() / 2, GetSystemMetrics(SM_CYFRAME) + 5),
              GetSysColor(COLOR_ACTIVECAPTION));

    const POINT b = screen(button, 50, 20);
    win32::inject_click(b.x, b.y);
    win32::pump_messages();
    s = window_picture(main);
    EXPECT_EQ(at(s, main, panel, 50, 40), blue);
    EXPECT_EQ(at(s, main, button, 50, 20), grey);

    win32::inject_key('G', true);
    win32::inject_key('G', false);
    win32::pump_messages();
    s = window_picture(main);
    EXPECT_EQ(at(s, main, panel, 1, 1), green);
    EXPECT_EQ(at(s, main, panel, 99, 79), green);
    EXPECT_EQ(at(s, main, main, 9, 9), GetSysColor(COLOR_WINDOW)); // just outside the panel

    // A child saves on its own too.
    display::Surface p = window_picture(panel);
    EXPECT_EQ(p.width(), 100);
    EXPECT_EQ(p.pixel_colorref(50, 40), green);
}

TEST_F(PaintTest, OnlyTheInvalidAreaIsRepainted) {
    HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    fill[h] = red;
    win32::pump_messages();
    fill[h] = blue;
    RECT small{10, 10, 20, 20};
    InvalidateRect(h, &small, FALSE);
    win32::pump_messages();
    display::Surface s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(15, 15), blue);
    EXPECT_EQ(s.pixel_colorref(19, 19), blue);
    EXPECT_EQ(s.pixel_colorref(20, 20), red); // the handler filled everything, the clip kept it in
    EXPECT_EQ(s.pixel_colorref(50, 50), red);
}

TEST_F(PaintTest, ClipChildrenKeepsChildPixelsAndItsPaint) {
    struct Case {
        const char* name;
        DWORD parent_style;
        bool child_repainted;
    } cases[] = {{"clips children", WS_CLIPCHILDREN, false}, {"does not clip", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | c.parent_style);
        HWND k = child(h, 1, 20, 20, 30, 30);
        fill[h] = RGB(0, 0, 0);
        fill[k] = red;
        win32::pump_messages();
        paints.clear();
        InvalidateRect(h, nullptr, TRUE);
        win32::pump_messages();
        EXPECT_EQ(paints[k] > 0, c.child_repainted);
        display::Surface s = window_picture(h);
        EXPECT_EQ(s.pixel_colorref(30, 30), red);
        EXPECT_EQ(s.pixel_colorref(10, 10), RGB(0, 0, 0));
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, ScrollWindowMovesPixelsAndInvalidatesTheRest) {
    HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    recorder().handler = [&](HWND w, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (w != h || m != WM_PAINT)
            return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT top_half{0, 0, 100, 50}, bottom_half{0, 50, 100, 100};
        HBRUSH r = CreateSolidBrush(red), b = CreateSolidBrush(blue);
        FillRect(dc, &top_half, r);
        FillRect(dc, &bottom_half, b);
        DeleteObject(r);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    };
    win32::pump_messages();
    RECT uncovered{};
    EXPECT_EQ(ScrollWindowEx(h, 0, -10, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE), SIMPLEREGION);
    EXPECT_EQ(uncovered.top, 90);
    EXPECT_EQ(uncovered.bottom, 100);
    EXPECT_EQ(uncovered.left, 0);
    EXPECT_EQ(uncovered.right, 100);
    display::Surface s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(50, 39), red);
    EXPECT_EQ(s.pixel_colorref(50, 40), blue); // row 50 moved up to 40
    RECT upd;
    EXPECT_TRUE(GetUpdateRect(h, &upd, FALSE));
    EXPECT_EQ(upd.top, 90);
    EXPECT_EQ(upd.bottom, 100);

    // The scroll rectangle is what moves, the clip rectangle where it may land: the blue rows below 60
    // move up over the red ones above it, and only what they left is painted again.
    win32::pump_messages();
    const RECT scroll{0, 60, 100, 100}, clip{0, 0, 100, 100};
    EXPECT_EQ(ScrollWindowEx(h, 0, -30, &scroll, &clip, nullptr, &uncovered, 0), SIMPLEREGION);
    EXPECT_EQ(uncovered.top, 70);
    EXPECT_EQ(uncovered.bottom, 100);
    s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(50, 29), red);
    EXPECT_EQ(s.pixel_colorref(50, 30), blue) << "row 60 landed outside the scroll rectangle";
}

TEST_F(PaintTest, WindowScrollBarsShowClickAndDrag) {
    HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    win32::pump_messages();
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE, 0, 99, 10, 0, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_TRUE(GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL);
    RECT rc;
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 100 - GetSystemMetrics(SM_CXVSCROLL));

    auto scrolls = [&] {
        std::vector<std::pair<int, int>> out;
        for (const Entry& e : recorder().entries(WM_VSCROLL))
            out.push_back({LOWORD(e.wp), static_cast<SHORT>(HIWORD(e.wp))});
        return out;
    };
    recorder().clear();
    win32::inject_click(92, 95); // the down arrow
    win32::pump_messages();
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));

    recorder().clear();
    win32::inject_click(92, 60); // the track below the thumb
    win32::pump_messages();
    EXPECT_EQ(scrolls(), (std::vector<std::pair<int, int>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));

    recorder().clear();
    win32::inject_mouse_button(92, 20, win32::Button::left, true); // the thumb, at the top
    win32::inject_mouse_move(92, 50);
    win32::inject_mouse_button(92, 50, win32::Button::left, false);
    win32::pump_messages();
    const auto drag = scrolls();
    ASSERT_EQ(drag.size(), 3u);
    EXPECT_EQ(drag[0].first, SB_THUMBTRACK);
    EXPECT_GT(drag[0].second, 20);
    EXPECT_EQ(drag[1], std::make_pair(static_cast<int>(SB_THUMBPOSITION), drag[0].second));
    EXPECT_EQ(drag[2].first, SB_ENDSCROLL);
    EXPECT_EQ(GetCapture(), nullptr);

    // Nothing to scroll: the bar goes away and the client area grows back.
    si = SCROLLINFO{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 5, 10, 3, 0};
    SetScrollInfo(h, SB_VERT, &si, TRUE);
    EXPECT_FALSE(GetWindowLongPtrA(h, GWL_STYLE) & WS_VSCROLL);
    GetClientRect(h, &rc);
    EXPECT_EQ(rc.right, 100);
    EXPECT_EQ(GetScrollPos(h, SB_VERT), 0); // clamped into the range
}

TEST_F(PaintTest, FrameSizesAgreeWithAdjustWindowRect) {
    struct Case {
        const char* name;
        DWORD style;
        DWORD ex;
        int left, top; // client origin inside the window
    } cases[] = {
        {"popup", WS_POPUP, 0, 0, 0},
        {"bordered popup", WS_POPUP | WS_BORDER, 0, 1, 1},
        {"overlapped window", WS_OVERLAPPEDWINDOW, 0, 4, 4 + 23},
        {"dialog frame with caption", WS_POPUP | WS_CAPTION, 0, 3, 3 + 23},
        {"client edge", WS_POPUP, WS_EX_CLIENTEDGE, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h =
            CreateWindowExA(c.ex, "WTest", "", c.style, 10, 10, 200, 150, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(h);
        RECT client;
        GetClientRect(h, &client);
        POINT origin{0, 0};
        ClientToScreen(h, &origin);
        EXPECT_EQ(origin.x - 10, c.left);
        EXPECT_EQ(origin.y - 10, c.top);
        RECT adjusted = client;
        AdjustWindowRectEx(&adjusted, c.style, FALSE, c.ex);
        EXPECT_EQ(adjusted.right - adjusted.left, 200);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 150);
        DestroyWindow(h);
    }
}

// A parent repainted with its frames reaches its children's non-client phase where it covers their
// frame, and always for a child without a frame (whose non-client phase is its own to draw in); a
// framed child whose client alone is covered keeps its frame.
TEST_F(PaintTest, AFrameInvalidationReachesFramelessChildrenAndTheFramesItCovers) {
    HWND main = top(40, 40, 320, 240, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    HWND plain = child(main, 1, 10, 10, 100, 80);
    HWND bordered = child(main, 2, 150, 10, 100, 80, WS_CHILD | WS_VISIBLE | WS_BORDER);
    UpdateWindow(main);
    RedrawWindow(main, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    struct Case {
        const char* name;
        RECT area; // in the parent's client
        bool plain_frame, bordered_frame;
    } const cases[] = {
        {"the whole parent", {0, 0, 320, 240}, true, true},
        {"inside the bordered child's client", {160, 20, 200, 60}, false, false},
        {"across the bordered child's edge", {140, 20, 200, 60}, false, true},
        {"inside the plain child", {20, 20, 60, 60}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder().clear();
        RedrawWindow(main, &c.area, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(recorder().of(plain, {WM_NCPAINT}).size(), c.plain_frame ? 1u : 0u);
        EXPECT_EQ(recorder().of(bordered, {WM_NCPAINT}).size(), c.bordered_frame ? 1u : 0u);
    }
    // Without the frame flag the frameless child's non-client phase does not run; the bordered one's
    // frame, covered by the area, is painted again as ever.
    recorder().clear();
    RedrawWindow(main, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    EXPECT_TRUE(recorder().of(plain, {WM_NCPAINT}).empty());
    EXPECT_EQ(recorder().of(bordered, {WM_NCPAINT}).size(), 1u);
}

TEST_F(PaintTest, MoveAndSizeMessagesAndRedrawOnResize) {
    static bool hredraw_registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = record_proc;
        wc.lpszClassName = "WTestRedraw";
        return RegisterClassA(&wc) != 0;
    }();
    ASSERT_TRUE(hredraw_registered);
    struct Case {
        const char* name;
        const char* cls;
        RECT painted; // what the resize from 50x50 to 80x60 leaves to paint
    } cases[] = {{"only the new area", "WTest", {0, 0, 80, 60}},
                 {"everything with CS_H/VREDRAW", "WTestRedraw", {0, 0, 80, 60}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = top(0, 0, 50, 50, WS_POPUP | WS_VISIBLE, c.cls);
        win32::pump_messages();
        recorder().clear();
        SetWindowPos(h, nullptr, 5, 6, 80, 60, SWP_NOZORDER);
        EXPECT_EQ(recorder().of(h, {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}),
                  (std::vector<UINT>{WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_MOVE, WM_SIZE}));
        RECT upd;
        GetUpdateRect(h, &upd, FALSE);
        EXPECT_EQ(upd.right, c.painted.right);
        EXPECT_EQ(upd.bottom, c.painted.bottom);
        // Whether the old area is invalid tells the two apart.
        const bool old_area_invalid = [&] {
            HRGN rgn = CreateRectRgn(0, 0, 0, 0);
            GetUpdateRgn(h, rgn, FALSE);
            const BOOL in = PtInRegion(rgn, 10, 10);
            DeleteObject(rgn);
            return in != FALSE;
        }();
        EXPECT_EQ(old_area_invalid, std::string(c.cls) == "WTestRedraw");
        recorder().clear();
        SetWindowPos(h, nullptr, 7, 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        EXPECT_EQ(recorder().of(h, {WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
        DestroyWindow(h);
    }
}

TEST_F(PaintTest, CaptionButtonsFollowTheStyleAndAct) {
    struct Case {
        const char* name;
        DWORD style;
        std::vector<LRESULT> hits; // from the right end of the caption leftwards
    } cases[] = {
        {"overlapped", WS_OVERLAPPEDWINDOW, {HTCLOSE, HTMAXBUTTON, HTMINBUTTON}},
        {"dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, {HTCLOSE, HTCAPTION, HTCAPTION}},
        {"no system menu", WS_POPUP | WS_CAPTION, {HTCAPTION, HTCAPTION, HTCAPTION}},
    };
    const int step = GetSystemMetrics(SM_CYCAPTION);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND h = top(100, 100, 300, 200, c.style | WS_VISIBLE);
        RECT wr;
        GetWindowRect(h, &wr);
        POINT inside{0, 0};
        ClientToScreen(h, &inside);
        const int y = (wr.top + inside.y) / 2;
        for (std::size_t i = 0; i < c.hits.size(); ++i) {
            const int x = wr.right - GetSystemMetrics(SM_CXFRAME) - step / 2 - static_cast<int>(i) * step;
            EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(x, y)), c.hits[i]) << i;
        }
        DestroyWindow(h);
    }
    // Clicking close closes; the default answer to WM_CLOSE destroys the window.
    HWND h = top(100, 100, 300, 200);
    RECT wr;
    GetWindowRect(h, &wr);
    POINT inside{0, 0};
    ClientToScreen(h, &inside);
    win32::inject_click(wr.right - GetSystemMetrics(SM_CXFRAME) - step / 2, (wr.top + inside.y) / 2);
    win32::pump_messages();
    EXPECT_FALSE(IsWindow(h));
}

TEST_F(PaintTest, DcOutlivingItsSurfaceDrawsNothing) {
    HBRUSH b = CreateSolidBrush(red);
    RECT r{0, 0, 50, 50};
    // The window goes.
    HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HDC dc = GetDC(h);
    ASSERT_TRUE(dc);
    DestroyWindow(h);
    FillRect(dc, &r, b);
    ReleaseDC(h, dc);
    // A top-level window becomes a child: its own surface goes.
    HWND host = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND lone = top(200, 0, 60, 60, WS_POPUP | WS_VISIBLE);
    dc = GetDC(lone);
    ASSERT_TRUE(dc);
    SetWindowLongPtrA(lone, GWL_STYLE, WS_CHILD | WS_VISIBLE);
    SetParent(lone, host);
    FillRect(dc, &r, b);
    ReleaseDC(lone, dc);
    DeleteObject(b);
}

TEST_F(PaintTest, ZOrderDecidesWhoIsHit) {
    HWND h = top(0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
    HWND a = child(h, 1, 10, 10, 50, 50, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    HWND b = child(h, 2, 30, 30, 50, 50, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    // A new child goes below its elder siblings: creation order is tab order.
    EXPECT_EQ(GetWindow(h, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(WindowFromPoint(POINT{40, 40}), a);
    SetWindowPos(b, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(h, GW_CHILD), b);
    EXPECT_EQ(WindowFromPoint(POINT{40, 40}), b);
    EXPECT_EQ(WindowFromPoint(POINT{20, 20}), a);
    EXPECT_EQ(ChildWindowFromPoint(h, POINT{150, 150}), h);
    ShowWindow(b, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(POINT{40, 40}), a);
}

TEST_F(PaintTest, WindowRegionShapesPaintAndHits) {
    HWND h = top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
    HWND k = child(h, 1, 10, 10, 40, 40);
    fill[h] = RGB(0, 0, 0);
    fill[k] = red;
    ASSERT_TRUE(SetWindowRgn(k, CreateRectRgn(0, 0, 20, 40), TRUE)); // only the left half exists
    win32::pump_messages();
    display::Surface s = window_picture(h);
    EXPECT_EQ(s.pixel_colorref(15, 30), red);
    EXPECT_EQ(s.pixel_colorref(40, 30), RGB(0, 0, 0));
    recorder().clear();
    win32::inject_click(40, 30);
    win32::inject_click(15, 30);
    win32::pump_messages();
    const auto downs = recorder().entries(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].hwnd, h);
    EXPECT_EQ(downs[1].hwnd, k);
    HRGN back = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetWindowRgn(k, back), SIMPLEREGION);
    EXPECT_TRUE(PtInRegion(back, 19, 39));
    EXPECT_FALSE(PtInRegion(back, 20, 0));
    DeleteObject(back);
}

TEST_F(PaintTest, LayeredAttributesAndMonitor) {
    HWND plain = top(0, 0, 10, 10, WS_POPUP);
    HWND layered = CreateWindowExA(WS_EX_LAYERED, "WTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                   nullptr, nullptr);
    made_.push_back(layered);
    EXPECT_FALSE(SetLayeredWindowAttributes(plain, 0, 200, LWA_ALPHA));
    EXPECT_TRUE(SetLayeredWindowAttributes(layered, 0, 200, LWA_ALPHA));
    BYTE alpha = 0;
    DWORD flags = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(layered, nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 200);
    EXPECT_EQ(flags, static_cast<DWORD>(LWA_ALPHA));
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    HMONITOR m = MonitorFromPoint(POINT{5, 5}, MONITOR_DEFAULTTONULL);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{-50000, 5}, MONITOR_DEFAULTTONULL), nullptr);
    EXPECT_EQ(MonitorFromPoint(POINT{-50000, 5}, MONITOR_DEFAULTTONEAREST), m);
    EXPECT_TRUE(GetMonitorInfoA(m, &mi));
    EXPECT_EQ(mi.rcMonitor.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_FALSE(GetMonitorInfoA(reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x55)), &mi));
    RECT work{};
    EXPECT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.bottom, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(PaintTest, MaximizeRestoreAndPlacement) {
    HWND h = top(30, 40, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    win32::pump_messages();
    recorder().clear();
    ShowWindow(h, SW_MAXIMIZE);
    EXPECT_TRUE(IsZoomed(h));
    RECT r;
    GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXSCREEN));
    const auto sizes = recorder().entries(WM_SIZE);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].wp, static_cast<WPARAM>(SIZE_MAXIMIZED));
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(h, &wp));
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 30);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 140);
    ShowWindow(h, SW_RESTORE);
    EXPECT_FALSE(IsZoomed(h));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.right, 230);
    // A placement with a wrong length or an inverted rectangle is refused and changes nothing.
    WINDOWPLACEMENT bad = wp;
    bad.length = 12;
    EXPECT_FALSE(SetWindowPlacement(h, &bad));
    bad = wp;
    bad.rcNormalPosition = RECT{50, 50, 10, 10};
    EXPECT_FALSE(SetWindowPlacement(h, &bad));
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 30);
}
