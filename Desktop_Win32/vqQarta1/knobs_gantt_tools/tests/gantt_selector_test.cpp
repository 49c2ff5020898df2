// The Gantt chart's selector over a real sheet: activities A1..A6 of the default repository shown by a
// "VorelGantt" knob, A2 linked to A4 and both opened, so that the link shows as a row under each. The
// bars are placed in a chart of the test's, in a drawing the knob keeps the rows of.
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_placement.h"
#include "knobs_gantt_tools/Gantt_selector.h"
#include "knobs_gantt_tools/Gantt_tools.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_view/Sheet_graphics_cells.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/tests/presentation_fixture.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/variant.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/focus/uiFocus_activator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

class Test_bar : public CShape {
public:
    explicit Test_bar(CShapeManager* m) : CShape(m) {}
};

// A chart that makes a plain bar for every item.
class Bars_chart : public CShapeManager, public Gantt_row_chart {
public:
    std::unique_ptr<CShape> make_row_shape(std::uint32_t item) override {
        return item ? std::make_unique<Test_bar>(this) : nullptr;
    }
    void show_selected(std::uint32_t) override {}
};

// A container elsewhere (another chart) that held the selection.
class Other_container : public Multiselection_container {
public:
    void on_clear_selection() override { ++cleared; }
    int cleared = 0;
};

// A shape that stands for an item of its own.
class Own_item_shape : public CEntityDrawObject {
public:
    explicit Own_item_shape(CShapeManager* m) : CEntityDrawObject(nullptr, 0, m) {}
    bool getProperty(long id, variant& out, const POINT*, CDrawArea*) override {
        if (id != gantt_property::selected_as_item)
            return false;
        out = variant(1L);
        return true;
    }
};

class Gantt_selector_sheet : public Presentation_fixture {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        focus_activator.reset();
        install_data_set_spreadsheet_presenter_factory();
        for (int i = 1; i <= 6; ++i) {
            const std::string code = "A" + std::to_string(i);
            a[i] = add_activity(code.c_str(), code.c_str());
        }
        qCollection* links = project->get_collection("Links");
        ASSERT_NE(links, nullptr);
        link = links->CreateNewElement(thread);
        link->SetProperty(thread, "Predecessor", variant(a[2]));
        link->SetProperty(thread, "Successor", variant(a[4]));
        thread->commit_transaction(0, 0, 0);
        contract = new Presentation_contract();
        contract->set_knob_parameter_text(vq_string("Activities"));
        contract->set_source_collection(activities);
        contract->set_force_synchronous(true);
        resolver = std::make_unique<Presentation_resolver>(contract.get());
        for (int i : {2, 4})
            resolver->get_ce_lookup()->set_item_expanded(a[i]->get_type_code(), a[i]->get_id_lo(), true);
        ASSERT_NE(resolver->get_data_sheet(), nullptr);
        presenter = static_cast<P*>(resolver->get_presenter());
        ASSERT_NE(presenter, nullptr);
        presenter->set_layout(9000, 30 * 450);
        // The items' container, as the sheet's frame gives its own.
        presenter->set_data_container(&data);
        // The sheet holds the knob, as the table puts it there; the presenter tells it of its rows.
        knob = new Data_spreadsheet_vorel_gantt_knob(resolver->get_data_sheet(), vq_string("Activities"),
                                                     vq_string());
        resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, knob);
        // The sheet's Gantt column: a drawing of the project whose rows the knob keeps.
        cells.find_or_create_column(0, 1, project, "", "", false, false, 0, 10000);
        cells.set_row_keeper(knob);
        knob->set_graphics_cells(&cells);
        container = cells.at(0).container.get();
        ASSERT_EQ(knob->current_container(), container);
        presenter->refresh();
        ASSERT_EQ(knob->presenter(), presenter);
        for (int i = 1; i <= 6; ++i)
            ASSERT_NE(placed(i), nullptr) << "A" << i;
        ASSERT_NE(knob->find_link(link->get_handle()), nullptr) << "the link's rows show";
    }
    void TearDown() override {
        focus_activator.reset();
        if (knob)
            knob->set_graphics_cells(nullptr);
        cells.set_row_keeper(nullptr);
        if (presenter)
            presenter->set_data_container(nullptr);
        if (resolver && knob)
            resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
        knob = nullptr;
        resolver.reset();
        contract = nullptr;
        Presentation_fixture::TearDown();
    }

    CGraphItemArea& area() { return container->get_area(); }
    // The bar of Ai's row, placed in the chart as the chart lays its rows out (again after the sheet
    // drew its rows anew: the same bar).
    CShape* placed(int i) {
        return knob->place_row_shape(*container, chart, a[i]->get_handle(), a[i]->get_handle());
    }
    CShape& bar(int i) { return *placed(i); }
    // The marked rows, told by their item's code and, for a link's rows, their kind.
    std::vector<std::string> marked() const {
        std::vector<std::string> out;
        presenter->for_each_shown_entry([&](const tIndex_position& at) {
            const auto* e = static_cast<const Tree_data_item*>(at.entry());
            if (e->flags & Tree_data_item::flag_selected)
                out.push_back(name_of(*e));
            return true;
        });
        return out;
    }
    std::string name_of(const Tree_data_item& e) const {
        if (Data_spreadsheet_vorel_gantt_knob::is_link_row(e))
            return "link " + std::to_string(e.row_kind);
        for (int i = 1; i <= 6; ++i)
            if (a[i]->get_handle() == e.item)
                return "A" + std::to_string(i);
        if (e.item == link->get_handle())
            return "the link";
        for (std::size_t i = 0; i < made.size(); ++i)
            if (made[i]->get_handle() == e.item)
                return "new " + std::to_string(i + 1);
        return "?";
    }
    // The rows of the program's selection: the focused one and those besides.
    std::set<std::string> selection() const {
        std::set<std::string> out;
        if (const auto* e = static_cast<const Tree_data_item*>(focus_activator.focus_record().entry.entry()))
            out.insert(name_of(*e));
        for (const Selected_item& s : iSelection_set::instance().items())
            if (const auto* e = static_cast<const Tree_data_item*>(s.entry.entry()))
                out.insert(name_of(*e));
        return out;
    }
    std::string current_row() const {
        const Data_window_row* row = presenter->window()->get_row(presenter->active_row());
        return row ? name_of(*static_cast<const Tree_data_item*>(row->position.entry())) : "";
    }
    // The loaded rows, in order.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (std::int32_t r = 0; r < presenter->window()->count(); ++r)
            if (const Data_window_row* row = presenter->window()->get_row(r); row && row->is_filled())
                out.push_back(name_of(*static_cast<const Tree_data_item*>(row->position.entry())));
        return out;
    }
    // The loaded row shown under that name.
    const tIndex_position& row_named(const std::string& name) const {
        for (std::int32_t r = 0; r < presenter->window()->count(); ++r)
            if (const Data_window_row* row = presenter->window()->get_row(r);
                row && row->is_filled() &&
                name_of(*static_cast<const Tree_data_item*>(row->position.entry())) == name)
                return row->position;
        static const tIndex_position none{false};
        return none;
    }
    std::vector<std::string> names(std::initializer_list<const char*> list) const {
        return std::vector<std::string>(list.begin(), list.end());
    }

    qItem* a[7] = {};
    qItem* link = nullptr;
    std::vector<qItem*> made; // activities commands made
    ipointer<Presentation_contract> contract;
    std::unique_ptr<Presentation_resolver> resolver;
    P* presenter = nullptr;
    Tree_data_container data;
    Data_spreadsheet_vorel_gantt_knob* knob = nullptr; // the sheet's
    Bars_chart chart;
    Sheet_graphics_cells cells;
    Graphics_container* container = nullptr; // the cells'
    Gantt_selector selector;
};

} // namespace

// A bar picked selects its row alone; with the add flag the rows join while the sheet holds the
// selection; a bar picked in the focused chart makes its row the sheet's current one.
TEST_F(Gantt_selector_sheet, ABarSelectsItsRowAndTheAddFlagJoinsRowsWhileTheSheetHoldsTheSelection) {
    const struct Step {
        const char* what;
        int bar;
        std::uint32_t flags;
        bool focused;
        std::vector<std::string> marked;
    } steps[] = {
        {"a bar alone", 1, 0, false, {"A1"}},
        {"another with the add flag", 3, Gantt_shapes_selector::flag_add, false, {"A1", "A3"}},
        {"a third added", 6, Gantt_shapes_selector::flag_add, false, {"A1", "A3", "A6"}},
        {"a bar alone again, the chart focused", 5, 0, true, {"A5"}},
        {"the right button on a row selected keeps it",
         5,
         Gantt_shapes_selector::flag_for_menu,
         true,
         {"A5"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        area().SetFocused(s.focused);
        EXPECT_TRUE(selector.select_shape(area(), bar(s.bar), s.flags));
        EXPECT_EQ(marked(), s.marked);
        EXPECT_EQ(selection(), std::set<std::string>(s.marked.begin(), s.marked.end()));
    }
    EXPECT_EQ(current_row(), "A5") << "the focused chart's pick is the current row";
    EXPECT_EQ(iSelection_set::instance().active_container(), presenter->get_selection_container());
    EXPECT_FALSE(selector.select_single_shape(area(), bar(2), 0)) << "not taken";
    EXPECT_EQ(marked(), names({"A5"}));
}

// Adding while another container holds the selection starts a new one: that container drops its own,
// and so does adding while the chart's own item has the focus of the focused chart.
TEST_F(Gantt_selector_sheet, AddingWhileTheSelectionBelongsElsewhereStartsANewOne) {
    // The other container takes the selection over as a chart does: the sheet drops its own first.
    Other_container other;
    focus_activator.clear_selection(&other);
    ASSERT_TRUE(focus_activator.set_focus(a[2], &other, uiFocus_activator::focus_activate));
    EXPECT_TRUE(selector.select_shape(area(), bar(1), Gantt_shapes_selector::flag_add));
    EXPECT_EQ(other.cleared, 1);
    EXPECT_EQ(selection(), std::set<std::string>{"A1"});
    EXPECT_EQ(selector.unselect_all(area(), 0), 1);
    area().SetFocused(true);
    ASSERT_TRUE(focus_activator.set_focus(project, presenter->get_selection_container(),
                                          uiFocus_activator::focus_activate));
    EXPECT_TRUE(selector.select_shape(area(), bar(3), Gantt_shapes_selector::flag_add));
    EXPECT_EQ(marked(), names({"A3"}));
}

// A link selects its rows under both tasks; unselecting a bar takes its row out, and only that one.
TEST_F(Gantt_selector_sheet, ALinkSelectsItsTwoRowsAndABarUnselectedLeavesTheOthers) {
    EXPECT_TRUE(selector.select_link(area(), link->get_handle(), 0));
    EXPECT_EQ(marked(), names({"link 100", "link 200"}));
    EXPECT_EQ(selection(), (std::set<std::string>{"link 100", "link 200"}));
    EXPECT_FALSE(selector.select_link(area(), a[1]->get_handle(), 0)) << "no link's item";
    EXPECT_TRUE(selector.select_shape(area(), bar(1), 0));
    EXPECT_TRUE(selector.select_shape(area(), bar(6), Gantt_shapes_selector::flag_add));
    EXPECT_TRUE(selector.unselect_shape(area(), bar(1), 0));
    EXPECT_EQ(marked(), names({"A6"}));
    EXPECT_FALSE(selector.unselect_shape(area(), bar(1), 0)) << "not selected any more";
    Test_bar stranger(&chart);
    EXPECT_FALSE(selector.select_shape(area(), stranger, 0)) << "a shape of no row";
}

// Select-all takes every shown row that can be selected (never kinds 2 and 3) with the rows right
// under the open ones; unselect-all leaves none and answers 1.
TEST_F(Gantt_selector_sheet, SelectAllPassesRowsWithoutGraphicsAndUnselectAllEmptiesTheSelection) {
    Tree_data_item* third = nullptr;
    presenter->for_each_shown_entry([&](const tIndex_position& at) {
        auto* e = static_cast<Tree_data_item*>(at.entry());
        if (e->item == a[3]->get_handle())
            third = e;
        return third == nullptr;
    });
    ASSERT_NE(third, nullptr);
    third->row_kind = gantt_entry::row_kind_no_graphics;
    selector.select_all(area(), 0);
    EXPECT_EQ(marked(), names({"A1", "A2", "link 100", "A4", "link 200", "A5", "A6"}));
    EXPECT_EQ(selection().size(), 7u);
    EXPECT_EQ(selector.unselect_all(area(), 0), 1);
    EXPECT_TRUE(marked().empty());
    EXPECT_TRUE(selection().empty());
    Graphics_container alone;
    EXPECT_EQ(selector.unselect_all(alone.get_area(), 0), 0) << "no sheet behind the area";
}

// Marks follow the selection only while the area's sheet holds it; the chart's own item takes the
// focus only when nothing is selected.
TEST_F(Gantt_selector_sheet, MarksFollowTheSheetsSelectionAndTheChartsItemTakesAnEmptyFocus) {
    EXPECT_TRUE(selector.select_shape(area(), bar(2), 0));
    EXPECT_TRUE(selector.select_shape(area(), bar(4), Gantt_shapes_selector::flag_add));
    selector.mark_selection(area(), false);
    EXPECT_TRUE(marked().empty());
    selector.mark_selection(area(), true);
    EXPECT_EQ(marked(), names({"A2", "A4"}));
    selector.clear_marks(area());
    EXPECT_TRUE(marked().empty());
    EXPECT_EQ(selection().size(), 2u) << "the selection stays";
    EXPECT_EQ(selector.focus_area_item(area(), 0), 0) << "rows are selected";
    Other_container other;
    iSelection_set::instance().set_active_container(&other, true);
    selector.mark_selection(area(), true);
    EXPECT_TRUE(marked().empty()) << "another container holds the selection";
    EXPECT_EQ(selector.unselect_all(area(), 0), 1);
    EXPECT_EQ(selector.focus_area_item(area(), 0), 1);
    EXPECT_EQ(focus_activator.focus_record().object.get(), project);
    // A shape standing for an item of its own gives that item the focus, no row.
    Own_item_shape own(&chart);
    own.SetDocumentItem(a[5]);
    EXPECT_TRUE(selector.select_shape(area(), own, 0));
    EXPECT_EQ(focus_activator.focus_record().object.get(), a[5]);
    EXPECT_TRUE(marked().empty());
}

// An activity a command of the sheet made goes right after the task the planner works on, with the
// rows under that task: the focused chart's bar, or the sheet's focused row.
TEST_F(Gantt_selector_sheet, ANewActivityGoesAfterTheTaskOfTheFocusedBarOrRow) {
    const struct Case {
        const char* what;
        bool chart_focused;
        int picked;
        std::vector<std::string> rows;
    } cases[] = {
        {"the chart's bar of a task with a link row",
         true,
         2,
         {"A1", "A2", "link 100", "new 1", "A3", "A4", "link 200", "A5", "A6"}},
        {"the sheet's row",
         false,
         5,
         {"A1", "A2", "link 100", "new 1", "A3", "A4", "link 200", "A5", "new 2", "A6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        area().SetFocused(c.chart_focused);
        ASSERT_TRUE(selector.select_shape(area(), bar(c.picked), 0));
        made.push_back(add_activity("N", "New"));
        thread->commit_transaction(0, 0, 0);
        EXPECT_TRUE(Gantt_placement(*presenter).place_created_item(made.back()));
        EXPECT_EQ(rows(), c.rows);
    }
}

// Nothing goes in without a bar of the focused item in the focused chart, nor without a focused row.
TEST_F(Gantt_selector_sheet, ANewActivityWithoutAFocusedTaskGetsNoRow) {
    made.push_back(add_activity("N", "New"));
    thread->commit_transaction(0, 0, 0);
    area().SetFocused(true);
    ASSERT_EQ(selector.unselect_all(area(), 0), 1);
    ASSERT_EQ(selector.focus_area_item(area(), 0), 1) << "the chart's own item: no bar";
    EXPECT_FALSE(Gantt_placement(*presenter).place_created_item(made.back()));
    area().SetFocused(false);
    EXPECT_FALSE(Gantt_placement(*presenter).place_created_item(made.back()))
        << "the focus is no row of the sheet";
    // A focused row of a sheet whose presentation is not a Gantt one takes none.
    ASSERT_TRUE(selector.select_shape(area(), bar(5), 0));
    for (const char* other : {"Chart", "VorelGantt2", "VorelGan"}) {
        contract->set_extension_class(vq_string(other));
        EXPECT_FALSE(Gantt_placement(*presenter).place_created_item(made.back())) << other;
    }
    contract->set_extension_class(vq_string(Gantt_placement::extension_class));
    const std::vector<std::string> shown = rows();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "new 1"), 0);
    EXPECT_FALSE(Gantt_placement(*presenter).place_created_item(nullptr));
    EXPECT_TRUE(Gantt_placement(*presenter).place_created_item(made.back())) << "a Gantt one again";
}

// The sheet selecting a row hands it to the knob, which selects through the chart's selector: a row
// alone starts afresh, a further one of a range joins or, selected, leaves; the rows under a row of
// an activity or a group join it, link rows never; a folded row gives only the rows under it.
TEST_F(Gantt_selector_sheet, TheSheetsKnobSelectsRowsAndTheRowsUnderThemThroughTheSelector) {
    install_gantt_tools();
    area().SetFocused(false);
    struct Step {
        const char* what;
        const char* row;
        std::int32_t extend;
        bool added;
        std::vector<std::string> marked;
    };
    const Step steps[] = {
        {"a row alone", "A1", 0, true, {"A1"}},
        {"a further row joins", "A3", 1, true, {"A1", "A3"}},
        {"a further row selected leaves", "A3", 1, false, {"A1"}},
        {"a link's row is never taken", "link 200", 0, false, {}},
        {"a row alone again", "A5", 0, true, {"A5"}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(knob->entry_selected(row_named(s.row), s.extend), s.added);
        EXPECT_EQ(marked(), s.marked);
        EXPECT_EQ(selection(), std::set<std::string>(s.marked.begin(), s.marked.end()));
        EXPECT_FALSE(area().IsFocused()) << "the keyboard stays with the sheet";
    }
    // A row that can take rows under it: A2's row under it made a sub-collection's.
    auto* under = static_cast<Tree_data_item*>(row_named("link 100").entry());
    ASSERT_NE(under, nullptr);
    under->row_kind = Tree_data_item::row_kind_group;
    EXPECT_TRUE(knob->entry_selected(row_named("A2"), 0));
    EXPECT_EQ(marked(), names({"A2", "the link"}));
    auto* a2 = static_cast<Tree_data_item*>(row_named("A2").entry());
    a2->flags |= Tree_data_item::flag_collapsed;
    const auto selected = [](const Tree_data_item* e) {
        return (e->flags & Tree_data_item::flag_selected) != 0;
    };
    EXPECT_TRUE(knob->entry_selected(row_named("A2"), 0)) << "folded";
    EXPECT_FALSE(selected(a2));
    EXPECT_TRUE(selected(under));
    EXPECT_EQ(selection(), std::set<std::string>{"the link"});
    EXPECT_FALSE(knob->entry_selected(row_named("A2"), 1)) << "a further row: the row under it leaves";
    EXPECT_FALSE(selected(under));
    EXPECT_TRUE(selection().empty());
    a2->flags &= static_cast<std::uint16_t>(~Tree_data_item::flag_collapsed);
    // The sheet's own selecting of a cell goes through the knob, the rows under the row with it (the
    // sheet takes several rows, as the program's sheets do).
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    sheet->set_selection_flags(sheet->get_selection_flags() | iData_set_spreadsheet::selection_multi);
    const std::vector<std::string> loaded = rows();
    const auto row_of = [&](const char* name) {
        return static_cast<std::int32_t>(std::find(loaded.begin(), loaded.end(), name) - loaded.begin());
    };
    presenter->select_cell(0, row_of("A2"), false);
    EXPECT_EQ(marked(), names({"A2", "the link"}));
    EXPECT_EQ(selection(), (std::set<std::string>{"A2", "the link"}));
    under->row_kind = Tree_data_item::row_kind_link;
    presenter->select_cell(0, row_of("A4"), false);
    EXPECT_EQ(marked(), names({"A4"}));
    EXPECT_EQ(selection(), std::set<std::string>{"A4"});
}
