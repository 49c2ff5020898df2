// The explorer's tree factory and the two-column tree factories over a port of activities.
#include "entity_fixture.h"

#include "entity_grids/CSuperExplorerIF.h"
#include "entity_grids/CTwoColumnTreeFactories.h"
#include "entity_grids/tests/project_rows_port.h"

#include "figura/CEntityDocItem.h"
#include "vqgrid/CFitGrid.h"
#include "vqkernel/kernel_bridges.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/sensors.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>

using CVQTreeIconOb = CVQTreeGridItem::CVQTreeIconOb;

namespace {

using namespace entitytest;

class Tree_factory : public Planning_grid {
protected:
    void TearDown() override {
        tree.reset();
        Planning_grid::TearDown();
    }
    // A grid `height` pixels high over the activities, served by `f`.
    void show(CVQPortItemFactory& f, CVQCollectionDocPort* over, int height = 200) {
        parent = make_parent(300, height);
        tree = std::make_unique<CFitGrid>();
        ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 300, height},
                                 CWnd::FromHandle(parent), 3));
        f.SetDocPort(over);
        tree->Init(&f);
    }
    std::unique_ptr<CFitGrid> tree;
};

TEST_F(Tree_factory, ExplorerShowsTheTreePortsLevelsAndOpensNodesByTheirMark) {
    CSuperDocPort port;
    port.SetRootItem(project, true);
    port.SetChildrenRule([this](qItem* item) {
        if (item == project)
            return std::vector<qItem*>{activity(0), activity(1)};
        return item == activity(0) ? std::vector<qItem*>{activity(2)} : std::vector<qItem*>{};
    });
    CSuperExplorerIF f;
    parent = make_parent(300, 200);
    tree = std::make_unique<CFitGrid>();
    ASSERT_TRUE(tree->Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, CWnd::FromHandle(parent), 3));
    f.SetDocPort(&port);
    tree->Init(&f);
    auto node = [&](long data) {
        return dynamic_cast<CFitTreeGridItem*>(
            tree->GetGridItem(tree->GetHeaderColumnsNo(), tree->DataRowToGridRow(data)));
    };
    auto click_mark = [&](long data) {
        CFitTreeGridItem* cell = node(data);
        ASSERT_NE(cell, nullptr);
        const RECT m = cell->GetIconObject().GetMarkRect(cell->GetRect());
        const LPARAM at = MAKELPARAM((m.left + m.right) / 2, (m.top + m.bottom) / 2);
        SendMessageA(tree->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(tree->m_hWnd, WM_LBUTTONUP, 0, at);
    };
    struct Shown {
        qItem* item;
        int level;
        int state;
        unsigned lines;
        std::uint64_t passing = 0; // ancestors' lines going on down past the row
    };
    auto expect_rows = [&](const std::vector<Shown>& rows, const char* when) {
        EXPECT_EQ(f.GetRowsTotal(), static_cast<long>(rows.size()) + 1)
            << when << ": the rows and the empty one";
        for (std::size_t i = 0; i < rows.size(); ++i) {
            CFitTreeGridItem* cell = node(static_cast<long>(i));
            ASSERT_NE(cell, nullptr) << when << " row " << i;
            EXPECT_EQ(cell->GetRowItem(), rows[i].item) << when << " row " << i;
            EXPECT_EQ(cell->GetIconObject().GetLevel(), rows[i].level) << when << " row " << i;
            EXPECT_EQ(cell->GetExpandState(), rows[i].state) << when << " row " << i;
            EXPECT_EQ(cell->GetIconObject().GetBranchLines(), rows[i].lines) << when << " row " << i;
            EXPECT_EQ(cell->GetIconObject().GetPassingLines(), rows[i].passing) << when << " row " << i;
        }
    };
    constexpr int leaf = CNodeViewInfo::leaf, closed = CNodeViewInfo::collapsed,
                  open = CNodeViewInfo::expanded;
    constexpr unsigned up = CNodeViewInfo::line_up, right = CNodeViewInfo::line_right,
                       down = CNodeViewInfo::line_down;
    expect_rows({{project, 0, closed, right}}, "at first");
    click_mark(0);
    expect_rows({{project, 0, open, right},
                 {activity(0), 1, closed, up | right | down},
                 {activity(1), 1, leaf, up | right}},
                "the project opened");
    click_mark(1);
    expect_rows({{project, 0, open, right},
                 {activity(0), 1, open, up | right | down},
                 {activity(2), 2, leaf, up | right, 0b10},
                 {activity(1), 1, leaf, up | right}},
                "an activity opened");
    // The explorer goes back to the state its port saved.
    port.StoreState();
    click_mark(0);
    expect_rows({{project, 0, closed, right}}, "the project closed");
    f.RecallDocPortState();
    EXPECT_EQ(f.GetRowsTotal(), 5);
    EXPECT_EQ(node(2)->GetIconObject().GetLevel(), 2);
    // The line of the opened activity, which has a sibling below it, passes its child's row from top
    // to bottom in the activity's own column; the project's column stays clear.
    {
        CVQTreeIconOb& icon = node(2)->GetIconObject();
        const RECT cell{0, 0, 80, 18};
        const win32::Memory_bitmap page{win32::Window_dc{tree->m_hWnd}.get(), 80, 18};
        CDC image;
        image.Attach(page.dc());
        RECT all = cell;
        FillRect(image.GetSafeHdc(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        icon.Draw(&image, cell);
        const RECT mark = icon.GetMarkRect(cell);
        const int own = (mark.left + mark.right) / 2;
        const COLORREF white = RGB(0xFF, 0xFF, 0xFF);
        // The lines are drawn in the halftone brush: of two pixels one above the other, one is inked.
        for (int y : {0, 2, 16}) {
            const bool inked = GetPixel(image.GetSafeHdc(), own - 16, y) != white ||
                               GetPixel(image.GetSafeHdc(), own - 16, y + 1) != white;
            EXPECT_TRUE(inked) << "level 1's line at y " << y;
            EXPECT_EQ(GetPixel(image.GetSafeHdc(), own - 32, y), white) << "level 0's column at y " << y;
            EXPECT_EQ(GetPixel(image.GetSafeHdc(), own - 32, y + 1), white)
                << "level 0's column at y " << y + 1;
        }
    }
    tree->RepaintNow();
    const std::filesystem::path dir = std::getenv("VQ_PNG_OUT")
                                          ? std::filesystem::path(std::getenv("VQ_PNG_OUT"))
                                          : std::filesystem::temp_directory_path();
    EXPECT_TRUE(win32::save_window_png(parent, (dir / "explorer_tree_levels.png").string().c_str()));
}

TEST_F(Tree_factory, ExplorerTitleRowFollowsOptionBitZero) {
    struct Case {
        bool single;
        const char* cls;
        const char* text;
    } cases[] = {
        {false, "CVQHeaderRowGridItem", ""},
        // The program's string names the empty choice.
        {true, "CVQTextGridItem", "<nessuno>"},
    };
    for (const Case& c : cases) {
        CSuperExplorerIF f;
        f.SetHideHeader(c.single);
        EXPECT_EQ(f.IsHeaderHidden(), c.single);
        std::unique_ptr<CVQGridItem> header(f.CreateHeaderRowItem(0));
        ASSERT_NE(header, nullptr);
        EXPECT_STREQ(header->GetClassName(), c.cls);
        EXPECT_EQ(header->GetItemText(), c.text);
        auto* text = dynamic_cast<CVQTextGridItem*>(header.get());
        EXPECT_FALSE(text != nullptr && text->IsEditable()) << "the title cell is never edited";
    }
}

TEST_F(Tree_factory, ExplorerCellsShowTheirRowAndFollowTheOptions) {
    CVQCollectionDocPort port(activities);
    CSuperExplorerIF f;
    f.SetOptions(CSuperExplorerIF::option_tree_0x10, true);
    show(f, &port, 90);
    ASSERT_GE(tree->GetLoadedRowsNo(), 2);
    auto* first = dynamic_cast<CFitTreeGridItem*>(tree->GetGridItem(0, tree->DataRowToGridRow(0)));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetItemText(), activity(0)->GetDisplayText().str());
    EXPECT_FALSE(first->IsEditable());
    EXPECT_EQ(first->GetDataIndex(), CSuperExplorerIF::tree_data_index);
    EXPECT_NE(first->GetTreeOptions() & 0x10, 0);
    EXPECT_EQ(first->GetLinkMode(), 4);
    EXPECT_EQ(f.CreateCellItem(1, 0, nullptr), nullptr) << "one column only";

    // Scrolling hands cells to other rows: each shows its new row.
    ASSERT_TRUE(tree->ScrollDown(3));
    for (int row = 0; row < tree->GetLoadedRowsNo(); ++row) {
        const long data = tree->GetTopRow() + row;
        if (data >= activities->GetElementsNo())
            break;
        CVQGridItem* cell = tree->GetGridItem(0, tree->DataRowToGridRow(data));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->GetItemText(), activity(data)->GetDisplayText().str()) << "row " << data;
    }
}

// The program's communicators are entity communicators, as the application installs them.
class Entity_communicators : public Do_wyrzucenia_przelotka_do_qartaa {
public:
    Entity_communicators() : m_previous(do_wyrzucenia_przelotka_do_qartaa) {
        do_wyrzucenia_przelotka_do_qartaa = this;
    }
    ~Entity_communicators() override { do_wyrzucenia_przelotka_do_qartaa = m_previous; }
    CFitServer* create_communicator(qItem* item) override {
        return CEntityDocItem::CreateItemCommunicator(item);
    }

private:
    Do_wyrzucenia_przelotka_do_qartaa* m_previous;
};

// Only a tree node whose innermost level is marked as an item held by an entity communicator gets
// the entity cell; a row that is itself an entity communicator but no tree node does not.
TEST_F(Tree_factory, ExplorerMakesEntityCellsOnlyForNodesMarkedAsItems) {
    Entity_communicators communicators;
    CSuperDocPort tree_port;
    tree_port.SetRootItem(project, true);
    auto* node = dynamic_cast<CSuperDocItem*>(tree_port.ReadFirst());
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetLastMarks() & CSuperDocItem::mark_item, CSuperDocItem::mark_item);
    Doc_item* plain_row = CEntityDocItem::CreateItemCommunicator(activity(0));
    ASSERT_NE(plain_row, nullptr);
    struct Case {
        const char* what;
        Doc_item* row;
        qItem* shown;
        bool entity_cell;
    };
    CSuperExplorerIF f;
    f.SetDocPort(&tree_port);
    for (const Case& c :
         {Case{"tree node", node, project, true}, Case{"plain row", plain_row, activity(0), false}}) {
        std::unique_ptr<CVQGridItem> cell(f.CreateCellItem(0, 0, c.row));
        auto* tree = dynamic_cast<CFitTreeGridItem*>(cell.get());
        ASSERT_NE(tree, nullptr) << c.what;
        EXPECT_EQ(dynamic_cast<CEntityTreeGridItem*>(tree) != nullptr, c.entity_cell) << c.what;
        EXPECT_EQ(tree->GetRowItem(), c.shown) << c.what;
        EXPECT_FALSE(tree->IsEditable()) << c.what;
        EXPECT_EQ(tree->GetLinkMode(), 4) << c.what;
    }
    f.SetDocPort(nullptr);
    CEntityDocItem::RemoveItemCommunicator(activity(0));
    CEntityDocItem::RemoveItemCommunicator(project);
}

TEST_F(Tree_factory, RefreshWaitsForIdleUnlessAskedNow) {
    CVQCollectionDocPort port(activities);
    CSuperExplorerIF f;
    show(f, &port);
    f.RefreshGridContents(0, -1);
    EXPECT_TRUE(tree->HasPendingPostFocus());
    EXPECT_EQ(f.GetRefreshRow(), tree->GetTopRow());
    tree->Run(CFitGrid::run_post_focus_now, 0, nullptr, 0);
    EXPECT_FALSE(tree->HasPendingPostFocus());

    activity(0)->SetProperty(thread, "Name", variant("Renamed"));
    f.RefreshGridContents(1, 0);
    EXPECT_FALSE(tree->HasPendingPostFocus());
    EXPECT_NE(tree->GetGridItem(0, tree->DataRowToGridRow(0))->GetItemText().find("Renamed"),
              std::string::npos);
}

// Over a port that lists a window of 12 nodes onto a tree of 40, the explorer's bar spans the whole tree
// and scrolling reads the rows again from the node at the new place.
TEST_F(Tree_factory, ExplorerScrollsAWindowedPortOverTheWholeTree) {
    constexpr int nodes = 40;
    while (activities->GetElementsNo() < nodes)
        activities->CreateNewElement(thread);
    CSuperDocPort port;
    show_activities_of(port, project, activities);
    CSuperExplorerIF f;
    f.SetPlaceholderRow(false);
    show(f, nullptr, 160);
    f.SetDocPort(&port);
    EXPECT_TRUE(f.OnDocPortChange(true, nullptr));
    EXPECT_EQ(port.GetGridServer(), tree.get()) << "the port re-reads the grid that shows it";
    tree->RereadRows(-1, 1, 1);
    const auto bar = [&] {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        EXPECT_TRUE(::GetScrollInfo(tree->m_hWnd, SB_VERT, &si));
        return si;
    };
    const auto top_place = [&] {
        Doc_item* top = f.GetRowDocItem(tree->GetTopRow());
        return top != nullptr ? port.GetScrollPosition(top, 0) : -1;
    };
    f.SetupScrollers();
    SCROLLINFO start = bar();
    EXPECT_EQ(start.nMin, 0);
    EXPECT_EQ(start.nMax, nodes - 1);
    EXPECT_EQ(start.nPos, 0);
    EXPECT_EQ(static_cast<int>(start.nPage), tree->GetRowNo() - tree->GetHeaderRowsNo() - 1);

    // Far past the window: the rows come from there and the bar shows the place.
    EXPECT_TRUE(f.ScrollVTo(25, SB_VERT));
    EXPECT_EQ(bar().nPos, 25);
    EXPECT_EQ(top_place(), 25);
    // Back to the top.
    EXPECT_TRUE(f.ScrollVTo(0, SB_VERT));
    EXPECT_EQ(top_place(), 0);
    // No node there: the factory leaves the scroll to the grid.
    EXPECT_FALSE(f.ScrollVTo(nodes + 5, SB_VERT));
}

TEST_F(Tree_factory, AnAutoDeletingPortGoesOnceAfterTheFactory) {
    auto* port = new CVQCollectionDocPort(activities);
    port->SetAutoDelete(true);
    {
        CSuperExplorerIF f;
        show(f, port);
        while (CTimerManager::instance().OnIdle()) {
        }
        EXPECT_EQ(f.GetDocPort(), port) << "kept while the factory uses it";
        tree->Init(nullptr);
    }
    // The port deletes itself at the next pass; a second delete would be caught by the sanitizer.
    while (CTimerManager::instance().OnIdle()) {
    }
    SUCCEED();
}

TEST_F(Tree_factory, TwoColumnTreesLayOutTheirColumns) {
    struct Case {
        std::function<std::unique_ptr<Two_column_tree_factory>()> make;
        const char* title0;
        const char* title1;
        long id;
        int width0; // 0: left as the grid had it
        bool treeEditable;
        long index1;
    };
    Case cases[] = {
        {[] { return std::make_unique<CInvariantsWizardItemFactory>(); }, "Predefined operations", "Add",
         5022, 300, true, 170120},
        {[] { return std::make_unique<CTreeWatchItemFactory>(); }, "Watches", "", 5019, 180, true, 142165},
        {[] { return std::make_unique<CTypePropertyIF>(); }, "", "", 5021, 0, false, 170020},
    };
    CVQCollectionDocPort port(activities);
    for (const Case& c : cases) {
        std::unique_ptr<Two_column_tree_factory> f = c.make();
        show(*f, &port);
        EXPECT_EQ(f->GetColumnTitle(0), c.title0);
        EXPECT_EQ(f->GetColumnTitle(1), c.title1);
        EXPECT_EQ(f->GetFactoryId(), c.id);
        EXPECT_EQ(f->GetDocPortMode(), 0) << c.id;
        if (c.width0 > 0) {
            EXPECT_EQ(f->GetShownColumnWidth(0), c.width0) << c.id;
        }
        const int row = tree->DataRowToGridRow(0);
        auto* name = dynamic_cast<CFitTreeGridItem*>(tree->GetGridItem(0, row));
        auto* check = dynamic_cast<CEntityCheckGridItem*>(tree->GetGridItem(1, row));
        ASSERT_TRUE(name != nullptr && check != nullptr) << c.id;
        EXPECT_EQ(name->IsEditable(), c.treeEditable) << c.id;
        EXPECT_EQ(name->GetTreeOptions() & 0x10, 0) << c.id;
        EXPECT_EQ(check->GetDataIndex(), c.index1) << c.id;
        EXPECT_TRUE(check->IsEditable()) << c.id << ": rows of items may be checked";
        tree.reset();
        DestroyWindow(parent);
        parent = nullptr;
    }
}

} // namespace
