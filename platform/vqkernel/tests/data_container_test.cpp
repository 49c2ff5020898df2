#include "kernel_fixture.h"

#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/item_move_message.h"

#include <functional>
#include <thread>
#include <vector>

namespace {

// A container that records what the move-message pass hands it.
class Recording_container : public Tree_data_container {
public:
    void data_changed(Container_info* info, Item_move_message* messages) override {
        ++calls;
        last_info = info;
        kinds.clear();
        for (Item_move_message* m = messages; m; m = m->next)
            kinds.push_back(m->kind);
        if (on_changed)
            on_changed();
    }
    int calls = 0;
    Container_info* last_info = nullptr;
    std::vector<int> kinds;
    std::function<void()> on_changed;
};

class Move_messages : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        a = new_activity("A", 1);
        b = new_activity("B", 2);
        container = std::make_unique<Recording_container>();
        info =
            container->register_auto_collector_container(0, activity, nullptr, activity, nullptr, {duration});
    }
    void TearDown() override {
        container.reset();
        Kernel_fixture::TearDown();
    }

    std::vector<int> pending_kinds(Container_info* c = nullptr) {
        std::vector<int> out;
        Container_info* which = c ? c : info;
        for (Item_move_message* m =
                 Item_move_messages::has_incomming_move_messages(which, thread->get_thread_number());
             m; m = m->next)
            out.push_back(m->kind);
        return out;
    }

    qItem* a = nullptr;
    qItem* b = nullptr;
    std::unique_ptr<Recording_container> container;
    Container_info* info = nullptr;
};

TEST_F(Move_messages, EachChangeQueuesItsKind) {
    struct Case {
        const char* name;
        std::function<void(Move_messages&)> change;
        std::vector<int> kinds;
    };
    const Case cases[] = {
        {"creation: new item",
         [](Move_messages& f) { qEngine_resources::instance().create_item(f.thread, f.activity); },
         {Item_move_message::kind_new_item}},
        {"deletion: deleted item",
         [](Move_messages& f) { qEngine_resources::instance().delete_item(f.thread, f.a); },
         {Item_move_message::kind_deleted_item}},
        {"monitored field: kind 1",
         [](Move_messages& f) { f.a->set_property(f.thread, f.duration, variant(9L)); },
         {Item_move_message::kind_monitored_field_changed}},
        {"other field: some item changed",
         [](Move_messages& f) { f.a->set_property(f.thread, f.name, variant("Z")); },
         {Item_move_message::kind_some_item_changed}},
        {"item of another type: nothing",
         [](Move_messages& f) { qEngine_resources::instance().create_item(f.thread, f.step); },
         {}},
        {"ordering fields ignored: monitored field as kind 4",
         [](Move_messages& f) {
             f.container->ignore_ordering_fields_changes();
             f.a->set_property(f.thread, f.duration, variant(3L));
         },
         {Item_move_message::kind_some_item_changed}},
        {"changes kept in order",
         [](Move_messages& f) {
             f.b->set_property(f.thread, f.name, variant("Y"));
             f.a->set_property(f.thread, f.duration, variant(4L));
             qEngine_resources::instance().delete_item(f.thread, f.b);
         },
         {Item_move_message::kind_some_item_changed, Item_move_message::kind_monitored_field_changed,
          Item_move_message::kind_deleted_item}},
        {"undo of a deletion: the item is new again",
         [](Move_messages& f) {
             f.thread->commit_transaction();
             qEngine_resources::instance().delete_item(f.thread, f.a);
             f.thread->commit_transaction();
             Item_move_messages::has_incomming_move_messages(f.info, f.thread->get_thread_number());
             Item_move_messages::forget_messages(f.info, f.thread->get_thread_number());
             f.thread->undo();
         },
         {Item_move_message::kind_new_item}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.change(*this);
        EXPECT_EQ(pending_kinds(), c.kinds);
    }
}

TEST_F(Move_messages, MessageNamesItsItemByHandleAndProperty) {
    a->set_property(thread, duration, variant(7L));
    Item_move_message* m = Item_move_messages::has_incomming_move_messages(info, thread->get_thread_number());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->item.get(), a);
    EXPECT_EQ(qItem::from_handle(m->value), a);
    EXPECT_EQ(m->property, duration);
    EXPECT_EQ(Item_move_message::find_kind(m, Item_move_message::kind_monitored_field_changed), m->value);
    EXPECT_EQ(Item_move_message::find_kind(m, Item_move_message::kind_new_item), 0u);
    m->consumed = 1;
    EXPECT_EQ(Item_move_message::find_kind(m, Item_move_message::kind_monitored_field_changed), 0u);
    EXPECT_STREQ(Item_move_message::kind_text(Item_move_message::kind_deleted_item), "Del item");
}

TEST_F(Move_messages, DeletedItemStaysReadableUntilTheMessagesAreForgotten) {
    qItem* c = new_activity("C", 5);
    qItemPtr watch(c);
    qEngine_resources::instance().delete_item(thread, c);
    thread->clear_undo_history(); // only the message still holds it, besides `watch`
    Item_move_message* m = Item_move_messages::has_incomming_move_messages(info, thread->get_thread_number());
    ASSERT_NE(m, nullptr);
    EXPECT_GE(c->get_ref_count(), 2);
    const long before = c->get_ref_count();
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    EXPECT_LT(c->get_ref_count(), before);
}

TEST_F(Move_messages, ChainHandedOutStaysFixedAndLaterChangesWaitForTheNextPass) {
    a->set_property(thread, name, variant("1"));
    const std::uint16_t no = thread->get_thread_number();
    Item_move_message* head = Item_move_messages::has_incomming_move_messages(info, no);
    ASSERT_NE(head, nullptr);
    a->set_property(thread, name, variant("2")); // during the pass
    EXPECT_EQ(Item_move_messages::has_incomming_move_messages(info, no), head);
    EXPECT_EQ(head->next, nullptr);
    Item_move_messages::forget_messages(info, no);
    EXPECT_EQ(Item_move_messages::pending_count(info, no), 1u); // not lost
    EXPECT_EQ(pending_kinds(), std::vector<int>{Item_move_message::kind_some_item_changed});
}

TEST_F(Move_messages, MessagesQueueOnlyForTheRegisteringThread) {
    qThread* other = Qarta_server::instance().allocate_qthread("other", 2);
    EXPECT_EQ(info->get_thread_number(), thread->get_thread_number());
    a->set_property(thread, name, variant("x"));
    EXPECT_EQ(Item_move_messages::has_incomming_move_messages(info, other->get_thread_number()), nullptr);
    EXPECT_EQ(Item_move_messages::deliver(other->get_thread_number()), 0);
    EXPECT_EQ(container->calls, 0);
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 1);
    EXPECT_EQ(container->calls, 1);
    EXPECT_EQ(container->last_info, info);
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 0); // forgotten
    Qarta_server::instance().free_qthread(other);
}

TEST_F(Move_messages, PassEndsTheIgnoredOrderingAndSkipsInactiveContainers) {
    container->ignore_ordering_fields_changes();
    a->set_property(thread, duration, variant(11L));
    Item_move_messages::deliver(thread->get_thread_number());
    EXPECT_EQ(container->kinds, std::vector<int>{Item_move_message::kind_some_item_changed});
    EXPECT_FALSE(container->ignores_ordering_fields_changes());
    a->set_property(thread, duration, variant(12L));
    Item_move_messages::deliver(thread->get_thread_number());
    EXPECT_EQ(container->kinds, std::vector<int>{Item_move_message::kind_monitored_field_changed});

    info->flags |= Container_info::flag_excluded; // excluded: the messages wait
    a->set_property(thread, duration, variant(14L));
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 0);
    EXPECT_EQ(Item_move_messages::pending_count(info, thread->get_thread_number()), 1u);
    info->flags &= ~std::uint32_t{Container_info::flag_excluded};
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 1);

    info->state = -1; // inactive: nothing queued, nothing delivered
    a->set_property(thread, duration, variant(13L));
    EXPECT_EQ(Item_move_messages::pending_count(info, thread->get_thread_number()), 0u);
}

TEST_F(Move_messages, ContainersUnregisteredDuringThePassAreNotCalledAndFreeTheirMessages) {
    Recording_container second;
    Container_info* second_info = second.register_type_container(activity, {});
    a->set_property(thread, name, variant("q"));
    // The first container drops the second one while it is told.
    container->on_changed = [&] { second.unregister_container(second_info); };
    EXPECT_EQ(Item_move_messages::deliver(thread->get_thread_number()), 1);
    EXPECT_EQ(second.calls, 0);
    EXPECT_TRUE(second.containers().empty());

    // Re-registering replaces the collector's container.
    const std::size_t before = Containers_index::count();
    container->register_auto_collector_container(0, activity, nullptr, activity, nullptr, {name});
    EXPECT_EQ(Containers_index::count(), before);
    container.reset(); // with messages pending
    a->set_property(thread, name, variant("r"));
    EXPECT_EQ(Containers_index::count(), before - 1);
}

TEST_F(Move_messages, ChildContainersHangUnderTheirMaster) {
    Container_info* child = container->register_qcollection_container(a->get_collection(steps), true, info);
    Container_info* child2 = container->register_type_container(step, {}, 7, info);
    EXPECT_EQ(info->first_child, child);
    EXPECT_EQ(child->next_sibling, child2);
    EXPECT_EQ(child2->get_master_container(), info);
    EXPECT_EQ(info->get_master_container(), info);
    EXPECT_EQ(child2->get_id(), 7);
    qItem* s = qEngine_resources::instance().create_item(thread, step);
    a->get_collection(steps)->add_element(thread, s);
    EXPECT_EQ(pending_kinds(child), std::vector<int>{Item_move_message::kind_some_item_changed});
    EXPECT_EQ(pending_kinds(child2), std::vector<int>{Item_move_message::kind_new_item});
    container->unregister_container(info); // children first
    EXPECT_TRUE(container->containers().empty());
}

TEST_F(Move_messages, AssociationContainersFollowTheMembersElementsAndReplaceTheirLikes) {
    qType* shape = qEngine_resources::instance().create_type(0x40400230, "Shape_gr");
    const int member = shape->add_collection("Activity", activity_code);
    const int label = shape->add_property("Label", variant::vt_string);
    Extra_fields_info extra(0);
    extra.add_field("Duration");
    extra.add_field("NoSuchField");
    Recording_container chart;
    Container_info* first = chart.register_association_container(shape, static_cast<std::uint16_t>(member),
                                                                 shape->GetTypeQItem(), 0xFFFF, &extra);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->monitored_fields, std::vector<int>{duration});
    EXPECT_EQ(first->get_id(), 0xFFFF);
    // The same owner and id again: replaced; another id: added.
    chart.register_association_container(shape, static_cast<std::uint16_t>(member), shape->GetTypeQItem(),
                                         0xFFFF, &extra);
    Container_info* second = chart.register_association_container(shape, static_cast<std::uint16_t>(member),
                                                                  shape->GetTypeQItem(), 0xFFFE, &extra);
    EXPECT_EQ(chart.containers().size(), 2u);
    a->set_property(thread, duration, variant(21L));
    EXPECT_EQ(pending_kinds(second), std::vector<int>{Item_move_message::kind_monitored_field_changed});
    EXPECT_EQ(
        chart.register_association_container(shape, static_cast<std::uint16_t>(label), nullptr, 1, &extra),
        nullptr); // a property, not a collection
    // A reference follows the items of the type it is named after; one named after no type, nothing.
    qType* figure = qEngine_resources::instance().create_type(0x40400231, "Figure");
    const int ref = figure->add_property("Activity", variant::vt_item);
    const int stray = figure->add_property("Nowhere", variant::vt_item);
    Container_info* by_ref = chart.register_association_container(figure, static_cast<std::uint16_t>(ref),
                                                                  shape->GetTypeQItem(), 0xFFFD, &extra);
    ASSERT_NE(by_ref, nullptr);
    EXPECT_EQ(by_ref->monitored_fields, std::vector<int>{duration});
    EXPECT_EQ(
        chart.register_association_container(figure, static_cast<std::uint16_t>(stray), nullptr, 2, &extra),
        nullptr);
    b->set_property(thread, duration, variant(5L));
    EXPECT_EQ(pending_kinds(by_ref), std::vector<int>{Item_move_message::kind_monitored_field_changed});
}

TEST_F(Move_messages, ChangesFromSeveralKernelThreadsAreAllQueued) {
    constexpr int writers = 4, changes = 500;
    std::vector<qItem*> items;
    for (int i = 0; i < writers; ++i)
        items.push_back(new_activity("w", i));
    Item_move_messages::has_incomming_move_messages(info, thread->get_thread_number());
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    std::vector<std::thread> pool;
    for (int w = 0; w < writers; ++w) {
        pool.emplace_back([&, w] {
            qThread* mine = Qarta_server::instance().allocate_qthread("writer", 2);
            Qarta_server::set_current_calling_thread(mine);
            for (int i = 0; i < changes; ++i)
                items[static_cast<std::size_t>(w)]->set_property(mine, duration,
                                                                 variant(static_cast<long>(i)));
            mine->commit_transaction();
            Qarta_server::set_current_calling_thread(nullptr);
            Qarta_server::instance().free_qthread(mine);
        });
    }
    for (auto& t : pool)
        t.join();
    EXPECT_EQ(Item_move_messages::pending_count(info, thread->get_thread_number()),
              static_cast<std::size_t>(writers * changes));
}

} // namespace
