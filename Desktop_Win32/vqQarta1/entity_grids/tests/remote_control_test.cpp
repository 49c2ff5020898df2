// A grid whose columns live in a script settings object: the object's columns become the factory's,
// and what the user changes in the grid goes back into the object's elements.
#include "entity_grids/CEIFRemoteControl.h"
#include "entity_grids/CEntityItemFactory.h"

#include "vqcore/cache_manager.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/sensors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr const char* model = R"(
type 0x40489001 RcLocal
  property HeaderRows long
  property FooterRows long
  property FixedColumns long
end

type 0x40489002 RcCell
  property Expression text
  property Pos long
end

type 0x40489003 RcColumn
  property Name text
  property Id long
  property Caption text
  property Expression text
  property ExpressionDest text
  property Flags long
  property Presentation text
  property Format text
  property Width long
  property Position long
  property Visible long
  collection Headers of RcCell
  collection Footers of RcCell
end

type 0x40489004 RcSettings
  property GetLocal item
  collection Columns of RcColumn
end

type 0x40489005 RcGridType
  property Name text
  property Settings item
end

type 0x40489006 RcTask
  property Name text
  property Hours long
end
)";

struct Column_spec {
    long id;
    const char* name;
    long position;
    long width;
    long visible;
};

class Remote_control : public ::testing::Test {
protected:
    void SetUp() override {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile({{"remote.qvrs", model}}, 1, errors))
            << (errors.empty() ? "" : errors.front());
        settings = engine.create_item(thread, engine.get_qtype("RcSettings"));
        qItem* local = engine.create_item(thread, engine.get_qtype("RcLocal"));
        set(local, "HeaderRows", variant(1L));
        set(local, "FooterRows", variant(1L));
        set(local, "FixedColumns", variant(1L));
        set(settings, "GetLocal", variant(local));
        factory = std::make_unique<CEntityItemFactory>(nullptr, engine.get_qtype("RcTask"), 0);
    }
    void TearDown() override {
        factory.reset();
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    void set(qItem* item, const char* property, const variant& value) {
        item->set_property(thread, item->get_type()->get_property_no(property), value);
    }
    qItem* add_column(const Column_spec& c) {
        qItem* e = settings->get_collection("Columns")->CreateNewElement(thread);
        set(e, "Id", variant(c.id));
        set(e, "Name", variant(c.name));
        set(e, "Caption", variant((std::string(c.name) + " caption").c_str()));
        set(e, "Expression", variant((std::string("self.") + c.name).c_str()));
        set(e, "Position", variant(c.position));
        set(e, "Width", variant(c.width));
        set(e, "Visible", variant(c.visible));
        return e;
    }
    qItem* add_cell(qItem* column, const char* collection, long pos, const char* expression) {
        qItem* cell = column->get_collection(collection)->CreateNewElement(thread);
        set(cell, "Pos", variant(pos));
        set(cell, "Expression", variant(expression));
        return cell;
    }
    CEIFRemoteControl& attach() {
        rc = CEIFRemoteControl::Create(settings);
        rc->Init(factory.get());
        return *rc;
    }

    qThread* thread = nullptr;
    qItem* settings = nullptr;
    std::unique_ptr<CEntityItemFactory> factory;
    std::unique_ptr<CEIFRemoteControl> rc;
};

TEST_F(Remote_control, TheSettingsColumnsReplaceTheFactorysInTheirPositions) {
    qItem* name = add_column({10, "Name", 1, 120, 1});
    add_column({20, "Hours", 0, 60, 0});
    add_column({30, "Unplaced", -1, 50, 1});
    add_cell(name, "Headers", 0, "\"Total\"");
    add_cell(name, "Footers", 0, "count");
    factory->AddEntityColumn(CEntityFactoryColumn{});
    attach();

    ASSERT_EQ(factory->GetColsNumber(), 2) << "a column at a negative position is left out";
    EXPECT_EQ(factory->GetColumnName(0), "Hours");
    EXPECT_EQ(factory->GetColumnName(1), "Name");
    EXPECT_EQ(factory->GetColumnCaption(1), "Name caption");
    EXPECT_EQ(factory->GetColumnExpression(1), "self.Name");
    EXPECT_FALSE(factory->GetColumn(0)->visible);
    EXPECT_EQ(factory->GetColumn(1)->width, 120);
    ASSERT_NE(factory->GetColumnAt(1), nullptr);
    EXPECT_EQ(factory->GetColumnAt(1)->typeId, factory->GetElementTypeInfo()) << "of the grid's element type";
    EXPECT_FALSE(factory->GetColumn(0)->fixed) << "a hidden column among the fixed ones is not counted";
    EXPECT_EQ(factory->GetUpperHeaderRows(), 1);
    EXPECT_EQ(factory->GetFooterRows(), 1);
    EXPECT_EQ(factory->GetSpecialCellText(1, 1), "\"Total\"");
    EXPECT_EQ(factory->GetSpecialCellText(1, 2), "count");
    EXPECT_EQ(rc->GetColumnIdAt(0), 20);
    EXPECT_EQ(rc->GetColumnIdAt(1), 10);
    EXPECT_EQ(rc->GetColumnIdAt(7), -1);
}

TEST_F(Remote_control, AnIdSeenTwiceKeepsTheLaterColumn) {
    add_column({10, "Name", 0, 120, 1});
    add_column({10, "Hours", 1, 60, 1});
    attach();
    ASSERT_NE(rc->GetColumn(10), nullptr);
    EXPECT_EQ(rc->GetColumn(10)->GetName(), "Hours");
    // The column stands at its position; the position before it, which no column takes, shows nothing.
    ASSERT_EQ(factory->GetColsNumber(), 2);
    EXPECT_EQ(factory->GetShownColsNumber(), 1);
    EXPECT_EQ(factory->GetColumnName(1), "Hours");
}

// Positions that no column takes keep every other column at its index, which is the position the
// changes of the grid's column are sent back by.
TEST_F(Remote_control, AHoleInThePositionsKeepsEachColumnAtItsIndex) {
    qItem* name = add_column({10, "Name", 0, 120, 1});
    qItem* hours = add_column({20, "Hours", 2, 60, 1});
    attach();
    ASSERT_EQ(factory->GetColsNumber(), 3);
    EXPECT_EQ(factory->GetColumnName(2), "Hours");
    ASSERT_EQ(factory->GetShownColsNumber(), 2);
    rc->SetColumnWidth(2, 90);
    EXPECT_EQ(hours->getQLong("Width"), 90);
    EXPECT_EQ(name->getQLong("Width"), 120);
}

TEST_F(Remote_control, UserChangesAreWrittenBackAsValuesNeverAsScript) {
    qItem* name = add_column({10, "Name", 0, 120, 1});
    add_cell(name, "Headers", 0, "old header");
    add_cell(name, "Footers", 0, "old footer");
    attach();

    rc->SetColumnWidth(0, 200);
    EXPECT_EQ(name->getQLong("Width"), 200);
    rc->HideColumn(0);
    EXPECT_EQ(name->getQLong("Visible"), 0);

    // Quotes and script in the text stay text.
    const std::string hostile = "\" + self.Name + \"; self.Width = 1; \"";
    rc->SetColumnExpression(0, hostile);
    EXPECT_EQ(name->getQString("Expression").str(), hostile);
    EXPECT_EQ(name->getQLong("Width"), 200);
    EXPECT_EQ(rc->GetColumn(10)->GetExpression(), hostile) << "the sensor reads the new text again";

    rc->SetSpecialCellExpression(0, 1, "new header");
    rc->SetSpecialCellExpression(0, 2, "new footer");
    EXPECT_EQ(name->get_collection("Headers")->GetAt(0)->getQString("Expression").str(), "new header");
    EXPECT_EQ(name->get_collection("Footers")->GetAt(0)->getQString("Expression").str(), "new footer");

    rc->SetColumnWidth(5, 999); // no column there: nothing happens
    EXPECT_EQ(name->getQLong("Width"), 200);
}

TEST_F(Remote_control, AMovedPositionIsReadAgainBeforeTheNextLookup) {
    qItem* name = add_column({10, "Name", 0, 120, 1});
    add_column({20, "Hours", 1, 60, 1});
    attach();
    ASSERT_EQ(rc->GetColumnIdAt(0), 10);
    set(name, "Position", variant(3L));
    while (CTimerManager::instance().OnIdle()) {
    }
    EXPECT_FALSE(rc->ArePositionsCurrent());
    EXPECT_EQ(rc->GetColumnIdAt(0), -1);
    EXPECT_EQ(rc->GetColumnIdAt(3), 10);
}

TEST_F(Remote_control, ShowingTheSettingsOfAnEmptyObjectWritesTheGridsColumnsShownFirst) {
    CEntityFactoryColumn a;
    a.name = "A";
    a.expression = "self.Name";
    CEntityFactoryColumn b;
    b.name = "B";
    b.expression = "self.Hours";
    factory->AddEntityColumn(a);
    factory->AddEntityColumn(b);
    factory->ShowColumn(0, 0, false); // A hidden: B is shown first
    attach();
    EXPECT_FALSE(rc->HasColumns()) << "no columns and no default preset to read";

    rc->ShowGridSettings();
    qCollection* columns = settings->get_collection("Columns");
    ASSERT_EQ(columns->GetElementsNo(), 2);
    EXPECT_EQ(columns->GetAt(0)->getQString("Name").str(), "B");
    EXPECT_EQ(columns->GetAt(0)->getQLong("Visible"), 1);
    EXPECT_EQ(columns->GetAt(0)->getQLong("Position"), 0);
    EXPECT_EQ(columns->GetAt(1)->getQString("Name").str(), "A");
    EXPECT_EQ(columns->GetAt(1)->getQString("Expression").str(), "self.Name");
    EXPECT_EQ(columns->GetAt(1)->getQLong("Visible"), 0);
    EXPECT_EQ(columns->GetAt(1)->getQLong("Position"), 1);
    EXPECT_TRUE(rc->HasColumns());
}

// The remote controls' pools are made at start, whether a grid ever gets a remote control or not.
TEST(Remote_control_pools, ShowInTheMemoryReportFromTheStart) {
    for (const char* name : {"CEIFRemoteControl", "CEIFColumnRC"}) {
        SCacheMemoryInfo info;
        ASSERT_TRUE(cache_memory_info(name, info)) << name;
        EXPECT_EQ(info.block_elements, 500) << name;
        EXPECT_GE(info.block_count, 1) << name;
    }
}

TEST_F(Remote_control, TheFactoryAttachesThroughItsSettingsItemOnce) {
    auto& engine = qEngine_resources::instance();
    qItem* grid_type = engine.create_item(thread, engine.get_qtype("RcGridType"));
    set(grid_type, "Settings", variant(settings));
    add_column({10, "Name", 0, 120, 1});
    factory->SetSettingsItem(grid_type);

    qItem* reported = nullptr;
    EXPECT_TRUE(factory->AttachRemoteControl(&reported));
    EXPECT_EQ(reported, grid_type);
    ASSERT_NE(factory->GetRemoteControl(), nullptr);
    EXPECT_TRUE(factory->IsRemoteControlActive());
    EXPECT_EQ(factory->GetColumnName(0), "Name");
    EXPECT_FALSE(factory->AttachRemoteControl(&reported)) << "one remote control at a time";

    // A width the user drags goes to the settings object.
    factory->OnColSizeChanged(0, 77);
    EXPECT_EQ(settings->get_collection("Columns")->GetAt(0)->getQLong("Width"), 77);
}

TEST_F(Remote_control, ColumnsTheUserMovesOrDragsOutFollowTheSettingsObject) {
    auto& engine = qEngine_resources::instance();
    qItem* grid_type = engine.create_item(thread, engine.get_qtype("RcGridType"));
    set(grid_type, "Settings", variant(settings));
    qItem* name = add_column({10, "Name", 0, 120, 1});
    qItem* hours = add_column({20, "Hours", 1, 60, 1});
    add_column({30, "Cost", 2, 60, 1});
    factory->SetSettingsItem(grid_type);
    qItem* reported = nullptr;
    ASSERT_TRUE(factory->AttachRemoteControl(&reported));
    auto order = [&] {
        std::string out;
        for (int s = 0; s < factory->GetShownColsNumber(); ++s)
            out += factory->GetColumnName(factory->ColumnsShownToAll(s)) + " ";
        return out;
    };
    ASSERT_EQ(order(), "Name Hours Cost ");

    // The move is asked of the settings object, whose positions decide the order: the factory does
    // not reorder behind its back (this model's columns have no move operation).
    EXPECT_TRUE(factory->MoveColToPosition(1, 2));
    EXPECT_EQ(order(), "Name Hours Cost ");
    // After a drop the factory takes the object's columns again.
    set(name, "Position", variant(1L));
    set(hours, "Position", variant(0L));
    while (CTimerManager::instance().OnIdle()) {
    }
    factory->ColumnMovedOnPlaceOf(0, 1);
    EXPECT_EQ(order(), "Hours Name Cost ");

    // A column dragged out is hidden in the object.
    EXPECT_TRUE(factory->ColumnDragOut(1));
    EXPECT_EQ(name->getQLong("Visible"), 0);
    EXPECT_EQ(order(), "Hours Cost ");
}

} // namespace
