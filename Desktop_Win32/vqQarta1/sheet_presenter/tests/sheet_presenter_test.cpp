#include "sheet_presenter/Sheet_graphics_lookup.h"
#include "sheet_presenter/Sheet_row_presenter.h"

#include "presentation/Sheet_update_context.h"

#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/focus/uiFocus_activator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include <string>
#include <vector>

#include "vqkernel/tests/kernel_fixture.h"

namespace {

// A kernel with activities and their steps, and a data set's index of their rows: activities on level
// 1, steps on level 2. Rows are 450 high and the view 2000, so a window holds five rows, the last cut.
class Sheet_rows : public Kernel_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        container = std::make_unique<Tree_data_container>();
        info = container->register_auto_collector_container(0, step, nullptr, step, nullptr);
    }
    void TearDown() override {
        presenter.reset();
        container.reset();
        index.clear();
        Kernel_fixture::TearDown();
    }

    // n activities "A<i>", each with `per` steps "A<i>.<j>" (collected, shown unless collapsed).
    void build(int n, int per, bool collapsed = false) { build_into(index, n, per, collapsed); }
    void build_into(Tree_data_index_set& index, int n, int per, bool collapsed) {
        for (int i = 0; i < n; ++i) {
            qItem* a = qEngine_resources::instance().create_item(thread, activity);
            a->set_property(thread, name, variant(("A" + std::to_string(i)).c_str()));
            Tree_data_item e;
            e.item = a->get_handle();
            if (per > 0)
                e.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_children_collected |
                          (collapsed ? Tree_data_item::flag_collapsed : 0);
            index.insert_row(index.size(), e);
            for (int j = 0; j < per; ++j) {
                qItem* s = a->get_collection(steps)->CreateNewElement(thread);
                s->set_property(thread, step_name,
                                variant(("A" + std::to_string(i) + "." + std::to_string(j)).c_str()));
                Tree_data_item r;
                r.level = 2;
                r.item = s->get_handle();
                index.insert_row(index.size(), r);
            }
        }
        presenter = std::make_unique<Sheet_row_presenter>(thread, index, 2000);
        presenter->set_data_container(container.get());
        presenter->fill_from_row(0);
    }
    static std::string label(const Tree_data_item* e) {
        qItem* item = e ? qItem::from_handle(e->item) : nullptr;
        return item ? item->getQString("Name").str() : "?";
    }
    // The window's rows, the active one in brackets.
    std::string rows() {
        std::string out;
        for (std::int32_t i = 0; i < presenter->row_count(); ++i) {
            const Data_window_row* row = presenter->window().get_row(i);
            std::string l = label(static_cast<const Tree_data_item*>(row->position.entry()));
            if (i == presenter->active_offset())
                l = "[" + l + "]";
            out += (out.empty() ? "" : " ") + l;
        }
        return out;
    }
    void nav(std::uint32_t code, int times = 1, std::uint32_t options = 0) {
        for (int i = 0; i < times; ++i)
            presenter->execute_navigation_command(code << 24 | options);
    }

    Tree_data_index_set index;
    std::unique_ptr<Tree_data_container> container;
    Container_info* info = nullptr;
    std::unique_ptr<Sheet_row_presenter> presenter;
};

TEST(Row_page_ring, InsertsAndGrowthKeepEveryRowAtItsOffset) {
    struct Case {
        const char* name;
        int front, back, inserts;
    };
    const Case cases[] = {
        {"inside one page", 0, 5, 3},
        {"wrapped inside one page, growing", 3, 30, 10},
        {"across several pages", 40, 60, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Row_page_ring<int> ring(32, 1);
        std::vector<int> want;
        for (int i = 0; i < c.back; ++i) {
            ring.push_back() = i;
            want.push_back(i);
        }
        for (int i = 0; i < c.front; ++i) {
            ring.push_front() = -1 - i;
            want.insert(want.begin(), -1 - i);
        }
        for (int i = 0; i < c.inserts; ++i) {
            const int at = (i * 7) % (static_cast<int>(want.size()) + 1);
            ring.insert_at(at) = 1000 + i;
            want.insert(want.begin() + at, 1000 + i);
        }
        ASSERT_EQ(ring.count(), static_cast<std::int32_t>(want.size()));
        for (std::int32_t i = 0; i < ring.count(); ++i)
            ASSERT_EQ(ring.get_slot(i), want[static_cast<std::size_t>(i)]) << "offset " << i;
    }
}

TEST_F(Sheet_rows, WindowAndSensorsHoldTheRowsTheViewShows) {
    build(20, 0);
    EXPECT_EQ(rows(), "[A0] A1 A2 A3 A4");
    EXPECT_EQ(presenter->sensors().count(), presenter->row_count());
    presenter->fill_from_row(18);
    EXPECT_EQ(rows(), "[A18] A19") << "the data ends before the view";
    presenter->fill_from_row(-3);
    EXPECT_EQ(rows(), "[A0] A1 A2 A3 A4") << "a row outside the index starts at the first";
    EXPECT_EQ(presenter->row_number_of(99), -1);
    EXPECT_FALSE(presenter->expand_row(-1));
    EXPECT_FALSE(presenter->collapse_row(99));
}

TEST_F(Sheet_rows, NavigationMovesTheFocusAndScrollsTheWindow) {
    struct Case {
        const char* name;
        std::vector<std::uint32_t> codes;
        const char* rows;
    };
    using P = Sheet_row_presenter;
    const Case cases[] = {
        {"down inside the view", {P::nav_down, P::nav_down}, "A0 A1 [A2] A3 A4"},
        {"down onto the cut row scrolls it in",
         {P::nav_down, P::nav_down, P::nav_down, P::nav_down},
         "A1 A2 A3 [A4] A5"},
        {"up on the first entry changes nothing", {P::nav_up}, "[A0] A1 A2 A3 A4"},
        {"up above the window prepends", {P::nav_page_down, P::nav_up}, "[A3] A4 A5 A6 A7"},
        {"page down keeps the screen row", {P::nav_down, P::nav_page_down}, "A4 [A5] A6 A7 A8"},
        {"page down then up", {P::nav_page_down, P::nav_page_up}, "[A0] A1 A2 A3 A4"},
        {"page down at the end stops on the last row",
         {P::nav_page_down, P::nav_page_down, P::nav_page_down, P::nav_page_down, P::nav_page_down,
          P::nav_page_down},
         "A10 A11 A12 [A13]"},
        {"last row", {P::nav_last_row}, "A10 A11 A12 [A13]"},
        {"last then first row", {P::nav_last_row, P::nav_first_row}, "[A0] A1 A2 A3 A4"},
        {"down at the last entry changes nothing", {P::nav_last_row, P::nav_down}, "A10 A11 A12 [A13]"},
        {"left on a top-level row in the window", {P::nav_down, P::nav_parent_row}, "A0 [A1] A2 A3 A4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(14, 0);
        for (std::uint32_t code : c.codes)
            nav(code);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(presenter->sensors().count(), presenter->row_count());
    }
}

TEST_F(Sheet_rows, PagingThroughRowsOfNoHeightEnds) {
    build(50, 0);
    for (int r = 0; r < index.size(); ++r)
        index.at_row(r)->height = 0;
    presenter->fill_from_row(0);
    int pages = 0;
    while (presenter->execute_navigation_command(Sheet_row_presenter::nav_page_down << 24) && pages < 100)
        ++pages;
    EXPECT_LT(pages, 100);
    EXPECT_EQ(label(presenter->focused_entry().get<Tree_data_item>()), "A49");
}

TEST_F(Sheet_rows, ParentRowAndExtendedSelection) {
    build(3, 3);
    nav(Sheet_row_presenter::nav_down, 3);
    EXPECT_EQ(rows(), "A0 A0.0 A0.1 [A0.2] A1");
    nav(Sheet_row_presenter::nav_parent_row);
    EXPECT_EQ(rows(), "[A0] A0.0 A0.1 A0.2 A1");
    nav(Sheet_row_presenter::nav_down, 2, Sheet_row_presenter::option_extend_selection);
    EXPECT_EQ(presenter->selection().size(), 2u);
    presenter->settings().multiselection = false;
    nav(Sheet_row_presenter::nav_down, 1, Sheet_row_presenter::option_extend_selection);
    EXPECT_EQ(presenter->selection().size(), 2u) << "without multiselection Shift only moves";
    nav(Sheet_row_presenter::nav_select_all);
    EXPECT_EQ(presenter->selection().size(), 2u) << "Ctrl+A needs multiselection";
    presenter->settings().multiselection = true;
    nav(Sheet_row_presenter::nav_select_all);
    EXPECT_EQ(presenter->selection().size(), 12u);
}

TEST_F(Sheet_rows, ColumnMovesPassHiddenColumnsAndStopAtTheEnds) {
    build(2, 0);
    presenter->set_columns({true, false, true, true, false});
    struct Case {
        std::uint32_t code;
        int column;
    };
    using P = Sheet_row_presenter;
    for (const Case c : {Case{P::nav_next_column, 2},
                         {P::nav_next_column, 3},
                         {P::nav_next_column, 3},
                         {P::nav_first_column, 0},
                         {P::nav_previous_column, 0},
                         {P::nav_last_column, 3}}) {
        nav(c.code);
        EXPECT_EQ(presenter->active_column(), c.column) << std::hex << c.code;
    }
}

TEST_F(Sheet_rows, ExpandAndCollapseInsertAndRemoveWindowRows) {
    build(4, 2, true);
    EXPECT_EQ(rows(), "[A0] A1 A2 A3");
    nav(Sheet_row_presenter::nav_down);
    ASSERT_TRUE(presenter->expand_row(1));
    EXPECT_EQ(rows(), "A0 [A1] A1.0 A1.1 A2");
    EXPECT_FALSE(presenter->expand_row(1)) << "already expanded";
    nav(Sheet_row_presenter::nav_down, 2);
    ASSERT_TRUE(presenter->collapse_row(1));
    EXPECT_EQ(rows(), "A0 [A1] A2 A3") << "the focus inside goes to the collapsed row";
    EXPECT_EQ(presenter->sensors().count(), presenter->row_count());

    presenter->expand_whole_tree();
    EXPECT_EQ(rows(), "A0 A0.0 A0.1 [A1] A1.0");
    EXPECT_EQ(presenter->count_visible_descendants(presenter->focused_entry()), 2);
    presenter->collapse_whole_tree();
    EXPECT_EQ(rows(), "A0 [A1] A2 A3");
    presenter->expand_whole_tree_to_level(1);
    EXPECT_EQ(rows(), "A0 A0.0 A0.1 [A1] A1.0");
}

TEST_F(Sheet_rows, PositionsNameTheirEntriesAfterALeafSplits) {
    build(6, 0);
    nav(Sheet_row_presenter::nav_down, 2);
    // 513 rows before the window overflow its leaf; every window row still names its own entry.
    Tree_data_item filler;
    for (int i = 0; i < 513; ++i)
        index.insert_row(0, filler);
    ASSERT_EQ(index.check_invariants(), "");
    EXPECT_EQ(rows(), "A0 A1 [A2] A3 A4");
    EXPECT_EQ(presenter->row_number_of(0), 513);
    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "A0 A1 [A2] A3 A4");
}

TEST_F(Sheet_rows, NewItemsAndSubItemsTakeTheirRowsAtOnce) {
    struct Case {
        const char* name;
        int downs;
        std::uint32_t command;
        const char* expression; // for the sub-item
        const char* rows;
    };
    using P = Sheet_row_presenter;
    const Case cases[] = {
        {"new step after a step", 1, P::command_insert_item, "", "A0 A0.0 [] A0.1 A1"},
        {"new sub-item from the script", 0, P::command_insert_sub_item,
         "self.Steps.CreateNewElement(\"element.Name = \"\"N\"\"\")", "A0 [N] A0.0 A0.1 A1"},
        {"a top row takes no item from a collection of all items", 0, P::command_insert_item, "",
         "[A0] A0.0 A0.1 A1 A1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(2, 2);
        presenter->settings().action_on_f4 = c.expression;
        // Scripts run with the sheet's target item bound to self.
        presenter->set_target_item(qItem::from_handle(index.at_row(0)->item));
        nav(P::nav_down, c.downs);
        presenter->insert_row(c.command);
        EXPECT_EQ(rows(), c.rows) << presenter->last_error();
        EXPECT_EQ(presenter->sensors().count(), presenter->row_count());
        EXPECT_EQ(index.check_invariants(), "");
    }
}

TEST_F(Sheet_rows, DeletedItemsHandTheFocusOn) {
    build(1, 4);
    nav(Sheet_row_presenter::nav_down, 2);
    presenter->delete_rows(Sheet_row_presenter::command_delete_item);
    EXPECT_EQ(rows(), "A0 A0.0 [A0.2] A0.3") << "the row after takes the place";
    nav(Sheet_row_presenter::nav_down);
    presenter->delete_rows(Sheet_row_presenter::command_delete_item);
    EXPECT_EQ(rows(), "A0 A0.0 [A0.2]") << "the last row's focus goes to the row before";
    presenter->settings().action_on_delete_element = "self.NoSuchMember = 1";
    presenter->delete_rows(Sheet_row_presenter::command_delete_item);
    EXPECT_EQ(rows(), "A0 A0.0 [A0.2]");
    EXPECT_FALSE(presenter->last_error().empty());
}

TEST_F(Sheet_rows, RowsFollowTheIndexAfterTheChangeScan) {
    // The scan edits the index behind the window; the refill shows the rows again with the focus on
    // its item, wherever its row went.
    struct Case {
        const char* name;
        void (*change)(Tree_data_index_set&);
        const char* rows;
    };
    const Case cases[] = {
        {"a row added above the focus",
         [](Tree_data_index_set& index) { index.insert_row(1, *index.at_row(5)); }, "A0 A5 A1 [A2] A3"},
        {"a row deleted above the focus", [](Tree_data_index_set& index) { index.remove_row(1); },
         "A0 [A2] A3 A4 A5"},
        {"the focused row moved to the end",
         [](Tree_data_index_set& index) {
             const Tree_data_item moved = *index.at_row(2);
             index.remove_row(2);
             index.insert_row(index.size(), moved);
         },
         "A7 A8 A9 [A2]"},
        {"the focused row moved to the start",
         [](Tree_data_index_set& index) {
             const Tree_data_item moved = *index.at_row(2);
             index.remove_row(2);
             index.insert_row(0, moved);
         },
         "[A2] A0 A1 A3 A4"},
        {"pasted rows before the window",
         [](Tree_data_index_set& index) {
             for (int i = 0; i < 3; ++i)
                 index.insert_row(0, *index.at_row(9));
         },
         "A0 A1 [A2] A3 A4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(10, 0);
        nav(Sheet_row_presenter::nav_down, 2);
        c.change(index);
        presenter->refill_from_first_row();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(presenter->sensors().count(), presenter->row_count());
    }
}

TEST_F(Sheet_rows, SwitchesAndStatesBlockKeysAndCommands) {
    struct Case {
        const char* name;
        void (*set)(Sheet_row_presenter::Settings&);
        int key;
        bool handled;
    };
    using P = Sheet_row_presenter;
    const Case cases[] = {
        {"Disable delete blocks the key", [](P::Settings& s) { s.disable_delete = true; }, P::key_delete,
         false},
        {"Disable F3 blocks the key", [](P::Settings& s) { s.disable_f3 = true; }, P::key_f3, false},
        {"a fixed contract", [](P::Settings& s) { s.fixed = true; }, P::key_delete, true},
        {"a disabled control", [](P::Settings& s) { s.control_state = 1; }, P::key_f3, true},
        {"no data source", [](P::Settings& s) { s.source_kind = P::source_kind_none; }, P::key_delete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(1, 3);
        nav(P::nav_down);
        c.set(presenter->settings());
        EXPECT_EQ(presenter->handle_key(c.key), c.handled);
        EXPECT_EQ(rows(), "A0 [A0.0] A0.1 A0.2");
        EXPECT_EQ(index.size(), 4);
    }
}

} // namespace

namespace {

// The rows of a data set's active set, activities with two collapsed steps each, so that the shown
// row numbers differ from the index's.
class Row_numbers : public Sheet_rows {
public:
    void SetUp() override {
        Sheet_rows::SetUp();
        set = new iData_set();
        build_into(*set->get_active_set(), 20, 2, true);
        presenter = std::make_unique<Sheet_row_presenter>(thread, *set->get_active_set(), 2000);
        presenter->set_data_set(set.get());
        presenter->settings().numbering_column = true;
        presenter->fill_from_row(0);
    }
    void TearDown() override {
        presenter.reset();
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        set->remove_all();
        set.reset();
        Sheet_rows::TearDown();
    }
    void finish_jobs() {
        while (data_set_worker.get_queued_count() > 0 || presenter_jobs_running())
            data_set_worker.process_main_thread_idle_actions();
    }
    bool presenter_jobs_running() {
        data_set_worker.process_main_thread_idle_actions();
        return presenter && presenter->running_jobs() > 0;
    }
    ipointer<iData_set> set;
};

TEST_F(Row_numbers, PagingCountsTheWindowsFirstShownRowOnTheWorker) {
    nav(Sheet_row_presenter::nav_page_down);
    EXPECT_EQ(rows(), "[A4] A5 A6 A7 A8");
    EXPECT_EQ(presenter->row_number_of(0), 12) << "the index counts the collapsed steps";
    EXPECT_EQ(presenter->running_jobs(), 1u);
    finish_jobs();
    EXPECT_EQ(presenter->window_start_row(), 4);
    EXPECT_EQ(presenter->total_rows(), 60);
    nav(Sheet_row_presenter::nav_first_row);
    EXPECT_EQ(presenter->window_start_row(), 0);
}

TEST_F(Row_numbers, CountedAtOnceFromAnotherEntry) {
    nav(Sheet_row_presenter::nav_page_down);
    finish_jobs();
    tIndex_entry later;
    set->get_active_set()->attach_position_at_row(18, later); // A6, shown row 6
    presenter->settings().synchronous_collection = true;
    presenter->verify_row_numbers(later, -1);
    EXPECT_EQ(presenter->window_start_row(), 4) << "counted back from the entry to the window";
}

TEST_F(Row_numbers, NoNumberingColumnStartsNoJob) {
    presenter->settings().numbering_column = false;
    nav(Sheet_row_presenter::nav_page_down);
    EXPECT_EQ(presenter->running_jobs(), 0u);
    EXPECT_EQ(presenter->get_row_number_check_mode(3, 257), 0);
    presenter->settings().numbering_column = true;
    EXPECT_EQ(presenter->get_row_number_check_mode(3, 257), 1);
    EXPECT_EQ(presenter->get_row_number_check_mode(1, 257), 0);
}

TEST_F(Row_numbers, AJobThatOutlivesItsPresenterChangesNothing) {
    nav(Sheet_row_presenter::nav_page_down);
    ASSERT_EQ(presenter->running_jobs(), 1u);
    presenter.reset();
    for (int i = 0; i < 100 && data_set_worker.get_queued_count() > 0; ++i)
        data_set_worker.process_main_thread_idle_actions();
    data_set_worker.stop();
    data_set_worker.process_main_thread_idle_actions();
    SUCCEED();
}

} // namespace

namespace {

// A tree of folders collected by the kernel's collector one level deep: the children of each top
// folder are collected only when it is opened.
class Sub_data_rows : public Sheet_rows {
public:
    void SetUp() override {
        Sheet_rows::SetUp();
        qType* folder = qEngine_resources::instance().create_type(0x40400232, "Folder");
        const int folder_name = folder->add_property("Name", variant::vt_string);
        const int kids = folder->add_collection("Kids", 0x40400232);
        qItem* root = qEngine_resources::instance().create_item(thread, folder);
        for (int i = 0; i < 3; ++i) {
            const std::string top = "F" + std::to_string(i);
            qItem* f = root->get_collection(kids)->CreateNewElement(thread);
            f->set_property(thread, folder_name, variant(top.c_str()));
            for (int j = 0; j < 2; ++j)
                f->get_collection(kids)->CreateNewElement(thread)->set_property(
                    thread, folder_name, variant((top + "." + std::to_string(j)).c_str()));
        }
        collector = new Auto_data_collector();
        set = new iData_set();
        collector->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
        collector->set_source_tree(root, kids, true);
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        presenter = std::make_unique<Sheet_row_presenter>(thread, *set->get_active_set(), 2000);
        presenter->set_collector(collector.get());
        presenter->settings().subdata_by_job = true;
        presenter->fill_from_row(0);
    }
    void TearDown() override {
        presenter.reset();
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
        set->remove_all();
        set.reset();
        collector.reset();
        Sheet_rows::TearDown();
    }
    // Hands over every job the worker finishes, until none is left.
    void finish_jobs() {
        for (int i = 0;
             i < 5000 && (data_set_worker.get_queued_count() > 0 || data_set_worker_messages.size() > 0 ||
                          (presenter && presenter->running_jobs() > 0));
             ++i) {
            data_set_worker.process_main_thread_idle_actions();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
};

TEST_F(Sub_data_rows, ChildrenCollectedByAJobTakeTheirRowsWhenTheyArrive) {
    struct Case {
        const char* name;
        bool collapse_meanwhile;
        bool reopen_meanwhile;
        const char* rows_at_once;
        const char* rows_after;
        const char* rows_reopened; // opened again after a collapse: no second job
    };
    const Case cases[] = {
        {"opened and left open", false, false, "[F0] F1 F2", "[F0] F0.0 F0.1 F1 F2", "[F0] F0.0 F0.1 F1 F2"},
        {"closed before the children arrive", true, false, "[F0] F1 F2", "[F0] F1 F2",
         "[F0] F0.0 F0.1 F1 F2"},
        {"closed and opened again before they arrive", true, true, "[F0] F1 F2", "[F0] F0.0 F0.1 F1 F2",
         "[F0] F0.0 F0.1 F1 F2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_EQ(rows(), "[F0] F1 F2");
        ASSERT_TRUE(presenter->expand_row(0));
        EXPECT_EQ(rows(), c.rows_at_once) << "the row waits for its children";
        EXPECT_EQ(presenter->running_jobs(), 1u);
        if (c.collapse_meanwhile) {
            ASSERT_TRUE(presenter->collapse_row(0));
        }
        if (c.reopen_meanwhile) {
            ASSERT_TRUE(presenter->expand_row(0));
            EXPECT_EQ(presenter->running_jobs(), 1u) << "no second job for the same row";
        }
        finish_jobs();
        EXPECT_EQ(presenter->running_jobs(), 0u);
        EXPECT_EQ(rows(), c.rows_after);
        EXPECT_EQ(set->get_active_set()->size(), 5);
        EXPECT_EQ(presenter->sensors().count(), presenter->row_count());

        presenter->collapse_row(0);
        EXPECT_EQ(rows(), "[F0] F1 F2");
        ASSERT_TRUE(presenter->expand_row(0));
        EXPECT_EQ(presenter->running_jobs(), 0u) << "children collected once";
        EXPECT_EQ(rows(), c.rows_reopened);
    }
}

TEST_F(Sub_data_rows, AJobThatOutlivesItsPresenterChangesNothing) {
    ASSERT_TRUE(presenter->expand_row(1));
    presenter.reset();
    finish_jobs();
    data_set_worker.stop();
    data_set_worker.process_main_thread_idle_actions();
    EXPECT_EQ(set->get_active_set()->size(), 3);
    EXPECT_FALSE(set->get_active_index()->at_row(1)->flags & Tree_data_item::flag_children_collected);
}

TEST_F(Sub_data_rows, WithoutJobsTheChildrenAreCollectedAtOnce) {
    presenter->settings().subdata_by_job = false;
    ASSERT_TRUE(presenter->expand_row(2));
    EXPECT_EQ(rows(), "[F0] F1 F2 F2.0 F2.1");
    EXPECT_EQ(presenter->running_jobs(), 0u);
}

} // namespace

namespace {

TEST_F(Sheet_rows, ProportionalJumpsLoadTheRowsThere) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> jumps;
        const char* rows;
    };
    const Case cases[] = {
        {"the middle", {5000}, "A25 A26 A27 A28 A29"},
        {"the end fills the view from below", {10000}, "A46 A47 A48 A49"},
        {"beyond the end", {20000}, "A46 A47 A48 A49"},
        {"back to the start", {5000, -3}, "[A0] A1 A2 A3 A4"},
        {"a place inside the loaded rows moves nothing", {5000, 5050}, "A25 A26 A27 A28 A29"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(50, 0);
        for (std::int32_t p : c.jumps)
            EXPECT_EQ(presenter->scroll_rows_to(p), 0);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(presenter->sensors().count(), presenter->row_count());
    }
    // The focus stays on its entry: Down brings the window back to it.
    presenter->scroll_rows_to(5000);
    EXPECT_EQ(presenter->active_offset(), -1);
    nav(Sheet_row_presenter::nav_down);
    EXPECT_EQ(label(presenter->focused_entry().get<Tree_data_item>()), "A1");
}

TEST_F(Sheet_rows, ProportionalJumpsOnCollapsedOrEmptyRows) {
    build(10, 3, true);
    presenter->scroll_rows_to(5000); // row 20 is A5.0, hidden under A5
    EXPECT_EQ(rows(), "A5 A6 A7 A8 A9");
    index.clear();
    presenter->fill_from_row(0);
    EXPECT_EQ(presenter->scroll_rows_to(5000), 0) << "an empty index goes nowhere";
    EXPECT_EQ(rows(), "");
}

TEST_F(Sheet_rows, PaginationShowsEveryRowWholeOnceAndEnds) {
    struct Case {
        const char* name;
        int rows;
        std::int32_t page;
        bool following; // pages start after the last page's last row
        std::vector<std::string> pages;
        bool data_ends; // room is left on the last page
    };
    const Case cases[] = {
        {"a cut row starts the next page", 7, 2000, false, {"A0 A1 A2 A3", "A4 A5 A6"}, true},
        {"the last page exactly full", 8, 1800, false, {"A0 A1 A2 A3", "A4 A5 A6 A7"}, false},
        {"a page larger than the data", 3, 5000, false, {"A0 A1 A2"}, true},
        {"a row taller than the page", 2, 300, false, {"A0", "A1"}, false},
        {"following pages leave a cut row out", 7, 2000, true, {"A0 A1 A2 A3", "A4 A5 A6"}, true},
        {"following pages, the last exactly full", 8, 1800, true, {"A0 A1 A2 A3", "A4 A5 A6 A7"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(c.rows, 0);
        auto row_label = [&](std::int32_t i) {
            return label(
                static_cast<const Tree_data_item*>(presenter->window().get_row(i)->position.entry()));
        };
        // The rows that end inside the page (a lone taller row counts whole).
        auto whole = [&] {
            std::string out;
            std::int32_t length = 0;
            for (std::int32_t i = 0; i < presenter->row_count(); ++i) {
                length += presenter->window().get_row(i)->height;
                if (length > c.page && i > 0)
                    break;
                out += (out.empty() ? "" : " ") + row_label(i);
            }
            return out;
        };
        Sheet_row_presenter::Paging_record r;
        r.bottom = c.page;
        presenter->begin_paging(r);
        if (c.following && presenter->row_count() > 1 && presenter->row_count() * 450 > c.page)
            presenter->drop_last_page_row(r);
        std::vector<std::string> pages{whole()};
        for (int guard = 0; guard < 20 && !r.no_further_page; ++guard) {
            const std::string before = rows();
            c.following ? presenter->show_following_page(r) : presenter->show_next_page(r);
            if (rows() != before)
                pages.push_back(whole());
        }
        EXPECT_TRUE(r.no_further_page);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(r.data_ends, c.data_ends);
    }
}

TEST_F(Sheet_rows, PagingWithNothingToShowEndsAtOnce) {
    build(0, 0);
    Sheet_row_presenter::Paging_record r;
    r.bottom = 2000;
    presenter->begin_paging(r);
    EXPECT_TRUE(r.no_further_page);
    presenter->show_next_page(r);
    EXPECT_TRUE(r.no_further_page);
    presenter->show_following_page(r);
    EXPECT_TRUE(r.no_further_page);
}

} // namespace

namespace {

// Puts the row of index row `r` into the kernel's selection set.
void select_in_kernel(Tree_data_index_set& index, int r) {
    Selected_item s;
    s.kind = 1;
    s.object = h_ptr(qItem::from_handle(index.at_row(r)->item));
    index.attach_position_at_row(r, s.entry);
    iSelection_set::instance().add(s);
}

TEST_F(Sheet_rows, CopyReportsWhatWentToTheClipboard) {
    struct Case {
        const char* name;
        bool disabled, own_selection, empty;
        Sheet_row_presenter::Clipboard_result result;
        const char* text;
    };
    using R = Sheet_row_presenter::Clipboard_result;
    const Case cases[] = {
        {"the focus and the kernel's selection of this sheet", false, false, false, R::done, "A1\nA2\nA3\n"},
        {"a sheet of its own copies its focused item", false, true, false, R::done, "A1\n"},
        {"a disabled clipboard", true, false, false, R::disabled, ""},
        {"nothing focused", false, false, true, R::nothing_to_copy, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Clipboard_renderer::instance().begin_content();
        iSelection_set::instance().clear();
        build(c.empty ? 0 : 5, 0);
        if (!c.empty) {
            nav(Sheet_row_presenter::nav_down);
            select_in_kernel(index, 2);
            select_in_kernel(index, 3);
        }
        // A row of another sheet's index in the kernel's set is not this sheet's to copy.
        Tree_data_index_set other;
        Tree_data_item row;
        row.item = qEngine_resources::instance().create_item(thread, activity)->get_handle();
        other.insert_row(0, row);
        select_in_kernel(other, 0);
        presenter->settings().clipboard_disabled = c.disabled;
        presenter->settings().own_selection = c.own_selection;
        int copied = -1;
        EXPECT_EQ(presenter->copy(&copied), c.result);
        Clipboard_renderer::render_clipboard_data(Clipboard_renderer::text_format);
        EXPECT_EQ(Clipboard_renderer::instance().rendered(Clipboard_renderer::text_format), c.text);
        EXPECT_EQ(copied, static_cast<int>(std::count(c.text, c.text + std::strlen(c.text), '\n')));
        iSelection_set::instance().clear();
        presenter.reset();
        other.clear();
    }
}

// Pastes one new activity at the index's start, as the table's paste target would.
struct Paste_at_start : Sheet_row_presenter::Paste_destination {
    Paste_at_start(qThread* thread, qType* type, Tree_data_index_set& index, bool works)
        : thread(thread), type(type), index(index), works(works) {}
    bool paste(std::vector<qItem*>& pasted) override {
        if (!works)
            return false;
        qItem* item = qEngine_resources::instance().create_item(thread, type);
        item->setQString("Name", "P");
        Tree_data_item row;
        row.item = item->get_handle();
        index.insert_row(0, row);
        pasted.push_back(item);
        return true;
    }
    qThread* thread;
    qType* type;
    Tree_data_index_set& index;
    bool works;
};

TEST_F(Sheet_rows, PasteHonoursTheSwitchesAndCountsOnlyWhatItDid) {
    struct Case {
        const char* name;
        bool disabled;
        int control_state;
        bool destination, works;
        Sheet_row_presenter::Clipboard_result result;
        int counter;
        const char* rows;
    };
    using R = Sheet_row_presenter::Clipboard_result;
    const Case cases[] = {
        {"a paste", false, 0, true, true, R::done, 1, "A0 [A1] A2 A3"},
        {"a disabled clipboard", true, 0, true, true, R::disabled, 0, "A0 [A1] A2 A3"},
        {"a disabled control", false, 1, true, true, R::read_only, 0, "A0 [A1] A2 A3"},
        {"a hidden control", false, 2, true, true, R::read_only, 0, "A0 [A1] A2 A3"},
        {"no paste target", false, -1, false, true, R::no_destination, 0, "A0 [A1] A2 A3"},
        {"the target fails", false, 0, true, false, R::failed, 0, "A0 [A1] A2 A3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(4, 0);
        nav(Sheet_row_presenter::nav_down);
        Paste_at_start target(thread, activity, index, c.works);
        if (c.destination)
            presenter->set_paste_destination(&target);
        presenter->settings().clipboard_disabled = c.disabled;
        presenter->settings().control_state = c.control_state;
        EXPECT_EQ(presenter->paste(), c.result);
        EXPECT_EQ(presenter->paste_counter(), c.counter);
        EXPECT_EQ(presenter->items_to_select().size(), c.result == R::done ? 1u : 0u);
        // The change scan sees the pasted row before the window; the focus stays on its entry.
        presenter->refill_from_first_row();
        EXPECT_EQ(index.size(), 4 + c.counter);
        if (c.result == R::done) {
            EXPECT_EQ(presenter->items_to_select()[0]->getQString("Name").str(), "P");
        }
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(Sheet_rows, FillWritesTheFocusedValuesIntoOtherSelectedRowsOfItsKind) {
    struct Case {
        const char* name;
        std::vector<Sheet_row_presenter::Fill_column> columns;
        int control_state;
        Sheet_row_presenter::Clipboard_result result;
        int written, refused;
        std::vector<long> durations; // A0 (the source), A0.0's owner A1, A2 (another kind), A3
    };
    using R = Sheet_row_presenter::Clipboard_result;
    const Case cases[] = {
        {"rows of the same kind", {{"Duration", true}}, 0, R::done, 2, 1, {5, 5, 0, 5}},
        {"a read-only column", {{"Duration", false}}, 0, R::done, 0, 0, {5, 0, 0, 0}},
        {"a disabled control", {{"Duration", true}}, 1, R::read_only, 0, 0, {5, 0, 0, 0}},
        {"a value that cannot be read",
         {{"Duration", true}, {"NoSuchMember", true}},
         0,
         R::failed,
         0,
         0,
         {5, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        build(4, 0);
        // A step row under A1: an item without the member refuses the value.
        qItem* a1 = qItem::from_handle(index.at_row(1)->item);
        Tree_data_item step_row;
        step_row.level = 2;
        step_row.item = a1->get_collection(steps)->CreateNewElement(thread)->get_handle();
        index.insert_row(2, step_row);
        index.at_row(3)->row_kind = Tree_data_item::row_kind_group; // A2
        qItem::from_handle(index.at_row(0)->item)->set_property(thread, duration, variant(5L));
        presenter->settings().own_selection = true;
        presenter->fill_from_row(0);
        nav(Sheet_row_presenter::nav_down, 4, Sheet_row_presenter::option_extend_selection);
        nav(Sheet_row_presenter::nav_first_row);
        presenter->settings().control_state = c.control_state;
        const Sheet_row_presenter::Fill_result r = presenter->fill_selected_rows(c.columns);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(r.cells_written, c.written);
        EXPECT_EQ(r.cells_refused, c.refused);
        std::vector<long> durations;
        for (int row : {0, 1, 3, 4})
            durations.push_back(qItem::from_handle(index.at_row(row)->item)->getQLong("Duration"));
        EXPECT_EQ(durations, c.durations);
    }
}

TEST_F(Sheet_rows, VisibleParentPassesHiddenRows) {
    build(2, 2);
    struct Case {
        const char* name;
        int row;
        bool hide_parent;
        const char* parent;
    };
    const Case cases[] = {
        {"a step's activity", 2, false, "A0"},
        {"a top row has none", 3, false, ""},
        {"a hidden activity hands on to nothing above", 2, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        index.at_row(0)->flags =
            static_cast<std::uint16_t>(c.hide_parent ? index.at_row(0)->flags | Tree_data_item::flag_hidden
                                                     : index.at_row(0)->flags & ~Tree_data_item::flag_hidden);
        tIndex_entry at;
        index.attach_position_at_row(c.row, at);
        tIndex_entry parent;
        EXPECT_EQ(presenter->find_visible_parent(at, parent), *c.parent != 0);
        EXPECT_EQ(parent.entry() ? label(parent.get<Tree_data_item>()) : "", c.parent);
    }
}

} // namespace

namespace {

// A sheet bound to its rows: the sheet is the data set whose active set the rows show, and the
// sheet's container takes part in the kernel's selection set.
class Bound_sheet : public Sheet_rows {
public:
    struct Hooks : Sheet_presenter_hooks, Multiselection_container {
        Multiselection_container* get_selection_container() override { return this; }
        void deactivate() override {}
    };
    void SetUp() override {
        Sheet_rows::SetUp();
        focus_activator.reset();
        sheet = new iData_set_spreadsheet();
        build_into(*sheet->get_active_set(), 6, 0, false);
        sheet->set_selection_flags(2); // several rows may be selected
        presenter->bind_sheet(sheet.get(), &hooks);
        presenter->fill_from_row(0);
    }
    void TearDown() override {
        presenter.reset();
        focus_activator.reset();
        sheet->remove_all();
        sheet.reset();
        Sheet_rows::TearDown();
    }
    std::string sheet_focus() { return label(sheet->get_selected_index_entry().get<Tree_data_item>()); }
    std::string selected_rows() {
        std::string out;
        Tree_data_index_set& rows = *sheet->get_active_set();
        for (int r = 0; r < rows.size(); ++r)
            if (rows.at_row(r)->flags & Tree_data_item::flag_selected)
                out += (out.empty() ? "" : " ") + label(rows.at_row(r));
        return out;
    }
    Hooks hooks;
    ipointer<iData_set_spreadsheet> sheet;
};

TEST_F(Bound_sheet, MovesOfTheActiveRowReachTheSheetAndTheKernelsSelection) {
    using P = Sheet_row_presenter;
    EXPECT_EQ(sheet_focus(), "A0");
    nav(P::nav_down);
    EXPECT_EQ(sheet_focus(), "A1");
    EXPECT_EQ(label(focus_activator.focus_record().entry.get<Tree_data_item>()), "A1");
    EXPECT_EQ(selected_rows(), "A1");

    nav(P::nav_down, 2, P::option_extend_selection);
    EXPECT_EQ(sheet_focus(), "A3");
    EXPECT_EQ(selected_rows(), "A1 A2 A3");
    EXPECT_EQ(iSelection_set::instance().count(), 2u) << "the earlier focuses join the set";
    int copied = 0;
    EXPECT_EQ(presenter->copy(&copied), P::Clipboard_result::done);
    EXPECT_EQ(copied, 3);

    nav(P::nav_down);
    EXPECT_EQ(selected_rows(), "A4") << "a plain move starts a fresh selection";
    EXPECT_EQ(iSelection_set::instance().count(), 0u);

    presenter->clear_selection();
    EXPECT_EQ(selected_rows(), "");
    EXPECT_EQ(sheet_focus(), "A4") << "the focus stays";
    presenter->clear_focus();
    EXPECT_EQ(presenter->active_offset(), -1);
    EXPECT_FALSE(sheet->get_selected_index_entry().entry());
    EXPECT_FALSE(presenter->execute_navigation_command(P::nav_down << 24)) << "nothing to move from";
    presenter->fill_from_row(4);

    // A sheet that locks its selection keeps the kernel's as it is.
    sheet->set_selection_flags(1);
    nav(P::nav_up);
    EXPECT_EQ(selected_rows(), "A4");
}

} // namespace

namespace {

TEST_F(Sheet_rows, GraphicsLookupsFollowRowTypesAndIdentifiers) {
    build(2, 2); // A0 A0.0 A0.1 A1 A1.0 A1.1
    for (int r = 0; r < index.size(); ++r)
        index.at_row(r)->row_type = 7;
    index.at_row(3)->row_type = 3; // A1: a type the table keeps no record for
    const Sheet_graphics_entry bar{10}, milestone{42};
    Sheet_graphics_array array;
    array.add({0, 7, {&bar}, nullptr});
    array.add({1, 9, {}, &milestone});
    struct Case {
        const char* name;
        int row; // -1: an entry with no row
        std::int32_t mode;
        std::uint32_t id;
        int answer;
        const char* parent; // the owner when it is an item
        std::int32_t owner_mode;
        const Sheet_graphics_entry* entry;
    };
    const Case cases[] = {
        {"a step's graphics belong to its activity", 1, 0, 0, graphics_found, "A0", 0, &bar},
        {"a top row with a mode", 0, 5, 0, graphics_found, "", 5, &bar},
        {"a top row without a mode", 0, 0, 0, graphics_found, "", 0, nullptr},
        {"a row type with no record", 3, 5, 0, graphics_not_found, "", 0, nullptr},
        {"no row, matched by identifier", -1, 1, 42, graphics_found, "", 1, &milestone},
        {"no row, no identifier matches", -1, 1, 99, graphics_not_found, "", 0, nullptr},
        {"no row, no mode", -1, 0, 42, graphics_found, "", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        array.mode = c.mode;
        presenter->set_graphics_array(&array);
        tIndex_entry at;
        if (c.row >= 0)
            index.attach_position_at_row(c.row, at);
        Graphics_lookup_result r;
        EXPECT_EQ(presenter->find_graphics_for_entry(c.id, at, r), c.answer);
        EXPECT_EQ(r.entry, c.entry);
        EXPECT_EQ(r.owner_item ? r.owner_item->getQString("Name").str() : "", c.parent);
        EXPECT_EQ(r.owner_mode, c.owner_mode);
        EXPECT_EQ(r.item != nullptr, c.row >= 0);
        presenter->set_graphics_array(nullptr);
        EXPECT_EQ(presenter->find_graphics_for_entry(c.id, at, r), graphics_no_array);
    }
    presenter->set_graphics_array(&array);
    array.mode = 0;
    Graphics_lookup_result r;
    EXPECT_EQ(presenter->find_graphics_for_focused_item(42, r), graphics_no_array) << "mode 0";
    array.mode = 1;
    EXPECT_EQ(presenter->find_graphics_for_focused_item(42, r), graphics_found);
    EXPECT_EQ(r.entry, &milestone);
    EXPECT_EQ(label(index.at_row(0)), r.item->getQString("Name").str());
    EXPECT_EQ(presenter->find_graphics_for_row(0, 1, r), graphics_found);
    EXPECT_EQ(r.owner_item, qItem::from_handle(index.at_row(0)->item));
    EXPECT_EQ(presenter->find_graphics_for_row(0, 99, r), graphics_no_array) << "no such window row";
}

TEST(Sheet_graphics_array, RecordIndicesCountFromTheEndAndFallBackToTheFirst) {
    Sheet_graphics_array array;
    EXPECT_EQ(array.record(0), nullptr);
    for (int i = 0; i < Sheet_graphics_array::capacity; ++i)
        ASSERT_TRUE(array.add({0, static_cast<std::uint16_t>(i), {}, nullptr}));
    EXPECT_FALSE(array.add({})) << "full";
    struct Case {
        int index, row_type;
    };
    for (const Case c : {Case{5, 5}, Case{-1, 99}, Case{-100, 0}, Case{100, 0}, Case{-101, 0}})
        EXPECT_EQ(array.record(c.index)->row_type, c.row_type) << c.index;
}

} // namespace
