#include "win32/tests/ctl_fixture.h"

namespace {

using ctltest::ControlTest;

class MenuTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        bar_ = CreateMenu();
        file_ = CreatePopupMenu();
        AppendMenuA(file_, MF_STRING, 201, "&New\tCtrl+N");
        AppendMenuA(file_, MF_STRING | MF_GRAYED, 202, "&Save");
        AppendMenuA(file_, MF_SEPARATOR, 0, nullptr);
        recent_ = CreatePopupMenu();
        AppendMenuA(recent_, MF_STRING, 301, "&1 one.vq");
        AppendMenuA(recent_, MF_STRING, 302, "&2 two.vq");
        AppendMenuA(file_, MF_POPUP, reinterpret_cast<UINT_PTR>(recent_), "&Recent");
        AppendMenuA(file_, MF_STRING, 203, "E&xit");
        edit_ = CreatePopupMenu();
        AppendMenuA(edit_, MF_STRING | MF_CHECKED, 401, "&Grid");
        AppendMenuA(edit_, MF_STRING, 402, "&Undo");
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(file_), "&File");
        AppendMenuA(bar_, MF_POPUP, reinterpret_cast<UINT_PTR>(edit_), "&Edit");
        ASSERT_TRUE(SetMenu(parent_, bar_));
        win32::pump_messages();
        SetActiveWindow(parent_);
        SetFocus(parent_);
        wtest::recorder().clear();
    }
    void TearDown() override {
        ControlTest::TearDown(); // the window goes, and its menu with it only if we destroy it
        DestroyMenu(bar_);
    }
    std::vector<int> command_ids() {
        std::vector<int> out;
        for (const auto& e : wtest::recorder().entries(WM_COMMAND))
            if (e.hwnd == parent_)
                out.push_back(LOWORD(e.wp));
        return out;
    }
    RECT bar_item(int i) {
        RECT r{};
        GetMenuItemRect(parent_, bar_, static_cast<UINT>(i), &r);
        return r;
    }
    HMENU bar_ = nullptr, file_ = nullptr, recent_ = nullptr, edit_ = nullptr;
};

TEST_F(MenuTest, QueriesAndEdits) {
    EXPECT_EQ(GetMenu(parent_), bar_);
    EXPECT_EQ(GetSubMenu(bar_, 0), file_);
    EXPECT_EQ(GetMenuItemCount(file_), 5);
    char buf[32];
    EXPECT_EQ(GetMenuStringA(bar_, 302, buf, sizeof buf, MF_BYCOMMAND), 9); // found in a submenu
    EXPECT_STREQ(buf, "&2 two.vq");
    EXPECT_EQ(GetMenuStringA(file_, 0, buf, 4, MF_BYPOSITION), 3);
    EXPECT_STREQ(buf, "&Ne");
    EXPECT_TRUE(GetMenuState(bar_, 202, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(CheckMenuItem(bar_, 401, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
    EXPECT_FALSE(GetMenuState(bar_, 401, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(InsertMenuA(file_, 203, MF_BYCOMMAND | MF_STRING, 204, "&Close"));
    EXPECT_EQ(GetMenuItemID(file_, 4), 204u);
    EXPECT_TRUE(RemoveMenu(file_, 3, MF_BYPOSITION)); // the Recent popup: removed, not destroyed
    EXPECT_TRUE(IsMenu(recent_));
    EXPECT_EQ(GetMenuItemCount(file_), 5);
    DestroyMenu(recent_);
    EXPECT_FALSE(IsMenu(recent_));
    EXPECT_EQ(GetMenuItemCount(recent_), -1);
    EXPECT_FALSE(DrawMenuBar(nullptr));
    EXPECT_TRUE(DrawMenuBar(parent_));
    // The bar takes room from the client area.
    RECT wr, cr;
    GetWindowRect(parent_, &wr);
    GetClientRect(parent_, &cr);
    RECT expect{0, 0, cr.right, cr.bottom};
    AdjustWindowRectEx(&expect, WS_OVERLAPPEDWINDOW, TRUE, 0);
    EXPECT_EQ(expect.bottom - expect.top, wr.bottom - wr.top);
}

TEST_F(MenuTest, MouseOnTheBarGivesTheCommand) {
    const RECT f = bar_item(0);
    win32::inject_click(f.left + 5, f.top + 5);
    // The menu loop runs inside the click; the popup is up under the File item.
    // (Injected input after this point is read by that loop.)
    win32::inject_key(VK_ESCAPE, true);
    win32::inject_key(VK_ESCAPE, false);
    win32::inject_key(VK_ESCAPE, true);
    win32::inject_key(VK_ESCAPE, false);
    win32::pump_messages();
    EXPECT_TRUE(command_ids().empty());
    std::vector<UINT> loop;
    for (UINT m :
         wtest::recorder().of(parent_, {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP}))
        loop.push_back(m);
    EXPECT_EQ(loop, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP}));

    // Click File, then click "New" in the popup.
    wtest::recorder().clear();
    wtest::recorder().handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (h == parent_ && msg == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wp) == file_) {
            // The popup lies below the bar item; its first item is a line down.
            win32::inject_click(f.left + 25, f.bottom + 10);
        }
        return std::nullopt;
    };
    win32::inject_click(f.left + 5, f.top + 5);
    win32::pump_messages();
    EXPECT_EQ(command_ids(), std::vector<int>{201});
}

TEST_F(MenuTest, KeyboardNavigationMnemonicsAndDisabledItems) {
    struct Case {
        std::vector<UINT> keys; // after Alt+F
        std::vector<int> commands;
    } cases[] = {
        {{VK_RETURN}, {201}},                                      // first item selected on opening
        {{VK_DOWN, VK_RETURN}, {}},                                // Save is grayed: nothing, menu stays
        {{VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN}, {302}}, // into the submenu
        {{VK_RIGHT, VK_DOWN, VK_RETURN}, {402}},                   // to the Edit menu
        {{'X'}, {203}},                                            // mnemonic inside the popup
        {{VK_UP, VK_RETURN}, {203}},                               // wraps to the last item
    };
    for (const Case& c : cases) {
        wtest::recorder().clear();
        win32::inject_key(VK_MENU, true);
        win32::inject_key('F', true);
        win32::inject_key('F', false);
        win32::inject_key(VK_MENU, false);
        for (UINT k : c.keys) {
            win32::inject_key(k, true);
            win32::inject_key(k, false);
        }
        // Leave whatever is still open.
        for (int i = 0; i < 3; ++i) {
            win32::inject_key(VK_ESCAPE, true);
            win32::inject_key(VK_ESCAPE, false);
        }
        win32::pump_messages();
        EXPECT_EQ(command_ids(), c.commands) << c.keys.size();
    }
}

TEST_F(MenuTest, AltSpaceSystemMenuClosesTheWindowAndItsBarGoesWithIt) {
    win32::inject_key(VK_MENU, true);
    win32::inject_key(VK_SPACE, true);
    win32::inject_key(VK_SPACE, false);
    win32::inject_key(VK_MENU, false);
    win32::inject_text("c"); // the "&Close" item
    win32::pump_messages();
    EXPECT_FALSE(IsWindow(parent_));
    EXPECT_FALSE(IsMenu(bar_));
    EXPECT_FALSE(IsMenu(file_));
}

TEST_F(MenuTest, MenuGivenAtCreationIsTheMenuBar) {
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_STRING, 501, "&Go");
    HWND with = CreateWindowExA(0, "WTest", "With", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                nullptr, bar, nullptr, nullptr);
    HWND without = top(10, 10, 300, 200);
    ASSERT_TRUE(with);
    EXPECT_EQ(GetMenu(with), bar);
    RECT a, b;
    GetClientRect(with, &a);
    GetClientRect(without, &b);
    EXPECT_EQ(b.bottom - a.bottom, GetSystemMetrics(SM_CYMENU));
    RECT item{};
    EXPECT_TRUE(GetMenuItemRect(with, bar, 0, &item));
    EXPECT_GT(item.right, item.left);
    DestroyWindow(with); // takes its menu bar with it
    EXPECT_FALSE(IsMenu(bar));
}

TEST_F(MenuTest, PopupReturnsCommandAndSendsMenuChar) {
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 11, "&Alpha");
    AppendMenuA(popup, MF_STRING | MF_OWNERDRAW, 12, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(77)));
    AppendMenuA(popup, MF_STRING, 13, "&Gamma");
    int measured = 0, drawn = 0, menu_chars = 0;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
        if (msg == WM_MEASUREITEM) {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            EXPECT_EQ(m->CtlType, static_cast<UINT>(ODT_MENU));
            EXPECT_EQ(m->itemData, 77u);
            m->itemWidth = 60;
            m->itemHeight = 30;
            ++measured;
            return TRUE;
        }
        if (msg == WM_DRAWITEM && reinterpret_cast<DRAWITEMSTRUCT*>(lp)->CtlType == ODT_MENU) {
            ++drawn;
            return TRUE;
        }
        if (msg == WM_MENUCHAR) {
            ++menu_chars;
            return MAKELRESULT(2, MNC_EXECUTE); // 'z' means Gamma
        }
        return std::nullopt;
    };
    win32::inject_text("z");
    const BOOL id = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN, 150, 150, 0, parent_, nullptr);
    EXPECT_EQ(id, 13);
    EXPECT_EQ(measured, 1);
    EXPECT_EQ(menu_chars, 1);
    win32::pump_messages();
    EXPECT_TRUE(command_ids().empty()); // TPM_RETURNCMD sends nothing

    // A click outside cancels; the owner then gets no command either.
    const POINT away = wtest::screen(parent_, 5, 5);
    win32::inject_click(away.x, away.y);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 150, 150, 0, parent_, nullptr), 0);
    (void)drawn;
    DestroyMenu(popup);
}

TEST_F(MenuTest, SharedMnemonicOnlyMovesTheHighlight) {
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 21, "&Chiudi");
    AppendMenuA(popup, MF_STRING, 22, "&Salva");
    AppendMenuA(popup, MF_STRING, 23, "Salva &con nome...");
    AppendMenuA(popup, MF_STRING, 24, "E&sci");
    AppendMenuA(popup, MF_STRING, 25, "&Zoom");
    struct Case {
        const char* name;
        const char* text; // typed while the menu is open
        bool enter;       // then Enter
        LRESULT menu_char;
        int id; // what the menu returns; 0 when it is still open and then cancelled
    } cases[] = {
        {"shared letter runs nothing", "c", false, 0, 0},
        {"shared letter highlights the first", "c", true, 0, 21},
        {"pressed again moves to the next", "cc", true, 0, 23},
        {"and wraps round", "ccc", true, 0, 21},
        {"unique letter runs at once", "z", false, 0, 25},
        {"unique letter after a walk", "cz", false, 0, 25},
        {"shared letter then another shared one", "cs", true, 0, 22},
        {"menu-char answer that selects", "q", true, MAKELRESULT(3, MNC_SELECT), 24},
        {"menu-char answer that executes", "q", false, MAKELRESULT(1, MNC_EXECUTE), 22},
    };
    for (const Case& c : cases) {
        wtest::recorder().handler = [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_MENUCHAR)
                return c.menu_char;
            return std::nullopt;
        };
        win32::inject_text(c.text);
        if (c.enter) {
            win32::inject_key(VK_RETURN, true);
            win32::inject_key(VK_RETURN, false);
        }
        win32::inject_key(VK_ESCAPE, true);
        win32::inject_key(VK_ESCAPE, false);
        const BOOL id = TrackPopupMenu(popup, TPM_RETURNCMD, 150, 150, 0, parent_, nullptr);
        EXPECT_EQ(id, c.id) << c.name;
        win32::pump_messages(); // what the menu left unread
    }
    wtest::recorder().handler = nullptr;
    DestroyMenu(popup);
}

// A context menu opened by a press, the way windows open them: the release of that same press only
// chooses once the pointer has gone somewhere else since the menu opened.
TEST_F(MenuTest, ThePressThatOpensAPopupChoosesOnlyAfterADrag) {
    HMENU popup = CreatePopupMenu();
    AppendMenuA(popup, MF_STRING, 11, "&Alpha");
    AppendMenuA(popup, MF_STRING, 12, "&Beta");
    AppendMenuA(popup, MF_STRING, 13, "&Gamma");
    const POINT p = wtest::screen(parent_, 60, 60);
    const POINT beta{p.x, p.y + 28}; // the second item: the popup opens with its first item under p
    struct Step {
        enum { move, down, up } what;
        POINT at;
    };
    struct Case {
        const char* name;
        std::vector<Step> after_press;  // the opening press is at p
        int id;                         // 0: the menu stayed open until Escape
        std::vector<Step> on_beta = {}; // once the menu highlights Beta (queued moves would merge)
    } cases[] = {
        {"release in place keeps the menu open", {{Step::up, p}}, 0},
        {"a twitch inside the first item is no drag",
         {{Step::move, {p.x + 3, p.y + 1}}, {Step::up, {p.x + 3, p.y + 1}}},
         0},
        {"dragged onto another item, the release picks it", {{Step::move, beta}, {Step::up, beta}}, 12},
        {"dragged away and back, the release picks the first",
         {{Step::move, beta}},
         11,
         {{Step::move, p}, {Step::up, p}}},
        {"released in place, a later click picks", {{Step::up, p}, {Step::down, p}, {Step::up, p}}, 11},
    };
    for (const win32::Button button : {win32::Button::left, win32::Button::right}) {
        const UINT opening = button == win32::Button::left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
        for (const Case& c : cases) {
            // The steps, then Escape, which ends a menu still open.
            const auto inject = [&](const std::vector<Step>& steps, bool last) {
                for (const Step& s : steps) {
                    if (s.what == Step::move)
                        win32::inject_mouse_move(s.at.x, s.at.y);
                    else
                        win32::inject_mouse_button(s.at.x, s.at.y, button, s.what == Step::down);
                }
                if (last) {
                    win32::inject_key(VK_ESCAPE, true);
                    win32::inject_key(VK_ESCAPE, false);
                }
            };
            int id = -1;
            bool beta_seen = false;
            wtest::recorder().handler = [&](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                if (msg == WM_MENUSELECT && LOWORD(wp) == 12 && !c.on_beta.empty() && !beta_seen) {
                    beta_seen = true;
                    inject(c.on_beta, true);
                    return std::nullopt;
                }
                if (h != parent_ || msg != opening || id != -1)
                    return std::nullopt;
                id = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, p.x - 10, p.y - 6, 0, parent_,
                                    nullptr);
                return 0;
            };
            win32::inject_mouse_button(p.x, p.y, button, true);
            inject(c.after_press, c.on_beta.empty());
            win32::pump_messages();
            EXPECT_EQ(id, c.id) << c.name << (button == win32::Button::left ? " (left)" : " (right)");
        }
    }
    wtest::recorder().handler = nullptr;
    DestroyMenu(popup);
}

TEST_F(MenuTest, ClickAfterEscapeLeavesTheMenuAndStillArrives) {
    win32::inject_key(VK_MENU, true);
    win32::inject_key('F', true);
    win32::inject_key('F', false);
    win32::inject_key(VK_MENU, false);
    win32::inject_key(VK_ESCAPE, true); // the popup closes, the bar item stays selected
    win32::inject_key(VK_ESCAPE, false);
    const POINT at = wtest::screen(parent_, 40, 40);
    win32::inject_click(at.x, at.y);
    win32::pump_messages();
    int downs = 0;
    for (const auto& e : wtest::recorder().entries(WM_LBUTTONDOWN))
        downs += e.hwnd == parent_ ? 1 : 0;
    EXPECT_EQ(downs, 1) << "the click that ends the menu is lost";
    EXPECT_TRUE(command_ids().empty());
}

TEST_F(MenuTest, AcceleratorsMatchModifiersExactly) {
    ACCEL table[] = {
        {FVIRTKEY | FCONTROL, 'N', 201},
        {FVIRTKEY | FCONTROL | FSHIFT, 'N', 205},
        {FVIRTKEY, VK_F5, 206},
        {FVIRTKEY | FCONTROL, 'S', 202}, // its menu item is grayed
        {0, '+', 207},
    };
    HACCEL acc = CreateAcceleratorTableA(table, 5);
    ASSERT_TRUE(acc);
    struct Case {
        std::vector<UINT> mods;
        UINT vk;
        const char* text;
        int command; // 0: none
        bool translated;
    } cases[] = {
        {{VK_CONTROL}, 'N', nullptr, 201, true},
        {{VK_CONTROL, VK_SHIFT}, 'N', nullptr, 205, true},
        {{}, 'N', nullptr, 0, false},
        {{}, VK_F5, nullptr, 206, true},
        {{VK_SHIFT}, VK_F5, nullptr, 0, false},
        {{VK_CONTROL}, 'S', nullptr, 0, true},
        {{}, 0, "+", 207, true},
    };
    for (const Case& c : cases) {
        wtest::recorder().clear();
        for (UINT m : c.mods)
            win32::inject_key(m, true);
        if (c.text)
            win32::inject_text(c.text);
        else {
            win32::inject_key(c.vk, true);
            win32::inject_key(c.vk, false);
        }
        for (UINT m : c.mods)
            win32::inject_key(m, false);
        bool translated = false;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (TranslateAcceleratorA(parent_, acc, &m)) {
                translated = true;
                continue;
            }
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        std::vector<int> expect;
        if (c.command)
            expect.push_back(c.command);
        EXPECT_EQ(command_ids(), expect) << c.vk;
        EXPECT_EQ(translated, c.translated) << c.vk;
        for (const auto& e : wtest::recorder().entries(WM_COMMAND))
            EXPECT_EQ(HIWORD(e.wp), 1) << "accelerator commands say so in the high word";
    }
    EXPECT_TRUE(DestroyAcceleratorTable(acc));
    MSG fake{parent_, WM_KEYDOWN, 'N', 0, 0, {}};
    EXPECT_EQ(TranslateAcceleratorA(parent_, acc, &fake), 0); // a destroyed table is refused
}

TEST_F(MenuTest, AltAndF10FromAChildWindowTakeTheTopLevelMenuBar) {
    HWND child = CreateWindowExA(0, "WTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 50, parent_, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(child);
    struct Key {
        UINT vk;
        bool down;
    };
    auto press = [](UINT vk) { return std::vector<Key>{{vk, true}, {vk, false}}; };
    auto join = [](std::initializer_list<std::vector<Key>> parts) {
        std::vector<Key> all;
        for (const auto& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char* what;
        std::vector<Key> keys;
        std::vector<int> commands;
    } cases[] = {
        {"Alt alone selects the bar; Down opens its first menu",
         join({press(VK_MENU), press(VK_DOWN), press(VK_RETURN)}),
         {201}},
        {"F10 alone does the same; Right moves along the bar",
         join({press(VK_F10), press(VK_RIGHT), press(VK_DOWN), press(VK_RETURN)}),
         {401}},
        {"Alt+letter opens the menu of that mnemonic",
         join({{{VK_MENU, true}}, press('E'), {{VK_MENU, false}}, press(VK_DOWN), press(VK_RETURN)}),
         {402}},
        {"Alt with another key between is no menu key",
         join({{{VK_MENU, true}}, press('Q'), {{VK_MENU, false}}, press(VK_RETURN)}),
         {}},
        {"Shift+F10 is not F10",
         join({{{VK_SHIFT, true}}, press(VK_F10), {{VK_SHIFT, false}}, press(VK_RETURN)}),
         {}},
        {"Alt again leaves the bar", join({press(VK_MENU), press(VK_MENU), press(VK_RETURN)}), {}},
    };
    for (const Case& c : cases) {
        SetFocus(child);
        wtest::recorder().clear();
        for (const Key& k : c.keys)
            win32::inject_key(k.vk, k.down);
        for (int i = 0; i < 3; ++i) {
            win32::inject_key(VK_ESCAPE, true);
            win32::inject_key(VK_ESCAPE, false);
        }
        win32::pump_messages();
        EXPECT_EQ(command_ids(), c.commands) << c.what;
    }
}

TEST_F(MenuTest, AcceleratorOfAnItemItsMenuWouldDisableSendsNothing) {
    ACCEL table[] = {{FVIRTKEY | FCONTROL, 'N', 201}};
    HACCEL acc = CreateAcceleratorTableA(table, 1);
    ASSERT_TRUE(acc);
    std::vector<HMENU> opened;
    bool allow = false;
    wtest::recorder().handler = [&](HWND, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_INITMENUPOPUP) {
            // The owner decides the item's state as its menu opens, as frames do.
            opened.push_back(reinterpret_cast<HMENU>(wp));
            EnableMenuItem(reinterpret_cast<HMENU>(wp), 201, allow ? MF_ENABLED : MF_GRAYED);
        }
        return std::nullopt;
    };
    for (bool enabled : {false, true}) {
        allow = enabled;
        opened.clear();
        wtest::recorder().clear();
        MSG m{parent_, WM_KEYDOWN, 'N', 1, 0, {}};
        win32::inject_key(VK_CONTROL, true);
        win32::pump_messages();
        EXPECT_EQ(TranslateAcceleratorA(parent_, acc, &m), 1);
        win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
        EXPECT_EQ(opened, std::vector<HMENU>{file_});
        EXPECT_EQ(command_ids(), enabled ? std::vector<int>{201} : std::vector<int>{}) << enabled;
    }
    wtest::recorder().handler = nullptr;
    DestroyAcceleratorTable(acc);
}

} // namespace
