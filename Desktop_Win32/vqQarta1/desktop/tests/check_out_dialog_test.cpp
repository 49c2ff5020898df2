// The "Version control" question: the question and the box as given, Yes or No as pressed, and the
// box as the user left it.
#include "desktop/CSSAskDialog.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

TEST(Check_out_dialog, AnswersTheButtonAndTheBoxAsTheUserLeftIt) {
    const struct {
        const char* what;
        bool given; // the box as it opens
        bool left;  // the box as the user leaves it
        int button; // 6 Yes, 7 No, 2 the window closed
        int answer;
        bool all; // the box as it comes back
    } cases[] = {
        {"Yes, box left checked", true, true, 6, 6, true},     {"Yes, box cleared", true, false, 6, 6, false},
        {"No, box cleared", true, false, 7, 7, false},         {"No, box checked", false, true, 7, 7, true},
        {"closed: the box as given", true, false, 2, 2, true},
    };
    auto app = std::make_unique<testapp::Modal_dialog_app<>>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSSAskDialog dialog;
        std::string question, title;
        UINT opened = 99;
        app->inspect = [&](HWND w) {
            char text[256] = {};
            ::GetDlgItemTextA(w, CSSAskDialog::message_id, text, sizeof text);
            question = text;
            ::GetWindowTextA(w, text, sizeof text);
            title = text;
            opened = ::IsDlgButtonChecked(w, CSSAskDialog::apply_to_all_id);
            ::CheckDlgButton(w, CSSAskDialog::apply_to_all_id, c.left ? BST_CHECKED : BST_UNCHECKED);
            ::SendMessageA(w, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
        };
        bool all = c.given;
        EXPECT_EQ(dialog.Ask("Activity Dig (id = 3) \nis read only.", all), c.answer);
        EXPECT_EQ(all, c.all);
        EXPECT_EQ(question, "Activity Dig (id = 3) \nis read only.");
        EXPECT_EQ(title, "Version control");
        EXPECT_EQ(opened, static_cast<UINT>(c.given ? BST_CHECKED : BST_UNCHECKED));
    }
}

} // namespace
