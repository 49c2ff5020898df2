#include "sheet_view/Spreadsheet_control_window.h"

#include "sheet_view/Spreadsheet_frame.h"

#include "win32/gdi_scoped.h"
#include "win32/input_injection.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

namespace {

struct Sheet_client : Spreadsheet_control_client {
    int paints = 0;
    std::vector<std::pair<int, int>> scrolls; // bar, units
    std::vector<int> commands;
    bool takes_right_click = false;
    Hit hit{17, 2, 5};
    void paint_table(HDC buffer, const RECT& client, const RECT&) override {
        ++paints;
        win32::fill_solid(buffer, client, RGB(255, 0, 0));
    }
    bool on_message(UINT msg, WPARAM, LPARAM) override { return msg == WM_RBUTTONDOWN && takes_right_click; }
    Hit hit_test(POINT) override { return hit; }
    Sheet_context_menu::Request menu_request(const Hit&) override { return {}; }
    void on_menu_command(int id, const Hit& h) override {
        commands.push_back(id);
        EXPECT_EQ(h.column, hit.column) << "the command knows the cell of its menu";
    }
    int wheel_scroll_bar(POINT, const Hit& h) override {
        return h.area == 0x10000 ? 0 : Spreadsheet_control_window::default_scroll_bar;
    }
    void scroll_bar_by(int bar, int units) override { scrolls.push_back({bar, units}); }
};

class Spreadsheet_control : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "Spreadsheet_control_test_parent";
        ::RegisterClassA(&wc);
        parent = ::CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                                   nullptr, nullptr, nullptr);
        control = Spreadsheet_control_window::create(parent, {10, 10, 210, 110}, 77, client);
        ASSERT_NE(control, nullptr);
    }
    void TearDown() override {
        ::DestroyWindow(parent);
        win32::pump_messages();
    }
    HWND parent{}, control{};
    Sheet_client client;
};

TEST_F(Spreadsheet_control, paints_through_its_back_buffer) {
    char name[64] = {};
    ::GetClassNameA(control, name, sizeof name);
    EXPECT_STREQ(name, "SpreadsheetWndClass");
    // The class is a plain one: the default procedure, no erasing brush of its own; the window is
    // taken over by what makes it.
    WNDCLASSA wc{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, "SpreadsheetWndClass", &wc));
    EXPECT_EQ(wc.style, 0x400Bu);
    EXPECT_EQ(wc.lpfnWndProc, &::DefWindowProcA);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wc.hbrBackground), 15u);
    EXPECT_NE(::GetWindowLongA(control, GWL_EXSTYLE) & WS_EX_COMPOSITED, 0);
    ::InvalidateRect(control, nullptr, TRUE);
    ::UpdateWindow(control);
    win32::pump_messages();
    EXPECT_GE(client.paints, 1);
    Spreadsheet_control_window* w = Spreadsheet_control_window::from_window(control);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->back_buffer(), nullptr);
    EXPECT_EQ(::GetPixel(w->back_buffer(), 100, 50), RGB(255, 0, 0));
    HDC dc = ::GetDC(control);
    EXPECT_EQ(::GetPixel(dc, 100, 50), RGB(255, 0, 0)) << "the buffer reached the window";
    ::ReleaseDC(control, dc);
    EXPECT_EQ(::SendMessageA(control, WM_ERASEBKGND, 0, 0), 1) << "nothing is erased under the buffer";
    EXPECT_EQ(::SendMessageA(control, WM_GETDLGCODE, 0, 0), 0x1002087);
}

TEST_F(Spreadsheet_control, right_click_opens_the_areas_menu_and_runs_the_command) {
    std::vector<std::string> shown;
    Spreadsheet_control_window::from_window(control)->set_menu_tracker([&](HMENU menu, POINT, HWND) {
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            char text[64] = {};
            ::GetMenuStringA(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            shown.push_back(text);
        }
        return Sheet_context_menu::cmd_incremental_search;
    });
    ::SendMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    win32::pump_messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front(), "Espandi / riduci") << "a body cell without item commands";
    EXPECT_EQ(client.commands, std::vector<int>{Sheet_context_menu::cmd_incremental_search});
    EXPECT_EQ(::GetCapture(), nullptr);

    shown.clear();
    client.takes_right_click = true;
    ::SendMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    EXPECT_TRUE(shown.empty()) << "a press the sheet took opens no menu";
    client.takes_right_click = false;
    client.hit.area = 0x10000;
    ::SendMessageA(control, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    EXPECT_TRUE(shown.empty()) << "an embedded graphic has no menu";
}

TEST_F(Spreadsheet_control, shift_wheel_scrolls_across_and_repeated_moves_pass_once) {
    POINT at{50, 50};
    ::ClientToScreen(control, &at);
    const LPARAM where = MAKELPARAM(at.x, at.y);
    ::SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), where);
    ::SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 120), where);
    ::SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(0, 120), where);
    client.hit.area = 0x10000;
    ::SendMessageA(control, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, 120), where);
    EXPECT_EQ(client.scrolls, (std::vector<std::pair<int, int>>{{202020, 700}, {202020, -700}}));

    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}));
    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}))
        << "the first repeat passes";
    EXPECT_TRUE(Spreadsheet_control_window::swallow_repeated_mouse_move({7, 7}));
    EXPECT_FALSE(Spreadsheet_control_window::swallow_repeated_mouse_move({8, 7}));
}

// Another window asks a sheet's window whether it has the keyboard with a command of notification
// 9490; the control's window and a frame's both answer.
TEST_F(Spreadsheet_control, a_focus_question_is_answered_by_the_window_with_the_focus_only) {
    Spreadsheet_frame frame;
    ASSERT_TRUE(frame.CreateFrame(CWnd::FromHandle(parent), RECT{10, 120, 210, 190}, 78));
    const HWND sheets[] = {control, frame.GetSafeHwnd()};
    const WPARAM question = MAKEWPARAM(0, Spreadsheet_control_window::focus_question);
    for (const HWND focused : sheets) {
        ::SetFocus(focused);
        ASSERT_EQ(::GetFocus(), focused);
        for (const HWND asked : sheets)
            EXPECT_EQ(::SendMessageA(asked, WM_COMMAND, question, 0), asked == focused ? 1 : 0);
    }
    frame.DestroyWindow();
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
