// The choice of the repository whose data leaves the project: its lines are the repositories in their
// order, and the answer is the line chosen by OK or a double click, or none.
#include "desktop/CSelectRepositoryDialog.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "win32/tests/list_box_lines.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Dialog_app = testapp::Modal_dialog_app<>;

TEST(Repository_dialog, ListsTheRepositoriesInOrderAndAnswersTheChosenLine) {
    const std::vector<std::string> names{"system.qvr", "Vorel20.qvr", "extra.qvr"};
    const struct {
        const char* what;
        int line; // chosen by the user; -1 none
        UINT end; // IDOK, IDCANCEL, or 0 for a double click on the line
        INT_PTR result;
        int selected;
    } cases[] = {
        {"OK on a line answers it", 2, IDOK, IDOK, 2},
        {"a double click ends the dialog with its line", 1, 0, IDOK, 1},
        {"OK without a line answers none", -1, IDOK, IDOK, -1},
        {"Cancel answers none, whatever was chosen", 2, IDCANCEL, IDCANCEL, -1},
    };
    auto app = std::make_unique<Dialog_app>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CSelectRepositoryDialog dialog(names);
        std::vector<std::string> lines;
        LRESULT first_choice = 0;
        app->inspect = [&](HWND window) {
            HWND list = ::GetDlgItem(window, CSelectRepositoryDialog::list_id);
            lines = ctltest::list_box_lines(list);
            first_choice = ::SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (c.line >= 0)
                ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(c.line), 0);
            if (c.end == 0)
                ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(CSelectRepositoryDialog::list_id, LBN_DBLCLK),
                               reinterpret_cast<LPARAM>(list));
            else
                ::SendMessageA(window, WM_COMMAND, c.end, 0);
        };
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(lines, names);
        EXPECT_EQ(first_choice, LB_ERR) << "a line was chosen for the user";
        EXPECT_EQ(dialog.m_nSelected, c.selected);
    }
}

} // namespace
