// The script debugger on a real X server, with and without a window manager: in the module's editor F9
// sets a breakpoint on the caret's line, F5 runs the module, the debugger window shows the stop, F10
// steps over, F11 steps into, F5 goes on to the end.
#include "x_demo_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

class DebuggerOnDisplay : public Demo_on_display {
protected:
    DebuggerOnDisplay() : Demo_on_display(VQ_SCRIPT_DEBUG_DEMO, "debugger") {}

    // The editor has the keyboard: a click into its text, below the last line.
    void focus_editor(const Top_window& editor) {
        m_input->click(editor.client.x + editor.client.w / 2, editor.client.bottom() - 20);
        m_input->key("ctrl+Home");
    }
};

TEST_P(DebuggerOnDisplay, F9SetsABreakpointAndF10F11StepTheStoppedScript) {
    start_demo();
    auto editor = wait_titled("script editor");
    ASSERT_TRUE(editor) << "the editor did not show";
    ASSERT_TRUE(wait_painted(*editor));
    focus_editor(*editor);
    for (int i = 0; i < 7; ++i)
        m_input->key("Down");
    m_input->key("F9");
    ASSERT_TRUE(wait_titled("breakpoint 8")) << "F9 set no breakpoint on line 8";
    shot("01-breakpoint");

    m_input->key("F5");
    ASSERT_TRUE(wait_titled("stopped at 8")) << "the script did not stop at its breakpoint";
    auto debugger = wait_titled("Debugger window");
    ASSERT_TRUE(debugger) << "the debugger window did not show";
    ASSERT_TRUE(wait_painted(*debugger));
    shot("02-stopped");

    m_input->key("F10");
    ASSERT_TRUE(wait_titled("stopped at 9")) << "F10 did not step over the call";
    m_input->key("F5");
    ASSERT_TRUE(wait_titled("result 11")) << "F5 did not run the script to its end";

    // Again, stepping into the call this time.
    editor = wait_titled("result 11");
    ASSERT_TRUE(editor);
    focus_editor(*editor);
    m_input->key("F5");
    ASSERT_TRUE(wait_titled("stopped at 8"));
    m_input->key("F11");
    ASSERT_TRUE(wait_titled("stopped at 2")) << "F11 did not step into Scaled";
    shot("03-stepped-into");
    m_input->key("F10");
    ASSERT_TRUE(wait_titled("stopped at 3"));
    m_input->key("F5");
    EXPECT_TRUE(wait_titled("result 11"));
}

TEST_P(DebuggerOnDisplay, CtrlShiftSpaceListsTheSymbolsAndEnterPutsTheChosenNameIn) {
    start_demo();
    auto editor = wait_titled("script editor");
    ASSERT_TRUE(editor) << "the editor did not show";
    ASSERT_TRUE(wait_painted(*editor));
    focus_editor(*editor);
    m_input->key("ctrl+End");
    m_input->type("x = Sca");
    ASSERT_TRUE(wait_titled("typed x = Sca")) << "the typing did not reach the editor";
    m_input->key("ctrl+shift+space");
    auto list = wait_titled("browse_info_frame");
    ASSERT_TRUE(list) << "the symbol list did not show";
    ASSERT_TRUE(wait_painted(*list));
    shot("04-symbol-list");
    m_input->key("Return");
    EXPECT_TRUE(wait_titled("typed x = Scaled")) << "Enter did not put the chosen name in";
    shot("05-name-chosen");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, DebuggerOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
