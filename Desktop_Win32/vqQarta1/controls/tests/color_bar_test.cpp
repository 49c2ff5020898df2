// The colour bar and the colour control: value and pixel mapping, keys, mouse, the four layouts, and
// what the control paints.
#include "controls/CColorControll.h"
#include "controls/hvs_color.h"

#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

using Color_control_layout = CColorControll::Color_control_layout;

namespace {

TEST(ColorControlLayout, FollowsTheControlsShape) {
    struct Case {
        const char* name;
        int w, h;
        bool wide, small;
        RECT preview;
        RECT first_bar;
        int second_x, second_y;
    } const cases[] = {
        {"wide normal", 300, 60, true, false, {5, 6, 47, 54}, {48, 2, 298, 20}, 48, 21},
        {"wide small, bars over the swatch", 100, 30, true, true, {5, 6, 17, 24}, {2, 2, 33, 28}, 34, 2},
        {"wide small beside the swatch", 300, 30, true, true, {5, 6, 28, 24}, {29, 2, 118, 28}, 119, 2},
        {"tall normal", 60, 300, false, false, {6, 5, 54, 47}, {2, 48, 20, 298}, 21, 48},
        {"tall small beside the swatch", 30, 300, false, true, {6, 5, 24, 28}, {2, 29, 28, 118}, 2, 119},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Color_control_layout l = Color_control_layout::compute(c.w, c.h);
        EXPECT_EQ(l.wide, c.wide);
        EXPECT_EQ(l.small, c.small);
        EXPECT_TRUE(::EqualRect(&l.preview, &c.preview))
            << l.preview.left << "," << l.preview.top << "," << l.preview.right << "," << l.preview.bottom;
        EXPECT_TRUE(::EqualRect(&l.bars[0], &c.first_bar))
            << l.bars[0].left << "," << l.bars[0].top << "," << l.bars[0].right << "," << l.bars[0].bottom;
        EXPECT_EQ(l.bars[1].left, c.second_x);
        EXPECT_EQ(l.bars[1].top, c.second_y);
    }
}

// A colour control that counts what its bars tell it.
class CCountingColorControl : public CColorControll {
public:
    void OnBarChanged(CColorBarCtrl* bar) override {
        ++changes;
        CColorControll::OnBarChanged(bar);
    }
    int changes = 0;
};

class ColorBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 30, 30, 400, 200, nullptr, nullptr));
        // 297 wide: hue bars 248 wide, a track of 240 pixels, one per value.
        ASSERT_TRUE(m_control.Create(0, RECT{10, 10, 10 + 297, 70}, &m_host, 100));
    }
    void TearDown() override {
        m_control.DestroyWindow();
        m_host.DestroyWindow();
        win32::pump_messages();
    }
    CColorBarCtrl& hue() { return m_control.HueBar(); }
    POINT screen_of(CWnd& w, int x, int y) {
        POINT p{x, y};
        ::ClientToScreen(w.m_hWnd, &p);
        return p;
    }

    CWnd m_host;
    CCountingColorControl m_control;
};

TEST_F(ColorBarTest, ValuesMapToPixelsAlongTheTrack) {
    ASSERT_EQ(hue().TrackLength(), 240);
    struct Case {
        int value, position;
    } const cases[] = {{0, 4}, {1, 5}, {120, 124}, {240, 244}};
    for (const Case& c : cases) {
        EXPECT_EQ(hue().PositionOf(c.value), c.position) << c.value;
        EXPECT_EQ(hue().ValueAt(c.position), c.value) << c.position;
    }
}

TEST_F(ColorBarTest, KeysStepWithinTheRange) {
    struct Case {
        const char* name;
        bool vertical;
        int start;
        UINT key, repeat;
        int expected;
    } const cases[] = {
        {"Page Down to the tens below", false, 125, VK_NEXT, 1, 110},
        {"Page Up to the next ten", false, 235, VK_PRIOR, 1, 240},
        {"Page Up past max is ignored", false, 240, VK_PRIOR, 1, 240},
        {"Page Down below min is ignored", false, 5, VK_NEXT, 1, 5},
        {"Home", false, 77, VK_HOME, 1, 0},
        {"End", false, 77, VK_END, 1, 240},
        {"Right by the repeat count", false, 10, VK_RIGHT, 3, 13},
        {"Left below min is ignored", false, 1, VK_LEFT, 2, 1},
        {"Right on a vertical bar does nothing", true, 10, VK_RIGHT, 1, 10},
        {"Down on a vertical bar", true, 10, VK_DOWN, 1, 11},
        {"Up on a horizontal bar does nothing", false, 10, VK_UP, 1, 10},
    };
    for (const Case& c : cases) {
        hue().SetStyleBit(c.vertical ? CColorBarCtrl::vertical : CColorBarCtrl::horizontal);
        hue().SetValue(c.start, false);
        hue().HandleKey(c.key, c.repeat);
        EXPECT_EQ(hue().GetValue(), c.expected) << c.name;
    }
}

TEST_F(ColorBarTest, EmptyRangeOrTinyBarNeverDivideByZero) {
    hue().SetRange(50, 50);
    EXPECT_EQ(hue().PositionOf(50), 4);
    EXPECT_EQ(hue().ValueAt(100), 50);
    hue().SetRange(0, 240);
    hue().SetWindowPos(nullptr, 0, 0, 6, 6, SWP_NOZORDER | SWP_NOMOVE);
    EXPECT_LE(hue().TrackLength(), 0);
    EXPECT_EQ(hue().PositionOf(100), 4);
    EXPECT_EQ(hue().ValueAt(3), 0);
    win32::pump_messages(); // paints without a track
}

TEST_F(ColorBarTest, MouseSetsDragsAndTellsTheOwner) {
    hue().SetValue(120, false);
    RECT client{};
    ::GetClientRect(hue().m_hWnd, &client);
    const int mid_y = client.bottom / 2;
    // Before the track: nothing.
    POINT p = screen_of(hue(), 2, mid_y);
    win32::inject_click(p.x, p.y);
    win32::pump_messages();
    EXPECT_EQ(hue().GetValue(), 120);
    EXPECT_EQ(m_control.changes, 0);
    // On the track: the value there.
    p = screen_of(hue(), 4 + 60, mid_y);
    win32::inject_click(p.x, p.y);
    win32::pump_messages();
    EXPECT_EQ(hue().GetValue(), 60);
    EXPECT_EQ(m_control.changes, 1);
    EXPECT_EQ(::GetFocus(), hue().m_hWnd);
    // Pressing on the far marker and dragging past the end gives max.
    p = screen_of(hue(), 4 + 60, client.bottom - 6);
    win32::inject_mouse_button(p.x, p.y, win32::Button::left, true);
    win32::pump_messages();
    EXPECT_TRUE(hue().IsDragging());
    const POINT beyond = screen_of(hue(), client.right + 40, client.bottom - 6);
    win32::inject_mouse_move(beyond.x, beyond.y);
    win32::inject_mouse_button(beyond.x, beyond.y, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_EQ(hue().GetValue(), 240);
    EXPECT_FALSE(hue().IsDragging());
    // The default style has no near marker: a press there sets the value but starts no drag.
    p = screen_of(hue(), 4 + 240, 6);
    win32::inject_mouse_button(p.x, p.y, win32::Button::left, true);
    win32::pump_messages();
    EXPECT_FALSE(hue().IsDragging());
    win32::inject_mouse_button(p.x, p.y, win32::Button::left, false);
    win32::pump_messages();
}

TEST_F(ColorBarTest, SwatchAndTracksShowTheColour) {
    m_control.SetColor(RGB(0, 0, 255));
    EXPECT_EQ(m_control.HueBar().GetValue(), 160);
    EXPECT_EQ(m_control.GetColor(), RGB(0, 0, 255));
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("color_control.png");
    ASSERT_TRUE(win32::save_window_png(m_control.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    const RECT& sw = m_control.GetLayout().preview;
    EXPECT_EQ(pic.at((sw.left + sw.right) / 2, (sw.top + sw.bottom) / 2), RGB(0, 0, 255));
    // The hue track at hue 0 shows red at full saturation and middle value.
    const RECT& bar = m_control.GetLayout().bars[0];
    EXPECT_EQ(pic.at(bar.left + 4, bar.top + 6), RGB(255, 0, 0));
    // The value track runs from black to white.
    const RECT& val = m_control.GetLayout().bars[2];
    EXPECT_EQ(pic.at(val.left + 4, val.top + 6), RGB(0, 0, 0));
    const COLORREF last = pic.at(val.left + 4 + 239, val.top + 6);
    EXPECT_GE(std::min({GetRValue(last), GetGValue(last), GetBValue(last)}), 250);
}

TEST_F(ColorBarTest, TabWalksTheBarsThenLeaves) {
    m_control.HueBar().SetFocus();
    // A Tab key reaching a bar's window moves on as well.
    ::SendMessageA(m_control.HueBar().m_hWnd, WM_KEYDOWN, VK_TAB, 1);
    EXPECT_EQ(::GetFocus(), m_control.SatBar().m_hWnd);
    m_control.HueBar().SetFocus();
    EXPECT_TRUE(m_control.MoveFocusFrom(&m_control.HueBar(), false));
    EXPECT_EQ(::GetFocus(), m_control.SatBar().m_hWnd);
    EXPECT_TRUE(m_control.MoveFocusFrom(&m_control.SatBar(), false));
    EXPECT_EQ(::GetFocus(), m_control.ValBar().m_hWnd);
    EXPECT_TRUE(m_control.MoveFocusFrom(&m_control.ValBar(), true));
    EXPECT_EQ(::GetFocus(), m_control.SatBar().m_hWnd);
    // The control is its parent's only tab stop: leaving is the dialog's business.
    EXPECT_FALSE(m_control.MoveFocusFrom(&m_control.ValBar(), false));

    // With a field after it, Tab on the last bar goes there; as the parent's first child, Shift+Tab on
    // the first bar is still the dialog's.
    CWnd after;
    ASSERT_TRUE(
        after.Create("EDIT", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, CRect(10, 100, 100, 120), &m_host, 7));
    EXPECT_TRUE(m_control.MoveFocusFrom(&m_control.ValBar(), false));
    EXPECT_EQ(::GetFocus(), after.m_hWnd);
    EXPECT_FALSE(m_control.MoveFocusFrom(&m_control.HueBar(), true));
    after.DestroyWindow();
}

TEST_F(ColorBarTest, APrintedBarDrawsIntoTheGivenContext) {
    m_control.SetColor(RGB(255, 0, 0));
    RECT client{};
    ::GetClientRect(hue().m_hWnd, &client);
    const HDC screen = ::GetDC(hue().m_hWnd);
    const win32::Memory_bitmap page(screen, client.right, client.bottom);
    ::ReleaseDC(hue().m_hWnd, screen);
    ::SendMessageA(hue().m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(page.dc()), PRF_CLIENT);
    EXPECT_EQ(::GetPixel(page.dc(), 4, 5), RGB(255, 0, 0)); // the track starts at hue 0, above the marker
    EXPECT_EQ(::GetPixel(page.dc(), 1, 1), ::GetSysColor(COLOR_BTNFACE));
}

TEST_F(ColorBarTest, BarsAndControlWantEveryKeyAndRepaintWhole) {
    for (HWND w : {m_control.m_hWnd, hue().m_hWnd})
        EXPECT_EQ(::SendMessageA(w, WM_GETDLGCODE, 0, 0), 0x2087);
    hue().InvalidateBar(1);
    EXPECT_EQ(hue().GetRedrawMask(), 1u);
    win32::pump_messages();
    EXPECT_EQ(hue().GetRedrawMask(), 15u); // a paint draws all of it
}

TEST(ColorControlShape, ATallControlStartsWithVerticalBars) {
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 30, 30, 200, 400, nullptr, nullptr));
    CColorControll tall;
    ASSERT_TRUE(tall.Create(0, RECT{10, 10, 70, 310}, &host, 100));
    for (CColorBarCtrl* bar : {&tall.HueBar(), &tall.SatBar(), &tall.ValBar()})
        EXPECT_TRUE(bar->HasStyle(CColorBarCtrl::vertical));
    EXPECT_EQ(tall.HueBar().TrackLength(), 242); // 250 high, less the insets
    tall.DestroyWindow();
    host.DestroyWindow();
    win32::pump_messages();
}

} // namespace
