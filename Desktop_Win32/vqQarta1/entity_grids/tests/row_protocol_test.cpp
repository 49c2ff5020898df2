// The entity factory's rows: their classes, the heights a size question or a height expression gives
// them, the first question's report of a row, and the script told of a newly focused element.
#include "entity_fixture.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"

namespace {

using namespace entitytest;

class Factory_rows : public Factory_grid {
public:
    Doc_item* doc(long row) { return factory->GetRowDocItem(row); }
};

TEST_F(Factory_rows, ClassesFollowTheSpecialRowsAndTheCell) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    f->SetSpecialRows(1, 1); // the title and one extra row above the data, one footer row below it
    const long footer = grid->GetRowNo() - 1;
    CFitTextGridItem itemCell(nullptr, RECT{});
    itemCell.SetRowItem(activity(0));
    CFitTextGridItem placeholder(nullptr, RECT{});
    placeholder.GetFactoryData()[3] = 1;
    CFitTextGridItem empty(nullptr, RECT{});
    struct Case {
        const char* what;
        long row;
        CVQGridItem* item;
        long rowClass;
    } cases[] = {
        {"title row", 0, &itemCell, 3},
        {"extra header row", 1, &itemCell, 3},
        {"footer row", footer, &itemCell, 4},
        {"data row without a cell", 2, nullptr, 0},
        {"placeholder row", 2, &placeholder, 2},
        {"row of an element", 3, &itemCell, 1},
        {"cell without an element", 3, &empty, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(f->GetRowClass(c.row, c.item), c.rowClass) << c.what;
}

TEST_F(Factory_rows, SizeQuestionAnswersBecomeHeightsOnlyAboveZero) {
    factory->EnableRowSync(true);
    factory->SetAction("_ppRowSyncModeAction", "self.Code = self.Code");
    struct Case {
        const char* question;
        long row;
        int height; // 0: the grid's own
    } cases[] = {
        {"_ppSyncItem.Progress", 2, 40},
        {"_ppSyncItem.Progress / 3", 3, 20},
        {"\"25px\"", 0, 25},
        {"\"px\"", 0, 0},
        {"0", 0, 0},
        {"-5", 0, 0},
        {"self.Name", 0, 0},            // text of the data server's item, no digits
        {"_ppSyncItem.Progress", 6, 0}, // the placeholder row: no element to ask about
        {"no_such_function(", 1, 0},
    };
    for (const Case& c : cases) {
        factory->SetAction("_ppRowSyncModeSizeQuestion", c.question);
        EXPECT_EQ(factory->GetGridRowSize(c.row), c.height) << c.question << " row " << c.row;
    }
}

TEST_F(Factory_rows, FirstQuestionOfARowReportsItOnce) {
    factory->EnableRowSync(true);
    factory->SetAction("_ppRowSyncModeAction", "self.Code = self.Code + \"*\"");
    factory->SetAction("_ppRowSyncModeSizeQuestion", "_ppSyncEvents * 10");
    factory->ClearSyncRecords();
    EXPECT_EQ(factory->GetGridRowSize(1), 10) << "the question itself is asked with events 1";
    EXPECT_EQ(factory->GetGridRowSize(1), 10);
    ASSERT_EQ(factory->GetLastSyncRecords().size(), 1u);
    EXPECT_EQ(factory->GetLastSyncRecords()[0].events, CSyncRowInfo::ev_listed);
    EXPECT_EQ(factory->GetLastSyncRecords()[0].GetItem(), activity(1));
    EXPECT_EQ(activity(1)->getQString("Code").str(), "A20*");

    // Rows without an element: asked among the first 20 only, never reported.
    CSyncRowInfo low;
    low.row = 19;
    EXPECT_EQ(factory->GetSyncRowSize(low, nullptr), 10);
    CSyncRowInfo high;
    high.row = 20;
    EXPECT_EQ(factory->GetSyncRowSize(high, nullptr), -1);
    EXPECT_EQ(factory->GetLastSyncRecords().size(), 1u);

    // A kept record does not keep its element: once it goes the record names none.
    qItem* reported = activity(1);
    ASSERT_TRUE(activities->DeleteElement(thread, reported));
    EXPECT_EQ(factory->GetLastSyncRecords()[0].GetItem(), nullptr);
}

TEST_F(Factory_rows, AShownRowsQuestionKnowsWhereTheRowIs) {
    make_grid(640, 80); // room for the first rows only
    CEntityItemFactory* f = control->GetFactory();
    f->EnableRowSync(true);
    f->SetAction("_ppRowSyncModeAction", "self.Code = self.Code");
    f->SetAction("_ppRowSyncModeSizeQuestion", "_ppSyncTop * 2");
    const int shown = grid->DataRowToGridRow(1);
    ASSERT_GE(shown, 0);
    EXPECT_EQ(f->GetGridRowSize(1), grid->RowToY(shown) * 2) << "the row's top in the grid";
    ASSERT_LT(grid->DataRowToGridRow(5), 0);
    EXPECT_EQ(f->GetGridRowSize(5), f->CVQPortItemFactory::GetGridRowSize(5))
        << "a row not laid out yet has no top (-1 times 2 is no height)";
    f->SetAction("_ppRowSyncModeSizeQuestion", "_ppSyncRowClass * 10 + _ppSyncRowId");
    EXPECT_EQ(f->GetGridRowSize(1), 11) << "an element's row, its cell's row id";
}

TEST_F(Factory_rows, HeightExpressionRunsOnTheRowsElement) {
    factory->SetAction("_ppRowHeightExpression", "self.Progress / 2");
    EXPECT_EQ(factory->GetGridRowSize(2), 20);
    EXPECT_EQ(factory->GetGridRowSize(0), 50);
    EXPECT_EQ(factory->GetGridRowSize(6), 0) << "placeholder row";
    factory->SetAction("_ppRowHeightExpression", "self.Name");
    EXPECT_EQ(factory->GetGridRowSize(0), 0);
}

TEST_F(Factory_rows, ANewlyFocusedElementRunsTheRowSelectAction) {
    factory->SetAction("_ppActionOnRowSelect", "self.Name = element.Name + \"/\" + choice.Code");
    factory->OnNewItemFocused(doc(2), doc(1));
    EXPECT_EQ(project->getQString("Name").str(), "Drainage/A30");
    project->SetProperty(thread, "Name", variant("kept"));
    factory->OnNewItemFocused(doc(2), doc(2));
    EXPECT_EQ(project->getQString("Name").str(), "kept") << "the same element again";

    // The action knows whether the user moved the focus.
    factory->SetAction("_ppActionOnRowSelect",
                       "if UserInput then self.Name = \"user\" else self.Name = \"program\" end if");
    factory->OnNewItemFocused(doc(3), doc(2));
    EXPECT_EQ(project->getQString("Name").str(), "program");
    {
        const CVQItemFactory::User_input_scope key(
            CVQItemFactory::User_input_scope::is_input_message(WM_KEYDOWN));
        factory->OnNewItemFocused(doc(1), doc(3));
    }
    EXPECT_EQ(project->getQString("Name").str(), "user");
    EXPECT_FALSE(CVQItemFactory::GetInUserInputProcessing()) << "only while the input is handled";
    project->SetProperty(thread, "Name", variant("kept"));

    // A port that lists no collection gives no element type.
    CEntityItemFactory untyped(nullptr, nullptr, -1);
    CVQDocPort plain;
    untyped.SetDocPort(&plain);
    untyped.SetDocPortServer(&server);
    untyped.SetAction("_ppActionOnRowSelect", "self.Name = element.Name");
    untyped.OnNewItemFocused(doc(3), doc(2));
    EXPECT_EQ(project->getQString("Name").str(), "kept") << "no element type, no row actions";
    untyped.SetDocPort(nullptr);
}

} // namespace
