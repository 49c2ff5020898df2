// The manipulator's press loop for a window that forwards its messages: when a press selects and
// clicks, when it waits for its release, and when it drags.
#include "figura/Mouse_manipulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class Recording_manipulator : public Mouse_manipulator {
public:
    Recording_manipulator() : Mouse_manipulator(7) {}
    bool on_select(Mouse_manipulator_data& d) override {
        calls.push_back("select " + std::to_string(d.select_flags));
        return true;
    }
    bool on_click(Mouse_manipulator_data&) override {
        calls.push_back("click");
        return click_result;
    }
    bool on_drag(Mouse_manipulator_data& d) override {
        calls.push_back("drag " + std::to_string(d.point.x));
        return stop_drag;
    }
    std::vector<std::string> calls;
    bool click_result = true;
    bool stop_drag = false;
};

Mouse_manipulator_data press_at(POINT at, std::uint32_t hit_flags, std::uint8_t keys) {
    Mouse_manipulator_data d;
    d.press = at;
    d.hit_flags = hit_flags;
    d.keys = static_cast<std::uint8_t>(press_left_button | keys);
    return d;
}

} // namespace

TEST(MousePressLoop, APressSelectsThenClicksAtOnceWithTheFlagsOfItsModifiers) {
    struct Case {
        const char* what;
        std::uint8_t keys;
        const char* select;
    };
    const Case cases[] = {
        {"no modifier", 0, "select 0"},
        {"Shift extends", press_shift, "select 1"},
        {"Ctrl toggles", press_ctrl, "select 2"},
        {"both", press_shift | press_ctrl, "select 3"},
        {"Alt sets no flag of its own", press_alt, "select 0"},
    };
    for (const Case& c : cases) {
        Recording_manipulator m;
        Mouse_manipulator_data d = press_at(POINT{10, 10}, 0, c.keys);
        EXPECT_EQ(m.on_l_button_down_pressed(d), 1) << c.what;
        EXPECT_EQ(m.calls, (std::vector<std::string>{c.select, "click"})) << c.what;
        EXPECT_TRUE(m.is_pressed()) << c.what;
        EXPECT_FALSE(m.on_pressed_button_up(POINT{10, 10})) << "the click was made: " << c.what;
        EXPECT_FALSE(m.is_pressed()) << c.what;
    }
}

TEST(MousePressLoop, AZoneThatDragsWaitsForTheReleaseOrAMoveBeyondTheThreshold) {
    Recording_manipulator m;
    Mouse_manipulator_data d = press_at(POINT{50, 5}, press_flag_drag_zone, press_shift);
    EXPECT_EQ(m.on_l_button_down_pressed(d), 0);
    EXPECT_TRUE(m.calls.empty()) << "nothing before the release";
    const int near = 50 + Mouse_manipulator::drag_threshold_px;
    EXPECT_TRUE(m.on_pressed_mouse_move(POINT{near, 5}, MK_LBUTTON));
    EXPECT_TRUE(m.calls.empty()) << "a jitter within the threshold is still a click";
    EXPECT_TRUE(m.on_pressed_button_up(POINT{near, 5}));
    EXPECT_EQ(m.calls, (std::vector<std::string>{"select 1", "click"}));

    // Moved beyond the threshold it drags, at every move after that, and the release clicks nothing.
    m.calls.clear();
    d = press_at(POINT{50, 5}, press_flag_drag_zone, 0);
    m.on_l_button_down_pressed(d);
    m.on_pressed_mouse_move(POINT{near + 1, 5}, MK_LBUTTON);
    m.on_pressed_mouse_move(POINT{52, 5}, MK_LBUTTON);
    EXPECT_TRUE(m.is_press_dragging());
    EXPECT_FALSE(m.on_pressed_button_up(POINT{52, 5}));
    EXPECT_EQ(m.calls, (std::vector<std::string>{"drag " + std::to_string(near + 1), "drag 52"}));
}

TEST(MousePressLoop, ADragEndsWhenItsUserSaysSoOrTheButtonIsNoLongerHeld) {
    Recording_manipulator m;
    m.stop_drag = true;
    Mouse_manipulator_data d = press_at(POINT{0, 0}, 0, 0);
    m.on_l_button_down_pressed(d);
    m.calls.clear();
    EXPECT_TRUE(m.on_pressed_mouse_move(POINT{1, 0}, MK_LBUTTON));
    EXPECT_FALSE(m.on_pressed_mouse_move(POINT{2, 0}, MK_LBUTTON)) << "the drag said it was over";
    EXPECT_EQ(m.calls, std::vector<std::string>{"drag 1"});

    // A move without the button (the release went to another window) ends the press: its waiting
    // click never comes.
    m.calls.clear();
    d = press_at(POINT{0, 0}, press_flag_drag_zone, 0);
    m.on_l_button_down_pressed(d);
    EXPECT_FALSE(m.on_pressed_mouse_move(POINT{0, 0}, 0));
    EXPECT_FALSE(m.on_pressed_button_up(POINT{0, 0}));
    EXPECT_TRUE(m.calls.empty());
}

TEST(MousePressLoop, ARightPressIsTheWindowsOwnMenusAndAnswersZero) {
    Recording_manipulator m;
    Mouse_manipulator_data d = press_at(POINT{3, 3}, 0, 0);
    d.keys = press_right_button;
    EXPECT_EQ(m.on_r_button_down_pressed(d), 0);
    EXPECT_FALSE(m.is_pressed());
    EXPECT_FALSE(m.on_pressed_mouse_move(POINT{30, 3}, MK_RBUTTON));
    EXPECT_TRUE(m.calls.empty());
}

TEST(MousePressLoop, EachMoveOfADragAsksTheAutoScrollAndStepsWhileItAnswersAStatus) {
    class Scrolling : public Recording_manipulator {
    public:
        int get_autoscroll_status(POINT at) override {
            calls.push_back("status " + std::to_string(at.y));
            return at.y > 90 ? 6 : 0;
        }
        void do_autoscroll(int status, POINT at) override {
            calls.push_back("scroll " + std::to_string(status) + " " + std::to_string(at.y));
        }
        void do_single_animated_scroll(int status, int step) override {
            calls.push_back("step " + std::to_string(status) + " " + std::to_string(step));
        }
    };
    Scrolling m;
    Mouse_manipulator_data d = press_at(POINT{10, 10}, 0, 0);
    m.on_l_button_down_pressed(d);
    m.calls.clear();
    m.on_pressed_mouse_move(POINT{20, 50}, MK_LBUTTON);
    m.on_pressed_mouse_move(POINT{20, 95}, MK_LBUTTON);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"drag 20", "status 50", "drag 20", "status 95",
                                                 "scroll 6 95", "step 6 1"}))
        << "without a message window the client point stands for the screen's";
    // A drag that on_drag ended asks nothing more.
    m.calls.clear();
    m.stop_drag = true;
    m.on_pressed_mouse_move(POINT{20, 96}, MK_LBUTTON);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"drag 20"}));
}
