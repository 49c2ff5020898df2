#include "display/surface.h"
#include "win32/menu_detail.h"
#include "win32/tests/ctl_fixture.h"
#include "win32/tests/pictures.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

using win32::detail::mdi_bar_parts;
using win32::detail::MdiBarParts;

// Children record their system commands and let the test's handler see their popups come up.
LRESULT CALLBACK child_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    wtest::Handler handler;
    {
        std::lock_guard<std::mutex> lk(wtest::recorder().m);
        if (msg == WM_SYSCOMMAND)
            wtest::recorder().log.push_back(wtest::Entry{h, msg, wp, lp});
        handler = wtest::recorder().handler;
    }
    if (msg == WM_INITMENUPOPUP && handler)
        handler(h, msg, wp, lp);
    return DefMDIChildProcA(h, msg, wp, lp);
}

class MdiMenuBarTest : public ctltest::ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        static const bool registered = ctltest::register_mdi_child_class("MdiBarTestChild", child_proc);
        ASSERT_TRUE(registered);
        HMENU bar = CreateMenu();
        HMENU file = CreatePopupMenu();
        AppendMenuA(file, MF_STRING, 201, "&New");
        window_menu_ = CreatePopupMenu();
        AppendMenuA(window_menu_, MF_STRING, 500, "&Cascade");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(window_menu_), "&Window");
        ASSERT_TRUE(SetMenu(parent_, bar));
        CLIENTCREATESTRUCT ccs{window_menu_, 0xFF00};
        RECT c;
        GetClientRect(parent_, &c);
        client_ = CreateWindowExA(0, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                  c.right, c.bottom, parent_, nullptr, nullptr, &ccs);
        ASSERT_TRUE(client_);
        SetActiveWindow(parent_);
        win32::pump_messages();
    }
    HWND create(const char* title) {
        MDICREATESTRUCTA m{"MdiBarTestChild", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT,     0,     0};
        HWND h = reinterpret_cast<HWND>(SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
        win32::pump_messages();
        return h;
    }
    void maximize(HWND child) {
        SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(child), 0);
        win32::pump_messages();
    }
    bool maximized() {
        BOOL max = FALSE;
        SendMessageA(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max));
        return max != FALSE;
    }
    // Pixels of the rectangle (window coordinates) that are not the menu colour.
    static int ink_in(const display::Surface& s, const RECT& r) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += s.pixel_colorref(x, y) != GetSysColor(COLOR_MENU);
        return n;
    }
    static POINT centre(HWND frame, const RECT& r) {
        RECT wr;
        GetWindowRect(frame, &wr);
        return POINT{wr.left + (r.left + r.right) / 2, wr.top + (r.top + r.bottom) / 2};
    }
    std::vector<WPARAM> sys_commands(HWND child) {
        std::vector<WPARAM> out;
        for (const auto& e : wtest::recorder().entries(WM_SYSCOMMAND))
            if (e.hwnd == child)
                out.push_back(e.wp & 0xFFF0);
        return out;
    }
    HWND client_ = nullptr;
    HMENU window_menu_ = nullptr;
};

TEST_F(MdiMenuBarTest, MaximisedChildShowsItsIconAndButtonsInTheBarUntilRestored) {
    HWND a = create("A");
    ASSERT_TRUE(a);
    RECT first{};
    GetMenuItemRect(parent_, GetMenu(parent_), 0, &first);
    EXPECT_EQ(mdi_bar_parts(parent_).child, nullptr);

    maximize(a);
    ASSERT_TRUE(maximized());
    const MdiBarParts parts = mdi_bar_parts(parent_);
    ASSERT_EQ(parts.child, a);
    // The items make room for the icon; the buttons sit at the right end, close last.
    RECT shifted{};
    GetMenuItemRect(parent_, GetMenu(parent_), 0, &shifted);
    EXPECT_EQ(shifted.left - first.left, parts.icon.right - parts.icon.left);
    EXPECT_LT(parts.buttons[0].right, parts.buttons[1].left + 1);
    EXPECT_LT(parts.buttons[1].right, parts.buttons[2].left);
    display::Surface s = wtest::window_picture(parent_);
    for (const RECT& b : parts.buttons)
        EXPECT_GT(ink_in(s, b), 10);
    EXPECT_GT(ink_in(s, parts.icon), 10); // a child without an icon shows the application's
    // The child's own icon, once it has one.
    HICON icon = wtest::solid_icon(RGB(255, 0, 0));
    SendMessageA(a, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    win32::pump_messages();
    EXPECT_EQ(wtest::window_picture(parent_).pixel_colorref((parts.icon.left + parts.icon.right) / 2,
                                                            (parts.icon.top + parts.icon.bottom) / 2),
              RGB(255, 0, 0));

    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(a), 0);
    win32::pump_messages();
    EXPECT_EQ(mdi_bar_parts(parent_).child, nullptr);
    s = wtest::window_picture(parent_);
    for (const RECT& b : parts.buttons)
        EXPECT_EQ(ink_in(s, b), 0);
    GetMenuItemRect(parent_, GetMenu(parent_), 0, &shifted);
    EXPECT_EQ(shifted.left, first.left);
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
    DestroyIcon(icon);
}

// A frame that asks for it shows its maximised child neither with an icon nor with buttons; the items
// keep their place, and the buttons come back once it no longer asks.
TEST_F(MdiMenuBarTest, AFrameCanLeaveTheMaximisedChildsButtonsOut) {
    HWND a = create("A");
    ASSERT_TRUE(a);
    RECT first{};
    GetMenuItemRect(parent_, GetMenu(parent_), 0, &first);
    maximize(a);
    ASSERT_TRUE(maximized());
    const MdiBarParts shown = mdi_bar_parts(parent_);
    ASSERT_EQ(shown.child, a);
    SetPropA(parent_, win32::mdi_bar_child_buttons_off, reinterpret_cast<HANDLE>(1));
    DrawMenuBar(parent_);
    win32::pump_messages();
    EXPECT_EQ(mdi_bar_parts(parent_).child, nullptr);
    const display::Surface s = wtest::window_picture(parent_);
    for (const RECT& b : shown.buttons)
        EXPECT_EQ(ink_in(s, b), 0);
    RECT now{};
    GetMenuItemRect(parent_, GetMenu(parent_), 0, &now);
    EXPECT_EQ(now.left, first.left);
    RemovePropA(parent_, win32::mdi_bar_child_buttons_off);
    DrawMenuBar(parent_);
    win32::pump_messages();
    EXPECT_EQ(mdi_bar_parts(parent_).child, a);
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
}

TEST_F(MdiMenuBarTest, ButtonsSendTheirCommandsToTheChild) {
    struct Case {
        int button;
        WPARAM command;
    };
    for (const Case& c : {Case{0, SC_MINIMIZE}, Case{1, SC_RESTORE}, Case{2, SC_CLOSE}}) {
        HWND a = create("A");
        ASSERT_TRUE(a);
        maximize(a);
        const MdiBarParts parts = mdi_bar_parts(parent_);
        ASSERT_EQ(parts.child, a);
        wtest::recorder().clear();
        const POINT p = centre(parent_, parts.buttons[c.button]);
        win32::inject_click(p.x, p.y);
        win32::pump_messages();
        EXPECT_EQ(sys_commands(a), std::vector<WPARAM>{c.command}) << c.button;
        if (c.command == SC_CLOSE) {
            EXPECT_FALSE(IsWindow(a));
        }
        if (c.command == SC_RESTORE) {
            EXPECT_TRUE(IsWindow(a));
            EXPECT_FALSE(maximized());
        }
        // Nothing maximised any more: the bar shows no buttons.
        EXPECT_EQ(mdi_bar_parts(parent_).child, nullptr) << c.button;
        EXPECT_EQ(ink_in(wtest::window_picture(parent_), parts.buttons[2]), 0) << c.button;
        if (IsWindow(a))
            SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
        win32::pump_messages();
    }
}

TEST_F(MdiMenuBarTest, ReleasingAwayFromTheButtonDoesNothing) {
    HWND a = create("A");
    maximize(a);
    const MdiBarParts parts = mdi_bar_parts(parent_);
    ASSERT_EQ(parts.child, a);
    wtest::recorder().clear();
    const POINT p = centre(parent_, parts.buttons[2]);
    win32::inject_mouse_button(p.x, p.y, win32::Button::left, true);
    win32::inject_mouse_move(p.x - 100, p.y + 60);
    win32::inject_mouse_button(p.x - 100, p.y + 60, win32::Button::left, false);
    win32::pump_messages();
    EXPECT_TRUE(sys_commands(a).empty());
    EXPECT_TRUE(IsWindow(a));
    EXPECT_TRUE(maximized());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MdiMenuBarTest, IconOpensTheChildsSystemMenu) {
    HWND a = create("A");
    maximize(a);
    const MdiBarParts parts = mdi_bar_parts(parent_);
    ASSERT_EQ(parts.child, a);
    HMENU sys = GetSystemMenu(a, FALSE);
    bool opened = false;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == sys && !opened) {
            opened = true;
            win32::inject_text("c"); // "&Close"
        }
        return std::nullopt;
    };
    const POINT p = centre(parent_, parts.icon);
    win32::inject_click(p.x, p.y);
    win32::pump_messages();
    EXPECT_TRUE(opened);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_EQ(mdi_bar_parts(parent_).child, nullptr);
}

} // namespace
