// The developer panel: a copy of the main menu whose commands reach the owner, and the pruning of
// developer-only entries.
#include "script_ide/CDeveloperPanel.h"

#include "mfc/afx_cmdtarget.h"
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
    AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    HMENU project = CreatePopupMenu();
    AppendMenuA(project, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(project, MF_STRING, 5, "Special");
    AppendMenuA(project, MF_STRING, 6, "Plan");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(project), "Project");
    HMENU tests = CreatePopupMenu();
    AppendMenuA(tests, MF_STRING, 9, "Run");
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(tests), "&Tests");
    return bar;
}

TEST(DeveloperPanel, PruningTakesDeveloperEntriesAndTidiesSeparators) {
    HMENU bar = main_menu();
    CDeveloperPanel::PruneMenu(bar);
    EXPECT_EQ(texts(bar), (std::vector<std::string>{"&File", "Project"}));
    EXPECT_EQ(texts(GetSubMenu(bar, 0)), (std::vector<std::string>{"&Open", "-", "E&xit"}))
        << "two separators in a row keep one; a trailing one goes";
    EXPECT_EQ(texts(GetSubMenu(bar, 1)), (std::vector<std::string>{"-", "Plan"})) << "a leading one stays";
    DestroyMenu(bar);
}

// The main frame's part: it records the commands that reach it.
class Owner : public CFrameWnd {
public:
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override {
        if (nCode == CN_COMMAND && !pHandlerInfo)
            last = nID;
        return nCode == CN_COMMAND ? TRUE : CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    UINT last = 0;

protected:
    void PostNcDestroy() override {}
};

TEST(DeveloperPanel, CommandsReachTheOwnerAndClosingHides) {
    Owner owner;
    ASSERT_TRUE(owner.Create(nullptr, "main", WS_OVERLAPPEDWINDOW, RECT{0, 0, 300, 200}));
    CDeveloperPanel panel(&owner);
    ASSERT_TRUE(panel.Create(RECT{10, 10, 300, 100}, true));
    char title[40] = {};
    GetWindowTextA(panel.GetSafeHwnd(), title, sizeof title);
    EXPECT_STREQ(title, "Developer panel");
    char cls[40] = {};
    GetClassNameA(panel.GetSafeHwnd(), cls, sizeof cls);
    EXPECT_STREQ(cls, "VQDevMenuWnd");
    ASSERT_NE(panel.menu(), nullptr);
    EXPECT_EQ(texts(*panel.menu()), (std::vector<std::string>{"&File"})) << "the main menu less its tests";
    EXPECT_EQ(GetMenu(panel.GetSafeHwnd()), panel.menu()->GetSafeHmenu());
    ASSERT_NE(panel.toolbar(), nullptr);
    EXPECT_TRUE(panel.toolbar()->GetBarStyle() & CBRS_TOOLTIPS);
    EXPECT_FALSE(panel.toolbar()->GetBarStyle() & CBRS_FLYBY);

    SendMessageA(panel.GetSafeHwnd(), WM_COMMAND, 0xE101, 0);
    EXPECT_EQ(owner.last, 0xE101u) << "a command of the panel runs in the owner";
    panel.SetOwner(nullptr);
    owner.last = 0;
    SendMessageA(panel.GetSafeHwnd(), WM_COMMAND, 0xE101, 0);
    EXPECT_EQ(owner.last, 0u) << "without an owner the panel's own routing answers";

    panel.ShowWindow(SW_SHOW);
    SendMessageA(panel.GetSafeHwnd(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(panel.GetSafeHwnd())) << "closing hides, the window stays";
    EXPECT_FALSE(IsWindowVisible(panel.GetSafeHwnd()));
    owner.DestroyWindow();
}

} // namespace
