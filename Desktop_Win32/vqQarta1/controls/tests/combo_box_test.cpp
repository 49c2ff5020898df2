// The value combo: its face size, the "<none>" row arithmetic, entries added and removed, and a real
// drop-down picked with the mouse.
#include "controls/Combo_box_base.h"

#include "controls/tests/popup_input.h"
#include "win32/input_injection.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

using Combo_box_list = Combo_box_base::Combo_box_list;

namespace {

class ComboTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 320, 240, nullptr, nullptr));
        ASSERT_TRUE(combo.Create(0, RECT{10, 10, 40, 20}, &host, 7));
        for (const char* v : {"Scavi", "Getti", "Finiture"})
            combo.InsertItem(variant(v));
    }
    void TearDown() override {
        forget_popup_input();
        combo.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
    }
    // Screen point of list row `row`, the list open under the face.
    POINT row_point(int row) {
        RECT face{};
        ::GetWindowRect(combo.m_hWnd, &face);
        return POINT{face.left + 30, face.bottom + 1 + row * 16 + 8};
    }
    CWnd host;
    Combo_box_sys combo;
};

TEST_F(ComboTest, FaceIsTwentyHighAndAtLeastFiftyWide) {
    RECT r{};
    ::GetWindowRect(combo.m_hWnd, &r);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(r.right - r.left, 50);
}

TEST_F(ComboTest, NoneRowShiftsRowsByOne) {
    struct Case {
        const char* name;
        bool none;
        int y_row;
        int index;
    } const cases[] = {
        {"<none> is index -1", true, 0, -1},
        {"first value under <none>", true, 1, 0},
        {"third value under <none>", true, 3, 2},
        {"below the last row: nothing", true, 4, -2},
        {"without <none> row 0 is index 0", false, 0, 0},
        {"without <none> no fourth row", false, 3, -2},
    };
    Combo_box_list list(combo);
    for (const Case& c : cases) {
        combo.SetNoneEntry(c.none);
        EXPECT_EQ(list.index_at(POINT{20, c.y_row * list.row_height() + 3}), c.index) << c.name;
    }
    combo.SetNoneEntry(true);
    EXPECT_EQ(combo.GetRowText(0), "<none>");
    EXPECT_EQ(combo.GetRowText(3), "Finiture");
}

TEST_F(ComboTest, CurrentEntryRules) {
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_EQ(combo.GetItemText(combo.GetCurSel()), "<none>");
    EXPECT_TRUE(combo.GetCurSelValue().IsEmpty());
    combo.SetCurSel(-2);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetNoneEntry(false);
    EXPECT_EQ(combo.GetCurSel(), 0) << "without a <none> row something is chosen";
    combo.SetCurSel(2);
    EXPECT_EQ(combo.GetCurSelValue().ToString(), vq_string("Finiture"));
}

TEST_F(ComboTest, EntriesAreBoundsChecked) {
    EXPECT_FALSE(combo.RemoveItem(3));
    EXPECT_FALSE(combo.RemoveItem(-1));
    EXPECT_EQ(combo.GetItemCount(), 3);
    combo.InsertItem(variant("Inizio"), 0);
    combo.InsertItem(variant("Fine"), 99);
    EXPECT_EQ(combo.GetItemText(0), "Inizio");
    EXPECT_EQ(combo.GetItemText(4), "Fine");
    EXPECT_TRUE(combo.RemoveItem(1));
    EXPECT_EQ(combo.GetItemText(1), "Getti");
    EXPECT_EQ(combo.Clear(), 0);
    EXPECT_EQ(combo.GetItemCount(), 0);
    EXPECT_EQ(combo.Clear(), -1);
    EXPECT_TRUE(combo.BlocksDropDown());
}

TEST_F(ComboTest, ClickingARowOfTheDroppedListPicksIt) {
    when_open([this] {
        const POINT p = row_point(3);
        win32::inject_click(p.x, p.y);
    });
    RECT face{};
    ::GetWindowRect(combo.m_hWnd, &face);
    win32::inject_click(face.left + 5, face.top + 5);
    win32::pump_messages();
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_FALSE(combo.IsDroppedDown());
    // <none> picks -1; a press outside the list keeps the entry.
    when_open([this] {
        const POINT p = row_point(0);
        win32::inject_click(p.x, p.y);
    });
    EXPECT_EQ(combo.DropDown(), -1);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetCurSel(1);
    when_open([] { win32::inject_click(300, 200); });
    EXPECT_EQ(combo.DropDown(), -2);
    EXPECT_EQ(combo.GetCurSel(), 1);
}

// The list's pick reaches the combo as its close-up message: the entry becomes current and the combo is
// closed; -2 (the face clicked again) keeps the entry.
TEST_F(ComboTest, TheCloseUpMessageTakesThePick) {
    combo.SendMessage(Combo_box_base::message_close_up, 0, 2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_FALSE(combo.IsDroppedDown());
    combo.SendMessage(Combo_box_base::message_close_up, 0, -2);
    EXPECT_EQ(combo.GetCurSel(), 2);
    EXPECT_EQ(::GetFocus(), combo.m_hWnd) << "the focus comes back to the combo";
}

TEST_F(ComboTest, AnEmptyComboDoesNotOpen) {
    combo.Clear();
    RECT face{};
    ::GetWindowRect(combo.m_hWnd, &face);
    win32::inject_click(face.left + 5, face.top + 5);
    win32::pump_messages();
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(::GetFocus(), combo.m_hWnd);
}

TEST_F(ComboTest, PicturesOfFaceAndList) {
    combo.SetCurSel(1);
    win32::pump_messages();
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto dir = out ? std::filesystem::path(out) : std::filesystem::temp_directory_path();
    EXPECT_TRUE(win32::save_window_png(combo.m_hWnd, (dir / "combo_face.png").c_str()));
    bool saved = false;
    when_open([&] {
        HWND list = ::FindWindowA("ComboBoxList", nullptr);
        win32::pump_messages();
        saved = list != nullptr && win32::save_window_png(list, (dir / "combo_list.png").c_str());
        win32::inject_key(VK_ESCAPE, true);
    });
    EXPECT_EQ(combo.DropDown(), -2);
    EXPECT_TRUE(saved);
}

} // namespace
