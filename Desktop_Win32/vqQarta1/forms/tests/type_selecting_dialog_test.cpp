// The type selection dialog: the project's types in name order, the preselected line, the path row, the
// extended selection, and the answer taken from OK, a double click or nothing at all.
#include "forms_fixture.h"

#include "forms/CTypeSelectingDlg.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqkernel/CVQSuperDoc.h"
#include "win32/tests/list_box_lines.h"
#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace formstest;

using Type_selection_app = testapp::Modal_dialog_app<>;

long type_selection_code(const char* name) {
    return static_cast<long>(qEngine_resources::instance().get_qtype(name)->get_type_code());
}

class Type_selecting_dialog : public Planning_forms {
protected:
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<Type_selection_app>();
    }
    void TearDown() override {
        app.reset();
        Planning_forms::TearDown();
    }
    // Runs the dialog; `act` sees it open and ends it.
    INT_PTR run(CTypeSelectingDlg& dialog, std::function<void(HWND)> act) {
        app->inspect = std::move(act);
        return dialog.DoModal();
    }
    std::unique_ptr<Type_selection_app> app;
    CVQSuperDoc document;
};

TEST_F(Type_selecting_dialog, ListsTheProjectsTypesByNameAndAnswersTheChosenOnesCode) {
    const auto user_types = CTypeSelectingDlg::UserTypes();
    ASSERT_FALSE(user_types.empty());

    const struct {
        const char* name;
        const char* preselected; // null: none
        BYTE multiple;
        bool double_click;  // else OK, or Cancel when nothing is to be clicked
        const char* click;  // the line chosen by the user; null: leave the preselection
        const char* answer; // null: no type
        INT_PTR result;
    } cases[] = {
        {"the preselected line is the answer", "Resource", 0, false, nullptr, "Resource", IDOK},
        {"a line chosen by the user", "Resource", 0, false, "Activity", "Activity", IDOK},
        {"a double click ends the dialog", nullptr, 0, true, "Location", "Location", IDOK},
        {"OK without a line", nullptr, 0, false, nullptr, nullptr, IDOK},
        {"several lines may be chosen", "Resource", 1, false, nullptr, "Resource", IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTypeSelectingDlg dialog(nullptr);
        dialog.m_pDocument = &document;
        if (c.preselected != nullptr)
            dialog.m_nSelectedType = type_selection_code(c.preselected);
        dialog.m_bMultiple = c.multiple;
        std::vector<std::string> lines;
        std::string selected;
        const INT_PTR result = run(dialog, [&](HWND window) {
            HWND list = ::GetDlgItem(window, CTypeSelectingDlg::list_id);
            lines = ctltest::list_box_lines(list);
            EXPECT_EQ((::GetWindowLongA(list, GWL_STYLE) & LBS_EXTENDEDSEL) != 0, c.multiple != 0);
            const auto current = c.multiple ? ::SendMessageA(list, LB_GETCARETINDEX, 0, 0)
                                            : ::SendMessageA(list, LB_GETCURSEL, 0, 0);
            if (current >= 0 && static_cast<std::size_t>(current) < lines.size())
                selected = lines[static_cast<std::size_t>(current)];
            if (c.click != nullptr) {
                const auto line = ::SendMessageA(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                 reinterpret_cast<LPARAM>(c.click));
                ASSERT_GE(line, 0);
                ::SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
            }
            if (c.double_click)
                ::SendMessageA(window, WM_COMMAND, MAKEWPARAM(CTypeSelectingDlg::list_id, LBN_DBLCLK),
                               reinterpret_cast<LPARAM>(list));
            else
                ::SendMessageA(window, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(lines.size(), user_types.size());
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
        EXPECT_EQ(selected, c.preselected != nullptr ? c.preselected : "");
        EXPECT_EQ(dialog.m_nSelectedType,
                  c.answer != nullptr ? type_selection_code(c.answer) : CTypeSelectingDlg::no_type);
    }
}

TEST_F(Type_selecting_dialog, WithoutADocumentTheListIsEmptyAndCancelKeepsThePreselection) {
    CTypeSelectingDlg dialog(nullptr);
    dialog.m_nSelectedType = type_selection_code("Activity");
    LRESULT count = -1;
    const INT_PTR result = run(dialog, [&](HWND window) {
        count = ::SendDlgItemMessageA(window, CTypeSelectingDlg::list_id, LB_GETCOUNT, 0, 0);
        ::SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(dialog.m_nSelectedType, type_selection_code("Activity"));
}

TEST_F(Type_selecting_dialog, ThePathRowTakesAPathOrIsCutOffTheDialog) {
    int heights[2] = {};
    for (const BYTE show : {BYTE{1}, BYTE{0}}) {
        SCOPED_TRACE(show ? "with the path" : "without the path");
        CTypeSelectingDlg dialog(nullptr);
        dialog.m_pDocument = &document;
        dialog.m_bShowPath = show;
        bool path_visible = !show;
        run(dialog, [&](HWND window) {
            RECT r{};
            ::GetWindowRect(window, &r);
            heights[show] = r.bottom - r.top;
            path_visible = ::IsWindowVisible(::GetDlgItem(window, CTypeSelectingDlg::path_id)) != FALSE;
            ::SetDlgItemTextA(window, CTypeSelectingDlg::path_id, "self.Activities");
            ::SendMessageA(window, WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(path_visible, show != 0);
        if (show) {
            EXPECT_EQ(dialog.m_strPath, "self.Activities");
        }
    }
    EXPECT_EQ(heights[1] - heights[0], CTypeSelectingDlg::path_row_height);
}

} // namespace
