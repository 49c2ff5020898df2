// Scrolling an entity grid over a super port that lists a window onto a longer tree, with the grid's
// own scroll bar on a real X server: the arrow, the track and the thumb dragged to the end, past the
// port's first window. With and without a window manager.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace x11test;

class SuperPortScrollOnDisplay : public Demo_on_display {
protected:
    SuperPortScrollOnDisplay() : Demo_on_display(VQ_SUPER_PORT_SCROLL_DEMO, "super-port-scroll") {}

    // The number of the activity on top ("R07" is 7) and the bar's position, as the title tells them.
    struct Place {
        int top = -1;
        int pos = -1;
    };
    static Place place_of(const Top_window& w) {
        Place p;
        const auto top = w.title.find("| top R");
        const auto pos = w.title.find("| pos ");
        if (top != std::string::npos && pos != std::string::npos) {
            p.top = std::atoi(w.title.c_str() + top + 7);
            p.pos = std::atoi(w.title.c_str() + pos + 6);
        }
        return p;
    }
    // The demo's window once the top row is the one the bar's position names, past `after`.
    std::optional<Top_window> wait_scrolled_past(int after) const {
        return wait_window([&](const Top_window& w) {
            const Place p = place_of(w);
            return w.title.rfind("super port scroll demo", 0) == 0 && p.pos > after && p.top == p.pos + 1;
        });
    }
};

TEST_P(SuperPortScrollOnDisplay, TheScrollBarMovesTheRowsOverTheWholeTree) {
    start_demo();
    const auto host = wait_title("super port scroll demo", "| top R01 | pos 0 |");
    ASSERT_TRUE(host) << "the demo window did not show";
    ASSERT_TRUE(wait_painted(*host, 3));
    shot("01-top");

    click_at(*host, "down");
    const auto line = wait_title("super port scroll demo", "| top R02 | pos 1 |");
    ASSERT_TRUE(line) << "the down arrow scrolled no line";

    click_at(*line, "track");
    const auto page = wait_scrolled_past(2);
    ASSERT_TRUE(page) << "the track scrolled no page";
    shot("02-page");

    const auto [tx, ty] = point_in_title(*page, "thumb");
    const auto [bx, by] = point_in_title(*page, "bottom");
    ASSERT_GE(tx, 0) << page->title;
    m_input->drag(tx, ty, bx, by + 40);
    const auto end = wait_scrolled_past(20);
    shot("03-end");
    ASSERT_TRUE(end) << "the thumb dragged to the end did not bring the last rows";
    EXPECT_GT(place_of(*end).top, 12) << "rows past the port's first window: " << end->title;
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, SuperPortScrollOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
