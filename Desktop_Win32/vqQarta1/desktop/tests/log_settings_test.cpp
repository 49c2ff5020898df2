// The log settings: the fields that follow one another as the user leaves them, and the fields each
// choice enables.
#include "desktop/CLogFileSettingsDlg.h"

#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <string>

namespace log_settings_test {

using Dlg = CLogFileSettingsDlg;

std::string text_of(HWND dialog, int id) {
    char text[64] = {};
    ::GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void leave(HWND dialog, int id, const char* typed) {
    ::SetDlgItemTextA(dialog, id, typed);
    ::SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}

bool enabled(HWND dialog, int id) {
    return ::IsWindowEnabled(::GetDlgItem(dialog, id)) != FALSE;
}

TEST(Log_settings, TheRetainedStepsFollowTheLimitAndThePercentage) {
    struct Case {
        const char* what;
        int limit, retained; // at opening
        int opened_percent;
        int field; // the edit left
        const char* typed;
        const char *limit_after, *retained_after, *percent_after;
    } cases[] = {
        {"a lower limit lowers the steps kept", 200, 50, 25, Dlg::IDC_STEP_LIMIT, "40", "40", "40", "100"},
        {"a higher limit keeps the steps", 200, 50, 25, Dlg::IDC_STEP_LIMIT, "1000", "1000", "50", "5"},
        {"no limit: nothing kept, all of it", 200, 50, 25, Dlg::IDC_STEP_LIMIT, "0", "0", "0", "100"},
        {"fewer steps kept", 200, 50, 25, Dlg::IDC_STEPS_RETAINED, "10", "200", "10", "5"},
        {"more steps than the limit", 200, 50, 25, Dlg::IDC_STEPS_RETAINED, "900", "200", "200", "100"},
        {"a percentage gives the steps", 200, 50, 25, Dlg::IDC_RETAINED_PERCENT, "30", "200", "60", "30"},
        {"a percentage over 100 is 100", 200, 50, 25, Dlg::IDC_RETAINED_PERCENT, "150", "200", "200", "100"},
        {"a negative percentage is 0", 200, 50, 25, Dlg::IDC_RETAINED_PERCENT, "-5", "200", "0", "0"},
        {"steps truncated", 7, 0, 0, Dlg::IDC_RETAINED_PERCENT, "50", "7", "3", "50"},
        {"opened without a limit", 0, 0, 0, Dlg::IDC_STEPS_RETAINED, "0", "0", "0", "0"},
        {"no overflow of large counts", 2000000000, 1500000000, 75, Dlg::IDC_RETAINED_PERCENT, "50",
         "2000000000", "1000000000", "50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Dlg dialog;
        dialog.m_nCutMode = Dlg::cut_on_steps;
        dialog.m_nStepLimit = c.limit;
        dialog.m_nStepsRetained = c.retained;
        ASSERT_TRUE(dialog.Create(Dlg::IDD));
        HWND w = dialog.m_hWnd;
        EXPECT_EQ(text_of(w, Dlg::IDC_RETAINED_PERCENT), std::to_string(c.opened_percent));
        leave(w, c.field, c.typed);
        EXPECT_EQ(text_of(w, Dlg::IDC_STEP_LIMIT), c.limit_after);
        EXPECT_EQ(text_of(w, Dlg::IDC_STEPS_RETAINED), c.retained_after);
        EXPECT_EQ(text_of(w, Dlg::IDC_RETAINED_PERCENT), c.percent_after);
        dialog.DestroyWindow();
    }
}

TEST(Log_settings, EachMemoryPairKeepsItsGoalWithinItsLimit) {
    struct Case {
        int limit_id, goal_id;
        const char *limit, *goal;
        const char *limit_after, *goal_after;
    } cases[] = {
        {Dlg::IDC_BLOCK_LIMIT, Dlg::IDC_BLOCK_GOAL, "0", "0", "1", "1"},
        {Dlg::IDC_BLOCK_LIMIT, Dlg::IDC_BLOCK_GOAL, "3", "5", "3", "3"},
        {Dlg::IDC_BLOCK_LIMIT, Dlg::IDC_BLOCK_GOAL, "8", "5", "8", "5"},
        {Dlg::IDC_PHYSICAL_LIMIT, Dlg::IDC_PHYSICAL_GOAL, "20000", "10000", "20000", "20000"},
        {Dlg::IDC_PHYSICAL_LIMIT, Dlg::IDC_PHYSICAL_GOAL, "20000", "30000", "20000", "30000"},
        {Dlg::IDC_AVAILABLE_LIMIT, Dlg::IDC_AVAILABLE_GOAL, "4096", "1", "4096", "4096"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.limit) + " " + c.goal);
        for (bool leave_goal : {false, true}) {
            Dlg dialog;
            ASSERT_TRUE(dialog.Create(Dlg::IDD));
            HWND w = dialog.m_hWnd;
            ::SetDlgItemTextA(w, c.goal_id, c.goal);
            leave(w, c.limit_id, c.limit);
            if (leave_goal)
                leave(w, c.goal_id, c.goal);
            EXPECT_EQ(text_of(w, c.limit_id), c.limit_after);
            EXPECT_EQ(text_of(w, c.goal_id), c.goal_after);
            dialog.DestroyWindow();
        }
    }
}

TEST(Log_settings, EachChoiceEnablesItsOwnFields) {
    Dlg dialog;
    ASSERT_TRUE(dialog.Create(Dlg::IDD));
    HWND w = dialog.m_hWnd;
    const int step_fields[] = {Dlg::IDC_STEP_LIMIT, Dlg::IDC_STEPS_RETAINED, Dlg::IDC_RETAINED_PERCENT};
    EXPECT_EQ(::IsDlgButtonChecked(w, Dlg::IDC_CUT_AFTER_SAVE), static_cast<UINT>(BST_CHECKED));
    for (int mode : {Dlg::IDC_CUT_ON_STEPS, Dlg::IDC_CUT_NEVER, Dlg::IDC_CUT_AFTER_SAVE}) {
        ::SendMessageA(::GetDlgItem(w, mode), BM_CLICK, 0, 0);
        for (int id : step_fields)
            EXPECT_EQ(enabled(w, id), mode == Dlg::IDC_CUT_ON_STEPS) << mode << " " << id;
    }
    const struct {
        int radio;
        int pair[2];
    } criteria[] = {
        {Dlg::IDC_CRITERION_BLOCKS, {Dlg::IDC_BLOCK_LIMIT, Dlg::IDC_BLOCK_GOAL}},
        {Dlg::IDC_CRITERION_PHYSICAL, {Dlg::IDC_PHYSICAL_LIMIT, Dlg::IDC_PHYSICAL_GOAL}},
        {Dlg::IDC_CRITERION_AVAILABLE, {Dlg::IDC_AVAILABLE_LIMIT, Dlg::IDC_AVAILABLE_GOAL}},
    };
    for (const auto& chosen : criteria) {
        ::SendMessageA(::GetDlgItem(w, chosen.radio), BM_CLICK, 0, 0);
        for (const auto& other : criteria)
            for (int id : other.pair)
                EXPECT_EQ(enabled(w, id), other.radio == chosen.radio) << chosen.radio << " " << id;
        // The cut mode's group is not touched by the memory group.
        EXPECT_EQ(::IsDlgButtonChecked(w, Dlg::IDC_CUT_AFTER_SAVE), static_cast<UINT>(BST_CHECKED));
    }
    EXPECT_FALSE(enabled(w, Dlg::IDC_LIMIT_SIZE));
    EXPECT_FALSE(enabled(w, Dlg::IDC_RETAINED_SIZE));
    dialog.DestroyWindow();
}

} // namespace log_settings_test
