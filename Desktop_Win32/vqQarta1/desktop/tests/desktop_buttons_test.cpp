// The desktop buttons: which opened items share a button as the row fills, where the buttons stand,
// the order Alt with an arrow key walks them in, and what a button's paint tells about its caption.
// Also the expand-to-level prompt's reading of its text.
#include "desktop/CDesktopButton.h"
#include "desktop/Desktop_layout.h"
#include "desktop/Expand_to_level_dialog.h"
#include "display/paint.h"
#include "figura/CEntityDocItem.h"
#include "figura/context_menu_items.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "vqutil/CVQMenu.h"
#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/tests/pictures.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using desktop_layout::Entry;
using Buttons = std::vector<std::vector<long>>;

// Entries with ids 1.. in order, of the types the letters name, visited in that order.
std::vector<Entry> entries_of(const std::string& types) {
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < types.size(); ++i)
        entries.push_back({static_cast<long>(i + 1), std::string(1, types[i]), static_cast<long>(i + 1)});
    return entries;
}

TEST(Desktop_buttons, TypesShareAButtonOnlyWhenTheRowIsCrowded) {
    struct Case {
        const char* what;
        std::string types;
        int avail;
        Buttons expected;
    };
    const Case cases[] = {
        {"five items in a 1000-pixel band: one button each", "ABCAB", 1000, {{1}, {2}, {3}, {4}, {5}}},
        {"twelve of three types: the most frequent type folds first, newest visit first",
         "AABABACBAACB",
         1000,
         {{10, 9, 6, 4, 2, 1}, {3}, {5}, {7}, {8}, {11}, {12}}},
        {"two types folding before the row fits",
         "AAAAAABBBBBC",
         300,
         {{6, 5, 4, 3, 2, 1}, {11, 10, 9, 8, 7}, {12}}},
        {"no grouping possible: every item keeps its own button",
         "ABCDEFGHIJKLMNO",
         160,
         {{1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13}, {14}, {15}}},
        {"nothing opened", "", 1000, {}},
        {"a band too narrow for one button still gives one", "AA", -20, {{2, 1}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktop_layout::plan_buttons(entries_of(c.types), c.avail), c.expected) << c.what;
}

TEST(Desktop_buttons, ButtonsStandRightAlignedAndTheOldestHideWhenTheyDoNotFit) {
    // A 1000-pixel band: five buttons 100 wide, one pixel apart, the last ending at the pane's edge.
    desktop_layout::Row row = desktop_layout::lay_out(5, 1150, 20, true);
    EXPECT_EQ(row.width, 100);
    EXPECT_EQ(row.first_visible, 0);
    ASSERT_EQ(row.rects.size(), 5U);
    EXPECT_EQ(row.rects[4].left, 1150 - 101);
    EXPECT_EQ(row.rects[4].right, 1150 - 1);
    EXPECT_EQ(row.rects[0].left, 1150 - 5 * 101);
    EXPECT_EQ(row.rects[0].top, 1);
    EXPECT_EQ(row.rects[0].bottom, 20);
    // Without the gaps they touch and take the full height.
    row = desktop_layout::lay_out(3, 450, 20, false);
    EXPECT_EQ(row.width, 100);
    EXPECT_EQ(row.rects[0].left, 150);
    EXPECT_EQ(row.rects[2].right, 450);
    EXPECT_EQ(row.rects[2].bottom - row.rects[2].top, 20);
    // Fifteen buttons in 160 pixels: 16 wide, the five oldest hidden.
    row = desktop_layout::lay_out(15, 310, 20, false);
    EXPECT_EQ(row.width, 16);
    EXPECT_EQ(row.first_visible, 5);
    EXPECT_EQ(row.rects[14].right, 310);
}

TEST(Desktop_buttons, TheZoomRunsBetweenTheButtonAndThePagesAsHighAsThePages) {
    const RECT button{700, 580, 800, 600}, pages{200, 100, 900, 500};
    struct Case {
        int mode;
        std::size_t frames;
        RECT first, last;
    };
    const Case cases[] = {
        // From the button: a tenth of the way first, nine tenths last.
        {1, 9, {650, 532, 810, 932}, {250, 148, 890, 548}},
        // Back to the button: from the pages themselves down to two tenths of the way.
        {0, 9, {200, 100, 900, 500}, {600, 484, 820, 884}},
        // From the desktop's centre: the box itself first.
        {2, 10, {700, 580, 800, 980}, {250, 148, 890, 548}},
    };
    for (const Case& c : cases) {
        const std::vector<RECT> frames = desktop_layout::transition_frames(c.mode, button, pages);
        ASSERT_EQ(frames.size(), c.frames) << c.mode;
        EXPECT_TRUE(::EqualRect(&frames.front(), &c.first))
            << c.mode << ": " << frames.front().left << "," << frames.front().top << ","
            << frames.front().right << "," << frames.front().bottom;
        EXPECT_TRUE(::EqualRect(&frames.back(), &c.last))
            << c.mode << ": " << frames.back().left << "," << frames.back().top << "," << frames.back().right
            << "," << frames.back().bottom;
    }
    // Moving left and up, the steps truncate toward zero.
    const std::vector<RECT> up = desktop_layout::transition_frames(1, RECT{13, 13, 23, 23}, RECT{0, 0, 5, 5});
    EXPECT_EQ(up.front().left, 12);
    EXPECT_EQ(up.front().bottom, 12 + 5);
}

TEST(Desktop_buttons, AltArrowsWalkTheButtonsAndWrapRound) {
    const Buttons row = {{1}, {2, 3}, {4}};
    struct Case {
        long from, previous, next;
    };
    const Case cases[] = {
        {1, 4, 3}, // from the first button: back round to the last, on to the next button's last entry
        {2, 1, 3}, // inside a group: to its neighbour entries
        {3, 2, 4},   {4, 3, 1}, // from the last: on round to the first
        {9, -1, -1},            // an entry no button holds
    };
    for (const Case& c : cases) {
        EXPECT_EQ(desktop_layout::previous_in_button_order(row, c.from), c.previous) << c.from;
        EXPECT_EQ(desktop_layout::next_in_button_order(row, c.from), c.next) << c.from;
    }
    // With a single button the arrows stay put, except inside a group.
    EXPECT_EQ(desktop_layout::next_in_button_order({{5}}, 5), -1);
    EXPECT_EQ(desktop_layout::previous_in_button_order({{5}}, 5), -1);
    EXPECT_EQ(desktop_layout::next_in_button_order({{5, 6}}, 5), 6);
    EXPECT_EQ(desktop_layout::next_in_button_order({{5, 6}}, 6), -1);
}

TEST(Desktop_buttons, APaintTellsWhetherTheCaptionWasCutAndShowsTheHighlight) {
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 20};
    HDC dc = page.dc();
    CDesktopButton button(7);
    const RECT narrow{0, 0, 40, 20}, wide{0, 0, 200, 20};
    button.SetCaption("Excavation of the north wing");
    button.DrawButton(dc, narrow);
    EXPECT_TRUE(button.IsCaptionTruncated());
    button.DrawButton(dc, wide);
    EXPECT_FALSE(button.IsCaptionTruncated());
    // A caption of megabytes (a project's name) is cut by the paint, and measured only as far as the
    // button shows it.
    std::string huge;
    while (huge.size() < (std::size_t(4) << 20))
        huge += "Scavo della sede nord, lotto " + std::to_string(huge.size()) + " ";
    button.SetCaption(huge);
    const std::uint64_t before = display::shaped_characters();
    button.DrawButton(dc, wide);
    EXPECT_TRUE(button.IsCaptionTruncated());
    EXPECT_LT(display::shaped_characters() - before, 20000u);
    // Highlighted by the switch keys, the tab of the flat interface takes the selection colour.
    const int mode = GetUIMode();
    SetUIMode(mode | 4);
    button.SetCaption("");
    button.SetHighlight(true, 7);
    button.DrawButton(dc, wide);
    EXPECT_EQ(::GetPixel(dc, 100, 14), ::GetSysColor(COLOR_HIGHLIGHT));
    button.SetHighlight(false, -1);
    button.DrawButton(dc, wide);
    EXPECT_NE(::GetPixel(dc, 100, 14), ::GetSysColor(COLOR_HIGHLIGHT));
    // The plain interface draws a button's frame on the face: the highlight colours the frame only.
    SetUIMode(mode & ~4);
    button.DrawButton(dc, wide);
    const COLORREF plain_edge = ::GetPixel(dc, 100, 0);
    EXPECT_EQ(::GetPixel(dc, 100, 10), ::GetSysColor(COLOR_BTNFACE));
    button.SetHighlight(true, 7);
    button.DrawButton(dc, wide);
    EXPECT_EQ(::GetPixel(dc, 100, 10), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(::GetPixel(dc, 100, 0), plain_edge);
    button.SetHighlight(false, -1);
    // The current item's button is sunk: its top edge darkens where the raised one's is light.
    button.SetCheck(1);
    button.DrawButton(dc, wide);
    EXPECT_NE(::GetPixel(dc, 100, 0), plain_edge);
    button.SetCheck(0);
    SetUIMode(mode);

    // The item's icon stands at the left, and the caption starts after it: a caption that fits the
    // button alone is cut once the icon takes its place.
    const std::string caption = "Scavo nord";
    SIZE extent{};
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    const RECT snug{0, 0, extent.cx + 8, 20};
    button.SetCaption(caption);
    button.DrawButton(dc, snug);
    EXPECT_FALSE(button.IsCaptionTruncated());
    button.SetIconId(CIconManager::first_system_icon);
    button.DrawButton(dc, snug);
    EXPECT_TRUE(button.IsCaptionTruncated());
    int icon_pixels = 0;
    for (int y = 2; y < 18; ++y)
        for (int x = 2; x < 18; ++x)
            icon_pixels += ::GetPixel(dc, x, y) != ::GetSysColor(COLOR_BTNFACE) ? 1 : 0;
    EXPECT_GT(icon_pixels, 20);
}

// A button shows the entry's item it is linked to: the button base evaluates the caption and icon
// expressions on that item.
class Desktop_button_item : public Kernel_fixture {};

TEST_F(Desktop_button_item, TheCaptionAndIconAreTheExpressionsOfTheLinkedItem) {
    constexpr long icon_id = 47120;
    ASSERT_TRUE(icon_manager.AddIconImage(icon_id, wtest::solid_icon(RGB(0, 180, 0), 16)));
    activity->add_operation(qItem::display_icon_operation, "47000 + 120");
    qItem* item = new_activity("Scavo", 3);
    thread->commit_transaction();
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 20};
    CDesktopButton button(4);
    button.SetCaption("not shown: the expression gives the caption");
    button.ShowItem(item, std::string("self.") + qItem::display_icon_operation + "()", "self.GetDisplayExpr");
    EXPECT_EQ(button.GetCaptionText(), item->GetDisplayText().str());
    EXPECT_NE(button.GetCaptionText().find("Scavo"), std::string::npos);
    button.DrawButton(page.dc(), RECT{0, 0, 200, 20});
    EXPECT_EQ(::GetPixel(page.dc(), 8, 9), RGB(0, 180, 0)) << "the icon of the item's icon pattern";
    // Every rebuild of the row shows the entries again: a renamed item's tab shows the new name.
    item->set_property(thread, name, variant("Getto"));
    thread->commit_transaction();
    button.ShowItem(item, std::string("self.") + qItem::display_icon_operation + "()", "self.GetDisplayExpr");
    EXPECT_NE(button.GetCaptionText().find("Getto"), std::string::npos) << "the caption follows the item";
    // Without an item nothing is evaluated: the button shows its own (empty) caption and no icon.
    button.SetCaption("");
    button.ShowItem(nullptr, "", "");
    EXPECT_EQ(button.GetCaptionText(), "");
    button.DrawButton(page.dc(), RECT{0, 0, 200, 20});
    EXPECT_NE(::GetPixel(page.dc(), 8, 9), RGB(0, 180, 0));
    // On its window the linked button paints its tab with the item's icon, and stays on screen.
    CWnd host;
    ASSERT_TRUE(host.CreateEx(0, nullptr, "bar", WS_POPUP | WS_VISIBLE, 0, 0, 300, 40, nullptr, nullptr));
    HWND parent = host.m_hWnd;
    CDesktopButton shown(5);
    ASSERT_TRUE(shown.Create(parent, {}));
    shown.ShowItem(item, std::string("self.") + qItem::display_icon_operation + "()", "self.GetDisplayExpr");
    ::SetWindowPos(shown.GetSafeHwnd(), nullptr, 10, 5, 150, 20, SWP_NOZORDER | SWP_SHOWWINDOW);
    shown.RepaintNow();
    win32::pump_messages();
    EXPECT_TRUE(::IsWindowVisible(shown.GetSafeHwnd()));
    const display::Surface picture = wtest::window_picture(parent);
    EXPECT_EQ(picture.pixel_colorref(10 + 8, 5 + 9), RGB(0, 180, 0)) << "the tab shows the item's icon";
    host.DestroyWindow();
    CEntityDocItem::RemoveAllItemCommunicators();
    EXPECT_TRUE(icon_manager.RemoveIconImage(icon_id, 0));
}

// The keys the user presses in a group's popup list, once the list stands on its preselected entry.
struct List_keys {
    long preselected = -1;
    std::vector<std::pair<UINT, bool>> keys; // key, down
    bool pressed = false;
    std::chrono::steady_clock::time_point give_up =
        std::chrono::steady_clock::now() + std::chrono::seconds(5);
};
List_keys* list_keys = nullptr;

void CALLBACK press_when_preselected(HWND, UINT, UINT_PTR, DWORD) {
    if (list_keys == nullptr || list_keys->pressed)
        return;
    if (desktop_switch::menu_hook().selected != list_keys->preselected) {
        // A list that never reaches the entry is closed by the user, and the case fails.
        if (std::chrono::steady_clock::now() > list_keys->give_up) {
            list_keys->give_up = std::chrono::steady_clock::time_point::max();
            win32::inject_key(VK_ESCAPE, true);
            win32::inject_key(VK_ESCAPE, false);
        }
        return;
    }
    list_keys->pressed = true;
    for (const auto& [key, down] : list_keys->keys)
        win32::inject_key(key, down);
}

// The switch loop's highlight on a group opens the group's list on the highlighted entry; the
// switching keys pressed there close it and leave the loop's command for the main window.
TEST(Desktop_buttons, TheSwitchKeysInAGroupsListBecomeTheSwitchLoopsCommands) {
    CWinApp app;
    auto* main = new CFrameWnd; // a frame deletes itself with its window
    ASSERT_TRUE(main->Create(nullptr, "Principale", WS_OVERLAPPEDWINDOW, RECT{0, 0, 500, 300}));
    app.m_pMainWnd = main;
    main->ShowWindow(SW_SHOW);
    ::SetFocus(main->m_hWnd);
    win32::pump_messages();

    CDesktopButton button(5);
    button.AddId(6);
    button.AddId(7);
    std::vector<long> activated;
    CDesktopButton::Host host;
    host.activate = [&](long id) { activated.push_back(id); };
    host.track_group = [&](CDesktopButton& b, CVQMenu& group_menu, long preselected) {
        EXPECT_EQ(b.GetGroupMenu(), &group_menu) << "the highlight's list is the button's own";
        ASSERT_TRUE(group_menu.CreatePopupMenu());
        HMENU menu = group_menu.GetSafeHmenu();
        for (int i = 0; i < b.GetCount(); ++i) {
            if (b.GetIds()[static_cast<std::size_t>(i)] == preselected)
                desktop_switch::menu_hook().repeat = i + 1;
            ::AppendMenuA(menu, MF_STRING, static_cast<UINT_PTR>(i) + 1,
                          ("Lavoro " + std::to_string(i)).c_str());
        }
        RECT r{};
        ::GetWindowRect(b.GetSafeHwnd(), &r);
        ::TrackPopupMenu(menu, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, r.left, r.top, 0, b.GetSafeHwnd(), nullptr);
    };
    ASSERT_TRUE(button.Create(main->m_hWnd, host));
    ::SetWindowPos(button.GetSafeHwnd(), nullptr, 300, 250, 100, 20, SWP_NOZORDER | SWP_SHOWWINDOW);

    struct Case {
        const char* what;
        long preselected;
        std::vector<std::pair<UINT, bool>> keys;
        UINT command;
        WPARAM entry;
    };
    const Case cases[] = {
        {"Ctrl released: the entry the list stands on comes back",
         6,
         {{VK_CONTROL, false}},
         desktop_switch::msg_commit,
         6},
        {"Alt released", 7, {{VK_MENU, false}}, desktop_switch::msg_commit, 7},
        {"Left: the button before",
         5,
         {{VK_LEFT, true}, {VK_LEFT, false}},
         desktop_switch::msg_previous_button,
         0},
        {"Right: the button after",
         5,
         {{VK_RIGHT, true}, {VK_RIGHT, false}},
         desktop_switch::msg_next_button,
         0},
        {"Ctrl+Tab: on back through the last use",
         6,
         {{VK_CONTROL, true}, {VK_TAB, true}, {VK_TAB, false}},
         desktop_switch::msg_previous_visited,
         0},
        {"Ctrl+Shift+Tab: the other way",
         7,
         {{VK_CONTROL, true}, {VK_SHIFT, true}, {VK_TAB, true}, {VK_TAB, false}},
         desktop_switch::msg_next_visited,
         0},
    };
    for (const Case& c : cases) {
        List_keys keys{c.preselected, c.keys};
        list_keys = &keys;
        ::SetTimer(main->m_hWnd, 77, 10, &press_when_preselected);
        button.SetHighlight(true, c.preselected);
        ::KillTimer(main->m_hWnd, 77);
        list_keys = nullptr;
        EXPECT_TRUE(keys.pressed) << c.what << ": the list never stood on the preselected entry";
        EXPECT_TRUE(button.IsGroupListOpen()) << c.what;
        EXPECT_EQ(desktop_switch::menu_hook().hook, nullptr) << c.what << ": the hook outlives the list";
        // Only the command is left for the switch loop; the Escape that closed the list is used up.
        MSG msg{};
        ASSERT_TRUE(::PeekMessageA(&msg, main->m_hWnd, desktop_switch::msg_previous_button,
                                   desktop_switch::msg_commit, PM_REMOVE))
            << c.what;
        EXPECT_EQ(msg.message, c.command) << c.what;
        EXPECT_EQ(msg.wParam, c.entry) << c.what;
        EXPECT_FALSE(::PeekMessageA(&msg, main->m_hWnd, desktop_switch::msg_previous_button,
                                    desktop_switch::msg_commit, PM_REMOVE))
            << c.what;
        button.SetHighlight(false, -1);
        EXPECT_FALSE(button.IsGroupListOpen());
        EXPECT_EQ(button.GetGroupMenu(), nullptr) << c.what << ": the list goes with the highlight";
        for (UINT key : {VK_CONTROL, VK_SHIFT})
            if (::GetKeyState(static_cast<int>(key)) < 0)
                win32::inject_key(key, false);
        win32::pump_messages();
    }
    EXPECT_TRUE(activated.empty()) << "only a chosen command brings an entry back";
    // A command of the list: n names the n-th entry; others are swallowed.
    EXPECT_TRUE(button.OnCommand(2, 0));
    EXPECT_TRUE(button.OnCommand(4, 0));
    EXPECT_TRUE(button.OnCommand(0, 0));
    EXPECT_EQ(activated, std::vector<long>{6});
    app.m_pMainWnd = nullptr;
    main->DestroyWindow();
}

// Resting on a tab whose caption was cut shows the caption whole; a caption that fits shows no tip.
TEST(Desktop_buttons, ACutCaptionShowsWholeInATooltip) {
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    ::ShowWindow(parent, SW_SHOW);
    const std::string caption = "Scavo delle fondazioni della sede nord";
    CDesktopButton button(3);
    ASSERT_TRUE(button.Create(parent, {}));
    button.SetCaption(caption);
    struct Case {
        int width;
        bool cut;
    };
    for (const Case c : {Case{40, true}, Case{390, false}}) {
        ::SetWindowPos(button.GetSafeHwnd(), nullptr, 0, 0, c.width, 20, SWP_NOZORDER | SWP_SHOWWINDOW);
        button.RepaintNow(); // the paint tells whether the caption was cut
        EXPECT_EQ(button.IsCaptionTruncated(), c.cut) << c.width;
        // The tooltip the button base asks for: the whole button, only while the caption is cut.
        TOOLINFOA tool{};
        EXPECT_EQ(button.OnToolHitTest(CPoint(5, 5), &tool), c.cut ? 0 : -1) << c.width;
        EXPECT_EQ(button.GetToolTipText(), c.cut ? caption : std::string()) << c.width;
    }
    ::DestroyWindow(parent);
}

TEST(Desktop_buttons, TheGroupListsMenuMessagesAndEntriesGoToTheMenuManager) {
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 100, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    CDesktopButton button(3);
    ASSERT_TRUE(button.Create(parent, {}));
    HWND hwnd = button.GetSafeHwnd();
    HMENU list = ::CreatePopupMenu();
    ::AppendMenuA(list, MF_STRING, 1, "&Scavo");
    ::AppendMenuA(list, MF_STRING, 2, "&Getto");
    struct Case {
        unsigned ch;
        LRESULT answer;
    };
    // Left and Right arrive as '%' and '\'': kept for the switch loop. A mnemonic picks its entry.
    for (const Case c : {Case{37, 1}, Case{39, 1}, Case{'g', MAKELRESULT(1, MNC_EXECUTE)},
                         Case{'x', MAKELRESULT(0, MNC_IGNORE)}})
        EXPECT_EQ(
            ::SendMessageA(hwnd, WM_MENUCHAR, MAKEWPARAM(c.ch, MF_POPUP), reinterpret_cast<LPARAM>(list)),
            c.answer)
            << c.ch;
    menu_manager.OnEnterMenuLoop(true);
    ::SendMessageA(hwnd, WM_EXITMENULOOP, TRUE, 0);
    EXPECT_FALSE(menu_manager.IsInMenuLoop()) << "the list's loop ended";
    ::DestroyMenu(list);

    // The list's entries are drawn by the menu manager: each item's icon with its text after it.
    HMENU drawn = ::CreatePopupMenu();
    ASSERT_TRUE(
        context_menu_items::add(drawn, 1, "Scavo delle fondazioni", CIconManager::first_system_icon + 4));
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_DATA | MIIM_FTYPE;
    ASSERT_TRUE(::GetMenuItemInfoA(drawn, 0, TRUE, &info));
    EXPECT_NE(info.fType & MF_OWNERDRAW, 0U);
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 1, 0, 0, info.dwItemData};
    EXPECT_EQ(::SendMessageA(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), TRUE);
    EXPECT_GT(measure.itemWidth, static_cast<UINT>(context_menu_items::icon_size + 60))
        << "room for icon and text";
    EXPECT_GE(measure.itemHeight, static_cast<UINT>(context_menu_items::icon_size));
    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 200, 24};
    HDC dc = page.dc();
    DRAWITEMSTRUCT draw{ODT_MENU,       0, 1, ODA_DRAWENTIRE, ODS_SELECTED, nullptr, dc, RECT{0, 0, 200, 24},
                        info.dwItemData};
    EXPECT_EQ(::SendMessageA(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&draw)), TRUE);
    const COLORREF face = ::GetSysColor(COLOR_HIGHLIGHT);
    const auto differs_in = [&](int from, int to) {
        for (int x = from; x < to; ++x)
            for (int y = 0; y < 24; ++y)
                if (::GetPixel(dc, x, y) != face)
                    return true;
        return false;
    };
    EXPECT_TRUE(differs_in(4, 4 + context_menu_items::icon_size)) << "no icon at the entry's left";
    EXPECT_TRUE(differs_in(30, 120)) << "no text after the icon";
    context_menu_items::reset();
    MEASUREITEMSTRUCT forgotten{ODT_MENU, 0, 1, 0, 0, info.dwItemData};
    EXPECT_EQ(::SendMessageA(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&forgotten)), 0)
        << "an entry of no list is the default's";
    ::DestroyMenu(drawn);
    ::DestroyWindow(parent);
}

TEST(Desktop_buttons, TheExpandPromptReadsALevelOfAtMostTwoDigits) {
    struct Case {
        const char* text;
        bool ok;
        int level;
    };
    const Case cases[] = {{"1", true, 1}, {"12", true, 12}, {" 3 ", true, 3},  {"0", true, 0},
                          {"", false, 0}, {"a", false, 0},  {"123", false, 0}, {"-1", false, 0}};
    for (const Case& c : cases) {
        int level = -7;
        EXPECT_EQ(Expand_to_level_dialog::ParseLevel(CString(c.text), level), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(level, c.level) << c.text;
        }
    }
}

} // namespace
