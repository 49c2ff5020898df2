// The row of an item that came into an entity grid's collection: where it shows, the focus it takes
// and the kernel's request that asks for it.
#include "entity_fixture.h"

#include "figura/CEntityDocItem.h"

namespace {

using namespace entitytest;

class Insert_row : public Planning_grid {
public:
    void SetUp() override {
        Planning_grid::SetUp();
        for (int i = 0; i < 20; ++i)
            activities->CreateNewElement(thread)->SetProperty(thread, "Name", variant("Filler"));
        make_grid();
        f = control->GetFactory();
        focus(col_code, 1);
    }
    bool in_view(long data) const { return grid->DataRowToGridRow(data) >= 0; }
    CEntityItemFactory* f = nullptr;
};

TEST_F(Insert_row, TheNewRowShowsWhereThePortListsItAndTakesTheFocus) {
    qItem* added = activities->CreateNewElement(thread);
    ASSERT_FALSE(in_view(26));
    struct Case {
        const char* what;
        qItem* item;
        bool checkPresent;
        long row;
    } cases[] = {
        {"an item past the rows in view", added, false, 26},
        {"an item in view with the check", activity(2), true, 2},
        {"no item", nullptr, false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f->InsertItemRow(c.item, c.checkPresent), c.row) << c.what;
        if (c.row < 0)
            continue;
        EXPECT_EQ(grid->GetFocusDataRow(), c.row) << c.what;
        EXPECT_EQ(grid->GetFocusShownCol(), col_code) << c.what << ": the focus column stays";
        EXPECT_TRUE(in_view(c.row)) << c.what;
    }
    // An item moved into the middle of the collection shows between its neighbours.
    qItem* middle = qEngine_resources::instance().create_item(thread, activity_type);
    ASSERT_TRUE(activities->add_element(thread, middle, 3));
    EXPECT_EQ(f->InsertItemRow(middle, true), 3);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), middle);
}

TEST_F(Insert_row, APendingFocusRowIsUsedOnlyInsideTheGrid) {
    struct Case {
        const char* what;
        long pending;
        long after;
    } cases[] = {
        {"inside the grid", 2, -1},
        {"beyond the grid's rows", 500, 500},
    };
    for (const Case& c : cases) {
        f->SetPendingFocusRow(c.pending);
        qItem* added = activities->CreateNewElement(thread);
        EXPECT_EQ(f->InsertItemRow(added, false), activities->GetElementsNo() - 1) << c.what;
        EXPECT_EQ(f->GetPendingFocusRow(), c.after) << c.what;
    }
}

TEST_F(Insert_row, CachedEvaluatorsMoveDownWithTheRowsBelowTheNewOne) {
    const int all = f->ColumnsShownToAll(col_code);
    CEIFCacheObject* above = f->GetCacheObject(all, 2);
    CEIFCacheObject* below = f->GetCacheObject(all, 3);
    ASSERT_NE(above, nullptr);
    ASSERT_NE(below, nullptr);
    qItem* middle = qEngine_resources::instance().create_item(thread, activity_type);
    ASSERT_TRUE(activities->add_element(thread, middle, 3));
    ASSERT_EQ(f->InsertItemRow(middle, false), 3);
    // Row 3 is the new item's: the evaluator of the row that was there went down with its row.
    EXPECT_EQ(f->GetCacheObject(all, 2), above);
    EXPECT_EQ(f->GetCacheObject(all, 4), below);
    EXPECT_NE(f->GetCacheObject(all, 3), below);
    long row = -1;
    EXPECT_TRUE(f->FindItem(CVQDocItem::GetItemCommunicator(middle), &row));
    EXPECT_EQ(row, 3);
    EXPECT_FALSE(f->FindItem(nullptr, &row));
}

TEST_F(Insert_row, TheKernelRequestComesFromTheItemsDocumentItem) {
    qItem* added = activities->CreateNewElement(thread);
    CEntityDocItem* doc = CEntityDocItem::CreateItemCommunicator(added);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(grid->OnRun(CEntityItemFactory::run_insert_item_row, 0, doc, 0), 1);
    EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), added);
    EXPECT_EQ(grid->OnRun(CEntityItemFactory::run_insert_item_row, 0, nullptr, 0), 0);
}

} // namespace
