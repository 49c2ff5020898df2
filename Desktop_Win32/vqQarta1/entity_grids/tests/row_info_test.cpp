// The row infos of an entity grid's factory: one per element row, kept by the port factory and
// walked in order; the first rows without an element get their own, made again by each size question;
// a row remembers its first synchronisation and the item the row-sync action gave it.
#include "entity_fixture.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"

#include <set>

namespace {

using namespace entitytest;

class Row_infos : public Factory_grid {
public:
    void SetUp() override {
        Factory_grid::SetUp();
        factory->EnableRowSync(true);
        factory->SetAction("_ppRowSyncModeSizeQuestion", "30");
    }
    RowInfoSensored* row_info(long row) { return dynamic_cast<RowInfoSensored*>(factory->GetRowInfo(row)); }
};

TEST_F(Row_infos, NewRowInfosCarryTheSizeQuestionOnlyWithRowSync) {
    struct Case {
        bool sync;
        const char* question;
        bool asked;
    } cases[] = {{true, "30", true}, {false, "30", false}, {true, "", false}};
    for (const Case& c : cases) {
        factory->EnableRowSync(c.sync);
        factory->SetAction("_ppRowSyncModeSizeQuestion", c.question);
        std::unique_ptr<RowInfo> made = factory->CreateNewRowInfo();
        auto* info = dynamic_cast<RowInfoSensored*>(made.get());
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->GetOwner(), c.asked ? factory.get() : nullptr) << c.question;
        EXPECT_EQ(info->SensorGetExpression(RowInfoSensored::s_size_question), c.asked ? c.question : "");
        EXPECT_FALSE(info->IsSynchronised());
        EXPECT_EQ(info->GetSyncTarget(), nullptr);
    }
}

TEST_F(Row_infos, RowsWithoutAnElementAreAskedAmongTheFirstTwentyEachWithANewRowInfo) {
    for (long row : {0L, 19L}) {
        CSyncRowInfo info;
        info.row = row;
        EXPECT_EQ(factory->GetSyncRowSize(info, nullptr), 30) << row;
        RowInfoSensored* first = factory->GetItemlessRowInfo(row);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetOwner(), factory.get());
        EXPECT_EQ(factory->GetSyncRowSize(info, nullptr), 30);
        EXPECT_NE(factory->GetItemlessRowInfo(row), nullptr);
        EXPECT_EQ(info.events, 1) << "only the question, never a first report";
    }
    CSyncRowInfo high;
    high.row = 20;
    EXPECT_EQ(factory->GetSyncRowSize(high, nullptr), -1);
    EXPECT_EQ(factory->GetItemlessRowInfo(20), nullptr);
    EXPECT_TRUE(factory->GetLastSyncRecords().empty());
}

TEST_F(Row_infos, TheSyncActionsItemBecomesTheRowsTargetAndANumberNever) {
    struct Case {
        const char* action;
        bool target;
    } cases[] = {{"self", true}, {"12345", false}, {"\"12345\"", false}, {"self.Name", false}};
    long row = 0;
    for (const Case& c : cases) {
        factory->SetAction("_ppRowSyncModeAction", c.action);
        CSyncRowInfo info;
        Doc_item* doc = factory->GetRowDocItem(row);
        info.item = doc->GetQItem();
        info.row = info.rowId = row;
        EXPECT_EQ(factory->GetSyncRowSize(info, doc), 30) << c.action;
        RowInfoSensored* kept = row_info(row);
        ASSERT_NE(kept, nullptr);
        EXPECT_TRUE(kept->IsSynchronised());
        EXPECT_EQ(info.GetSyncItem(), c.target ? activity(row) : nullptr) << c.action;
        EXPECT_EQ(kept->GetSyncTarget(), c.target ? static_cast<h_target*>(activity(row)) : nullptr)
            << c.action;
        // The second question of the row is only a question: no report, no new target.
        factory->ClearSyncRecords();
        CSyncRowInfo again = info;
        again.syncItem = nullptr;
        EXPECT_EQ(factory->GetSyncRowSize(again, doc), 30);
        EXPECT_TRUE(factory->GetLastSyncRecords().empty()) << c.action;
        EXPECT_EQ(again.GetSyncItem(), nullptr);
        ++row;
    }
}

TEST_F(Row_infos, TheWalkVisitsEveryKeptRowInfoOnceAndAnotherPortStartsAfresh) {
    for (long row = 0; row < 3; ++row) {
        CSyncRowInfo info;
        info.row = info.rowId = row;
        factory->GetSyncRowSize(info, factory->GetRowDocItem(row));
    }
    std::set<RowInfo*> seen;
    for (long position = factory->GetFirstRowInfoPosition(); position != -1;)
        seen.insert(factory->GetNextRowInfo(position));
    EXPECT_EQ(seen, (std::set<RowInfo*>{row_info(0), row_info(1), row_info(2)}));
    EXPECT_EQ(seen.count(nullptr), 0u);

    CVQCollectionDocPort other(activities);
    factory->SetDocPort(&other);
    EXPECT_EQ(factory->GetFirstRowInfoPosition(), -1);
    EXPECT_EQ(row_info(0), nullptr);
    factory->SetDocPort(port.get());
}

TEST_F(Row_infos, AChangeTheSizeQuestionWatchesAsksEveryRowAgain) {
    make_grid();
    CEntityItemFactory* f = control->GetFactory();
    project->SetProperty(thread, "Name", variant("30"));
    f->EnableRowSync(true);
    f->SetAction("_ppRowSyncModeAction", "self.Code = self.Code");
    f->SetAction("_ppRowSyncModeSizeQuestion", "self.Name");
    auto height = [&](long data) { return grid->GetRealRowSize(grid->DataRowToGridRow(data)); };
    auto idle = [] {
        while (CTimerManager::instance().OnIdle()) {
        }
    };
    grid->RereadRows(-1, 1, 1);
    idle();
    ASSERT_EQ(height(0), 30);
    ASSERT_EQ(height(2), 30);
    project->SetProperty(thread, "Name", variant("45"));
    idle();
    EXPECT_EQ(height(0), 45);
    EXPECT_EQ(height(2), 45);
}

TEST_F(Row_infos, TheRepositorysSyncFunctionHearsOfTheFirstQuestionThenOfEachQuestion) {
    Qvm_interpreter probe;
    kernel::script::Script_namespace& ns = probe.machine().ns();
    ns.add_module("Sync_probe", "function SetSyncRowVariables(item, root, top, oldTop, row, oldRow, rowId, "
                                "height, oldHeight, rowClass, events, ctx, syncItem, clientHeight)\n"
                                "  item.Code = item.Code & \"/r\" & row & \"e\" & events & \"h\" & height\n"
                                "end function\n");
    factory->SetAction("_ppRowSyncModeAction", "self");
    Doc_item* doc = factory->GetRowDocItem(1);
    CSyncRowInfo info;
    info.item = doc->GetQItem();
    info.row = info.rowId = 1;
    info.height = -1;
    EXPECT_EQ(factory->GetSyncRowSize(info, doc), 30);
    EXPECT_EQ(activity(1)->getQString("Code").str(), "A20/r1e64h-1/r1e1h-1");
    EXPECT_EQ(factory->GetSyncRowSize(info, doc), 30);
    EXPECT_EQ(activity(1)->getQString("Code").str(), "A20/r1e64h-1/r1e1h-1/r1e1h-1");
    ns.add_module("Sync_probe", "");
}

} // namespace
