// Row synchronisation: the rows a layout pass moved, reported to the factory's script in order.
#include "entity_fixture.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/script_interpreter.h"

namespace {

using namespace entitytest;

class RowSync : public Planning_grid {
protected:
    void SetUp() override {
        Planning_grid::SetUp();
        for (int i = 0; i < 30; ++i) {
            qItem* a = activities->CreateNewElement(thread);
            a->SetProperty(thread, "Name", variant(("Extra " + std::to_string(i)).c_str()));
        }
    }
    void enable(const char* action = "0") {
        control->GetFactory()->EnableRowSync(true);
        control->GetFactory()->SetAction("_ppRowSyncModeAction", action);
    }
    const std::vector<CSyncRowInfo>& records() const { return control->GetFactory()->GetLastSyncRecords(); }
};

TEST_F(RowSync, APageScrollReportsGoneRowsFirstThenMovedAndNewOnes) {
    make_grid(640, 220);
    grid->SetRowSize(-1, 20); // a 196-pixel data area: 9 whole rows and a partial one
    enable();
    const int page = grid->GetPageRows();
    const int loaded = grid->GetLoadedRowsNo();
    ASSERT_GT(loaded, page) << "a partial row at the bottom";
    ASSERT_TRUE(grid->ScrollPage(true));
    const auto& r = records();
    ASSERT_FALSE(r.empty());
    std::size_t i = 0;
    int gone = 0;
    while (i < r.size() && r[i].events == CSyncRowInfo::ev_gone)
        ++gone, ++i;
    EXPECT_EQ(gone, page) << "the rows that scrolled out";
    int moved = 0;
    int fresh = 0;
    for (; i < r.size(); ++i) {
        ASSERT_NE(r[i].events, CSyncRowInfo::ev_gone) << "gone rows come first";
        if (r[i].events == CSyncRowInfo::ev_new) {
            ++fresh;
        } else {
            ++moved;
            EXPECT_EQ(r[i].events & (CSyncRowInfo::ev_row | CSyncRowInfo::ev_top),
                      CSyncRowInfo::ev_row | CSyncRowInfo::ev_top);
            EXPECT_EQ(r[i].oldRow, 1 + page);
            EXPECT_EQ(r[i].row, 1);
        }
    }
    EXPECT_EQ(moved, loaded - page) << "the partial row moved to the top";
    EXPECT_EQ(fresh, grid->GetLoadedRowsNo() - moved);
}

TEST_F(RowSync, AnEmptyActionTakesNoSnapshot) {
    make_grid();
    control->GetFactory()->EnableRowSync(true);
    grid->TakeSyncSnapshot();
    EXPECT_FALSE(grid->HasSyncSnapshot());
    grid->ScrollDown(1);
    EXPECT_TRUE(records().empty());
}

TEST_F(RowSync, AfterActivationEveryRowIsGoneThenListedThenNew) {
    make_grid();
    enable();
    control->Activate();
    grid->RereadRows(-1, 1, 1);
    const int rows = grid->GetRowNo();
    int gone = 0, listed = 0, fresh = 0;
    int phase = 0;
    for (const CSyncRowInfo& info : records()) {
        const int now = info.events == CSyncRowInfo::ev_gone     ? 0
                        : info.events == CSyncRowInfo::ev_listed ? 1
                                                                 : 2;
        EXPECT_GE(now, phase) << "gone, then listed, then new";
        phase = now;
        (now == 0 ? gone : now == 1 ? listed : fresh)++;
    }
    EXPECT_EQ(gone, rows);
    EXPECT_EQ(listed, fresh);
    EXPECT_GT(listed, 0);
    EXPECT_FALSE(grid->IsSimpleSyncMode()) << "the simple variant is for one synchronisation";
}

// What the action answered for a row comes back with the row's next record; a number is no target.
TEST_F(RowSync, AMovedRowCarriesTheTargetTheActionGaveItLastTime) {
    make_grid();
    enable("if _ppSyncRow = 2 then 7 else self end if");
    ASSERT_TRUE(grid->ScrollDown(1));
    ASSERT_TRUE(grid->ScrollDown(1));
    int checked = 0;
    for (const CSyncRowInfo& info : records()) {
        if (info.GetItem() == nullptr || info.events == CSyncRowInfo::ev_gone ||
            info.events == CSyncRowInfo::ev_new)
            continue;
        // The row now at 1 was at 2 a pass ago, where the action answered a number.
        EXPECT_EQ(info.GetSyncItem(), info.oldRow == 2 ? nullptr : info.GetItem()) << "row " << info.row;
        ++checked;
    }
    EXPECT_GT(checked, 2);
}

TEST_F(RowSync, TheActionSeesTheRecordAsVariables) {
    make_grid();
    enable(
        "if _ppSyncItem <> null then _ppSyncItem.Code = \"e\" & _ppSyncEvents & \"r\" & _ppSyncRow end if");
    ASSERT_TRUE(grid->ScrollDown(1));
    EXPECT_EQ(activity(1)->getQString("Code").str(), "e48r1") << "moved up a row: events 16 + 32";
}

TEST_F(RowSync, APortGoingReportsEveryRowGoneAndANewPortEveryRowAnew) {
    make_grid();
    // Counted by the action itself: a later pass that changes nothing starts the records afresh.
    enable("g_syncEvents = g_syncEvents & _ppSyncEvents & \",\"");
    auto heard = [] {
        const std::string text = kernel::script::to_text(Qvm_interpreter().GetValue("g_syncEvents"));
        Qvm_interpreter().SetValue(kernel::script::Value::from_text(""), "g_syncEvents");
        return text;
    };
    ASSERT_TRUE(grid->ScrollDown(3));
    focus(col_code, 5);
    heard();
    const int dataRows = grid->GetLoadedRowsNo();
    CEntityItemFactory* f = control->GetFactory();
    f->SetDocPort(nullptr);
    std::string gone;
    for (int i = 0; i < dataRows; ++i)
        gone += "4,";
    EXPECT_EQ(heard(), gone) << "every data row went; the title row stayed";
    EXPECT_EQ(grid->GetLoadedRowsNo(), 0);

    CVQCollectionDocPort next(activities);
    f->SetDocPort(&next);
    const std::string anew = heard();
    EXPECT_EQ(anew.rfind("4,", 0), 0u) << anew;
    const auto listed = anew.find("64,");
    const auto fresh = anew.find("2,", listed);
    EXPECT_TRUE(listed != std::string::npos && fresh != std::string::npos) << "gone, listed, new: " << anew;
    EXPECT_EQ(grid->GetTopRow(), 0);
    EXPECT_EQ(grid->GetFocusDataRow(), 0) << "the focus on the first row";
    EXPECT_EQ(grid->GetFocusShownCol(), col_code) << "in the same column";
    f->SetDocPort(nullptr); // the port goes before the grid reads it again
    Qvm_interpreter().SetValue(kernel::script::Value::null(), "g_syncEvents");
}

} // namespace
