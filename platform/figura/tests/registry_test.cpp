#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTool.h"
#include "figura/Printer_commander.h"

#include "vqcore/qvm_plugin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Counts live objects of each test class, to see who frees what.
int live_tools = 0;
int live_shapes = 0;

class Counted_tool : public CTool {
public:
    explicit Counted_tool(long id) : CTool(id) { ++live_tools; }
    ~Counted_tool() override { --live_tools; }
    void OnSelect() override { ++selected; }
    void OnUnselect() override { ++unselected; }
    int selected = 0;
    int unselected = 0;
};

class Kind_shape : public CShape {
public:
    Kind_shape(CShapeManager* manager, short kind) : CShape(manager) {
        set_shape_kind(kind);
        ++live_shapes;
    }
    ~Kind_shape() override { --live_shapes; }
};

class Idle_manager : public CShapeManager {
public:
    using CShapeManager::CShapeManager;
    void OnIdle() override { ++idle_turns; }
    int idle_turns = 0;
};

CShape* create_kind_9001(CShapeManager* m) {
    return new Kind_shape(m, 91);
}
CShape* create_kind_9010(CShapeManager* m) {
    return new Kind_shape(m, 91);
}
CShape* create_nothing(CShapeManager*) {
    return nullptr;
}
CShapeManager* create_diagram_manager(CGraphicsManager* gm) {
    return new Idle_manager(gm);
}

// Registration objects as a plug-in makes them: linked at load time, registering when activated.
struct Register_shapes : Qvm_plugin {
    Register_shapes() { qvm_service.add_plugin(this, 0); }
    int activate() override {
        RegisterDrawObjectCreator(create_kind_9001, 9001);
        RegisterDrawObjectCreator(create_kind_9010, 9010);
        RegisterDrawObjectCreator(create_nothing, 315);
        return RegisterDOManagerCreator(create_diagram_manager, "ProcedureDiagramDrwaManager") ? 1 : 0;
    }
};
Register_shapes register_shapes;

TEST(CreatorRegistries, NothingBeforeActivationThenEveryRegistration) {
    if (qvm_service.m_nState1)
        GTEST_SKIP() << "the service was activated by an earlier test of this process";
    EXPECT_FALSE(IsDrawObjectCreatorRegistered(9001));
    EXPECT_EQ(CreateRegisteredDrawObject(9001, nullptr), nullptr);
    EXPECT_EQ(CreateRegisteredDOManeger("ProcedureDiagramDrwaManager", nullptr), nullptr);

    qvm_service.activate_plugins(0);

    CShapeManager manager;
    auto a = CreateRegisteredDrawObject(9001, &manager);
    auto b = CreateRegisteredDrawObject(9010, &manager);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto& first = *a;
    const auto& second = *b;
    EXPECT_EQ(typeid(first), typeid(second));
    EXPECT_EQ(a->GetShapeManager(), &manager);
    EXPECT_EQ(live_shapes, 2);
    a.reset();
    b.reset();
    EXPECT_EQ(live_shapes, 0);

    EXPECT_TRUE(IsDrawObjectCreatorRegistered(315));
    EXPECT_EQ(CreateRegisteredDrawObject(315, &manager), nullptr);
    EXPECT_EQ(CreateRegisteredDrawObject(9002, &manager), nullptr);
}

TEST(CreatorRegistries, ManagerNamesMatchExactly) {
    CGraphicsManager gm;
    struct Case {
        const char* name;
        bool found;
    } cases[] = {
        {"ProcedureDiagramDrwaManager", true},
        {"ProcedureDiagramDrawManager", false},
        {"proceduodiagramdrwamanager", false},
        {"ProcedureDiagramDrwaManager ", false},
        {"", false},
        {nullptr, false},
    };
    if (!qvm_service.m_nState1)
        qvm_service.activate_plugins(0);
    for (const Case& c : cases) {
        auto manager = CreateRegisteredDOManeger(c.name, &gm);
        EXPECT_EQ(manager != nullptr, c.found) << (c.name ? c.name : "null");
        EXPECT_EQ(IsDOManagerCreatorRegistered(c.name), c.found) << (c.name ? c.name : "null");
        if (manager) {
            EXPECT_EQ(manager->GetGraphManager(), &gm);
        }
    }
}

TEST(CreatorRegistries, RepeatedIdReplacesTheCreator) {
    CShapeManager manager;
    RegisterDrawObjectCreator([](CShapeManager* m) -> CShape* { return new Kind_shape(m, 1); }, 77001);
    RegisterDrawObjectCreator([](CShapeManager* m) -> CShape* { return new Kind_shape(m, 2); }, 77001);
    auto shape = CreateRegisteredDrawObject(77001, &manager);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->GetShapeKind(), 2);
}

// Tools: creators on first request, installed tools kept once per id.
TEST(GraphicsManager, ToolsAreMadeOnceAndKept) {
    CGraphicsManager gm;
    static int made = 0;
    made = 0;
    gm.add_tool_creator(60500, []() -> CTool* {
        ++made;
        return new Counted_tool(60500);
    });
    EXPECT_EQ(gm.GetTool(60501), nullptr);
    CTool* first = gm.GetTool(60500);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(gm.GetTool(60500), first);
    EXPECT_EQ(made, 1);

    // A replaced creator leaves the made tool in place.
    gm.add_tool_creator(60500, []() -> CTool* { return new Counted_tool(60500); });
    EXPECT_EQ(gm.GetTool(60500), first);
}

TEST(GraphicsManager, InstallingTheToolTableTwiceKeepsOneToolPerId) {
    live_tools = 0;
    {
        CGraphicsManager gm;
        const long ids[] = {60000, 60002, 60003, 61296};
        for (int round = 0; round < 2; ++round) {
            for (long id : ids)
                EXPECT_EQ(gm.AddTool(std::make_unique<Counted_tool>(id)), round == 0) << id;
            EXPECT_TRUE(gm.SelectTool(60000));
        }
        EXPECT_EQ(gm.GetToolCount(), 4);
        EXPECT_EQ(live_tools, 4);
        auto* pointer = static_cast<Counted_tool*>(gm.GetTool(60000));
        EXPECT_EQ(gm.GetSelectedTool(), pointer);
        EXPECT_EQ(pointer->selected, 1) << "selecting the selected tool again is no change";

        EXPECT_FALSE(gm.SelectTool(12345));
        EXPECT_EQ(gm.GetSelectedToolId(), 60000);
        EXPECT_TRUE(gm.SelectTool(61296));
        EXPECT_EQ(pointer->unselected, 1);
        EXPECT_EQ(gm.GetSelectedToolId(), 61296);
        EXPECT_FALSE(gm.AddTool(nullptr));
    }
    EXPECT_EQ(live_tools, 0);
}

struct Selector : Custom_tool {
    int calls = 0;
};

// A collection tool with nothing of its own.
struct Bare_collection_tool : Shapes_collection_tool {
    void set_shape_manager(CEntityShapeManager*) override {}
    void set_draw_area(CDrawArea*) override {}
    void register_shape(CShape*) override {}
    Quad_element_info* make_element(const Quad_rect&, const Shape_info&) override { return nullptr; }
};

TEST(GraphicsManager, CustomCollectionAndTrackerRegistries) {
    CGraphicsManager gm;
    gm.add_custom_tool(114, []() -> Custom_tool* { return new Selector; });
    gm.add_custom_tool(115, []() -> Custom_tool* { return nullptr; });
    Custom_tool* selector = gm.get_custom_tool(114);
    ASSERT_NE(selector, nullptr);
    EXPECT_EQ(gm.get_custom_tool(114), selector);
    EXPECT_EQ(gm.get_custom_tool(115), nullptr);
    EXPECT_EQ(gm.get_custom_tool(116), nullptr);

    gm.add_collection_tool(1000, []() -> Shapes_collection_tool* { return new Bare_collection_tool; });
    auto one = gm.create_collection_tool(1000);
    auto two = gm.create_collection_tool(1000);
    ASSERT_NE(one, nullptr);
    EXPECT_NE(one.get(), two.get()) << "each chart area has its own";
    EXPECT_EQ(gm.create_collection_tool(1003), nullptr);

    gm.add_tracker_creator(1, []() -> CTracker* { return new CTracker(1); });
    CTracker* tracker = gm.get_tracker(1);
    ASSERT_NE(tracker, nullptr);
    EXPECT_EQ(gm.get_tracker(1), tracker);
    EXPECT_EQ(tracker->GetTrackerKind(), 1);
    EXPECT_EQ(gm.get_tracker(2), nullptr);
}

TEST(GraphicsManager, SharedManagersAreCountedAndGetTheIdleTurn) {
    CGraphicsManager gm;
    auto* shared =
        static_cast<Idle_manager*>(gm.RegisterShapeManager(7, std::make_unique<Idle_manager>(&gm)));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(gm.RegisterShapeManager(7, std::make_unique<Idle_manager>(&gm)), nullptr);
    EXPECT_EQ(gm.RegisterShapeManager(0, std::make_unique<Idle_manager>(&gm)), nullptr);
    EXPECT_EQ(gm.RegisterShapeManager(-1, std::make_unique<Idle_manager>(&gm)), nullptr);
    EXPECT_EQ(gm.AddShapeManRef(7), shared);
    EXPECT_EQ(gm.AddShapeManRef(8), nullptr);
    EXPECT_EQ(gm.GetShapeManagerCount(), 1);
    EXPECT_EQ(gm.GetShapeManagerByPos(0), shared);
    EXPECT_EQ(gm.GetShapeManagerByPos(1), nullptr);

    gm.OnIdle();
    gm.OnIdle();
    EXPECT_EQ(shared->idle_turns, 2);

    Idle_manager unshared(&gm);
    EXPECT_EQ(gm.DeleteShapeManRef(&unshared, true), -1);
    EXPECT_EQ(gm.DeleteShapeManRef(shared, true), 1);
    EXPECT_EQ(gm.GetShapeManager(7), shared);
    EXPECT_EQ(gm.DeleteShapeManRef(shared, true), 0);
    EXPECT_EQ(gm.GetShapeManager(7), nullptr);
    EXPECT_EQ(gm.GetShapeManagerCount(), 0);
}

TEST(GraphResources, OneProcessWideManagerWithItsOwner) {
    Graph_resources* resources = Graph_resources::get_instance();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(Graph_resources::get_instance(), resources);
    ASSERT_NE(resources->m_pGraphicsManager, nullptr);
    // The first word is the manager, as callers read it.
    EXPECT_EQ(*reinterpret_cast<CGraphicsManager**>(resources), resources->m_pGraphicsManager);
    auto* owner = reinterpret_cast<CZadIvoruDoc*>(&resources);
    resources->m_pGraphicsManager->SetOwner(owner);
    EXPECT_EQ(resources->m_pGraphicsManager->GetOwner(), owner);
    resources->m_pGraphicsManager->SetOwner(nullptr);
}

CVQGridItem* grid_item_a(void*, CVQGridItem* item) {
    return item;
}
CVQGridItem* grid_item_b(void*, CVQGridItem*) {
    return nullptr;
}

std::vector<long> kinds_of(const Grid_item_creators& r) {
    std::vector<long> kinds;
    for (int i = 0; i < r.get_count(); ++i)
        kinds.push_back(r.get_at(i).kind);
    return kinds;
}

TEST(GridItemCreators, SortedInsertionAndReplacement) {
    struct Case {
        std::vector<long> before;
        long added;
        std::vector<long> after;
    } cases[] = {
        {{}, 5, {5}},
        {{13}, 5, {5, 13}},
        {{13}, 20, {13, 20}},
        {{5, 13}, 7, {5, 7, 13}},
        {{5, 13}, 1, {1, 5, 13}},
        {{5, 13}, 20, {5, 13, 20}},
        {{5, 7, 13, 20}, 15, {5, 7, 13, 15, 20}},
        {{5, 7, 13, 20}, 25, {5, 7, 13, 20, 25}},
        {{5, 7, 13}, 5, {5, 7, 13}},
        {{5, 7, 13}, 13, {5, 7, 13}},
    };
    for (const Case& c : cases) {
        Grid_item_creators registry;
        for (long kind : c.before)
            registry.register_creator(kind, grid_item_a);
        registry.register_creator(c.added, grid_item_b);
        EXPECT_EQ(kinds_of(registry), c.after) << "adding " << c.added;
        EXPECT_EQ(registry.find(c.added), grid_item_b) << "the new creator wins for " << c.added;
        for (long kind : c.before)
            if (kind != c.added) {
                EXPECT_EQ(registry.find(kind), grid_item_a);
            }
        EXPECT_EQ(registry.find(6), nullptr);
    }
}

TEST(GridItemCreators, ProcessWideInstance) {
    Grid_item_creators& registry = Grid_item_creators::instance();
    EXPECT_EQ(&Grid_item_creators::instance(), &registry);
    registry.register_creator(13, grid_item_a);
    registry.register_creator(5, grid_item_a);
    registry.register_creator(7, grid_item_b);
    EXPECT_EQ(kinds_of(registry), (std::vector<long>{5, 7, 13}));
    registry.remove_all();
}

} // namespace
