// An entity grid over a super port that lists a window onto a longer tree: the vertical bar spans the
// whole tree, and scrolling or moving the focus past the window's edge moves the window. Also what
// becomes of the ports a factory is given when another one replaces them.
#include "entity_fixture.h"

#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/tests/project_rows_port.h"

#include "vqcore/h_ptr.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/ports/Doc_item.h"
#include "win32/input_injection.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace entitytest;

constexpr int windowed_tree_rows = 40;

class Windowed_super_port : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        while (activities->GetElementsNo() < windowed_tree_rows) {
            qItem* a = activities->CreateNewElement(thread);
            const std::string number = std::to_string(activities->GetElementsNo());
            a->SetProperty(thread, "Code", variant(("B" + number).c_str()));
            a->SetProperty(thread, "Name", variant(("Section " + number).c_str()));
        }
        show_activities_of(port, project, activities);
    }
    void show_port() {
        make_grid(640, 220);
        control->GetFactory()->SetDocPort(&port);
    }
    SCROLLINFO bar() const {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        EXPECT_TRUE(::GetScrollInfo(grid->m_hWnd, SB_VERT, &si));
        return si;
    }
    // The place in the whole tree of the row shown on top.
    long top_place() {
        Doc_item* top = control->GetFactory()->GetRowDocItem(grid->GetTopRow());
        return top != nullptr ? port.GetScrollPosition(top, 0) : -1;
    }
    void scroll(WPARAM code) { ::SendMessageA(grid->m_hWnd, WM_VSCROLL, code, 0); }

    CSuperDocPort port;
};

TEST_F(Windowed_super_port, TheBarSpansTheTreeAndScrollingReadsTheRowsFromTheNewPlace) {
    show_port();
    EXPECT_EQ(port.GetGridServer(), grid) << "the port knows the grid that shows it";
    const SCROLLINFO start = bar();
    EXPECT_EQ(start.nMin, 0);
    EXPECT_EQ(start.nMax, windowed_tree_rows - 1);
    EXPECT_EQ(start.nPos, 0);
    const int page = static_cast<int>(start.nPage);
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 12) << "the window is longer than the page";
    EXPECT_EQ(page, grid->GetRowNo() - grid->GetHeaderRowsNo() - 1) << "the last row may show in part";

    struct Case {
        const char* what;
        int code; // a scroll-bar action, or -1 for the thumb dropped at `thumb`
        int thumb;
        long place; // of the top row, which is also the bar's position
    };
    const Case cases[] = {
        {"a line down", SB_LINEDOWN, 0, 1},
        {"a page down", SB_PAGEDOWN, 0, 1 + page},
        {"the thumb past the window", -1, 25, 25},
        {"a line up", SB_LINEUP, 0, 24},
        {"to the end", SB_BOTTOM, 0, windowed_tree_rows - page},
        {"back to the top", SB_TOP, 0, 0},
        {"the thumb onto the last window", -1, 33, 33},
    };
    for (const Case& c : cases) {
        if (c.code >= 0)
            scroll(static_cast<WPARAM>(c.code));
        else
            EXPECT_TRUE(control->GetFactory()->ScrollVTo(c.thumb, SB_VERT)) << c.what;
        EXPECT_EQ(top_place(), c.place) << c.what;
        EXPECT_EQ(bar().nPos, c.place) << c.what;
        long first = 0;
        long last = 0;
        ASSERT_TRUE(port.GetItemsRange(first, last));
        EXPECT_LE(first, c.place) << c.what << ": the window holds the top row";
        EXPECT_EQ(last - first + 1, 12) << c.what;
        EXPECT_EQ(control->GetFactory()->GetRowDocItem(grid->GetTopRow())->GetQItem(), activity(c.place))
            << c.what << ": the cells show that row's element";
    }
    EXPECT_EQ(grid->GetFocusedItem(), nullptr) << "the focused row left the window: no other row has it";
    const long lastData = grid->GridRowToDataRow(grid->GetRowNo() - 1);
    EXPECT_TRUE(control->GetFactory()->IsPlaceholderRow(lastData)) << "the empty row closes the tree";
    scroll(SB_TOP);
    EXPECT_FALSE(control->GetFactory()->IsPlaceholderRow(11)) << "and never a window short of the end";
    ASSERT_NE(grid->GetFocusedItem(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(0)) << "the focused row comes back with it";
}

TEST_F(Windowed_super_port, TheFocusGoingPastTheWindowsEdgeTakesTheWindowAlong) {
    show_port();
    long first = 0;
    long last = 0;
    ASSERT_TRUE(port.GetItemsRange(first, last));
    ASSERT_EQ(last, 11);
    focus(col_code, 11);
    key(VK_DOWN);
    ASSERT_NE(grid->GetFocusedItem(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(12)) << "the next element of the tree";
    EXPECT_GE(grid->DataRowToGridRow(grid->GetFocusDataRow()), 0) << "in view";
    EXPECT_EQ(grid->GetFocusPoint().y, grid->GetHeaderRowsNo() + grid->GetPageRows() - 1)
        << "on the last whole row";
    EXPECT_EQ(bar().nPos, top_place());

    focus(col_code, 0);
    const long top = top_place();
    key(VK_UP);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(static_cast<int>(top - 1)));
    EXPECT_EQ(top_place(), top - 1) << "the row above comes in on top";

    // Ctrl with Home and End go to the ends of the tree, not of the window.
    struct Case {
        UINT key;
        int reached;
    };
    const Case ends[] = {{VK_END, windowed_tree_rows - 1}, {VK_HOME, 0}, {VK_END, windowed_tree_rows - 1}};
    for (const Case& c : ends) {
        win32::inject_key(VK_CONTROL, true);
        win32::pump_messages();
        key(c.key);
        win32::inject_key(VK_CONTROL, false);
        win32::pump_messages();
        ASSERT_NE(grid->GetFocusedItem(), nullptr) << c.reached;
        EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(c.reached));
        EXPECT_GE(grid->DataRowToGridRow(grid->GetFocusDataRow()), 0) << c.reached << " in view";
    }
}

TEST_F(Windowed_super_port, TheIncrementalSearchFindsRowsPastTheWindow) {
    show_port();
    grid->SetISearchMode(1);
    ASSERT_TRUE(grid->StartISearch("Section 35"));
    ASSERT_NE(grid->GetFocusedItem(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(34));
    EXPECT_GE(grid->DataRowToGridRow(grid->GetFocusDataRow()), 0) << "in view";
    EXPECT_EQ(bar().nPos, top_place());
    ASSERT_TRUE(grid->FindPrev("Earth"));
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(1)) << "and back before it";
}

TEST_F(Windowed_super_port, ASuperPortsGridSearchesItsWholeTreeAndOtherPortsGridsWhatTheyList) {
    const vq_string past("Section 35");
    EXPECT_EQ(port.SearchNext(nullptr, 0, past), nullptr) << "alone the window is searched";
    Doc_item* found = port.SearchNext(nullptr, CVQDocPort::search_whole_list, past);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetQItem(), activity(34));

    show_port();
    EXPECT_EQ(grid->GetPortFilterInclude(), CVQDocPort::search_whole_list);
    EXPECT_EQ(grid->GetPortFilterExclude(), 0);
    grid->SetPortFilterFlags(0, 0);
    grid->SetISearchMode(1);
    EXPECT_FALSE(grid->StartISearch("Section 35")) << "without the grid's flag the window only";

    CVQCollectionDocPort list(activities);
    grid->SetPortFilterFlags(CVQDocPort::search_whole_list, 1);
    control->GetFactory()->SetDocPort(&list);
    EXPECT_EQ(grid->GetPortFilterInclude(), 0);
    EXPECT_EQ(grid->GetPortFilterExclude(), 0);
    control->GetFactory()->SetDocPort(nullptr);
}

TEST_F(Windowed_super_port, ATreeShorterThanThePageHasNothingToScroll) {
    port.SetChildrenRule([this](qItem* item) {
        return item == project ? std::vector<qItem*>{activity(0), activity(1), activity(2)}
                               : std::vector<qItem*>{};
    });
    show_port();
    const SCROLLINFO si = bar();
    EXPECT_EQ(si.nMax, 2);
    EXPECT_EQ(si.nPos, 0);
    EXPECT_EQ(si.nPage, 3u) << "the page covers the whole tree once the empty row shows";
}

// A tree may show one element in several rows: its document item finds the first of them, a grid item
// the row it stands in, and the grid focuses an element of a tree's rows by it.
TEST_F(Windowed_super_port, AnElementFindsItsFirstTreeRowAndAGridItemItsOwn) {
    port.SetChildrenRule([this](qItem* item) {
        return item == project ? std::vector<qItem*>{activity(0), activity(1), activity(2), activity(1)}
                               : std::vector<qItem*>{};
    });
    show_port();
    CEntityItemFactory* f = control->GetFactory();
    Doc_item* lastNode = f->GetRowDocItem(3);
    ASSERT_NE(lastNode, nullptr);
    ASSERT_EQ(lastNode->GetQItem(), activity(1));
    const CVQGridItem* lastRowCell = grid->GetGridItem(grid->GetColNo() - 1, grid->DataRowToGridRow(3));
    ASSERT_NE(lastRowCell, nullptr);
    CVQTextGridItem stranger(nullptr, RECT{});

    struct Case {
        const char* what;
        Doc_item* item;
        const CVQGridItem* cell;
        long row; // -1: not found
    };
    const Case cases[] = {
        {"a row's node", lastNode, nullptr, 3},
        {"the element's document item: its first row", CVQDocItem::GetItemCommunicator(activity(1)), nullptr,
         1},
        {"a grid item: its own row, whatever the item", CVQDocItem::GetItemCommunicator(activity(0)),
         lastRowCell, 3},
        {"a grid item of no row", lastNode, &stranger, -1},
        {"an element the tree does not show", CVQDocItem::GetItemCommunicator(activity(5)), nullptr, -1},
        {"no item", nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        long row = -7;
        EXPECT_EQ(f->FindRow(c.item, &row, c.cell), c.row >= 0) << c.what;
        EXPECT_EQ(row, c.row >= 0 ? c.row : -7) << c.what << ": a miss leaves the row alone";
    }
    EXPECT_EQ(f->FindRow(CVQDocItem::GetItemCommunicator(activity(1))), 1);

    const int focused = grid->FindAndFocus(CPostFocusSruct::For(activity(2)), 1);
    EXPECT_EQ(focused, grid->DataRowToGridRow(2)) << "the grid focuses the element's row";
    ASSERT_NE(grid->GetFocusedItem(), nullptr);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), activity(2));

    CVQCollectionDocPort list(activities);
    f->SetDocPort(&list);
    long row = -1;
    EXPECT_TRUE(f->FindRow(CVQDocItem::GetItemCommunicator(activity(4)), &row, lastRowCell))
        << "a port of no tree answers by the element's place in it";
    EXPECT_EQ(row, 4);
    f->SetDocPort(nullptr);
}

TEST_F(Windowed_super_port, APortListingAllItsRowsLeavesTheGridItsOwnBar) {
    make_grid(640, 220);
    EXPECT_FALSE(control->GetFactory()->ScrollVTo(3, SB_VERT)) << "the grid scrolls its rows itself";
    scroll(SB_LINEDOWN);
    EXPECT_EQ(grid->GetTopRow(), 1);
    EXPECT_EQ(bar().nMax, windowed_tree_rows) << "the elements and the empty row";
    EXPECT_EQ(bar().nPos, 1);
}

// Ports given to a factory: the auto-deleting ones are the factory's, the others are only observed;
// an observer never keeps a port alive, it sees it gone.
TEST_F(Windowed_super_port, AReplacedPortGoesOnlyWhenTheFactoryOwnedItAndNoLongerKeepsIt) {
    struct Case {
        const char* what;
        bool auto_delete;
        bool other; // also the factory's other port
        bool survives;
    };
    const Case cases[] = {
        {"a port of its owner's", false, false, true},
        {"an auto-deleting port", true, false, false},
        {"an auto-deleting port kept as the other port", true, true, true},
    };
    for (const Case& c : cases) {
        auto factory = std::make_unique<CEntityItemFactory>(nullptr, activity_type, 1);
        auto* given = new CSuperDocPort();
        given->SetAutoDelete(c.auto_delete);
        h_ptr watch(given);
        factory->SetDocPort(given);
        if (c.other)
            factory->SetOtherDocPort(given);
        CVQCollectionDocPort next(activities);
        factory->SetDocPort(&next);
        EXPECT_EQ(watch.get() != nullptr, c.survives) << c.what;
        EXPECT_EQ(factory->GetDocPort(), &next) << c.what;
        factory.reset();
        if (!c.auto_delete)
            delete given;
        EXPECT_EQ(watch.get(), nullptr) << c.what << ": gone once, whoever owned it";
    }
}

} // namespace
