// The grid tool of a list cell: how it tells its cell that it ended (answer, mouse or keyboard), the
// cell that refuses to let a modal tool close, and the modeless tool that deletes itself.
#include "forms_fixture.h"

#include "forms/CGridToolForGridItem.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/entity_cells.h"

#include "mfc/afx_app.h"
#include "mfc/tests/modal_dialog_app.h"
#include "vqframe/CVQMDIFrame.h"
#include "vqgrid/CVQGrid.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/tests/kernel_fixture.h"
#include "win32/win32_user.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace formstest;

class Recording_cell : public CListGridItem {
public:
    using CListGridItem::CListGridItem;
    bool CanCloseDropDown(bool ok) override {
        events.push_back(ok ? "may close ok?" : "may close cancel?");
        return ok ? accepts : true;
    }
    void OnDropDownAccepted(bool byMouse) override {
        events.push_back(byMouse ? "accepted by mouse" : "accepted");
        if (on_accept)
            on_accept();
    }
    void OnDropDownCancelled(bool byMouse) override {
        events.push_back(byMouse ? "cancelled by mouse" : "cancelled");
    }
    void OnDropDownClosed() override { events.push_back("closed"); }
    bool accepts = true;
    std::function<void()> on_accept;
    std::vector<std::string> events;
};

// The application serves the tools as the program's does; it answers a number request with twice the id.
class Step_app : public testapp::Step_queue_app<>, public CFitServer {
public:
    int GetLongData(long& out, long id) override {
        out = 2 * id;
        return 1;
    }
    CDialog* tool = nullptr;

protected:
    void no_step_left() override {
        if (tool != nullptr && tool->GetSafeHwnd() != nullptr)
            tool->EndDialog(-2); // a test that lost its way must not hang
    }
};

BOOL press(CWnd* tool, UINT key) {
    MSG m{tool->GetSafeHwnd(), WM_KEYDOWN, key, 0, 0, {0, 0}};
    return tool->PreTranslateMessage(&m);
}

class Cell_grid_tool : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        app = std::make_unique<Step_app>();
        host.Attach(make_host(600, 400));
        cell = std::make_unique<Recording_cell>(&host, RECT{20, 40, 160, 60}, "Crew");
    }
    void TearDown() override {
        cell.reset();
        ::DestroyWindow(host.Detach());
        app.reset();
        CVQMDIFrame::s_bLockFocusPropagating = false;
        Kernel_fixture::TearDown();
    }
    // The tool open under the cell now.
    static CGridToolForGridItem* tool_of(HWND focus_owner) {
        return dynamic_cast<CGridToolForGridItem*>(CWnd::FromHandlePermanent(focus_owner));
    }
    std::unique_ptr<Step_app> app;
    CWnd host;
    std::unique_ptr<Recording_cell> cell;
    CVQGrid grid;
};

TEST_F(Cell_grid_tool, AModelessToolTellsItsCellHowItEndedAndDeletesItself) {
    struct Case {
        const char* name;
        std::function<void(CGridToolForGridItem&)> end;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {"Enter accepts",
         [](CGridToolForGridItem& t) { EXPECT_TRUE(press(&t, VK_RETURN)); },
         {"accepted", "closed"}},
        {"Escape cancels",
         [](CGridToolForGridItem& t) { EXPECT_TRUE(press(&t, VK_ESCAPE)); },
         {"cancelled", "closed"}},
        {"a press outside cancels by mouse",
         [](CGridToolForGridItem& t) {
             POINT outside{590, 390};
             ::ScreenToClient(t.GetSafeHwnd(), &outside);
             ::SendMessageA(t.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(outside.x, outside.y));
         },
         {"cancelled by mouse", "closed"}},
        {"the grid's own request accepts by mouse",
         [](CGridToolForGridItem& t) {
             ::SendMessageA(t.GetSafeHwnd(), CVQGridTool::end_tool_message, 0x10, 0);
         },
         {"accepted by mouse", "closed"}},
        {"another application coming forward cancels",
         [](CGridToolForGridItem& t) { ::SendMessageA(t.GetSafeHwnd(), WM_ACTIVATEAPP, FALSE, 0); },
         {"cancelled", "closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cell->events.clear();
        ASSERT_EQ(CGridToolForGridItem::OpenForCell(*cell, &grid, CVQGridTool::modeless_cell_tool, "",
                                                    SIZE{200, 120}),
                  0);
        CGridToolForGridItem* tool = CGridToolForGridItem::GetCurrentTool();
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->GetCell(), cell.get());
        EXPECT_TRUE(CVQMDIFrame::s_bLockFocusPropagating) << "the focus stays while the tool runs";
        RECT r{};
        ::GetWindowRect(tool->GetSafeHwnd(), &r);
        POINT under{20, 60};
        ::ClientToScreen(host.GetSafeHwnd(), &under);
        EXPECT_EQ(r.left, under.x);
        EXPECT_EQ(r.top, under.y);
        c.end(*tool);
        EXPECT_EQ(cell->events, c.events);
        EXPECT_EQ(CGridToolForGridItem::GetCurrentTool(), nullptr) << "the tool deleted itself";
        EXPECT_FALSE(CVQMDIFrame::s_bLockFocusPropagating) << "the lock is given back";
    }
}

TEST_F(Cell_grid_tool, AToolKeepsTheMouseAndKnowsHowItsPlacementChangedItsSize) {
    ASSERT_EQ(
        CGridToolForGridItem::OpenForCell(*cell, &grid, CVQGridTool::modeless_cell_tool, "", SIZE{200, 120}),
        0);
    CGridToolForGridItem* tool = CGridToolForGridItem::GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    const HWND h = tool->GetSafeHwnd();
    RECT r{};
    ::GetWindowRect(h, &r);
    EXPECT_EQ(r.right - r.left, 200);
    EXPECT_EQ(r.bottom - r.top, 120);
    RECT before{};
    ::GetWindowRect(h, &before);
    // Made smaller, the tool is placed at its requested size again when shown, and the grid is to grow
    // by what that added.
    ::SetWindowPos(h, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::SendMessageA(h, WM_SHOWWINDOW, TRUE, 0);
    EXPECT_EQ(tool->GetGridGrowth().cx, 50);
    EXPECT_EQ(tool->GetGridGrowth().cy, 40);
    ::GetWindowRect(h, &r);
    EXPECT_EQ(r.left, before.left);
    EXPECT_EQ(r.top, before.top);

    ::ReleaseCapture();
    ::SendMessageA(h, WM_NCACTIVATE, FALSE, 0);
    EXPECT_EQ(::GetCapture(), h) << "the tool takes the mouse back";
    EXPECT_EQ(tool->IsHidden(), 0);
    ::SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(tool->IsHidden(), 1);
    EXPECT_TRUE(press(tool, VK_ESCAPE));
    EXPECT_EQ(cell->events, (std::vector<std::string>{"cancelled", "closed"}));
}

TEST_F(Cell_grid_tool, TheGridControlsRequestsReachTheApplicationThroughTheTool) {
    ASSERT_EQ(CGridToolForGridItem::OpenForCell(*cell, &grid, CVQGridTool::modeless_cell_tool, "", SIZE{}),
              0);
    CGridToolForGridItem* tool = CGridToolForGridItem::GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    CVQGridControl* control = tool->GetGridControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(app->GetServer(-10), tool);
    EXPECT_EQ(tool->GetServer(-10), control);
    EXPECT_EQ(control->GetDocItem(), tool);
    EXPECT_EQ(control->GetHostedGrid(), &grid);
    long answer = 0;
    EXPECT_EQ(control->GetLongData(answer, 21), 1);
    EXPECT_EQ(answer, 42);
    EXPECT_TRUE(press(tool, VK_ESCAPE));
    EXPECT_EQ(app->get_clients().size(), 0U) << "the tool unlinked itself when it went";
}

TEST_F(Cell_grid_tool, ACellEndingTheToolFromItsNoticeDoesNotEndItTwice) {
    ASSERT_EQ(CGridToolForGridItem::OpenForCell(*cell, &grid, CVQGridTool::modeless_cell_tool, "", SIZE{}),
              0);
    CGridToolForGridItem* tool = CGridToolForGridItem::GetCurrentTool();
    ASSERT_NE(tool, nullptr);
    bool again = true;
    cell->on_accept = [&] { again = tool->EndTool(false, false); };
    EXPECT_TRUE(tool->EndTool(true, false));
    EXPECT_FALSE(again) << "the nested end did nothing";
    EXPECT_EQ(cell->events, (std::vector<std::string>{"accepted", "closed"}));
}

TEST_F(Cell_grid_tool, AModalToolStaysWhileItsCellRefusesTheAnswer) {
    cell->accepts = false;
    app->steps.push_back([&] {
        CGridToolForGridItem* tool = tool_of(::GetCapture());
        ASSERT_NE(tool, nullptr);
        app->tool = tool;
        EXPECT_TRUE(press(tool, VK_RETURN));
        EXPECT_TRUE(::IsWindowVisible(tool->GetSafeHwnd())) << "the cell refused: the tool stays";
        EXPECT_TRUE(press(tool, VK_ESCAPE));
    });
    EXPECT_EQ(CGridToolForGridItem::OpenForCell(*cell, &grid, 0, "", SIZE{}), IDCANCEL);
    EXPECT_EQ(cell->events,
              (std::vector<std::string>{"may close ok?", "may close cancel?", "cancelled", "closed"}));
    EXPECT_FALSE(CVQMDIFrame::s_bLockFocusPropagating);
}

// A list cell of three crews, the second one current, that records what is chosen. The crews are
// values, or the elements given.
class Crew_cell : public CListGridItem {
public:
    Crew_cell(CWnd* grid, const RECT& rect) : CListGridItem(grid, rect, "Crew B") { SetEditable(true); }
    qItem* GetChoiceItem(int index) const override {
        return index >= 0 && index < static_cast<int>(elements.size()) ? elements[index] : nullptr;
    }
    std::vector<int> chosen;
    std::vector<qItem*> elements;

protected:
    std::vector<Cell_drop_down::Entry> GetChoiceEntries(int& current) override {
        current = 1;
        return {{"Crew A"}, {"Crew B"}, {"Crew C"}};
    }
    void OnChoice(int index) override { chosen.push_back(index); }
};

TEST_F(Cell_grid_tool, AListCellDropsItsChoicesDownInAToolAndTakesTheOneChosen) {
    CGridToolForGridItem::InstallListCellOpener();
    Crew_cell crews(&host, RECT{20, 40, 160, 60});
    // Presses a choice of the tool's grid where the user sees it.
    const auto press_row = [](CGridToolForGridItem& t, int row) {
        CVQGrid* grid = t.GetGrid();
        POINT p{5, grid->RowToY(grid->DataRowToGridRow(row)) + 5};
        ::ClientToScreen(grid->GetSafeHwnd(), &p);
        ::ScreenToClient(t.GetSafeHwnd(), &p);
        ::SendMessageA(t.GetSafeHwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    };
    struct Case {
        const char* name;
        std::function<void(CGridToolForGridItem&)> act;
        std::vector<int> chosen;
    };
    const auto enter = [](CGridToolForGridItem& t) { press(&t, VK_RETURN); };
    const Case cases[] = {
        {"Enter takes the current choice", enter, {1}},
        {"an arrow moves to the next choice",
         [](CGridToolForGridItem& t) {
             EXPECT_TRUE(press(&t, VK_DOWN));
             EXPECT_TRUE(press(&t, VK_RETURN));
         },
         {2}},
        {"a press takes the choice under it", [&](CGridToolForGridItem& t) { press_row(t, 0); }, {0}},
        {"Escape takes none", [](CGridToolForGridItem& t) { press(&t, VK_ESCAPE); }, {}},
        {"crews that are elements: Enter takes the current one", enter, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        crews.chosen.clear();
        if (&c == &cases[std::size(cases) - 1])
            crews.elements = {new_activity("Crew A", 1), new_activity("Crew B", 2),
                              new_activity("Crew C", 3)};
        bool ran = false;
        app->steps.push_back([&] {
            CGridToolForGridItem* tool = CGridToolForGridItem::GetModalTool();
            ASSERT_NE(tool, nullptr);
            app->tool = tool;
            EXPECT_TRUE(crews.IsDroppedDown());
            ASSERT_NE(tool->GetGrid(), nullptr);
            EXPECT_EQ(tool->GetGrid()->GetRowsTotal(), 3);
            EXPECT_EQ(tool->GetGrid()->GetFocusDataRow(), 1) << "the current choice is in front";
            // The grid is an entity grid over the choices' port: its factory takes the port's element
            // type (none for values) and no property columns.
            auto* factory = dynamic_cast<CEntityItemFactory*>(tool->GetGrid()->GetFactory());
            ASSERT_NE(factory, nullptr);
            EXPECT_EQ(factory->GetEntityType(), crews.elements.empty() ? nullptr : activity);
            EXPECT_EQ(factory->GetPropertyFlagMask(), 0);
            long first = -1, last = -1;
            ASSERT_NE(factory->GetDocPort(), nullptr);
            EXPECT_TRUE(factory->GetDocPort()->GetItemsRange(first, last));
            EXPECT_EQ(last - first + 1, 3);
            Doc_item* second = factory->GetDocPort()->GetItemAtPosition(first + 1);
            ASSERT_NE(second, nullptr);
            EXPECT_EQ(second->GetQItem(), crews.GetChoiceItem(1));
            RECT r{};
            ::GetWindowRect(tool->GetSafeHwnd(), &r);
            EXPECT_EQ(r.right - r.left, 140) << "as wide as the cell";
            ran = true;
            c.act(*tool);
        });
        EXPECT_TRUE(crews.OpenDropDown());
        EXPECT_TRUE(ran);
        EXPECT_EQ(crews.chosen, c.chosen);
        EXPECT_FALSE(crews.IsDroppedDown());
        EXPECT_EQ(CGridToolForGridItem::GetModalTool(), nullptr);
    }
    set_list_drop_down_opener(nullptr);
}

} // namespace
