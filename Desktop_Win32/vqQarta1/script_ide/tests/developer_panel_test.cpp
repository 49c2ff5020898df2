// The developer panel: a copy of the main menu whose commands reach the owner, and the pruning of
// developer-only entries.
#include "script_ide/CDeveloperPanel.h"

#include "win32/win32_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> texts(HMENU menu) {
    std::vector<std::string> out;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        char t[128] = {};
        GetMenuStringA(menu, static_cast<UINT>(i), t, sizeof t, MF_BYPOSITION);
        out.push_back(GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR ? "-" : t);
    }
    return out;
}

HMENU main_menu() {
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 1, "&Open");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 2, "Repository");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 3, "E&xit");
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(file, MF_STRING, 4, "&Log settings");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU tests = CreatePopupMenu();
    AppendMenuA(tests, MF_STRING, 9, "Run");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tests), "&Tests");
    return bar;
}

TEST(DeveloperPanel, PruningTakesDeveloperEntriesAndTidiesSeparators) {
    HMENU bar = main_menu();
    CDeveloperPanel::PruneMenu(bar);
    EXPECT_EQ(texts(bar), (std::vector<std::string>{"&File"}));
    EXPECT_EQ(texts(GetSubMenu(bar, 0)), (std::vector<std::string>{"&Open", "-", "E&xit"}))
        << "two separators in a row keep one; a trailing one goes";
    DestroyMenu(bar);
}

LRESULT CALLBACK owner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND)
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, static_cast<LONG_PTR>(LOWORD(wp)));
    return DefWindowProcA(hwnd, msg, wp, lp);
}

TEST(DeveloperPanel, CommandsReachTheOwnerAndClosingHides) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = owner_proc;
    wc.lpszClassName = "DevPanelOwner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "DevPanelOwner", "main", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
                                 nullptr, nullptr, nullptr);
    HMENU bar = main_menu();
    CDeveloperPanel panel(owner);
    ASSERT_TRUE(panel.Create(RECT{10, 10, 300, 100}, bar));
    char title[40] = {};
    GetWindowTextA(panel.hwnd(), title, sizeof title);
    EXPECT_STREQ(title, "Developer panel");
    EXPECT_EQ(texts(panel.menu()), (std::vector<std::string>{"&File"})) << "the copy has no tests menu";
    EXPECT_EQ(texts(bar).size(), 2u) << "the main menu is left as it was";
    SendMessageA(panel.hwnd(), WM_COMMAND, 3, 0);
    EXPECT_EQ(GetWindowLongPtrA(owner, GWLP_USERDATA), 3);
    ShowWindow(panel.hwnd(), SW_SHOW);
    SendMessageA(panel.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel.hwnd()));
    EXPECT_FALSE(IsWindowVisible(panel.hwnd()));
    DestroyMenu(bar);
    DestroyWindow(owner);
}

} // namespace
