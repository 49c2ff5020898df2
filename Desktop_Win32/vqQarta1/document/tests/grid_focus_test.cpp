// A data-bound grid taking the keyboard focus focuses the item at its cursor through the document's
// hook; an empty row clears the selection and leaves the rest to the page.
#include "document/grid_focus.h"

#include "document/focus_items.h"
#include "document/uiFocus_activator.h"

#include "document_test_support.h"

#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQItemFactory.h"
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

TEST_F(Grid_focus, TheCursorItemIsFocusedWhenTheGridTakesTheFocus) {
    ::SetFocus(m_other);
    ASSERT_TRUE(m_grid->SetFocusedItemFromPos(0, 2)) << "row 0 is the header";
    qItem* pour = grid_cursor_item(m_grid.get());
    ASSERT_NE(pour, nullptr);
    EXPECT_EQ(pour->getQString("Name").str(), "Pour");
    focus_activator.reset();
    ::SetFocus(m_grid->GetSafeHwnd());
    EXPECT_EQ(get_cursor_focus_item(m_doc), pour) << "the document's hook acted";
    EXPECT_EQ(focus_activator.activation_due(), grid_tick + 500u);
    grid_tick += 499;
    EXPECT_FALSE(focus_activator.activate_pending(0));
    grid_tick += 2;
    EXPECT_TRUE(focus_activator.activate_pending(0));

    // Not the focus holder, or outside its interface mode: nothing is done.
    ::SetFocus(m_other);
    EXPECT_FALSE(focus_grid_cursor_item(m_grid.get()));
    ::SetFocus(m_grid->GetSafeHwnd());
    m_grid->SetUIMode(0);
    EXPECT_FALSE(focus_grid_cursor_item(m_grid.get()));
    m_grid->SetUIMode(1);
    EXPECT_TRUE(focus_grid_cursor_item(m_grid.get()));
}

TEST_F(Grid_focus, AnEmptyRowHandsOverToThePage) {
    ASSERT_TRUE(m_grid->SetFocusedItemFromPos(0, 3)) << "the placeholder row";
    EXPECT_EQ(grid_cursor_item(m_grid.get()), nullptr);
    focus_data_object_item(nullptr);
    remember_focus_window(m_other);
    ::SetFocus(m_other);
    ::SetFocus(m_grid->GetSafeHwnd());
    EXPECT_EQ(get_cursor_focus_item(m_doc), nullptr);
    EXPECT_EQ(get_remembered_focus_window(), nullptr) << "the page took over the hand-over";
}

TEST_F(Grid_focus, AGridWhoseItemWentHandsTheRememberedFocusToItsPage) {
    remember_focus_window(m_other);
    on_grid_focus_item_lost(m_grid.get());
    EXPECT_EQ(get_remembered_focus_window(), m_other) << "another window is remembered: nothing changes";
    remember_focus_window(m_grid->GetSafeHwnd());
    on_grid_focus_item_lost(m_grid.get());
    EXPECT_EQ(get_remembered_focus_window(), ::GetParent(m_parent)) << "the grid's parent's parent";
}

} // namespace
