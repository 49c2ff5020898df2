// The table's presenter over a grouped kernel sheet: rows expand and collapse one by one and as a
// tree, every row can be selected, cells travel through the clipboard as tab-separated text; the
// program's projector registration; the presentation's group-attributes handler; group rows showing
// their groups' names and totals.
#include "sheet_view/Data_sheet_paint_source.h"
#include "sheet_view/Group_attributes_cache.h"
#include "sheet_view/Register_qarta_projectors.h"
#include "sheet_view/Spreadsheet_table.h"

#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/dataset/accumulator.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/ctl_common.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "presented_rows_fixture.h"

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;
using T = P::Tree_command;

// A presenter's sheet shown by a table that is the kernel's container of its items, on a client of 400
// by 300: `show` attaches the table, `register_for` makes it the container of the collector's items,
// `deliver_moves` hands it the thread's move messages.
class Container_table {
protected:
    void show(P* presenter, iData_set_spreadsheet* sheet, Column_preset_definition* preset) {
        source = std::make_unique<Data_sheet_paint_source>(sheet, presenter->window(), preset);
        presenter->set_data_container(&shown);
        shown.attach(source.get(), presenter);
        shown.set_view_origin(RECT{0, 0, 400, 300});
        shown.on_view_resized(0, 0, 0);
    }
    void register_for(const qType* type, Auto_data_collector* collector) {
        info = shown.register_auto_collector_container(0, type, nullptr, type, nullptr,
                                                       collector->get_monitored_fields());
    }
    void deliver_moves(qThread* thread) {
        const std::uint16_t no = thread->get_thread_number();
        shown.data_changed(info, Item_move_messages::has_incomming_move_messages(info, no));
        Item_move_messages::forget_messages(info, no);
    }

    Spreadsheet_table shown;
    std::unique_ptr<Data_sheet_paint_source> source;
    Container_info* info = nullptr;
};

// Activities grouped by their duration: group "1" over two activities, group "2" over one.
class Grouped_table : public Presented_rows_fixture {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        new_survey_clearing_and_road();
        collect_grouped("self.Duration", Collector_sort_direction::ascending);
        if (HasFatalFailure())
            return;
        Column_definition name(1, vq_string("Name"), 3000, cell_text);
        name.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        Column_definition days(2, vq_string("Days"), 1000, cell_text);
        days.add_expression_set(vq_string("self.Duration"), 0, P::expression_source);
        preset.add_column(name);
        preset.add_column(days);
        sheet = new iData_set_spreadsheet();
        sheet->set_selection_flags(iData_set_spreadsheet::selection_multi);
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        table = presenter;
        table->on_view_size_changed(9000, 20 * 450, 0, 0);
    }
    void TearDown() override {
        table = nullptr;
        Presented_rows_fixture::TearDown();
    }
    // What the rows show in the name column (group rows show their group's value).
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (std::int32_t r = 0; r < presenter->row_count(); ++r) {
            qItem* item = presenter->item_at(r);
            out.push_back(item ? item->getQString("Name").str() : "group");
        }
        return out;
    }
    std::int32_t row_named(const std::string& name) {
        const auto all = names();
        const auto at = std::find(all.begin(), all.end(), name);
        return at == all.end() ? -1 : static_cast<std::int32_t>(at - all.begin());
    }

    // A case's fixture made afresh, and its activities as the rows hold them.
    struct Activities {
        qItem* clearing;
        qItem* survey;
        qItem* road;
    };
    Activities start_again() {
        TearDown();
        SetUp();
        return {presenter->item_at(row_named("Clearing")), presenter->item_at(row_named("Survey")),
                presenter->item_at(row_named("Access road"))};
    }

    // The presenter, through the commands the table gives it.
    P* table = nullptr;
};

TEST_F(Grouped_table, RowsAndTheTreeExpandAndCollapse) {
    using V = std::vector<std::string>;
    ASSERT_EQ(names(), (V{"group", "Clearing", "Survey", "group", "Access road"}));
    // The active row: the first group. Right on an open group, Left on a data row do nothing.
    table->select_cell(0, 0, false, 0);
    EXPECT_FALSE(table->expand_row(0x21000000u)) << "already open";
    EXPECT_TRUE(table->collapse_row(0x22000000u));
    EXPECT_EQ(names(), (V{"group", "group", "Access road"}));
    EXPECT_FALSE(table->collapse_row(0x22000000u)) << "already closed";
    EXPECT_TRUE(table->expand_row(0x21000000u));
    EXPECT_EQ(names(), (V{"group", "Clearing", "Survey", "group", "Access road"}));
    table->select_cell(0, row_named("Survey"), false, 0);
    EXPECT_FALSE(table->collapse_row(0x22000000u)) << "a row without children";

    EXPECT_TRUE(table->run_tree_command(T::collapse_all));
    EXPECT_EQ(names(), (V{"group", "group"}));
    EXPECT_TRUE(table->run_tree_command(T::expand_all));
    EXPECT_EQ(names().size(), 5u);
    // The selection's commands work on the active row when nothing is selected: the second group.
    table->select_cell(0, 3, false, 0);
    EXPECT_TRUE(table->run_tree_command(T::collapse_selection));
    EXPECT_EQ(names(), (V{"group", "Clearing", "Survey", "group"}));
    // Levels count below the top rows.
    EXPECT_TRUE(table->run_tree_command(T::expand_all_to_level, 1));
    EXPECT_EQ(names().size(), 5u);
    EXPECT_TRUE(table->run_tree_command(T::expand_all_to_level, 0));
    EXPECT_EQ(names(), (V{"group", "group"}));
}

TEST_F(Grouped_table, LeftGoesToTheParentRowAndModifiersPickTheRowsTheyName) {
    // Rows: group "1", Clearing, Survey, group "2", Access road.
    struct Case {
        const char* name;
        const char* from; // the active row's name
        std::uint32_t word;
        bool moved;
        std::int32_t row;     // the active row after the command
        std::int32_t column;  // the active column after it
        std::size_t selected; // items in the selection
    };
    const Case cases[] = {
        {"Left on a leaf goes to its group", "Survey", 0x0B000000u, true, 0, 0, 0},
        {"Left on the second group's leaf", "Access road", 0x0B000000u, true, 3, 0, 0},
        {"Left on a top-level row stays", "group", 0x0B000000u, false, 0, 0, 0},
        {"End moves across the columns only", "Clearing", 0x04000000u, true, 1, 1, 1},
        {"Shift+End moves across the columns only", "Clearing", 0x04000200u, true, 1, 1, 1},
        {"Ctrl+Shift+End selects down to the last row", "Clearing", 0x02000600u, true, 4, 0, 3},
        {"Ctrl+Shift+Home selects up to the first row", "Survey", 0x01000600u, true, 0, 0, 2},
        {"Ctrl+End goes to the last row", "Clearing", 0x02000400u, true, 4, 0, 1},
        {"Ctrl+Home goes to the first row", "Access road", 0x01000400u, true, 0, 0, 0},
        {"Ctrl+Down is Down", "Clearing", 0x08000400u, true, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::int32_t from = row_named(c.from);
        ASSERT_GE(from, 0);
        table->select_cell(0, from, false, 0);
        EXPECT_EQ(table->execute_navigation_command(c.word), c.moved);
        EXPECT_EQ(table->state().active_row, c.row);
        EXPECT_EQ(table->state().active_column, c.column);
        EXPECT_EQ(presenter->selected_items().size(), c.selected);
    }
    // A collapsed group's rows: Left from the group row itself stays on it.
    table->select_cell(0, 3, false, 0);
    ASSERT_TRUE(table->collapse_row(0x22000000u));
    EXPECT_FALSE(table->execute_navigation_command(0x0B000000u));
    EXPECT_EQ(table->state().active_row, 3);
}

TEST_F(Grouped_table, EveryRowIsSelectedAndTravelsAsTextThroughTheClipboard) {
    table->select_cell(1, row_named("Survey"), false, 0);
    EXPECT_TRUE(table->execute_navigation_command(0x11000000u)) << "Ctrl+A";
    EXPECT_EQ(presenter->selected_items().size(), 3u);
    EXPECT_EQ(table->state().active_row, row_named("Survey")) << "the active row stays";
    ASSERT_TRUE(table->copy());
    // Group rows have no item: their cells are empty.
    std::string copied = win32::detail::clipboard_text();
    std::erase(copied, '\r'); // the system keeps text with CR LF line ends
    EXPECT_EQ(copied, "\t\nClearing\t1\nSurvey\t1\n\t\nAccess road\t2\n");
    EXPECT_EQ(table->sheet_as_text(), "Name\tDays\n\t\nClearing\t1\nSurvey\t1\n\t\nAccess road\t2\n");

    // A pasted block fills the cells from the active one, down and across; a line longer than the
    // columns loses its tail, and rows past the last are not made.
    win32::detail::clipboard_set_text("Trench\t1\tignored\r\nDrain\r\n");
    table->select_cell(0, row_named("Clearing"), false, 0);
    ASSERT_TRUE(table->paste());
    qItem* trench = presenter->item_at(1);
    qItem* drain = presenter->item_at(2);
    ASSERT_NE(trench, nullptr);
    ASSERT_NE(drain, nullptr);
    EXPECT_EQ(trench->getQString("Name").str(), "Trench");
    EXPECT_EQ(trench->getQLong("Duration"), 1);
    EXPECT_EQ(drain->getQString("Name").str(), "Drain");
    win32::detail::clipboard_set_text("");
    EXPECT_FALSE(table->paste()) << "nothing to paste";
}

TEST_F(Grouped_table, FillingCopiesTheFocusedRowsChosenColumnsIntoTheOtherSelectedRowsOfItsKind) {
    struct Case {
        const char* name;
        int first, last; // the columns chosen; -1: none
        int control_state;
        int written;
        std::vector<std::string> after; // Clearing, Survey, Access road by their places
    };
    const Case cases[] = {
        {"the name column", 0, 0, -1, 2, {"Survey", "Survey", "Survey"}},
        {"no columns chosen", -1, -1, -1, 0, {"Clearing", "Survey", "Access road"}},
        {"a range past the columns", 0, 9, -1, 0, {"Clearing", "Survey", "Access road"}},
        {"a disabled sheet", 0, 0, 1, 0, {"Clearing", "Survey", "Access road"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [clearing, survey, road] = start_again();
        // The second group row and the two other activities join the selection; Survey is focused.
        for (const std::int32_t row :
             {3, row_named("Access road"), row_named("Clearing"), row_named("Survey")})
            presenter->click_cell(0, row, true, P::click_add);
        ASSERT_EQ(presenter->selected_items().size(), 3u);
        if (c.first >= 0)
            presenter->set_fill_columns(c.last, c.first);
        EXPECT_EQ(presenter->in_fill_mode(),
                  c.first >= 0 && c.last < presenter->column_preset()->get_columns_count());
        presenter->set_control_state(c.control_state);
        EXPECT_EQ(presenter->fill_selected_rows(), c.written);
        EXPECT_EQ(
            (std::vector<std::string>{clearing->getQString("Name").str(), survey->getQString("Name").str(),
                                      road->getQString("Name").str()}),
            c.after);
        EXPECT_EQ(road->getQLong("Duration"), 2) << "columns outside the range keep their values";
    }
}

TEST_F(Grouped_table, AltClicksChooseTheFillColumnsFromTheActiveOneAndTheRowsTheLastOneFills) {
    struct Case {
        const char* name;
        int active_column, clicked_column;
        int written;
        const char* clearing_after; // Clearing's name after the fill
    };
    const Case cases[] = {
        {"names and days", 0, 1, 4, "Access road"},
        {"days only", 1, 1, 2, "Clearing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [clearing, survey, road] = start_again();
        table->select_cell(c.active_column, row_named("Clearing"), false, 0);
        ASSERT_TRUE(table->choose_fill_range(c.clicked_column, row_named("Survey")));
        ASSERT_TRUE(table->choose_fill_range(c.clicked_column, row_named("Access road")));
        EXPECT_EQ(table->state().active_column, c.active_column) << "further clicks choose from it";
        EXPECT_EQ(presenter->selected_items().size(), 3u);
        // The right button on a chosen row keeps the selection and the fill mode for the menu.
        table->select_for_context(0, row_named("Clearing"));
        ASSERT_TRUE(presenter->in_fill_mode());
        EXPECT_EQ(presenter->fill_selected_rows(), c.written) << "the last row clicked is the source";
        EXPECT_EQ(clearing->getQString("Name").str(), c.clearing_after);
        EXPECT_EQ(clearing->getQLong("Duration"), 2);
        EXPECT_EQ(survey->getQLong("Duration"), 2);
        EXPECT_EQ(road->getQString("Name").str(), "Access road");
    }
    // A plain click, or the right button outside the selection, leaves the fill mode.
    const std::int32_t road = row_named("Access road");
    ASSERT_TRUE(table->choose_fill_range(1, road));
    table->select_cell(0, road, false, 0);
    EXPECT_FALSE(presenter->in_fill_mode());
    ASSERT_TRUE(table->choose_fill_range(1, road));
    table->select_for_context(0, 0);
    EXPECT_FALSE(presenter->in_fill_mode());
    // A sheet that selects one row only chooses nothing.
    sheet->set_selection_flags(0);
    EXPECT_FALSE(table->choose_fill_range(1, road));
    EXPECT_FALSE(presenter->in_fill_mode());
}

// The grouped sheet shown by a table that is the kernel's container of its items: what the table
// marks for painting after each change.
class Grouped_table_shown : public Grouped_table, protected Container_table {
public:
    void SetUp() override {
        Grouped_table::SetUp();
        show(presenter, sheet.get(), &preset);
        shown.hooks().invalidate_parts = [this](const std::vector<RECT>& parts) { painted = parts; };
        shown.hooks().invalidate = [this] { painted = {RECT{0, 0, 400, 300}}; };
        register_for(activity, collector.get());
    }
    void TearDown() override {
        shown.detach();
        Grouped_table::TearDown();
    }
    void deliver() {
        painted.clear();
        deliver_moves(thread);
    }
    // Whether the parts marked for painting reach into the row's band.
    bool repainted(std::int32_t row) {
        const RECT band = shown.row_band(row);
        const bool upright = shown.geometry().is_transposed();
        return std::any_of(painted.begin(), painted.end(), [&](const RECT& r) {
            const RECT inside = upright ? RECT{band.left + 1, band.top, band.right - 1, band.bottom}
                                        : RECT{band.left, band.top + 1, band.right, band.bottom - 1};
            RECT both;
            return IntersectRect(&both, &r, &inside) != 0;
        });
    }

    std::vector<RECT> painted;
};

// The navigation keys pressed on the sheet: each moves the active cell and the selection as its
// command says, and stops at the data's and the columns' ends.
TEST_F(Grouped_table_shown, NavigationKeysMoveTheActiveCellAndStopAtTheEnds) {
    // Rows: group "1", Clearing, Survey, group "2", Access road; columns Name and Days.
    const Sheet_key_state none{}, shift{true, false, false}, ctrl{false, true, false},
        ctrl_shift{true, true, false};
    struct Case {
        const char* name;
        bool multi;          // the sheet takes several rows
        const char* from;    // the active row's name
        std::int32_t column; // the active column before the key
        unsigned key;
        Sheet_key_state mods;
        std::int32_t row;     // the active row after the key
        std::int32_t to;      // the active column after it
        std::size_t selected; // items in the selection
    };
    const Case cases[] = {
        {"Ctrl+Home", true, "Access road", 1, VK_HOME, ctrl, 0, 1, 0},
        {"Ctrl+End", true, "Clearing", 0, VK_END, ctrl, 4, 0, 1},
        {"Ctrl+Shift+End extends to the last row", true, "Clearing", 0, VK_END, ctrl_shift, 4, 0, 3},
        {"Home", true, "Survey", 1, VK_HOME, none, 2, 0, 1},
        {"End", true, "Survey", 0, VK_END, none, 2, 1, 1},
        {"Tab", true, "Survey", 0, VK_TAB, none, 2, 1, 1},
        {"Tab on the last column stays", true, "Survey", 1, VK_TAB, none, 2, 1, 1},
        {"Shift+Tab", true, "Survey", 1, VK_TAB, shift, 2, 0, 1},
        {"Shift+Tab on the first column stays", true, "Survey", 0, VK_TAB, shift, 2, 0, 1},
        {"Right", true, "Clearing", 0, VK_RIGHT, none, 1, 1, 1},
        {"Up", true, "Survey", 0, VK_UP, none, 1, 0, 1},
        {"Up on the index's first entry stays", true, "group", 1, VK_UP, none, 0, 1, 0},
        {"Shift+Up on the index's first entry stays", true, "group", 0, VK_UP, shift, 0, 0, 0},
        {"Ctrl+Up is Up", true, "Access road", 0, VK_UP, ctrl, 3, 0, 0},
        {"Down", true, "Clearing", 0, VK_DOWN, none, 2, 0, 1},
        {"Shift+Down extends", true, "Clearing", 0, VK_DOWN, shift, 2, 0, 2},
        {"Shift+Down without multiselection moves only", false, "Clearing", 0, VK_DOWN, shift, 2, 0, 1},
        {"Down on the data's last entry stays", true, "Access road", 0, VK_DOWN, none, 4, 0, 1},
        {"Left on a leaf goes to its group", true, "Survey", 0, VK_LEFT, none, 0, 0, 0},
        {"Left on a top-level row stays", true, "group", 0, VK_LEFT, none, 0, 0, 0},
        {"Ctrl+A selects every row", true, "Survey", 0, 'A', ctrl, 2, 0, 3},
        {"Ctrl+A without multiselection does nothing", false, "Survey", 0, 'A', ctrl, 2, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sheet->set_selection_flags(c.multi ? iData_set_spreadsheet::selection_multi : 0);
        const std::int32_t from = row_named(c.from);
        ASSERT_GE(from, 0);
        table->select_cell(c.column, from, false, 0);
        ASSERT_EQ(table->state().active_column, c.column);
        shown.on_key_down(c.key, c.mods);
        EXPECT_EQ(table->state().active_row, c.row);
        EXPECT_EQ(table->state().active_column, c.to);
        EXPECT_EQ(presenter->selected_items().size(), c.selected);
    }
}

TEST_F(Grouped_table_shown, AChangeRepaintsItsRowAndItsGroupsAndARowComingShiftsOnlyThoseBelow) {
    using V = std::vector<std::string>;
    ASSERT_EQ(names(), (V{"group", "Clearing", "Survey", "group", "Access road"}));
    table->select_cell(0, 3, false, 0);
    presenter->item_at(row_named("Survey"))->set_property(thread, any, variant(12L));
    deliver();
    const std::vector<bool> after_change = {true, false, true, false, false};
    for (std::int32_t r = 0; r < 5; ++r)
        EXPECT_EQ(repainted(r), after_change[static_cast<std::size_t>(r)]) << "row " << r;

    new_activity("Bridge", 2);
    deliver();
    ASSERT_EQ(names(), (V{"group", "Clearing", "Survey", "group", "Access road", "Bridge"}));
    EXPECT_EQ(presenter->active_row(), 5) << "the new row is the cursor's";
    const std::vector<bool> after_insert = {false, false, false, true, false, true};
    for (std::int32_t r = 0; r < 6; ++r)
        EXPECT_EQ(repainted(r), after_insert[static_cast<std::size_t>(r)]) << "row " << r;

    // A row coming above the others moves them all: every row below it is painted again.
    new_activity("Abutment", 1);
    deliver();
    ASSERT_EQ(names(), (V{"group", "Abutment", "Clearing", "Survey", "group", "Access road", "Bridge"}));
    for (std::int32_t r = 1; r < 7; ++r)
        EXPECT_TRUE(repainted(r)) << "row " << r;
}

// On a transposed or mirrored sheet a change repaints its row's band and its groups' as well, not the
// whole table.
TEST_F(Grouped_table_shown, AChangeRepaintsOnlyItsRowsInEachOrientation) {
    using L = Spreadsheet_layout;
    table->select_cell(0, 3, false, 0);
    std::int32_t duration = 12;
    for (const std::int32_t kind : {3, 4, 5}) {
        SCOPED_TRACE(kind);
        shown.get_sheet()->get_layout()[L::layout_kind] = kind;
        ASSERT_EQ(shown.geometry().kind(), kind);
        presenter->item_at(row_named("Survey"))->set_property(thread, any, variant(long{++duration}));
        deliver();
        ASSERT_FALSE(painted.empty());
        EXPECT_FALSE(painted.size() == 1 && EqualRect(&painted[0], &shown.client())) << "not the whole table";
        const std::vector<bool> after_change = {true, false, true, false, false};
        for (std::int32_t r = 0; r < 5; ++r)
            EXPECT_EQ(repainted(r), after_change[static_cast<std::size_t>(r)]) << "row " << r;
    }
}

// Rows opened or closed from outside the table (a knob showing a link's rows after an undo): the row
// whose mark changed and the rows gone are painted again, the rows above them not.
TEST_F(Grouped_table_shown, RowsOpenedOrClosedFromOutsideTheTableArePaintedAgain) {
    using V = std::vector<std::string>;
    table->select_cell(0, 3, false, 0);
    const RECT gone = shown.row_band(4);
    painted.clear();
    shown.follow_rows_changed_by([&] { EXPECT_TRUE(table->collapse_row(0x22000000u)); });
    ASSERT_EQ(names(), (V{"group", "Clearing", "Survey", "group"}));
    const std::vector<bool> expected = {false, false, false, true};
    for (std::int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(repainted(r), expected[static_cast<std::size_t>(r)]) << "row " << r;
    EXPECT_TRUE(std::any_of(painted.begin(), painted.end(), [&](const RECT& r) {
        RECT both;
        return IntersectRect(&both, &r, &gone) != 0;
    })) << "the closed group's row goes from the screen";
}

TEST(ProjectorRegistration, SpreadsheetPresentationsGetTheDataSetPresenterForBothKinds) {
    Presenter_registry registry;
    // The list grows as the kernel's arrays do: a first block of exactly one record, then blocks of
    // whole growth steps whose spare room the next records take.
    struct Shape {
        int count, reserve;
    };
    std::vector<Shape> shapes;
    {
        Register_qarta_projectors registration;
        EXPECT_EQ(Register_projector_interface::instance(), &registration);
        EXPECT_EQ(registration.register_presenters(registry, 0), nullptr);
        EXPECT_EQ(registry.records().get_count(), 0) << "flag bit 0 clear: nothing";
        EXPECT_FALSE(registry.records().has_storage());
        for (int call = 0; call < 2; ++call) {
            const Presenter_info* last =
                registration.register_presenters(registry, Register_projector_interface::register_records);
            EXPECT_EQ(last, &registry.records()[registry.records().get_count() - 1]);
            shapes.push_back({registry.records().get_count(), registry.records().get_reserve()});
        }
    }
    EXPECT_EQ(Register_projector_interface::instance(), nullptr) << "gone with the registration object";
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].count, 2);
    EXPECT_EQ(shapes[0].reserve, 2) << "the second record moved the list to a block of two growth steps";
    EXPECT_EQ(shapes[1].count, 4);
    EXPECT_EQ(shapes[1].reserve, 0) << "the next two came from the spare room";
    ASSERT_EQ(registry.records().get_count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(registry.records()[i].type, &itspreadsheet);
        EXPECT_EQ(registry.records()[i].kind,
                  i % 2 == 0 ? presenter_kind_sheet : presenter_kind_sheet_control);
        EXPECT_EQ(registry.records()[i].projector,
                  &Register_qarta_projectors::Data_set_spreadsheet_projector::instance());
    }
    EXPECT_EQ(registry.find(&itspreadsheet, 4), nullptr);

    // The start-up round fills the kernel's list once, however often it runs.
    register_qarta_projectors();
    register_qarta_projectors();
    EXPECT_EQ(Presenter_registry::instance().records().get_count(), 2);
    EXPECT_EQ(Presenter_registry::instance().find(&itspreadsheet, presenter_kind_sheet),
              &Register_qarta_projectors::Data_set_spreadsheet_projector::instance());
    EXPECT_EQ(Register_projector_interface::instance(), nullptr);
}

// The registration round asks every projector module of the kernel's list, in index order, and each
// reaches the registration only while one is installed.
TEST(ProjectorRegistration, TheRoundAsksEveryModuleInIndexOrderThroughTheInstalledRegistration) {
    std::vector<std::string> asked;
    class Recording_module : public Projector_module {
    public:
        Recording_module(std::vector<std::string>& log, std::string name)
            : m_log(log), m_name(std::move(name)) {}
        void register_projectors() override {
            m_log.push_back(m_name +
                            (Register_projector_interface::_instance.load() ? " installed" : " none"));
        }

    private:
        std::vector<std::string>& m_log;
        std::string m_name;
    };
    Recording_module first(asked, "first"), second(asked, "second");
    // The kernel's own modules stand aside: the kernel's list of records stays as the program made it.
    std::vector<Projector_module*>& modules = projectors_controller();
    const std::vector<Projector_module*> kernel_modules = modules;
    modules = {&first, &second};
    register_projectors();
    {
        Register_qarta_projectors registration;
        register_projectors();
    }
    modules = kernel_modules;
    EXPECT_EQ(asked,
              (std::vector<std::string>{"first none", "second none", "first installed", "second installed"}));
}

TEST_F(Grouped_table, ACellsDropDownListsItsCollectionAndAssignsThePick) {
    const std::int32_t row = row_named("Survey");
    qItem* survey = presenter->item_at(row);
    std::vector<qItem*> made;
    for (const char* s : {"s1", "s2", "s3"}) {
        made.push_back(survey->get_collection(steps)->CreateNewElement(thread));
        made.back()->set_property(thread, step_name, variant(s));
    }
    Column_definition pick(3, vq_string("Step"), 2000, cell_text);
    pick.add_expression_set(vq_string("self.Anything"), 0, P::expression_source);
    pick.add_expression_set(vq_string("self.Steps"), 0, P::expression_combo_collection);
    preset.add_column(pick);
    Column_definition pattern(4, vq_string("Pattern"), 1000, 15);
    pattern.add_expression_set(vq_string("self.Duration"), 0, P::expression_source);
    preset.add_column(pattern);

    Sheet_choice_request request;
    EXPECT_FALSE(table->fill_choices(0, row, request)) << "a plain property offers no list";
    ASSERT_TRUE(table->fill_choices(2, row, request));
    ASSERT_EQ(request.choices.size(), 3u);
    EXPECT_FALSE(request.write_choice) << "an item is assigned through the source";
    EXPECT_EQ(request.selected, -1);
    request.chosen = 1;
    table->apply_choice(2, row, request);
    EXPECT_EQ(survey->get_property(any).GetItem(), made[1]);

    Sheet_choice_request again;
    ASSERT_TRUE(table->fill_choices(2, row, again));
    EXPECT_EQ(again.selected, 1) << "the list opens on the current choice";

    Sheet_choice_request fixed;
    ASSERT_TRUE(table->fill_choices(3, row, fixed));
    EXPECT_EQ(fixed.choices.size(), 6u) << "a pattern cell offers the six patterns";
    EXPECT_TRUE(fixed.write_choice);
    EXPECT_EQ(fixed.values[4].ToLong(), 4);
}

TEST_F(Grouped_table, AGraphicsColumnAsksForTheDrawingOfTheItemItsSourceGives) {
    qItem* survey = presenter->item_at(row_named("Survey"));
    ASSERT_NE(survey, nullptr);
    auto graphics = [&](int id, const char* source, bool hidden) {
        Column_definition c(id, vq_string("Chart"), 2000, cell_graphics);
        c.add_expression_set(vq_string(source), 0, P::expression_source);
        c.add_expression_set(vq_string("ChartManager"), 0, 4);
        c.add_expression_set(vq_string("Bars"), 0, 5);
        if (hidden)
            c.set_flags(c.get_flags() | Column_definition::flag_hidden);
        preset.add_column(c);
    };
    graphics(3, "self", false);
    graphics(4, "self", true);
    graphics(5, "self.NoSuchProperty", false);
    graphics(6, "self.Name", false);
    EXPECT_TRUE(table->graphics_cells().empty()) << "without a target nothing gives an item";

    table->set_target(survey);
    const std::vector<Graphics_cell_want> wants = table->graphics_cells();
    ASSERT_EQ(wants.size(), 1u) << "hidden, failing and non-item sources ask for nothing";
    EXPECT_EQ(wants[0].column, 2);
    EXPECT_EQ(wants[0].item, survey);
    EXPECT_EQ(wants[0].container_id, static_cast<long>(survey->get_handle()));
    EXPECT_EQ(wants[0].name, "ChartManager");
    EXPECT_EQ(wants[0].template_text, "Bars");
}

// The footer's drawing comes from the presentation's settings (content, name, template, height), only
// beside a column's drawing, and only when its content gives an item.
TEST_F(Grouped_table, TheFooterAsksForItsDrawingFromThePresentationsSettingsBesideAColumnsDrawing) {
    using S = General_spreadsheet_presentation_settings;
    qItem* survey = presenter->item_at(row_named("Survey"));
    ASSERT_NE(survey, nullptr);
    Column_definition chart(3, vq_string("Chart"), 2000, cell_graphics);
    chart.add_expression_set(vq_string("self"), 0, P::expression_source);
    chart.add_expression_set(vq_string("ChartManager"), 0, 4);
    preset.add_column(chart);
    ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_presentation_id(4790);
    presenter->set_contract(contract.get());
    table->set_target(survey);
    S* settings = Presentation_resolver(contract.get()).get_general_settings();
    ASSERT_NE(settings, nullptr);
    struct Case {
        const char* what;
        const char *content, *name, *template_text;
        std::int32_t height;
        bool column, footer;
    } const cases[] = {
        {"all given", "self", "FooterManager", "Totals", 600, true, true},
        {"no template", "self", "FooterManager", "", 600, true, false},
        {"no name", "self", "", "Totals", 600, true, false},
        {"a height below 1", "self", "FooterManager", "Totals", 0, true, false},
        {"content that gives no item", "self.Name", "FooterManager", "Totals", 600, true, false},
        {"no column's drawing", "self", "FooterManager", "Totals", 600, false, false},
    };
    for (const Case& c : cases) {
        settings->add_expression_def(vq_string(c.content), 0, S::setting_footer_graphics_content);
        settings->add_expression_def(vq_string(c.name), 0, S::setting_footer_graphics_name);
        settings->add_expression_def(vq_string(c.template_text), 0, S::setting_footer_graphics_template);
        settings->set_long(S::setting_footer_graphics_height, c.height);
        Column_definition* column = preset.get_column(2);
        ASSERT_NE(column, nullptr);
        column->set_flags(c.column ? column->get_flags() & ~Column_definition::flag_hidden
                                   : column->get_flags() | Column_definition::flag_hidden);
        const std::vector<Graphics_cell_want> wants = table->graphics_cells();
        ASSERT_EQ(wants.size(), std::size_t{c.column} + c.footer) << c.what;
        if (!c.footer)
            continue;
        const Graphics_cell_want& footer = wants.back();
        EXPECT_EQ(footer.column, -1) << c.what;
        EXPECT_EQ(footer.item, survey) << c.what;
        EXPECT_EQ(footer.container_id, static_cast<long>(survey->get_handle())) << c.what;
        EXPECT_EQ(footer.name, "FooterManager") << c.what;
        EXPECT_EQ(footer.template_text, "Totals") << c.what;
        EXPECT_EQ(footer.footer_height, 600) << c.what;
    }
    presenter->set_contract(nullptr);
}

TEST_F(Kernel_fixture, TheGroupCacheCallsThePresentationsGroupAttributesHandler) {
    EXPECT_FALSE(Group_attributes_cache::handler_of(nullptr));
    EXPECT_FALSE(Group_attributes_cache::handler_of(new_activity("Not a handler", 1)))
        << "an object the cache cannot call";
    using namespace kernel::script;
    std::vector<std::string> asked;
    Qarta_vm_commander vm;
    Name_space_builder b(vm.machine().ns());
    Script_type* type = b.define_internal_type("GroupsAttributesForTest");
    b.ioperation("AskForGroupAttributes", 5, 0x40001ul, [&asked](Script_machine&, Script_item&, Args a) {
        asked.push_back(to_text(a[0]));
        return Value::from_long(1);
    });
    for (const char* arg : {"name", "n", "span", "index", "attributes"})
        b.arg(arg, "variant", true, nullptr);
    ipointer<Group_attributes_script> handler(
        new Group_attributes_script(Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)))));
    Group_attributes_cache cache;
    cache.set_handler(Group_attributes_cache::handler_of(handler.get()));
    ASSERT_TRUE(cache.has_handler());
    Sheet_group_row row;
    row.identity = "g1";
    row.keys = {"Excavation"};
    cache.get(row);
    EXPECT_EQ(asked, std::vector<std::string>{"Excavation"});
}

} // namespace

namespace {

// Activities grouped by whether they are short, under a sheet whose name column shows the groups'
// names and whose days column keeps each group's total.
class Summed_table : public Presented_rows_fixture, protected Container_table {
public:
    void SetUp() override {
        Kernel_fixture::SetUp();
        new_survey_clearing_and_road();
        new_activity("Pile", 12);
        auto definition = std::make_shared<Data_accumulator_definition>();
        // The days column (column word 1, id 2): the first record counts on every row, a second one
        // of another row kind only on rows of that kind.
        definition->add_accumulator({1, 0, 2, Data_accumulator_definition::kind_sum, "self.Duration"});
        definition->add_accumulator({1, 7, 20, Data_accumulator_definition::kind_sum, "100"});
        collect_grouped("self.Duration < 10", Collector_sort_direction::descending,
                        std::make_shared<iData_accumulator>(definition));
        if (HasFatalFailure())
            return;
        Column_definition names(1, vq_string("Name"), 3000, cell_tree);
        names.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        names.set_display_group_name(true);
        Column_definition days(2, vq_string("Days"), 1000, cell_text);
        days.add_expression_set(vq_string("self.Duration"), 0, P::expression_source);
        preset.add_column(names);
        preset.add_column(days);
        sheet = new iData_set_spreadsheet();
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->on_view_size_changed(9000, 20 * 450, 0, 0);
        show(presenter, sheet.get(), &preset);
        register_for(activity, collector.get());
    }
    void TearDown() override {
        shown.detach();
        Presented_rows_fixture::TearDown();
    }
    void deliver() { deliver_moves(thread); }
    // What the sheet's cells of the days column hold, row by row, as the painter reads them.
    std::vector<std::string> days_shown() {
        std::vector<std::string> out;
        out.reserve(static_cast<std::size_t>(presenter->row_count()));
        for (std::int32_t r = 0; r < presenter->row_count(); ++r)
            out.push_back(Var2String(sheet->get_data_cell_value(2, r + 1)).str());
        return out;
    }
};

TEST_F(Summed_table, GroupRowsShowTheirGroupsNameAndTotalOnTheSheetAndInTheCopiedText) {
    using V = std::vector<std::string>;
    EXPECT_EQ(days_shown(), (V{"4", "2", "1", "1", "12", "12"}));
    EXPECT_EQ(presenter->sheet_as_text(),
              "Name\tDays\nTrue\t4\nAccess road\t2\nClearing\t1\nSurvey\t1\nFalse\t12\nPile\t12\n");
    // An activity's days change: its group's total follows, on the sheet and in the text.
    qItem* survey = presenter->item_at(3);
    ASSERT_NE(survey, nullptr);
    survey->set_property(thread, duration, variant(5L));
    deliver();
    EXPECT_EQ(days_shown(), (V{"8", "2", "1", "5", "12", "12"}));
    EXPECT_EQ(presenter->sheet_as_text(),
              "Name\tDays\nTrue\t8\nAccess road\t2\nClearing\t1\nSurvey\t5\nFalse\t12\nPile\t12\n");
    // Rows loaded again (the tree closed and opened) bind the same totals.
    EXPECT_TRUE(presenter->run_tree_command(T::collapse_all));
    EXPECT_EQ(days_shown(), (V{"8", "12"}));
    EXPECT_TRUE(presenter->run_tree_command(T::expand_all));
    EXPECT_EQ(days_shown(), (V{"8", "2", "1", "5", "12", "12"}));
}

} // namespace
