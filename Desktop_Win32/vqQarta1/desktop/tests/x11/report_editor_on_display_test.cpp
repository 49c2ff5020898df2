// The report editor on a real X server: a person clicks a cell to make it current and a rectangle to
// select it, drags a band across two cells, and walks the shapes with Tab from one cell to the one
// below. With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class ReportEditorOnDisplay : public Demo_on_display {
protected:
    ReportEditorOnDisplay() : Demo_on_display(VQ_REPORT_EDITOR_DEMO, "report-editor") {}

    // Whether a dark pixel (a selection handle) lies just outside the corner the title names.
    bool handle_at(const Top_window& w, const std::string& corner) {
        const auto [x, y] = point_in_title(w, corner);
        for (unsigned long pixel : screen_pixels(m_session->display(), Box{x - 3, y - 3, 2, 2}))
            if (((pixel >> 16) & 0xFF) < 0x60 && ((pixel >> 8) & 0xFF) < 0x60 && (pixel & 0xFF) < 0x60)
                return true;
        return false;
    }
};

TEST_P(ReportEditorOnDisplay, AClickABandAndTabSelectAcrossTheCells) {
    start_demo();
    auto w = wait_title("report | sel - - / - - | current -1,-1");
    ASSERT_TRUE(w) << "the demo did not show";
    ASSERT_TRUE(wait_painted(*w, 6));
    shot("01-shown");
    EXPECT_FALSE(handle_at(*w, "corner11L"));

    // A first click makes the cell current, the next selects the rectangle under it.
    click_at(*w, "empty11");
    w = wait_title("report | sel - - / - - | current 1,1");
    ASSERT_TRUE(w) << "the click did not make the cell current";
    click_at(*w, "s11L");
    w = wait_title("report | sel L - / - - | current 1,1");
    ASSERT_TRUE(w) << "the second click did not select the rectangle";
    EXPECT_TRUE(wait_until([&] { return handle_at(*w, "corner11L"); })) << "the selection shows no handles";
    shot("02-selected");

    // A band from an empty place of the first cell into the second.
    const auto [fx, fy] = point_in_title(*w, "bandfrom");
    const auto [tx, ty] = point_in_title(*w, "bandto");
    m_input->drag(fx, fy, tx, ty);
    w = wait_title("report | sel R L / - - | current 2,1");
    ASSERT_TRUE(w) << "the band did not select across the cells";
    EXPECT_TRUE(wait_until([&] { return !handle_at(*w, "corner11L"); }))
        << "the band's press cleared the rest";
    shot("03-band");

    // Tab walks the current cell's shapes, then goes down to the cell below.
    m_input->key("Tab");
    w = wait_title("report | sel R R / - -");
    ASSERT_TRUE(w) << "Tab did not move to the next rectangle";
    m_input->key("Tab");
    w = wait_title("report | sel R - / - L");
    ASSERT_TRUE(w) << "Tab did not go on to the cell below";
    shot("04-tab");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, ReportEditorOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
