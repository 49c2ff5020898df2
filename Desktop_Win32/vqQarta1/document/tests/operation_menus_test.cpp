// The operation menus the program builds itself from the model's entity records, the script-filtered
// listing of a collection's operations, and the small operations around running one.
#include "document/operation_menus.h"

#include "document/context_operations.h"

#include "document_test_support.h"

#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_value.h"

#include <string>
#include <vector>

namespace {

using Ids = std::vector<long>;

// The item the last visibility question was about.
qItem* asked_for = nullptr;

// A planning project whose model gains the entity records: an activity's type item names its
// "sysEntityType" item, whose first "UserOperationTypeRef" element lists the operations and the
// navigation entries; the project type has one operation of its own.
class Operation_menus : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_doc = new_planning_project({"Dig"});
        auto& kernel = qEngine_resources::instance();
        m_activity = kernel.get_qtype("Activity");
        m_project_type = kernel.get_qtype("tl_Project");
        m_operation = kernel.get_qtype("UserOperation");
        ASSERT_NE(m_activity, nullptr);
        ASSERT_NE(m_project_type, nullptr);
        ASSERT_NE(m_operation, nullptr);
        m_dig = m_activity->GetQAllItemCollection()->GetAt(0);

        m_kind = kernel.create_type(0x40400793, "OperationKind");
        m_kind->add_property("Key", variant::vt_long);
        m_navigation = kernel.create_type(0x40400792, "NavigationEntry");
        for (const char* name : {"ShowOperations", "InsertModeKey", "AfterOperationId"})
            m_navigation->add_property(name, variant::vt_long);
        for (const char* name : {"Path", "OperationAccessCondition"})
            m_navigation->add_property(name, variant::vt_string);
        m_type_ref = kernel.create_type(0x40400791, "UserOperationTypeRef");
        m_type_ref->add_collection("ContextOperations", m_operation->get_type_code());
        m_type_ref->add_collection("NavigationTo", m_navigation->get_type_code());
        m_entity = kernel.create_type(0x40400790, "sysEntityType");
        m_entity->add_collection("UserOperationTypeRef", m_type_ref->get_type_code());
        m_base_ref = kernel.create_type(0x40400794, "UserOperationBaseTypeRef");
        for (const char* name : {"ShowOperations", "DerivenTypeKey", "BaseTypeKey"})
            m_base_ref->add_property(name, variant::vt_long);
        m_operation->add_property("Kind", variant::vt_item);
        m_operation->add_property("OpTypeKey", variant::vt_long);
        m_operation->add_collection("SubOperations", m_operation->get_type_code());
        m_activity->add_property("sysEntityType", variant::vt_item);
        m_project_type->add_property("sysEntityType", variant::vt_item);

        // Visible where its mask is set, for the item system.GetItem found by number and type.
        kernel::binding::register_item_operation(
            "UserOperation", "GetContextFlagsVisibility", 1, [](qItem* self, kernel::script::Args args) {
                asked_for = kernel::binding::argument_item(args, 0);
                return kernel::script::Value::from_long(self->getQLong("VisibilityMask") != 0 ? 1 : 0);
            });
        install_operation_menu_script_members(interpreter().machine().ns().system());
        forget_built_type_menus();
        operation_inheritance().clear();
    }
    void TearDown() override {
        forget_built_type_menus();
        operation_inheritance().clear();
        Document_fixture::TearDown();
    }

    Qvm_interpreter& interpreter() { return *m_doc->GetBasicInterpreter(); }

    qItem* make(qType* type) { return qEngine_resources::instance().create_item(m_pThread, type); }
    void set(qItem* item, const char* name, long value) { ASSERT_TRUE(item->setQLong(name, value)) << name; }
    void set(qItem* item, const char* name, const char* text) {
        ASSERT_TRUE(item->setQString(name, vq_string(text))) << name;
    }
    void set_item(qItem* item, const char* name, qItem* value) {
        ASSERT_TRUE(item->set_property(m_pThread, item->get_type()->get_property_no(name), variant(value)))
            << name;
    }
    void add(qItem* owner, const char* collection, qItem* element) {
        ASSERT_TRUE(owner->get_collection(collection)->add_element(m_pThread, element)) << collection;
    }
    qItem* operation(long id, long order, const char* caption) {
        qItem* op = make(m_operation);
        set(op, "Id", id);
        set(op, "OrderNo", order);
        set(op, "Caption", caption);
        return op;
    }
    // The entity record of a type: its type item names it, and its first type reference holds the lists.
    qItem* entity_record_of(qType* type) {
        qItem* entity = make(m_entity);
        qItem* ref = make(m_type_ref);
        add(entity, "UserOperationTypeRef", ref);
        set_item(type->GetTypeQItem(), "sysEntityType", entity);
        return ref;
    }
    static Ids ids_of(const std::vector<User_operation_info>& records) {
        Ids ids;
        for (const auto& r : records)
            ids.push_back(r.Id);
        return ids;
    }
    static Ids ids_of(const TOperationArray& operations) {
        Ids ids;
        for (const auto& op : operations)
            ids.push_back(is_operation_separator(op) ? -1 : op.GetOperationId());
        return ids;
    }

    CRureVevDoc* m_doc = nullptr;
    qType *m_activity = nullptr, *m_project_type = nullptr, *m_operation = nullptr, *m_kind = nullptr;
    qType *m_navigation = nullptr, *m_type_ref = nullptr, *m_entity = nullptr, *m_base_ref = nullptr;
    qItem* m_dig = nullptr;
};

TEST_F(Operation_menus, TheTypeMenuFollowsOrderNestingAssociationsAndBaseTypes) {
    qItem* ref = entity_record_of(m_activity);
    qItem* later = operation(2, 20, "Dopo");
    qItem* first = operation(1, 10, "Colore");
    qItem* submenu_kind = make(m_kind);
    set(submenu_kind, "Key", 30);
    set_item(first, "Kind", submenu_kind);
    set(first, "VisibilityMask", 0x5);
    set(first, "Flags", 0x800);
    set(first, "PreCondition", "self.Progress < 100");
    add(first, "SubOperations", operation(11, 1, "Rosso"));
    add(ref, "ContextOperations", later);
    add(ref, "ContextOperations", first);
    struct Entry {
        long show;
        const char* path;
    };
    for (const Entry& e : {Entry{1, "self.Name"}, Entry{0, "Name"}, Entry{1, "self.NoSuchProperty"}}) {
        qItem* entry = make(m_navigation);
        set(entry, "ShowOperations", e.show);
        set(entry, "Path", e.path);
        set(entry, "AfterOperationId", 2);
        set(entry, "InsertModeKey", 3);
        add(ref, "NavigationTo", entry);
    }
    add(entity_record_of(m_project_type), "ContextOperations", operation(50, 1, "Progetto"));
    // Two records name the project's type as base; only the one that shows operations takes part.
    for (long show : {1L, 0L}) {
        qItem* base = make(m_base_ref);
        set(base, "ShowOperations", show);
        set(base, "DerivenTypeKey", static_cast<long>(m_activity->get_type_code()));
        set(base, "BaseTypeKey", static_cast<long>(m_project_type->get_type_code()));
    }
    ASSERT_EQ(read_operation_inheritance(m_doc), 1u);
    EXPECT_EQ(operation_inheritance()[0].derived_type_key,
              static_cast<std::int32_t>(m_activity->get_type_code()));

    build_type_operation_menu(m_dig, m_doc);
    const User_operation_menu& menu = built_type_menu(m_activity);
    EXPECT_EQ(ids_of(menu.records), (Ids{1, 11, 2, 50}))
        << "own operations by OrderNo, entries, then the base's";
    ASSERT_EQ(menu.records.size(), 4u);
    const User_operation_info& colour = menu.records[0];
    EXPECT_EQ(colour.Kind, 30);
    EXPECT_EQ(colour.level, 0);
    EXPECT_EQ(menu.records[1].level, 1);
    EXPECT_EQ(colour.VisibilityMask, 0x5u);
    EXPECT_EQ(colour.visibility_bits, 1u);
    EXPECT_EQ(colour.Flags, 0x800u);
    EXPECT_EQ(colour.PreCondition, "self.Progress < 100");
    EXPECT_EQ(colour.model_item, first->GetId());
    EXPECT_EQ(menu.records[2].Kind, 0) << "an operation without a kind item";
    ASSERT_EQ(menu.associations.size(), 1u) << "only an entry that shows operations on a property";
    EXPECT_EQ(menu.associations[0].Path, "self.Name");
    EXPECT_EQ(menu.associations[0].AfterOperationId, 2);
    EXPECT_EQ(menu.associations[0].InsertModeKey, 3);

    // The menu built is the one the item's context operations walk.
    dynamic_array<User_operation_info*> offered;
    Operation_id_to_item offered_ids;
    build_context_operations(m_doc, offered, offered_ids, 0, m_dig, project_item());
    ASSERT_GE(offered.get_count(), 4);
    EXPECT_EQ((Ids{offered[0]->Id, offered[1]->Id, offered[2]->Id, offered[3]->Id}), (Ids{1, 11, 2, 50}));

    // Built again, the menu is the same, and the cache holds a copy per build in type order.
    build_type_operation_menu(project_item(), m_doc);
    build_type_operation_menu(m_dig, m_doc);
    EXPECT_EQ(ids_of(built_type_menu(m_activity).records), (Ids{1, 11, 2, 50}));
    const auto& cached = type_menu_cache().records();
    ASSERT_EQ(cached.size(), 3u);
    EXPECT_TRUE(std::is_sorted(cached.begin(), cached.end(),
                               [](const auto& a, const auto& b) { return a.type_id < b.type_id; }));
    ASSERT_NE(type_menu_cache().find(m_project_type->get_type_code()), nullptr);
    EXPECT_EQ(ids_of(type_menu_cache().find(m_project_type->get_type_code())->menu.records), (Ids{50}));
}

TEST_F(Operation_menus, ACollectionIsListedThroughTheContextFlagsAndTheTypeKey) {
    qItem* list = entity_record_of(m_activity);
    struct Op {
        long id, kind, mask;
    };
    std::vector<qItem*> made;
    for (const Op& o : {Op{100, 0, 1}, Op{101, 1, 1}, Op{102, 30, 1}, Op{103, 1, 0}, Op{200, 0, 0},
                        Op{201, 1, 1}, Op{300, 0, 1}, Op{301, 1, 1}}) {
        qItem* op = operation(o.id, 0, "voce");
        set(op, "KindKey", o.kind);
        set(op, "VisibilityMask", o.mask);
        add(list, "ContextOperations", op);
        made.push_back(op);
    }
    // The submenu's entries for the type key 7: those of no type and those of 7.
    for (long key : {0L, 7L, 9L}) {
        qItem* entry = operation(1020 + key, 0, "sotto");
        set(entry, "OpTypeKey", key);
        set(entry, "KindKey", 1);
        set(entry, "VisibilityMask", 1);
        add(made[2], "SubOperations", entry);
    }
    qCollection* operations = list->find_collection("ContextOperations");
    TOperationArray listed;
    list_operations_of_collection(operations, listed, m_dig, 7, m_doc);
    EXPECT_EQ(ids_of(listed), (Ids{100, 101, 102, 1020, 1027, 300, 301}))
        << "a hidden entry, and the group whose header is hidden, are left out";
    EXPECT_EQ(asked_for, m_dig) << "system.GetItem found the target by its number and type";

    // Listed again into the same array: every operation is there for the item already.
    list_operations_of_collection(operations, listed, m_dig, 7, m_doc);
    EXPECT_EQ(listed.size(), 7u);

    // The array's filter leaves out operations outside it; a separator always passes.
    TOperationArray filtered;
    filtered.SetFilter(0x200);
    list_operations_of_collection(operations, filtered, m_dig, 7, m_doc);
    EXPECT_TRUE(filtered.empty());
    EXPECT_TRUE(filter_operation_by_context_flags(filtered, operation_separator(), m_doc));
}

TEST_F(Operation_menus, ListingAnItemsOperationsVisitsEachTypeOnceAndEndsWithOneSeparator) {
    // The activity derives from the project's type and that from the activity's again: each once.
    operation_inheritance() = {{static_cast<std::int32_t>(m_project_type->get_type_code()),
                                static_cast<std::int32_t>(m_activity->get_type_code()), 0},
                               {static_cast<std::int32_t>(m_activity->get_type_code()),
                                static_cast<std::int32_t>(m_project_type->get_type_code()), 0}};
    struct Case {
        int mode;
        std::size_t before_separators, after;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 1}, Case{2, 1, 1}, Case{3, 0, 0}}) {
        TOperationArray operations;
        for (std::size_t i = 0; i < c.before_separators; ++i)
            operations.push_back(operation_separator());
        EXPECT_EQ(list_item_operations(m_dig, operations, c.mode), 2) << c.mode;
        EXPECT_EQ(operations.size(), c.after) << c.mode;
    }
    TOperationArray untouched;
    EXPECT_EQ(list_item_operations(nullptr, untouched, 1), 0);
    EXPECT_TRUE(untouched.empty());
}

TEST_F(Operation_menus, CollectedRecordsAreRemovedByPlaceOrForgottenById) {
    User_operation_info a, b, c;
    a.Id = 1;
    b.Id = 2;
    c.Id = 3;
    dynamic_array<User_operation_info*> operations;
    operations.insert_at(&a);
    operations.insert_at(&b);
    Operation_id_to_item ids;
    ids.insert(2, m_dig);
    ids.insert(3, m_dig);
    EXPECT_EQ(remove_collected_operation(&b, operations, ids), 1);
    EXPECT_EQ(std::vector<User_operation_info*>(operations.begin(), operations.end()),
              (std::vector<User_operation_info*>{&a}));
    EXPECT_NE(ids.look_up(2), nullptr) << "a record removed by place keeps its id";
    EXPECT_EQ(remove_collected_operation(&c, operations, ids), -1);
    EXPECT_EQ(ids.look_up(3), nullptr);
    EXPECT_TRUE(is_group_or_submenu_kind(0) && is_group_or_submenu_kind(30) && !is_group_or_submenu_kind(1));
}

TEST_F(Operation_menus, RunningAnOperationAndThePhaseVariable) {
    set_operation_phase(m_doc, 3);
    EXPECT_EQ(kernel::script::to_long(interpreter().GetValue("uoPhase")), 3);
    set_operation_phase(m_doc);
    EXPECT_EQ(kernel::script::to_long(interpreter().GetValue("uoPhase")), 0);

    // "Mark as complete" of the default repository, run on the activity.
    qItem* complete =
        m_operation->GetQAllItemCollection()->find_item([](qItem* op) { return op->getQLong("Id") == 1001; });
    ASSERT_NE(complete, nullptr);
    EXPECT_EQ(execute_operation(SOperInfo(read_operation_record(complete), m_dig, 0)), 1);
    EXPECT_EQ(m_dig->getQLong("Progress"), 100);
}

} // namespace
