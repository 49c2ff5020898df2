// The data-bound grid over a collection port: rows of kernel items, the placeholder row, bound cells
// that write through UserInput, post-focus requests and incremental search.
#include "grid_fixture.h"

#include "figura/menu_manager.h"
#include "vqcore/update_request.h"
#include "vqkernel/run_records.h"
#include "win32/ctl_common.h"

namespace {

using gridtest::Kernel_grid;

class PortGrid : public Kernel_grid {};

TEST_F(PortGrid, RowsFollowThePortWithAPlaceholderAfterTheLastItem) {
    add_task("Dig", 8);
    add_task("Pour", 4);
    make_grid();
    ASSERT_EQ(grid->GetRowNo(), 4);
    EXPECT_EQ(cell_text(0, 1), "Dig");
    EXPECT_EQ(cell_text(1, 2), "4");
    EXPECT_EQ(grid->GetRowClass(3), CVQGrid::row_placeholder);
    EXPECT_STREQ(grid->GetGridItem(0, 3)->GetClassName(), "CVQEmptyRowGridItem");

    add_task("Cure", 24);
    grid->RereadRows(-1, 1, 1);
    EXPECT_EQ(grid->GetRowNo(), 5);
    EXPECT_EQ(cell_text(0, 3), "Cure");
    EXPECT_EQ(grid->GetRowClass(4), CVQGrid::row_placeholder);
}

TEST_F(PortGrid, AnEditWritesThroughTheDestinationWithTheTextBound) {
    qItem* dig = add_task("Dig", 8);
    make_grid();
    auto* cell = dynamic_cast<CFitTextGridItem*>(grid->GetGridItem(0, 1));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->GetDestExpression(), "self.Name = UserInput");
    // Quotes and script words in the text stay text: the value is bound, never part of the statement.
    const std::string typed = "Dig \"deep\" : self.Hours = 99";
    ASSERT_TRUE(cell->SetItemText(typed)) << cell->GetLastError();
    variant name;
    dig->GetProperty(thread, "Name", name);
    EXPECT_EQ(name.ToString().str(), typed);
    EXPECT_EQ(dig->getQLong("Hours"), 8);
    EXPECT_EQ(cell->GetItemText(), typed);
}

TEST_F(PortGrid, AFailedWriteKeepsTheItemAndShowsItsValue) {
    qItem* dig = add_task("Dig", 8);
    make_grid();
    auto* hours = dynamic_cast<CFitTextGridItem*>(grid->GetGridItem(1, 1));
    ASSERT_NE(hours, nullptr);
    hours->SetExpressions("self.Hours", "self.Hours = UserInput / 0 + nothing()");
    EXPECT_FALSE(hours->SetItemText("12"));
    EXPECT_FALSE(hours->GetLastError().empty());
    EXPECT_EQ(dig->getQLong("Hours"), 8);
    EXPECT_EQ(hours->GetItemText(), "8");
}

TEST_F(PortGrid, PostFocusWaitsForIdleAndForTheLock) {
    for (int i = 0; i < 5; ++i)
        add_task("T" + std::to_string(i), i);
    make_grid();
    qItem* third = tasks->GetAt(2);
    Update_request_list* list = thread_update_requests();
    auto queued = [&] { return list->find(static_cast<User_assistance_interface*>(grid.get())) != nullptr; };
    grid->LockPostFocus(true);
    grid->PostFocus(CPostFocusSruct::For(third));
    EXPECT_FALSE(queued());
    EXPECT_EQ(grid->GetFocusDataRow(), 0);
    grid->LockPostFocus(false);
    ASSERT_TRUE(queued());
    EXPECT_EQ(grid->GetFocusDataRow(), 0) << "nothing happens before idle time";
    auto entry = list->take(static_cast<User_assistance_interface*>(grid.get()));
    ASSERT_NE(entry, nullptr);
    grid->update_content(0, entry.get());
    EXPECT_EQ(grid->GetFocusDataRow(), 2);
    EXPECT_FALSE(grid->HasPendingPostFocus());
    EXPECT_FALSE(queued());
}

TEST_F(PortGrid, RunCodeServesThePendingRequestAtOnce) {
    for (int i = 0; i < 5; ++i)
        add_task("T" + std::to_string(i), i);
    make_grid();
    grid->PostFocus(CPostFocusSruct::For(tasks->GetAt(4)));
    grid->Run(CFitGrid::run_post_focus_now, 0, nullptr, 0);
    EXPECT_EQ(grid->GetFocusDataRow(), 4);
    Update_request_list* list = thread_update_requests();
    EXPECT_EQ(list->take(static_cast<User_assistance_interface*>(grid.get())), nullptr);

    // A notice may carry its request, by the kernel's handle of the record, in place of a queued one.
    kernel::Run_data<CPostFocusSruct> record(CPostFocusSruct::For(tasks->GetAt(1)));
    grid->PostFocus(CPostFocusSruct::For(tasks->GetAt(3)));
    {
        kernel::Run_record_scope scope(record);
        grid->Run(CFitGrid::run_post_focus_now, 0, nullptr, scope.handle());
    }
    EXPECT_EQ(grid->GetFocusDataRow(), 1);
    EXPECT_FALSE(grid->HasPendingPostFocus());
    // A number that names no record is no request.
    grid->Run(CFitGrid::run_post_focus_now, 0, nullptr, 0x7FFF);
    EXPECT_EQ(grid->GetFocusDataRow(), 1);
}

TEST_F(PortGrid, FindAndFocusActsOnlyOnLoadedRowsAndStaleItems) {
    for (int i = 0; i < 50; ++i)
        add_task("T" + std::to_string(i), i);
    make_grid(110);
    struct Case {
        const char* what;
        qItem* item;
        long code;
        int row;
        long top;
    };
    qItem* gone = add_task("gone", 0);
    CPostFocusSruct stale = CPostFocusSruct::For(gone);
    tasks->DeleteElement(thread, gone);
    const Case cases[] = {
        {"loaded row", tasks->GetAt(2), CPostFocusSruct::code_find_and_focus, 3, 0},
        {"row out of view, 0x20", tasks->GetAt(40), CPostFocusSruct::code_find_and_focus, -1, 0},
        {"row out of view, refresh", tasks->GetAt(40), CPostFocusSruct::code_refresh_keep, -2, 40},
    };
    for (const Case& c : cases) {
        const int row = grid->FindAndFocus(CPostFocusSruct::For(c.item, c.code));
        if (c.row != -2)
            EXPECT_EQ(row, c.row) << c.what;
        else
            EXPECT_GE(row, 1) << c.what;
        EXPECT_LE(grid->GetTopRow(), c.top) << c.what;
        EXPECT_GE(grid->GetTopRow() + grid->GetPageRows(), c.top + 1) << c.what;
    }
    EXPECT_EQ(grid->FindAndFocus(stale), -1) << "a deleted item's request finds nothing";
}

TEST_F(PortGrid, TypingSearchesThePortAndBackspaceTakesACharacterBack) {
    for (const char* name : {"Alpha", "Beta", "Bravo", "Charlie", "Brick"})
        add_task(name, 1);
    make_grid();
    grid->SetISearchMode(1);
    for (const auto& c : {'b', 'r'})
        SendMessageA(grid->m_hWnd, WM_CHAR, static_cast<WPARAM>(c), 0);
    EXPECT_EQ(grid->GetISearchText(), "br");
    EXPECT_EQ(grid->GetFocusDataRow(), 2);
    SendMessageA(grid->m_hWnd, WM_CHAR, 'x', 0);
    EXPECT_EQ(grid->GetISearchText(), "br") << "a character nothing fits is dropped";
    EXPECT_TRUE(grid->FindNext());
    EXPECT_EQ(grid->GetFocusDataRow(), 4);
    SendMessageA(grid->m_hWnd, WM_CHAR, 8, 0);
    EXPECT_EQ(grid->GetISearchText(), "b");
    SendMessageA(grid->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_EQ(grid->GetISearchText(), "");
}

TEST_F(PortGrid, MultiSelectionKeepsItemsWhenRowsMove) {
    for (int i = 0; i < 6; ++i)
        add_task("T" + std::to_string(i), i);
    make_grid();
    grid->EnableMultiFocus(true);
    Doc_item* four = CVQDocItem::GetItemCommunicator(tasks->GetAt(4));
    ASSERT_TRUE(grid->MultiSelectionAddItem(four));
    // An item added in front moves the selected one down a row.
    qItem* first = tasks->CreateNewElement(thread);
    tasks->remove_element(thread, first);
    tasks->add_element(thread, first, 0);
    grid->RereadRows(-1, 1, 1);
    const std::vector<Doc_item*> selected = grid->GetMultiSelection();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0]->GetQItem(), tasks->GetAt(5));
    EXPECT_TRUE(grid->GetGridItem(0, 6)->IsSelected());
}

TEST_F(PortGrid, TheNoClipboardFlagStopsCopyAndPaste) {
    add_task("Dig", 8);
    make_grid();
    grid->SetGridFlags(CFitGrid::flag_no_clipboard);
    win32::detail::clipboard_set_text("before");
    EXPECT_FALSE(grid->CopyToClipboard());
    EXPECT_EQ(win32::detail::clipboard_text(), "before");
    EXPECT_FALSE(grid->PasteFromClipboard());
    EXPECT_EQ(tasks->GetAt(0)->getQString("Name").str(), "Dig");
    grid->SetGridFlags(0);
    EXPECT_TRUE(grid->CopyToClipboard());
    EXPECT_EQ(win32::detail::clipboard_text(), "Dig");
}

namespace focus_hook {
std::vector<std::pair<std::string, HWND>> calls;
CFitGrid* seen = nullptr;
void on_set(CFitGrid* g, HWND lost) {
    seen = g;
    calls.emplace_back("set", lost);
}
void on_kill(CFitGrid* g, HWND gaining) {
    seen = g;
    calls.emplace_back("kill", gaining);
}
} // namespace focus_hook

TEST_F(PortGrid, TheFocusHooksHearTheGridGetAndLoseTheKeyboardFocus) {
    add_task("Dig", 8);
    make_grid();
    HWND other = CreateWindowExA(0, "VQGridTestParent", "other", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                 nullptr, nullptr, nullptr);
    const auto before = CFitGrid::GetFocusHooks();
    CFitGrid::SetFocusHooks({focus_hook::on_set, focus_hook::on_kill});
    focus_hook::calls.clear();
    ::SetFocus(other);
    ::SetFocus(grid->GetSafeHwnd());
    ::SetFocus(other);
    const std::vector<std::pair<std::string, HWND>> expected{{"set", other}, {"kill", other}};
    EXPECT_EQ(focus_hook::calls, expected);
    EXPECT_EQ(focus_hook::seen, grid.get());
    // Without hooks the grid keeps its own handling only.
    CFitGrid::SetFocusHooks({});
    ::SetFocus(grid->GetSafeHwnd());
    EXPECT_EQ(focus_hook::calls.size(), 2u);
    CFitGrid::SetFocusHooks(before);
    ::DestroyWindow(other);
}

TEST_F(PortGrid, TheMenuManagerForgetsTheLastContextBeforeAGridBuildsItsMenu) {
    make_grid();
    menu_manager.setContextNo(5);
    menu_manager.setMenuLockStatus(3);
    // The bare grid adds no entries, so no menu is tracked.
    EXPECT_EQ(grid->ShowContextMenu(POINT{5, 5}), 0u);
    EXPECT_EQ(menu_manager.getContextNo(), 0);
    EXPECT_EQ(menu_manager.getMenuLockStatus(), 0);
}

TEST_F(PortGrid, TheFactoryHearsOfARestingFocusAndOfDoubleClicksNoCellTook) {
    add_task("Dig", 8);
    add_task("Pour", 4);
    make_grid(120);
    ASSERT_TRUE(grid->SetFocusToData(1, 1));
    // Only when the focus timer fires, and once for each move.
    EXPECT_TRUE(factory->rests.empty());
    SendMessageA(grid->m_hWnd, WM_TIMER, CVQGrid::focus_timer_id, 0);
    const std::vector<std::pair<int, long>> rested{{1, 1}};
    EXPECT_EQ(factory->rests, rested);
    // Another timer of the window is not the focus timer.
    SendMessageA(grid->m_hWnd, WM_TIMER, CVQGrid::focus_timer_id + 1, 0);
    EXPECT_EQ(factory->rests.size(), 1U);

    // Below the last row no cell takes a double click: the factory gets it.
    SendMessageA(grid->m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(20, 110));
    const std::vector<std::pair<int, int>> clicked{{20, 110}};
    EXPECT_EQ(factory->double_clicks, clicked);
}

} // namespace
