#include "charts/CMouseZoomer.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "mfc/afx_menu.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/test_host.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(Zoomer_view, TheSourceIsTheTargetOverTheFactorCentredOnTheMouse) {
    struct Case {
        const char* name;
        RECT client;
        int factor;
        POINT mouse;
        LONG target_right, target_bottom;
        POINT origin;
        SIZE size;
    };
    const Case cases[] = {
        {"100 px at 8 shows 12 source pixels over 96",
         {0, 0, 100, 60},
         8,
         {50, 40},
         96,
         56,
         {44, 37},
         {12, 7}},
        {"factor 1 copies pixel for pixel", {0, 0, 100, 60}, 1, {50, 40}, 100, 60, {0, 10}, {100, 60}},
        {"near the corner the source starts before it",
         {0, 0, 64, 64},
         4,
         {2, 3},
         64,
         64,
         {-6, -5},
         {16, 16}},
    };
    for (const Case& c : cases) {
        const CMouseZoomer::Magnified_view v = CMouseZoomer::PlanMagnifiedView(c.client, c.factor, c.mouse);
        EXPECT_EQ(v.target.right, c.target_right) << c.name;
        EXPECT_EQ(v.target.bottom, c.target_bottom) << c.name;
        EXPECT_EQ(v.source_origin.x, c.origin.x) << c.name;
        EXPECT_EQ(v.source_origin.y, c.origin.y) << c.name;
        EXPECT_EQ(v.source_size.cx, c.size.cx) << c.name;
        EXPECT_EQ(v.source_size.cy, c.size.cy) << c.name;
        EXPECT_EQ(v.source_origin.x + v.mark.x, c.mouse.x) << c.name;
        EXPECT_EQ(v.source_origin.y + v.mark.y, c.mouse.y) << c.name;
    }
}

// ---- the zoomer over a known picture ----

HWND make_zoomer_test_window(const char* title, int x, int w, int h) {
    return wtest::make_test_host("VQZoomerTestWindow", title, w, h, COLOR_WINDOW, x);
}

COLORREF zoomer_test_pixel(HWND hwnd, int x, int y) {
    HDC dc = ::GetDC(hwnd);
    const COLORREF c = ::GetPixel(dc, x, y);
    ::ReleaseDC(hwnd, dc);
    return c;
}

constexpr COLORREF zoomer_red = RGB(255, 0, 0);
constexpr COLORREF zoomer_blue = RGB(0, 0, 255);

COLORREF zoomer_inverted(COLORREF c) {
    return RGB(255 - GetRValue(c), 255 - GetGValue(c), 255 - GetBValue(c));
}

class Mouse_zoomer : public ::testing::Test {
protected:
    void SetUp() override {
        // The drawing: its left half red, its right half blue.
        source = make_zoomer_test_window("source", 0, 100, 100);
        host = make_zoomer_test_window("host", 200, 140, 100);
        win32::pump_messages();
        HDC dc = ::GetDC(source);
        const RECT left{0, 0, 50, 100}, right{50, 0, 100, 100};
        win32::fill_solid(dc, left, zoomer_red);
        win32::fill_solid(dc, right, zoomer_blue);
        ::ReleaseDC(source, dc);
        area.SetWindowHandle(source);
        ASSERT_TRUE(zoomer.Create(0x50010000, RECT{0, 0, 100, 60}, CWnd::FromHandle(host), 42));
    }
    void TearDown() override {
        zoomer.DestroyWindow();
        ::DestroyWindow(host);
        ::DestroyWindow(source);
        win32::pump_messages();
    }
    COLORREF at(int x, int y) {
        ::UpdateWindow(zoomer.GetSafeHwnd());
        return zoomer_test_pixel(zoomer.GetSafeHwnd(), x, y);
    }

    HWND source = nullptr;
    HWND host = nullptr;
    CWinArea area;
    CMouseZoomer zoomer;
};

TEST_F(Mouse_zoomer, WithoutADrawingItShowsTheBackground) {
    EXPECT_EQ(zoomer.GetFactor(), 8);
    EXPECT_EQ(at(50, 30), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(::GetWindowLongA(zoomer.GetSafeHwnd(), GWL_STYLE) & WS_CLIPCHILDREN, 0);
}

TEST_F(Mouse_zoomer, FactorEightEnlargesTwelvePixelsAndFramesTheOneUnderTheMouse) {
    zoomer.OnMouseMove(50, 50, &area);
    // Source columns 44..55 fill 96 columns; column 50 (blue) starts at 48 and is framed there and at 56.
    EXPECT_EQ(at(20, 10), zoomer_red);
    EXPECT_EQ(at(47, 10), zoomer_red);
    EXPECT_EQ(at(52, 10), zoomer_blue);
    EXPECT_EQ(at(48, 10), zoomer_inverted(zoomer_blue)) << "the mark's left edge";
    EXPECT_EQ(at(56, 10), zoomer_inverted(zoomer_blue)) << "the mark's right edge";
    EXPECT_EQ(at(20, 24), zoomer_inverted(zoomer_red)) << "the mark's top edge";
    EXPECT_EQ(at(98, 10), ::GetSysColor(COLOR_BTNFACE)) << "the 4 columns beyond 96";
}

TEST_F(Mouse_zoomer, FactorOneCopiesPixelForPixelWithACrossOnTheMouse) {
    zoomer.SendMessage(WM_COMMAND, CMouseZoomer::command_x1, 0);
    EXPECT_EQ(zoomer.GetFactor(), 1);
    zoomer.OnMouseMove(50, 50, &area);
    EXPECT_EQ(at(30, 10), zoomer_red);
    EXPECT_EQ(at(70, 10), zoomer_blue);
    EXPECT_EQ(at(50, 10), zoomer_inverted(zoomer_blue)) << "the cross's upright";
    EXPECT_EQ(at(20, 30), zoomer_inverted(zoomer_red)) << "the cross's bar";
    EXPECT_EQ(at(51, 10), zoomer_blue);
}

TEST_F(Mouse_zoomer, TheMenuChecksTheCurrentFactorAndItsCommandsSetIt) {
    struct Case {
        UINT command;
        int factor;
    };
    const Case cases[] = {{CMouseZoomer::command_x2, 2},
                          {CMouseZoomer::command_x4, 4},
                          {CMouseZoomer::command_x8, 8},
                          {CMouseZoomer::command_x1, 1}};
    for (const Case& c : cases) {
        zoomer.SendMessage(WM_COMMAND, c.command, 0);
        EXPECT_EQ(zoomer.GetFactor(), c.factor);
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        zoomer.BuildContextMenu(&menu, &zoomer);
        ASSERT_EQ(menu.GetMenuItemCount(), 4);
        const char* texts[] = {"x&1", "x&2", "x&4", "x&8"};
        for (int i = 0; i < 4; ++i) {
            char text[16] = {};
            ::GetMenuStringA(menu.GetSafeHmenu(), static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(text, texts[i]);
            const bool checked =
                (::GetMenuState(menu.GetSafeHmenu(), static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
            EXPECT_EQ(checked, static_cast<UINT>(i) == c.command - CMouseZoomer::command_x1) << c.factor;
        }
        menu.DestroyMenu();
    }
    // Chosen again, the checked factor still repaints.
    ::ValidateRect(zoomer.GetSafeHwnd(), nullptr);
    zoomer.OnMouseMove(50, 50, &area);
    EXPECT_EQ(at(30, 10), zoomer_red);
    HDC dc = ::GetDC(zoomer.GetSafeHwnd());
    const RECT spot{30, 10, 31, 11};
    ::FillRect(dc, &spot, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::ReleaseDC(zoomer.GetSafeHwnd(), dc);
    zoomer.SendMessage(WM_COMMAND, CMouseZoomer::command_x1, 0);
    EXPECT_EQ(zoomer_test_pixel(zoomer.GetSafeHwnd(), 30, 10), zoomer_red);
}

TEST_F(Mouse_zoomer, TheGraphicsManagerTellsItOfMovesOverAnyArea) {
    CGraphicsManager* graphics = Graph_resources::get_instance()->m_pGraphicsManager;
    zoomer.SetGraphMan(graphics);
    area.SetShapeManager(nullptr, false);
    area.NotifyMouseMove(10, 10);
    EXPECT_EQ(zoomer.GetObservedArea(), &area);
    EXPECT_EQ(zoomer.GetLastPosition().x, 10);
    EXPECT_EQ(at(50, 30), zoomer_red);
    // The manager's reset (the mouse left the area's window) has the whole window painted again.
    ::ValidateRect(zoomer.GetSafeHwnd(), nullptr);
    zoomer.OnReset();
    RECT pending{};
    EXPECT_TRUE(::GetUpdateRect(zoomer.GetSafeHwnd(), &pending, FALSE));
    RECT client{};
    ::GetClientRect(zoomer.GetSafeHwnd(), &client);
    EXPECT_TRUE(::EqualRect(&pending, &client));
    zoomer.SetGraphMan(nullptr);
}

} // namespace
