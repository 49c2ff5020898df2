#include "win32/tests/ctl_fixture.h"

#include <functional>

namespace {

using ctltest::ControlTest;

LRESULT CALLBACK child_proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MDIACTIVATE && reinterpret_cast<HWND>(lp) == h) {
        std::lock_guard<std::mutex> lk(wtest::recorder().m);
        wtest::recorder().log.push_back(wtest::Entry{h, msg, wp, lp});
    }
    return DefMDIChildProcA(h, msg, wp, lp);
}

class MdiTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        static const bool registered = ctltest::register_mdi_child_class("MdiTestChild", child_proc);
        ASSERT_TRUE(registered);
        window_menu_ = CreatePopupMenu();
        AppendMenuA(window_menu_, MF_STRING, 500, "&Cascade");
        CLIENTCREATESTRUCT ccs{window_menu_, 0xFF00};
        RECT c;
        GetClientRect(parent_, &c);
        client_ =
            CreateWindowExA(WS_EX_CLIENTEDGE, WC_MDICLIENT, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                            0, 0, c.right, c.bottom, parent_, nullptr, nullptr, &ccs);
        ASSERT_TRUE(client_);
    }
    void TearDown() override {
        ControlTest::TearDown();
        DestroyMenu(window_menu_);
    }
    HWND create(const char* title) {
        MDICREATESTRUCTA m{"MdiTestChild", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT,  0,     0};
        return reinterpret_cast<HWND>(SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m)));
    }
    HWND active(BOOL* maximized = nullptr) {
        return reinterpret_cast<HWND>(
            SendMessageA(client_, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(maximized)));
    }
    HWND client_ = nullptr;
    HMENU window_menu_ = nullptr;
};

TEST_F(MdiTest, ActivationOrderFollowsUseAndClosing) {
    HWND a = create("A"), b = create("B"), c = create("C");
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(active(), c);
    // Next sends the active one to the back: C B A -> B A C -> A C B.
    SendMessageA(client_, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), b);
    SendMessageA(client_, WM_MDINEXT, 0, 0);
    EXPECT_EQ(active(), a);
    // Previous brings the one used longest ago.
    SendMessageA(client_, WM_MDINEXT, 0, 1);
    EXPECT_EQ(active(), b);
    // A click on a child's client area activates it.
    POINT p = wtest::screen(c, 5, 5);
    RECT cr;
    GetWindowRect(c, &cr);
    HWND under = WindowFromPoint(p);
    if (under == c) {
        win32::inject_click(p.x, p.y);
        win32::pump_messages();
        EXPECT_EQ(active(), c);
    } else {
        SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(c), 0);
    }
    // Closing the active child activates the one used before it.
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(c), 0);
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(active(), b);
    // The children told when they became active, in order.
    std::vector<HWND> got;
    for (const auto& e : wtest::recorder().entries(WM_MDIACTIVATE))
        got.push_back(e.hwnd);
    ASSERT_GE(got.size(), 5u);
    EXPECT_EQ(got.front(), a);
    EXPECT_EQ(got.back(), b);
}

TEST_F(MdiTest, MaximizeRestoreTileAndWindowMenu) {
    HWND a = create("Plan A"), b = create("Plan B");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    BOOL max = FALSE;
    EXPECT_EQ(active(&max), b);
    EXPECT_TRUE(max);
    RECT cc, br;
    GetClientRect(b, &br);
    GetClientRect(client_, &cc);
    EXPECT_EQ(br.right, cc.right);
    EXPECT_EQ(br.bottom, cc.bottom);
    SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
    active(&max);
    EXPECT_FALSE(max);
    GetClientRect(b, &br);
    EXPECT_LT(br.right, cc.right);

    SendMessageA(client_, WM_MDITILE, MDITILE_VERTICAL, 0);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_EQ(ra.right - ra.left, rb.right - rb.left);
    EXPECT_NE(ra.left, rb.left);

    // The window menu lists the children after a separator, the active one checked.
    ASSERT_EQ(GetMenuItemCount(window_menu_), 4);
    char buf[32];
    GetMenuStringA(window_menu_, 0xFF01, buf, sizeof buf, MF_BYCOMMAND);
    EXPECT_STREQ(buf, "&2 Plan B");
    EXPECT_TRUE(GetMenuState(window_menu_, 0xFF01, MF_BYCOMMAND) & MF_CHECKED);
    // Choosing an entry activates that child.
    DefFrameProcA(parent_, client_, WM_COMMAND, 0xFF00, 0);
    EXPECT_EQ(active(), a);
    SetWindowTextA(a, "Renamed");
    GetMenuStringA(window_menu_, 0xFF00, buf, sizeof buf, MF_BYCOMMAND);
    EXPECT_STREQ(buf, "&1 Renamed");
}

TEST_F(MdiTest, TilingAndCascadingRestoreAMaximisedChildFirst) {
    for (const WPARAM arrange : {WPARAM{WM_MDITILE}, WPARAM{WM_MDICASCADE}}) {
        SCOPED_TRACE(arrange);
        HWND a = create("Plan A"), b = create("Plan B");
        SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
        ASSERT_TRUE(IsZoomed(b));
        SendMessageA(client_, static_cast<UINT>(arrange), arrange == WM_MDITILE ? MDITILE_HORIZONTAL : 0, 0);
        BOOL max = TRUE;
        active(&max);
        EXPECT_FALSE(max);
        EXPECT_FALSE(IsZoomed(b)) << "a child placed beside the others is maximised no more";
        RECT ra, rb;
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        EXPECT_NE(ra.top, rb.top) << "the two children stand apart";
        for (HWND h : {a, b})
            SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(h), 0);
    }
}

TEST_F(MdiTest, MaximizedStatePassesOnWhenTheMaximizedChildCloses) {
    HWND a = create("A"), b = create("B");
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    BOOL max = FALSE;
    EXPECT_EQ(active(&max), a);
    EXPECT_TRUE(max);
    RECT cc, ar;
    GetClientRect(client_, &cc);
    GetClientRect(a, &ar);
    EXPECT_EQ(ar.right, cc.right) << "the one that takes over fills the client";
    EXPECT_EQ(ar.bottom, cc.bottom);

    // Minimizing a maximized child leaves the maximized state behind.
    SendMessageA(a, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    EXPECT_TRUE(IsIconic(a));
    active(&max);
    EXPECT_FALSE(max);
}

TEST_F(MdiTest, MaximizedChildFollowsTheClientAndANormalOneKeepsItsPlace) {
    HWND a = create("A"), b = create("B");
    ASSERT_TRUE(a && b);
    RECT before;
    GetWindowRect(a, &before);
    SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
    RECT c;
    GetClientRect(client_, &c);
    MoveWindow(client_, 0, 0, c.right + 150, c.bottom + 90, TRUE);
    RECT cc, br;
    GetClientRect(client_, &cc);
    GetClientRect(b, &br);
    EXPECT_EQ(br.right, cc.right) << "the maximized child fills the grown client";
    EXPECT_EQ(br.bottom, cc.bottom);
    RECT after;
    GetWindowRect(a, &after);
    EXPECT_EQ(after.right - after.left, before.right - before.left) << "the normal one keeps its size";
    EXPECT_EQ(after.bottom - after.top, before.bottom - before.top);
}

// However a child is maximised (the client's message, ShowWindow, its system menu), the client and the
// child agree: the frame's bar shows it maximised, IsZoomed says so, and its placement keeps the normal
// rectangle that a restore goes back to.
TEST_F(MdiTest, EveryWayToMaximiseAChildGivesOneState) {
    struct Case {
        const char* how;
        std::function<void(HWND)> maximise;
        std::function<void(HWND)> restore;
    };
    const Case cases[] = {
        {"client messages",
         [&](HWND h) { SendMessageA(client_, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(h), 0); },
         [&](HWND h) { SendMessageA(client_, WM_MDIRESTORE, reinterpret_cast<WPARAM>(h), 0); }},
        {"ShowWindow", [](HWND h) { ShowWindow(h, SW_SHOWMAXIMIZED); },
         [](HWND h) { ShowWindow(h, SW_RESTORE); }},
        {"system menu", [](HWND h) { SendMessageA(h, WM_SYSCOMMAND, SC_MAXIMIZE, 0); },
         [](HWND h) { SendMessageA(h, WM_SYSCOMMAND, SC_RESTORE, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        HWND a = create("A"), b = create("B");
        ASSERT_TRUE(a && b);
        RECT normal;
        GetWindowRect(b, &normal);
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&normal), 2);
        c.maximise(b);
        BOOL max = FALSE;
        EXPECT_EQ(active(&max), b);
        EXPECT_TRUE(max) << "the client does not know";
        EXPECT_TRUE(IsZoomed(b)) << "the child does not know";
        EXPECT_TRUE(GetWindowLongA(b, GWL_STYLE) & WS_MAXIMIZE);
        WINDOWPLACEMENT wp{};
        wp.length = sizeof wp;
        GetWindowPlacement(b, &wp);
        EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
        EXPECT_EQ(wp.rcNormalPosition.left, normal.left);
        EXPECT_EQ(wp.rcNormalPosition.right, normal.right);
        // Activating the other passes the state on.
        SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
        EXPECT_TRUE(IsZoomed(a));
        EXPECT_FALSE(IsZoomed(b));
        SendMessageA(client_, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(b), 0);
        c.restore(b);
        active(&max);
        EXPECT_FALSE(max);
        EXPECT_FALSE(IsZoomed(b));
        RECT now;
        GetWindowRect(b, &now);
        MapWindowPoints(nullptr, client_, reinterpret_cast<POINT*>(&now), 2);
        EXPECT_EQ(now.left, normal.left);
        EXPECT_EQ(now.right - now.left, normal.right - normal.left);
        SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(a), 0);
        SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
    }
}

// The children are listed in one Window popup at a time: a popup given up keeps none of them.
TEST_F(MdiTest, NewMenusTakeTheChildListAwayFromTheOldWindowPopup) {
    auto bar_with = [](HMENU popup) {
        HMENU bar = CreateMenu();
        AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), "&Window");
        return bar;
    };
    auto entries = [](HMENU popup) {
        int n = 0;
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            n += GetMenuItemID(popup, i) >= 0xFF00 && GetMenuItemID(popup, i) < 0xFF10 ? 1 : 0;
        return n;
    };
    HMENU first_bar = bar_with(window_menu_);
    SetMenu(parent_, first_bar);
    ASSERT_TRUE(create("A") && create("B"));
    EXPECT_EQ(entries(window_menu_), 2);
    EXPECT_EQ(GetMenuItemCount(window_menu_), 4); // "Cascade", separator, two windows

    HMENU second = CreatePopupMenu();
    AppendMenuA(second, MF_STRING, 501, "&Tile");
    HMENU second_bar = bar_with(second);
    SendMessageA(client_, WM_MDISETMENU, reinterpret_cast<WPARAM>(second_bar),
                 reinterpret_cast<LPARAM>(second));
    EXPECT_EQ(GetMenuItemCount(window_menu_), 1);
    EXPECT_EQ(entries(second), 2);

    // A frame menu without a Window popup: the old popup leaves the bar, and the list with it.
    HMENU plain_bar = CreateMenu();
    AppendMenuA(plain_bar, MF_STRING, 502, "&Esci");
    SendMessageA(client_, WM_MDISETMENU, reinterpret_cast<WPARAM>(plain_bar), 0);
    EXPECT_EQ(GetMenuItemCount(second), 1);
    create("C");
    EXPECT_EQ(GetMenuItemCount(second), 1);
    EXPECT_EQ(GetMenuItemCount(plain_bar), 1);

    SetMenu(parent_, nullptr);
    RemoveMenu(first_bar, 0, MF_BYPOSITION); // the fixture destroys its popup
    DestroyMenu(first_bar);
    DestroyMenu(second_bar);
    DestroyMenu(plain_bar);
}

TEST_F(MdiTest, AClientOfAllChildStylesLetsAChildGoWithoutItsCaption) {
    const DWORD asked = WS_CHILD | WS_THICKFRAME;
    for (const bool all_styles : {false, true}) {
        SCOPED_TRACE(all_styles ? "all child styles" : "standard client");
        const LONG_PTR style = GetWindowLongPtrA(client_, GWL_STYLE);
        SetWindowLongPtrA(client_, GWL_STYLE,
                          all_styles ? style | MDIS_ALLCHILDSTYLES
                                     : style & ~static_cast<LONG_PTR>(MDIS_ALLCHILDSTYLES));
        MDICREATESTRUCTA m{"MdiTestChild", "Senza titolo", nullptr, 0, 0, 200, 150, asked, 0};
        const LRESULT made = SendMessageA(client_, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&m));
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the client answers the new child's handle
        HWND child = reinterpret_cast<HWND>(made);
        ASSERT_NE(child, nullptr);
        const auto got = static_cast<DWORD>(GetWindowLongPtrA(child, GWL_STYLE));
        EXPECT_EQ((got & WS_CAPTION) != 0, !all_styles);
        EXPECT_EQ((got & WS_MAXIMIZEBOX) != 0, !all_styles);
        EXPECT_NE(got & WS_THICKFRAME, 0u);
        EXPECT_NE(got & WS_VISIBLE, 0u);
        SendMessageA(client_, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
    }
}

} // namespace
