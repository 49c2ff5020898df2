#include "vqkernel/focus/uiFocus_activator.h"

#include "vqkernel/qThread.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

std::uint32_t fake_now = 1000;
std::uint32_t fake_tick() {
    return fake_now;
}

struct Object : h_target {};

struct Container : Multiselection_container {
    void on_clear_selection() override { ++deactivations; }
    int deactivations = 0;
};

struct Listener : Focus_listener {
    void activate(bool on, int) override { calls += on ? 1 : 0; }
    int calls = 0;
};

class Focus_activation : public ::testing::Test {
protected:
    void SetUp() override {
        fake_now = 1000;
        m_activator.set_tick_source(fake_tick);
        iSelection_set::instance().clear();
        iSelection_set::instance().set_active_container(nullptr, false);
        m_pThread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_pThread);
    }
    void TearDown() override {
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(m_pThread);
        iSelection_set::instance().clear();
    }
    uiFocus_activator m_activator;
    Object m_a, m_b;
    Container m_container;
    qThread* m_pThread = nullptr;
};

// A container that goes while it holds the selection leaves the set naming none, so the next clear
// calls no destroyed container; a container that goes while another is active changes nothing.
TEST_F(Focus_activation, AContainerThatGoesWhileActiveLeavesTheSelectionToNone) {
    auto gone = std::make_unique<Container>();
    EXPECT_TRUE(m_activator.set_focus(&m_a, gone.get(), uiFocus_activator::focus_activate));
    ASSERT_EQ(iSelection_set::instance().active_container(), gone.get());
    gone.reset();
    EXPECT_EQ(iSelection_set::instance().active_container(), nullptr);
    m_activator.clear_selection(nullptr);

    EXPECT_TRUE(m_activator.set_focus(&m_a, &m_container, uiFocus_activator::focus_activate));
    auto other = std::make_unique<Container>();
    other.reset();
    EXPECT_EQ(iSelection_set::instance().active_container(), &m_container);
    m_activator.clear_selection(nullptr);
    EXPECT_EQ(m_container.deactivations, 1);
}

TEST_F(Focus_activation, SetFocusArmsTheDelayedActivation) {
    EXPECT_TRUE(m_activator.set_focus(&m_a, &m_container, uiFocus_activator::focus_activate));
    EXPECT_EQ(m_activator.focused_object(), &m_a);
    EXPECT_TRUE(m_activator.activation_pending());
    EXPECT_EQ(m_activator.activation_due(), 1500u);
    EXPECT_TRUE(m_activator.record_valid());
    EXPECT_EQ(iSelection_set::instance().active_container(), &m_container);
    EXPECT_TRUE(iSelection_set::instance().is_container_activated());

    // Without 0x1 the record changes but nothing is armed anew.
    fake_now = 1200;
    m_activator.set_focus(&m_b, nullptr, uiFocus_activator::focus_keep_selection);
    EXPECT_EQ(m_activator.focus_record().object.get(), &m_b);
    EXPECT_EQ(m_activator.focused_object(), &m_a);
    EXPECT_EQ(m_activator.activation_due(), 1500u);
    EXPECT_TRUE(m_activator.keep_selection());
}

TEST_F(Focus_activation, PreviousRecordMovesIntoTheSelection) {
    struct Case {
        std::uint8_t flags;
        bool had_record;
        std::size_t selected;
        h_target* selected_object; // the one added, when any
        h_target* record_after;
    };
    const Case cases[] = {
        {0x2, false, 0, nullptr, &m_b}, // empty record: only replaced
        {0x2, true, 1, &m_a, &m_b},     // the previous one is selected
        {0x22, true, 1, &m_b, &m_a},    // the new one is selected, the record stays
        {0x0, true, 0, nullptr, &m_b},
    };
    for (const Case& c : cases) {
        uiFocus_activator activator;
        iSelection_set::instance().clear();
        if (c.had_record)
            activator.set_focus(&m_a, nullptr, 0);
        activator.set_focus(&m_b, nullptr, c.flags);
        const auto& items = iSelection_set::instance().items();
        ASSERT_EQ(items.size(), c.selected) << int(c.flags);
        if (c.selected) {
            EXPECT_EQ(items[0].object.get(), c.selected_object) << int(c.flags);
        }
        EXPECT_EQ(activator.focus_record().object.get(), c.record_after) << int(c.flags);
    }
}

TEST_F(Focus_activation, BusyKernelContextArmsNothingButFocusObjectStillSetsTheDueTime) {
    m_pThread->m_nContext15 = 1;
    m_activator.set_focus(&m_a, nullptr, uiFocus_activator::focus_activate);
    EXPECT_FALSE(m_activator.activation_pending());
    EXPECT_EQ(m_activator.focused_object(), nullptr);

    fake_now = 3000;
    m_activator.set_focus(&m_b, &m_container, uiFocus_activator::focus_activate);
    m_activator.focus_object(&m_a);
    EXPECT_EQ(m_container.deactivations, 1) << "the active container gives the selection up";
    EXPECT_EQ(m_activator.focused_object(), &m_a);
    EXPECT_EQ(m_activator.activation_due(), 3500u);
    EXPECT_FALSE(m_activator.keep_selection());
    m_pThread->m_nContext15 = 0;
}

TEST_F(Focus_activation, ClearingTheSelectionSparesTheNamedContainer) {
    struct Case {
        bool own_container; // the active container is the one the caller spares
        bool main_active;   // no container: the project view is the active one
        bool busy_thread;   // the kernel thread forbids delayed activations
        int told;
        std::uint32_t due;
    };
    const Case cases[] = {
        {false, false, false, 1, 1500u}, // another container is told; not the main one: the due stays
        {true, false, false, 0, 1500u},  // the spared container is not told
        {false, true, false, 0, 2500u},  // main container: the next activation after the delay
        {false, true, true, 0, 1500u},   // ... unless the thread forbids it
    };
    for (const Case& c : cases) {
        fake_now = 1000;
        uiFocus_activator activator;
        activator.set_tick_source(fake_tick);
        Container active;
        activator.set_focus(&m_a, c.main_active ? nullptr : &active, uiFocus_activator::focus_activate);
        activator.set_focus(&m_b, c.main_active ? nullptr : &active, uiFocus_activator::focus_move_previous);
        activator.set_activated(true);
        ASSERT_EQ(iSelection_set::instance().count(), 1u);
        m_pThread->m_nContext15 = c.busy_thread ? 1 : 0;
        fake_now = 2000;
        activator.clear_selection(c.own_container ? &active : nullptr);
        m_pThread->m_nContext15 = 0;
        EXPECT_EQ(active.deactivations, c.told) << c.own_container << c.main_active;
        EXPECT_EQ(iSelection_set::instance().count(), 0u);
        EXPECT_EQ(activator.focus_record().kind, 0u);
        EXPECT_EQ(activator.focus_record().object.get(), nullptr);
        EXPECT_FALSE(activator.is_activated());
        EXPECT_EQ(activator.activation_due(), c.due) << c.own_container << c.main_active << c.busy_thread;
        // The activation item and its pending mark are left alone.
        EXPECT_EQ(activator.focused_object(), &m_a);
        EXPECT_TRUE(activator.activation_pending());
        iSelection_set::instance().set_active_container(nullptr, false);
    }
}

TEST_F(Focus_activation, ActivationWaitsForItsDelayUnlessForced) {
    Listener wants, deaf;
    deaf.m_nFlags = 0;
    m_activator.add_listener(&wants);
    m_activator.add_listener(&deaf);
    m_activator.focus_object(&m_a);

    fake_now = 1500;
    EXPECT_FALSE(m_activator.activate_pending(0)) << "due time not passed yet";
    fake_now = 1501;
    EXPECT_TRUE(m_activator.activate_pending(0));
    EXPECT_EQ(wants.calls, 1);
    EXPECT_EQ(deaf.calls, 0);
    EXPECT_EQ(m_activator.last_activated(), &m_a);
    EXPECT_FALSE(m_activator.activate_pending(1)) << "nothing new to activate";

    m_activator.focus_object(&m_b);
    EXPECT_TRUE(m_activator.activate_pending(1)) << "forced before the delay";
    EXPECT_EQ(wants.calls, 2);
    m_activator.remove_listener(&wants);
    m_activator.remove_listener(&deaf);
}

TEST_F(Focus_activation, ObjectThatGoesAwayLeavesNoDanglingFocus) {
    auto gone = std::make_unique<Object>();
    m_activator.focus_object(gone.get());
    m_activator.set_last_requested(gone.get());
    gone.reset();
    EXPECT_EQ(m_activator.focused_object(), nullptr);
    EXPECT_EQ(m_activator.focus_record().object.get(), nullptr);
    EXPECT_EQ(m_activator.last_requested(), nullptr);

    m_activator.focus_object(&m_a);
    m_activator.reset();
    EXPECT_EQ(m_activator.focused_object(), nullptr);
    EXPECT_FALSE(m_activator.activation_pending());
}

TEST_F(Focus_activation, ListenerTableHoldsSixteen) {
    std::vector<Listener> listeners(uiFocus_activator::max_listeners + 1);
    for (std::size_t i = 0; i < uiFocus_activator::max_listeners; ++i)
        EXPECT_TRUE(m_activator.add_listener(&listeners[i]));
    EXPECT_FALSE(m_activator.add_listener(&listeners.back()));
    for (auto& l : listeners)
        m_activator.remove_listener(&l);
}

} // namespace

namespace {

TEST(Focus_activation_wrap, TheDueTimeHoldsAcrossTheTickWrap) {
    struct Case {
        std::uint32_t focused_at, now;
        bool activates;
    } cases[] = {
        {0xFFFFFF00u, 0xFFFFFF00u + 500, false},
        {0xFFFFFF00u, 0xFFFFFF00u + 501, true}, // wrapped past 0
        {0xFFFFFF00u, 0x10, false},
        {0x7FFFFF00u, 0x7FFFFF00u + 501, true}, // across the sign bit
        {0x7FFFFF00u, 0x7FFFFF00u + 499, false},
    };
    for (const auto& c : cases) {
        uiFocus_activator activator;
        fake_now = c.focused_at;
        activator.set_tick_source(fake_tick);
        Object o;
        activator.focus_object(&o);
        fake_now = c.now;
        EXPECT_EQ(activator.activate_pending(0), c.activates) << std::hex << c.focused_at << " " << c.now;
    }
    iSelection_set::instance().clear();
}

TEST(Selection_set, WalksSkipObjectsThatWentAndACloseEmptiesIt) {
    iSelection_set& set = iSelection_set::instance();
    set.clear();
    Object a, c;
    auto b = std::make_unique<Object>();
    for (h_target* o :
         {static_cast<h_target*>(&a), static_cast<h_target*>(b.get()), static_cast<h_target*>(&c)}) {
        Focus_record r;
        r.kind = 1;
        r.object = o;
        set.add(Selected_item(r));
    }
    b.reset();
    Selection_read_context ctx;
    std::vector<h_target*> walked;
    for (h_target* o = set.read_first_selected_item(ctx); o; o = set.read_next_selected_item(ctx))
        walked.push_back(o);
    EXPECT_EQ(walked, (std::vector<h_target*>{&a, &c}));
    EXPECT_EQ(set.read_last_selected_item(), &c);
    EXPECT_TRUE(set.remove(&c));
    EXPECT_FALSE(set.contains(&c));
    EXPECT_EQ(set.read_last_selected_item(), &a);

    Container container;
    struct Clearing : Container {
        void on_clear_selection() override { ++clears; }
        int clears = 0;
    } clearing;
    uiFocus_activator activator;
    activator.set_focus(&a, &clearing, uiFocus_activator::focus_activate);
    activator.clear_selection(nullptr);
    EXPECT_EQ(clearing.clears, 1);
    EXPECT_EQ(set.count(), 0u);

    Focus_record r;
    r.kind = 1;
    r.object = &a;
    set.add(Selected_item(r));
    activator.reset();
    EXPECT_EQ(set.count(), 0u) << "a project close empties the selection";
    EXPECT_TRUE(set.is_main_container_active());
    EXPECT_FALSE(activator.record_valid());
    (void)container;
}

} // namespace

namespace {

// Three rows of an index, on an empty selection set.
class Focus_entries : public ::testing::Test {
protected:
    void SetUp() override {
        iSelection_set::instance().clear();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(index.insert_row(i, 100 + i, &rows[static_cast<std::size_t>(i)]));
    }
    tIndex<int> index;
    std::vector<tIndex_entry> rows = std::vector<tIndex_entry>(3);
};

TEST_F(Focus_entries, RecordsFollowTheirRowsAndUnselectingHandsTheFocusOn) {
    uiFocus_activator activator;
    fake_now = 1000;
    activator.set_tick_source(fake_tick);
    Object a, b, c;
    const std::uint8_t add = uiFocus_activator::focus_activate | uiFocus_activator::focus_move_previous;
    activator.set_focus_entry(&a, rows[0], nullptr, uiFocus_activator::focus_activate | 0x10);
    EXPECT_EQ(activator.focus_kind(), 1);
    activator.set_focus_entry(&b, rows[1], nullptr, add);
    activator.set_focus_entry(&c, rows[2], nullptr, add);
    EXPECT_EQ(activator.focus_kind(), 0);
    EXPECT_EQ(*activator.focus_record().entry.get<int>(), 102);
    EXPECT_EQ(activator.focus_record().kind, Focus_record::kind_entry) << "a row, not an object";
    EXPECT_EQ(iSelection_set::instance().count(), 2u);

    // A thousand rows put in front split the leaves: the records still name their rows.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(index.insert_row(0, i, nullptr));
    EXPECT_EQ(*activator.focus_record().entry.get<int>(), 102);
    EXPECT_EQ(*iSelection_set::instance().items()[0].entry.get<int>(), 100);

    // Unselecting the focus: the last selected row takes its place.
    activator.unselect_entry(&c, activator.focus_record().entry);
    EXPECT_EQ(activator.focus_record().object.get(), &b);
    EXPECT_EQ(*activator.focus_record().entry.get<int>(), 101);
    EXPECT_EQ(iSelection_set::instance().count(), 1u);
    // Unselecting another row only takes it out of the set.
    activator.unselect_entry(&a, iSelection_set::instance().items()[0].entry);
    EXPECT_EQ(iSelection_set::instance().count(), 0u);
    EXPECT_EQ(activator.focus_record().object.get(), &b);
    EXPECT_EQ(activator.activation_due(), fake_now + 500) << "the main container re-arms the delay";
    // The last one goes: nothing has the focus.
    activator.unselect_entry(&b, activator.focus_record().entry);
    EXPECT_EQ(activator.focus_record().kind, 0u);
    EXPECT_EQ(activator.focus_record().entry.entry(), nullptr);
}

} // namespace

namespace {

TEST_F(Focus_entries, RemovingASelectionRecordTakesItsRowOrObjectAndLeavesTheFocus) {
    uiFocus_activator activator;
    Object a, b, c, plain;
    const std::uint8_t add = uiFocus_activator::focus_activate | uiFocus_activator::focus_move_previous;
    activator.set_focus_entry(&a, rows[0], nullptr, uiFocus_activator::focus_activate);
    activator.set_focus_entry(&b, rows[1], nullptr, add);
    activator.set_focus_entry(&c, rows[2], nullptr, add);
    activator.set_focus(&plain, nullptr, add);
    ASSERT_EQ(iSelection_set::instance().count(), 3u);

    struct Case {
        const char* what;
        h_target* object;
        const tIndex_entry* row;
        bool removed;
        std::size_t left;
    };
    // The row decides, whatever object the record carries with it.
    const Case cases[] = {
        {"a row's record takes that row", &a, &rows[0], true, 2},
        {"the same record again finds nothing", &a, &rows[0], false, 2},
        {"a record of another object on a row still takes the row", &a, &rows[1], true, 1},
        {"a record without a row takes its object", &c, nullptr, true, 0},
        {"a record of nothing takes nothing", nullptr, nullptr, false, 0},
    };
    for (const Case& k : cases) {
        Focus_record record;
        record.kind = 2;
        record.object = k.object;
        if (k.row != nullptr)
            record.entry = *k.row;
        EXPECT_EQ(activator.remove_selection_record(record), k.removed) << k.what;
        EXPECT_EQ(iSelection_set::instance().count(), k.left) << k.what;
        EXPECT_EQ(activator.focus_record().object.get(), &plain) << k.what << ": the focus stays";
    }
}

} // namespace
