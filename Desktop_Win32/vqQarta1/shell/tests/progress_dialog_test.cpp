// The progress window on its own thread, driven from the test's thread as a worker would drive it.
#include "services_test_support.h"
#include "shell/CProgressDlg.h"

#include "win32/win32_controls.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool eventually(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::string window_text(HWND window) {
    char buf[256] = {};
    ::GetWindowTextA(window, buf, sizeof buf);
    return buf;
}

std::string control_text(HWND dialog, int id) {
    return window_text(::GetDlgItem(dialog, id));
}

int bar_position(HWND dialog) {
    return static_cast<int>(::SendMessageA(::GetDlgItem(dialog, 1018), PBM_GETPOS, 0, 0));
}

class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(register_services_resources()); }
};

// A worker that steps or closes before starting, or never starts, must not hang.
TEST_F(ProgressDialog, StepAndCloseBeforeStartReturnAtOnce) {
    CProgressDlg dlg;
    dlg.Step("early", 3);
    dlg.Close();
    EXPECT_EQ(dlg.GetWindowHandle(), nullptr);
}

TEST_F(ProgressDialog, StartStepAndCloseShowCaptionTextAndBar) {
    struct Case {
        const char* what;
        const char* caption;
        int lower, upper;
        std::vector<int> steps;
        int position;
        const char* window_caption;
        const char* shown_text;
    };
    const Case cases[] = {
        {"no caption: the text is the caption", "", 10, 20, {}, 10, "Copying", ""},
        {"a caption keeps the text in the window", "Backup", 0, 100, {5}, 5, "Backup", "Copying 1"},
        {"steps below 1 advance by 1", "Backup", 0, 100, {0, -3, 4}, 6, "Backup", "Copying 3"},
    };
    for (const Case& c : cases) {
        CProgressDlg dlg;
        // The delay runs from the start, however long the busy machine takes to come back here.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(dlg.Start("Copying", c.lower, c.upper, c.caption, 500)) << c.what;
        EXPECT_GE(dlg.GetDelayEnd(), started + std::chrono::milliseconds(500)) << c.what;
        for (std::size_t i = 0; i < c.steps.size(); ++i)
            dlg.Step(("Copying " + std::to_string(i + 1)).c_str(), c.steps[i]);
        ASSERT_TRUE(eventually([&] { return dlg.GetWindowHandle() != nullptr; })) << c.what;
        HWND window = dlg.GetWindowHandle();
        EXPECT_EQ(window, dlg.window()) << c.what << ": shown by the dialog thread";
        EXPECT_TRUE(eventually([&] { return bar_position(window) == c.position; }))
            << c.what << ": " << bar_position(window);
        EXPECT_TRUE(eventually([&] { return window_text(window) == c.window_caption; }))
            << c.what << ": " << window_text(window);
        EXPECT_TRUE(eventually([&] { return control_text(window, 1026) == c.shown_text; }))
            << c.what << ": " << control_text(window, 1026);
        EXPECT_TRUE(eventually([&] { return ::IsWindowVisible(window) != FALSE; })) << c.what;

        dlg.Close();
        EXPECT_TRUE(eventually([&] { return ::IsWindowVisible(window) == FALSE; })) << c.what;
        dlg.Step("late", 1); // the window waits, hidden, for the next start
        dlg.Close();
    }
}

TEST_F(ProgressDialog, AStartedAgainDialogShowsItsNewRangeAndText) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Start("First", 0, 10));
    dlg.Step("First", 7);
    HWND window = dlg.GetWindowHandle();
    ASSERT_NE(window, nullptr);
    dlg.Close();
    ASSERT_TRUE(eventually([&] { return ::IsWindowVisible(window) == FALSE; }));

    ASSERT_TRUE(dlg.Start("Second", 50, 60, "Again"));
    EXPECT_TRUE(eventually([&] { return ::IsWindowVisible(window) != FALSE; }));
    EXPECT_TRUE(eventually([&] { return bar_position(window) == 50; })) << bar_position(window);
    EXPECT_TRUE(eventually([&] { return window_text(window) == "Again"; }));
    EXPECT_EQ(dlg.GetWindowHandle(), window) << "one window serves every start";
}

TEST_F(ProgressDialog, RangeStartsAtItsMinimum) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Start("Counting", 10, 20));
    dlg.Step("Counting", 1);
    HWND window = dlg.GetWindowHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(bar_position(window), 11);
    // The window is destroyed with its dialog, which ends the dialog thread.
}

TEST_F(ProgressDialog, ClosedByTheUserLaterRequestsDoNothing) {
    CProgressDlg dlg;
    ASSERT_TRUE(dlg.Start("Saving", 0, 10, "Save"));
    dlg.Step("Saving 1", 1);
    HWND window = dlg.GetWindowHandle();
    ASSERT_NE(window, nullptr);
    if (const std::string dir = shot_folder(); !dir.empty()) {
        dlg.Step("Saving the project file", 4);
        ASSERT_TRUE(eventually([&] { return control_text(window, 1026) == "Saving the project file"; }));
        EXPECT_TRUE(
            win32::save_window_png(window, (std::filesystem::path(dir) / "progress_dialog.png").c_str()));
    }
    ::PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(eventually([&] { return ::IsWindowVisible(window) == FALSE; }));
    dlg.Step("Saving 2", 1);
    dlg.Close();
    EXPECT_FALSE(::IsWindowVisible(window));
}

// A progress thread owns the window instead of the dialog thread: closing the window ends the
// thread, and the dialog survives it; requests after that do nothing.
TEST_F(ProgressDialog, AProgressThreadOwnsTheWindowUntilItCloses) {
    CProgressDlg dlg;
    CProgressThread thread(&dlg);
    thread.m_bAutoDelete = FALSE;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_TRUE(eventually([&] { return dlg.GetWindowHandle() != nullptr; }));
    HWND window = dlg.GetWindowHandle();
    EXPECT_EQ(dlg.window(), nullptr) << "the dialog thread was never started";
    EXPECT_EQ(::GetWindowThreadProcessId(window, nullptr), thread.m_nThreadID);
    dlg.Step("Working", 3);
    EXPECT_TRUE(eventually([&] { return window_text(window) == "Working"; })) << window_text(window);

    dlg.Close();
    ASSERT_EQ(::WaitForSingleObject(thread.m_hThread, 5000), WAIT_OBJECT_0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(dlg.GetWindowHandle(), nullptr);
    dlg.Step("late", 1);
    dlg.Close();
}

} // namespace
