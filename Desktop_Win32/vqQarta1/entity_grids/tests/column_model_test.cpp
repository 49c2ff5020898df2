// The entity factory's default columns from a kernel type, the column lookup and name index, the
// ports it deletes when it goes, and the per-column cell evaluators with their process-wide pool.
#include "entity_fixture.h"

#include "entity_grids/CEIFCacheObject.h"

#include "vqkernel/ports/CVQCollectionDocPort.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/ports/CVQTreeDocPort.h"

#include <random>
#include <set>

namespace {

using namespace entitytest;

class Column_model : public Planning_grid {};

TEST_F(Column_model, DefaultColumnsFollowThePropertiesOfTheType) {
    CEntityItemFactory f(nullptr, activity_type, -1);
    f.AddPropertyColumns(activity_type, -1, "");
    const long id = static_cast<long>(activity_type->get_type_code());
    struct Case {
        const char* name;
        long kind;
        long flags;
        const char* expression;
    } cases[] = {
        {"Item", 0, 0xC4, "self"},
        {"Name", 2, 0x04, "self.Name"},
        {"Code", 2, 0x04, "self.Code"},
        {"Start", 6, 0x34, "self.Start"}, // a date may be left empty
        {"End", 6, 0x34, "self.End"},
        {"StartLocation", 0x103, 0x14, "self.StartLocation"},
        {"EndLocation", 0x103, 0x14, "self.EndLocation"},
        {"Calendar", 0x103, 0x14, "self.Calendar"},
        {"Progress", 3, 0x04, "self.Progress"},
        {"Color", 1, 0x04, "self.Color"},
        {"Notes", 2, 0x04, "self.Notes"},
        {"Line", 0x103, 0x14, "self.Line"},
        {"StartNoEarlierThan", 6, 0x34, "self.StartNoEarlierThan"},
        {"FinishNoLaterThan", 6, 0x34, "self.FinishNoLaterThan"},
        {"EarlyStart", 6, 0x34, "self.EarlyStart"},
        {"EarlyFinish", 6, 0x34, "self.EarlyFinish"},
        {"LateStart", 6, 0x34, "self.LateStart"},
        {"LateFinish", 6, 0x34, "self.LateFinish"},
        {"TotalFloat", 1, 0x04, "self.TotalFloat"},
        {"FreeFloat", 1, 0x04, "self.FreeFloat"},
        {"Critical", 7, 0x04, "self.Critical"},
        {"FreeFinish", 6, 0x34, "self.FreeFinish"},
    };
    ASSERT_EQ(f.GetColsNumber(), static_cast<int>(std::size(cases)));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const Case& c = cases[i];
        const CEntityFactoryColumn* col = f.GetColumnAt(i);
        EXPECT_EQ(col->name, c.name);
        EXPECT_EQ(col->kind, c.kind) << c.name;
        EXPECT_EQ(col->flags, c.flags) << c.name;
        EXPECT_EQ(col->expression, c.expression) << c.name;
        EXPECT_EQ(col->typeId, id) << c.name;
        EXPECT_EQ(f.FindColumnIndex(c.name), i) << c.name;
    }
    EXPECT_EQ(f.GetColumnAt(3)->cellKind, Entity_cell_kind::date);
    // The item column's title is its one-blank caption, not its name.
    EXPECT_EQ(f.GetColumnTitle(0), " ");
    EXPECT_EQ(f.GetColumnTitle(1), "Name");
    EXPECT_EQ(f.GetColumnTitle(99), "");

    // A second pass finds every expression taken.
    f.AddPropertyColumns(activity_type, -1, "");
    EXPECT_EQ(f.GetColsNumber(), static_cast<int>(std::size(cases)));
    // Another prefix is another set of columns, with names made unique; the Calendar column already
    // shows the item of that prefix.
    f.AddPropertyColumns(activity_type, -1, "self.Calendar");
    EXPECT_EQ(f.GetColumnAt(static_cast<int>(std::size(cases)))->name, "Name_1");
    EXPECT_EQ(f.GetColumnAt(static_cast<int>(std::size(cases)))->expression, "self.Calendar.Name");
}

TEST_F(Column_model, MaskAndMissingTypeLimitTheColumns) {
    CEntityItemFactory none(nullptr, nullptr, -1);
    none.AddPropertyColumns(activity_type, -1, "");
    EXPECT_EQ(none.GetColsNumber(), 0);
    EXPECT_EQ(none.GetColumnTitle(0), "No properties");

    CEntityItemFactory onlyItem(nullptr, activity_type, 0);
    onlyItem.AddPropertyColumns(activity_type, 0, "");
    ASSERT_EQ(onlyItem.GetColsNumber(), 1);
    EXPECT_EQ(onlyItem.GetColumnName(0), "Item");
}

TEST_F(Column_model, AGridWithoutColumnsGetsTheDefaultOnes) {
    parent = make_parent(400, 200);
    control = std::make_unique<CEntityGridControl>(nullptr, activity_type, 1, 1);
    ASSERT_TRUE(
        control->Create("grid", WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, CWnd::FromHandle(parent), 7));
    CEntityItemFactory* f = control->GetFactory();
    EXPECT_EQ(f->GetColsNumber(), 22);
    EXPECT_EQ(f->GetColumnName(9), "Color");
}

TEST_F(Column_model, LookupRemovalAndRenameKeepTheNameIndex) {
    CEntityItemFactory f(nullptr, activity_type, -1);
    f.AddPropertyColumns(activity_type, -1, "");
    const long id = static_cast<long>(activity_type->get_type_code());
    struct Case {
        const char* name;
        long typeId;
        const char* expression;
        const char* dest;
        long mask;
        int found;
    } cases[] = {
        {"Code", 0, nullptr, nullptr, 0, 2},       // a name ignores the mask
        {"Code", id + 1, nullptr, nullptr, 4, -1}, // of another type
        {"Code", id, "self.Name", nullptr, 4, -1}, // another expression
        {"Code", 0, "self.Code", "", 4, 2},        // the empty destination it has
        {"Nope", 0, nullptr, nullptr, 4, -1},
        {"", id, "self.Progress", nullptr, 4, 8},
        {"", id, "self.Progress", nullptr, 0x40, -1}, // no flag in common
        {"", 0, "self", nullptr, 0x40, 0},
        {"", 0, nullptr, nullptr, 4, 21}, // the last that matches
    };
    for (const Case& c : cases)
        EXPECT_EQ(f.FindColumn(c.name, c.typeId, c.expression, c.dest, c.mask), c.found)
            << c.name << " " << (c.expression ? c.expression : "-");

    f.SetPresetString("Narrow", "Item:20;Code:40");
    EXPECT_EQ(f.RenameColumn(2, "Progress"), "Progress_1");
    EXPECT_EQ(f.FindColumnIndex("Code"), -1);
    EXPECT_EQ(f.FindColumnIndex("Progress_1"), 2);
    EXPECT_EQ(f.FindColumn("Progress_1"), 2);
    EXPECT_EQ(f.GetPresetText("Narrow"), "Item:20;Progress_1:40");

    // Removing columns of another type leaves everything; the type's property columns go.
    f.RemovePropertyColumns(project_type, 0xFFFF);
    EXPECT_EQ(f.GetColsNumber(), 22);
    ASSERT_TRUE(f.RemoveColumnRecord(1));
    EXPECT_EQ(f.FindColumnIndex("Name"), -1);
    EXPECT_EQ(f.FindColumnIndex("Color"), 8);
    f.RemovePropertyColumns(activity_type, 0x40);
    EXPECT_EQ(f.GetColsNumber(), 20);
    EXPECT_EQ(f.FindColumnIndex("Color"), 7);
    f.RemovePropertyColumns(nullptr, 0xFFFF);
    EXPECT_EQ(f.GetColsNumber(), 0);
    EXPECT_EQ(f.FindColumnIndex("Color"), -1);
}

// A port that counts how often it is destroyed.
struct Counted_port : CVQDocPort {
    explicit Counted_port(int& deaths, bool autoDelete) : m_deaths(deaths) { SetAutoDelete(autoDelete); }
    ~Counted_port() override { ++m_deaths; }
    int& m_deaths;
};

TEST(EntityFactoryPorts, AreDeletedOnceAndOnlyWhenAutoDeleting) {
    struct Case {
        const char* what;
        bool ownAuto;
        bool otherIsOwn;
        bool otherAuto;
        int deaths;
    } cases[] = {
        {"the same auto-deleting port in both places", true, true, true, 1},
        {"two auto-deleting ports", true, false, true, 2},
        {"an own port the caller keeps", false, false, true, 1},
        {"no auto-deleting port", false, false, false, 0},
    };
    for (const Case& c : cases) {
        int deaths = 0;
        auto* own = new Counted_port(deaths, c.ownAuto);
        auto* other = c.otherIsOwn ? own : new Counted_port(deaths, c.otherAuto);
        {
            CEntityItemFactory f;
            f.SetDocPort(own);
            f.SetOtherDocPort(other);
        }
        EXPECT_EQ(deaths, c.deaths) << c.what;
        if (!c.ownAuto)
            delete own;
        if (!c.otherIsOwn && !c.otherAuto)
            delete other;
    }
}

// ---- Cell evaluators

class Cell_cache : public Planning_grid {
public:
    // An evaluator standing for one activity.
    struct Row {
        CFitServer server;
        CFitClient client;
        explicit Row(qItem* item) {
            server.SetServerItem(item);
            client.link(&server, 0);
        }
        ~Row() { client.link(nullptr, 0); }
    };
};

TEST_F(Cell_cache, AnObjectKeepsItsValueUntilItsEvaluatorOrExpressionChanges) {
    CEntityItemFactory f(nullptr, activity_type, -1);
    f.AddPropertyColumns(activity_type, -1, "");
    Row first(activity(0));
    Row second(activity(1));
    CEIFCacheObject* o = f.GetCacheObject(1, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(f.GetCacheObject(1, 0), o);
    EXPECT_EQ(o->GetValue(&first.client).ToString().str(), "Clearing");
    EXPECT_EQ(o->GetValue(nullptr).ToString().str(), "Clearing");
    EXPECT_EQ(o->GetValue(&second.client).ToString().str(), "Earthworks");
    activity(1)->SetProperty(thread, "Name", variant("Grading"));
    o->Invalidate();
    EXPECT_EQ(o->GetValue(&second.client).ToString().str(), "Grading");

    f.SetColumnExpression(1, "self.Code");
    EXPECT_EQ(f.GetColumnAt(1)->cache.size(), 0u);
    EXPECT_EQ(f.GetCacheObject(1, 0)->GetValue(&second.client).ToString().str(), "A20");
    EXPECT_EQ(f.GetCacheObject(-1, 0), nullptr);
    // New presentation data re-applies the column's expression: the evaluators made before go.
    ASSERT_TRUE(f.SetColumnPresentationData(1, "_ppAlignRight = 1"));
    EXPECT_EQ(f.GetColumnAt(1)->cache.size(), 0u);
    EXPECT_EQ(f.GetColumnPresentationData(1), "_ppAlignRight = 1");
    EXPECT_TRUE(f.GetColumnAt(1)->alignRight);
    ASSERT_NE(f.GetCacheObject(1, 0), nullptr);

    // A copied record starts empty; the original keeps its objects (and deletes them once).
    const CEntityFactoryColumn copy = *f.GetColumnAt(1);
    EXPECT_EQ(copy.cache.size(), 0u);
    EXPECT_EQ(f.GetColumnAt(1)->cache.size(), 1u);
}

TEST_F(Cell_cache, TrimsOnlyPastAHundredAndKeepsTheNeighboursOfTheRowAsked) {
    CEIFColumnCache cache;
    for (long row = 0; row < 100; ++row)
        ASSERT_NE(cache.GetCacheObject(row, "self.Name"), nullptr);
    cache.GetCacheObject(100, "self.Name"); // a hundred held: not trimmed
    EXPECT_EQ(cache.size(), 101u);
    cache.GetCacheObject(50, "self.Name");
    EXPECT_EQ(cache.size(), 51u); // rows 25 .. 75
    EXPECT_EQ(cache.Find(24), nullptr);
    EXPECT_NE(cache.Find(25), nullptr);
    EXPECT_NE(cache.Find(75), nullptr);
    EXPECT_EQ(cache.Find(76), nullptr);

    // A forced trim also drops objects whose item was deleted.
    Row gone(activity(2));
    cache.Find(50)->GetValue(&gone.client);
    ASSERT_TRUE(activities->DeleteElement(thread, activity(2)));
    cache.TrimColumnCache(true);
    EXPECT_EQ(cache.Find(50), nullptr);
    EXPECT_EQ(cache.size(), 50u);
}

TEST(EntityColumnCache, RowsInsertedAndRemovedMoveTheKeys) {
    struct Case {
        const char* what;
        bool insert;
        long row;
        std::vector<long> after;
    } cases[] = {
        {"insert before all", true, 0, {1, 3, 6}},    {"insert between", true, 3, {0, 2, 6}},
        {"insert past the end", true, 9, {0, 2, 5}},  {"remove a held row", false, 2, {0, 4}},
        {"remove an empty row", false, 1, {0, 1, 4}}, {"remove past the end", false, 9, {0, 2, 5}},
    };
    for (const Case& c : cases) {
        CEIFColumnCache cache;
        std::map<long, CEIFCacheObject*> objects;
        for (long row : {0L, 2L, 5L})
            objects[row] = cache.GetCacheObject(row, "self");
        if (c.insert)
            cache.InsertCacheRow(c.row);
        else
            cache.RemoveCacheRow(c.row);
        std::vector<long> keys;
        for (long row = 0; row < 10; ++row)
            if (cache.Find(row) != nullptr)
                keys.push_back(row);
        EXPECT_EQ(keys, c.after) << c.what;
        EXPECT_EQ(cache.GetHighestCachedRow(), c.after.back()) << c.what;
        // The object of row 5 moved with its row.
        const long moved = c.insert ? (c.row <= 5 ? 6 : 5) : (c.row < 5 ? 4 : 5);
        EXPECT_EQ(cache.Find(moved), objects[5]) << c.what;
    }
    EXPECT_EQ(CEIFColumnCache().GetHighestCachedRow(), static_cast<long>(INT32_MIN));
}

TEST(EntityCacheObjectPool, RandomTakesAndReleasesNeverShareOrLoseAnObject) {
    auto* pool = (CEIFCacheObject::Create(), CEIFCacheObject__MemoryCache::instance());
    ASSERT_NE(pool, nullptr);
    const long base = pool->in_use();
    std::vector<CEIFCacheObject*> live;
    std::set<CEIFCacheObject*> seen;
    std::mt19937 random(24);
    for (int step = 0; step < 20000; ++step) {
        // Leans to growing so that the pool passes its first block.
        if (live.empty() || random() % 100 < 55) {
            CEIFCacheObject* o = CEIFCacheObject::Create();
            ASSERT_NE(o, nullptr);
            ASSERT_TRUE(seen.insert(o).second) << "an object handed out twice";
            ASSERT_EQ(reinterpret_cast<std::uintptr_t>(o) % alignof(CEIFCacheObject), 0u);
            o->SensorSetExpression_Idx(0, "self");
            live.push_back(o);
        } else {
            const std::size_t i = random() % live.size();
            seen.erase(live[i]);
            delete live[i];
            live[i] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(pool->in_use(), base + static_cast<long>(live.size()));
    }
    EXPECT_GT(pool->peak(), 1000);
    EXPECT_EQ(pool->elements() % 1000, 0u);
    EXPECT_GE(pool->elements(), static_cast<std::size_t>(pool->peak()));
    for (CEIFCacheObject* o : live)
        delete o;
    EXPECT_EQ(pool->in_use(), base);
}

TEST(EntityCacheObjectPoolDeathTest, AfterShutDownCreatesNothingAndReleasesNothing) {
    EXPECT_EXIT(
        {
            CEIFCacheObject* before = CEIFCacheObject::Create();
            CEIFCacheObject__MemoryCache::shut_down();
            if (CEIFCacheObject::Create() != nullptr)
                std::_Exit(1);
            CEIFColumnCache cache;
            if (cache.GetCacheObject(0, "self") != nullptr)
                std::_Exit(2);
            // Its memory went with the pool: giving it back must not reach for the pool.
            CEIFCacheObject::operator delete(before);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

using namespace entitytest;

TEST_F(Planning_grid, PortChangesGiveAnUntypedFactoryItsColumns) {
    CVQCollectionDocPort activityPort(activities);
    CVQCollectionDocPort calendarPort(project->get_collection("Calendars"));
    auto typeColumns = [](const CEntityItemFactory& f, qType* type) {
        int n = 0;
        for (int all = 0; all < f.GetColsNumber(); ++all)
            n += f.GetColumnAt(all)->typeId == static_cast<long>(type->get_type_code());
        return n;
    };
    qType* calendarType = qEngine_resources::instance().get_qtype("Calendar");

    // The first collection's type, with every property of it.
    CEntityItemFactory untyped(nullptr, nullptr, -1);
    untyped.SetDocPort(&activityPort);
    EXPECT_EQ(untyped.GetEntityType(), activity_type);
    EXPECT_GE(untyped.FindColumnIndex("Name"), 0);
    const int activityColumns = untyped.GetColsNumber();
    EXPECT_GT(activityColumns, 3);
    // A typed factory with saved settings keeps its type and columns.
    untyped.SetDocPort(&calendarPort);
    EXPECT_EQ(untyped.GetEntityType(), activity_type);
    EXPECT_EQ(untyped.GetColsNumber(), activityColumns);
    untyped.SetDocPort(nullptr);

    // Without saved settings the columns follow the type listed.
    CEntityItemFactory unsaved(nullptr, activity_type, -1);
    unsaved.SetSettingsFlags(CEntityItemFactory::settings_none);
    unsaved.SetDocPort(&activityPort);
    unsaved.AddPropertyColumns(activity_type, -1, "");
    ASSERT_GT(typeColumns(unsaved, activity_type), 0);
    unsaved.SetDocPort(&calendarPort);
    EXPECT_EQ(unsaved.GetEntityType(), calendarType);
    EXPECT_EQ(typeColumns(unsaved, activity_type), 0);
    EXPECT_GT(typeColumns(unsaved, calendarType), 0);
    // The same type again: its columns are made anew from every property, a column of its own goes.
    CEntityFactoryColumn own = column("Own", "Own", 80, Entity_cell_kind::text, "self.Code");
    own.typeId = static_cast<long>(calendarType->get_type_code());
    unsaved.AddEntityColumn(own);
    const int calendarColumns = typeColumns(unsaved, calendarType);
    CVQCollectionDocPort calendarsAgain(project->get_collection("Calendars"));
    unsaved.SetDocPort(&calendarsAgain);
    EXPECT_EQ(unsaved.FindColumnIndex("Own"), -1);
    EXPECT_EQ(typeColumns(unsaved, calendarType), calendarColumns - 1) << "no duplicates";
    EXPECT_TRUE(unsaved.AreRowSelectActionsOn());
    unsaved.SetDocPort(nullptr);
}

TEST_F(Planning_grid, ThePortChangeSaysWhetherTheLastRowMayScrollToTheTop) {
    make_grid(640, 90);
    CEntityItemFactory* f = control->GetFactory();
    const long rows = f->GetRowsTotal();
    ASSERT_GT(rows, grid->GetPageRows() + 1);
    // An expression without a value (empty, or one that fails) leaves the mode as it was.
    struct Case {
        const char* expression;
        bool before, over; // the last row may reach the top
    };
    const Case cases[] = {{"0", true, false},
                          {"self.Name = \"Ring road\"", false, true},
                          {"", false, false},
                          {"1 +", false, false}};
    for (const Case& c : cases) {
        grid->SetScrollMode(c.before ? static_cast<DWORD>(CVQGrid::scroll_over_last_item) : DWORD{0});
        ASSERT_TRUE(f->SetAction("_ppScrollOverLastItemExpr", c.expression));
        control->SetCollection(activities); // a new port
        grid->ScrollTo(rows);
        EXPECT_EQ(grid->GetTopRow(), c.over ? rows - 1 : rows - grid->GetPageRows()) << c.expression;
        grid->ScrollTo(0);
    }
}

TEST_F(Planning_grid, ASuperPortGivesItsMainTypeAndTheTreeSearch) {
    struct Case {
        const char* name;
        const char* main_type;
        qType* type; // the factory's type afterwards
        bool columns;
    };
    const Case cases[] = {
        {"a main type", "Calendar", qEngine_resources::instance().get_qtype("Calendar"), true},
        {"mixed rows", "", nullptr, false},
        {"an unknown type", "NoSuchType", nullptr, false},
    };
    for (const Case& c : cases) {
        CSuperDocPort port;
        port.SetRootItem(project, false);
        port.SetMainTypeName(c.main_type);
        CEntityItemFactory untyped(nullptr, nullptr, -1);
        untyped.SetDocPort(&port);
        EXPECT_EQ(untyped.GetEntityType(), c.type) << c.name;
        EXPECT_EQ(untyped.GetColsNumber() > 0, c.columns) << c.name;
        untyped.SetDocPort(nullptr);
    }
    // On a grid, the entity search (mode 2) becomes the plain one over a super port.
    make_grid();
    grid->SetISearchMode(2);
    CSuperDocPort port;
    control->GetFactory()->SetDocPort(&port);
    EXPECT_EQ(grid->GetISearchMode(), 1);
    control->GetFactory()->SetDocPort(nullptr);
}

} // namespace
