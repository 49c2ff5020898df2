// The script debugger on a real X server, with and without a window manager: in the module's editor F9
// sets a breakpoint on the caret's line, F5 runs the module, the debugger window shows the stop, F10
// steps over, F11 steps into, F5 goes on to the end.
#include "x_session.h"
#include "x_windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

using namespace x11test;

const std::filesystem::path demo_path = VQ_SCRIPT_DEBUG_DEMO;

class DebuggerOnDisplay : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string templ = (std::filesystem::temp_directory_path() / "vq-dbg-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        m_scratch = templ;
        std::filesystem::create_directories(m_scratch / "run");
        std::filesystem::permissions(m_scratch / "run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        m_session = std::make_unique<X_session>(m_scratch, GetParam());
        if (m_session->missing())
            GTEST_SKIP() << m_session->error();
        ASSERT_TRUE(m_session->error().empty()) << m_session->error();
        m_input = std::make_unique<Input>(m_session->display());
    }
    void TearDown() override {
        m_demo.stop();
        m_input.reset();
        m_session.reset();
        std::error_code ec;
        if (!HasFailure() && !m_scratch.empty())
            std::filesystem::remove_all(m_scratch, ec);
    }
    void start_demo() {
        std::vector<std::string> env{"HOME=" + m_scratch.string(),
                                     "XDG_RUNTIME_DIR=" + (m_scratch / "run").string(),
                                     "DISPLAY=" + m_session->name(), "QT_QPA_PLATFORM=xcb"};
        for (const char* keep : {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(keep))
                env.push_back(child_environment_entry(std::string(keep) + "=" + v));
        ASSERT_TRUE(m_demo.start({demo_path.string()}, env, m_scratch / "demo.log"));
    }
    std::optional<Top_window> wait_titled(const std::string& title) const {
        std::optional<Top_window> found;
        wait_until([&] {
            for (const Top_window& w : shown_windows(m_session->display(), m_demo.pid()))
                if (w.title == title) {
                    found = w;
                    return true;
                }
            return false;
        });
        return found;
    }
    bool wait_painted(const Top_window& w) const {
        return wait_until([&] { return distinct_colours(m_session->display(), w.client) > 3; });
    }
    void shot(const std::string& name) {
        const auto dir = std::filesystem::path(VQ_X11_SHOT_ROOT) /
                         (std::string("debugger-") + (GetParam() ? "wm" : "bare"));
        std::filesystem::create_directories(dir);
        save_screen_png(m_session->display(), dir / (name + ".png"));
    }
    // The editor has the keyboard: a click into its text, below the last line.
    void focus_editor(const Top_window& editor) {
        m_input->click(editor.client.x + editor.client.w / 2, editor.client.bottom() - 20);
        m_input->key("ctrl+Home");
    }

    std::filesystem::path m_scratch;
    std::unique_ptr<X_session> m_session;
    std::unique_ptr<Input> m_input;
    Child_process m_demo;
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

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, DebuggerOnDisplay, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("openbox") : std::string("bare");
                         });

} // namespace
