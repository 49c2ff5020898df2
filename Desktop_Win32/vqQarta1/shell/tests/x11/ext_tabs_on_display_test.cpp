// The tabs of a sheet that keeps statistics, on a real X server, with and without a window manager: a
// click on the active tab's close box hides its page and brings the menu tab; a click on the menu tab
// lists every page, and choosing the hidden one shows it again.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace x11test;

class ExtTabsOnDisplay : public Demo_on_display {
protected:
    ExtTabsOnDisplay() : Demo_on_display(VQ_EXT_TABS_DEMO, "ext-tabs") {}

    std::optional<Top_window> wait_tabs(const std::string& state) const {
        return wait_window([&](const Top_window& w) { return w.title.rfind(state, 0) == 0; });
    }
    // The screen point the title names after "<what> ".
    static bool point_of(const Top_window& w, const std::string& what, int& x, int& y) {
        const std::size_t at = w.title.find("| " + what + " ");
        return at != std::string::npos &&
               std::sscanf(w.title.c_str() + at + what.size() + 3, "%d,%d", &x, &y) == 2;
    }
};

TEST_P(ExtTabsOnDisplay, TheCloseBoxHidesAPageAndTheMenuTabBringsItBack) {
    start_demo();
    auto w = wait_tabs("shown 1,2,3 | active 1 | close ");
    ASSERT_TRUE(w) << "the three tabs did not show";
    ASSERT_TRUE(wait_painted(*w));
    shot("01-three-tabs");
    int x = 0, y = 0;
    ASSERT_TRUE(point_of(*w, "close", x, y)) << w->title;

    m_input->click(x, y);
    w = wait_tabs("shown 2,3 | active 2 | close ");
    ASSERT_TRUE(w) << "the close box did not hide the active page";
    ASSERT_TRUE(wait_painted(*w));
    shot("02-closed");
    ASSERT_TRUE(point_of(*w, "menu", x, y)) << "no menu tab: " << w->title;

    // The menu lists the three pages; the first is the hidden one. The click itself chooses nothing.
    m_input->click(x, y);
    wait_until([] { return false; }, 400ms);
    shot("03-menu");
    ASSERT_TRUE(wait_tabs("shown 2,3 | active 2 | close ")) << "the click on the menu tab chose a page";
    m_input->key("Down");
    m_input->key("Return");
    w = wait_tabs("shown 1,2,3 | active 1 | close ");
    shot("04-back");
    ASSERT_TRUE(w) << "the hidden page did not come back";
    EXPECT_EQ(w->title.find("| menu "), std::string::npos) << "every page shows: no menu tab";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, ExtTabsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
