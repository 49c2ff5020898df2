// The debugger's watch page: a spreadsheet grid bound to one script variable that follows the page.
#include "services_test_support.h"

#include "shell/CCallStackPage.h"
#include "shell/CWatchPage.h"

#include "script_ide/CBasicDebugger.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/debugger_pages.h"

#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using kernel::script::Ref;
using kernel::script::Value;

class Watch_page : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(register_services_resources());
        host = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 260, nullptr, nullptr,
                                 nullptr, nullptr);
        sheet = new iSpreadsheet(4, 6);
        sheet->SetActiveRange(1, 1, 4, 6);
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 4; ++c)
                sheet->SetCellValue(c, r, variant(static_cast<long>(10 * r + c)));
    }
    void TearDown() override {
        Qarta_vm_commander().set_value(name, Value());
        ::DestroyWindow(host);
    }
    std::string text_of(HWND hwnd, bool class_name) const {
        char text[64] = {};
        if (class_name)
            ::GetClassNameA(hwnd, text, sizeof text);
        else
            ::GetWindowTextA(hwnd, text, sizeof text);
        return text;
    }

    const std::string name = "watchedSheet";
    HWND host = nullptr;
    Ref<iSpreadsheet> sheet;
};

TEST_F(Watch_page, TheGridShowsTheNamedVariableAndFollowsThePage) {
    Qarta_vm_commander().set_value(name, Value::from_object(sheet.get()));
    CWatchPage page(name, nullptr, 0);
    EXPECT_TRUE(page.IsBound());
    EXPECT_EQ(page.GetVariable(), name);
    EXPECT_EQ(page.GetPageIdentifier(), 0xFFFFFFE7ull) << "context 0, page -25";
    EXPECT_NE(dynamic_cast<CFitServer*>(&page), nullptr) << "a page of the binding layer";
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), sheet.get()) << "bound before the window exists";

    ASSERT_TRUE(page.CreateAsChild(CWnd::FromHandle(host)));
    HWND grid = ::GetDlgItem(page.GetSafeHwnd(), CWatchPage::IDC_GRID);
    ASSERT_EQ(grid, page.GetGrid().GetSafeHwnd());
    EXPECT_EQ(text_of(grid, true), CSpreadsheetGrid::window_class);
    EXPECT_EQ(text_of(grid, false), "watch");
    const LONG style = ::GetWindowLongA(grid, GWL_STYLE);
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN);

    // The grid starts at its own place on the page as the template makes it ...
    CRect start_client, grid_rect;
    ::GetClientRect(page.GetSafeHwnd(), &start_client);
    ::GetWindowRect(grid, &grid_rect);
    page.ScreenToClient(&grid_rect);
    EXPECT_EQ(grid_rect, CRect(CWatchPage::initial_grid_rect));
    // ... and follows the page's size in both directions from there, its corner staying put.
    ASSERT_EQ(page.GetDynCtrls().size(), 1u);
    EXPECT_EQ(page.GetDynCtrls()[0].id, UINT(CWatchPage::IDC_GRID));
    for (const SIZE size : {SIZE{420, 260}, SIZE{150, 90}, SIZE{300, 400}}) {
        page.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);
        CRect page_client, now;
        ::GetClientRect(page.GetSafeHwnd(), &page_client);
        ::GetWindowRect(grid, &now);
        page.ScreenToClient(&now);
        EXPECT_EQ(now.TopLeft(), CPoint(0, 0)) << size.cx;
        EXPECT_EQ(now.Width() - page_client.Width(), 200 - start_client.Width()) << size.cx;
        EXPECT_EQ(now.Height() - page_client.Height(), 300 - start_client.Height()) << size.cy;
    }
    EXPECT_EQ(page.GetGrid().GetDisplayText(2, 3), "21");

    // A new sheet in the variable is shown at the grid's next idle pass.
    Ref<iSpreadsheet> other(new iSpreadsheet(2, 2));
    Qarta_vm_commander().set_value(name, Value::from_object(other.get()));
    page.GetGrid().OnIdleUpdate();
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), other.get());

    if (const std::string dir = shot_folder(); !dir.empty()) {
        Qarta_vm_commander().set_value(name, Value::from_object(sheet.get()));
        page.GetGrid().OnIdleUpdate();
        page.ShowWindow(SW_SHOW);
        page.SetWindowPos(nullptr, 0, 0, 420, 260, SWP_NOZORDER | SWP_NOACTIVATE);
        page.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_TRUE(win32::save_window_png(page.GetSafeHwnd(),
                                           (std::filesystem::path(dir) / "watch_page.png").c_str()));
    }
}

TEST_F(Watch_page, AVariableNotYetSetIsCreatedEmptyAndShowsNothing) {
    CWatchPage page(name, nullptr, 0);
    EXPECT_TRUE(page.IsBound());
    const Value* slot = kernel::script::Script_machine::current().global_slot(name, false);
    ASSERT_NE(slot, nullptr) << "the watched global exists once the page is made";
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), nullptr);
    ASSERT_TRUE(page.CreateAsChild(CWnd::FromHandle(host)));
    EXPECT_EQ(page.GetGrid().GetDisplayText(1, 1), "");
    // Setting it later is enough for the grid to pick it up.
    Qarta_vm_commander().set_value(name, Value::from_object(sheet.get()));
    page.GetGrid().OnIdleUpdate();
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), sheet.get());
}

// The debugger window of the program shows its watches on watch pages: one per watched variable, the one
// of each sheet's chosen tab in sight.
TEST_F(Watch_page, TheDebuggerShowsItsWatchesOnWatchPages) {
    install_watch_pages();
    install_call_stack_page();
    kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
    Qvm_interpreter interpreter(machine);
    CBasicDebugger debugger(machine);
    CDbgWndManager manager(nullptr, &debugger, &interpreter);
    manager.GetViewer();
    CDebuggerWnd& window = *manager.window();
    ASSERT_NE(window.hwnd(), nullptr);
    for (int p = 0; p < 3; ++p) {
        SCOPED_TRACE(p);
        auto* page = dynamic_cast<CWatchPage*>(window.watch_page(0, p));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->GetVariable(), "_watch0" + std::to_string(p + 1));
    }
    ASSERT_NE(dynamic_cast<CWatchPage*>(window.watch_page(1, 0)), nullptr);
    EXPECT_EQ(dynamic_cast<CWatchPage*>(window.watch_page(1, 0))->GetVariable(), "_watch11");
    EXPECT_EQ(window.watch_page(1, 1), nullptr) << "the second sheet has one page";

    ::ShowWindow(window.hwnd(), SW_SHOW);
    window.RecalcLayout();
    // The first sheet's second tab brings its page forward inside the sheet.
    ASSERT_TRUE(window.watch_sheet(0).GetTabCtrl()->ActivateTab(1));
    ASSERT_NE(window.watch_page(0, 1)->GetSafeHwnd(), nullptr);
    EXPECT_TRUE(::IsChild(window.watch_sheet(0).GetSafeHwnd(), window.watch_page(0, 1)->GetSafeHwnd()));
    for (int p = 0; p < 3; ++p) {
        const HWND shown = window.watch_page(0, p)->GetSafeHwnd();
        EXPECT_EQ(shown != nullptr && ::IsWindowVisible(shown) != FALSE, p == 1) << p;
        EXPECT_EQ(window.watch(0, p)->hwnd(), nullptr) << "the page shows the watch, not the grid";
    }
    EXPECT_FALSE(window.pane_visible(ID_DBG_WATCHES2)) << "the second sheet starts hidden";

    // The call-stack bar shows its page over "_call_stack": the window keeps no grid of its own for it.
    auto* calls = dynamic_cast<CCallStackPage*>(window.call_stack_bar().GetPage());
    ASSERT_NE(calls, nullptr);
    EXPECT_EQ(window.call_stack(), nullptr);
    EXPECT_EQ(calls->GetGrid().GetVariable(), "_call_stack");
    CDebuggerWnd::SetWatchPageMaker({});
    CDebuggerWnd::SetCallStackPageMaker({});
    Qarta_vm_commander vm;
    for (const char* watched : {"_watch01", "_watch02", "_watch03", "_watch11"})
        vm.set_value(watched, Value());
}

// The call-stack page: bound to "_call_stack" before the variable holds anything, it shows each sheet
// the machine puts there, in a grid that starts at its own place and follows the page.
TEST_F(Watch_page, TheCallStackPageShowsTheMachinesCallStackSheet) {
    Qarta_vm_commander().set_value(CCallStackPage::variable, Value());
    CCallStackPage page(nullptr);
    EXPECT_TRUE(page.IsBound());
    EXPECT_EQ(page.GetPageIdentifier(), 0xFFFFFFE4ull) << "context 0, page -28";
    EXPECT_EQ(page.GetTemplate(), 283u);
    ASSERT_NE(kernel::script::Script_machine::current().global_slot("_call_stack", false), nullptr);
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), nullptr);
    ASSERT_TRUE(page.CreateAsChild(CWnd::FromHandle(host)));
    HWND grid = ::GetDlgItem(page.GetSafeHwnd(), CCallStackPage::IDC_GRID);
    ASSERT_EQ(grid, page.GetGrid().GetSafeHwnd());
    EXPECT_EQ(text_of(grid, true), CSpreadsheetGrid::window_class);
    EXPECT_EQ(text_of(grid, false), "watch");
    EXPECT_EQ(::GetWindowLongA(grid, GWL_STYLE) &
                  (WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP),
              WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP);
    CRect grid_rect;
    ::GetWindowRect(grid, &grid_rect);
    page.ScreenToClient(&grid_rect);
    EXPECT_EQ(grid_rect, CRect(CCallStackPage::initial_grid_rect));
    ASSERT_EQ(page.GetDynCtrls().size(), 1u);
    EXPECT_EQ(page.GetDynCtrls()[0].id, UINT(CCallStackPage::IDC_GRID));

    // What a stop puts there: a sheet of one column, a call a row.
    Ref<iSpreadsheet> calls(new iSpreadsheet(1, 2));
    calls->SetActiveRange(1, 1, 1, 2);
    calls->SetCellValue(0, 0, variant("Calc:3 Inner"));
    calls->SetCellValue(0, 1, variant("Calc:8 Outer"));
    Qarta_vm_commander().set_value(CCallStackPage::variable, Value::from_object(calls.get()));
    page.GetGrid().OnIdleUpdate();
    EXPECT_EQ(page.GetGrid().GetSpreadsheet(), calls.get());
    EXPECT_EQ(page.GetGrid().GetDisplayText(1, 1), "Calc:3 Inner");
    EXPECT_EQ(page.GetGrid().GetDisplayText(1, 2), "Calc:8 Outer");
    Qarta_vm_commander().set_value(CCallStackPage::variable, Value());
}

} // namespace
