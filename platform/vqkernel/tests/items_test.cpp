#include "kernel_fixture.h"
#include "vqkernel/kernel_handles_detail.h"
#include "vqkernel/kernel_internal.h"
#include "vqkernel/qItemLivePtr.h"

#include "vqkernel/item_reference_reader.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "vqcore/vq_exception.h"

#include "qvm_os/address_sanitizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <malloc.h>
#include <random>
#include <thread>

#include <sys/mman.h>
#include <unistd.h>

TEST(Types, ClassBitsOfTypeCodes) {
    struct Case {
        std::uint32_t code;
        std::uint32_t type_class;
        bool repository, script, collection;
    } cases[] = {
        {0x40C00369, 0x000000, false, false, false}, // class bits are 0x3C0000 only
        {0x400C0010, 0x0C0000, false, true, false},  {0x40080201, 0x080000, true, false, false},
        {0x80080201, 0x080000, true, false, true},   {0x803C0000, 0x3C0000, false, false, true},
    };
    for (const auto& c : cases) {
        qType t(c.code, "T");
        EXPECT_EQ(t.type_class(), c.type_class) << std::hex << c.code;
        EXPECT_EQ(t.is_repository_class(), c.repository) << std::hex << c.code;
        EXPECT_EQ(t.is_script_class(), c.script) << std::hex << c.code;
        EXPECT_EQ(t.is_collection_type(), c.collection) << std::hex << c.code;
    }
}

TEST_F(Kernel_fixture, MembersAndLookups) {
    struct Case {
        const char* name;
        int kind;
        bool property_no;
    } cases[] = {
        {"Name", member_property, true},    {"DURATION", member_property, true},
        {"steps", member_collection, true}, {"Shift", member_operation, false},
        {"Nothing", member_none, false},    {"Nam", member_none, false},
        {"Names", member_none, false},      {"N`me", member_none, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(activity->Lookup(c.name), c.kind) << c.name;
        EXPECT_EQ(activity->get_property_no(c.name) >= 0, c.property_no) << c.name;
    }
    // Same name, other kind: refused; same name and kind: the same number.
    EXPECT_EQ(activity->add_operation("name", "x"), -1);
    EXPECT_EQ(activity->add_property("NAME", variant::vt_string), name);
    auto& engine = qEngine_resources::instance();
    EXPECT_EQ(engine.get_qtype("activity"), activity);
    EXPECT_EQ(engine.get_qtype(activity_code), activity);
    EXPECT_EQ(engine.create_type(activity_code, "Other"), nullptr);
    EXPECT_EQ(engine.create_type(0x1234, "ACTIVITY"), nullptr);
    // The type's own item is instance 0 and is not one of its items.
    qItem* own = activity->GetTypeQItem();
    EXPECT_EQ(own->get_id_lo(), 0u);
    EXPECT_EQ(engine.get_qitem(activity_code, 0), own);
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), 0);
}

TEST_F(Kernel_fixture, PropertiesTakeTheirTypeOrRefuse) {
    qItem* a = new_activity("Dig", 3);
    EXPECT_TRUE(a->set_property(thread, duration, variant("12")));
    EXPECT_EQ(a->get_property(duration).GetType(), variant::vt_long);
    EXPECT_EQ(a->get_property_i32(thread, duration), 12);
    EXPECT_TRUE(a->set_property(thread, cost, variant(5)));
    EXPECT_EQ(a->get_property_num(thread, cost).GetRaw(), 500);
    // An item is no number: error 50 and the old value stays, with nothing journaled.
    const auto before = thread->open_changes();
    try {
        a->set_property(thread, duration, variant(a));
        ADD_FAILURE() << "no error";
    } catch (const vq_exception& e) {
        EXPECT_EQ(e.code(), 50);
    }
    EXPECT_EQ(a->get_property_i32(thread, duration), 12);
    EXPECT_EQ(thread->open_changes(), before);
    // Not a property: an operation or a number out of range.
    EXPECT_FALSE(a->set_property(thread, activity->get_member_no("Shift"), variant(1)));
    EXPECT_FALSE(a->set_property(thread, 99, variant(1)));
    EXPECT_TRUE(a->get_property(99).IsEmpty());
    EXPECT_TRUE(a->setQString("Name", "Pour"));
    EXPECT_EQ(a->getQString("name").str(), "Pour");
    EXPECT_EQ(a->GetDisplayText().str(), "Pour");
}

TEST_F(Kernel_fixture, RollbackTakesBackEveryKindOfChange) {
    qItem* kept = new_activity("Kept", 1);
    qCollection* kept_steps = kept->get_collection(steps);
    qItem* s1 = kept_steps->CreateNewElement(thread);
    s1->set_property(thread, step_name, variant("s1"));
    thread->commit_transaction();
    const auto ids_before = qEngine_resources::instance().item_count();

    qItem* extra = new_activity("Extra", 2);
    const auto extra_lo = extra->get_id_lo();
    kept->set_property(thread, name, variant("Renamed"));
    kept_steps->CreateNewElement(thread);
    kept_steps->DeleteElement(thread, s1);
    thread->rollback_transaction();

    EXPECT_FALSE(thread->has_open_transaction());
    EXPECT_EQ(qEngine_resources::instance().get_qitem(activity_code, extra_lo), nullptr);
    EXPECT_EQ(kept->getQString("Name").str(), "Kept");
    ASSERT_EQ(kept_steps->GetElementsNo(), 1);
    EXPECT_EQ(kept_steps->GetAt(0), s1);
    EXPECT_FALSE(s1->is_deleted());
    EXPECT_EQ(s1->getQString("Name").str(), "s1");
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), 1);
    EXPECT_EQ(qEngine_resources::instance().item_count(), ids_before);
}

TEST_F(Kernel_fixture, UndoAndRedoWalkCommittedSteps) {
    // Each step and the observable state after it: (items alive, name of the first item).
    qItem* first = new_activity("A", 1);
    thread->commit_transaction();
    new_activity("B", 2);
    thread->commit_transaction();
    first->set_property(thread, name, variant("A2"));
    thread->commit_transaction();
    qEngine_resources::instance().delete_item(thread, first);
    thread->commit_transaction();

    qCollection* all = activity->GetQAllItemCollection();
    struct State {
        int items;
        const char* first_name;
        bool first_deleted;
    };
    const State after_step[] = {{1, "A", false}, {2, "A", false}, {2, "A2", false}, {1, "A2", true}};
    const auto check = [&](const State& s, const char* when) {
        EXPECT_EQ(all->GetElementsNo(), s.items) << when;
        EXPECT_EQ(first->getQString("Name").str(), s.first_name) << when;
        EXPECT_EQ(first->is_deleted(), s.first_deleted) << when;
        EXPECT_EQ(qEngine_resources::instance().get_qitem(activity_code, first->get_id_lo()) == nullptr,
                  s.first_deleted)
            << when;
    };
    check(after_step[3], "start");
    for (int i = 2; i >= 0; --i) {
        ASSERT_TRUE(thread->undo());
        check(after_step[i], "undo");
    }
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(all->GetElementsNo(), 0);
    EXPECT_FALSE(thread->undo());
    ASSERT_TRUE(thread->redo());
    check(after_step[0], "redo");
    // Undo restores the deleted item at its old position.
    while (thread->redo()) {
    }
    check(after_step[3], "all redone");
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(all->GetAt(0), first);
    // A new change drops the redo list.
    new_activity("C", 3);
    EXPECT_FALSE(thread->redo());
    EXPECT_EQ(thread->redo_steps(), 0u);
}

TEST_F(Kernel_fixture, ATrackingStepMakesOneUndoStepWhenItsOutermostEnds) {
    const std::size_t steps = thread->undo_steps();
    thread->add_end_tracking_step(false);
    EXPECT_EQ(thread->tracking_depth(), 0) << "an end without a begin does nothing";
    thread->add_begin_tracking_step(false);
    new_activity("A", 1);
    thread->add_begin_tracking_step(false);
    new_activity("B", 2);
    thread->add_end_tracking_step(false);
    EXPECT_EQ(thread->undo_steps(), steps) << "an inner step closes nothing";
    thread->add_end_tracking_step(false);
    EXPECT_EQ(thread->undo_steps(), steps + 1);
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), 2);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(activity->GetQAllItemCollection()->GetElementsNo(), 0) << "both went in one step";
}

// Values given to an item in the step that made it are not journaled one by one; undo, redo and a
// rollback to a mark taken after the creation must still give back every value.
TEST_F(Kernel_fixture, ValuesOfNewItemsFollowUndoRedoAndMarks) {
    qItem* a = new_activity("Fresh", 4);
    a->set_property(thread, name, variant("Renamed"));
    const std::size_t mark = thread->open_changes();
    a->set_property(thread, duration, variant(9L));
    thread->rollback_to(mark);
    EXPECT_EQ(a->get_property_i32(thread, duration), 4) << "a change after the mark is taken back";
    EXPECT_EQ(a->get_property_str(thread, name), vq_string("Renamed"));
    thread->commit_transaction();
    a->set_property(thread, duration, variant(7L)); // a later step changes the kept item
    thread->commit_transaction();

    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(a->get_property_i32(thread, duration), 4);
    ASSERT_TRUE(thread->undo());
    EXPECT_TRUE(a->is_deleted());
    ASSERT_TRUE(thread->redo());
    EXPECT_FALSE(a->is_deleted());
    EXPECT_EQ(a->get_property_str(thread, name), vq_string("Renamed"));
    EXPECT_EQ(a->get_property_i32(thread, duration), 4);
    ASSERT_TRUE(thread->redo());
    EXPECT_EQ(a->get_property_i32(thread, duration), 7);
}

// A script loop writing members of an item over and over in one transaction journals each member
// once, with the value it had before: undo gives the values from before the loop back, redo the last
// ones, whatever kind of value came between.
TEST_F(Kernel_fixture, AScriptLoopWritingOneMemberJournalsItOnce) {
    qItem* a = new_activity("A", 1);
    a->set_property(thread, cost, variant(vq_number::FromRaw(125)));
    a->set_property(thread, any, variant("before"));
    thread->commit_transaction();
    kernel::script::Script_machine machine(std::make_shared<kernel::script::Script_namespace>());
    const auto self = kernel::script::Value::from_object(kernel::binding::item_object(a));
    Qvm_expression("dim i\nfor i = 1 to 5000\n  self.Duration = i\n  self.Anything = i\n"
                   "  self.Anything = \"t\" & i\n  self.Cost = i / 4\nnext")
        .execute(machine, self);
    EXPECT_EQ(thread->open_changes(), 3u) << "one record per member written";
    thread->commit_transaction();
    const auto check = [&](long days, const char* anything, double money, const char* when) {
        EXPECT_EQ(a->get_property_i32(thread, duration), days) << when;
        EXPECT_EQ(a->get_property(any).ToString().str(), anything) << when;
        EXPECT_DOUBLE_EQ(a->get_property_num(thread, cost).GetDouble(), money) << when;
    };
    check(5000, "t5000", 1250, "after the loop");
    ASSERT_TRUE(thread->undo());
    check(1, "before", 1.25, "undone");
    ASSERT_TRUE(thread->redo());
    check(5000, "t5000", 1250, "redone");
    ASSERT_TRUE(thread->undo());
    check(1, "before", 1.25, "undone again");
}

// Writes of one member are journaled once per span of the open transaction: a mark starts a new span,
// so a rollback to it gives back the value at the mark. Nested tracking steps, a member written after
// its item went into a collection, and writes while journaling is off keep undo and redo exact.
TEST_F(Kernel_fixture, RepeatedWritesUndoAndRedoAsTheirStepsAndMarksSay) {
    qItem* a = new_activity("A", 1);
    qItem* s = qEngine_resources::instance().create_item(thread, step);
    s->set_property(thread, step_name, variant("s"));
    thread->commit_transaction();
    qCollection* list = a->get_collection(steps);
    const auto days = [&] { return a->get_property_i32(thread, duration); };
    struct Case {
        const char* what;
        std::function<void()> run; // changes A's duration from 1 in one undo step
        long after;                // A's duration then
    };
    const Case cases[] = {
        {"a rollback to a mark in between",
         [&] {
             a->set_property(thread, duration, variant(2L));
             a->set_property(thread, duration, variant(3L));
             const std::size_t mark = thread->open_changes();
             a->set_property(thread, duration, variant(4L));
             a->set_property(thread, duration, variant(5L));
             thread->rollback_to(mark);
             EXPECT_EQ(days(), 3) << "the value at the mark";
             a->set_property(thread, duration, variant(6L));
             thread->commit_transaction();
         },
         6},
        {"nested tracking steps",
         [&] {
             thread->add_begin_tracking_step(false);
             a->set_property(thread, duration, variant(2L));
             thread->add_begin_tracking_step(false);
             a->set_property(thread, duration, variant(3L));
             thread->add_end_tracking_step(false);
             a->set_property(thread, duration, variant(4L));
             thread->add_end_tracking_step(false);
         },
         4},
        {"an element inserted, then written",
         [&] {
             list->add_element(thread, s, -1);
             s->set_property(thread, step_name, variant("s1"));
             a->set_property(thread, duration, variant(2L));
             s->set_property(thread, step_name, variant("s2"));
             a->set_property(thread, duration, variant(3L));
             thread->commit_transaction();
         },
         3},
        {"journaling off between",
         [&] {
             a->set_property(thread, duration, variant(2L));
             thread->set_journaling(false);
             a->set_property(thread, duration, variant(8L));
             thread->set_journaling(true);
             a->set_property(thread, duration, variant(9L));
             a->set_property(thread, duration, variant(10L));
             thread->commit_transaction();
         },
         10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t steps_before = thread->undo_steps();
        c.run();
        ASSERT_EQ(thread->undo_steps(), steps_before + 1);
        EXPECT_EQ(days(), c.after);
        ASSERT_TRUE(thread->undo());
        EXPECT_EQ(days(), 1);
        EXPECT_EQ(list->GetElementsNo(), 0);
        EXPECT_EQ(s->getQString("Name").str(), "s");
        ASSERT_TRUE(thread->redo());
        EXPECT_EQ(days(), c.after);
        ASSERT_TRUE(thread->undo());
        thread->clear_undo_history();
    }
}

TEST_F(Kernel_fixture, UndoListenersAreToldAndMayLeave) {
    struct Listener : Undo_listener {
        qThread* t = nullptr;
        int undos = 0, redos = 0;
        bool leave = false;
        void on_undo() override {
            ++undos;
            if (leave)
                t->remove_undo_listener(this);
        }
        void on_redo() override { ++redos; }
    } a, b;
    a.t = b.t = thread;
    a.leave = true;
    thread->add_undo_listener(&a);
    thread->add_undo_listener(&b);
    thread->add_undo_listener(&b);
    thread->notify_undo_listeners(false);
    thread->notify_undo_listeners(false);
    thread->notify_undo_listeners(true);
    EXPECT_EQ(a.undos, 1);
    EXPECT_EQ(b.undos, 2);
    EXPECT_EQ(b.redos, 1);
    thread->remove_undo_listener(&b);
}

TEST_F(Kernel_fixture, LastReferenceFreesTheItemAndStalesItsHandle) {
    qItem* a = new_activity("A", 1);
    const auto h = a->get_handle();
    EXPECT_EQ(qItem::from_handle(h), a);
    variant holder(a); // a script value keeps the item
    qEngine_resources::instance().delete_item(thread, a);
    thread->commit_transaction();
    thread->clear_undo_history(); // the journal lets go
    EXPECT_EQ(qItem::from_handle(h), a) << "still held by the variant";
    EXPECT_TRUE(a->is_deleted());
    EXPECT_EQ(a->get_ref_count(), 1);
    holder = variant();
    EXPECT_EQ(qItem::from_handle(h), nullptr);
}

// A value naming an item takes half a cell and holds the item's reference: a deleted item stays while
// a value names it, and goes once that value goes, whichever way it goes.
TEST_F(Kernel_fixture, AValueNamingAnItemHoldsItInHalfACellUntilTheValueGoes) {
    auto& engine = qEngine_resources::instance();
    enum class Gone { cleared, number_in_place, other_item, holder_deleted, write_undone };
    for (const Gone way :
         {Gone::cleared, Gone::number_in_place, Gone::other_item, Gone::holder_deleted, Gone::write_undone}) {
        const auto label = "way " + std::to_string(static_cast<int>(way));
        qItem* holder = new_activity("Holder", 3);
        qItem* target = new_activity("Target", 4);
        qItem* other = new_activity("Other", 5);
        const auto h = target->get_handle();
        thread->commit_transaction();
        ASSERT_TRUE(holder->set_property(thread, any, variant(target)));
        thread->commit_transaction();
        EXPECT_EQ(holder->get_property_item(thread, any), target) << label;
        std::uint32_t word = 0;
        std::uint64_t payload = 0;
        EXPECT_FALSE(holder->plain_cell(any, word, payload, false)) << label << ": no plain value";
        engine.delete_item(thread, target);
        thread->commit_transaction();
        if (way != Gone::write_undone)
            thread->clear_undo_history();
        EXPECT_EQ(qItem::from_handle(h), target) << label << ": named by the holder";
        switch (way) {
        case Gone::cleared:
            ASSERT_TRUE(holder->set_property(thread, any, variant()));
            break;
        case Gone::number_in_place:
            ASSERT_TRUE(holder->set_plain_property(thread, any, variant::vt_long, 7));
            EXPECT_EQ(holder->get_property(any).GetLong(), 7) << label;
            break;
        case Gone::other_item:
            ASSERT_TRUE(holder->set_property(thread, any, variant(other)));
            EXPECT_EQ(holder->get_property_item(thread, any), other) << label;
            break;
        case Gone::holder_deleted:
            engine.delete_item(thread, holder);
            break;
        case Gone::write_undone:
            ASSERT_TRUE(thread->undo()); // the delete
            ASSERT_TRUE(thread->undo()); // the write
            EXPECT_TRUE(holder->get_property(any).IsEmpty()) << label;
            engine.delete_item(thread, target);
            break;
        }
        thread->commit_transaction();
        thread->clear_undo_history();
        EXPECT_EQ(qItem::from_handle(h), nullptr) << label << ": the value let the item go";
    }
    // Alone on an item of a type of its own, a plain item value takes one half cell; a flagged one two.
    qType* refs = engine.create_type(0x40400229, "Refs");
    const int ref = refs->add_property("Ref");
    qItem* const named = new_activity("Named", 1);
    variant flagged(named);
    flagged.SetFlag(variant::flag_readonly);
    for (const auto& [value, units] : {std::pair{variant(named), 1u}, std::pair{flagged, 2u}}) {
        qItem* alone = engine.create_item(thread, refs);
        ASSERT_TRUE(alone->set_property(thread, ref, value));
        EXPECT_EQ(refs->value_room(), units);
        EXPECT_EQ(alone->get_property_item(thread, ref), named);
        EXPECT_EQ(alone->get_property(ref).GetFlags(), value.GetFlags());
        engine.delete_item(thread, alone);
    }
    thread->commit_transaction();
    // Items in many segments each name the one made before: each reads back its own.
    qItem::reserve(3000);
    std::vector<qItem*> chain{new_activity("First", 0)};
    for (int i = 1; i < 6000; ++i) {
        chain.push_back(new_activity("Link", i));
        ASSERT_TRUE(chain.back()->set_property(thread, any, variant(chain[chain.size() - 2])));
    }
    thread->commit_transaction();
    for (std::size_t i = 1; i < chain.size(); ++i)
        ASSERT_EQ(chain[i]->get_property_item(thread, any), chain[i - 1]) << i;
}

// Each kernel thread keeps its own data beside an item: made on first use, seen by that thread only,
// and gone with the item.
TEST_F(Kernel_fixture, AnItemKeepsEachThreadsMarkApart) {
    qItem* a = new_activity("A", 1);
    qThread other("other", 2, static_cast<std::uint16_t>(thread->get_thread_number() + 1));
    EXPECT_EQ(a->peek_item_thread_data(thread), nullptr) << "nothing before first use";
    a->get_item_thread_data(thread).mark = qItem::Item_thread_data::mark_focus;
    ASSERT_NE(a->peek_item_thread_data(thread), nullptr);
    EXPECT_EQ(a->peek_item_thread_data(thread)->mark, qItem::Item_thread_data::mark_focus);
    EXPECT_EQ(a->peek_item_thread_data(&other), nullptr) << "another thread sees none of it";
    EXPECT_EQ(a->get_item_thread_data(&other).mark, qItem::Item_thread_data::mark_none);
    EXPECT_EQ(&a->get_item_thread_data(thread), a->peek_item_thread_data(thread)) << "made once";
    // Other items' data come and go without moving this item's.
    const qItem::Item_thread_data* kept = a->peek_item_thread_data(thread);
    std::vector<qItem*> more;
    more.reserve(64);
    for (int i = 0; i < 64; ++i) {
        more.push_back(new_activity("M", 10 + i));
        more.back()->get_item_thread_data(thread).mark = qItem::Item_thread_data::mark_focus;
    }
    EXPECT_EQ(a->peek_item_thread_data(thread), kept);
    EXPECT_EQ(kept->mark, qItem::Item_thread_data::mark_focus);
    // Gone with the item: an item made in its place starts with none.
    qItem* const gone = more.back();
    qEngine_resources::instance().delete_item(thread, gone);
    thread->commit_transaction();
    thread->clear_undo_history(); // the journal lets go: the item is freed
    qItem* const next = new_activity("N", 100);
    EXPECT_EQ(next->peek_item_thread_data(thread), nullptr)
        << (next == gone ? "the freed item's mark came back" : "a new item has a mark");
    EXPECT_EQ(a->peek_item_thread_data(thread), kept);
}

// A live reference never keeps its item: it reads null while the item is deleted (and again the item
// when an undo brings it back), and once the item is freed; its copies read the same.
TEST_F(Kernel_fixture, ALiveReferenceReadsNullOnceItsItemWent) {
    qItem* a = new_activity("A", 1);
    thread->commit_transaction();
    const long refs = a->get_ref_count();
    qItemLivePtr live(a);
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is what is tested
    const qItemLivePtr copy = live;
    EXPECT_EQ(a->get_ref_count(), refs) << "a live reference holds no count";
    EXPECT_EQ(copy.get(), a);
    qEngine_resources::instance().delete_item(thread, a);
    thread->commit_transaction();
    EXPECT_EQ(live.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(copy.get(), a) << "the undo brought it back";
    qEngine_resources::instance().delete_item(thread, a);
    thread->commit_transaction();
    thread->clear_undo_history(); // the journal lets go: the item is freed
    EXPECT_EQ(live.get(), nullptr);
    EXPECT_FALSE(copy);
}

// An item's weak handles (h_ptr) share one record, kept beside the items; made for an item in any
// state of its extra part, they leave its listings, owner, collections and kernel handle as they were,
// read the item while it lives (deleted or not), and null once it is freed, wherever they are held;
// the record goes with the last handle, and an item made later in the freed item's place has none.
TEST_F(Kernel_fixture, AnItemsHandlesReadNullOnceItGoesWhereverTheyAreHeld) {
    enum class Start { plain, kernel_handle_first, owns_a_collection, listed_twice };
    enum class End {
        deleted_undone_then_freed,
        freed_while_another_thread_holds_one,
        last_let_go_on_another_thread_then_closed,
        outlives_the_close
    };
    struct Case {
        const char* what;
        Start start;
        End end;
    } cases[] = {
        {"a plain item, deleted, undone, then freed", Start::plain, End::deleted_undone_then_freed},
        {"an item asked its kernel handle first, freed while another thread holds a handle",
         Start::kernel_handle_first, End::freed_while_another_thread_holds_one},
        {"an item owning a collection, its last handle let go on another thread, then the close",
         Start::owns_a_collection, End::last_let_go_on_another_thread_then_closed},
        {"an item listed in two collections, its handle outliving the close", Start::listed_twice,
         End::outlives_the_close},
    };
    const auto entries_in_use = [] {
        auto* cache = h_entry_cache::instance(); // made with the first record
        return cache ? cache->in_use() : 0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qItem* holder = new_activity("Holder", 1);
        qItem* other = new_activity("Other", 2);
        qItem* item = nullptr;
        kernel::handle_t kernel_handle = 0;
        std::vector<qCollection*> listed;
        qCollection* owner = nullptr;
        switch (c.start) {
        case Start::plain:
            item = new_activity("A", 3);
            break;
        case Start::kernel_handle_first:
            item = new_activity("A", 3);
            kernel_handle = item->get_handle();
            break;
        case Start::owns_a_collection:
            item = new_activity("A", 3);
            ASSERT_NE(item->get_collection(steps)->CreateNewElement(thread), nullptr);
            break;
        case Start::listed_twice:
            owner = holder->get_collection(steps);
            item = owner->CreateNewElement(thread);
            ASSERT_TRUE(other->get_collection(steps)->add_element(thread, item));
            listed = {owner, other->get_collection(steps)};
            break;
        }
        ASSERT_NE(item, nullptr);
        thread->commit_transaction();
        const long refs = item->get_ref_count();
        EXPECT_EQ(item->handle_record(), nullptr);
        const long entries = entries_in_use();

        auto held = std::make_unique<h_ptr>(item);
        h_ptr copy = *held;
        h_ptr again(item);
        EXPECT_EQ(held->get(), item);
        EXPECT_EQ(again.entry(), held->entry()) << "one record per item";
        EXPECT_EQ(item->handle_record(), held->entry());
        EXPECT_EQ(held->entry()->m_refs.get(), 3);
        EXPECT_EQ(entries_in_use(), entries + 1);
        EXPECT_EQ(item->get_ref_count(), refs) << "a handle holds no count";
        // What the item's word and extra part held is there as before.
        EXPECT_EQ(item->get_owner_collection(), owner);
        EXPECT_EQ(item->listed_in(), listed);
        if (kernel_handle != 0)
            EXPECT_EQ(item->get_handle(), kernel_handle);
        EXPECT_EQ(qItem::from_handle(item->get_handle()), item);
        if (c.start == Start::owns_a_collection)
            EXPECT_EQ(item->find_collection(steps)->GetElementsNo(), 1);

        switch (c.end) {
        case End::deleted_undone_then_freed: {
            qEngine_resources::instance().delete_item(thread, item);
            thread->commit_transaction();
            EXPECT_EQ(copy.get(), item) << "a deleted item lives on for its undo";
            ASSERT_TRUE(thread->undo());
            EXPECT_EQ(held->get(), item);
            EXPECT_FALSE(item->is_deleted());
            qEngine_resources::instance().delete_item(thread, item);
            thread->commit_transaction();
            thread->clear_undo_history(); // the journal lets go: the item is freed
            EXPECT_EQ(held->get(), nullptr);
            EXPECT_EQ(copy.get(), nullptr);
            // An item made in the freed one's place starts without a record.
            qItem* next = new_activity("Next", 4);
            EXPECT_EQ(next->handle_record(), nullptr);
            const h_ptr to_next(next);
            EXPECT_NE(to_next.entry(), held->entry());
            EXPECT_EQ(to_next.get(), next);
            break;
        }
        case End::freed_while_another_thread_holds_one: {
            std::promise<void> freed;
            std::atomic<h_target*> seen{item};
            std::thread reader([kept = *held, gone = freed.get_future(), &seen]() mutable {
                gone.wait();
                seen = kept.get();
            });
            qEngine_resources::instance().delete_item(thread, item);
            thread->commit_transaction();
            thread->clear_undo_history();
            freed.set_value();
            reader.join();
            EXPECT_EQ(seen.load(), nullptr) << "the other thread's handle reads null";
            EXPECT_EQ(held->get(), nullptr);
            break;
        }
        case End::last_let_go_on_another_thread_then_closed: {
            copy.release();
            std::thread([&] { held.reset(); }).join();
            EXPECT_EQ(item->handle_record(), again.entry());
            std::thread([&] { again.release(); }).join();
            EXPECT_EQ(item->handle_record(), nullptr) << "the record went with the last handle";
            EXPECT_EQ(entries_in_use(), entries);
            EXPECT_EQ(item->find_collection(steps)->GetElementsNo(), 1);
            const h_ptr fresh(item);
            EXPECT_EQ(fresh.get(), item);
            EXPECT_EQ(fresh.entry()->m_refs.get(), 1);
            qEngine_resources::instance().unload(0, true);
            EXPECT_EQ(fresh.get(), nullptr);
            break;
        }
        case End::outlives_the_close:
            qEngine_resources::instance().unload(0, true);
            EXPECT_EQ(held->get(), nullptr);
            EXPECT_EQ(copy.get(), nullptr);
            break;
        }
        if (c.end == End::last_let_go_on_another_thread_then_closed || c.end == End::outlives_the_close)
            make_types(); // the close took the types with it
    }
}

TEST_F(Kernel_fixture, UndoBudgetForgetsOldStepsAndFreesTheirItems) {
    // Each filler step journals one change: the values of an item made in the same step need none.
    thread->set_undo_budget(4);
    qItem* a = new_activity("A", 1);
    const auto h = a->get_handle();
    qEngine_resources::instance().delete_item(thread, a);
    thread->commit_transaction();
    for (int i = 0; i < 5; ++i) {
        new_activity("filler", i);
        thread->commit_transaction();
    }
    EXPECT_EQ(qItem::from_handle(h), nullptr);
    EXPECT_LE(thread->undo_steps(), 5u);
}

// A step of a gesture journals a few changes; kept for undo, it holds room for those alone, so that
// the history of a session grows by what it records.
TEST_F(Kernel_fixture, KeptUndoStepsHoldRoomForTheirChangesOnly) {
    if constexpr (VQ_ADDRESS_SANITIZED != 0)
        GTEST_SKIP() << "the sanitizer's allocator keeps its own counts";
    qItem* a = new_activity("A", 1);
    thread->commit_transaction();
    constexpr int steps = 200;
    const std::size_t before = mallinfo2().uordblks;
    for (int i = 0; i < steps; ++i) {
        a->set_property(thread, name, variant(i % 2 ? "odd" : "even"));
        thread->commit_transaction();
    }
    const double per_step = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / steps;
    EXPECT_LT(per_step, 1024.0) << "bytes a one-change step keeps";
    ASSERT_TRUE(thread->undo());
    EXPECT_EQ(a->getQString("Name").str(), "even");
}

TEST_F(Kernel_fixture, CollectionsOwnListAndWalk) {
    qItem* a = new_activity("A", 1);
    qCollection* c = a->get_collection("Steps");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(a->get_collection("Name"), nullptr);
    qItem* s[3];
    for (auto& e : s)
        e = c->CreateNewElement(thread);
    EXPECT_EQ(s[1]->get_owner_collection(), c);
    // Listing an owned element in a second collection; deleting it removes it from both.
    qItem* b = new_activity("B", 1);
    qCollection* other = b->get_collection(steps);
    EXPECT_TRUE(other->add_element(thread, s[1]));
    EXPECT_FALSE(other->add_element(thread, a)) << "wrong element type";
    EXPECT_TRUE(c->DeleteElement(thread, s[1]));
    EXPECT_EQ(other->GetElementsNo(), 0);
    EXPECT_TRUE(s[1]->is_deleted());
    // Removing a listed element only unlists it.
    other->add_element(thread, s[0]);
    EXPECT_TRUE(other->DeleteElement(thread, s[0]));
    EXPECT_FALSE(s[0]->is_deleted());
    // Walk.
    QRead_context ctx;
    c->prepare_context(ctx);
    std::vector<qItem*> seen;
    for (qItem* e = c->read_first(ctx); e; e = c->read_next(ctx))
        seen.push_back(e);
    EXPECT_EQ(seen, (std::vector<qItem*>{s[0], s[2]}));
    // Deleting the owner deletes its elements; undo brings all back in place.
    thread->commit_transaction();
    qEngine_resources::instance().delete_item(thread, a);
    EXPECT_TRUE(s[0]->is_deleted());
    EXPECT_TRUE(s[2]->is_deleted());
    thread->rollback_transaction();
    EXPECT_FALSE(s[2]->is_deleted());
    EXPECT_EQ(c->GetAt(1), s[2]);
}

// An item's collections, made in any order, are found by their member numbers; the listing and owner
// the item had, and the handle asked after, stay with it. Deleting the item deletes what each of its
// collections owns, and the rollback brings every collection back with its elements.
TEST_F(Kernel_fixture, AnItemsCollectionsMadeInAnyOrderKeepTheirElements) {
    constexpr std::uint32_t phase_code = 0x40400223;
    qType* phase = qEngine_resources::instance().create_type(phase_code, "Phase");
    const int first = phase->add_collection("First", step_code);
    const int second = phase->add_collection("Second", step_code);
    const int third = phase->add_collection("Third", step_code);
    const int phases = phase->add_collection("Phases", phase_code);
    qItem* holder = qEngine_resources::instance().create_item(thread, phase);
    qCollection* held = holder->get_collection(phases);
    ASSERT_NE(held, nullptr);
    const std::vector<int> orders[] = {
        {first}, {second, first}, {third, first, second}, {first, second, third}};
    for (const std::vector<int>& order : orders) {
        qItem* p = held->CreateNewElement(thread);
        ASSERT_NE(p, nullptr);
        std::vector<qItem*> elements;
        for (int no : order) {
            qCollection* made = p->get_collection(no);
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(made->get_owner(), p);
            EXPECT_EQ(made->get_member_no(), no);
            elements.push_back(made->CreateNewElement(thread));
            if (elements.size() == 1)
                ASSERT_NE(p->get_handle(), 0u);
        }
        for (std::size_t i = 0; i < order.size(); ++i) {
            qCollection* found = p->find_collection(order[i]);
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found, p->get_collection(order[i]));
            ASSERT_EQ(found->GetElementsNo(), 1);
            EXPECT_EQ(found->GetAt(0), elements[i]);
            EXPECT_EQ(elements[i]->get_owner_collection(), found);
        }
        EXPECT_EQ(p->find_collection(phases), nullptr);
        EXPECT_EQ(qItem::from_handle(p->get_handle()), p);
        EXPECT_EQ(p->get_owner_collection(), held);
        EXPECT_EQ(p->listed_in(), std::vector<qCollection*>{held});
        thread->commit_transaction();
        qEngine_resources::instance().delete_item(thread, p);
        for (qItem* e : elements)
            EXPECT_TRUE(e->is_deleted());
        thread->rollback_transaction();
        EXPECT_FALSE(p->is_deleted());
        EXPECT_EQ(p->get_owner_collection(), held);
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_FALSE(elements[i]->is_deleted());
            ASSERT_NE(p->find_collection(order[i]), nullptr);
            EXPECT_EQ(p->find_collection(order[i])->GetAt(0), elements[i]);
        }
    }
    EXPECT_EQ(held->GetElementsNo(), 4);
}

// A collection answers its element type, member number and owner, and keeps one checked handle from
// the first asking on, wherever it lives (a type's all items, an item's first collection in the extra
// part's room, a further one from the pool); the handle resolves until the collection goes with its
// item, and a collection made later in its place starts with none.
TEST_F(Kernel_fixture, ACollectionsHandleResolvesUntilItGoesWithItsItem) {
    constexpr std::uint32_t phase_code = 0x40400224;
    qType* phase = qEngine_resources::instance().create_type(phase_code, "Phase");
    const int first = phase->add_collection("First", step_code);
    const int second = phase->add_collection("Second", activity_code);
    struct Case {
        const char* what;
        int member; // -1: the type's all items
        qType* element;
    } cases[] = {
        {"a type's all items", -1, step},
        {"an item's first collection", first, step},
        {"an item's further collection", second, activity},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qItem* owner = qEngine_resources::instance().create_item(thread, phase);
        qItem* sibling = qEngine_resources::instance().create_item(thread, phase);
        if (c.member == second)
            ASSERT_NE(owner->get_collection(first), nullptr); // takes the room first
        qCollection* made = c.member < 0 ? step->GetQAllItemCollection() : owner->get_collection(c.member);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->get_element_type(), c.element);
        EXPECT_EQ(made->get_member_no(), c.member);
        EXPECT_EQ(made->get_owner(), c.member < 0 ? nullptr : owner);
        const kernel::handle_t h = made->get_handle();
        EXPECT_NE(h, 0u);
        EXPECT_EQ(made->get_handle(), h);
        EXPECT_EQ(qCollection::from_handle(h), made);
        if (c.member >= 0) {
            // The same member of another item: its own owner and handle.
            qCollection* beside = sibling->get_collection(c.member);
            EXPECT_EQ(beside->get_element_type(), c.element);
            EXPECT_EQ(beside->get_member_no(), c.member);
            EXPECT_EQ(beside->get_owner(), sibling);
            EXPECT_NE(beside->get_handle(), h);
            EXPECT_EQ(qCollection::from_handle(beside->get_handle()), beside);
        }
        ASSERT_NE(made->CreateNewElement(thread), nullptr);
        thread->commit_transaction();
        if (c.member < 0)
            continue;
        qEngine_resources::instance().delete_item(thread, owner);
        thread->commit_transaction();
        EXPECT_EQ(qCollection::from_handle(h), made) << "a deleted item's collections live on for its undo";
        thread->clear_undo_history(); // the journal lets go: the item and its collections are freed
        EXPECT_EQ(qCollection::from_handle(h), nullptr);
        qItem* next = qEngine_resources::instance().create_item(thread, phase);
        qCollection* again = next->get_collection(c.member);
        EXPECT_EQ(qCollection::from_handle(h), nullptr);
        EXPECT_NE(again->get_handle(), h);
        EXPECT_EQ(again->get_owner(), next);
        thread->commit_transaction();
    }
}

// The collections an item's extra part owns stay in member order through inserts before, between and
// after them, and a list emptied by a removal (a refused load drops the collections made since) takes
// new ones again, whether it held one or several.
TEST_F(Kernel_fixture, OwnedCollectionsKeepTheirOrderAndTakeNewOnesOnceEmptied) {
    qItem* a = new_activity("A", 1);
    const auto make = [&](int no) { return kernel::Owned_collection(new qCollection(step, a, no), false); };
    const auto members = [](const kernel::Owned_collections& list) {
        std::vector<int> numbers;
        for (const auto& c : list)
            numbers.push_back(c->get_member_no());
        return numbers;
    };
    const auto odd = [](const kernel::Owned_collection& c) { return c->get_member_no() % 2 != 0; };
    const auto all = [](const kernel::Owned_collection&) { return true; };
    kernel::Owned_collections one;
    one.insert(one.end(), make(1));
    one.erase_if(odd);
    EXPECT_TRUE(one.empty());
    EXPECT_EQ(one.insert(one.end(), make(2))->get()->get_member_no(), 2);
    EXPECT_EQ(members(one), std::vector<int>{2});

    kernel::Owned_collections many;
    many.insert(many.end(), make(5));
    many.insert(many.begin(), make(1));
    many.insert(many.begin() + 1, make(3));
    many.insert(many.end(), make(7));
    many.insert(many.begin() + 2, make(4)); // past the first block's room
    EXPECT_EQ(members(many), (std::vector<int>{1, 3, 4, 5, 7}));
    many.erase_if(odd);
    EXPECT_EQ(members(many), std::vector<int>{4});
    many.erase_if(all);
    EXPECT_TRUE(many.empty());
    many.insert(many.end(), make(6));
    many.insert(many.begin(), make(2));
    EXPECT_EQ(members(many), (std::vector<int>{2, 6}));
}

TEST_F(Kernel_fixture, CreationTextRunsOnTheNewElementOrUndoesIt) {
    qItem* a = new_activity("A", 1);
    qCollection* c = a->get_collection(steps);
    const auto evaluator = qCollection::get_element_evaluator();
    qCollection::set_element_evaluator([](qThread* t, qItem* e, std::string_view text, std::string& error) {
        if (text.compare("fail") == 0) {
            e->set_property(t, 0, variant("half done"));
            error = "failed";
            return false;
        }
        return e->SetProperty(t, "Name", variant(std::string(text).c_str()));
    });
    qItem* ok = c->CreateNewElement(thread, "made");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->getQString("Name").str(), "made");
    const auto count = step->GetQAllItemCollection()->GetElementsNo();
    EXPECT_EQ(c->CreateNewElement(thread, "fail"), nullptr);
    EXPECT_EQ(step->GetQAllItemCollection()->GetElementsNo(), count);
    EXPECT_EQ(c->GetElementsNo(), 1);
    qCollection::set_element_evaluator(evaluator);
}

TEST(Handles, StaleForgedAndMistypedHandlesAreRefused) {
    auto& table = kernel::Handle_table::instance();
    int a = 0, b = 0;
    const auto ha = table.add(&a, kernel::Handle_kind::object);
    EXPECT_EQ(table.lookup(ha, kernel::Handle_kind::object), &a);
    EXPECT_EQ(table.lookup(ha, kernel::Handle_kind::item), nullptr);
    table.remove(ha);
    EXPECT_EQ(table.lookup(ha, kernel::Handle_kind::object), nullptr);
    const auto hb = table.add(&b, kernel::Handle_kind::object); // may reuse the slot
    EXPECT_NE(hb, ha);
    EXPECT_EQ(table.lookup(ha, kernel::Handle_kind::object), nullptr);
    EXPECT_THROW(table.resolve(ha, kernel::Handle_kind::object, "test"), kernel::handle_error);
    std::mt19937 rng(7);
    int forged_hits = 0;
    for (int i = 0; i < 10000; ++i) {
        const kernel::handle_t h = rng();
        if (h != hb && table.lookup(h, kernel::Handle_kind::object) == &b)
            ++forged_hits;
    }
    EXPECT_EQ(forged_hits, 0);
    EXPECT_EQ(table.lookup(0, kernel::Handle_kind::object), nullptr);
    table.remove(hb);
}

namespace kernel {
// Reaches the table's own record, to break it as only a fault inside the kernel could.
class Handle_table_probe {
public:
    static Handle_table::Impl& record(Handle_table& table) { return *table.m_impl; }
};
} // namespace kernel

// The table's record stays sound: a freed slot holds nothing until it is taken again, and no handle is
// removed while none is counted live. A broken record stops the checking build.
TEST(Handles, ABrokenTableRecordStopsTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto& table = kernel::Handle_table::instance();
    int a = 0, b = 0;
    EXPECT_DEATH(
        {
            table.remove(table.add(&a, kernel::Handle_kind::object));
            auto& record = kernel::Handle_table_probe::record(table);
            record.slots[record.free_slots.front()].object = &a;
            table.add(&b, kernel::Handle_kind::object);
        },
        "a freed handle slot still holds an object");
    EXPECT_DEATH(
        {
            const kernel::handle_t h = table.add(&a, kernel::Handle_kind::object);
            kernel::Handle_table_probe::record(table).live = 0;
            table.remove(h);
        },
        "a handle removed from a table that counts none live");
    const kernel::handle_t h = table.add(&b, kernel::Handle_kind::object);
    EXPECT_EQ(table.lookup(h, kernel::Handle_kind::object), &b) << "the parent's table is untouched";
    table.remove(h);
#endif
}

TEST_F(Kernel_fixture, ItemLockRecordsSerialiseKernelThreads) {
    qItem* a = new_activity("A", 1);
    qThread* other = Qarta_server::instance().allocate_qthread("", 2);
    std::atomic<int> stage{0};
    std::thread reader;
    {
        qItem_lock_guard exclusive(&thread->m_lock_state, a->get_lock_record(),
                                   2u << qItem_lock_guard::kind_shift);
        reader = std::thread([&] {
            qItem_lock_guard shared(&other->m_lock_state, a->get_lock_record(),
                                    1u << qItem_lock_guard::kind_shift);
            stage = 2;
        });
        for (int i = 0; i < 50 && stage == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(stage.load(), 0) << "the shared lock waits for the exclusive holder";
        stage = 1;
    }
    reader.join();
    EXPECT_EQ(stage.load(), 2);
    Qarta_server::instance().free_qthread(other);
}

TEST_F(Kernel_fixture, RenamedAndUnloadedTypesAreToldToTheirObservers) {
    auto& engine = qEngine_resources::instance();
    std::vector<std::string> told;
    int second = 0;
    const int first = engine.add_type_observer([&](qEngine_resources::Type_event e, qType* t) {
        told.push_back((e == qEngine_resources::Type_event::renamed ? "renamed " : "removed ") +
                       t->GetName());
    });
    // This one leaves while it is told of the first change.
    second = engine.add_type_observer([&](qEngine_resources::Type_event, qType*) {
        told.push_back("second");
        engine.remove_type_observer(second);
    });

    EXPECT_FALSE(engine.rename_type(activity, "step")) << "the name is another type's, whatever its case";
    EXPECT_FALSE(engine.rename_type(activity, ""));
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(engine.rename_type(activity, "Task"));
    EXPECT_EQ(activity->GetName(), "Task");
    EXPECT_EQ(engine.get_qtype("task"), activity);
    EXPECT_EQ(engine.get_qtype("Activity"), nullptr);
    EXPECT_TRUE(engine.rename_type(activity, "TASK")) << "a type may take its own name in another case";

    qType* extra = engine.create_type(0x40480777, "Extra", 7);
    ASSERT_NE(extra, nullptr);
    engine.unload(7);
    EXPECT_EQ(told, (std::vector<std::string>{"renamed Task", "second", "renamed TASK", "removed Extra"}));
    engine.remove_type_observer(first);
    EXPECT_TRUE(engine.rename_type(activity, "Activity"));
    EXPECT_EQ(told.size(), 4u) << "an observer that left hears nothing";
}

// One reader over items of several types in turn: an item property is read in place, a property of any
// value by name, a type without the property gives nothing; a type whose members were cut back and
// added again is looked up anew, not read at the number it had.
TEST_F(Kernel_fixture, ItemReferenceReaderFollowsEachItemsType) {
    auto& engine = qEngine_resources::instance();
    qItem* a = new_activity("A", 1);
    qItem* b = new_activity("B", 2);
    qType* stored = engine.create_type(0x40400230, "Stored");
    const int stored_end = stored->add_property("End", variant::vt_item);
    qType* loose = engine.create_type(0x40400231, "Loose");
    loose->add_property("Name", variant::vt_string);
    loose->add_property("End");
    qType* none = engine.create_type(0x40400232, "None");
    none->add_property("Name", variant::vt_string);
    EXPECT_EQ(kernel::Item_reference_reader::stored_item_no(*stored, "end"), stored_end);
    EXPECT_EQ(kernel::Item_reference_reader::stored_item_no(*loose, "End"), -1);
    EXPECT_EQ(kernel::Item_reference_reader::stored_item_no(*none, "End"), -1);
    const auto made = [&](qType* type, qItem* end) {
        qItem* item = engine.create_item(thread, type);
        if (end)
            item->SetProperty(thread, "End", variant(end));
        return item;
    };
    qItem* s1 = made(stored, a);
    qItem* s_empty = made(stored, nullptr);
    qItem* l1 = made(loose, b);
    qItem* l_text = made(loose, nullptr);
    l_text->SetProperty(thread, "End", variant("text"));
    qItem* n1 = made(none, nullptr);
    const struct {
        const char* what;
        qItem* item;
        qItem* end;
    } cases[] = {
        {"stored", s1, a},
        {"stored, unset", s_empty, nullptr},
        {"any value", l1, b},
        {"stored again", s1, a},
        {"a text", l_text, nullptr},
        {"no such property", n1, nullptr},
        {"no item", nullptr, nullptr},
    };
    kernel::Item_reference_reader reader("End");
    for (const auto& c : cases)
        EXPECT_EQ(reader.read(thread, c.item), c.end) << c.what;
    // The members cut back and another added at the number "End" had: the item's old value there
    // belongs to "Other" now, and "End" holds nothing.
    stored->truncate_members(0);
    ASSERT_EQ(stored->add_property("Other", variant::vt_item), stored_end);
    stored->add_property("End", variant::vt_item);
    EXPECT_EQ(reader.read(thread, s1), nullptr);
}

// One reader of a property of any value over items of several types in turn, each type's number found
// once: a type without the property gives nothing until the property is added to it, and a type whose
// members were cut back and added again is looked up anew.
TEST_F(Kernel_fixture, PropertyReaderFollowsEachItemsTypeAndItsMembers) {
    auto& engine = qEngine_resources::instance();
    qType* first = engine.create_type(0x40400233, "First");
    first->add_property("Name", variant::vt_string);
    first->add_property("Kind", variant::vt_string);
    qType* second = engine.create_type(0x40400234, "Second");
    second->add_property("Kind", variant::vt_string);
    qType* later = engine.create_type(0x40400235, "Later");
    later->add_property("Name", variant::vt_string);
    const auto made = [&](qType* type, const char* kind) {
        qItem* item = engine.create_item(thread, type);
        if (kind)
            item->SetProperty(thread, "Kind", variant(kind));
        return item;
    };
    qItem* f = made(first, "FS");
    qItem* s = made(second, "SS");
    qItem* l = made(later, nullptr);
    kernel::Property_reader reader("kind");
    const auto read = [&](qItem* item) {
        const variant v = reader.read(item);
        return v.GetType() == variant::vt_string ? v.GetString().str() : std::string("-");
    };
    EXPECT_EQ(read(f), "FS");
    EXPECT_EQ(read(s), "SS") << "another type, its own number";
    EXPECT_EQ(read(f), "FS");
    EXPECT_EQ(read(l), "-") << "no such property";
    EXPECT_EQ(read(nullptr), "-");
    later->add_property("Kind", variant::vt_string);
    l->SetProperty(thread, "Kind", variant("LS"));
    EXPECT_EQ(read(l), "LS") << "the property added since the last read";
    first->truncate_members(1);
    first->add_property("Other", variant::vt_string);
    first->add_property("Kind", variant::vt_string);
    f->SetProperty(thread, "Kind", variant("F2"));
    EXPECT_EQ(read(f), "F2") << "members cut back and added again";
}

// An item keeps only the properties that hold a value. Writes in any order, to members past the first
// bitmap word, blanks that give the room back and null that keeps it, and undo and redo of every
// step, must all read back as a plain table of values would.
TEST_F(Kernel_fixture, SparsePropertiesReadBackAsATableOfValuesThroughUndoAndRedo) {
    auto& engine = qEngine_resources::instance();
    qType* wide = engine.create_type(0x40400222, "Wide");
    std::vector<int> numbers;
    for (int i = 0; i < 150; ++i)
        numbers.push_back(wide->add_property("P" + std::to_string(i)));
    qItem* item = engine.create_item(thread, wide);
    thread->commit_transaction();
    using Table = std::vector<variant>;
    Table table(150);
    std::vector<Table> after_step{table};
    const auto check = [&](const Table& want, const std::string& when) {
        int set = 0;
        for (int i = 0; i < 150; ++i) {
            const variant& got = item->get_property(numbers[i]);
            ASSERT_EQ(got.GetType(), want[i].GetType()) << when << " P" << i;
            if (want[i].GetType() == variant::vt_long) {
                ASSERT_EQ(got.ToLong(), want[i].ToLong()) << when << " P" << i;
            }
            if (want[i].GetType() == variant::vt_string) {
                ASSERT_EQ(got.ToString().str(), want[i].ToString().str()) << when << " P" << i;
            }
            set += want[i].GetType() != variant::vt_empty;
        }
        EXPECT_EQ(item->set_properties(), set) << when;
        EXPECT_GE(item->property_slots(), 150) << when;
        EXPECT_TRUE(item->get_property(150).IsEmpty()) << when;
        EXPECT_TRUE(item->get_property(-1).IsEmpty()) << when;
    };
    std::mt19937 random(51);
    for (int step = 0; step < 40; ++step) {
        for (int k = 0; k < 12; ++k) {
            const int i = static_cast<int>(random() % 150);
            variant value;
            switch (random() % 4) {
            case 0:
                break; // blank: the room is given back
            case 1:
                value = variant(static_cast<long>(random() % 1000));
                break;
            case 2:
                value = variant("text " + std::to_string(random() % 1000));
                break;
            default:
                value.Reset(variant::vt_null);
                break;
            }
            ASSERT_TRUE(item->set_property(thread, numbers[i], value));
            table[i] = value;
        }
        thread->commit_transaction();
        after_step.push_back(table);
        check(table, "step " + std::to_string(step));
    }
    for (int step = 39; step >= 0; --step) {
        ASSERT_TRUE(thread->undo());
        check(after_step[step], "undo to " + std::to_string(step));
    }
    EXPECT_EQ(item->set_properties(), 0);
    for (int step = 1; step <= 40; ++step) {
        ASSERT_TRUE(thread->redo());
        check(after_step[step], "redo to " + std::to_string(step));
    }
    // A member the type gains after the item was made takes values like the others.
    const int late = wide->add_property("Late", variant::vt_long);
    EXPECT_TRUE(item->get_property(late).IsEmpty());
    ASSERT_TRUE(item->set_property(thread, late, variant(7L)));
    EXPECT_EQ(item->get_property(late).ToLong(), 7);
    EXPECT_GT(item->property_slots(), late);
    EXPECT_EQ(item->set_properties(),
              1 + static_cast<int>(
                      std::count_if(after_step[40].begin(), after_step[40].end(),
                                    [](const variant& v) { return v.GetType() != variant::vt_empty; })));
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(item->get_property(numbers[i]).GetType(), after_step[40][i].GetType()) << "P" << i;
}

// An item keeps each value as a payload word and a tag, apart from any variant. Every kind, with its
// flags and an item reference's refinement bits, must read back as it went in, also while values
// before it come and go and through undo and redo; counted values (items, texts) are counted once
// for each place that holds them.
// The room a bulk load leaves untaken in the pools goes back to the system: the pages past the last
// item taken are no longer in memory (on large pages they were, with the page they lie in), and the
// items taken before and after keep their values.
TEST_F(Kernel_fixture, ThePoolsGiveBackTheRoomNoItemWasTakenFrom) {
    constexpr std::size_t reserved = 200000, made = 60000;
    qItem::reserve(reserved);
    std::vector<qItem*> items;
    items.reserve(made + 1);
    for (std::size_t i = 0; i < made; ++i)
        items.push_back(new_activity("Made before", static_cast<long>(i)));
    thread->commit_transaction();
    thread->clear_undo_history();
    const std::size_t spare = qItem::pooled_spare_bytes();
    const std::size_t given = qItem::give_back_untaken_pooled_room();
    EXPECT_GT(given, (reserved - made) * sizeof(qItem) / 2) << "most of the reserved room was untaken";
    EXPECT_LE(given, spare);
    // The item taken next lies in the room given back; a few pages past it nothing has been taken.
    items.push_back(new_activity("Made after", -1));
    thread->commit_transaction();
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto* const last = reinterpret_cast<unsigned char*>(items.back());
    unsigned char* const past = last + (page - reinterpret_cast<std::uintptr_t>(last) % page) + 2 * page;
    std::vector<unsigned char> resident(64);
    ASSERT_EQ(::mincore(past, resident.size() * page, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }), 0)
        << "pages of the untaken room are in memory";
    for (std::size_t i = 0; i < made; ++i)
        ASSERT_EQ(items[i]->get_property_i32(thread, duration), static_cast<int>(i)) << i;
    EXPECT_EQ(items.back()->get_property_i32(thread, duration), -1);
    EXPECT_EQ(items.back()->get_property_str(thread, name), vq_string("Made after"));
}

TEST_F(Kernel_fixture, EveryKindOfValueReadsBackWithItsFlagsThroughUndoAndRedo) {
    auto& engine = qEngine_resources::instance();
    qType* kinds = engine.create_type(0x40400224, "Kinds");
    qItem* target = new_activity("Target", 1);
    thread->commit_transaction();
    const unsigned char bytes[] = {1, 2, 0, 250};
    variant_array elements;
    elements.Add(variant(3));
    elements.Add(variant("three"));
    variant read_only("locked");
    read_only.SetFlag(variant::flag_readonly);
    variant invalid(-7);
    invalid.SetFlag(variant::flag_invalid | variant::flag_user_input);
    variant value32;
    value32.SetValue32(-123456);
    variant blank_number;
    blank_number.Reset(variant::vt_number); // a number with no value yet
    variant null_value;
    null_value.Reset(variant::vt_null);
    const std::vector<variant> values = {
        variant(2147483647),
        variant(false),
        variant("text"),
        variant(vq_number(-1234.56)),
        variant(vq_number(99.5), variant::vt_currency),
        variant(vq_date(2027, 3, 4)),
        variant(date_time_span(90)),
        variant(vq_memory(bytes, sizeof bytes)),
        variant(elements),
        variant(target),
        variant(target, variant::vt_item | 0x600000),
        read_only,
        invalid,
        value32,
        blank_number,
        null_value,
    };
    const long refs_before = target->get_ref_count();
    std::vector<int> numbers;
    for (std::size_t i = 0; i < values.size(); ++i)
        numbers.push_back(kinds->add_property("V" + std::to_string(i)));
    qItem* item = engine.create_item(thread, kinds);
    thread->commit_transaction();
    const auto same = [](const variant& a, const variant& b) {
        if (a.GetWord() != b.GetWord() || a.ToString().str() != b.ToString().str() ||
            a.GetItem() != b.GetItem())
            return false;
        if (a.GetType() == variant::vt_memory)
            return a.GetMemory()->GetSize() == b.GetMemory()->GetSize() &&
                   std::equal(a.GetMemory()->GetData(), a.GetMemory()->GetData() + a.GetMemory()->GetSize(),
                              b.GetMemory()->GetData());
        if (a.GetType() == variant::vt_array)
            return a.GetArray()->GetElementsNo() == b.GetArray()->GetElementsNo() &&
                   a.GetArray()->GetAt(1).ToString().str() == b.GetArray()->GetAt(1).ToString().str();
        return true;
    };
    const auto check = [&](const std::vector<bool>& held, const std::string& when) {
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_TRUE(same(item->get_property(numbers[i]), held[i] ? values[i] : variant()))
                << when << " V" << i;
        // Each of the two references is held once: by the item, or by the undo step that took it.
        EXPECT_EQ(target->get_ref_count(), refs_before + 2) << when;
        const vq_memory* bin = item->get_property_bin(thread, numbers[7]);
        EXPECT_EQ(bin != nullptr, held[7]) << when;
        if (bin) {
            EXPECT_EQ(bin, item->get_property_bin(thread, numbers[7])) << "the item's own block, not a copy";
        }
        EXPECT_EQ(item->get_property_item(thread, numbers[10]), held[10] ? target : nullptr) << when;
        EXPECT_EQ(item->get_property_item(thread, numbers[2]), nullptr) << "a text is no item";
    };
    std::vector<bool> all(values.size(), true), odd(values.size());
    // Put in falling member order, so that each value moves the ones put before it.
    for (std::size_t i = values.size(); i-- > 0;)
        ASSERT_TRUE(item->set_property(thread, numbers[i], values[i]));
    thread->commit_transaction();
    check(all, "all put");
    for (std::size_t i = 0; i < values.size(); ++i) {
        odd[i] = i % 2 == 1;
        if (!odd[i]) {
            ASSERT_TRUE(item->set_property(thread, numbers[i], variant()));
        }
    }
    thread->commit_transaction();
    check(odd, "even ones taken");
    EXPECT_EQ(item->set_properties(), static_cast<int>(values.size() / 2));
    ASSERT_TRUE(thread->undo());
    check(all, "undone");
    ASSERT_TRUE(thread->redo());
    check(odd, "redone");
    // A copy read from the item lives on by itself once the item's value is replaced.
    const variant kept = item->get_property(numbers[11]);
    ASSERT_TRUE(item->set_property(thread, numbers[11], variant("other")));
    EXPECT_EQ(kept.ToString().str(), "locked");
    EXPECT_TRUE(kept.IsFlagOn(variant::flag_readonly));
    thread->commit_transaction();
}

// Equal texts given in turn to one member share a buffer; writing to one holder's copy changes no
// other holder.
TEST_F(Kernel_fixture, EqualTextsOfAMemberShareOneBufferCopiedOnWrite) {
    std::vector<qItem*> items;
    for (int i = 0; i < 3; ++i) {
        qItem* item = qEngine_resources::instance().create_item(thread, activity);
        item->raw_set(name, variant(vq_string("FS")));
        items.push_back(item);
    }
    const auto data = [&](qItem* item) { return item->get_property(name).GetString().GetData(); };
    EXPECT_EQ(data(items[0]), data(items[1]));
    EXPECT_EQ(data(items[1]), data(items[2]));
    items[2]->raw_set(name, variant(vq_string("SS")));
    EXPECT_EQ(items[0]->get_property(name).ToString().str(), "FS");
    vq_string text = items[0]->get_property(name).GetString();
    text += "!";
    EXPECT_EQ(items[1]->get_property(name).ToString().str(), "FS");
    EXPECT_EQ(items[2]->get_property(name).ToString().str(), "SS");
}

// An item listed in one collection keeps the listing (and its owner, when that is the same collection)
// in its own word; more listings, another owner, a handle or collections of its own move them into a
// side block. The listings and the owner read back the same either way.
TEST_F(Kernel_fixture, ListingsReadBackInOrderWhereverTheyAreKept) {
    qItem* a = new_activity("A", 1);
    qItem* b = new_activity("B", 1);
    qItem* c = new_activity("C", 1);
    qCollection* ca = a->get_collection(steps);
    qCollection* cb = b->get_collection(steps);
    qCollection* cc = c->get_collection(steps);
    qItem* s = ca->CreateNewElement(thread);
    qItem* t = ca->CreateNewElement(thread);
    using Lists = std::vector<qCollection*>;
    EXPECT_EQ(s->listed_in(), (Lists{ca}));
    ASSERT_TRUE(cb->add_element(thread, s));
    ASSERT_TRUE(cc->add_element(thread, s));
    EXPECT_EQ(s->listed_in(), (Lists{ca, cb, cc}));
    ASSERT_TRUE(cb->remove_element(thread, s));
    EXPECT_EQ(s->listed_in(), (Lists{ca, cc}));
    // A handle asked of an item with one listing keeps the listing.
    ASSERT_NE(t->get_handle(), 0u);
    EXPECT_EQ(t->listed_in(), (Lists{ca}));
    EXPECT_EQ(qItem::from_handle(t->get_handle()), t);
    ASSERT_TRUE(ca->remove_element(thread, t));
    EXPECT_TRUE(t->listed_in().empty());
    ASSERT_TRUE(ca->add_element(thread, t));
    EXPECT_EQ(t->listed_in(), (Lists{ca}));
    EXPECT_EQ(s->get_owner_collection(), ca);
    EXPECT_EQ(t->get_owner_collection(), ca);
    EXPECT_EQ(a->get_owner_collection(), nullptr);

    // The owner through each change of where it is kept: listed in it, listed elsewhere, unlisted,
    // owned by another, and a side block made.
    qItem* u = qEngine_resources::instance().create_item(thread, step);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->get_owner_collection(), nullptr);
    u->set_owner_collection(cb); // owned, listed nowhere
    EXPECT_EQ(u->get_owner_collection(), cb);
    EXPECT_TRUE(u->listed_in().empty());
    ASSERT_TRUE(cb->add_element(thread, u)); // listed in its owner
    EXPECT_EQ(u->get_owner_collection(), cb);
    EXPECT_EQ(u->listed_in(), (Lists{cb}));
    ASSERT_TRUE(cb->remove_element(thread, u)); // unlisted: still owned
    EXPECT_EQ(u->get_owner_collection(), cb);
    EXPECT_TRUE(u->listed_in().empty());
    ASSERT_TRUE(cc->add_element(thread, u)); // listed in another
    EXPECT_EQ(u->get_owner_collection(), cb);
    EXPECT_EQ(u->listed_in(), (Lists{cc}));
    u->set_owner_collection(cc);
    EXPECT_EQ(u->get_owner_collection(), cc);
    u->set_owner_collection(nullptr);
    EXPECT_EQ(u->get_owner_collection(), nullptr);
    EXPECT_EQ(u->listed_in(), (Lists{cc}));
    u->set_owner_collection(cc);
    ASSERT_NE(u->get_handle(), 0u); // a side block keeps both
    EXPECT_EQ(u->get_owner_collection(), cc);
    EXPECT_EQ(u->listed_in(), (Lists{cc}));
    u->set_owner_collection(ca);
    EXPECT_EQ(u->get_owner_collection(), ca);
    // A listing then an owner that is not it.
    qItem* v = qEngine_resources::instance().create_item(thread, step);
    ASSERT_TRUE(ca->add_element(thread, v));
    v->set_owner_collection(cb);
    EXPECT_EQ(v->get_owner_collection(), cb);
    EXPECT_EQ(v->listed_in(), (Lists{ca}));
    qEngine_resources::instance().delete_item(thread, u);
    qEngine_resources::instance().delete_item(thread, v);
}

// Values set one by one: an item starts with room for as many values as the type's last item held (four
// at least) and doubles past it, so that items made in a row the same way take one block of the size
// they need; one item with more or fewer moves only the next one's start. Past 63 values the room
// goes in steps of an eighth of a power of two.
TEST_F(Kernel_fixture, ItemsGivenValuesOneByOneStartWithTheRoomTheTypesLastItemHeld) {
    qType* wide = qEngine_resources::instance().create_type(0x40400222, "Wide");
    std::vector<int> members;
    members.reserve(200);
    for (int i = 0; i < 200; ++i)
        members.push_back(wide->add_property("P" + std::to_string(i), variant::vt_long));
    struct Case {
        int values, room;
    } const cases[] = {
        {10, 16},             // the type's first item: four, eight, sixteen
        {10, 10},   {10, 10}, // the next ones: the room the last one needed, once
        {12, 20},             // more than the last: ten, then twenty
        {3, 12},              // fewer: the twelve the last one held
        {5, 8},               // after three: four, then eight
        {40, 40},             // the five the last one held, doubling: ten, twenty, forty
        {70, 80},             // forty, then eighty
        {70, 72},             // seventy, in steps of eight past 63
        {200, 288},           // seventy-two, 144, 288
        {130, 208},           // two hundred, rounded up to 208 (steps of sixteen past 128)
    };
    for (const Case& c : cases) {
        qItem* item = qEngine_resources::instance().create_item(thread, wide);
        for (int v = 0; v < c.values; ++v)
            item->set_property(thread, members[static_cast<std::size_t>(v)], variant(static_cast<long>(v)));
        EXPECT_EQ(item->value_room(), c.room) << c.values << " values";
        EXPECT_EQ(item->set_properties(), c.values);
        EXPECT_EQ(item->get_property(members[static_cast<std::size_t>(c.values - 1)]).GetLong(),
                  c.values - 1);
    }
    thread->commit_transaction();
}

// A modal loop keeps what the thread changed while it ran as one step when it ends well, takes it back
// otherwise (also when the commander goes without an answer), and leaves changes opened before it open.
TEST_F(Kernel_fixture, AModalLoopCommitsOrTakesBackWhatItsThreadChanged) {
    enum End { commit, rollback, none };
    const struct {
        const char* what;
        bool open_before;
        End end;
        long duration_after;
        bool open_after;
        std::size_t steps_added;
    } cases[] = {
        {"commit", false, commit, 9, false, 1},
        {"rollback", false, rollback, 4, false, 0},
        {"no answer", false, none, 4, false, 0},
        {"commit over open changes", true, commit, 9, true, 1},
        {"rollback over open changes", true, rollback, 4, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qItem* a = new_activity("Looped", 4);
        if (!c.open_before)
            thread->commit_transaction();
        const std::size_t steps = thread->undo_steps();
        {
            Qarta_vm_commander commander;
            commander.begin_do_modal_loop(0);
            EXPECT_TRUE(commander.in_do_modal_loop());
            a->set_property(thread, duration, variant(9L));
            if (c.end == commit)
                commander.commit_do_modal_loop(0);
            else if (c.end == rollback)
                commander.rollback_do_modal_loop(0);
        }
        EXPECT_EQ(a->get_property_i32(thread, duration), c.duration_after);
        EXPECT_EQ(thread->has_open_transaction(), c.open_after);
        if (c.open_before)
            thread->commit_transaction();
        EXPECT_EQ(thread->undo_steps(), steps + c.steps_added);
        EXPECT_FALSE(a->is_deleted());
    }
}

TEST_F(Kernel_fixture, ItemNumbersAreNotGivenAgainUntilTheMapOfHighestNumbersIsEmptied) {
    qEngine_resources& engine = qEngine_resources::instance();
    Max_items_map& highest = engine.GetMaxItemsMap();
    highest.RemoveAll();
    qItem* a = engine.create_item(thread, step);
    qItem* b = engine.create_item(thread, step, 40);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    std::uint32_t noted = 0;
    ASSERT_TRUE(highest.Lookup(step_code, noted));
    EXPECT_EQ(noted, 40u) << "numbers given and drawn are noted";
    EXPECT_FALSE(highest.Lookup(activity_code, noted));

    // The counter set back below a number given out, whose item is gone: the number is not drawn again.
    engine.delete_item(thread, b);
    step->SetInstanceId(a->get_id_lo() + 1);
    qItem* c = engine.create_item(thread, step);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_id_lo(), 41u);

    // Emptied, the counter rules again; numbers in use are still passed over.
    highest.RemoveAll();
    EXPECT_EQ(highest.GetCount(), 0u);
    step->SetInstanceId(a->get_id_lo());
    qItem* d = engine.create_item(thread, step);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->get_id_lo(), a->get_id_lo() + 1);

    // A type that goes takes its numbers with it.
    engine.unload(0, true);
    EXPECT_FALSE(highest.Lookup(step_code, noted));
}

// Values that do not fit an item's one-word cell (a number of no value yet, amounts beyond 2^47
// hundredths, a header word's unused top bit) are kept beside the item and read back whole; writes
// between such a value and a plain one, undo and redo, and the item's end give every kept box back.
TEST_F(Kernel_fixture, ValuesWiderThanACellReadBackWholeAndGiveTheirRoomBack) {
    variant blank_number;
    blank_number.Reset(variant::vt_number);
    variant huge_number;
    huge_number.SetNumber(vq_number::FromRaw(vq_number::max_raw));
    variant tiny_number;
    tiny_number.SetNumber(vq_number::FromRaw(-vq_number::max_raw));
    variant edge_number; // the largest amount kept in the cell, and the first one beside it
    edge_number.SetNumber(vq_number::FromRaw((std::int64_t(1) << 47) - 1));
    variant past_edge;
    past_edge.SetNumber(vq_number::FromRaw(std::int64_t(1) << 47));
    variant huge_currency(vq_number::FromRaw(vq_number::max_raw - 3), variant::vt_currency);
    variant flagged_huge = huge_number;
    flagged_huge.SetFlag(variant::flag_readonly);
    const std::vector<variant> values = {blank_number, huge_number, tiny_number,
                                         edge_number,  past_edge,   huge_currency,
                                         flagged_huge, variant(-1), variant(vq_number(-1234.56))};
    const auto same = [](const variant& a, const variant& b) {
        return a.GetWord() == b.GetWord() && a.ToString().str() == b.ToString().str() &&
               (a.GetType() != variant::vt_number && a.GetType() != variant::vt_currency
                    ? a.GetLong() == b.GetLong()
                    : (a.GetNumber() == nullptr) == (b.GetNumber() == nullptr) &&
                          (!a.GetNumber() || a.GetNumber()->GetRaw() == b.GetNumber()->GetRaw()));
    };
    qItem* item = qEngine_resources::instance().create_item(thread, activity);
    // The pools made ready first: what they hold after is what this test let go.
    ASSERT_TRUE(item->set_property(thread, any, huge_number));
    ASSERT_TRUE(item->set_property(thread, any, variant()));
    thread->commit_transaction();
    thread->clear_undo_history();
    const std::size_t spare_before = qItem::pooled_spare_bytes();
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    for (const variant& v : values) {
        SCOPED_TRACE(v.ToString().str());
        ASSERT_TRUE(item->set_property(thread, any, v));
        thread->commit_transaction();
        EXPECT_TRUE(same(item->get_property(any), v));
        // The script machine's read in place sees the same word and payload.
        ASSERT_TRUE(item->peek_property(any, word, payload));
        EXPECT_TRUE(same(variant::copy_raw(word, payload), v));
        // A plain write over it, and back through undo.
        ASSERT_TRUE(item->set_plain_property(thread, any, variant::vt_long, 7));
        thread->commit_transaction();
        EXPECT_EQ(item->get_property(any).GetLong(), 7);
        ASSERT_TRUE(thread->undo());
        EXPECT_TRUE(same(item->get_property(any), v));
        ASSERT_TRUE(thread->redo());
        EXPECT_EQ(item->get_property(any).GetLong(), 7);
        // A wide value written over a plain one in place.
        variant copy = v;
        std::uint32_t w = 0;
        const std::uint64_t p = copy.raw_take(w);
        if (qItem::is_plain_word(w)) {
            ASSERT_TRUE(item->set_plain_property(thread, any, w, p));
            thread->commit_transaction();
            EXPECT_TRUE(same(item->get_property(any), v));
        } else {
            variant::from_raw(w, p);
        }
    }
    thread->clear_undo_history();
    ASSERT_TRUE(item->set_property(thread, any, variant()));
    thread->commit_transaction();
    thread->clear_undo_history();
    EXPECT_EQ(qItem::pooled_spare_bytes() - spare_before, 0u) << "every box went back to its pool";
    // An item whose last reference goes lets its boxes go with it.
    qItem* other = qEngine_resources::instance().create_item(thread, activity);
    ASSERT_TRUE(other->set_property(thread, any, huge_number));
    ASSERT_TRUE(other->set_property(thread, cost, huge_number));
    thread->commit_transaction();
    EXPECT_TRUE(same(other->get_property(cost), huge_number));
}

// A value of a small kind near 0 takes half a cell, any other a whole one. Each kind on both sides of
// the edge, flagged values and a script's 64-bit payload must read back as they went in (the same
// header word and payload, as the script machine reads them in place), whatever the widths of the
// values around them; writes that change a value's width, undo and redo included, move none of the
// others. Ten values of the usual mix take 13 half cells.
TEST_F(Kernel_fixture, SmallValuesTakeHalfACellAndReadBackExactlyAcrossWidthChanges) {
    auto& engine = qEngine_resources::instance();
    qType* mixed = engine.create_type(0x40400226, "Mixed");
    constexpr std::int64_t edge = std::int64_t(1) << 28;
    const auto number = [](std::int64_t raw, std::uint32_t type = variant::vt_number) {
        variant v;
        v.SetNumber(vq_number::FromRaw(raw), type);
        return v;
    };
    variant value32;
    value32.SetValue32(-123456);
    variant flagged(5);
    flagged.SetFlag(variant::flag_readonly);
    struct Case {
        variant value;
        bool half;
    } const cases[] = {
        {variant(static_cast<int>(edge - 1)), true},
        {variant(static_cast<int>(edge)), false},
        {variant(static_cast<int>(-edge)), true},
        {variant(static_cast<int>(-edge - 1)), false},
        {variant(-1), true},
        {variant(true), true},
        {variant(false), true},
        {value32, true},
        {variant(vq_date(2027, 3, 4, 8, 30)), true},
        {variant(vq_date(2900, 1, 1)), false}, // past 2^28 minutes since 1900
        {variant(date_time_span(-90)), true},
        {number(edge - 1), true},
        {number(edge), false},
        {number(-edge), true},
        {number(-edge - 1), false},
        {number(125000, variant::vt_currency), true},
        {number(std::int64_t(1) << 40, variant::vt_currency), false},
        {flagged, false},
        {variant("text"), false},
    };
    const int n = static_cast<int>(std::size(cases));
    std::vector<int> numbers;
    numbers.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        numbers.push_back(mixed->add_property("M" + std::to_string(i)));
    const auto raw = [](const variant& v) {
        variant copy = v;
        std::uint32_t word = 0;
        const std::uint64_t payload = copy.raw_take(word);
        variant::from_raw(word, payload);
        return std::pair{word, payload};
    };
    // Alone on an item, each takes the room its case says (the type notes the room its last item took).
    for (int c = 0; c < n; ++c) {
        qItem* alone = engine.create_item(thread, mixed);
        ASSERT_TRUE(alone->set_property(thread, numbers[0], cases[c].value));
        EXPECT_EQ(mixed->value_room(), cases[c].half ? 1u : 2u) << "case " << c;
        engine.delete_item(thread, alone);
    }
    thread->commit_transaction();
    qItem* item = engine.create_item(thread, mixed);
    thread->commit_transaction();
    // The table the item should read as: the case each member holds, -1 none.
    std::vector<int> held(static_cast<std::size_t>(n), -1);
    const auto check = [&](const std::vector<int>& want, const std::string& when) {
        int units = 0;
        for (int i = 0; i < n; ++i) {
            const int c = want[static_cast<std::size_t>(i)];
            std::uint32_t word = 0;
            std::uint64_t payload = 0;
            ASSERT_EQ(item->peek_property(numbers[i], word, payload), c >= 0) << when << " M" << i;
            if (c < 0)
                continue;
            units += cases[c].half ? 1 : 2;
            const auto [want_word, want_payload] = raw(cases[c].value);
            EXPECT_EQ(word, want_word) << when << " M" << i << " case " << c;
            EXPECT_EQ(payload, want_payload) << when << " M" << i << " case " << c;
            EXPECT_EQ(item->get_property(numbers[i]).ToString().str(), cases[c].value.ToString().str())
                << when << " M" << i;
        }
        EXPECT_GE(item->value_room(), units) << when;
    };
    std::mt19937 random(77);
    std::vector<std::vector<int>> after_step{held};
    for (int step = 0; step < 30; ++step) {
        for (int k = 0; k < 8; ++k) {
            const int i = static_cast<int>(random() % static_cast<unsigned>(n));
            const int c = static_cast<int>(random() % static_cast<unsigned>(n + 2)) - 2;
            const variant value = c >= 0 ? cases[c].value : variant();
            const auto [word, payload] = raw(value);
            // Plain values the way a script writes them, the others as any caller does.
            if (c >= 0 && qItem::is_plain_word(word) && (k & 1)) {
                ASSERT_TRUE(item->set_plain_property(thread, numbers[i], word, payload));
            } else {
                ASSERT_TRUE(item->set_property(thread, numbers[i], value));
            }
            held[static_cast<std::size_t>(i)] = c;
        }
        thread->commit_transaction();
        after_step.push_back(held);
        check(held, "step " + std::to_string(step));
    }
    for (int step = 29; step >= 0; --step) {
        ASSERT_TRUE(thread->undo());
        check(after_step[static_cast<std::size_t>(step)], "undo to " + std::to_string(step));
    }
    for (int step = 1; step <= 30; ++step) {
        ASSERT_TRUE(thread->redo());
        check(after_step[static_cast<std::size_t>(step)], "redo to " + std::to_string(step));
    }
    // A script's whole number with its payload as 64 bits reads back as it was written.
    ASSERT_TRUE(item->set_plain_property(thread, numbers[0], variant::vt_long, ~std::uint64_t(0)));
    std::uint32_t word = 0;
    std::uint64_t payload = 0;
    ASSERT_TRUE(item->peek_property(numbers[0], word, payload));
    EXPECT_EQ(word, variant::vt_long);
    EXPECT_EQ(payload, ~std::uint64_t(0));
    thread->commit_transaction();

    // Two texts and a number as whole cells, seven small values in half cells: the type's next item
    // takes 2 x 3 + 7 = 13 half cells and nothing more.
    qType* usual = engine.create_type(0x40400227, "Usual");
    const std::uint32_t kinds[] = {
        variant::vt_string, variant::vt_long, variant::vt_date, variant::vt_number, variant::vt_long,
        variant::vt_long,   variant::vt_bool, variant::vt_long, variant::vt_span,   variant::vt_string};
    std::vector<int> props;
    props.reserve(10);
    for (int i = 0; i < 10; ++i)
        props.push_back(usual->add_property("U" + std::to_string(i), kinds[i]));
    const variant values[10] = {variant("Excavation"),
                                variant(12),
                                variant(vq_date(2025, 3, 3, 8, 0)),
                                number(std::int64_t(1) << 40),
                                variant(3),
                                variant(4),
                                variant(true),
                                variant(7),
                                variant(date_time_span(90)),
                                variant("Zone A")};
    for (int round = 0; round < 2; ++round) {
        qItem* next = engine.create_item(thread, usual);
        for (int p = 0; p < 10; ++p)
            ASSERT_TRUE(next->set_property(thread, props[static_cast<std::size_t>(p)], values[p]));
        if (round == 1) {
            EXPECT_EQ(next->value_room(), 13);
        }
        for (int p = 0; p < 10; ++p)
            EXPECT_EQ(next->get_property(props[static_cast<std::size_t>(p)]).ToString().str(),
                      values[p].ToString().str());
    }
    thread->commit_transaction();

    // Past 4096 members the bitmap's words go in steps of four: values far apart, of both widths,
    // read back, change width and go again.
    qType* many = engine.create_type(0x40400228, "Many");
    std::vector<int> far;
    far.reserve(4100);
    for (int i = 0; i < 4100; ++i)
        far.push_back(many->add_property("F" + std::to_string(i)));
    qItem* spread = engine.create_item(thread, many);
    const int picks[] = {4099, 0, 2050, 4096, 31, 32};
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(spread->set_property(thread, far[static_cast<std::size_t>(picks[k])],
                                         k % 2 ? variant(k) : variant("far " + std::to_string(k))));
    ASSERT_TRUE(spread->set_property(thread, far[2050], variant(-5)));
    ASSERT_TRUE(spread->set_property(thread, far[0], number(std::int64_t(1) << 40)));
    ASSERT_TRUE(spread->set_property(thread, far[31], variant()));
    EXPECT_EQ(spread->get_property(far[4099]).ToString().str(), "far 0");
    EXPECT_EQ(spread->get_property(far[0]).GetNumber()->GetRaw(), std::int64_t(1) << 40);
    EXPECT_EQ(spread->get_property(far[2050]).GetLong(), -5);
    EXPECT_EQ(spread->get_property(far[4096]).GetLong(), 3);
    EXPECT_TRUE(spread->get_property(far[31]).IsEmpty());
    EXPECT_EQ(spread->get_property(far[32]).GetLong(), 5);
    EXPECT_EQ(spread->set_properties(), 5);
    EXPECT_EQ(spread->property_slots(), 4100);
    thread->commit_transaction();
}

// The id table finds every live item by id, dense or scattered numbers alike, through growth, deletes
// and shrinking, and takes room by what it holds: at most eight fifths of a slot an item once it grew
// by itself, seven eighths full after a bulk reserve.
TEST_F(Kernel_fixture, TheIdTableFindsEveryLiveItemAndKeepsRoomByWhatItHolds) {
    auto& engine = qEngine_resources::instance();
    std::mt19937 random(90);
    std::vector<qItem*> items;
    items.reserve(12'000);
    for (int i = 0; i < 6000; ++i)
        items.push_back(engine.create_item(thread, activity));
    // Scattered numbers, as files may hold them.
    for (int i = 0; i < 6000; ++i) {
        const std::uint32_t lo = 10'000 + static_cast<std::uint32_t>(random() % 4'000'000'000u);
        if (!engine.get_qitem(activity_code, lo))
            items.push_back(engine.create_item(thread, activity, lo));
    }
    thread->commit_transaction();
    kernel::Item_id_table table;
    for (qItem* item : items) {
        table.put(item->GetId(), item);
        EXPECT_LE(table.capacity(), std::max<std::size_t>(64, table.size() * 8 / 5 + 1));
    }
    ASSERT_EQ(table.size(), items.size());
    table.put(items[5]->GetId(), items[5]); // the same again: no second entry
    EXPECT_EQ(table.size(), items.size());
    std::shuffle(items.begin(), items.end(), random);
    const std::size_t kept = items.size() / 10;
    for (std::size_t i = kept; i < items.size(); ++i) {
        table.erase(items[i]->GetId(), items[kept - 1]); // another item's entry: stays
        table.erase(items[i]->GetId(), items[i]);
    }
    EXPECT_EQ(table.size(), kept);
    EXPECT_LE(table.capacity(), std::max<std::size_t>(64, kept * 4));
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(table.find(items[i]->GetId()), i < kept ? items[i] : nullptr) << i;
        // The engine's own table: every one still alive.
        EXPECT_EQ(engine.get_qitem(activity_code, items[i]->get_id_lo()), items[i]) << i;
    }
    EXPECT_EQ(table.find(std::uint64_t(step_code) << 32 | items[0]->get_id_lo()), nullptr) << "another type";
    kernel::Item_id_table bulk;
    bulk.reserve(items.size());
    EXPECT_LE(bulk.capacity(), items.size() + items.size() / 7 + 1);
    const std::size_t room = bulk.capacity();
    for (qItem* item : items)
        bulk.put(item->GetId(), item);
    EXPECT_EQ(bulk.capacity(), room) << "a reserved table does not grow";
    for (qItem* item : items)
        EXPECT_EQ(bulk.find(item->GetId()), item);
}

// An item is kept under its own id only: put under another, it stops the checking build.
TEST_F(Kernel_fixture, AnItemPutUnderAnIdNotItsOwnStopsTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    qItem* item = qEngine_resources::instance().create_item(thread, activity);
    ASSERT_NE(item, nullptr);
    kernel::Item_id_table table;
    for (const std::uint64_t other : {item->GetId() + 1, std::uint64_t(step_code) << 32 | item->get_id_lo()})
        EXPECT_DEATH(table.put(other, item), "an item put under an id not its own") << other;
    table.put(item->GetId(), item);
    EXPECT_EQ(table.find(item->GetId()), item);
#endif
}
