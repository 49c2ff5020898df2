// The find dialog over a script editor: the next match from the caret in either direction, selected
// with the caret after it; a match already selected is passed over; a failed search says so; every
// line holding the text is marked; and the dialog itself from its template.
#include "controls/CFindDlg.h"

#include "script_ide/CBasicEditor.h"
#include "script_ide/tests/editor_fixture.h"
#include "win32/input_injection.h"
#include "win32/tests/png_picture.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class FindDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        viewer.SetEditor(&editor);
        editor.set_viewer(&viewer);
        viewer.SetMsgInterface(&glue);
        editor.set_edit_workspace(ws);
        editor.load_text("alpha one\n\nBeta alpha\nend", {}, "", "Module1", false, true, true);
        editor.set_line_numbers(false); // makes the module's workspace, which keeps the marks
    }
    struct Selection {
        int anchor, position;
        friend bool operator==(const Selection&, const Selection&) = default;
    };
    Selection selection() { return {editor.get_caret().anchor, editor.get_caret().position}; }

    std::shared_ptr<CEditWorkspace> ws = std::make_shared<CEditWorkspace>();
    edtest::Glue glue;
    CEditSyntaxViewer viewer;
    CBasicEditor editor;
};

TEST_F(FindDialogTest, FindNextSelectsEachMatchInTurnAndWrapsRound) {
    CFindDlg dlg(nullptr, &editor);
    dlg.m_findText = "ALPHA";
    struct Step {
        int direction;
        Selection expected;
    } const steps[] = {
        {1, {0, 5}},   // at the caret
        {1, {16, 21}}, // past the empty line, not the selected one again
        {1, {0, 5}},   // round to the first line
        {0, {16, 21}}, // up from the first line: round to the last match
        {0, {0, 5}},
    };
    for (const Step& s : steps) {
        dlg.m_direction = s.direction;
        EXPECT_TRUE(dlg.FindNext());
        EXPECT_EQ(selection(), s.expected);
    }
    dlg.m_matchCase = 1;
    dlg.m_findText = "beta";
    EXPECT_FALSE(dlg.FindNext());
    EXPECT_EQ(dlg.GetLastMessage(), "Cannot find the string 'beta'.");
    EXPECT_EQ(selection(), (Selection{0, 5})); // unchanged
    dlg.m_findText = "";
    EXPECT_FALSE(dlg.FindNext());
    EXPECT_EQ(dlg.GetLastMessage(), "Cannot find the string 'beta'."); // nothing new said
}

// The dialog has the focus while it searches: the match it selected stays selected when the editor
// loses the focus, and the editor's own rules come back with the focus.
TEST_F(FindDialogTest, TheFoundTextStaysSelectedWhileTheDialogHasTheFocus) {
    CFindDlg dlg(nullptr, &editor);
    dlg.m_findText = "beta";
    ASSERT_TRUE(dlg.FindNext());
    editor.on_kill_focus(nullptr, nullptr);
    EXPECT_EQ(selection(), (Selection{11, 15}));
    editor.select_all(nullptr);
    EXPECT_EQ(selection(), (Selection{11, 15})) << "nothing but the dialog moves the kept selection";
    editor.on_set_focus(nullptr, nullptr);
    editor.on_kill_focus(nullptr, nullptr);
    EXPECT_EQ(editor.get_caret().anchor, -1) << "back in the editor, losing the focus drops the selection";
}

TEST_F(FindDialogTest, MarkAllMarksTheLinesHoldingTheText) {
    CFindDlg dlg(nullptr, &editor);
    dlg.m_findText = "alpha";
    EXPECT_EQ(dlg.MarkAll(), 2);
    ASSERT_NE(ws->GetDocWorkspace("Module1"), nullptr);
    EXPECT_EQ(ws->GetDocWorkspace("Module1")->bookmarks(), (std::set<int>{0, 2}));
    dlg.m_matchCase = 1;
    dlg.m_findText = "Alpha";
    EXPECT_EQ(dlg.MarkAll(), 0);
}

TEST_F(FindDialogTest, TheDialogReadsItsFieldsOnFindNext) {
    CFindDlg dlg(nullptr, &editor);
    ASSERT_TRUE(dlg.Create(CFindDlg::IDD, nullptr));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(dlg.m_hWnd, CFindDlg::IDC_FIND_TEXT));
    ::SetDlgItemTextA(dlg.m_hWnd, CFindDlg::IDC_FIND_TEXT, "end");
    ::CheckRadioButton(dlg.m_hWnd, CFindDlg::IDC_UP, CFindDlg::IDC_DOWN, CFindDlg::IDC_UP);
    dlg.SendMessage(WM_COMMAND, CFindDlg::IDC_FIND_NEXT, 0);
    EXPECT_EQ(dlg.m_direction, 0);
    EXPECT_EQ(selection(), (Selection{22, 25}));
    const std::string path = ctltest::png_out_path("find_dialog.png");
    dlg.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    win32::pump_messages();
    EXPECT_TRUE(win32::save_window_png(dlg.m_hWnd, path.c_str()));
    dlg.DestroyWindow();
}

} // namespace
