#include "win32/tests/ctl_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using ctltest::ControlTest;

TEST_F(ControlTest, ButtonsClickCheckAndGroup) {
    struct Case {
        DWORD style;
        std::vector<UINT> after_clicks; // BM_GETCHECK after each click
    } cases[] = {
        {BS_PUSHBUTTON, {0, 0}},
        {BS_CHECKBOX, {0, 0}},
        {BS_AUTOCHECKBOX, {1, 0}},
        {BS_AUTO3STATE, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        wtest::recorder().clear();
        HWND b = make(WC_BUTTON, "B", c.style, 10, 10, 80, 24, 30);
        for (std::size_t i = 0; i < c.after_clicks.size(); ++i) {
            click_at(b, 5, 5);
            EXPECT_EQ(SendMessageA(b, BM_GETCHECK, 0, 0), c.after_clicks[i]) << c.style << " click " << i;
        }
        EXPECT_EQ(count_of(30, BN_CLICKED), static_cast<int>(c.after_clicks.size()));
        DestroyWindow(b);
    }
    // Pressing and leaving before release gives no click.
    HWND b = make(WC_BUTTON, "B", BS_PUSHBUTTON, 10, 10, 80, 24, 31);
    const POINT in = wtest::screen(b, 5, 5), out = wtest::screen(b, 200, 100);
    win32::inject_mouse_button(in.x, in.y, win32::Button::left, true);
    win32::inject_mouse_move(out.x, out.y);
    win32::inject_mouse_button(out.x, out.y, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_EQ(count_of(31, BN_CLICKED), 0);
    // Space clicks the focused button.
    key(VK_SPACE);
    EXPECT_EQ(count_of(31, BN_CLICKED), 1);

    HWND r1 = make(WC_BUTTON, "1", BS_AUTORADIOBUTTON | WS_GROUP, 10, 40, 80, 20, 41);
    HWND r2 = make(WC_BUTTON, "2", BS_AUTORADIOBUTTON, 10, 60, 80, 20, 42);
    HWND r3 = make(WC_BUTTON, "3", BS_AUTORADIOBUTTON | WS_GROUP, 10, 80, 80, 20, 43);
    // Windows created later lie above; put them in creation order like a dialog.
    for (HWND h : {r1, r2, r3})
        SetWindowPos(h, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessageA(r3, BM_SETCHECK, BST_CHECKED, 0);
    click_at(r1, 3, 3);
    click_at(r2, 3, 3);
    EXPECT_EQ(SendMessageA(r1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageA(r2, BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageA(r3, BM_GETCHECK, 0, 0), BST_CHECKED); // another group
}

TEST_F(ControlTest, WrappedButtonsStartANewRowAsAVerticalBarNeeds) {
    HWND tb = make(TOOLBARCLASSNAME, "", CCS_NORESIZE, 0, 0, 40, 200, 51);
    TBBUTTON buttons[] = {
        {0, 101, TBSTATE_ENABLED | TBSTATE_WRAP, TBSTYLE_BUTTON, {}, 0, 0},
        {1, 102, TBSTATE_ENABLED | TBSTATE_WRAP, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, TBSTATE_WRAP, TBSTYLE_SEP, {}, 0, 0},
        {2, 103, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {3, 104, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
    };
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons));
    RECT r[5];
    for (int i = 0; i < 5; ++i)
        SendMessageA(tb, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r[i]));
    // One column, then the gap of the wrapped separator, then a row of two unwrapped buttons.
    EXPECT_EQ(r[1].left, r[0].left);
    EXPECT_EQ(r[1].top, r[0].bottom);
    EXPECT_EQ(r[2].top, r[1].bottom);
    EXPECT_GT(r[2].bottom, r[2].top);
    EXPECT_EQ(r[3].top, r[2].bottom);
    EXPECT_EQ(r[3].left, r[0].left);
    EXPECT_EQ(r[4].top, r[3].top);
    EXPECT_EQ(r[4].left, r[3].right);
    // A click in the second row reaches the button drawn there.
    wtest::recorder().clear();
    click_at(tb, (r[1].left + r[1].right) / 2, (r[1].top + r[1].bottom) / 2);
    std::vector<int> ids;
    for (const auto& e : wtest::recorder().entries(WM_COMMAND))
        if (reinterpret_cast<HWND>(e.lp) == tb)
            ids.push_back(LOWORD(e.wp));
    EXPECT_EQ(ids, (std::vector<int>{102}));
}

// The command updates of every idle pass set each button's state again: only a change repaints the bar.
TEST_F(ControlTest, ToolbarRepaintsOnlyWhenAButtonsStateChanges) {
    HWND tb = make(TOOLBARCLASSNAME, "", CCS_NORESIZE, 0, 0, 200, 30, 52);
    TBBUTTON buttons[] = {{0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}};
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb, TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(buttons));
    struct Case {
        const char* what;
        UINT message;
        LPARAM value;
        bool repaints;
    };
    const Case cases[] = {
        {"enabled again", TB_ENABLEBUTTON, TRUE, false},
        {"disabled", TB_ENABLEBUTTON, FALSE, true},
        {"disabled again", TB_ENABLEBUTTON, FALSE, false},
        {"checked", TB_CHECKBUTTON, TRUE, true},
        {"checked again", TB_CHECKBUTTON, TRUE, false},
        {"the same state set", TB_SETSTATE, TBSTATE_CHECKED, false},
        {"another state set", TB_SETSTATE, TBSTATE_ENABLED, true},
    };
    for (const Case& c : cases) {
        ValidateRect(tb, nullptr);
        EXPECT_TRUE(SendMessageA(tb, c.message, 101, MAKELPARAM(c.value, 0))) << c.what;
        RECT r{};
        EXPECT_EQ(GetUpdateRect(tb, &r, FALSE) != FALSE, c.repaints) << c.what;
    }
}

TEST_F(ControlTest, ProgressBarRangeStepAndClamp) {
    HWND p = make(PROGRESS_CLASS, "", 0, 10, 10, 200, 20);
    SendMessageA(p, PBM_SETRANGE32, 10, 50);
    EXPECT_EQ(SendMessageA(p, PBM_SETPOS, 30, 0), 10); // returns the old position
    SendMessageA(p, PBM_SETSTEP, 15, 0);
    SendMessageA(p, PBM_STEPIT, 0, 0);
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 45);
    SendMessageA(p, PBM_STEPIT, 0, 0); // past the end it starts over
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 20);
    SendMessageA(p, PBM_SETPOS, 500, 0);
    EXPECT_EQ(SendMessageA(p, PBM_GETPOS, 0, 0), 50);
    PBRANGE r{};
    SendMessageA(p, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.iLow, 10);
    EXPECT_EQ(r.iHigh, 50);
}

TEST_F(ControlTest, StatusBarPanesAndText) {
    HWND sb = make(STATUSCLASSNAME, "Ready", SBARS_SIZEGRIP, 0, 0, 0, 0);
    RECT pc, wr;
    GetClientRect(parent_, &pc);
    GetWindowRect(sb, &wr);
    POINT o{wr.left, wr.top};
    ScreenToClient(parent_, &o);
    EXPECT_EQ(wr.right - wr.left, pc.right);
    EXPECT_EQ(o.y + (wr.bottom - wr.top), pc.bottom); // keeps to the bottom
    int parts[3] = {100, 200, -1};
    EXPECT_TRUE(SendMessageA(sb, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts)));
    SendMessageA(sb, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>("Line 4"));
    char buf[32]{};
    EXPECT_EQ(LOWORD(SendMessageA(sb, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(buf))), 6);
    EXPECT_STREQ(buf, "Line 4");
    RECT r;
    SendMessageA(sb, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, pc.right);
    EXPECT_FALSE(SendMessageA(sb, SB_SETTEXTA, 5, reinterpret_cast<LPARAM>("x")));
}

// The status bar's grip sizes the window it stands in from its bottom right corner, while that window
// can be sized; elsewhere the bar is an ordinary client area.
TEST_F(ControlTest, AStatusBarsGripSizesItsWindowFromTheCorner) {
    HWND sb = make(STATUSCLASSNAME, "Pronto", SBARS_SIZEGRIP, 0, 0, 0, 0);
    RECT bar;
    GetWindowRect(sb, &bar);
    const POINT grip{bar.right - 4, bar.bottom - 4}, middle{(bar.left + bar.right) / 2, bar.bottom - 4};
    const auto hit = [&](POINT p) { return SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)); };
    EXPECT_EQ(hit(grip), HTBOTTOMRIGHT);
    EXPECT_EQ(hit(middle), HTCLIENT);
    HWND plain = make(STATUSCLASSNAME, "", 0, 0, 0, 0, 0, 11);
    EXPECT_EQ(SendMessageA(plain, WM_NCHITTEST, 0, MAKELPARAM(grip.x, grip.y)), HTCLIENT)
        << "a bar with no grip";
    DestroyWindow(plain);

    RECT before;
    GetWindowRect(parent_, &before);
    win32::inject_mouse_button(grip.x, grip.y, win32::Button::left, true);
    win32::inject_mouse_move(grip.x + 60, grip.y + 40);
    win32::inject_mouse_button(grip.x + 60, grip.y + 40, win32::Button::left, false);
    win32::pump_messages();
    RECT after;
    GetWindowRect(parent_, &after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
    EXPECT_EQ(after.right - before.right, 60) << "the window follows its grip";
    EXPECT_EQ(after.bottom - before.bottom, 40);
    EXPECT_EQ(GetCapture(), nullptr);

    // Maximised, the window has no corner to size.
    ShowWindow(parent_, SW_MAXIMIZE);
    GetWindowRect(sb, &bar);
    EXPECT_EQ(SendMessageA(sb, WM_NCHITTEST, 0, MAKELPARAM(bar.right - 4, bar.bottom - 4)), HTCLIENT);
    ShowWindow(parent_, SW_RESTORE);
}

HBITMAP strip(int images, COLORREF c) {
    HBITMAP bm = CreateBitmap(16 * images, 15, 1, 32, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bm);
    RECT all{0, 0, 16 * images, 15};
    HBRUSH grey = CreateSolidBrush(RGB(192, 192, 192));
    FillRect(dc, &all, grey);
    DeleteObject(grey);
    HBRUSH b = CreateSolidBrush(c);
    for (int i = 0; i < images; ++i) {
        RECT r{i * 16 + 3, 3, i * 16 + 13, 12};
        FillRect(dc, &r, b);
    }
    DeleteObject(b);
    SelectObject(dc, old);
    DeleteDC(dc);
    return bm;
}

TEST_F(ControlTest, ToolbarClicksCommandsAndCheckGroups) {
    HWND tb = make(TOOLBARCLASSNAME, "", TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, 0, 0, 0, 0, 50);
    HBITMAP bm = strip(4, RGB(0, 0, 200));
    TBADDBITMAP ab{nullptr, reinterpret_cast<UINT_PTR>(bm)};
    EXPECT_EQ(SendMessageA(tb, TB_ADDBITMAP, 4, reinterpret_cast<LPARAM>(&ab)), 0);
    TBBUTTON buttons[] = {
        {0, 101, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
        {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
        {1, 102, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {2, 103, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
        {3, 104, 0, TBSTYLE_BUTTON, {}, 0, 0},
    };
    SendMessageA(tb, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(tb, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons));
    EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 5);
    auto click_button = [&](int index) {
        RECT r;
        SendMessageA(tb, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
        click_at(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    wtest::recorder().clear();
    click_button(0);
    click_button(2);
    click_button(3);
    click_button(4); // disabled: nothing
    std::vector<int> ids;
    for (const auto& e : wtest::recorder().entries(WM_COMMAND))
        if (e.hwnd == parent_ && reinterpret_cast<HWND>(e.lp) == tb)
            ids.push_back(LOWORD(e.wp));
    EXPECT_EQ(ids, (std::vector<int>{101, 102, 103}));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONCHECKED, 102, 0));
    EXPECT_TRUE(SendMessageA(tb, TB_ISBUTTONCHECKED, 103, 0));
    EXPECT_FALSE(SendMessageA(tb, TB_ISBUTTONENABLED, 104, 0));
    EXPECT_TRUE(IsWindow(reinterpret_cast<HWND>(SendMessageA(tb, TB_GETTOOLTIPS, 0, 0))));
    DeleteObject(bm);
}

TEST_F(ControlTest, TrackingTooltipAsksForItsText) {
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent_, nullptr,
                               nullptr, nullptr);
    int asked = 0;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TTN_NEEDTEXT) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lp);
            std::snprintf(info->szText, sizeof info->szText, "tool %d", static_cast<int>(info->hdr.idFrom));
            ++asked;
            return 0;
        }
        return std::nullopt;
    };
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = parent_;
    ti.uId = 7;
    ti.lpszText = LPSTR_TEXTCALLBACK;
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 220));
    SendMessageA(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(IsWindowVisible(tip));
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 220);
    SendMessageA(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 240));
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 320);
    char buf[80]{};
    TOOLINFOA q = ti;
    q.lpszText = buf;
    SendMessageA(tip, TTM_GETTEXT, 80, reinterpret_cast<LPARAM>(&q));
    EXPECT_STREQ(buf, "tool 7");
    SendMessageA(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

TEST_F(ControlTest, TooltipTextNeverOverrunsTheCallersBuffer) {
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent_, nullptr,
                               nullptr, nullptr);
    // 150 bytes ending in two-byte characters, longer than every buffer below.
    std::string text(140, 'x');
    for (int k = 0; k < 5; ++k)
        text += "\xC3\xA0";
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent_;
    ti.uId = 3;
    ti.lpszText = text.data();
    ASSERT_TRUE(SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));

    struct Case {
        const char* what;
        UINT message;
        WPARAM size;
        std::size_t expected;
    };
    const Case cases[] = {
        {"sized text request", TTM_GETTEXTA, 16, 15},
        {"sized request ending inside a character", TTM_GETTEXTA, 143, 142},
        {"unsized text request gets the classic buffer", TTM_GETTEXTA, 0, 79},
        {"tool info carries no size", TTM_GETTOOLINFOA, 0, 79},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(200, '#');
        TOOLINFOA q = ti;
        q.lpszText = buf.data();
        SendMessageA(tip, c.message, c.size, reinterpret_cast<LPARAM>(&q));
        EXPECT_EQ(std::strlen(buf.data()), c.expected) << c.what;
        EXPECT_EQ(buf[c.expected + 1], '#') << c.what;
    }
    DestroyWindow(tip);
}

TEST_F(ControlTest, TabChangeCanBeRefusedAndUpDownSpins) {
    HWND tab = make(WC_TABCONTROL, "", WS_TABSTOP, 10, 10, 300, 150, 60);
    for (const char* t : {"General", "Layout", "Colours"}) {
        TCITEMA it{};
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<char*>(t);
        SendMessageA(tab, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&it));
    }
    bool refuse = true;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TCN_SELCHANGING)
            return refuse ? 1 : 0;
        return std::nullopt;
    };
    RECT r;
    SendMessageA(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    click_at(tab, r.left + 4, r.top + 4);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
    refuse = false;
    click_at(tab, r.left + 4, r.top + 4);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 2);
    key(VK_LEFT);
    EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 1);
    DestroyWindow(tab);

    HWND buddy = make(WC_EDIT, "", WS_BORDER, 10, 10, 80, 22, 70);
    HWND ud = make(UPDOWN_CLASS, "", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY, 0, 0, 16, 22, 71);
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(ud, UDM_GETBUDDY, 0, 0)), buddy);
    SendMessageA(ud, UDM_SETRANGE32, 0, 3);
    SendMessageA(ud, UDM_SETPOS32, 0, 2);
    EXPECT_EQ(text_of(buddy), "2");
    int deltas = 0;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == UDN_DELTAPOS) {
            ++deltas;
            return 0;
        }
        return std::nullopt;
    };
    click_at(ud, 3, 3); // upper half: up
    click_at(ud, 3, 3); // at the top already
    EXPECT_EQ(text_of(buddy), "3");
    SetWindowTextA(buddy, "1");
    RECT ur;
    GetClientRect(ud, &ur);
    click_at(ud, 3, ur.bottom - 3);
    EXPECT_EQ(SendMessageA(ud, UDM_GETPOS32, 0, 0), 0);
    EXPECT_EQ(deltas, 3);
}

} // namespace

namespace {

using ctltest::ControlTest;

// A tooltip over the parent with one tool, "Zoom in" on (10, 10)-(60, 40), that shows as soon as a
// timer can fire once the pointer rests on it.
HWND zoom_tooltip(HWND parent) {
    HWND tip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                               nullptr, nullptr);
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = parent;
    ti.uId = 1;
    ti.rect = RECT{10, 10, 60, 40};
    ti.lpszText = const_cast<char*>("Zoom in");
    SendMessageA(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_INITIAL, USER_TIMER_MINIMUM);
    return tip;
}

TEST_F(ControlTest, ScrollBarControlReportsToItsParent) {
    HWND sb = make(WC_SCROLLBAR, "", SBS_HORZ, 10, 10, 200, 17, 80);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 50, 0};
    SendMessageA(sb, SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&si));
    // The position is kept inside the range less the page.
    EXPECT_EQ(SendMessageA(sb, SBM_SETPOS, 500, TRUE), 50);
    EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 91);
    wtest::recorder().clear();
    click_at(sb, 195, 8); // right arrow
    click_at(sb, 5, 8);   // left arrow
    std::vector<int> codes;
    for (const auto& e : wtest::recorder().entries(WM_HSCROLL))
        if (e.hwnd == parent_ && reinterpret_cast<HWND>(e.lp) == sb)
            codes.push_back(LOWORD(e.wp));
    EXPECT_EQ(codes, (std::vector<int>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}));

    // The window-bar calls with SB_CTL reach the control's own state.
    SCROLLINFO set{sizeof set, SIF_ALL, 0, 40, 0, 60, 0};
    EXPECT_EQ(SetScrollInfo(sb, SB_CTL, &set, TRUE), 40);
    SCROLLINFO got{sizeof got, SIF_RANGE | SIF_POS, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(sb, SB_CTL, &got));
    EXPECT_EQ(got.nMax, 40);
    EXPECT_EQ(got.nPos, 40);
    EXPECT_EQ(SetScrollPos(sb, SB_CTL, 7, TRUE), 40);
    EXPECT_EQ(SendMessageA(sb, SBM_GETPOS, 0, 0), 7);
    EXPECT_EQ(GetScrollPos(sb, SB_CTL), 7);
    EXPECT_EQ(GetScrollPos(parent_, SB_HORZ), 0) << "the parent's own bar is untouched";
}

TEST_F(ControlTest, WindowFromDCNamesTheWindowDrawnInto) {
    HWND sb = make(WC_SCROLLBAR, "", SBS_HORZ, 10, 10, 200, 17, 80);
    HDC dc = GetDC(sb);
    EXPECT_EQ(WindowFromDC(dc), sb);
    ReleaseDC(sb, dc);
    HDC mem = CreateCompatibleDC(nullptr);
    EXPECT_EQ(WindowFromDC(mem), nullptr);
    DeleteDC(mem);
    EXPECT_EQ(WindowFromDC(nullptr), nullptr);
}

TEST_F(ControlTest, TooltipShowsAfterTheDelayOverItsTool) {
    HWND tip = zoom_tooltip(parent_);
    auto relay = [&](int x, int y) {
        MSG m{parent_, WM_MOUSEMOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)), 0, {}};
        SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    };
    relay(100, 100); // outside every tool
    relay(20, 20);
    EXPECT_FALSE(IsWindowVisible(tip));                      // not before the delay
    for (int i = 0; i < 500 && !IsWindowVisible(tip); ++i) { // generous for loaded machines
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        win32::pump_messages();
    }
    EXPECT_TRUE(IsWindowVisible(tip));
    relay(100, 100); // leaving the tool hides it
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
}

// With an auto-pop time the tip goes by itself while the pointer stays on its tool.
TEST_F(ControlTest, TooltipPopsDownAfterItsAutoPopTime) {
    HWND tip = zoom_tooltip(parent_);
    SendMessageA(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 200);
    POINT on_tool{20, 20};
    ClientToScreen(parent_, &on_tool);
    SetCursorPos(on_tool.x, on_tool.y);
    MSG m{parent_, WM_MOUSEMOVE, 0, MAKELPARAM(20, 20), 0, {}};
    SendMessageA(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    const auto wait_for = [tip](bool visible) {
        for (int i = 0; i < 500 && (IsWindowVisible(tip) != FALSE) != visible; ++i) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            win32::pump_messages();
        }
        return (IsWindowVisible(tip) != FALSE) == visible;
    };
    ASSERT_TRUE(wait_for(true));
    POINT cursor{};
    GetCursorPos(&cursor);
    EXPECT_EQ(WindowFromPoint(cursor), parent_) << "the pointer is still on the tool";
    EXPECT_TRUE(wait_for(false)) << "the tip went by itself";
    DestroyWindow(tip);
}

} // namespace
