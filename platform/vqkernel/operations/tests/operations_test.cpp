#include "kernel_fixture.h"

#include "vqkernel/focus/Fit_selection_server.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/operations/UOKernel.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/repository_source.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The system repository's operation types, and a few operations of the test model: Activity's menu
// is  [10 group "Edit" | 11 Rename | 12 Lengthen (only when Duration > 1) | 13 Bulk (0x800) | 30 Shift]
// [20 group "Hidden" (never) | 21 Inside]; Step's menu is 40 Tick, 41 Untick.
class Operations : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        std::ifstream in(std::string(VQ_SOURCE_ROOT) + "/repository/system/10_system.qvrs");
        std::stringstream text;
        text << in.rdbuf();
        std::vector<std::string> errors;
        ASSERT_TRUE(kernel::repository::compile({{"10_system.qvrs", text.str()}}, 0, errors))
            << (errors.empty() ? "" : errors.front());
        op_type = qEngine_resources::instance().get_qtype("UserOperation");
        ASSERT_NE(op_type, nullptr);
        add_op("Activity", 1, 0, 10, User_operation_info::kind_group, "Edit");
        add_op("Activity", 2, 1, 11, 1, "Rename", "", "self.Name = \"renamed\"");
        add_op("Activity", 3, 1, 12, 1, "Lengthen", "self.Duration > 1", "self.Duration = self.Duration + 1");
        add_op("Activity", 4, 1, 13, 1, "Bulk", "", "", User_operation_info::flag_multi_item);
        add_op("Activity", 6, 0, 20, User_operation_info::kind_group, "Hidden", "1 = 2");
        add_op("Activity", 7, 1, 21, 1, "Inside");
        add_op("Activity", 5, 0, 30, 1, "Shift"); // level 0, yet inside the group "Edit"
        add_op("Step", 1, 0, 40, 1, "Tick");
        add_op("Step", 2, 0, 41, 1, "Untick");
        UOKernel::instance().InvalidateMenus();
        a = new_activity("A", 1);
        b = new_activity("B", 2);
        c = new_activity("C", 3);
        s = a->get_collection(steps)->CreateNewElement(thread);
        s->set_property(thread, step_name, variant("S"));
    }
    void TearDown() override {
        UOKernel::instance().InvalidateMenus();
        CVQDocItem::ReleaseItemCommunicators();
        Kernel_fixture::TearDown();
    }
    qItem* add_op(const char* owner, long order, long level, long id, long kind, const char* caption,
                  const char* precondition = "", const char* expression = "", long flags = 0) {
        qItem* op = qEngine_resources::instance().create_item(thread, op_type);
        op->setQString("OwnerType", vq_string(owner));
        op->setQLong("OrderNo", order);
        op->setQLong("Level", level);
        op->setQLong("Id", id);
        op->setQLong("KindKey", kind);
        op->setQString("Caption", vq_string(caption));
        op->setQString("PreCondition", vq_string(precondition));
        op->setQString("Expression", vq_string(expression));
        op->setQLong("Flags", flags);
        return op;
    }
    void add_assoc(const char* owner, const char* path, long mode, long after, const char* condition = "") {
        qItem* x = qEngine_resources::instance().create_item(
            thread, qEngine_resources::instance().get_qtype("UserOperationAssoc"));
        x->setQString("OwnerType", vq_string(owner));
        x->setQString("Path", vq_string(path));
        x->setQLong("InsertModeKey", mode);
        x->setQLong("AfterOperationId", after);
        x->setQString("OperationAccessCondition", vq_string(condition));
        UOKernel::instance().InvalidateMenus();
    }
    using Got = std::pair<long, std::uint32_t>; // id, origin
    std::vector<Got> collect(qItem* item, std::vector<qItem*> selection, qItem* context,
                             bool activated = false) {
        UOKernel::instance().CollectContextOperations(item, selection, context, activated, 0, ops, ids);
        std::vector<Got> got;
        for (const auto* op : ops)
            got.emplace_back(op->Id, op->origin);
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(ops.get_count()));
        return got;
    }

    qType* op_type = nullptr;
    qItem *a = nullptr, *b = nullptr, *c = nullptr, *s = nullptr;
    dynamic_array<User_operation_info*> ops;
    Operation_id_to_item ids;
};

TEST_F(Operations, MenusComeFromTheModelInMenuOrder) {
    User_operation_menu* menu = UOKernel::instance().GetTypeMenu(activity);
    ASSERT_NE(menu, nullptr);
    std::vector<long> order;
    for (const auto& r : menu->records)
        order.push_back(r.Id);
    EXPECT_EQ(order, (std::vector<long>{10, 11, 12, 13, 30, 20, 21}));
    EXPECT_TRUE(menu->records[0].is_group_header());
    EXPECT_EQ(menu->records[1].level, 1);
    EXPECT_EQ(menu->records[1].Caption, "Rename");
    EXPECT_EQ(UOKernel::instance().GetTypeMenu(nullptr), nullptr);
    EXPECT_EQ(UOKernel::instance().GetTypeMenu(qEngine_resources::instance().get_qtype("EMPTY_TYPE")),
              nullptr);
}

// The menus are read again when operations come or go, or the model is reloaded, without being told.
TEST_F(Operations, MenusFollowTheModelWithoutBeingInvalidated) {
    auto ids = [&](qType* type) {
        std::vector<long> got;
        if (User_operation_menu* menu = UOKernel::instance().GetTypeMenu(type))
            for (const auto& r : menu->records)
                got.push_back(r.Id);
        return got;
    };
    EXPECT_EQ(ids(step), (std::vector<long>{40, 41}));
    add_op("Step", 3, 0, 42, 1, "Retick");
    EXPECT_EQ(ids(step), (std::vector<long>{40, 41, 42}));
    // Another model, with the same type and no operations.
    auto& engine = qEngine_resources::instance();
    engine.unload(0, true);
    EXPECT_TRUE(ids(engine.create_type(step_code, "Step")).empty());
}

TEST_F(Operations, ContextOperationsFollowSelectionAndContext) {
    const Got a_own[] = {{10, 1}, {11, 1}, {13, 1}, {30, 1}}; // 12 refused for A, group 20 hidden
    struct Case {
        const char* what;
        qItem* item;
        std::vector<qItem*> selection;
        qItem* context;
        bool activated;
        std::vector<Got> expected;
    } cases[] = {
        {"an item alone", a, {}, nullptr, false, {std::begin(a_own), std::end(a_own)}},
        {"an item and its context of another type",
         s,
         {},
         a,
         false,
         {{40, 1}, {41, 1}, {10, 2}, {11, 2}, {13, 2}, {30, 2}}},
        {"the item is the context: one pass, origin 2",
         a,
         {},
         a,
         false,
         {{10, 2}, {11, 2}, {13, 2}, {30, 2}}},
        {"... and none while the context is activated", a, {}, a, true, {}},
        {"an activated context adds nothing", s, {}, a, true, {{40, 1}, {41, 1}}},
        {"a mixed-type selection gives only the context's operations",
         nullptr,
         {c, s},
         a,
         false,
         {{10, 2}, {11, 2}, {13, 2}, {30, 2}}},
        {"... and nothing without a context", nullptr, {s, c}, nullptr, false, {}},
        {"one type: what both admit", nullptr, {b, a}, nullptr, false, {{10, 1}, {11, 1}, {13, 1}, {30, 1}}},
        {"B alone also admits Lengthen",
         b,
         {},
         nullptr,
         false,
         {{10, 1}, {11, 1}, {12, 1}, {13, 1}, {30, 1}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(collect(c.item, c.selection, c.context, c.activated), c.expected) << c.what;
}

TEST_F(Operations, SelectionsBindEveryItemToAServer) {
    collect(nullptr, {b, c, a}, nullptr);
    const Multicontext_evaluator* bulk = ids.look_up(13);
    ASSERT_NE(bulk, nullptr);
    EXPECT_TRUE(bulk->linked);
    EXPECT_TRUE(bulk->multi) << "flag 0x800";
    EXPECT_TRUE(bulk->owns_server);
    EXPECT_EQ(bulk->get_items(), (std::vector<qItem*>{b, c, a}));
    const Multicontext_evaluator* rename = ids.look_up(11);
    ASSERT_NE(rename, nullptr);
    EXPECT_FALSE(rename->multi);
    ASSERT_NE(rename->server, nullptr);
    EXPECT_EQ(rename->server->get_items_count(), 3);
    EXPECT_EQ(ids.look_up(12), nullptr) << "A refuses Lengthen";
    User_operation_info* rename_info = nullptr;
    for (auto* op : ops)
        if (op->Id == 11)
            rename_info = op;
    ASSERT_NE(rename_info, nullptr);
    EXPECT_EQ(UOKernel::instance().ExecuteOperation(*rename_info, *rename), 3);
    for (qItem* item : {a, b, c})
        EXPECT_EQ(item->getQString("Name").str(), "renamed");
}

TEST_F(Operations, AssociationsInsertAfterTheirAnchor) {
    a->set_property(thread, any, variant(s));
    struct Case {
        const char* what;
        const char* path;
        long mode, after;
        const char* condition;
        std::vector<long> expected;
    } cases[] = {
        {"inserted after Rename, in menu order", "Anything", 2, 11, "", {10, 11, 40, 41, 13, 30}},
        {"an unknown anchor appends", "Anything", 2, 99, "", {10, 11, 13, 30, 40, 41}},
        {"mode 1 appends", "self.Anything", 1, 11, "", {10, 11, 13, 30, 40, 41}},
        {"a condition that fails skips it", "Anything", 2, 11, "self.Duration > 5", {10, 11, 13, 30}},
        {"a path to nothing brings nothing", "Name", 2, 11, "", {10, 11, 13, 30}},
        {"an empty path brings nothing", "  ", 2, 11, "", {10, 11, 13, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case alone: drop the associations of the previous one.
        qCollection* all =
            qEngine_resources::instance().get_qtype("UserOperationAssoc")->GetQAllItemCollection();
        while (all->GetElementsNo() > 0)
            all->DeleteElement(thread, all->GetAt(0));
        add_assoc("Activity", c.path, c.mode, c.after, c.condition);
        std::vector<long> got;
        for (const auto& g : collect(a, {}, nullptr))
            got.push_back(g.first);
        EXPECT_EQ(got, c.expected);
        if (&c == &cases[0]) {
            EXPECT_EQ(ops[2]->origin, 1u | 4u) << "came through an association";
        }
    }
}

TEST(OperationPaths, ANameOtherThanSelfGetsSelfInFront) {
    struct Case {
        const char* path;
        const char* normalised;
    } cases[] = {
        {"Calendar", "self.Calendar"},
        {"self.Calendar", "self.Calendar"},
        {"Self.Calendar", "Self.Calendar"},
        {"selfish.X", "self.selfish.X"},
        {"", ""},
        {"   ", ""},
        {"(1 + 2)", ""},
        {" Owner.Name", "self.Owner.Name"},
        {"\"Owner\"", ""},
        {"' Owner\nParent", "self.Parent"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalise_association_path(c.path), c.normalised) << '"' << c.path << '"';
}

TEST(OperationContextFlags, GuardsSetOneBitAndRestore) {
    struct Case {
        int n;
        std::uint32_t flags;
    } cases[] = {{1, 0x10000},
                 {0, 0},
                 {12, 0},
                 {11, 0x4000000},
                 {2, 0x20000},
                 {-1, 0},
                 {33, 0x10000},
                 // The ends of the range wrap as any other number does.
                 {INT32_MAX, 0},
                 {INT32_MIN + 1, 0x10000}};
    for (const auto& c : cases) {
        ASSERT_EQ(operation_context_flags, 0u);
        {
            Operation_context_flags_guard guard(c.n);
            EXPECT_EQ(operation_context_flags, c.flags) << c.n;
        }
        EXPECT_EQ(operation_context_flags, 0u);
    }
    Operation_context_flags_guard outer(1);
    {
        Operation_context_flags_guard inner(2);
        EXPECT_EQ(operation_context_flags, 0x30000u);
    }
    EXPECT_EQ(operation_context_flags, 0x10000u);
}

TEST_F(Operations, VisibilityMasksAnswerTheContextFlags) {
    User_operation_menu* menu = UOKernel::instance().GetTypeMenu(activity);
    menu->records[4].VisibilityMask = 0x10000; // Shift shows in context 1 only
    menu->records[0].VisibilityMask = 0x30000;
    menu->records[1].VisibilityMask = 0x10000;
    menu->records[3].VisibilityMask = 0x10000;
    std::vector<long> got;
    {
        Operation_context_flags_guard guard(2); // 0x20000: the group header shows, its entries do not
        for (const auto& g : collect(a, {}, nullptr))
            got.push_back(g.first);
    }
    EXPECT_EQ(got, (std::vector<long>{10}));
    got.clear();
    for (const auto& g : collect(a, {}, nullptr))
        got.push_back(g.first);
    EXPECT_EQ(got, (std::vector<long>{10, 11, 13, 30})) << "no context flags: masks do not matter";
}

TEST_F(Operations, UserOperationsOfTheWorkedOnItemAndTheirExecution) {
    TOperationArray array;
    EXPECT_EQ(UOKernel::instance().GetUserOperations(nullptr, c, nullptr, a, nullptr, array, 0, false,
                                                     UOKernel::mode_admitted, nullptr, nullptr, nullptr),
              4);
    ASSERT_EQ(array.size(), 4u);
    EXPECT_EQ(array[1].GetOperationId(), 11);
    EXPECT_EQ(array[1].getGetItemStr().str(), a->GetDisplayText().str())
        << "the cursor item beats the explorer's";
    EXPECT_TRUE(array.HasOperation(30, a));
    EXPECT_FALSE(array.HasOperation(12, a));

    TOperationArray all;
    UOKernel::instance().GetUserOperations(nullptr, nullptr, s, nullptr, a, all, 0, false,
                                           UOKernel::mode_all_states, nullptr, nullptr, nullptr);
    // A's operations, refused ones too, with their states; then the page item's.
    std::vector<std::pair<long, int>> states;
    for (const auto& o : all)
        states.emplace_back(o.GetOperationId(), o.getState());
    EXPECT_EQ(states, (std::vector<std::pair<long, int>>{
                          {10, 0}, {11, 0}, {12, 1}, {13, 0}, {30, 0}, {20, 1}, {21, 0}, {40, 0}, {41, 0}}));

    // Running: admitted ones run, refused ones do not.
    const SOperInfo* lengthen = nullptr;
    const SOperInfo* rename = nullptr;
    for (const auto& o : all) {
        if (o.GetOperationId() == 12)
            lengthen = &o;
        if (o.GetOperationId() == 11)
            rename = &o;
    }
    ASSERT_TRUE(lengthen && rename);
    EXPECT_EQ(UOKernel::instance().ExecuteOperation(*lengthen), 0);
    EXPECT_EQ(a->getQLong("Duration"), 1);
    EXPECT_EQ(UOKernel::instance().ExecuteOperation(*rename), 1);
    EXPECT_EQ(a->getQString("Name").str(), "renamed");
}

// A model "UserOperation" item answers the scripts that describe it for the item it would act on.
TEST_F(Operations, ModelItemsAnswerStateCaptionAndIconForAnItem) {
    qItem* lengthen = add_op("Activity", 8, 0, 50, 1, "Lengthen", "self.Duration > 1");
    lengthen->setQString("IconExpr", vq_string("self.Duration + 40"));
    lengthen->setQLong("IconKey", 7);
    qItem* plain = add_op("Activity", 9, 0, 51, 1, "Plain");
    plain->setQLong("IconKey", 9);
    qItem* broken = add_op("Activity", 10, 0, 52, 1, "Broken");
    broken->setQString("IconExpr", vq_string("self.NoSuchThing"));
    broken->setQLong("IconKey", 3);
    broken->setQString("StateExpression", vq_string("2"));
    struct Case {
        const char* what;
        qItem* op;
        qItem* target;
        const char* script;
        long expected;
    };
    const Case cases[] = {
        {"the hidden state's constant", plain, a, "CS_HIDDEN", 2},
        {"admitted", plain, a, "self.EvalState(Target)", 0},
        {"precondition fails: disabled", lengthen, a, "self.EvalState(Target)", 1},
        {"precondition holds", lengthen, b, "self.EvalState(Target)", 0},
        {"the state script's own answer", broken, a, "self.EvalState(Target)", 2},
        {"no target: hidden", plain, nullptr,
         "if Target= null then CS_HIDDEN else self.EvalState(Target) end if", 2},
        {"icon from the expression on the target", lengthen, b, "self.GetIconKey4Item (Target)", 42},
        {"no expression: the fixed key", plain, a, "self.GetIconKey4Item (Target)", 9},
        {"a failing expression: the fixed key", broken, a, "self.GetIconKey4Item (Target)", 3},
        {"the fixed key asked for", lengthen, a, "self.GetContextOperationIcon()", 7},
    };
    using kernel::script::Value;
    for (const Case& c : cases) {
        Qarta_vm_commander commander;
        commander.set_value("Target", c.target ? Value::from_object(kernel::binding::item_object(c.target))
                                               : Value::null());
        const Value v =
            commander.evaluate(c.script, Value::from_object(kernel::binding::item_object(c.op)), 0x20);
        EXPECT_EQ(kernel::script::to_long(v), c.expected) << c.what;
    }
    Qarta_vm_commander commander;
    commander.set_value("Target", Value::from_object(kernel::binding::item_object(a)));
    const Value self = Value::from_object(kernel::binding::item_object(lengthen));
    EXPECT_EQ(kernel::script::to_text(commander.evaluate("self.GetDisplayString4Item(Target)", self, 0x20)),
              "Lengthen");
    EXPECT_THROW(commander.evaluate("self.EvalState()", self, 0x20), basic_exeption);
    // Items of other types do not have them.
    EXPECT_THROW(commander.evaluate("Target.EvalState(Target)", self, 0x20), basic_exeption);
}

} // namespace
