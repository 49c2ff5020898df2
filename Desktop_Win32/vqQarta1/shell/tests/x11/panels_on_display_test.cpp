// A panel dragged with the mouse on a real X server, with and without a window manager: taken by its
// caption at the frame's left edge and let go at the right edge, halfway down, it docks there at the top.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using namespace x11test;

class PanelsOnDisplay : public Demo_on_display {
protected:
    PanelsOnDisplay() : Demo_on_display(VQ_PANEL_DRAG_DEMO, "panels") {}

    // The frame once its title names the place.
    std::optional<Top_window> wait_placed(const std::string& where) const {
        return wait_window([&](const Top_window& w) { return w.title.find(where) != std::string::npos; });
    }
    // The caption point the title names after "at ".
    static bool caption_of(const Top_window& w, int& x, int& y) {
        const std::size_t at = w.title.find(" at ");
        return at != std::string::npos && std::sscanf(w.title.c_str() + at + 4, "%d,%d", &x, &y) == 2;
    }
};

TEST_P(PanelsOnDisplay, APanelDraggedToTheRightEdgeDocksThere) {
    start_demo();
    const std::optional<Top_window> left = wait_placed("docked left");
    ASSERT_TRUE(left) << "the panel did not dock at the left";
    ASSERT_TRUE(wait_painted(*left));
    shot("01-docked-left");
    int x = 0, y = 0;
    ASSERT_TRUE(caption_of(*left, x, y)) << left->title;

    m_input->drag(x, y, left->client.right() - 10, left->client.y + left->client.h / 2);
    const std::optional<Top_window> right = wait_placed("docked right");
    shot("02-dragged-right");
    ASSERT_TRUE(right) << "the dragged panel did not dock at the right edge";
    int rx = 0, ry = 0;
    ASSERT_TRUE(caption_of(*right, rx, ry));
    EXPECT_GT(rx, left->client.x + left->client.w / 2) << "the panel lies in the frame's right half";
    // Let go halfway down, it still starts at the top of its dock bar, as it did on the left.
    EXPECT_NEAR(ry, y, 2) << "the panel kept the height at which it was let go";
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, PanelsOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
