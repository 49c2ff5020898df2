// The spreadsheet grid and the open-combo popup on a real X server: a person double-clicks a cell,
// types and presses Enter, and the sheet takes the text; a click on the combo field opens the popup
// below it, a click on a row chooses that activity, and Escape leaves the popup without a choice.
// With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class SheetGridsOnDisplay : public Demo_on_display {
protected:
    SheetGridsOnDisplay() : Demo_on_display(VQ_SHEET_GRIDS_DEMO, "sheet-grids") {}

    std::optional<Top_window> wait_popup(const Top_window& host) const {
        return wait_window([&](const Top_window& w) { return w.id != host.id && w.client.h > 100; });
    }
    void double_click_at(const Top_window& w, const std::string& what) {
        const auto [x, y] = point_in_title(w, what);
        ASSERT_GE(x, 0) << what << " is not in the title: " << w.title;
        m_input->double_click(x, y);
    }
};

TEST_P(SheetGridsOnDisplay, ACellEditedInPlaceGoesIntoTheSheet) {
    start_demo();
    const auto host = wait_title("sheet grids demo | b2 ");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host, 4));
    shot("01-grid");
    double_click_at(*host, "b2");
    m_input->type("5");
    wait_ready(); // the edit window paints its text
    shot("02-editing");
    m_input->key("Return");
    EXPECT_TRUE(wait_title("B2=205")) << "the edited text did not reach the sheet";
    shot("03-edited");
}

TEST_P(SheetGridsOnDisplay, TheOpenComboPopupChoosesARowOrIsLeft) {
    start_demo();
    const auto host = wait_title("sheet grids demo | b2 ");
    ASSERT_TRUE(host);
    ASSERT_TRUE(wait_painted(*host, 4));
    click_at(*host, "combo");
    auto popup = wait_popup(*host);
    ASSERT_TRUE(popup) << "no open-combo popup";
    ASSERT_TRUE(wait_painted(*popup));
    shot("04-open-combo");
    EXPECT_GT(popup->client.y, point_in_title(*host, "combo").second) << "the popup drops below the field";
    m_input->key("Escape");
    const auto left = wait_title("cancelled");
    ASSERT_TRUE(left) << "Escape did not leave the popup";

    click_at(*left, "combo");
    popup = wait_popup(*host);
    ASSERT_TRUE(popup);
    ASSERT_TRUE(wait_painted(*popup));
    const auto running = wait_title("popup | row ");
    ASSERT_TRUE(running);
    const auto [row_x, row_y] = point_in_title(*running, "row");
    m_input->move(row_x, row_y);
    shot("05-hot-tracked");
    m_input->click(row_x, row_y);
    EXPECT_TRUE(wait_title("chosen A2")) << "a click on the second row did not choose it";
    shot("06-chosen");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, SheetGridsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
