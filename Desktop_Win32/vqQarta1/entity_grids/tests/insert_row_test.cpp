// The row of an item that came into an entity grid's collection: where it shows, the focus it takes
// and the kernel's request that asks for it.
#include "entity_fixture.h"

#include "figura/CEntityDocItem.h"
#include "vqkernel/sensors.h"

#include <functional>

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

TEST_F(Insert_row, ACollectionChangeInsertsDeletesOrReadsTheRowsAgain) {
    using F = CEntityItemFactory;
    qItem* joined = qEngine_resources::instance().create_item(thread, activity_type);
    qItem* stranger = qEngine_resources::instance().create_item(thread, activity_type);
    const long placeholder = grid->GetRowsTotal() - activities->GetElementsNo();
    auto left = [&](int position) {
        qItem* gone = activity(position);
        EXPECT_TRUE(activities->remove_element(thread, gone));
        return gone;
    };
    struct Case {
        const char* what;
        long flags;
        std::function<qItem*()> change; // answers the item the change names
        long focusedRow;
        std::function<qItem*()> focusedItem; // null: the item focused before
        bool postFocusPending;
    } cases[] = {
        {"an item came in", F::change_item_joined,
         [&] {
             EXPECT_TRUE(activities->add_element(thread, joined, 3));
             return joined;
         },
         3, [&] { return joined; }, false},
        {"an item the port does not list", F::change_item_joined, [&] { return stranger; }, 1, nullptr,
         false},
        {"the focused item left", F::change_item_left, [&] { return left(1); }, 1,
         [&] { return activity(1); }, false},
        {"another item left", F::change_item_left, [&] { return left(4); }, 1, nullptr, false},
        // Without a focus the grid gives its first row the focus when it reads the rows.
        {"the collection as a whole", F::change_item_left | F::change_collection, [] { return nullptr; }, 0,
         [&] { return activity(0); }, false},
        {"values changed", F::change_values, [] { return nullptr; }, 1, nullptr, true},
    };
    for (const Case& c : cases) {
        focus(col_code, 1);
        qItem* focused = grid->GetFocusedItem()->GetQItem();
        qItem* named = c.change();
        f->OnCollectionChanged(c.flags, named);
        EXPECT_EQ(grid->HasPendingPostFocus(), c.postFocusPending) << c.what;
        grid->DoPostFocus();
        EXPECT_EQ(grid->GetFocusDataRow(), c.focusedRow) << c.what;
        ASSERT_NE(grid->GetFocusedItem(), nullptr) << c.what;
        EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), c.focusedItem ? c.focusedItem() : focused) << c.what;
        // The rows show the collection as it is now.
        EXPECT_EQ(grid->GetRowsTotal() - activities->GetElementsNo(), placeholder) << c.what;
        for (long row : {1L, 3L, 5L}) {
            ASSERT_NE(cell(col_code, row), nullptr) << c.what;
            EXPECT_EQ(cell(col_code, row)->GetServerItem(), activity(static_cast<int>(row))) << c.what;
        }
    }
}

// Through the kernel: the collection sensor is told each item that comes or goes at idle time, so a
// new item gets its row and the focus, and a gone item's row goes with the focus on the row now in its
// place; the other rows stay as the collection lists them.
TEST_F(Insert_row, TheKernelTellsTheCollectionSensorEachItemThatComesOrGoes) {
    f->SetCollectionDefinition("self.Activities");
    EXPECT_TRUE(f->SensorTellsItems(CEntityItemFactory::s_collection_changed));
    const auto idle = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    idle();
    const long placeholder = grid->GetRowsTotal() - activities->GetElementsNo();
    qItem* joined = qEngine_resources::instance().create_item(thread, activity_type);
    qItem* before = nullptr;
    struct Case {
        const char* what;
        long focusAt;
        std::function<void()> change;
        long focusedRow;
        std::function<qItem*()> focusedItem;
    } cases[] = {
        {"an item came in", 1, [&] { ASSERT_TRUE(activities->add_element(thread, joined, 3)); }, 3,
         [&] { return joined; }},
        {"the focused item left", 1, [&] { ASSERT_TRUE(activities->remove_element(thread, before)); }, 1,
         [&] { return activity(1); }},
    };
    for (const Case& c : cases) {
        focus(col_code, c.focusAt);
        before = grid->GetFocusedItem()->GetQItem();
        c.change();
        idle();
        grid->DoPostFocus();
        EXPECT_EQ(grid->GetFocusDataRow(), c.focusedRow) << c.what;
        ASSERT_NE(grid->GetFocusedItem(), nullptr) << c.what;
        EXPECT_EQ(grid->GetFocusedItem()->GetQItem(), c.focusedItem()) << c.what;
        EXPECT_EQ(grid->GetRowsTotal() - activities->GetElementsNo(), placeholder) << c.what;
        for (long row : {1L, 3L, 5L}) {
            ASSERT_NE(cell(col_code, row), nullptr) << c.what;
            EXPECT_EQ(cell(col_code, row)->GetServerItem(), activity(static_cast<int>(row))) << c.what;
        }
    }
}

} // namespace
