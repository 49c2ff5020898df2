// The context watch on a real X server, with and without a window manager: F6 shows it beside the
// script editor, the script stops at its breakpoint and the window lists where it stands; F3 in its
// grid adds a watch, typing names it, and at the next stop its changed value shows in red.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace x11test;

class ContextWatchOnDisplay : public Demo_on_display {
protected:
    ContextWatchOnDisplay() : Demo_on_display(VQ_SCRIPT_DEBUG_DEMO, "context-watch") {}

    void focus_editor(const Top_window& editor) {
        m_input->click(editor.client.x + editor.client.w / 2, editor.client.bottom() - 20);
        m_input->key("ctrl+Home");
    }
};

TEST_P(ContextWatchOnDisplay, ListsWhereTheScriptStandsAndTakesANewWatch) {
    start_demo();
    auto editor = wait_titled("script editor");
    ASSERT_TRUE(editor) << "the editor did not show";
    ASSERT_TRUE(wait_painted(*editor));
    focus_editor(*editor);
    m_input->key("F6");
    ASSERT_TRUE(wait_titled("context watch shown")) << "F6 did not make the context watch";
    auto watch = wait_titled("Context watch");
    ASSERT_TRUE(watch) << "the context watch window did not show";
    ASSERT_TRUE(wait_painted(*watch));
    shot("01-context-watch");

    editor = wait_titled("context watch shown");
    ASSERT_TRUE(editor);
    focus_editor(*editor);
    for (int i = 0; i < 7; ++i)
        m_input->key("Down");
    m_input->key("F9");
    ASSERT_TRUE(wait_titled("breakpoint 8"));
    m_input->key("Down");
    m_input->key("F9");
    ASSERT_TRUE(wait_titled("breakpoint 9"));
    m_input->key("F5");
    ASSERT_TRUE(wait_title("stopped at 8", "| self=")) << "the stop did not list the context";
    ASSERT_TRUE(wait_title("stopped at 8", "| UserInput="));
    shot("02-stopped");

    // In the context watch's grid: F3 adds an empty watch at the focused (first) row; typing names it.
    watch = wait_titled("Context watch");
    ASSERT_TRUE(watch);
    m_input->click(watch->client.x + watch->client.w / 2, watch->client.bottom() - 20);
    m_input->key("F3");
    m_input->type("shown");
    m_input->key("Return");
    shot("03-watch-typed");
    m_input->key("F5");
    EXPECT_TRUE(wait_title("stopped at 9", "| shown=10 red"))
        << "the new watch did not show its changed value in red at the next stop";
    shot("04-changed-in-red");
    m_input->key("F5");
    EXPECT_TRUE(wait_title("result 11"));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, ContextWatchOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
