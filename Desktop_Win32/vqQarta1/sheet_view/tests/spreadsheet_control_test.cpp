#include "sheet_view/Spreadsheet_control_window.h"

#include "sheet_view/Spreadsheet_frame.h"

#include "win32/input_injection.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

class Spreadsheet_control : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "Spreadsheet_control_test_parent";
        ::RegisterClassA(&wc);
        parent = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        ::DestroyWindow(parent);
        win32::pump_messages();
    }
    HWND parent{};
};

// The class is a plain one, registered once: the default procedure, no erasing brush of its own; its
// windows are taken over by what makes them.
TEST_F(Spreadsheet_control, its_class_is_registered_once_as_a_plain_one) {
    ASSERT_TRUE(Spreadsheet_control_window::register_class());
    EXPECT_TRUE(Spreadsheet_control_window::register_class()) << "a second registration failed";
    WNDCLASSA wc{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, "SpreadsheetWndClass", &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    EXPECT_EQ(wc.lpfnWndProc, &::DefWindowProcA);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wc.hbrBackground), 15u);
}

TEST(Spreadsheet_control_moves, repeated_moves_at_one_point_pass_once) {
    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}));
    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}))
        << "the first repeat passes";
    EXPECT_TRUE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}));
    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({8, 7}));
}

// Another window asks a sheet's window whether it has the keyboard with a command of notification
// 9490; only the sheet with the focus says yes.
TEST_F(Spreadsheet_control, a_focus_question_is_answered_by_the_window_with_the_focus_only) {
    Spreadsheet_frame first, second;
    ASSERT_TRUE(first.CreateFrame(CWnd::FromHandle(parent), RECT{10, 10, 210, 110}, 77));
    ASSERT_TRUE(second.CreateFrame(CWnd::FromHandle(parent), RECT{10, 120, 210, 190}, 78));
    const HWND sheets[] = {first.GetSafeHwnd(), second.GetSafeHwnd()};
    const WPARAM question = MAKEWPARAM(0, Spreadsheet_control_window::focus_question);
    for (const HWND focused : sheets) {
        ::SetFocus(focused);
        ASSERT_EQ(::GetFocus(), focused);
        for (const HWND asked : sheets)
            EXPECT_EQ(::SendMessageA(asked, WM_COMMAND, question, 0), asked == focused ? 1 : 0);
    }
    first.DestroyWindow();
    second.DestroyWindow();
}

TEST(Spreadsheet_control_menu, entries_become_a_popup_menu_with_submenus) {
    const std::vector<Sheet_menu_entry> entries = {
        {Sheet_menu_entry::item, "Copia", 1039},       {Sheet_menu_entry::separator, {}, 0},
        {Sheet_menu_entry::submenu_begin, "Table", 0}, {Sheet_menu_entry::item, "Setup", 1025},
        {Sheet_menu_entry::submenu_end, {}, 0},
    };
    HMENU menu = Spreadsheet_control_window::make_menu(entries);
    ASSERT_EQ(::GetMenuItemCount(menu), 3);
    HMENU sub = ::GetSubMenu(menu, 2);
    ASSERT_NE(sub, nullptr);
    char text[32] = {};
    ::GetMenuStringA(sub, 0, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "Setup");
    ::DestroyMenu(menu);

    // Separators stand only between entries: leading, trailing and doubled ones go.
    using E = Sheet_menu_entry;
    const std::vector<Sheet_menu_entry> loose = {
        {E::separator, {}, 0},   {E::item, "Copia", 1039},   {E::separator, {}, 0},
        {E::separator, {}, 0},   {E::item, "Incolla", 1040}, {E::submenu_begin, "Table", 0},
        {E::separator, {}, 0},   {E::item, "Setup", 1025},   {E::separator, {}, 0},
        {E::submenu_end, {}, 0}, {E::separator, {}, 0},
    };
    menu = Spreadsheet_control_window::make_menu(loose);
    ASSERT_EQ(::GetMenuItemCount(menu), 4) << "Copia, a separator, Incolla, Table";
    EXPECT_NE(::GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    EXPECT_EQ(::GetMenuItemCount(::GetSubMenu(menu, 3)), 1);
    ::DestroyMenu(menu);
}

} // namespace
