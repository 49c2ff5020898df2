// The data-bound control base: the registry by control id, the state from the state expression through
// its sensor, links to other controls, the marks of data values and the page life cycle.
#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/Fit_controls_host.h"

#include "figura/ui_settings.h"
#include "mfc/afx_wnd.h"
#include "vqframe/CVQDialog.h"

#include "controls/tests/served_item_fixture.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/input_injection.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class Probe_control : public CWnd, public CFitDlgControl {
public:
    HWND GetControlHwnd() const override { return m_hWnd; }
    void OnStateChanged(int old_state) override {
        ++changes;
        last_old = old_state;
    }
    int changes = 0;
    int last_old = -2;
};

// A page holding controls: it may disable them all and lays them out again when one shows or hides.
class Probe_host : public CWnd, public Fit_controls_host {
public:
    void GetFitControls(std::vector<CFitDlgControl*>& out) override {
        out.insert(out.end(), controls.begin(), controls.end());
    }
    bool HasDisabledExpression() const override { return has_disabled_expression; }
    bool IsHostDisabled() override { return disabled; }
    bool ArrangesControls() const override { return arranges; }
    void ArrangeControls() override { ++arrangements; }
    std::vector<CFitDlgControl*> controls;
    bool has_disabled_expression = false, disabled = false, arranges = false;
    int arrangements = 0;
};

TEST(ControlRegistry, TheLaterControlWinsAndOnlyItsOwnEntryGoes) {
    auto first = std::make_unique<Probe_control>();
    auto second = std::make_unique<Probe_control>();
    first->SetControlId(4711);
    EXPECT_EQ(CFitDlgControl::FindControl(4711), first.get());
    second->SetControlId(4711);
    EXPECT_EQ(CFitDlgControl::FindControl(4711), second.get());
    first.reset(); // the entry names the other control: it stays
    EXPECT_EQ(CFitDlgControl::FindControl(4711), second.get());
    second->SetControlId(4712); // moving to another id leaves no stale entry behind
    EXPECT_EQ(CFitDlgControl::FindControl(4711), nullptr);
    second.reset();
    EXPECT_EQ(CFitDlgControl::FindControl(4712), nullptr);
}

class FitDlgControlTest : public Served_item_fixture<Probe_host> {
protected:
    void SetUp() override {
        Kernel_fixture::SetUp();
        ASSERT_TRUE(serve_on_page("page", 10, 10, 200, 100));
        ASSERT_TRUE(control.CreateEx(0, "STATIC", "probe", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, host.m_hWnd,
                                     nullptr));
        control.link(&server, 0, 0);
        host.controls.push_back(&control);
    }
    void TearDown() override {
        control.DestroyWindow();
        Served_item_fixture<Probe_host>::TearDown();
    }
    void set_duration(long days) {
        item->set_property(thread, duration, variant(days));
        thread->commit_transaction();
        idle();
    }
    bool visible() const { return control.IsWindowVisible() != FALSE; }
    bool enabled() const { return (control.GetStyle() & WS_TABSTOP) != 0; }

    Probe_control control;
};

TEST_F(FitDlgControlTest, StateFollowsTheDataThroughTheStateSensor) {
    control.SetStateExpression("self.Duration - 3");
    control.UpdateState(false);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_normal);
    set_duration(5); // no explicit update: the sensor brings it
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_hidden);
    EXPECT_FALSE(visible());
    EXPECT_EQ(control.GetMode(), CFitDlgControl::mode_updating);
    set_duration(3);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_normal);
    EXPECT_TRUE(visible());
    EXPECT_EQ(control.GetMode(), CFitDlgControl::mode_active); // shown again: activated
    EXPECT_EQ(control.last_old, CFitDlgControl::state_hidden);
}

TEST_F(FitDlgControlTest, StateValuesOfEveryKind) {
    struct Case {
        const char* name;
        const char* expression;
        int state;
    } const cases[] = {
        {"a whole number", "1", CFitDlgControl::state_disabled},
        {"text holding a number", "\"2\"", CFitDlgControl::state_hidden},
        {"other text counts as 0", "\"abc\"", CFitDlgControl::state_normal},
        {"a decimal number is truncated", "2.7", CFitDlgControl::state_hidden},
        {"nothing", "", CFitDlgControl::state_normal},
    };
    for (const Case& c : cases) {
        control.SetStateExpression(c.expression);
        EXPECT_EQ(control.EvaluateState(), c.state) << c.name;
    }
}

TEST_F(FitDlgControlTest, TargetIsThePagesItemWhileTheStateIsEvaluated) {
    qItem* page_item = new_activity("Page", 2);
    thread->commit_transaction();
    CFitServer page;
    page.SetServerItem(page_item);
    control.SetOwnerServer(&page);
    control.SetStateExpression("Target.Duration");
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_hidden);
    control.SetOwnerServer(nullptr);
    page.SetServerItem(nullptr);
}

TEST_F(FitDlgControlTest, ALinkedControlWithoutAnItemIsDisabledOrHidden) {
    CFitServer empty;
    control.link(&empty, 0, 0);
    control.SetLinkDepth(1);
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_disabled);
    control.SetAutoHide(true);
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_hidden);
    control.link(&server, 0, 0);
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_normal);
}

TEST_F(FitDlgControlTest, ValueMarksDisableAndOnlyTheirChangeAsksForTheState) {
    control.SetStateExpression("self.Duration - 3");
    control.UpdateState(false);
    variant read_only(7L);
    read_only.SetFlag(variant::flag_readonly);
    control.TakeValueFlags(read_only);
    EXPECT_EQ(control.GetValueMarks(), CFitDlgControl::mark_read_only);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_disabled);
    const int changes = control.changes;
    control.TakeValueFlags(read_only); // same marks: nothing to do
    EXPECT_EQ(control.changes, changes);
    set_duration(5); // a hidden state stays hidden under the mark
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_hidden);
    set_duration(3);
    control.TakeValueFlags(variant(7L));
    EXPECT_EQ(control.GetValueMarks(), 0u);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_normal);
}

TEST_F(FitDlgControlTest, ASuspendedPageAppliesTheChangeWhenShownAgain) {
    control.SetStateExpression("self.Duration - 3");
    control.Activate();
    control.UpdateState(false);
    control.Deactivate(false);
    set_duration(5);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_normal);
    EXPECT_TRUE(visible());
    control.OnPageShowAgain(0);
    EXPECT_TRUE(control.IsUpdatePending());
    control.Activate();
    EXPECT_FALSE(control.IsUpdatePending());
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_hidden);
}

TEST_F(FitDlgControlTest, HelpTopicPrefersThePopupText) {
    std::string file = "x";
    EXPECT_EQ(control.GetHelpTopicId(file), 0);
    control.SetHelpTopicIdExpr("self.Duration * 10");
    EXPECT_EQ(control.GetHelpTopicId(file), 30);
    control.SetHelpPopupTextIdExpr("\"12\"");
    EXPECT_EQ(control.GetHelpTopicId(file), 12);
    EXPECT_EQ(file, "") << "no dialog around the control names a popup file";
    control.SetHelpPopupTextIdExpr("self");
    EXPECT_EQ(control.GetHelpTopicId(file), 0) << "an object is no topic";
    control.SetHelpPopupTextIdExpr("\"12\"");

    // Inside a dialog the popup topic's text comes from the dialog's popup file; a plain topic has none.
    CVQDialog dialog;
    ASSERT_TRUE(
        dialog.CreateEx(0, "STATIC", "dialog", WS_CHILD | WS_VISIBLE, 0, 0, 100, 50, host.m_hWnd, nullptr));
    dialog.SetPopupTopicTextFile("cs.txt");
    Probe_control inner;
    ASSERT_TRUE(
        inner.CreateEx(0, "STATIC", "inner", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20, dialog.m_hWnd, nullptr));
    inner.link(&server, 0, 0);
    inner.SetHelpPopupTextIdExpr("\"12\"");
    EXPECT_EQ(inner.GetHelpTopicId(file), 12);
    EXPECT_EQ(file, "cs.txt");
    inner.SetHelpPopupTextIdExpr("");
    inner.SetHelpTopicIdExpr("17");
    EXPECT_EQ(inner.GetHelpTopicId(file), 17);
    EXPECT_EQ(file, "");
    inner.DestroyWindow();
    dialog.DestroyWindow();
}

TEST_F(FitDlgControlTest, DisplayTextIsTheSourceExpressionOnTheItem) {
    const struct {
        const char* expression;
        const char* text;
    } cases[] = {
        {"", ""},                   // no expression, no text
        {"self.Duration * 2", "6"}, // evaluated on the control's item
        {"self.Name", "A"},         // a text as it stands
        {"self.NoSuchMember", ""},  // a script error leaves the text empty
    };
    for (const auto& c : cases) {
        control.SetDefinitionTexts("", c.expression);
        EXPECT_EQ(control_display_text(control).str(), c.text) << c.expression;
    }
}

TEST_F(FitDlgControlTest, TheHostsDisabledExpressionDisablesWhatItsOwnStateLeavesNormal) {
    host.has_disabled_expression = host.disabled = true;
    control.SetStateExpression("self.Duration - 3");
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_disabled);
    set_duration(5); // hidden stays hidden
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_hidden);
    host.disabled = false;
    set_duration(3);
    EXPECT_EQ(control.EvaluateState(), CFitDlgControl::state_normal);
    // Without a state expression of its own the control still follows the host.
    Probe_control plain;
    ASSERT_TRUE(
        plain.CreateEx(0, "STATIC", "plain", WS_CHILD | WS_VISIBLE, 5, 30, 50, 20, host.m_hWnd, nullptr));
    host.disabled = true;
    plain.RequestStateUpdate();
    EXPECT_EQ(plain.GetControlState(), CFitDlgControl::state_disabled);
    plain.DestroyWindow();
}

TEST_F(FitDlgControlTest, HostWideActivationAndTheUpdaterLayingOutOnlyWhenVisibilityChanged) {
    Probe_control second;
    ASSERT_TRUE(
        second.CreateEx(0, "STATIC", "second", WS_CHILD | WS_VISIBLE, 5, 30, 50, 20, host.m_hWnd, nullptr));
    second.link(&server, 0, 0);
    second.SetStateExpression("1");
    host.controls.push_back(&second);
    host.arranges = true;
    control.SetStateExpression("self.Duration - 3");

    CFitDlgControl::ActivateAll(&host);
    EXPECT_EQ(control.GetMode(), CFitDlgControl::mode_active);
    EXPECT_EQ(second.GetMode(), CFitDlgControl::mode_active);
    CFitDlgControlUpdater::shared().UpdateDialog(&host);
    EXPECT_EQ(second.GetControlState(), CFitDlgControl::state_disabled);
    EXPECT_EQ(host.arrangements, 0); // both stay visible
    EXPECT_FALSE(CFitDlgControlUpdater::shared().IsBusy());

    set_duration(5); // the sensor asks: the whole host is updated and laid out again
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_hidden);
    EXPECT_EQ(host.arrangements, 1);

    CFitDlgControl::DeactivateAll(&host);
    EXPECT_EQ(second.GetMode(), CFitDlgControl::mode_suspended);
    set_duration(3); // suspended: nothing changes, nothing is laid out
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_hidden);
    EXPECT_EQ(host.arrangements, 1);

    CWnd plain; // a window without controls is left alone
    CFitDlgControl::ActivateAll(&plain);
    CFitDlgControlUpdater::shared().UpdateDialog(&plain);
    second.DestroyWindow();
}

// A disabled control is a disabled window: the mouse passes it by. Once evaluated, only a forced update
// asks the expression again. A focused control that hides lets its page move the focus on with Tab.
TEST_F(FitDlgControlTest, ADisabledControlTakesNoMouseAndAHiddenOneGivesUpTheFocus) {
    struct Tab_page : Probe_host {
        HWND GetPageWindow() const override { return m_hWnd; }
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_KEYDOWN && wParam == VK_TAB)
                ++tabs;
            return CWnd::WindowProc(message, wParam, lParam);
        }
        int tabs = 0;
    } page;
    ASSERT_TRUE(
        page.CreateEx(0, nullptr, "tab page", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, nullptr, nullptr));
    Probe_control box;
    ASSERT_TRUE(box.CreateEx(0, "STATIC", "box", WS_CHILD | WS_VISIBLE, 5, 5, 50, 20, page.m_hWnd, nullptr));
    box.link(&server, 0, 0);
    page.controls.push_back(&box);
    box.SetStateExpression("self.Duration - 3");
    set_duration(4);
    box.UpdateState(false);
    EXPECT_EQ(box.GetControlState(), CFitDlgControl::state_disabled);
    EXPECT_FALSE(box.IsWindowEnabled());
    POINT inside{20, 10};
    ::ClientToScreen(page.m_hWnd, &inside);
    EXPECT_NE(::WindowFromPoint(inside), box.m_hWnd) << "a click there does not reach the disabled box";

    item->set_property(thread, duration, variant(3L));
    thread->commit_transaction();
    box.UpdateState(false);
    EXPECT_EQ(box.GetControlState(), CFitDlgControl::state_disabled) << "evaluated once: not asked again";
    box.UpdateState(true);
    EXPECT_EQ(box.GetControlState(), CFitDlgControl::state_normal);
    EXPECT_TRUE(box.IsWindowEnabled());
    EXPECT_EQ(::WindowFromPoint(inside), box.m_hWnd);

    const int mode = GetUIMode();
    SetUIMode(mode | 0x2);
    box.SetFocus();
    ASSERT_EQ(::GetFocus(), box.m_hWnd);
    item->set_property(thread, duration, variant(5L));
    thread->commit_transaction();
    box.UpdateState(true);
    EXPECT_EQ(box.GetControlState(), CFitDlgControl::state_hidden);
    win32::pump_messages();
    EXPECT_EQ(page.tabs, 1) << "the page is asked to move the focus on";
    SetUIMode(mode);
    box.DestroyWindow();
    page.DestroyWindow();
}

// A control disabled by the marks of its value, where no sensor's handler repaints, is repainted; only a
// control that keeps its window enabled when disabled (a text control) trades its Tab stop, and gets
// back only what it gave: a window without one never gains one.
TEST_F(FitDlgControlTest, AppliedStatesRepaintAndTradeTabStopsOnlyForControlsThatStayEnabled) {
    struct Text_like : Probe_control {
        bool DisablesWindow() const override { return false; }
    };
    struct Case {
        const char* name;
        bool text_like;
        DWORD style;
        bool enabled_when_disabled, tab_stop_when_disabled;
    } const cases[] = {
        {"a plain control is a disabled window", false, WS_TABSTOP, false, true},
        {"a plain control without a Tab stop", false, 0, false, false},
        {"a text control stays enabled and leaves the Tab order", true, WS_TABSTOP, true, false},
        {"a text control without a Tab stop", true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Probe_control> box =
            c.text_like ? std::make_unique<Text_like>() : std::make_unique<Probe_control>();
        ASSERT_TRUE(box->CreateEx(0, "STATIC", "box", WS_CHILD | WS_VISIBLE | c.style, 5, 30, 50, 20,
                                  host.m_hWnd, nullptr));
        box->link(&server, 0, 0);
        box->SetStateExpression("0");
        box->UpdateState(false);
        ASSERT_EQ(box->GetControlState(), CFitDlgControl::state_normal);
        ::UpdateWindow(host.m_hWnd);
        ::ValidateRect(box->m_hWnd, nullptr);
        variant read_only(7L);
        read_only.SetFlag(variant::flag_readonly);
        box->TakeValueFlags(read_only);
        EXPECT_EQ(box->GetControlState(), CFitDlgControl::state_disabled);
        EXPECT_TRUE(::GetUpdateRect(box->m_hWnd, nullptr, FALSE)) << "the disabled look is painted";
        EXPECT_EQ(box->IsWindowEnabled() != FALSE, c.enabled_when_disabled);
        EXPECT_EQ((box->GetStyle() & WS_TABSTOP) != 0, c.tab_stop_when_disabled);
        box->TakeValueFlags(variant(7L));
        EXPECT_EQ(box->GetControlState(), CFitDlgControl::state_normal);
        EXPECT_TRUE(box->IsWindowEnabled());
        EXPECT_EQ(box->GetStyle() & WS_TABSTOP, c.style & WS_TABSTOP) << "the Tab stop it had, no other";
        box->DestroyWindow();
    }
}

// With windows not kept, a control creates its window of its own class from the creation parameters
// (its hooks may change them), with its parent's font, and destroying it records where it was.
TEST_F(FitDlgControlTest, TheControlWindowIsCreatedAndDestroyedFromItsParameters) {
    struct Made : Probe_control {
        const char* GetWindowClassName() const override { return class_name; }
        void OnBeforeCreateWindow(RECT* rect, DWORD* style, const char** text, UINT) override {
            rect->right += 10;
            *style |= WS_VISIBLE;
            *text = "made";
        }
        void OnAfterCreateWindow(RECT rect, DWORD, const char* text, UINT id) override {
            after_width = rect.right - rect.left;
            after_text = text;
            after_id = id;
        }
        void OnBeforeDestroyWindow() override { window_at_destroy = ::IsWindow(m_hWnd) != FALSE; }
        void OnAfterDestroyWindow() override { ++destroyed; }
        const char* class_name = "STATIC";
        long after_width = 0;
        std::string after_text;
        UINT after_id = 0;
        bool window_at_destroy = false;
        int destroyed = 0;
    } made;
    HFONT font = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    host.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ASSERT_TRUE(made.CreateControlWindow(5, 6, 45, 26, 0, "asked", 77, &host));
    ASSERT_NE(made.m_hWnd, nullptr);
    EXPECT_EQ(made.GetControlHwnd(), made.m_hWnd);
    EXPECT_EQ(made.GetControlWnd(), &made);
    EXPECT_EQ(::GetAncestor(made.m_hWnd, GA_PARENT), host.m_hWnd);
    EXPECT_EQ(::GetDlgCtrlID(made.m_hWnd), 77);
    EXPECT_NE(made.GetStyle() & WS_CHILD, 0u);
    EXPECT_TRUE(made.IsWindowVisible());
    char text[32] = {};
    ::GetWindowTextA(made.m_hWnd, text, sizeof text);
    EXPECT_STREQ(text, "made");
    RECT client{};
    made.GetClientRect(&client);
    EXPECT_EQ(client.right - client.left, 50);
    EXPECT_EQ(made.after_width, 50);
    EXPECT_EQ(made.after_text, "made");
    EXPECT_EQ(made.after_id, 77u);
    EXPECT_EQ(made.SendMessage(WM_GETFONT, 0, 0), host.SendMessage(WM_GETFONT, 0, 0));
    EXPECT_EQ(CFitDlgControl::GetRelatedWindow(&made, GW_OWNER), nullptr);
    EXPECT_EQ(CFitDlgControl::GetRelatedWindow(&host, GW_CHILD) != nullptr, true);

    made.SetWindowPos(nullptr, 8, 9, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT at{}, outer{};
    ::GetWindowRect(made.m_hWnd, &at);
    ::GetWindowRect(host.m_hWnd, &outer);
    const DWORD style = made.GetStyle();
    made.DestroyControlWindow();
    EXPECT_TRUE(made.window_at_destroy);
    EXPECT_EQ(made.destroyed, 1);
    EXPECT_EQ(made.m_hWnd, nullptr);
    EXPECT_EQ(made.GetCreateRect().left, at.left - outer.left);
    EXPECT_EQ(made.GetCreateRect().top, at.top - outer.top);
    EXPECT_EQ(made.GetCreateRect().right - made.GetCreateRect().left, 50);
    EXPECT_EQ(made.GetCreateStyle(), style);

    made.class_name = nullptr; // no class of its own: no window, no message
    EXPECT_FALSE(made.CreateControlWindow(5, 6, 45, 26, 0, "x", 78, &host));
    EXPECT_EQ(made.m_hWnd, nullptr);
    EXPECT_TRUE(CFitDlgControl::keep_control_windows);
    EXPECT_TRUE(CFitDlgControl::log_out_data_entries);
    EXPECT_NE(CFitDlgControl::GetMenuManager(), nullptr);
}

// A control's script runs inside its dialog: while it runs the kernel knows the window around the
// control, and the evaluation ends on every path, also when the script destroyed the control's window.
TEST_F(FitDlgControlTest, ScriptsRunWithTheControlsDialogAsTheirOwner) {
    using kernel::script::Args;
    using kernel::script::Script_machine;
    using kernel::script::Value;
    auto& system = Script_machine::current().ns().system();
    void* seen_owner = nullptr;
    CFitClient* seen_control = nullptr;
    system.set_function("OwnerProbe", [&](Script_machine&, Args) {
        seen_owner = ctrl_evaluation_owner();
        seen_control = ctrl_evaluation_control();
        return Value::from_long(1);
    });
    system.set_function("DestroyProbe", [&](Script_machine&, Args) {
        seen_owner = ctrl_evaluation_owner();
        control.DestroyWindow();
        return Value::from_long(1);
    });
    struct Case {
        const char* name;
        std::function<void()> run;
    } const cases[] = {
        {"the kernel's evaluation",
         [&] {
             variant out;
             control.Evaluate(out, "system.OwnerProbe()", "", 0x20);
         }},
        {"a text", [&] { EXPECT_EQ(control.EvaluateText("system.OwnerProbe()"), "1"); }},
        {"a statement with the user's input", [&] { control.RunWithUserInput("system.OwnerProbe()", "x"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        seen_owner = nullptr;
        seen_control = nullptr;
        c.run();
        EXPECT_EQ(seen_owner, static_cast<void*>(host.m_hWnd));
        EXPECT_EQ(seen_control, &control);
        EXPECT_EQ(ctrl_evaluation_owner(), nullptr) << "ended";
    }
    seen_owner = nullptr;
    EXPECT_EQ(control.EvaluateText("system.DestroyProbe()"), "1");
    EXPECT_EQ(seen_owner, static_cast<void*>(host.m_hWnd));
    EXPECT_EQ(control.m_hWnd, nullptr);
    EXPECT_EQ(ctrl_evaluation_owner(), nullptr) << "ended without the control whose window went";
    system.remove("OwnerProbe");
    system.remove("DestroyProbe");
}

// The small operations of the base that stand alone: window states applied without being recorded, the
// marks and the lock field, the enclosing dialog and its tests, redraw switches, link-depth order and
// the developers' check of a dialog's windows.
TEST_F(FitDlgControlTest, TheBasesSmallOperationsStandAlone) {
    // A state applied to the window only: shown, disabled, hidden, and nothing recorded.
    const struct {
        int state;
        bool visible, enabled;
    } states[] = {{CFitDlgControl::state_hidden, false, true},
                  {CFitDlgControl::state_disabled, true, false},
                  {CFitDlgControl::state_normal, true, true}};
    for (const auto& c : states) {
        SCOPED_TRACE(c.state);
        EXPECT_TRUE(control.ApplyWindowState(c.state));
        EXPECT_EQ(visible(), c.visible);
        EXPECT_EQ(control.IsWindowEnabled() != FALSE, c.enabled);
        EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_unknown);
        EXPECT_EQ(control.changes, 0);
    }
    Probe_control windowless;
    EXPECT_FALSE(windowless.ApplyWindowState(CFitDlgControl::state_hidden));

    // The not-valid mark alone, beside the read-only one; neither asks for the state.
    EXPECT_TRUE(control.SetValueMark2(true));
    EXPECT_FALSE(control.SetValueMark2(true));
    EXPECT_TRUE(control.SetValueMark1(true));
    EXPECT_EQ(control.GetValueMarks(), CFitDlgControl::mark_read_only | CFitDlgControl::mark_not_valid);
    EXPECT_TRUE(control.SetValueMark2(false));
    EXPECT_EQ(control.GetValueMarks(), CFitDlgControl::mark_read_only);
    EXPECT_EQ(control.GetControlState(), CFitDlgControl::state_unknown);

    control.SetContextMenuLock(5);
    EXPECT_EQ(control.GetContextMenuLockBits(), 0x50);
    EXPECT_EQ(control.GetContextMenuLock(), 5);

    // The enclosing dialog and what it is asked.
    EXPECT_EQ(control.GetEnclosingDialog(), &host);
    EXPECT_EQ(windowless.GetEnclosingDialog(), nullptr);
    EXPECT_FALSE(CFitDlgControl::IsPageWithDisabledExpression(&host));
    host.has_disabled_expression = true;
    EXPECT_TRUE(CFitDlgControl::IsPageWithDisabledExpression(&host));
    host.has_disabled_expression = false;
    CWnd plain;
    EXPECT_FALSE(CFitDlgControl::IsPageWithDisabledExpression(&plain));
    EXPECT_FALSE(CFitDlgControl::IsPageWithDisabledExpression(nullptr));
    EXPECT_FALSE(CFitDlgControlUpdater::ArrangesControls(&host));
    host.arranges = true;
    EXPECT_TRUE(CFitDlgControlUpdater::ArrangesControls(&host));
    EXPECT_FALSE(CFitDlgControlUpdater::ArrangesControls(&plain));
    CFitDlgControlUpdater::ArrangeDialog(&host);
    CFitDlgControlUpdater::ArrangeDialog(&plain);
    EXPECT_EQ(host.arrangements, 1);
    host.arranges = false;

    // Sorting by link depth.
    Probe_control deep, middle;
    deep.SetLinkDepth(2);
    middle.SetLinkDepth(1);
    std::vector<const CFitDlgControl*> order{&deep, &control, &middle};
    std::sort(order.begin(), order.end(), [](const CFitDlgControl* a, const CFitDlgControl* b) {
        return CFitDlgControl::CompareLinkDepth(*a, *b) < 0;
    });
    EXPECT_EQ(order, (std::vector<const CFitDlgControl*>{&control, &middle, &deep}));
    EXPECT_EQ(CFitDlgControl::CompareLinkDepth(deep, deep), 0);
}

TEST_F(FitDlgControlTest, RedrawIsSwitchedForAWindowOrForAllItHolds) {
    struct Recorder : CWnd {
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_SETREDRAW)
                switches.push_back(wParam != 0);
            return CWnd::WindowProc(message, wParam, lParam);
        }
        std::vector<bool> switches;
    } outer, inner, innermost;
    ASSERT_TRUE(
        outer.CreateEx(0, nullptr, "outer", WS_CHILD | WS_VISIBLE, 0, 30, 100, 60, host.m_hWnd, nullptr));
    ASSERT_TRUE(
        inner.CreateEx(0, nullptr, "inner", WS_CHILD | WS_VISIBLE, 0, 0, 50, 30, outer.m_hWnd, nullptr));
    ASSERT_TRUE(innermost.CreateEx(0, nullptr, "innermost", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, inner.m_hWnd,
                                   nullptr));
    CFitDlgControl::SetRedraw(&outer, false);
    EXPECT_EQ(outer.switches, std::vector<bool>{false});
    EXPECT_TRUE(inner.switches.empty());
    CFitDlgControl::SetRedrawWithDescendants(&outer, true);
    EXPECT_EQ(outer.switches, (std::vector<bool>{false, true}));
    EXPECT_EQ(inner.switches, std::vector<bool>{true});
    EXPECT_EQ(innermost.switches, std::vector<bool>{true});
    CFitDlgControl::SetRedraw(nullptr, false); // no window: nothing
    innermost.DestroyWindow();
    inner.DestroyWindow();
    outer.DestroyWindow();
}

// The check names, in a message box each, the windows of a control's dialog that are not data-bound
// controls.
TEST_F(FitDlgControlTest, TheDialogCheckNamesEveryWindowThatIsNoControl) {
    CWnd stranger;
    ASSERT_TRUE(stranger.CreateEx(0, "STATIC", "Etichetta", WS_CHILD | WS_VISIBLE, 5, 40, 50, 20, host.m_hWnd,
                                  nullptr));
    std::vector<std::string> messages;
    win32::set_standard_dialog_hook([&](const char* kind, HWND box) {
        if (std::string(kind) != "message")
            return;
        char text[128] = {};
        for (HWND c = ::GetWindow(box, GW_CHILD); c != nullptr; c = ::GetWindow(c, GW_HWNDNEXT)) {
            ::GetWindowTextA(c, text, sizeof text);
            if (std::string(text).find("CFitDlgControl") != std::string::npos)
                messages.emplace_back(text);
        }
        ::SendMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    std::vector<HWND> children;
    EXPECT_EQ(CFitDlgControlUpdater::CheckDialogControls(control, children), 1);
    win32::set_standard_dialog_hook(nullptr);
    std::vector<HWND> expected{control.m_hWnd, stranger.m_hWnd};
    std::sort(children.begin(), children.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(children, expected);
    EXPECT_EQ(messages, std::vector<std::string>{"Etichetta is not CFitDlgControl *!!"});
    Probe_control windowless;
    EXPECT_EQ(CFitDlgControlUpdater::CheckDialogControls(windowless, children), 0);
    EXPECT_TRUE(children.empty());
    stranger.DestroyWindow();
}

TEST(ContextMenuLock, KeepsThreeBitsInPlace) {
    Probe_control c;
    c.SetContextMenuLock(4 | 8);
    EXPECT_EQ(c.GetContextMenuLock(), 4);
    EXPECT_TRUE(c.HasContextMenuLock(0x40));
    EXPECT_FALSE(c.HasContextMenuLock(0x50));
    EXPECT_EQ(c.GetFlags() & ~long{CFitDlgControl::flag_context_lock_mask}, 0);
}

} // namespace
