// A data-bound grid taking the keyboard focus focuses the item at its cursor through the document's
// hook; an empty row hands over to the page the grid sits on.
#include "document/grid_focus.h"

#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "entity_grids/CFitEntityGrid.h"
#include "figura/CEntityDocItem.h"
#include "forms/CDynPropertyPage.h"
#include "shell/kernel_bridges.h"
#include "vqframe/CFocusState.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
#include "vqgrid/cursor_focus.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/Doc_item.h"

namespace {

std::uint32_t grid_tick = 1000;
std::uint32_t read_grid_tick() {
    return grid_tick;
}

class Name_factory : public CVQPortItemFactory {
public:
    Name_factory() { AddColumn(Grid_column{"Name", "Name", 120, true, false}); }
    CVQGridItem* CreateCellItem(int, long, Doc_item* item) override {
        auto* cell = new CFitTextGridItem(nullptr, RECT{});
        cell->SetExpressions("self.Name");
        cell->SetRowItem(item->GetQItem());
        cell->Update();
        return cell;
    }
    bool UpdateCellItem(int, CVQGridItem* cell, Doc_item* item) override {
        auto* text = dynamic_cast<CFitTextGridItem*>(cell);
        if (text == nullptr)
            return false;
        text->SetRowItem(item->GetQItem());
        text->Update();
        return true;
    }
};

class Grid_focus : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        // The rows are the items' entity communicators, as in the program.
        install_kernel_bridges();
        m_doc = new_planning_project({"Dig", "Pour"});
        focus_activator.set_tick_source(read_grid_tick);
        WNDCLASSA wc{};
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.lpszClassName = "VQGridFocusParent";
        RegisterClassA(&wc);
        m_parent = CreateWindowExA(0, "VQGridFocusParent", "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                   nullptr, nullptr, nullptr, nullptr);
        m_other = CreateWindowExA(0, "VQGridFocusParent", "other", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                  m_parent, nullptr, nullptr, nullptr);
        m_port = std::make_unique<CVQCollectionDocPort>(project_item()->get_collection("Activities"));
        m_factory.SetDocPort(m_port.get());
        m_factory.SetDocument(m_doc);
        m_grid = std::make_unique<CFitGrid>();
        ASSERT_TRUE(
            m_grid->Create(WS_CHILD | WS_VISIBLE, RECT{0, 20, 300, 200}, CWnd::FromHandle(m_parent), 1));
        m_grid->Init(&m_factory);
    }
    void TearDown() override {
        m_grid.reset();
        ::DestroyWindow(m_parent);
        focus_activator.reset();
        focus_activator.set_tick_source(nullptr);
        iSelection_set::instance().clear();
        Document_fixture::TearDown();
    }
    CRureVevDoc* m_doc = nullptr;
    HWND m_parent = nullptr, m_other = nullptr;
    std::unique_ptr<CVQCollectionDocPort> m_port;
    Name_factory m_factory;
    std::unique_ptr<CFitGrid> m_grid;
};

qItem* focused() {
    auto* item = dynamic_cast<qItem*>(focus_activator.focused_object());
    return item != nullptr ? item : nullptr;
}

TEST_F(Grid_focus, TheCursorItemIsFocusedWhenTheGridTakesTheFocus) {
    ::SetFocus(m_other);
    ASSERT_TRUE(m_grid->SetFocusedItemFromPos(0, 2)) << "row 0 is the header";
    CEntityDocItem* row = grid_cursor_entity_item(m_grid.get());
    ASSERT_NE(row, nullptr);
    qItem* pour = row->GetQItem();
    EXPECT_EQ(pour->getQString("Name").str(), "Pour");
    focus_activator.reset();
    ::SetFocus(m_grid->GetSafeHwnd());
    EXPECT_EQ(focused(), pour) << "the document's hook acted";
    EXPECT_EQ(get_cursor_focus_item(m_doc), pour) << "the grid holds the document's cursor focus";
    EXPECT_EQ(focus_activator.activation_due(), grid_tick + 500u);
    grid_tick += 499;
    EXPECT_FALSE(focus_activator.activate_pending(0));
    grid_tick += 2;
    EXPECT_TRUE(focus_activator.activate_pending(0));

    // Outside its interface mode nothing is done; a grid that lost the keyboard focus still acts while
    // it holds its document's cursor focus.
    m_grid->SetUIMode(0);
    EXPECT_FALSE(focus_grid_cursor_item(m_grid.get()));
    m_grid->SetUIMode(1);
    ::SetFocus(m_other);
    EXPECT_TRUE(focus_grid_cursor_item(m_grid.get()));
    set_cursor_focus_info(m_doc, m_other, nullptr);
    EXPECT_FALSE(focus_grid_cursor_item(m_grid.get())) << "neither the focus nor the cursor focus";
    EXPECT_EQ(get_cursor_focus_item(m_doc), nullptr);
}

// A grid on a page: an empty row hands over to the page, which focuses its own item; the page's
// grid on an item focuses that item instead; outside a page nothing changes.
TEST_F(Grid_focus, AnEmptyRowHandsOverToThePage) {
    qItem* dig = project_item()->get_collection("Activities")->GetAt(0);
    CDynPropertyPage page;
    ASSERT_TRUE(page.Create(CWnd::FromHandle(m_parent), RECT{0, 0, 300, 200}, 7));
    page.SetItem(project_item());
    CWnd holder;
    ASSERT_TRUE(holder.CreateEx(0, "VQGridFocusParent", "holder", WS_CHILD | WS_VISIBLE, 0, 0, 300, 200,
                                page.GetSafeHwnd(), nullptr));
    CFitGrid grid;
    ASSERT_TRUE(grid.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 200}, &holder, 2));
    grid.Init(&m_factory);

    struct Case {
        const char* what;
        int row; // grid row of the cursor; 3 is the empty placeholder
        bool remembered;
    } const cases[] = {
        {"an empty row: the page's item", 3, true},
        {"a row: its item", 1, false},
    };
    for (const Case& c : cases) {
        focus_activator.reset();
        ASSERT_TRUE(grid.SetFocusedItemFromPos(0, c.row));
        if (c.remembered)
            remember_focus_window(m_other);
        ::SetFocus(m_other);
        ::SetFocus(grid.GetSafeHwnd());
        EXPECT_EQ(focused(), c.row == 3 ? project_item() : dig) << c.what;
        EXPECT_EQ(get_remembered_focus_window(), nullptr) << c.what << ": the page-level handling spent it";
    }

    // The cursor leaving the items while the grid holds the cursor focus: the page takes over.
    focus_activator.focus_object(dig);
    refocus_grid_page(&grid, m_doc);
    EXPECT_EQ(focused(), project_item());
    // A grid whose cursor focus another window holds leaves the focus alone.
    focus_activator.focus_object(dig);
    set_cursor_focus_info(m_doc, m_other, nullptr);
    refocus_grid_page(&grid, m_doc);
    EXPECT_EQ(focused(), dig);

    // Outside a page: the empty row changes nothing, and the remembered window is spent.
    ASSERT_TRUE(m_grid->SetFocusedItemFromPos(0, 3));
    focus_activator.focus_object(dig);
    remember_focus_window(m_other);
    ::SetFocus(m_other);
    ::SetFocus(m_grid->GetSafeHwnd());
    EXPECT_EQ(focused(), dig);
    EXPECT_EQ(get_remembered_focus_window(), nullptr);
    grid.DestroyWindow();
    holder.DestroyWindow();
    page.DestroyWindow();
}

// Which windows take their data from a base grid, and a grid losing the focus is what the main view
// gives the focus back to.
TEST_F(Grid_focus, GridServerWindowsAndTheMainViewFocus) {
    struct Bound : CWnd, CFitClient {};
    CBaseGrid base;
    ASSERT_TRUE(base.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, CWnd::FromHandle(m_parent), 3));
    Bound bound;
    bound.link(&base, 0, 0);
    Bound plain;
    EXPECT_EQ(get_grid_server_of_window(&bound), &base);
    EXPECT_TRUE(is_grid_server_window(&bound));
    EXPECT_TRUE(is_grid_server_window_outside_ui_mode(&bound));
    EXPECT_FALSE(is_grid_server_window(&plain));
    EXPECT_FALSE(is_grid_server_window(nullptr));
    bound.link(nullptr, 0, 0);

    ::SetFocus(m_grid->GetSafeHwnd());
    ::SetFocus(m_other);
    EXPECT_EQ(QartaMainViewFocusState::GetRemembered(), m_grid->GetSafeHwnd());

    // A base grid holding the focus that is linked to its data focuses the item at its cursor.
    ::SetFocus(base.GetSafeHwnd());
    focus_activator.reset();
    base.Init(&m_factory);
    CEntityDocItem* at_cursor = grid_cursor_entity_item(&base);
    ASSERT_NE(at_cursor, nullptr);
    EXPECT_EQ(focused(), at_cursor->GetQItem());
    base.DestroyWindow();
}

} // namespace
