// Drop-down dialogs under a button: where they drop, the press outside that hides and queues them, the
// stack of nested drop-downs and its mouse hook, and the close queue that finishes them when no script
// runs.
#include "forms_fixture.h"

#include "controls/CBasicButton.h"

#include <cstdlib>

#include "forms/CButtonCmbDlg.h"
#include "forms/CCloseQueue.h"
#include "forms/modal_window.h"

#include "mfc/afx_app.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

namespace {

using namespace formstest;

class Drop_downs : public Planning_forms {
public:
    void SetUp() override {
        Planning_forms::SetUp();
        app = std::make_unique<Recording_app>();
        make_host_wnd(800, 600);
        // A permanent object: temporary ones go at idle time, and modal loops run idle passes.
        main_wnd.Attach(host);
        app->m_pMainWnd = &main_wnd;
        button = ::CreateWindowExA(0, "BUTTON", "...", WS_CHILD | WS_VISIBLE, 10, 10, 100, 30, host, nullptr,
                                   nullptr, nullptr);
        create_close_queue();
    }
    void TearDown() override {
        while (CButtonCmbDlg* top = CButtonCmbDlg::GetTop())
            delete top;
        pump();
        destroy_close_queue();
        app->m_pMainWnd = nullptr;
        main_wnd.Detach();
        app.reset();
        Planning_forms::TearDown();
    }
    static void pump() {
        MSG m;
        while (::PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            if (m.message != WM_QUIT)
                ::DispatchMessageA(&m);
    }
    CButtonCmbDlg* open() {
        return CButtonCmbDlg::Open(nullptr, button, "ActivityDetails", activities->GetAt(0));
    }
    // A press at a point of the host's client area, as the window system delivers it.
    void press(HWND target, POINT client) {
        ::PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        pump();
    }

    std::unique_ptr<Recording_app> app;
    CWnd main_wnd;
    HWND button = nullptr;
};

TEST(Drop_position, StaysInsideTheMainWindow) {
    const RECT main{0, 0, 800, 600};
    const RECT owner{100, 100, 200, 130};
    struct Case {
        const char* what;
        POINT origin;
        RECT owner;
        SIZE size;
        POINT expected;
    } const cases[] = {
        {"just under the button", {100, 100}, owner, {200, 100}, {100, 131}},
        {"shifted left to end 3 pixels inside", {700, 100}, {700, 100, 780, 130}, {200, 100}, {597, 131}},
        {"moved right onto the left edge", {-50, 100}, {-50, 100, 30, 130}, {200, 100}, {0, 131}},
        {"above the button when it would leave the bottom",
         {100, 520},
         {100, 520, 200, 550},
         {200, 100},
         {100, 417}},
        {"kept below when there is no room above", {100, 50}, {100, 50, 200, 580}, {200, 100}, {100, 581}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const POINT at = CButtonCmbDlg::ComputeDropPosition(c.origin, c.owner, c.size, main, POINT{0, 0});
        EXPECT_EQ(at.x, c.expected.x);
        EXPECT_EQ(at.y, c.expected.y);
    }
}

TEST_F(Drop_downs, OpensUnderTheButtonAndAPressOutsideHidesAndQueuesIt) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    const HWND h = dlg->GetSafeHwnd();
    RECT r{}, b{};
    ::GetWindowRect(h, &r);
    ::GetWindowRect(button, &b);
    EXPECT_EQ(r.left, b.left);
    EXPECT_EQ(r.top, b.bottom + 1);
    EXPECT_EQ(::GetWindowLongPtrA(h, GWL_STYLE) & WS_CAPTION, WS_BORDER) << "a bordered popup, no caption";
    ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    ::RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    EXPECT_TRUE(win32::save_window_png(h, png_path("forms_drop_down.png").c_str()));
    EXPECT_EQ(CButtonCmbDlg::GetTop(), dlg);
    EXPECT_EQ(getHookInfo().hWnd, h);

    // A press inside the drop-down (on a child of it) leaves it open.
    CWnd* edit = dlg->GetControlsBuilder().FindControlByName("EdtName");
    ASSERT_NE(edit, nullptr);
    press(edit->GetSafeHwnd(), POINT{3, 3});
    EXPECT_TRUE(::IsWindowVisible(h));
    EXPECT_FALSE(dlg->IsQueued());

    // A press on the host, outside: hidden, unhooked and queued, but not gone yet.
    press(host, POINT{700, 500});
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_FALSE(::IsWindowVisible(h));
    EXPECT_TRUE(dlg->IsQueued());
    EXPECT_EQ(CButtonCmbDlg::GetTop(), nullptr);
    EXPECT_EQ(getHookInfo().hWnd, nullptr);
    EXPECT_EQ(g_pCloseQueue->GetCount(), 1u);

    close_queue_on_idle();
    EXPECT_FALSE(::IsWindow(h)) << "the idle pass closes and deletes it";
    EXPECT_EQ(g_pCloseQueue->GetCount(), 0u);
}

TEST_F(Drop_downs, TwoRequestsToCloseQueueTheDialogOnce) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    dlg->AfterShow(true);
    dlg->AfterShow(false);
    EXPECT_EQ(g_pCloseQueue->GetCount(), 1u);
    SButtonCmbInfo again{dlg, dlg->GetSafeHwnd(), true};
    EXPECT_FALSE(g_pCloseQueue->Add(again));
    close_queue_on_idle();
    EXPECT_EQ(g_pCloseQueue->GetCount(), 0u);
}

// A button of the drop-down that ends its dialog queues the drop-down for closing (hidden at once)
// rather than closing it under the button.
TEST_F(Drop_downs, AButtonWithADialogResultQueuesItsDropDown) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    CBasicButton ok;
    ASSERT_TRUE(ok.Create("OK", WS_VISIBLE, RECT{4, 4, 60, 26}, dlg, 777));
    const long info[6] = {0, 0, 0, 0, 0, 0x01000000};
    ok.SetButtonInfo(info, "", "");
    ok.SetActionCode("1");
    ok.OnClicked();
    EXPECT_EQ(g_pCloseQueue->GetCount(), 1u);
    EXPECT_TRUE(dlg->IsQueued());
    EXPECT_FALSE(::IsWindowVisible(dlg->GetSafeHwnd()));
    ok.DestroyWindow();
    close_queue_on_idle();
    EXPECT_EQ(g_pCloseQueue->GetCount(), 0u);
}

// A script's request to close the dialog it is in closes the drop-down on top, as accepted, before any
// modal window under it.
TEST_F(Drop_downs, ClosingTheActiveDialogClosesTheDropDownOnTop) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    close_active_dialog();
    EXPECT_TRUE(dlg->IsQueued());
    EXPECT_EQ(CButtonCmbDlg::GetTop(), nullptr);
    close_queue_on_idle();
    EXPECT_EQ(g_pCloseQueue->GetCount(), 0u);
    close_active_dialog(); // nothing open: nothing to end
}

TEST_F(Drop_downs, ADialogOfARunningScriptWaitsForTheNextPass) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    const HWND h = dlg->GetSafeHwnd();
    dlg->AfterShow(false);
    // The idle pass comes while a script runs: the drop-down is kept, not dropped.
    auto& system = kernel::script::Script_machine::current().ns().system();
    system.set_function("IdlePass", [](kernel::script::Script_machine&, kernel::script::Args) {
        close_queue_on_idle();
        return kernel::script::Value::from_long(0);
    });
    Qvm_interpreter vm;
    kernel::script::Value result;
    ASSERT_TRUE(vm.Evaluate(result, "system.IdlePass()", VM_EVALUATE));
    system.remove("IdlePass");
    EXPECT_TRUE(::IsWindow(h));
    EXPECT_EQ(g_pCloseQueue->GetCount(), 1u) << "kept for the next pass";
    close_queue_on_idle();
    EXPECT_FALSE(::IsWindow(h));
}

TEST_F(Drop_downs, NestedDropDownHandsTheHookBackWhenItGoes) {
    CButtonCmbDlg* first = open();
    ASSERT_NE(first, nullptr);
    CButtonCmbDlg* second = open();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(CButtonCmbDlg::GetTop(), second);
    EXPECT_EQ(getHookInfo().hWnd, second->GetSafeHwnd());
    second->AfterShow(true);
    EXPECT_EQ(CButtonCmbDlg::GetTop(), first);
    EXPECT_EQ(getHookInfo().hWnd, first->GetSafeHwnd());
    EXPECT_TRUE(app->prompts.empty());
    close_queue_on_idle();
    EXPECT_EQ(CButtonCmbDlg::GetTop(), first);
}

TEST_F(Drop_downs, ADataBoundButtonOpensItsDropDownOverItsTarget) {
    CBasicButton bound;
    ASSERT_TRUE(bound.Create("...", WS_VISIBLE, RECT{10, 50, 110, 80}, &main_wnd, 7));
    Button_drop_down_request request;
    request.button = &bound;
    request.dialog_name = "ActivityDetails";
    EXPECT_FALSE(CButtonCmbDlg::OpenForButton(request)) << "no target, no dialog";
    request.target = std::make_unique<CFitServer>();
    request.target->SetServerItem(activities->GetAt(0));
    ASSERT_TRUE(CButtonCmbDlg::OpenForButton(request));
    CButtonCmbDlg* dlg = CButtonCmbDlg::GetTop();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->GetOwnerButton(), bound.GetSafeHwnd());
    RECT r{};
    ::GetWindowRect(bound.GetSafeHwnd(), &r);
    EXPECT_EQ(dlg->GetOrigin().y, r.top);
    delete dlg;
    EXPECT_EQ(CButtonCmbDlg::GetTop(), nullptr);
}

// A press on the button that opened the drop-down closes it like any press outside; on the button's
// strip that part turns hot and stays so as the drop-down goes.
TEST_F(Drop_downs, APressOnTheOwnerButtonQueuesTheDropDownAndLightsThePartItHits) {
    CBasicButton owner;
    ASSERT_TRUE(owner.Create("...", WS_VISIBLE, RECT{10, 50, 110, 80}, &main_wnd, 7));
    const long strip[6] = {0, 0, 0, 0, 0, 0x1};
    owner.SetButtonInfo(strip, "", "");
    RECT b{};
    ::GetWindowRect(owner.GetSafeHwnd(), &b);
    const struct {
        const char* what;
        POINT at; // screen
        bool hot;
    } cases[] = {
        {"on the strip", {b.right - 3, (b.top + b.bottom) / 2}, true},
        {"on the face", {b.left + 5, (b.top + b.bottom) / 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        owner.UpdateHotParts(POINT{-1000, -1000});
        CButtonCmbDlg* dlg =
            CButtonCmbDlg::Open(nullptr, owner.GetSafeHwnd(), "ActivityDetails", activities->GetAt(0));
        ASSERT_NE(dlg, nullptr);
        POINT at = c.at;
        EXPECT_EQ(::SendMessageA(dlg->GetSafeHwnd(), CButtonCmbDlg::hook_message, WM_LBUTTONDOWN,
                                 reinterpret_cast<LPARAM>(&at)),
                  1);
        EXPECT_TRUE(dlg->IsQueued());
        EXPECT_EQ(owner.GetHotParts() != 0, c.hot);
        close_queue_on_idle();
        EXPECT_EQ(CButtonCmbDlg::GetTop(), nullptr);
    }
}

TEST_F(Drop_downs, EnterAndEscapeFinishAtOnce) {
    for (WPARAM key : {WPARAM{VK_RETURN}, WPARAM{VK_ESCAPE}}) {
        CButtonCmbDlg* dlg = open();
        ASSERT_NE(dlg, nullptr);
        const HWND h = dlg->GetSafeHwnd();
        MSG m{h, WM_KEYDOWN, key, 0, 0, {0, 0}};
        EXPECT_TRUE(dlg->PreTranslateMessage(&m));
        EXPECT_FALSE(::IsWindow(h));
        EXPECT_EQ(CButtonCmbDlg::GetTop(), nullptr);
        EXPECT_EQ(getHookInfo().hWnd, nullptr);
    }
}

TEST_F(Drop_downs, ADialogDeletedWhileQueuedLeavesTheQueue) {
    CButtonCmbDlg* dlg = open();
    ASSERT_NE(dlg, nullptr);
    dlg->AfterShow(false);
    ASSERT_EQ(g_pCloseQueue->GetCount(), 1u);
    close_modeless_user_dialogs(nullptr); // its document goes
    EXPECT_EQ(g_pCloseQueue->GetCount(), 0u);
    close_queue_on_idle();
}

} // namespace
