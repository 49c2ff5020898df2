// User dialogs: a repository dialog run modal over an item (filled and confirmed, or cancelled), the
// refusals, the button bar, the placement over the owner, and the list of modeless dialogs.
#include "forms_fixture.h"

#include <cstdlib>

#include "controls/CBasicButton.h"
#include "controls/CPushButton.h"
#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/Fit_controls_host.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"
#include "forms/target_variable.h"
#include "presentation/Open_combo_request.h"

#include "controls/CVQEditBoxCtrl.h"
#include "figura/icon_manager.h"
#include "mfc/afx_app.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <functional>

namespace {

using namespace formstest;

class User_dialogs : public Planning_forms_with_app<Modal_step_app> {
public:
    std::vector<kernel::repository::Source> extra_sources() override {
        return {{"test.qvrs", "dialog 920 \"Counted\" type Activity size 200 60\n"
                              "  page \"_ppPageInitCode = \\\"nInit = nInit + 1\\\"\"\n"
                              "  page \"_ppPageKillActive = \\\"nKill = nKill + 1\\\"\"\n"
                              "  control edit 1 at 4 4 150 22 data \"self.Name\" name \"EdtName\"\n"
                              "end\n"
                              "dialog 921 \"Bare\"\n"
                              "end\n"
                              "dialog 922 \"Arranged\" type Activity size 200 60 arrange\n"
                              "  control edit 1 at 4 4 150 22 data \"self.Name\" name \"EdtFirst\" state "
                              "\"nHide\"\n"
                              "  control edit 2 at 4 30 150 22 data \"self.Name\" name \"EdtSecond\"\n"
                              "end\n"
                              "dialog 923 \"Defaulted\" type Activity size 200 60\n"
                              "  control button 1 \"Later\" at 4 4 60 22 action \"nKill = nKill + 1\"\n"
                              "  control button 2 \"Go\" at 70 4 60 22 action \"nInit = nInit + 10\" "
                              "buttoninfo 16 0 0 0 0 0x01000000\n"
                              "end\n"
                              "dialog 924 \"Iconed\" size 200 60 icon 32512\n"
                              "end\n"
                              "dialog 925 \"Gridded\" type Activity size 320 160\n"
                              "  control edit 1 at 4 4 150 22 data \"self.Name\" name \"EdtName\"\n"
                              "  control entitygrid 2 at 4 30 300 100 data \"self.Assignments\" name "
                              "\"Assignments\"\n"
                              "end\n"}};
    }
    void SetUp() override {
        Planning_forms_with_app::SetUp();
        activity = activities->GetAt(1);
        Qvm_interpreter vm;
        for (const char* n : {"nInit", "nKill", "nHide"})
            vm.SetValue(kernel::script::Value::from_long(0), n);
    }
    long counter(const char* name) {
        Qvm_interpreter vm;
        return kernel::script::to_long(vm.GetValue(name));
    }
    static CUserDialog* modal() { return dynamic_cast<CUserDialog*>(g_pModalWnd); }
    static RECT client_rect_of(CWnd* child, HWND parent) {
        RECT r{};
        ::GetWindowRect(child->GetSafeHwnd(), &r);
        POINT tl{r.left, r.top}, br{r.right, r.bottom};
        ::ScreenToClient(parent, &tl);
        ::ScreenToClient(parent, &br);
        return RECT{tl.x, tl.y, br.x, br.y};
    }

    qItem* activity = nullptr;
};

TEST_F(User_dialogs, RepositoryDialogIsShownFilledAndConfirmedIntoTheItem) {
    bool shown = false;
    std::string before;
    app->step = [&] {
        CUserDialog* dlg = modal();
        ASSERT_NE(dlg, nullptr);
        shown = ::IsWindowVisible(dlg->GetSafeHwnd()) != FALSE;
        auto* name = dynamic_cast<CVQEditBoxCtrl*>(dlg->GetControlsBuilder().FindControlByName("EdtName"));
        ASSERT_NE(name, nullptr);
        before = name->GetShownText();
        ASSERT_TRUE(name->RequestEdit());
        name->GetInPlaceEdit()->SetWindowText("Earthworks \"lot 2\"");
        name->CommitIfEditing();
        EXPECT_TRUE(win32::save_window_png(dlg->GetSafeHwnd(), png_path("forms_user_dialog.png").c_str()));
        auto* ok = dynamic_cast<CBasicButton*>(dlg->GetBarButton(IDOK));
        ASSERT_NE(ok, nullptr);
        ok->OnClicked();
    };
    CUserDialog dlg;
    const int result = dlg.RunModal("ActivityDetails", "Activity", activity, true, false,
                                    CUserDialog::button_ok | CUserDialog::button_cancel);
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(shown);
    EXPECT_EQ(before, "Earthworks");
    EXPECT_EQ(text_of(activity, "Name"), "Earthworks \"lot 2\"");
    EXPECT_EQ(g_pModalWnd, nullptr) << "the modal window is put back";
    EXPECT_EQ(dlg.GetDefinitionId(), 200);
}

// A user dialog holds its controls for the dialog-wide operations; a dialog that arranges its controls
// is laid out again when its state updater shows or hides one of them.
TEST_F(User_dialogs, TheDialogWideOperationsReachAUserDialogsControls) {
    bool checked = false;
    app->step = [&] {
        CUserDialog* dlg = modal();
        ASSERT_NE(dlg, nullptr);
        Fit_controls_host* host = CFitDlgControl::GetControlsHost(dlg);
        ASSERT_EQ(host, static_cast<Fit_controls_host*>(dlg));
        EXPECT_TRUE(host->ArrangesControls());
        CFitDlgControl* first = dlg->GetControlsBuilder().FindFitControlByName("EdtFirst");
        CFitDlgControl* second = dlg->GetControlsBuilder().FindFitControlByName("EdtSecond");
        ASSERT_TRUE(first && second);
        EXPECT_EQ(first->GetControlState(), CFitDlgControl::state_normal);
        CFitDlgControl::DeactivateAll(dlg);
        EXPECT_EQ(second->GetMode(), CFitDlgControl::mode_suspended);
        CFitDlgControl::ActivateAll(dlg);
        EXPECT_EQ(second->GetMode(), CFitDlgControl::mode_active);
        Qvm_interpreter vm;
        vm.SetValue(kernel::script::Value::from_long(2), "nHide");
        first->sensor_changed(first->SensorIdToIdx(1000)); // a variable is no data a sensor watches
        // Laid out again: a control moved by hand goes back where the arrangement puts it.
        RECT placed{};
        ::GetWindowRect(second->GetControlHwnd(), &placed);
        ::SetWindowPos(second->GetControlHwnd(), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        CFitDlgControlUpdater updater;
        updater.UpdateDialog(dlg);
        EXPECT_EQ(first->GetControlState(), CFitDlgControl::state_hidden);
        EXPECT_FALSE(::IsWindowVisible(first->GetControlHwnd()));
        RECT again{};
        ::GetWindowRect(second->GetControlHwnd(), &again);
        EXPECT_EQ(again.left, placed.left);
        EXPECT_EQ(again.top, placed.top);
        checked = true;
        dlg->CloseWithResult(IDCANCEL);
    };
    CUserDialog dlg;
    dlg.RunModal("Arranged", "Activity", activity, true, false, 0);
    EXPECT_TRUE(checked);
}

// Enter that no control claims presses the button its definition marks as the default one: its action
// runs and its dialog result ends the dialog with OK.
TEST_F(User_dialogs, EnterPressesTheDefaultButtonWhichEndsTheDialog) {
    app->step = [&] {
        ASSERT_NE(modal(), nullptr);
        modal()->SetFocus();
        MSG m{modal()->GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
        EXPECT_TRUE(modal()->PreTranslateMessage(&m));
    };
    CUserDialog dlg;
    EXPECT_EQ(dlg.RunModal("Defaulted", "", activity, true, false, 0), IDOK);
    EXPECT_EQ(counter("nInit"), 10);
    EXPECT_EQ(counter("nKill"), 0) << "the other button is not pressed";
}

// A grid takes Enter itself (to end its cell's edit or move its row), so OK, the bar's default button,
// stays unpressed while the grid has the focus; from the name's edit box Enter presses it.
TEST_F(User_dialogs, EnterInAGridNeverPressesTheDefaultButton) {
    app->step = [&] {
        CUserDialog* dlg = modal();
        ASSERT_NE(dlg, nullptr);
        CWnd* grid = dlg->GetControlsBuilder().FindControlByName("Assignments");
        CWnd* name = dlg->GetControlsBuilder().FindControlByName("EdtName");
        ASSERT_NE(grid, nullptr);
        ASSERT_NE(name, nullptr);
        ASSERT_NE(dlg->GetBarButton(IDOK), nullptr);
        grid->SetFocus();
        MSG m{::GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
        EXPECT_FALSE(dlg->PreTranslateMessage(&m)) << "the dialog took the grid's Enter";
        EXPECT_TRUE(dlg->ContinueModal()) << "the grid's Enter ended the dialog";
        name->SetFocus();
        m.hwnd = ::GetFocus();
        EXPECT_TRUE(dlg->PreTranslateMessage(&m));
    };
    CUserDialog dlg;
    EXPECT_EQ(dlg.RunModal("Gridded", "", activity, true, false, 2), IDOK);
}

TEST_F(User_dialogs, EscapeRunsTheKillCodeOnceAndCancels) {
    app->step = [&] {
        ASSERT_NE(modal(), nullptr);
        MSG m{modal()->GetSafeHwnd(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {0, 0}};
        EXPECT_TRUE(modal()->PreTranslateMessage(&m));
    };
    CUserDialog dlg;
    EXPECT_EQ(dlg.RunModal("Counted", "", activity, true, false, 0), IDCANCEL);
    EXPECT_EQ(counter("nInit"), 1);
    EXPECT_EQ(counter("nKill"), 1);
}

// A failure while the dialog runs ends it with -1 and gives the owner back its input.
TEST_F(User_dialogs, FailureWhileRunningEndsWithMinusOneAndFreesTheOwner) {
    app->step = [] { throw 42; };
    CUserDialog dlg;
    EXPECT_EQ(dlg.RunModal("ActivityDetails", "", activity, true, false, 0), -1);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(host));
    EXPECT_EQ(g_pModalWnd, nullptr);
}

TEST_F(User_dialogs, RefusedDialogsTellWhyAndKeepTheOldResult) {
    struct Case {
        const char* name;
        bool item;
        bool allow_no_item;
        const char* prompt;
    } const cases[] = {
        {"ActivityDetails", false, false, "No item for dialog"},
        {"", true, false, "No dialog template speciefied !"},
        {"Nowhere", true, false, "User dialog template not found !"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prompt);
        app->prompts.clear();
        CUserDialog dlg;
        dlg.SetAllowNoItem(c.allow_no_item);
        EXPECT_EQ(dlg.RunModal(c.name, "", c.item ? activity : nullptr, true, false, 0), 0);
        ASSERT_EQ(app->prompts.size(), 1u);
        EXPECT_EQ(app->prompts[0], c.prompt);
        auto* modeless = new CUserDialog;
        EXPECT_FALSE(modeless->CreateModeless(c.name, "", c.item ? activity : nullptr, nullptr));
        EXPECT_TRUE(modeless_user_dialogs().empty()) << "the refused dialog deleted itself";
    }
}

TEST_F(User_dialogs, ButtonBarHoldsTheAskedButtonsInTheCorner) {
    struct Case {
        std::uint32_t flags;
        std::vector<int> ids; // from the corner inwards
        bool column;
    } const cases[] = {
        {1, {IDCLOSE}, false},        {3, {IDCLOSE}, false},        {2, {IDOK}, false},
        {6, {IDCANCEL, IDOK}, false}, {14, {IDCANCEL, IDOK}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        app->step = [&] {
            CUserDialog* dlg = modal();
            ASSERT_NE(dlg, nullptr);
            RECT client{};
            ::GetClientRect(dlg->GetSafeHwnd(), &client);
            int expected_right = client.right - 10, expected_bottom = client.bottom - 10;
            for (int id : c.ids) {
                CWnd* b = dlg->GetBarButton(id);
                ASSERT_NE(b, nullptr) << id;
                const RECT r = client_rect_of(b, dlg->GetSafeHwnd());
                EXPECT_EQ(r.right, expected_right) << id;
                EXPECT_EQ(r.bottom, expected_bottom) << id;
                // Enter presses Close and OK, never Cancel.
                auto* push = dynamic_cast<CPushButton*>(b);
                ASSERT_NE(push, nullptr) << id;
                EXPECT_EQ(push->IsDefault(), id != IDCANCEL) << id;
                if (c.column)
                    expected_bottom -= 21 + 10;
                else
                    expected_right -= 70 + 10;
            }
            for (int other : {IDOK, IDCANCEL, IDCLOSE})
                if (std::find(c.ids.begin(), c.ids.end(), other) == c.ids.end()) {
                    EXPECT_EQ(dlg->GetBarButton(other), nullptr) << other;
                }
            // The definition's size plus the bar's room, in the frame.
            RECT w{};
            ::GetWindowRect(dlg->GetSafeHwnd(), &w);
            const SIZE expected = dlg->ComputeWindowSize(320, 90);
            EXPECT_EQ(w.right - w.left, expected.cx);
            EXPECT_EQ(w.bottom - w.top, expected.cy);
            dlg->CloseWithResult(77);
        };
        CUserDialog dlg;
        dlg.SetPlacement(0);
        EXPECT_EQ(dlg.RunModal("ActivityDetails", "", activity, false, false, c.flags), 77);
    }
    CUserDialog probe;
    int w = 100, h = 50;
    probe.AddButtonBarSize(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 50) << "no buttons, no room";
}

TEST_F(User_dialogs, PlacementPutsTheDialogOnTheOwnersEdges) {
    ::SetWindowPos(host, nullptr, 100, 50, 800, 600, SWP_NOZORDER);
    struct Case {
        std::uint32_t flags;
        bool left, top; // on the owner's left and top edge; else centred
    } const cases[] = {{5, true, true}, {0, false, false}, {4, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto* dlg = new CDevUserDialog;
        dlg->SetPlacement(c.flags);
        ASSERT_TRUE(dlg->CreateModeless("ActivityDetails", "", activity, CWnd::FromHandle(host)));
        RECT r{};
        ::GetWindowRect(dlg->GetSafeHwnd(), &r);
        const int w = r.right - r.left, h = r.bottom - r.top;
        EXPECT_EQ(r.left, c.left ? 100 : 100 + 400 - w / 2);
        EXPECT_EQ(r.top, c.top ? 50 : 50 + 300 - h / 2);
        ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
}

TEST_F(User_dialogs, ModelessDialogsLeaveTheListWhenClosedOrWithTheirDocument) {
    auto* first = new CDevUserDialog;
    ASSERT_TRUE(first->CreateModeless("ActivityDetails", "One", activity, CWnd::FromHandle(host)));
    auto* second = new CDevUserDialog;
    second->SetAllowNoItem(true);
    ASSERT_TRUE(second->CreateModeless("Bare", "Two", nullptr, CWnd::FromHandle(host)));
    ASSERT_EQ(modeless_user_dialogs().size(), 2u);
    EXPECT_FALSE(first->IsModal());
    char caption[32] = {};
    ::GetWindowTextA(first->GetSafeHwnd(), caption, sizeof caption);
    EXPECT_STREQ(caption, "One");

    // Closing asks by message: the dialog runs its own close and deletes itself.
    const HWND h = first->GetSafeHwnd();
    first->CloseWithResult(IDOK);
    MSG m;
    while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&m);
    EXPECT_FALSE(::IsWindow(h));
    ASSERT_EQ(modeless_user_dialogs().size(), 1u);
    EXPECT_EQ(modeless_user_dialogs()[0], second);

    close_modeless_user_dialogs(nullptr);
    EXPECT_TRUE(modeless_user_dialogs().empty());
}

// The definition's icon is the window's small and big icon; a definition without one leaves the window
// without.
TEST_F(User_dialogs, DefinitionsIconIsTheWindowsIcon) {
    struct Case {
        const char* name;
        HICON icon;
    } const cases[] = {{"Iconed", icon_manager.GetIconHandleById(32512, 16, 16, 8, nullptr)},
                       {"Bare", nullptr}};
    ASSERT_NE(cases[0].icon, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* dlg = new CDevUserDialog;
        dlg->SetAllowNoItem(true);
        ASSERT_TRUE(dlg->CreateModeless(c.name, "", nullptr, CWnd::FromHandle(host)));
        for (WPARAM kind : {ICON_SMALL, ICON_BIG}) {
            const LRESULT answer = ::SendMessageA(dlg->GetSafeHwnd(), WM_GETICON, kind, 0);
            // NOLINTNEXTLINE(performance-no-int-to-ptr): the message answers with the icon's handle
            EXPECT_EQ(reinterpret_cast<HICON>(answer), c.icon);
        }
        ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    }
}

// Closing a dialog ends the drop-down list whose loop runs over it, without a choice.
TEST_F(User_dialogs, ClosingEndsTheRunningDropDownList) {
    struct Popup : Open_combo_popup {
        bool create_popup(HWND, LONG, LONG) override { return true; }
        void refresh_content(Open_combo_request&) override {}
        SIZE frame_size_for_content(SIZE content) override { return content; }
        int run_popup(HWND, const RECT&, Open_combo_request&) override { return 0; }
        void cancel_loop() override { ++cancelled; }
        int cancelled = 0;
    } popup;
    auto* dlg = new CDevUserDialog;
    ASSERT_TRUE(dlg->CreateModeless("ActivityDetails", "", activity, CWnd::FromHandle(host)));
    set_running_combo_popup(&popup);
    ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
    set_running_combo_popup(nullptr);
    EXPECT_EQ(popup.cancelled, 1);
    EXPECT_TRUE(modeless_user_dialogs().empty());
}

TEST_F(User_dialogs, ModelessDialogThatCannotBeMadeIsNotLeftInTheList) {
    // An owner that is already gone: the window cannot be made.
    const HWND gone = make_host(50, 50);
    CWnd* owner = CWnd::FromHandle(gone);
    ::DestroyWindow(gone);
    auto* dlg = new CUserDialog;
    if (dlg->CreateModeless("ActivityDetails", "", activity, owner)) {
        ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
        GTEST_SKIP() << "the window system made a dialog over a destroyed owner";
    }
    EXPECT_TRUE(modeless_user_dialogs().empty());
}

TEST_F(User_dialogs, WindowKeepsTheDefinitionsLeastSize) {
    auto* dlg = new CDevUserDialog;
    ASSERT_TRUE(dlg->CreateModeless("ActivityDetails", "", activity, CWnd::FromHandle(host)));
    ::SetWindowPos(dlg->GetSafeHwnd(), nullptr, 0, 0, 40, 30, SWP_NOMOVE | SWP_NOZORDER);
    RECT r{};
    ::GetWindowRect(dlg->GetSafeHwnd(), &r);
    // The definition's least window size, in pixels as they stand.
    const SIZE least{300, 110};
    EXPECT_EQ(r.right - r.left, least.cx);
    EXPECT_EQ(r.bottom - r.top, least.cy);
    // The edit box anchored to the right edge follows a wider window.
    ::SetWindowPos(dlg->GetSafeHwnd(), nullptr, 0, 0, least.cx + 100, least.cy, SWP_NOMOVE | SWP_NOZORDER);
    CWnd* name = dlg->GetControlsBuilder().FindControlByName("EdtName");
    ASSERT_NE(name, nullptr);
    RECT client{};
    ::GetClientRect(dlg->GetSafeHwnd(), &client);
    EXPECT_EQ(client_rect_of(name, dlg->GetSafeHwnd()).right, client.right - 14);
    ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

TEST_F(User_dialogs, TargetNamesTheDialogsItemWhileAControlActsAndWhatItNamedBefore) {
    auto* dlg = new CDevUserDialog;
    ASSERT_TRUE(dlg->CreateModeless("ActivityDetails", "", activity, CWnd::FromHandle(host)));
    kernel::script::Value* target = kernel::script::Script_machine::current().global_slot("Target");
    ASSERT_NE(target, nullptr);
    const auto named = [&]() -> qItem* {
        return target->is_nullish() || target->is_invalid() ? nullptr
                                                            : kernel::binding::object_item(target->object());
    };
    qItem* other = activities->GetAt(2);
    struct Case {
        const char* what;
        qItem* before;
    } const cases[] = {{"empty before", nullptr}, {"another item before", other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        *target = c.before != nullptr
                      ? kernel::script::Value::from_object(kernel::binding::item_object(c.before))
                      : kernel::script::Value();
        {
            Target_scope scope(dlg);
            EXPECT_EQ(named(), activity);
        }
        EXPECT_EQ(named(), c.before);
        // The kernel runs the same handlers round a control's own evaluation.
        auto* control = dynamic_cast<CFitDlgControl*>(dlg->GetControlsBuilder().FindControlByName("EdtName"));
        ASSERT_NE(control, nullptr);
        kernel::script::Value seen;
        ASSERT_TRUE(control->Evaluate(seen, "Target", 0x20));
        EXPECT_EQ(seen.is_nullish() ? nullptr : kernel::binding::object_item(seen.object()), activity);
        EXPECT_EQ(named(), c.before);
    }
    ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

} // namespace

namespace {

// The frame application's context help, recorded: the window each request named.
class Help_app : public Idle_step_app<CVQApp> {
public:
    void ShowContextHelp(const HELPINFO* info) override {
        asked.push_back(info != nullptr ? static_cast<HWND>(info->hItemHandle) : nullptr);
    }
    std::vector<HWND> asked;
};

using User_dialog_help = Planning_forms_with_app<Help_app>;

} // namespace

// F1 in a form dialog asks the application for the context help of the window with the focus; F1
// with Shift is no such request.
TEST_F(User_dialog_help, F1AsksTheApplicationForTheFocusedWindowsHelp) {
    HWND focused = nullptr;
    app->step = [&] {
        ASSERT_NE(dynamic_cast<CUserDialog*>(g_pModalWnd), nullptr);
        focused = ::GetFocus();
        win32::inject_key(VK_F1, true);
        win32::inject_key(VK_F1, false);
        win32::inject_key(VK_SHIFT, true);
        win32::inject_key(VK_F1, true);
        win32::inject_key(VK_F1, false);
        win32::inject_key(VK_SHIFT, false);
        app->step = [] { end_modal_window(IDCANCEL); };
    };
    CUserDialog dlg;
    dlg.RunModal("ActivityDetails", "Activity", activities->GetAt(1), true, false,
                 CUserDialog::button_cancel);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(app->asked, std::vector<HWND>{focused});
}

// Help asked on a run-time page goes to the application's context help, and the page has answered it.
TEST_F(User_dialog_help, HelpAskedOnARunTimePageGoesToTheApplication) {
    CDynPropertyPage page;
    ASSERT_TRUE(page.Create(CWnd::FromHandle(host), RECT{0, 0, 200, 100}, 1));
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.hItemHandle = page.GetSafeHwnd();
    EXPECT_EQ(::SendMessageA(page.GetSafeHwnd(), WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    EXPECT_EQ(app->asked, std::vector<HWND>{page.GetSafeHwnd()});
    page.DestroyWindow();
}

namespace {

// A grid counts as in a modal dialog when its parent is a user dialog; on an ordinary page, or a window
// of no parent, it does not.
TEST_F(User_dialogs, AGridInAUserDialogIsInAModalDialog) {
    auto* dlg = new CDevUserDialog;
    ASSERT_TRUE(dlg->CreateModeless("ActivityDetails", "", activity, CWnd::FromHandle(host)));
    CWnd in_dialog;
    ASSERT_TRUE(in_dialog.CreateEx(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, dlg->GetSafeHwnd(), nullptr));
    CDynPropertyPage page;
    ASSERT_TRUE(page.Create(CWnd::FromHandle(host), RECT{0, 0, 100, 100}, 1));
    CWnd on_page;
    ASSERT_TRUE(on_page.CreateEx(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, page.GetSafeHwnd(), nullptr));
    EXPECT_TRUE(is_grid_in_modal_dialog(&in_dialog));
    EXPECT_FALSE(is_grid_in_modal_dialog(&on_page)) << "the page sits in no modal sheet";
    EXPECT_FALSE(is_grid_in_modal_dialog(CWnd::FromHandle(host)));
    EXPECT_FALSE(is_grid_in_modal_dialog(nullptr));
    on_page.DestroyWindow();
    page.DestroyWindow();
    in_dialog.DestroyWindow();
    ::SendMessageA(dlg->GetSafeHwnd(), WM_CLOSE, 0, 0);
}

} // namespace
