// The colour field: its swatch for a colour and for no colour, the popup opened from the button or
// the keyboard, the picked colour written back as UserInput, refusal while disabled, and the tooltip.
#include "controls/Color_combo_ctrl.h"
#include "controls/Color_ctrl.h"

#include "controls/tests/combo_fixtures.h"
#include "controls/tests/popup_input.h"
#include "figura/Common_wnd.h"
#include "mfc/afx_wnd.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/ctl_common.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

class ColorComboTest : public Kernel_fixture {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        item = new_activity("Alpha", 0);
        thread->commit_transaction();
        server.SetServerItem(item);
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 300, 120, nullptr, nullptr));
        combo.link(&server, 0, 0);
        combo.SetDataExpression("self.Duration");
        ASSERT_TRUE(combo.CreateEditWindow(0, RECT{10, 10, 130, 32}, &host, 5));
    }
    void TearDown() override {
        close_linked_combo(combo, host, server);
        Kernel_fixture::TearDown();
    }
    void set_value(long v) {
        item->set_property(thread, duration, variant(v));
        thread->commit_transaction();
    }
    long value() const { return item->get_property_i32(thread, duration); }
    COLORREF pixel(int x, int y) {
        combo.Invalidate(TRUE);
        combo.UpdateWindow();
        HDC dc = ::GetDC(combo.m_hWnd);
        const COLORREF c = ::GetPixel(dc, x, y);
        ::ReleaseDC(combo.m_hWnd, dc);
        return c;
    }
    qItem* item = nullptr;
    CFitServer server;
    CWnd host;
    Color_combo_ctrl combo;
};

TEST_F(ColorComboTest, SwatchShowsTheColourOrAnEmptyBox) {
    struct Case {
        const char* name;
        long value;
        COLORREF centre;
    } const cases[] = {
        {"black", 0, RGB(0, 0, 0)},
        {"teal", static_cast<long>(RGB(35, 141, 107)), RGB(35, 141, 107)},
        {"no colour: an empty box", static_cast<long>(static_cast<std::int32_t>(0xFF000000)),
         ::GetSysColor(COLOR_WINDOW)},
    };
    for (const Case& c : cases) {
        set_value(c.value);
        EXPECT_EQ(pixel(40, 11), c.centre) << c.name;
    }
    const RECT b = combo.button_rect();
    EXPECT_EQ(b.right - b.left, 21) << "a square at the right end";
    const char* out = std::getenv("VQ_PNG_OUT");
    set_value(static_cast<long>(RGB(35, 141, 107)));
    EXPECT_EQ(pixel(40, 11), RGB(35, 141, 107));
    EXPECT_TRUE(win32::save_window_png(
        host.m_hWnd,
        ((out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "color_combo.png")
            .string()
            .c_str()));
}

TEST_F(ColorComboTest, PickedColourIsWrittenAsUserInput) {
    // No action and no default: the data expression takes the value.
    combo.commit_color(RGB(1, 2, 3));
    EXPECT_EQ(value(), static_cast<long>(RGB(1, 2, 3)));
    combo.SetDefaultAction("self.Anything = UserInput");
    combo.commit_color(RGB(4, 5, 6));
    EXPECT_EQ(value(), static_cast<long>(RGB(1, 2, 3)));
    EXPECT_EQ(item->get_property(any).ToLong(), static_cast<long>(RGB(4, 5, 6)));
}

// The statement is the destination, else the default action, else the data expression; a text that
// only names a target takes the colour, one that uses UserInput or ends in a call runs as written.
TEST_F(ColorComboTest, TheStatementFollowsTheUserInputRule) {
    struct Case {
        const char* action;
        const char* default_action;
        long expected;
    } const cases[] = {
        {"self.Anything", "", 100},
        {"", "self.Anything", 100},
        {"self.Anything = userinput + 1", "self.Duration", 101},
        {"self.Anything = (7)", "", 7},
        {"", "self.Anything = (8)", 8},
    };
    for (const Case& c : cases) {
        item->set_property(thread, any, variant(0L));
        thread->commit_transaction();
        combo.SetActionCode(c.action);
        combo.SetDefaultAction(c.default_action);
        combo.commit_color(100);
        EXPECT_EQ(item->get_property(any).ToLong(), c.expected) << c.action << " / " << c.default_action;
    }
}

TEST_F(ColorComboTest, DisabledFieldNeitherOpensNorCommits) {
    combo.SetStateExpression("1");
    combo.UpdateState(true);
    ASSERT_EQ(combo.GetControlState(), CFitDlgControl::state_disabled);
    combo.commit_color(RGB(9, 9, 9));
    EXPECT_EQ(value(), 0);
    combo.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    EXPECT_EQ(combo.get_popup(), nullptr);
}

TEST_F(ColorComboTest, ButtonOrSpaceOpensThePopupAndAPickCommits) {
    // A click on the swatch only focuses.
    combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 10));
    EXPECT_EQ(combo.get_popup(), nullptr);
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
    struct Case {
        const char* name;
        std::function<void()> open;
        int row, column;
        COLORREF picked;
    } const cases[] = {
        {"Space", [this] { combo.SendMessage(WM_KEYDOWN, VK_SPACE, 0); }, 1, 4, RGB(255, 0, 0)},
        {"the button",
         [this] {
             const RECT b = combo.button_rect();
             combo.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b.left + 3, b.top + 3));
         },
         1, 5, RGB(0, 255, 0)},
    };
    for (const Case& c : cases) {
        when_open([this, &c] {
            Color_ctrl& popup = *combo.get_popup();
            EXPECT_TRUE(combo.is_popup_visible());
            // A second Space while open does nothing.
            combo.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
            const Color_ctrl_layout& l = popup.layout();
            POINT p{l.grid.left + c.column * (l.cell_width + l.gap) + 5,
                    l.grid.top + c.row * (l.cell_height + l.gap) + 5};
            ::ClientToScreen(popup.m_hWnd, &p);
            win32::inject_click(p.x, p.y);
        });
        c.open();
        EXPECT_FALSE(combo.is_popup_visible()) << c.name;
        EXPECT_EQ(value(), static_cast<long>(c.picked)) << c.name;
    }
}

TEST_F(ColorComboTest, TooltipComesFromItsExpression) {
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), nullptr), -1) << "no expression, no tip";
    combo.SetTooltipExpression("self.Name");
    TOOLINFOA info{};
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), &info), 5);
    EXPECT_STREQ(info.lpszText, "Alpha");
    combo.SetTooltipExpression("\"\"");
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), &info), -1) << "an empty text shows no tip";
}

// Once the field is refreshed its tips are on, and a hit test puts the tool with its text on the
// thread's tip window, in place of the one before.
TEST_F(ColorComboTest, ATooltipIsPlacedOnTheThreadsTipWindow) {
    combo.SetTooltipExpression("self.Name + \" colour\"");
    combo.RefreshContent();
    // The pointer moving over the field: the framework asks the hit test and places the tool.
    MSG move{combo.m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(7, 5), 0, {}};
    combo.FilterToolTipMessage(&move);
    HWND tip = mfc::detail::current_tooltip().tip;
    ASSERT_NE(tip, nullptr) << "refreshing enables the tips";
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    ASSERT_EQ(combo.OnToolHitTest(CPoint(7, 5), &info), 7);
    EXPECT_EQ(info.uId, reinterpret_cast<UINT_PTR>(combo.m_hWnd));
    EXPECT_NE(info.uFlags & TTF_IDISHWND, 0u);
    combo.OnToolHitTest(CPoint(7, 5), &info);
    EXPECT_EQ(::SendMessageA(tip, TTM_GETTOOLCOUNT, 0, 0), 1) << "the tool is replaced, not added twice";
    char text[80] = {};
    TOOLINFOA query{};
    query.cbSize = sizeof query;
    query.hwnd = combo.m_hWnd;
    query.uId = reinterpret_cast<UINT_PTR>(combo.m_hWnd);
    query.lpszText = text;
    ::SendMessageA(tip, TTM_GETTEXTA, sizeof text, reinterpret_cast<LPARAM>(&query));
    EXPECT_STREQ(text, "Alpha colour");
}

// The empty box of no colour ends at the height of the swatch plus 3 left of the right edge, clear of
// the button.
TEST_F(ColorComboTest, NoColourBoxEndsClearOfTheButton) {
    ::SetFocus(host.m_hWnd);
    set_value(static_cast<long>(static_cast<std::int32_t>(0xFF000000)));
    RECT c{};
    ::GetClientRect(combo.m_hWnd, &c);
    const int height = c.bottom - 2, right = c.right - 1 - (height + 3);
    EXPECT_EQ(pixel(right, 10), RGB(0, 0, 0)) << "the box's right side";
    EXPECT_EQ(pixel(3, 10), RGB(0, 0, 0)) << "the box's left side";
    EXPECT_EQ(pixel(right + 1, 10), ::GetSysColor(COLOR_WINDOW) & 0xFFFFFF)
        << "nothing between box and button";
}

// Near the bottom of the screen the popup opens above the field, at its left edge; a click outside
// closes it and commits nothing.
TEST_F(ColorComboTest, NearTheScreenBottomThePopupOpensAbove) {
    const RECT work = get_screen_rect();
    host.SetWindowPos(nullptr, work.left + 40, work.bottom - 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    win32::pump_messages();
    set_value(7);
    RECT placed{};
    when_open([this, &placed] {
        ::GetWindowRect(combo.get_popup()->m_hWnd, &placed);
        // On the form, below the field: outside the popup.
        RECT form{};
        ::GetWindowRect(host.m_hWnd, &form);
        win32::inject_click(form.left + 250, form.top + 40);
    });
    combo.SendMessage(WM_KEYDOWN, VK_SPACE, 0);
    POINT field{0, 0};
    ::ClientToScreen(combo.m_hWnd, &field);
    EXPECT_EQ(placed.bottom, field.y) << "right above the field";
    EXPECT_EQ(placed.left, field.x);
    EXPECT_EQ(placed.right - placed.left, combo.get_popup()->get_width());
    EXPECT_FALSE(combo.is_popup_visible());
    EXPECT_EQ(value(), 7) << "a popup closed from outside commits nothing";
}

} // namespace
