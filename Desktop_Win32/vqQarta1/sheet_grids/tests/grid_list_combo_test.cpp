// The grid-list combo: closed, only its arrow takes a click; open, its list of up to ten rows lies one
// pixel under the field as a grid over the item sheet; clicks and keys choose; items are found,
// selected by value and deleted.
#include "sheet_grids/vcComboBox_old.h"

#include "figura/Common_wnd.h"
#include "win32/input_injection.h"
#include "win32/tests/pictures.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using vcComboBox_list = vcComboBox_old::vcComboBox_list;

HWND make_window(const RECT& r) {
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "VQGridListHostTest";
        ::RegisterClassA(&wc);
        registered = true;
    }
    return ::CreateWindowExA(0, "VQGridListHostTest", "", WS_POPUP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
}

TEST(GridListCombo, OpensItsListUnderTheFieldAndKeepsItsSelection) {
    Common_wnd host;
    host.Attach(make_window(RECT{0, 0, 300, 400}));
    ::ShowWindow(host.GetSafeHwnd(), SW_SHOWNA);
    vcComboBox_old combo(&host, 1, RECT{10, 10, 160, 31}, 1);
    ASSERT_TRUE(combo.is_closed());
    for (int i = 1; i <= 25; ++i)
        combo.add_item(variant(("Item " + std::to_string(i)).c_str()));
    // Closed, only the arrow takes a click; open, the whole list.
    EXPECT_FALSE(combo.hit_test(50, 20)) << "the field of a closed combo";
    EXPECT_TRUE(combo.hit_test(150, 20)) << "its arrow";
    combo.select(2);
    combo.open();
    EXPECT_FALSE(combo.is_closed());
    EXPECT_TRUE(combo.hit_test(50, 20));
    EXPECT_TRUE(combo.hit_test(50, 200));
    EXPECT_FALSE(combo.hit_test(50, 260)) << "below the ten rows shown";
    HWND list = combo.get_list().GetSafeHwnd();
    ASSERT_NE(list, nullptr);
    const auto shown = [list] { return (::GetWindowLongPtrA(list, GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_TRUE(shown());
    RECT r{};
    ::GetWindowRect(list, &r);
    ::MapWindowPoints(nullptr, host.GetSafeHwnd(), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 32) << "one pixel under the field";
    EXPECT_EQ(r.bottom - r.top, 10 * vcComboBox_list::row_height + 1) << "ten rows of twenty-five";
    EXPECT_TRUE(::GetWindowLongPtrA(list, GWL_STYLE) & WS_VSCROLL);
    EXPECT_EQ(combo.get_list().get_current_row(), 3) << "the selection is the list's current row";
    EXPECT_EQ(combo.get_list().GetSpreadsheet(), combo.get_sheet())
        << "the list is a grid over the item sheet";
    ::UpdateWindow(list);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto png =
        (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "grid_list.png";
    EXPECT_TRUE(win32::save_window_png(list, png.string().c_str()));

    // A click on a row selects it and closes the list.
    ::SendMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 4 * vcComboBox_list::row_height + 5));
    EXPECT_TRUE(combo.is_closed());
    EXPECT_FALSE(shown());
    EXPECT_EQ(combo.get_selected(), 4);
    EXPECT_STREQ(combo.get_shown_text().c_str(), "Item 5");

    // Keys: Down moves, Enter chooses; Escape closes without a choice.
    combo.open();
    ::SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(combo.is_closed());
    EXPECT_STREQ(combo.get_shown_text().c_str(), "Item 6");
    combo.open();
    ::SendMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
    ::SendMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_TRUE(combo.is_closed());
    EXPECT_STREQ(combo.get_shown_text().c_str(), "Item 6");

    struct Case {
        const char* text;
        long row;
    } const finds[] = {{"Item 7", 7}, {"Item 25", 25}, {"Item", 0}, {"", 0}};
    for (const Case& c : finds)
        EXPECT_EQ(combo.find_item(vq_string(c.text)), c.row) << c.text;
    combo.set_value(variant("Item 9"));
    EXPECT_EQ(combo.get_selected(), 8);
    EXPECT_STREQ(combo.get_item_text(26).c_str(), "");

    // Deleting keeps the first row selected while rows remain; the last one leaves none.
    combo.delete_item(0);
    EXPECT_EQ(combo.get_selected(), 0);
    EXPECT_STREQ(combo.get_shown_text().c_str(), "Item 2");
    combo.clear();
    combo.add_item(variant("Only"));
    combo.select(0);
    combo.delete_item(0);
    EXPECT_EQ(combo.get_selected(), -1);
    EXPECT_EQ(combo.get_count(), 0);
    EXPECT_STREQ(combo.get_shown_text().c_str(), "");
    ::DestroyWindow(host.Detach());
}

} // namespace
