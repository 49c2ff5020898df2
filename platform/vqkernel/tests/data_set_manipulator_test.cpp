#include "kernel_fixture.h"

#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/row_placer.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// Group rows (level 1, the group number in the first group key) in ascending group order; item rows
// (level 2) in ascending order of one sort field, a new item after its equals.
class Group_placer : public Row_placer {
public:
    Group_placer(int group_field, int sort_field) : m_group(group_field), m_sort(sort_field) {}

    bool place_item(Tree_data_index_set& index, qItem* item, Row_placement& out) override {
        const long group = item->get_property(m_group).ToLong();
        const long key = item->get_property(m_sort).ToLong();
        int n = index.size();
        int r = 0;
        for (; r < n; ++r) {
            const Tree_data_item* e = index.at_row(r);
            if (e->level != 1 || static_cast<long>(e->group_keys[0]) < group)
                continue;
            if (static_cast<long>(e->group_keys[0]) > group)
                r = insert_group(index, r, group, out);
            break;
        }
        if (r == n)
            r = insert_group(index, r, group, out);
        n = index.size();
        int c = r + 1;
        for (; c < n && index.at_row(c)->level > 1; ++c)
            if (qItem::from_handle(index.at_row(c)->item)->get_property(m_sort).ToLong() > key)
                break;
        out.row = c;
        out.entry = Tree_data_item{};
        out.entry.level = 2;
        out.entry.item = item->get_handle();
        return true;
    }

    static Tree_data_item group_row(long group, bool collapsed) {
        Tree_data_item g;
        g.level = 1;
        g.row_kind = 1;
        g.group_keys[0] = static_cast<std::uint32_t>(group);
        g.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected;
        if (collapsed)
            g.flags |= Tree_data_item::flag_collapsed;
        return g;
    }

private:
    static int insert_group(Tree_data_index_set& index, int row, long group, Row_placement& out) {
        index.insert_row(row, group_row(group, false));
        ++out.groups_added;
        return row;
    }
    int m_group, m_sort;
};

// Tells what the scan reports, by row label ("G<n>" for a group row, the item's name otherwise).
class Recording_manipulator : public Data_set_manipulator {
public:
    using Data_set_manipulator::Data_set_manipulator;
    void entry_changed(tIndex_entry& position, int kind) override {
        calls.push_back(std::to_string(kind) + ":" + label(*position.get<Tree_data_item>()));
    }
    static std::string label(const Tree_data_item& e) {
        if (e.level == 1)
            return "G" + std::to_string(e.group_keys[0]);
        qItem* item = qItem::from_handle(e.item);
        return item ? item->getQString("Name").str() : "?";
    }
    std::vector<std::string> calls;
};

class Manipulator : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        placer = std::make_unique<Group_placer>(any, duration);
        // G0 (collapsed): E | G1: A B C | G2: D
        index.insert_row(0, Group_placer::group_row(0, true));
        for (auto [text, group, days] :
             {std::tuple{"E", 0L, 1L}, {"A", 1L, 1L}, {"B", 1L, 2L}, {"C", 1L, 3L}, {"D", 2L, 1L}}) {
            qItem* item = make(text, group, days);
            Row_placement p;
            ASSERT_TRUE(placer->place_item(index, item, p));
            index.insert_row(p.row, p.entry);
            if (group == 0)
                index.at_row(p.row)->flags2 |= Tree_data_item::flag2_not_shown;
        }
        ASSERT_EQ(order(), "G0 E G1 A B C G2 D");
        container = std::make_unique<Tree_data_container>();
        info = container->register_auto_collector_container(0, activity, nullptr, activity, nullptr,
                                                            {duration, any});
    }
    void TearDown() override {
        container.reset();
        index.clear();
        Kernel_fixture::TearDown();
    }

    qItem* make(const char* text, long group, long days) {
        qItem* item = new_activity(text, days);
        item->set_property(thread, any, variant(group));
        return item;
    }
    qItem* find(const char* text) {
        for (int r = 0; r < index.size(); ++r)
            if (Recording_manipulator::label(*index.at_row(r)) == text)
                return qItem::from_handle(index.at_row(r)->item);
        return nullptr;
    }
    int row_of(const std::string& text) {
        for (int r = 0; r < index.size(); ++r)
            if (Recording_manipulator::label(*index.at_row(r)) == text)
                return r;
        return -1;
    }
    std::string order() {
        std::string out;
        for (int r = 0; r < index.size(); ++r)
            out += (out.empty() ? "" : " ") + Recording_manipulator::label(*index.at_row(r));
        return out;
    }

    std::unique_ptr<Group_placer> placer;
    Tree_data_index_set index;
    std::unique_ptr<Tree_data_container> container;
    Container_info* info = nullptr;
};

TEST_F(Manipulator, MessagesBecomeIndexEditsAndReports) {
    struct Case {
        const char* name;
        const char* selected; // the sheet's selected row, or null
        std::function<void(Manipulator&)> change;
        std::vector<std::string> calls;
        std::uint32_t change_word;
        const char* focus; // null: no entry to focus
        const char* order;
    };
    const Case cases[] = {
        {"create in a group",
         nullptr,
         [](Manipulator& f) { f.make("F", 1, 2); },
         {"1:F"},
         Data_set_manipulator::change_added,
         "F",
         "G0 E G1 A B F C G2 D"},
        {"create in a new group: the group row first",
         nullptr,
         [](Manipulator& f) { f.make("F", 4, 1); },
         {"1:G4", "1:F"},
         Data_set_manipulator::change_added,
         "F",
         "G0 E G1 A B C G2 D G4 F"},
        {"delete",
         nullptr,
         [](Manipulator& f) { qEngine_resources::instance().delete_item(f.thread, f.find("B")); },
         {"2:B"},
         0,
         nullptr,
         "G0 E G1 A C G2 D"},
        {"move within group",
         nullptr,
         [](Manipulator& f) { f.find("A")->set_property(f.thread, f.duration, variant(5L)); },
         {"2:A", "1:A"},
         Data_set_manipulator::change_moved,
         "A",
         "G0 E G1 B C A G2 D"},
        {"move across groups",
         nullptr,
         [](Manipulator& f) { f.find("A")->set_property(f.thread, f.any, variant(2L)); },
         {"2:A", "1:A"},
         Data_set_manipulator::change_moved,
         "A",
         "G0 E G1 B C G2 D A"},
        {"placing field changed, place kept",
         nullptr,
         [](Manipulator& f) { f.find("C")->set_property(f.thread, f.duration, variant(10L)); },
         {"3:C"},
         0,
         nullptr,
         "G0 E G1 A B C G2 D"},
        {"other field changed",
         nullptr,
         [](Manipulator& f) { f.find("B")->set_property(f.thread, f.name, variant("B2")); },
         {"3:B2"},
         0,
         nullptr,
         "G0 E G1 A B2 C G2 D"},
        {"delete the selected last row: cursor to the row before",
         "D",
         [](Manipulator& f) { qEngine_resources::instance().delete_item(f.thread, f.find("D")); },
         {"2:D"},
         Data_set_manipulator::cursor_to_previous,
         "G2",
         "G0 E G1 A B C G2"},
        {"delete the selected row: cursor to the next",
         "B",
         [](Manipulator& f) { qEngine_resources::instance().delete_item(f.thread, f.find("B")); },
         {"2:B"},
         Data_set_manipulator::cursor_to_next,
         "C",
         "G0 E G1 A C G2 D"},
        {"create under a collapsed parent: kept, not shown, not reported",
         nullptr,
         [](Manipulator& f) { f.make("F", 0, 5); },
         {},
         0,
         "G0",
         "G0 E F G1 A B C G2 D"},
        {"created and edited in one pass: one report",
         nullptr,
         [](Manipulator& f) { f.make("F", 1, 9)->set_property(f.thread, f.name, variant("F")); },
         {"1:F"},
         Data_set_manipulator::change_added,
         "F",
         "G0 E G1 A B C F G2 D"},
        {"hidden row deleted: not reported",
         nullptr,
         [](Manipulator& f) { qEngine_resources::instance().delete_item(f.thread, f.find("E")); },
         {},
         0,
         nullptr,
         "G0 G1 A B C G2 D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.change(*this);
        const std::uint16_t no = thread->get_thread_number();
        Item_move_message* messages = Item_move_messages::has_incomming_move_messages(info, no);
        Recording_manipulator m(thread, container.get(), 1);
        m.prepare_containers_stack(100);
        m.set_row_placer(placer.get());
        tIndex_entry selected;
        if (c.selected) {
            index.attach_position_at_row(row_of(c.selected), selected);
            m.set_selected_entry(selected);
        }
        m.scan_index_changes(thread, index, info, messages);
        Item_move_messages::forget_messages(info, no);
        EXPECT_EQ(m.calls, c.calls);
        EXPECT_EQ(m.get_change_word(), c.change_word);
        if (c.focus) {
            ASSERT_NE(m.get_focus_entry().entry(), nullptr);
            EXPECT_EQ(Recording_manipulator::label(*m.get_focus_entry().get<Tree_data_item>()), c.focus);
        } else {
            EXPECT_EQ(m.get_focus_entry().entry(), nullptr);
        }
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST_F(Manipulator, RowUnderCollapsedParentIsMarkedNotShownAndMovesOutShown) {
    qItem* f = make("F", 0, 5);
    const std::uint16_t no = thread->get_thread_number();
    Recording_manipulator m(thread, container.get(), 1);
    m.set_row_placer(placer.get());
    m.scan_index_changes(thread, index, info, Item_move_messages::has_incomming_move_messages(info, no));
    Item_move_messages::forget_messages(info, no);
    EXPECT_NE(index.at_row(row_of("F"))->flags2 & Tree_data_item::flag2_not_shown, 0);
    EXPECT_FALSE(data_set_rows::is_row_shown(index, row_of("F")));

    f->set_property(thread, any, variant(1L)); // out of the collapsed group
    Recording_manipulator again(thread, container.get(), 1);
    again.set_row_placer(placer.get());
    again.scan_index_changes(thread, index, info, Item_move_messages::has_incomming_move_messages(info, no));
    Item_move_messages::forget_messages(info, no);
    EXPECT_EQ(again.calls, std::vector<std::string>{"1:F"}); // it was not shown, so it did not disappear
    EXPECT_TRUE(data_set_rows::is_row_shown(index, row_of("F")));
    EXPECT_EQ(order(), "G0 E G1 A B C F G2 D");
}

TEST_F(Manipulator, FlaggedAndConsumedMessagesAreNotApplied) {
    find("A")->set_property(thread, duration, variant(7L));
    find("B")->set_property(thread, duration, variant(7L));
    const std::uint16_t no = thread->get_thread_number();
    Item_move_message* head = Item_move_messages::has_incomming_move_messages(info, no);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(head->next, nullptr);
    head->consumed = 1;
    head->next->flag_a = 1;
    Recording_manipulator m(thread, container.get(), 2);
    m.set_row_placer(placer.get());
    EXPECT_EQ(m.scan_index_changes(thread, index, info, head), 0);
    Item_move_messages::forget_messages(info, no);
    EXPECT_TRUE(m.calls.empty());
    EXPECT_EQ(order(), "G0 E G1 A B C G2 D");
}

TEST_F(Manipulator, RowsFollowAnItemWhenItMoves) {
    // A row with sub-rows moves as a block and the report says its shown descendants came along.
    index.insert_row(row_of("A") + 1, [] {
        Tree_data_item sub;
        sub.level = 3;
        return sub;
    }());
    find("A")->set_property(thread, duration, variant(8L));
    const std::uint16_t no = thread->get_thread_number();
    Recording_manipulator m(thread, container.get(), 1);
    m.set_row_placer(placer.get());
    m.scan_index_changes(thread, index, info, Item_move_messages::has_incomming_move_messages(info, no));
    Item_move_messages::forget_messages(info, no);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"2:A", "2:?", "5:A"}));
    EXPECT_EQ(index.at_row(row_of("A") + 1)->level, 3);
    EXPECT_EQ(data_set_rows::subtree_size(index, row_of("A")), 2);
}

} // namespace

// ---- items made and deleted from a sheet

namespace {

// A tree of two activities (level 1, from the collection of all activities) and their steps
// (level 2): P [S1 S2] Q, Q's steps never collected.
class Manipulator_items : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        p = new_activity("P", 1);
        q = new_activity("Q", 1);
        for (const char* text : {"S1", "S2"}) {
            qItem* s = p->get_collection(steps)->CreateNewElement(thread);
            s->set_property(thread, step_name, variant(text));
        }
        q->get_collection(steps)->CreateNewElement(thread);
        add(p, 1, Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected);
        for (int i = 0; i < 2; ++i)
            add(p->get_collection(steps)->GetAt(i), 2, 0);
        add(q, 1, Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed);
        container = std::make_unique<Tree_data_container>();
        info = container->register_auto_collector_container(0, step, nullptr, step, nullptr);
    }
    void TearDown() override {
        container.reset();
        index.clear();
        Kernel_fixture::TearDown();
    }

    void add(qItem* item, std::uint16_t level, std::uint16_t flags) {
        Tree_data_item e;
        e.level = level;
        e.item = item->get_handle();
        e.flags = flags;
        index.insert_row(index.size(), e);
    }
    tIndex_entry at(int row) {
        tIndex_entry e;
        index.attach_position_at_row(row, e);
        return e;
    }
    std::string order() {
        std::string out;
        for (int r = 0; r < index.size(); ++r) {
            qItem* item = qItem::from_handle(index.at_row(r)->item);
            out += (out.empty() ? "" : " ") + std::to_string(index.at_row(r)->level) + ":" +
                   (item ? item->getQString("Name").str() : "?");
        }
        return out;
    }
    // The change scan that follows an edit finds every new row already in place.
    void scan(Recording_manipulator& m) {
        const std::uint16_t no = thread->get_thread_number();
        m.scan_index_changes(thread, index, info, Item_move_messages::has_incomming_move_messages(info, no));
        Item_move_messages::forget_messages(info, no);
    }

    qItem* p = nullptr;
    qItem* q = nullptr;
    Tree_data_index_set index;
    std::unique_ptr<Tree_data_container> container;
    Container_info* info = nullptr;
};

} // namespace

TEST_F(Manipulator_items, EntrySpecificationsNameTheCollectionARowsItemBelongsTo) {
    Recording_manipulator m(thread, container.get(), 1);
    Entry_specification spec;
    ASSERT_TRUE(m.get_entry_specification(index, at(1), spec));
    EXPECT_EQ(spec.kind, Entry_specification::kind_sub_items);
    EXPECT_EQ(spec.container, p->get_collection(steps));
    EXPECT_EQ(spec.item_class, step);
    EXPECT_TRUE(spec.allows_item());

    ASSERT_TRUE(m.get_entry_specification(index, at(0), spec));
    EXPECT_EQ(spec.kind, Entry_specification::kind_unowned_collection);
    EXPECT_FALSE(spec.allows_item()) << "a collection of all items takes no item from a sheet";
    EXPECT_FALSE(m.create_new_item_after_entry(index, at(0), spec, *std::make_unique<tIndex_entry>()));
    EXPECT_EQ(order(), "1:P 2:S1 2:S2 1:Q");

    ASSERT_TRUE(Data_set_manipulator::get_top_entry_specification(q->get_collection(steps), spec));
    EXPECT_EQ(spec.kind, Entry_specification::kind_owned_collection);
    EXPECT_FALSE(Data_set_manipulator::get_top_entry_specification(nullptr, spec));
}

TEST_F(Manipulator_items, NewItemsGetTheirRowAtOnceAndTheScanAddsNoSecond) {
    struct Case {
        const char* name;
        std::function<bool(Manipulator_items&, Recording_manipulator&, tIndex_entry&)> make;
        const char* order;
    };
    const Case cases[] = {
        {"after an entry, in the row's own collection",
         [](Manipulator_items& f, Recording_manipulator& m, tIndex_entry& out) {
             Entry_specification spec;
             m.get_entry_specification(f.index, f.at(1), spec);
             return m.create_new_item_after_entry(f.index, f.at(1), spec, out);
         },
         "1:P 2:S1 2: 2:S2 1:Q"},
        {"after an entry and its sub-rows, from an expression",
         [](Manipulator_items& f, Recording_manipulator& m, tIndex_entry& out) {
             return m.create_and_insert_new_item_from_expression(
                 "self.Steps.CreateNewElement(\"element.Name = \"\"N\"\"\")", f.q, f.index, f.at(0), out);
         },
         "1:P 2:S1 2:S2 1:N 1:Q"},
        {"as the first sub-row, from an expression with self bound",
         [](Manipulator_items& f, Recording_manipulator& m, tIndex_entry& out) {
             return m.create_new_sub_item_from_expression(
                 "self.Steps.CreateNewElement(\"element.Name = \"\"S0\"\"\")", f.p, f.index, f.at(0), out);
         },
         "1:P 2:S0 2:S1 2:S2 1:Q"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Recording_manipulator m(thread, container.get(), 1);
        tIndex_entry out;
        ASSERT_TRUE(c.make(*this, m, out)) << m.get_last_error();
        ASSERT_NE(out.entry(), nullptr);
        EXPECT_EQ(m.calls.size(), 1u);
        EXPECT_EQ(m.get_change_word(), Data_set_manipulator::change_added);
        EXPECT_EQ(m.get_focus_entry().entry(), out.entry());
        scan(m);
        EXPECT_EQ(order(), c.order);
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST_F(Manipulator_items, ASubcollectionsFirstItemTakesItsKindUnderTheLinkRowsAndTheNextKeepsIt) {
    Tree_data_item link;
    link.level = 2;
    link.row_kind = Tree_data_item::row_kind_link;
    index.insert_row(4, link); // under Q, which is collapsed and was never collected
    const auto kinds = [&] {
        std::string out;
        for (int r = 0; r < index.size(); ++r)
            out += (out.empty() ? "" : " ") + std::to_string(index.at_row(r)->row_kind);
        return out;
    };
    Recording_manipulator m(thread, container.get(), 1);
    tIndex_entry first;
    ASSERT_TRUE(m.create_and_insert_subitem_from_expression(
        "self.Steps.CreateNewElement(\"element.Name = \"\"D1\"\"\")", q, index, at(3),
        Tree_data_item::row_kind_description, first))
        << m.get_last_error();
    EXPECT_EQ(first.entry(), index.at_row(5)) << "after Q's link row";
    EXPECT_EQ(order(), "1:P 2:S1 2:S2 1:Q 2:? 2:D1");
    EXPECT_EQ(kinds(), "0 0 0 0 100 4");
    EXPECT_EQ(index.at_row(3)->flags &
                  (Tree_data_item::flag_collapsed | Tree_data_item::flag_children_collected),
              Tree_data_item::flag_children_collected);

    tIndex_entry second;
    ASSERT_TRUE(m.create_and_insert_new_item_from_expression(
        "self.Steps.CreateNewElement(\"element.Name = \"\"D2\"\"\")", q, index, at(5), second));
    EXPECT_EQ(order(), "1:P 2:S1 2:S2 1:Q 2:? 2:D1 2:D2");
    EXPECT_EQ(kinds(), "0 0 0 0 100 4 4") << "a new entry after a sub-collection's entry stays in it";
    EXPECT_EQ(m.get_focus_entry().entry(), second.entry());
    EXPECT_EQ(index.check_invariants(), "");

    EXPECT_FALSE(m.create_and_insert_subitem_from_expression("1 + 1", q, index, at(3), 4, first));
    EXPECT_FALSE(m.create_and_insert_subitem_from_expression("self.Steps.CreateNewElement(\"\")", q, index,
                                                             tIndex_entry(), 4, first));
    EXPECT_EQ(first.entry(), nullptr);
    EXPECT_EQ(index.size(), 7);
}

TEST_F(Manipulator_items, FailedOrRowlessCreationsChangeNoRow) {
    struct Case {
        const char* expression;
        bool made;
    };
    const Case cases[] = {
        {"1 + 1", false},                            // no item
        {"self.NoSuchMember", false},                // a script error
        {"", false},                                 // nothing to run
        {"self.Steps.CreateNewElement(\"\")", true}, // under Q, whose steps were never collected
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        Recording_manipulator m(thread, container.get(), 1);
        tIndex_entry out;
        const int before = q->get_collection(steps)->GetElementsNo();
        EXPECT_EQ(m.create_new_sub_item_from_expression(c.expression, q, index, at(3), out), c.made);
        EXPECT_EQ(m.get_last_error().empty(), c.made);
        EXPECT_EQ(out.entry(), nullptr);
        EXPECT_EQ(q->get_collection(steps)->GetElementsNo(), before + (c.made ? 1 : 0));
        EXPECT_EQ(order(), "1:P 2:S1 2:S2 1:Q");
    }
}

TEST_F(Manipulator_items, DeletingAnItemTakesItsRowsAtOnceOrThroughTheScan) {
    Recording_manipulator m(thread, container.get(), 1);
    tIndex_entry selected = at(2);
    m.set_selected_entry(selected);
    qItem* s2 = p->get_collection(steps)->GetAt(1);
    ASSERT_TRUE(m.delete_item(index, at(2)));
    EXPECT_TRUE(s2->is_deleted() || p->get_collection(steps)->find_position(s2) < 0);
    EXPECT_EQ(p->get_collection(steps)->GetElementsNo(), 1);
    EXPECT_EQ(order(), "1:P 2:S1 1:Q");
    EXPECT_EQ(m.get_change_word() & 0xFF00, Data_set_manipulator::cursor_to_next);
    scan(m);
    EXPECT_EQ(order(), "1:P 2:S1 1:Q");

    EXPECT_FALSE(m.delete_item_with_expression(at(1), "self.NoSuchMember = 1"));
    EXPECT_FALSE(m.get_last_error().empty());
    ASSERT_TRUE(m.delete_item_with_expression(at(1), "self.Name = \"S1b\""));
    EXPECT_EQ(order(), "1:P 2:S1b 1:Q");
}

TEST_F(Manipulator_items, AnItemMadeElsewhereIsPlacedAfterAnEntryAndItsRows) {
    struct Case {
        const char* name;
        int after;     // the entry's row
        bool existing; // the item is one of the index's (its row and sub-rows move)
        const char* order;
    };
    const Case cases[] = {
        {"a new item after a sub-row", 1, false, "1:P 2:S1 2:N 2:S2 1:Q"},
        {"a new item after a row and its sub-rows", 0, false, "1:P 2:S1 2:S2 1:N 1:Q"},
        {"an item of the index moves with its rows", 3, true, "1:Q 1:P 2:S1 2:S2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        qItem* item = c.existing ? p : new_activity("N", 1);
        Recording_manipulator m(thread, container.get(), 1);
        tIndex_entry out;
        ASSERT_TRUE(m.insert_item_after(index, item, at(c.after), out)) << m.get_last_error();
        ASSERT_NE(out.entry(), nullptr);
        EXPECT_EQ(out.get<Tree_data_item>()->item, item->get_handle());
        EXPECT_TRUE(out.get<Tree_data_item>()->flags & Tree_data_item::flag_pending_expand) << "a new row";
        EXPECT_EQ(m.get_focus_entry().entry(), out.entry());
        scan(m);
        EXPECT_EQ(order(), c.order) << "the scan that follows adds no second row";
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST_F(Manipulator_items, APlacementWithoutARowOrItemOrAmongItsOwnRowsChangesNothing) {
    Recording_manipulator m(thread, container.get(), 1);
    tIndex_entry out;
    EXPECT_FALSE(m.insert_item_after(index, nullptr, at(0), out));
    EXPECT_FALSE(m.insert_item_after(index, q, tIndex_entry(), out));
    EXPECT_FALSE(m.insert_item_after(index, p, at(0), out)) << "after its own row";
    EXPECT_FALSE(m.insert_item_after(index, p, at(2), out)) << "under itself";
    EXPECT_FALSE(m.get_last_error().empty());
    EXPECT_EQ(out.entry(), nullptr);
    EXPECT_TRUE(m.calls.empty());
    EXPECT_EQ(order(), "1:P 2:S1 2:S2 1:Q");
}

// The data set's first collection by its first row and its source: a grouping level answers 0x100 with
// its kind whatever the source; items answer 0x200 with their type, save those of a plain collection (a
// type's collection of all its items), which answer neither flag, their type still named.
TEST_F(Manipulator_items, TheFirstSubcollectionIsAGroupingLevelATypedCollectionOrPlainRows) {
    Source_descriptor typed; // a project's collection of its activities
    typed.type_id = 7;
    typed.attribute_index = 2;
    typed.owner_flag = 1;
    Source_descriptor plain;
    plain.flags = Source_descriptor::flag_plain_collection;
    plain.owner_flag = 1;
    const struct {
        const char* what;
        const Source_descriptor* source;
        bool grouped;
        std::uint32_t flags;
    } cases[] = {
        {"items, source not known", nullptr, false, Subcollection_info::flag_items},
        {"items of a typed collection", &typed, false, Subcollection_info::flag_items},
        {"items of a plain collection", &plain, false, 0u},
        {"groups, source not known", nullptr, true, Subcollection_info::flag_groups},
        {"groups of a typed collection", &typed, true, Subcollection_info::flag_groups},
        {"groups of a plain collection", &plain, true, Subcollection_info::flag_groups},
    };
    Tree_data_item group;
    group.row_kind = Tree_data_item::row_kind_group;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.grouped)
            index.insert_row(0, group);
        Subcollection_info info;
        ASSERT_TRUE(Data_set_manipulator::get_first_subcollection_info(index, c.source, info));
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.kind, c.grouped ? Tree_data_item::row_kind_group : index.at_row(0)->row_kind);
        EXPECT_EQ(info.type_name, c.grouped ? std::string() : std::string(p->get_type()->GetName()));
        if (c.grouped)
            index.remove_row(0);
    }

    index.clear();
    Subcollection_info info;
    for (const Source_descriptor* source :
         {static_cast<const Source_descriptor*>(nullptr), static_cast<const Source_descriptor*>(&typed),
          static_cast<const Source_descriptor*>(&plain)}) {
        EXPECT_FALSE(Data_set_manipulator::get_first_subcollection_info(index, source, info));
        EXPECT_EQ(info.flags, 0u);
    }
}

// A row's first sub-collection is read from its own rows one level deeper (link rows passed over), else
// from those of a row like it; a row's own sub-entries (kinds 4, 5) answer neither flag, with their kind.
TEST_F(Manipulator_items, ARowsFirstSubcollectionIsReadFromItsOwnSubRowsOrThoseOfARowLikeIt) {
    Tree_data_item link;
    link.level = 2;
    link.row_kind = Tree_data_item::row_kind_link;
    index.insert_row(1, link); // P's link row comes before its steps
    Subcollection_info info;
    for (const int row : {0, 4}) { // P with its steps; Q, collapsed, like P
        SCOPED_TRACE(row);
        ASSERT_TRUE(Data_set_manipulator::get_subcollection_info(index, at(row), info));
        EXPECT_EQ(info.flags, Subcollection_info::flag_items);
        EXPECT_EQ(info.kind, Tree_data_item::row_kind_item);
        EXPECT_EQ(info.type_name, step->GetName());
    }
    EXPECT_FALSE(Data_set_manipulator::get_subcollection_info(index, at(2), info)) << "no step has rows";
    EXPECT_FALSE(Data_set_manipulator::get_subcollection_info(index, tIndex_entry(), info));

    index.at_row(2)->row_kind = Tree_data_item::row_kind_description;
    ASSERT_TRUE(Data_set_manipulator::get_subcollection_info(index, at(4), info));
    EXPECT_EQ(info.flags, 0u) << "a row's own sub-collection is a plain one";
    EXPECT_EQ(info.kind, Tree_data_item::row_kind_description);

    Tree_data_item group;
    group.row_kind = Tree_data_item::row_kind_group;
    index.insert_row(0, group);
    for (int r = 1; r < index.size(); ++r)
        ++index.at_row(r)->level;
    ASSERT_TRUE(Data_set_manipulator::get_subcollection_info(index, at(0), info));
    EXPECT_EQ(info.flags, Subcollection_info::flag_items) << "a group's rows are P's and Q's";
    EXPECT_EQ(info.type_name, p->get_type()->GetName());
}
