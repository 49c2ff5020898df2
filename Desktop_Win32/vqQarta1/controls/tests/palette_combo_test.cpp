// The palette combo: its one palette cell follows the control's item, read on the first activation and
// on every state refresh, and is painted in the bound colour.
#include "controls/CPaletteCombo.h"

#include "controls/tests/served_item_fixture.h"
#include "entity_grids/entity_cells.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class PaletteComboTest : public Served_item_fixture<> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(serve_on_page("form", 0, 0, 200, 60, 0x0000FF));
        combo.link(&server, 0, 0);
        combo.SetPaletteExpression("self.Duration", "");
        ASSERT_TRUE(combo.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 150, 32}, &host, 9));
    }
    void TearDown() override {
        combo.DestroyWindow();
        Served_item_fixture<>::TearDown();
    }
    void set_colour(long c) {
        item->set_property(thread, duration, variant(c));
        thread->commit_transaction();
    }
    COLORREF shown() const { return combo.GetPaletteItem()->GetColorValue(); }

    CPaletteCombo combo;
};

TEST_F(PaletteComboTest, OnlyTheFirstActivationReadsTheCellAndEveryRefreshDoes) {
    EXPECT_EQ(shown(), 0xFFFFFFu); // white until it is read
    combo.Activate();
    EXPECT_TRUE(combo.WasUpdatedOnce());
    EXPECT_EQ(shown(), RGB(255, 0, 0));
    set_colour(RGB(0, 255, 0));
    combo.Deactivate(false);
    combo.Activate();
    EXPECT_EQ(shown(), RGB(255, 0, 0));
    combo.Run(CVQGridControl::run_redraw);
    EXPECT_EQ(shown(), RGB(0, 255, 0));
    EXPECT_EQ(combo.GetPaletteItem()->GetRowItem(), item);
}

TEST_F(PaletteComboTest, PictureShowsTheBoundColour) {
    set_colour(RGB(0, 0, 255));
    combo.Activate();
    host.UpdateWindow();
    win32::pump_messages();
    const std::string path = ctltest::png_out_path("palette_combo.png");
    ASSERT_TRUE(win32::save_window_png(host.m_hWnd, path.c_str()));
    ctltest::Picture pic(path);
    ASSERT_TRUE(pic.ok());
    bool blue = false;
    for (int x = 12; x < 100; ++x)
        blue |= pic.at(x, 21) == RGB(0, 0, 255);
    EXPECT_TRUE(blue);
}

} // namespace

namespace {

TEST_F(PaletteComboTest, TheTipIsTheTextOfItsExpressionOnTheItem) {
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), nullptr), -1) << "no expression, no tip";
    combo.SetTooltipExpression("self.Name");
    TOOLINFOA info{};
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), &info), 5);
    EXPECT_STREQ(info.lpszText, "A");
    EXPECT_EQ(info.hwnd, combo.m_hWnd);
    combo.SetTooltipExpression("\"\"");
    EXPECT_EQ(combo.OnToolHitTest(CPoint(5, 5), &info), -1) << "an empty text shows no tip";
}

} // namespace
