#include "assistance/Animation_job.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "presentation/Data_window.h"
#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/Spreadsheet_parameters.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/dataset/collector.h"
#include "vqkernel/dataset/data_container.h"
#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_manipulator.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/dataset/tIndex.h"
#include "vqkernel/kernel_bridges.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/sensors.h"

#include "vqcore/update_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "vqkernel/tests/kernel_fixture.h"

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

// The name of the item an entry shows; "?" for none.
std::string entry_name(const tIndex_position& entry) {
    const auto* r = static_cast<const Tree_data_item*>(entry.entry());
    qItem* item = r ? qItem::from_handle(r->item) : nullptr;
    return item ? item->getQString("Name").str() : "?";
}

// The sheet's viewer with the window that frames it, as the presenter reaches them: the frame's
// parameters hold the scripts of the row keys. Put in the sheet while it is alive.
struct Holding_viewer : h_target, Spreadsheet_table_interface, Spreadsheet_holder {
    Spreadsheet_parameters parameters;
    void on_clear_selection() override {}
    std::int32_t on_columns_changed() override { return 0; }
    Spreadsheet_holder* get_holder() override { return this; }
    Spreadsheet_parameters* get_parameters() override { return &parameters; }
    void show(iData_set_spreadsheet* sheet) { sheet->set_slot(iData_set_spreadsheet::slot_viewer, this); }
    static void hide(iData_set_spreadsheet* sheet) {
        sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
    }
};

// Activities collected by name into a real data set, shown through a preset of four columns: Name
// (editable), Duration (read through a computed text, so it has no destination), Anything (a toggle
// and combo cell over the activity's steps) and a State column. Rows are 450 high.
class Data_set_presenter : public Kernel_fixture {
public:
    enum { name_column, duration_column, anything_column, state_column };

    void TearDown() override {
        if (sheet)
            sheet->close_sheet();
        sheet = nullptr;
        container.reset();
        set = nullptr;
        collector = nullptr;
        Kernel_fixture::TearDown();
    }

    // A knob of kind `Knob`, plugged into the sheet's knob slot.
    template <class Knob> ipointer<Knob> plug_knob() {
        ipointer<Knob> knob(new Knob());
        sheet->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
        return knob;
    }
    // The activities of the names; with `as_steps`, the steps of one activity instead (a collection
    // an item owns, which takes new items from the sheet).
    void make(const std::vector<std::string>& names, int rows_in_view, bool as_steps = false) {
        qType* type = row_type ? row_type : activity;
        source = type->GetQAllItemCollection();
        if (row_type) {
            for (std::size_t i = 0; i < names.size(); ++i)
                new_row_item(names[i].c_str(), static_cast<long>(i % 7));
        } else if (as_steps) {
            type = step;
            source = new_activity("owner", 0)->get_collection(steps);
            for (const std::string& n : names)
                source->CreateNewElement(thread)->set_property(thread, step_name, variant(n.c_str()));
        } else {
            for (std::size_t i = 0; i < names.size(); ++i)
                new_activity(names[i].c_str(), static_cast<long>(i % 7));
        }
        collector = new Auto_data_collector();
        set = new iData_set();
        auto code =
            build_auto_collector_instructions(type, source_kind_unowned_collection, Source_descriptor());
        if (!group_by.empty())
            code->group_levels().push_back({group_by, Collector_sort_direction::ascending, ""});
        collector->set_auto_code(*code);
        collector->set_auto_expand_level(3); // groups open
        collector->set_source_collection(source);
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        container = std::make_unique<Tree_data_container>();
        info = container->register_auto_collector_container(0, type, nullptr, type, nullptr,
                                                            collector->get_monitored_fields());

        Column_definition name(1, vq_string("Name"), 3000, 0);
        name.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        name.add_expression_set(vq_string("self.Name = UserInput"), 0, P::expression_destination);
        Column_definition duration(2, vq_string("Duration"), 1000, 0);
        duration.add_expression_set(vq_string("self.Duration * 1"), 0, P::expression_source);
        duration.add_expression_set(vq_string("self.Duration"), 0, P::expression_sort);
        Column_definition anything(3, vq_string("Anything"), 1000, 0);
        anything.add_expression_set(vq_string("self.Anything"), 0, P::expression_source);
        anything.add_expression_set(vq_string("self.Steps"), 0, P::expression_combo_collection);
        Column_definition state(4, vq_string("State"), 1000, 0);
        state.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        state.add_expression_set(vq_string("self.Duration"), 0, P::expression_state);
        for (const Column_definition* c : {&name, &duration, &anything, &state})
            preset.add_column(*c);

        sheet = new iData_set_spreadsheet();
        sheet->set_selection_flags(iData_set_spreadsheet::selection_multi);
        if (make_presenter)
            sheet->set_slot(iData_set_spreadsheet::slot_presenter, make_presenter());
        open_presenter(rows_in_view);
    }

    // n activities "A000", "A001", ...
    // A fresh sheet of that many numbered items on a page of that height, refreshed as a printout's
    // pagination finds it.
    void fresh_pages(int items, std::int32_t room) {
        TearDown();
        SetUp();
        make_numbered(items, 1);
        presenter->set_layout(9000, room);
        presenter->refresh();
    }
    void make_numbered(int n, int rows_in_view) {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "A%03d", i);
            names.push_back(text);
        }
        make(names, rows_in_view);
    }

    std::string cell(int column, int row) const {
        return sheet->get_data_cell_value(column + 1, row + 1).ToString().str();
    }
    // The sheet's Name cells, the active row in brackets.
    std::string rows() const {
        std::string out;
        for (int r = 0; r < presenter->row_count(); ++r) {
            std::string l = cell(name_column, r);
            if (r == presenter->active_row())
                l = "[" + l + "]";
            out += (out.empty() ? "" : " ") + l;
        }
        return out;
    }
    std::string selected() const {
        std::string out;
        for (qItem* item : presenter->selected_items())
            out += (out.empty() ? "" : " ") + item->getQString("Name").str();
        return out;
    }
    qItem* find(const char* text) const {
        qCollection* all = activity->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (all->GetAt(i)->getQString("Name").str() == text)
                return all->GetAt(i);
        return nullptr;
    }
    // The sheet's focused entry is the active row's.
    bool focus_on_active_row() const {
        const Data_window_row* r = presenter->window()->get_row(presenter->active_row());
        return r && r->position.entry() && r->position.entry() == sheet->get_selected_index_entry().entry();
    }
    // A presenter for the sheet over the set's active set, the preset and the container, laid out for
    // the rows.
    void open_presenter(int rows_in_view) {
        presenter = static_cast<P*>(create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr));
        ASSERT_NE(presenter, nullptr);
        presenter->bind(set->get_active_set(), &preset, collector.get());
        presenter->set_data_container(container.get());
        presenter->set_layout(9000, rows_in_view * 450);
        presenter->refresh();
    }
    void reconcile() {
        const std::uint16_t no = thread->get_thread_number();
        presenter->data_changed(info, Item_move_messages::has_incomming_move_messages(info, no));
        Item_move_messages::forget_messages(info, no);
    }

    ipointer<Auto_data_collector> collector;
    ipointer<iData_set> set;
    std::unique_ptr<Tree_data_container> container;
    Container_info* info = nullptr;
    qCollection* source = nullptr;
    Column_preset_definition preset;
    ipointer<iData_set_spreadsheet> sheet;
    P* presenter = nullptr;
    std::function<P*()> make_presenter; // a presenter of a class of its own for the next make
    std::string group_by; // a group level over the rows, when set before make
    // The items shown, when set before make: a type of its own, with a Name and a Duration.
    qType* row_type = nullptr;
    qItem* new_row_item(const char* text, long days) {
        qItem* item = qEngine_resources::instance().create_item(thread, row_type);
        item->SetProperty(thread, "Name", variant(text));
        item->SetProperty(thread, "Duration", variant(days));
        return item;
    }
};

// Counts the cells computed through the script machine while it lives, by the item computed.
class Computed_cells {
public:
    Computed_cells() : m_saved(kernel::sensor_expression_evaluator()) {
        s_current = this;
        kernel::set_sensor_expression_evaluator(&count);
    }
    ~Computed_cells() {
        kernel::set_sensor_expression_evaluator(m_saved);
        s_current = nullptr;
    }
    int of(qItem* item) const {
        const auto at = m_by_item.find(item->get_handle());
        return at == m_by_item.end() ? 0 : at->second;
    }
    int total() const {
        int n = 0;
        for (const auto& [item, count] : m_by_item)
            n += count;
        return n;
    }

private:
    static bool count(qItem* self, std::string_view text, variant& out, std::string& error) {
        if (self)
            ++s_current->m_by_item[self->get_handle()];
        return s_current->m_saved && s_current->m_saved(self, text, out, error);
    }
    inline static Computed_cells* s_current = nullptr;
    kernel::Sensor_expression_evaluator m_saved;
    std::map<kernel::handle_t, int> m_by_item;
};

const std::vector<std::string> fruit = {"cherry",  "apple", "fig",       "banana",    "grape",
                                        "avocado", "date",  "blueberry", "elderberry"};

TEST(Rewrite_self_as_element, OnlyIdentifierTokensChange) {
    struct Case {
        const char* text;
        const char* want;
    };
    const Case cases[] = {
        {"self.Name", "element.Name"},
        {"SELF.Start + Self.Duration", "element.Start + element.Duration"},
        {"myself + self.selfCost", "myself + element.selfCost"},
        {"\"self\" & self.Name", "\"self\" & element.Name"},
        {"self.Name ' self here is a comment", "element.Name ' self here is a comment"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewrite_self_as_element(c.text), c.want) << c.text;
}

TEST_F(Data_set_presenter, RefreshFillsExactlyTheVisibleRoom) {
    struct Case {
        const char* name;
        int activities;
        std::int32_t room, header, footer;
        int rows;
        const char* last;
    };
    const Case cases[] = {
        {"whole rows", 100, 4500, 0, 0, 10, "A009"},
        {"a cut last row is loaded", 100, 4600, 0, 0, 11, "A010"},
        {"fewer rows than room", 4, 4500, 0, 0, 4, "A003"},
        {"the header and the footer bands take their room", 100, 4500, 450, 900, 7, "A006"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_numbered(c.activities, 1);
        presenter->set_layout(9000, c.room, c.header, c.footer);
        presenter->refresh();
        EXPECT_EQ(presenter->row_count(), c.rows);
        EXPECT_EQ(presenter->sensors()->count(), c.rows);
        EXPECT_EQ(sheet->get_rows_count(), c.rows) << "one sheet row per loaded row";
        EXPECT_EQ(cell(name_column, 0), "A000");
        EXPECT_EQ(cell(name_column, c.rows - 1), c.last);
        EXPECT_EQ(presenter->active_row(), 0) << "the plain request selects the first entry";
    }
}

TEST_F(Data_set_presenter, ScrollingByLengthAndToAProportion) {
    make_numbered(100, 4);
    struct Case {
        const char* name;
        int mode;
        std::int32_t amount;
        const char* first;
        std::int32_t origin;
    };
    const Case cases[] = {
        {"three rows down", 0, 1350, "A003", 0},
        {"part of a row", 0, 200, "A003", 200},
        {"back up past the start", 0, -100000, "A000", 0},
        {"to the middle", 1, 5000, "A050", 0},
        {"past the end stops with the last row at the bottom", 0, 1000000, "A096", 0},
        {"to the end", 1, 10000, "A096", 0},
        {"to the start", 1, 0, "A000", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->scroll_rows(c.mode, c.amount);
        EXPECT_EQ(cell(name_column, 0), c.first);
        EXPECT_EQ(presenter->scroll_origin(), c.origin);
        EXPECT_EQ(presenter->row_count(), c.origin ? 5 : 4);
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
    }
    presenter->scroll_rows(1, 2500);
    EXPECT_EQ(presenter->get_first_row_ordinal(), 25);
    EXPECT_EQ(presenter->get_last_row_ordinal(), 28);
    EXPECT_EQ(presenter->get_scroll_position(), 2500);
    presenter->set_row_header_size(450);
    EXPECT_EQ(presenter->row_count(), 3) << "the header takes a row's room";
    presenter->set_row_header_size(0);
    EXPECT_EQ(presenter->row_count(), 4);
    // A set emptied under the window has no proportion: nothing moves and nothing divides by zero.
    Tree_data_index_set empty;
    presenter->bind(&empty, &preset, collector.get());
    EXPECT_EQ(presenter->scroll_rows(1, 5000), 0);
    EXPECT_EQ(cell(name_column, 0), "A025");
}

// A row of a kind with expressions of its own shows them; a kind that has none in a column, or in any
// column, shows the first kind's there.
TEST_F(Data_set_presenter, RowKindsShowTheirOwnExpressionsElseTheFirstKinds) {
    make_numbered(4, 4);
    preset.get_column(name_column)
        ->add_expression_set(vq_string("\"> \" & self.Name"), 200, P::expression_source);
    preset.get_column(anything_column)->add_expression_set(vq_string("\"x\""), 100, P::expression_source);
    const std::uint8_t kinds[] = {0, 200, 100, 7};
    for (int r = 0; r < 4; ++r)
        const_cast<Tree_data_item*>(set->get_active_index()->at_row(r))->row_kind = kinds[r];
    presenter->refresh();
    struct Case {
        int row;
        const char* name;
        const char* anything;
    };
    for (const Case& c :
         {Case{0, "A000", ""}, Case{1, "> A001", ""}, Case{2, "A002", "x"}, Case{3, "A003", ""}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(name_column, c.row), c.name);
        EXPECT_EQ(cell(anything_column, c.row), c.anything);
        EXPECT_EQ(cell(duration_column, c.row), std::to_string(c.row % 7));
    }
}

TEST_F(Data_set_presenter, RowsDeliveredLaterKeepWhatTheUserDid) {
    struct Case {
        const char* name;
        int action; // 0 nothing, 1 scroll a row, 2 click the third row
        const char* rows;
    };
    const Case cases[] = {
        // Untouched, the rows start again from the first and its row is the active one.
        {"untouched: the data from its start", 0, "[X0] X1 A000 A001"},
        {"scrolled: the same first row", 1, "A001 A002 A003 A004"},
        {"selected: the same row for the selected entry", 2, "A000 A001 [A002] A003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_numbered(10, 4);
        if (c.action == 1)
            presenter->scroll_rows(0, 450);
        if (c.action == 2)
            presenter->click_cell(name_column, 2, false);
        for (const char* n : {"X1", "X0"}) {
            Tree_data_item e;
            e.item = new_activity(n, 0)->get_handle();
            set->get_active_set()->insert_row(0, e);
        }
        presenter->on_collection_progress();
        EXPECT_EQ(rows(), c.rows);
    }
}

TEST_F(Data_set_presenter, SortCyclesAscendingDescendingAndBack) {
    make({"b", "a", "d", "c", "e", "f", "g"}, 7); // durations b 0, a 1, d 2, c 3, e 4, f 5, g 6
    struct Step {
        int direction;
        const char* rows;
    };
    const Step steps[] = {
        {1, "b a d c e f g"},
        {-1, "g f e c d a b"},
        {0, "b a d c e f g"}, // unsorted: the order the items were made in
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(presenter->sort_by_column(duration_column));
        EXPECT_EQ(preset.get_column(duration_column)->get_order_direction(), s.direction);
        std::string names;
        for (int r = 0; r < presenter->row_count(); ++r)
            names += (names.empty() ? "" : " ") + cell(name_column, r);
        EXPECT_EQ(names, s.rows);
    }
    EXPECT_FALSE(presenter->sort_by_column(duration_column, 1)) << "flag 1 refuses";
    EXPECT_FALSE(presenter->sort_by_column(99));
}

// Every collection of the rows (a sort, a change of the links) replaces the data set's index: the sheet
// takes the new one and the one it let go of is freed, however often the rows are collected; another
// reader of the same rows keeps what it holds until it lets go.
TEST_F(Data_set_presenter, RowsCollectedAgainFreeTheIndexTheSheetLetGoOf) {
    make({"b", "a", "c"}, 3); // durations b 0, a 1, c 2
    std::shared_ptr<Data_set_index> other_reader = set->share_active_set();
    const std::weak_ptr<Data_set_index> first_rows = other_reader;
    const auto sort = [&] { return presenter->sort_by_column(duration_column); };
    const auto again = [&] { return presenter->collect_again({}, {}); };
    const struct {
        const char* what;
        std::function<bool()> collect;
        const char* rows;
    } cases[] = {
        {"sorted", sort, "b a c"},      {"collected again", again, "b a c"},
        {"sorted down", sort, "c a b"}, {"collected again", again, "c a b"},
        {"unsorted", sort, "b a c"},    {"collected again", again, "b a c"},
    };
    for (int round = 0; round < 8; ++round)
        for (const auto& c : cases) {
            const bool first = round == 0 && &c == &cases[0];
            ASSERT_TRUE(c.collect()) << c.what;
            EXPECT_EQ(presenter->active_set(), set->get_active_set()) << c.what;
            EXPECT_EQ(set->get_inactive_count(), first ? 1u : 0u) << c.what << ": only a set still shared";
            presenter->scroll_rows(0, 450);
            presenter->scroll_rows(0, -450);
            std::string names;
            for (int r = 0; r < presenter->row_count(); ++r)
                names += (names.empty() ? "" : " ") + cell(name_column, r);
            EXPECT_EQ(names, c.rows) << c.what << " in round " << round;
            if (first) {
                EXPECT_EQ(other_reader->size(), 3) << "the other reader's rows stay";
                other_reader.reset();
            }
        }
    EXPECT_TRUE(first_rows.expired());
}

TEST_F(Data_set_presenter, CommittedTextReachesTheExpressionOnlyAsUserInput) {
    make_numbered(10, 4);
    struct Case {
        const char* name;
        int column;
        variant value;
        const char* name_after;
        const char* cell_after;
    };
    const Case cases[] = {
        {"plain text", name_column, variant("Zed"), "Zed", "Zed"},
        {"text that looks like script", name_column, variant("x\" : self.Name = \"hacked"),
         "x\" : self.Name = \"hacked", "x\" : self.Name = \"hacked"},
        {"a keyword alone", name_column, variant("UserInput"), "UserInput", "UserInput"},
        {"a column whose source is no target changes nothing", duration_column, variant(9L), "A002", "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qItem* item = presenter->item_at(2);
        item->set_property(thread, name, variant("A002"));
        const int repaints = presenter->last_repaint().count;
        presenter->commit_cell_value(c.column, 2, c.value);
        EXPECT_EQ(item->getQString("Name").str(), c.name_after);
        EXPECT_EQ(cell(c.column, 2), c.cell_after) << "the cell shows what the item holds";
        EXPECT_EQ(item->get_property(duration).GetLong(), 2) << "no other member moved";
        const P::Repaint& repaint = presenter->last_repaint();
        EXPECT_EQ(repaint.count, repaints + 1);
        EXPECT_EQ(repaint.steps, Sheet_update_context::step_cell_range);
        EXPECT_EQ(repaint.first_column, c.column);
        EXPECT_EQ(repaint.first_row, 2);
    }
    // The combo's new-data action wins over the destination.
    preset.get_column(name_column)
        ->add_expression_set(vq_string("self.Name = UserInput & \"!\""), 0,
                             P::expression_combo_new_data_action);
    presenter->commit_cell_value(name_column, 1, variant("New"));
    EXPECT_EQ(presenter->item_at(1)->getQString("Name").str(), "New!");
}

// A value put into a cell sensor repaints the whole sheet although the cell range names the one cell.
// The rows the presenter loads, at either end or inside the window, show the display icon of their
// repository items: the icon pattern of the items' type, here 100 plus the duration.
TEST_F(Data_set_presenter, LoadedRowsTakeTheDisplayIconOfTheirItems) {
    row_type = qEngine_resources::instance().create_type(0x40480230, "Cantiere");
    ASSERT_NE(row_type, nullptr);
    row_type->add_property("Name", variant::vt_string);
    row_type->add_property("Duration", variant::vt_long);
    row_type->add_property("Anything");
    row_type->add_operation(qItem::display_icon_operation, "self.Duration + 100");
    make_numbered(20, 4); // durations 0 1 2 3 4 5 6 0 1 ...
    auto icons = [&] {
        std::string out;
        for (int r = 0; r < presenter->row_count(); ++r)
            out += (out.empty() ? "" : " ") + cell(name_column, r) + ":" +
                   std::to_string(presenter->window()->get_row(r)->icon);
        return out;
    };
    EXPECT_EQ(icons(), "A000:100 A001:101 A002:102 A003:103");
    presenter->scroll_rows(0, 2 * 450);
    EXPECT_EQ(icons(), "A002:102 A003:103 A004:104 A005:105") << "rows loaded at the end";
    presenter->scroll_rows(0, -450);
    EXPECT_EQ(icons(), "A001:101 A002:102 A003:103 A004:104") << "a row loaded in front";
    new_row_item("A0025", 6);
    reconcile();
    EXPECT_EQ(icons(), "A001:101 A002:102 A0025:106 A003:103") << "a row inserted inside";
}

// The presenter's updates post the sheet's refresh to the window it was given, after the refresh steps
// queued their own commands for it: a repaint waits for the idle processing, a scroll is handed to the
// window at once. Without a window nothing is posted.
TEST_F(Data_set_presenter, UpdatesPostTheirRefreshToTheSheetsWindowAfterTheStepsCommands) {
    constexpr std::uint32_t step_command = 0x10101001;
    class Window : public User_assistance_interface, public Sheet_refresh_steps {
    public:
        void run_refresh_steps(Sheet_update_context&, std::uint32_t steps) override {
            auto entry = std::make_unique<Update_content_commands>(this);
            entry->add_command(step_command);
            thread_update_requests()->merge_into(std::move(entry));
            last_steps = steps;
        }
        long update_content(long, Update_content_commands* commands) override {
            if (commands && commands->has_command(Sheet_update_context::code_refresh_table))
                ++refreshed;
            return 1;
        }
        std::uint32_t last_steps = 0;
        int refreshed = 0;
    } window;
    make_numbered(20, 4);
    Update_request_list* list = thread_update_requests();
    presenter->put_cell_value(name_column, 1, variant("Posato"));
    EXPECT_EQ(list->find(&window), nullptr) << "no window, nothing posted";
    presenter->set_frame(&window, &window);
    presenter->put_cell_value(name_column, 1, variant("Posato"));
    const Update_content_commands* pending = list->find(&window);
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(window.last_steps, 64u) << "a value put into a cell repaints the whole sheet";
    ASSERT_NE(pending->first_command(), nullptr);
    EXPECT_EQ(pending->first_command()->code(), step_command) << "the steps' commands come first";
    EXPECT_EQ(pending->last_command()->code(), Sheet_update_context::code_refresh_table);
    EXPECT_EQ(window.refreshed, 0) << "a repaint waits for the idle processing";
    (void)list->take(&window);
    presenter->scroll_rows(0, 450);
    EXPECT_EQ(window.last_steps & 1u, 1u) << "the row scroll step";
    EXPECT_EQ(window.refreshed, 1) << "a scroll is carried out at once";
    EXPECT_EQ(list->find(&window), nullptr);
    presenter->set_frame(nullptr, nullptr);
}

TEST_F(Data_set_presenter, AValuePutIntoACellSensorRepaintsTheWholeSheet) {
    make_numbered(10, 4);
    const int repaints = presenter->last_repaint().count;
    presenter->put_cell_value(name_column, 2, variant("Posato"));
    iSensors_container* row = presenter->sensors()->get_row_sensors(2);
    ASSERT_NE(row, nullptr);
    iSensor* sensor = row->get_sensor(name_column);
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->value.ToString().str(), "Posato");
    const P::Repaint& repaint = presenter->last_repaint();
    EXPECT_EQ(repaint.count, repaints + 1);
    EXPECT_EQ(repaint.steps, Sheet_update_context::step_whole_sheet);
    EXPECT_EQ(repaint.first_column, name_column);
    EXPECT_EQ(repaint.first_row, 2);
    EXPECT_EQ(repaint.last_column, name_column);
    EXPECT_EQ(repaint.last_row, 2);
}

TEST_F(Data_set_presenter, TogglesWriteAWholeNumberAndStatesComeFromTheirExpression) {
    make_numbered(10, 4);
    preset.get_column(anything_column)
        ->add_expression_set(vq_string("self.Anything = UserInput"), 0, P::expression_destination);
    struct Toggle {
        variant before;
        long after;
    };
    const Toggle toggles[] = {{variant(), 1}, {variant("0"), 1}, {variant("5"), 0}, {variant(1L), 0}};
    qItem* item = presenter->item_at(1);
    for (const Toggle& t : toggles) {
        item->set_property(thread, any, t.before);
        presenter->toggle_cell_value(anything_column, 1);
        EXPECT_EQ(item->get_property(any).GetType(), variant::vt_long);
        EXPECT_EQ(item->get_property(any).GetLong(), t.after);
    }

    struct State {
        const char* name;
        int control;
        int column;
        std::int32_t row;
        int state;
    };
    const State states[] = {
        {"the state expression's number", -1, state_column, 2, 2},
        {"no state expression", -1, name_column, 2, P::cell_normal},
        {"a disabled control overrides", 1, name_column, 2, P::cell_disabled},
        {"the initial control state does not", -1, state_column, 1, 1},
        {"beyond the rows", -1, name_column, 40, P::cell_hidden},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        presenter->set_control_state(s.control);
        EXPECT_EQ(presenter->get_cell_state(s.column, s.row), s.state);
    }
    presenter->set_control_state(-1);
    preset.get_column(state_column)->add_expression_set(vq_string("self.Name"), 0, P::expression_state);
    EXPECT_EQ(presenter->get_cell_state(state_column, 2), P::cell_normal) << "a text state counts as 0";
    const std::size_t listed = registered_expressions().count();
    preset.get_column(state_column)
        ->add_expression_set(vq_string("self.NoSuchMember"), 0, P::expression_state);
    EXPECT_EQ(presenter->get_cell_state(state_column, 2), P::cell_normal) << "a failing state counts as 0";
    EXPECT_EQ(registered_expressions().count(), listed)
        << "the state's expression is listed only while it runs";
}

TEST_F(Data_set_presenter, ComboOffersTheCollectionAndAppliesTheChoice) {
    make_numbered(5, 4);
    qItem* row_item = presenter->item_at(1);
    std::vector<qItem*> made;
    for (const char* s : {"s1", "s2", "s3"}) {
        made.push_back(row_item->get_collection(steps)->CreateNewElement(thread));
        made.back()->set_property(thread, step_name, variant(s));
    }
    Combo_request request;
    ASSERT_TRUE(presenter->prepare_combo(request, anything_column, 1));
    EXPECT_EQ(request.self, row_item);
    ASSERT_EQ(request.items.size(), 3u);
    EXPECT_EQ(request.chosen, nullptr) << "nothing chosen yet";
    EXPECT_FALSE(presenter->prepare_combo(request, name_column, 1)) << "no collection, no list";
    preset.get_column(name_column)
        ->add_expression_set(vq_string("self.Duration"), 0, P::expression_combo_collection);
    EXPECT_FALSE(presenter->prepare_combo(request, name_column, 1))
        << "a collection expression giving no collection";
    EXPECT_EQ(request.collection.ToLong(), 1) << "what it gave is kept in the request";
    preset.get_column(name_column)->remove_expression_def(0, P::expression_combo_collection);

    ASSERT_TRUE(presenter->prepare_combo(request, anything_column, 1));
    request.chosen = made[1];
    EXPECT_TRUE(presenter->apply_combo_choice(request));
    EXPECT_EQ(row_item->get_property(any).GetItem(), made[1]) << "assigned through the source";
    ASSERT_TRUE(presenter->prepare_combo(request, anything_column, 1));
    EXPECT_EQ(request.chosen, made[1]) << "the list opens on the current choice";

    preset.get_column(anything_column)
        ->add_expression_set(vq_string("self.Name = choice.Name"), 0, P::expression_combo_select_action);
    ASSERT_TRUE(presenter->prepare_combo(request, anything_column, 1));
    request.chosen = made[2];
    EXPECT_TRUE(presenter->apply_combo_choice(request));
    EXPECT_EQ(row_item->getQString("Name").str(), "s3") << "only the select action ran";
    EXPECT_EQ(row_item->get_property(any).GetItem(), made[1]);
    EXPECT_EQ(cell(name_column, 1), "s3");
}

TEST_F(Data_set_presenter, ComboWithoutCollectionListsTheAssociationsCandidates) {
    make_numbered(3, 4);
    // Steps of two activities: the association of either may be given any of them.
    std::vector<qItem*> made;
    for (int r : {0, 2})
        for (const char* s : {"s1", "s2"}) {
            made.push_back(presenter->item_at(r)->get_collection(steps)->CreateNewElement(thread));
            made.back()->set_property(thread, step_name, variant(s));
        }
    presenter->item_at(0)->get_collection(steps)->DeleteElement(thread, made[1]);
    struct Case {
        const char* name;
        const char* source;
        bool opens;
    };
    const Case cases[] = {
        {"the association of the row's item", "self.Steps", true},
        {"named without self, in any case", "steps", true},
        {"a plain property opens no list", "self.Anything", false},
        {"a computed collection is no association", "self.Steps.select(true)", false},
        {"a member the type lacks", "self.Nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Column_definition column(9, vq_string("Assoc"), 1000, 0);
        column.add_expression_set(vq_string(c.source), 0, P::expression_source);
        preset.add_column(column);
        const int at = preset.get_columns_count() - 1;
        Combo_request request;
        EXPECT_EQ(presenter->prepare_combo(request, at, 1), c.opens);
        if (c.opens) {
            std::vector<qItem*> listed;
            for (const variant& v : request.items)
                listed.push_back(v.GetItem());
            EXPECT_EQ(listed, (std::vector<qItem*>{made[0], made[2], made[3]}))
                << "every live step, in creation order";
            EXPECT_EQ(request.source_key, "Activity::Steps");
            EXPECT_EQ(request.kind, Combo_request::kind_prepared);
            EXPECT_EQ(request.flags,
                      Combo_request::flag_list | Combo_request::flag_objects | Combo_request::flag_none_row)
                << "an association may stay empty: <none> is offered";
        }
        preset.columns().remove_at(at);
    }

    // The choice joins the row's association once; "<none>" and a repeated choice change nothing.
    Column_definition column(9, vq_string("Assoc"), 1000, 0);
    column.add_expression_set(vq_string("self.Steps"), 0, P::expression_source);
    preset.add_column(column);
    const int at = preset.get_columns_count() - 1;
    qCollection* held = presenter->item_at(1)->get_collection(steps);
    for (qItem* chosen : {made[3], made[3], static_cast<qItem*>(nullptr)}) {
        Combo_request request;
        ASSERT_TRUE(presenter->prepare_combo(request, at, 1));
        request.chosen = chosen;
        EXPECT_TRUE(presenter->apply_combo_choice(request));
    }
    ASSERT_EQ(held->GetElementsNo(), 1);
    EXPECT_EQ(held->GetAt(0), made[3]);
    preset.columns().remove_at(at);
}

TEST_F(Data_set_presenter, IncrementalSearchInTheWindowThenTheIndexWithWrap) {
    make(fruit, 3); // apple avocado banana | blueberry cherry date elderberry fig grape
    struct Step {
        const char* name;
        int kind; // 0 from cursor, 1 next, 2 previous
        const char* text;
        std::uint32_t flags;
        bool found;
        const char* rows;
    };
    const Step steps[] = {
        {"the cursor row itself", 0, "AP", 0, true, "[apple] avocado banana"},
        {"next skips the cursor row", 1, "a", 0, true, "apple [avocado] banana"},
        {"beyond the window", 1, "g", 0, true, "elderberry fig [grape]"},
        {"wraps to the start", 1, "B", 0, true, "[banana] blueberry cherry"},
        {"previous goes up", 2, "a", 0, true, "[avocado] banana blueberry"},
        {"nothing found keeps the selection", 0, "zz", 0, false, "[avocado] banana blueberry"},
        {"flag 4 clears it", 0, "zz", P::search_clear, false, "avocado banana blueberry"},
        // Nothing selected: upwards from the end of the data.
        {"previous wraps to the last entry", 2, "g", 0, true, "elderberry fig [grape]"},
        {"flag 2: an empty text matches nothing", 0, "", P::search_empty_matches_nothing, false,
         "elderberry fig [grape]"},
        {"upwards an empty text matches the row above", 2, "", P::search_empty_matches_nothing, true,
         "elderberry [fig] grape"},
        {"and the next one up", 2, "", P::search_empty_matches_nothing, true, "[elderberry] fig grape"},
        {"at the top row flag 2 ends it, the selection kept", 2, "",
         P::search_empty_matches_nothing | P::search_clear, false, "[elderberry] fig grape"},
        {"downwards the search wraps round to an entry above the rows", 0, "d", 0, true,
         "[date] elderberry fig"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const bool found = s.kind == 0   ? presenter->search_from_cursor(s.text, name_column, s.flags)
                           : s.kind == 1 ? presenter->search_next(s.text, name_column, s.flags)
                                         : presenter->search_previous(s.text, name_column, s.flags);
        EXPECT_EQ(found, s.found);
        EXPECT_EQ(rows(), s.rows);
    }
}

TEST_F(Data_set_presenter, SearchComparesTheUpperCaseOfAccentedLetters) {
    make({"zoe", "mañana", "émile", "Ärger", "ÿes"}, 5);
    const struct {
        const char* why;
        const char* text;
        bool found;
        const char* selected;
    } cases[] = {
        {"an accented first letter", "ém", true, "émile"},
        {"an accented letter typed in upper case", "MAÑ", true, "mañana"},
        {"an accented capital", "ärg", true, "Ärger"},
        {"an accented letter is not its plain letter", "E", false, "Ärger"},
        {"a partial character matches by its bytes", "MA\xC3", true, "mañana"},
        {"longer than the cell", "mañanas", false, "mañana"},
        {"the first byte of the capital, not of the small letter", "\xC5", true, "ÿes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(presenter->search_from_cursor(c.text, name_column, 0), c.found);
        if (c.found) {
            EXPECT_EQ(selected(), c.selected);
        }
    }
}

TEST_F(Data_set_presenter, SelectItemFindsEntriesBeforeAndAfterTheWindow) {
    make(fruit, 3);
    presenter->select_item(find("fig"));
    EXPECT_EQ(rows(), "date elderberry [fig]");
    presenter->select_item(find("apple"));
    EXPECT_EQ(rows(), "[apple] avocado banana") << "an entry before the loaded rows is found too";
    presenter->select_item(find("avocado"));
    EXPECT_EQ(rows(), "apple [avocado] banana");
    EXPECT_EQ(selected(), "avocado");
}

TEST_F(Data_set_presenter, FollowingAnItemChosenElsewhereMovesTheActiveRowAndLeavesTheSelection) {
    make(fruit, 3);
    presenter->click_cell(name_column, 1, false);
    ASSERT_EQ(selected(), "avocado");
    EXPECT_TRUE(presenter->follow_item(find("fig")));
    EXPECT_EQ(rows(), "date elderberry [fig]") << "the row is scrolled into view and made active";
    EXPECT_EQ(selected(), "avocado") << "the selection made in the sheet stays";
    EXPECT_FALSE(presenter->follow_item(find("fig"))) << "already there";
    EXPECT_TRUE(presenter->follow_item(find("apple")));
    EXPECT_EQ(rows(), "[apple] avocado banana");
    EXPECT_FALSE(presenter->follow_item(nullptr));
    EXPECT_EQ(rows(), "[apple] avocado banana");
}

// The views that follow the sheet tell the rows the planner chose from the ones the sheet activates by
// itself: each click or range gets a number of its own for the item it leaves focused.
TEST_F(Data_set_presenter, RowsChosenByHandAreNumberedApartFromTheOnesTheSheetActivatesByItself) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    EXPECT_EQ(presenter->hand_choice_of(find("apple")), 0u) << "nothing chosen yet";
    presenter->click_cell(name_column, 1, false);
    const std::uint32_t first = presenter->hand_choice_of(find("avocado"));
    EXPECT_NE(first, 0u);
    EXPECT_EQ(presenter->hand_choice_of(find("apple")), 0u);
    presenter->click_cell(name_column, 1, false);
    const std::uint32_t again = presenter->hand_choice_of(find("avocado"));
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, first) << "the same row chosen again is a new choice";
    // Chosen elsewhere or by the program: no choice of the planner here, and the last one is over.
    presenter->follow_item(find("banana"));
    EXPECT_EQ(presenter->hand_choice_of(find("banana")), 0u);
    EXPECT_EQ(presenter->hand_choice_of(find("avocado")), 0u);
    presenter->select_item(find("cherry"));
    EXPECT_EQ(presenter->hand_choice_of(find("cherry")), 0u);
    EXPECT_EQ(presenter->hand_choice_of(nullptr), 0u);
    // A range ends on the row last reached, which the planner chose.
    presenter->click_cell(name_column, 1, false);
    presenter->extend_selection_to_cell(name_column, 3);
    EXPECT_NE(presenter->hand_choice_of(find("blueberry")), 0u);
    EXPECT_EQ(presenter->hand_choice_of(find("avocado")), 0u);
}

TEST_F(Data_set_presenter, ClickRangeAndMultipleSelection) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    presenter->click_cell(name_column, 1, false);
    EXPECT_EQ(selected(), "avocado");
    presenter->click_cell(name_column, 3, true, P::click_add);
    EXPECT_EQ(selected(), "avocado blueberry");
    EXPECT_TRUE(presenter->is_in_multiple_selection(3));
    EXPECT_FALSE(presenter->is_in_multiple_selection(2));
    // Adding on a selected row takes it out, unless the click keeps the selection.
    presenter->click_cell(name_column, 3, true, P::click_add | P::click_keep_selected);
    EXPECT_EQ(selected(), "avocado blueberry");
    presenter->click_cell(name_column, 3, true, P::click_add);
    EXPECT_EQ(selected(), "avocado");
    presenter->click_cell(name_column, 3, true, P::click_add);
    ASSERT_EQ(selected(), "avocado blueberry");
    presenter->clear_row_selection();
    EXPECT_EQ(selected(), "");
    EXPECT_EQ(presenter->active_row(), 3) << "the focus stays";
    presenter->click_cell(name_column, 1, false);
    presenter->click_cell(name_column, 3, true, P::click_add);
    // The plain click's selection emptied the sheet's multiselection origin: the range starts at the
    // entry the Ctrl+click left selected, which becomes the origin.
    presenter->extend_selection_to_cell(name_column, 4);
    EXPECT_EQ(selected(), "blueberry cherry") << "from the selected entry";
    EXPECT_EQ(presenter->active_row(), 4);
    presenter->extend_selection_to_cell(name_column, 0);
    EXPECT_EQ(selected(), "apple avocado banana blueberry") << "backwards from the same origin";
    presenter->click_cell_for_menu(name_column, 0);
    EXPECT_EQ(selected(), "apple avocado banana blueberry") << "a right click on the selection keeps it";
    presenter->click_cell_for_menu(name_column, 4);
    EXPECT_EQ(selected(), "cherry");
    presenter->click_cell(name_column, 2, false);
    EXPECT_EQ(selected(), "banana");
    EXPECT_FALSE(presenter->is_in_multiple_selection(2));
    sheet->set_selection_flags(0);
    presenter->click_cell(name_column, 3, true, P::click_add);
    EXPECT_EQ(selected(), "blueberry") << "a sheet without multiselection adds nothing";

    const Multiselection_container* container = presenter;
    EXPECT_EQ(iSelection_set::instance().active_container(), container);
    sheet->close_sheet();
    EXPECT_EQ(iSelection_set::instance().active_container(), nullptr)
        << "a presenter that goes leaves no container";
}

namespace {
// Hears of every entry that the cursor or the selection moves to.
class Selection_knob : public Spreadsheet_manipulator_knob {
public:
    bool entry_selected(const tIndex_position& entry, std::int32_t flag) override {
        heard.push_back(entry_name(entry) + ":" + std::to_string(flag));
        return false;
    }
    std::vector<std::string> heard;
};
} // namespace

TEST_F(Data_set_presenter, RangesFromTheAnchorKeepTheFocusWhereTheirFlagsSay) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    struct Case {
        const char* what;
        void (P::*range)(int, std::int32_t);
        std::int32_t anchor, target;
        const char* selected;
        std::int32_t active_row;
        bool columns_chosen;
    };
    const Case cases[] = {
        {"select_range_to_cell forwards", &P::select_range_to_cell, 1, 3, "avocado banana blueberry", 3,
         false},
        {"select_range_to_cell backwards", &P::select_range_to_cell, 4, 0,
         "apple avocado banana blueberry cherry", 0, false},
        {"extend_range_to_cell keeps the anchor the focus", &P::extend_range_to_cell, 1, 3,
         "avocado banana blueberry", 1, true},
        {"extend_range_to_cell backwards", &P::extend_range_to_cell, 3, 1, "avocado banana blueberry", 3,
         true},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        presenter->clear_fill_columns();
        presenter->click_cell(name_column, t.anchor, false);
        (presenter->*t.range)(duration_column, t.target);
        EXPECT_EQ(selected(), t.selected);
        EXPECT_EQ(presenter->active_row(), t.active_row);
        EXPECT_EQ(presenter->in_fill_mode(), t.columns_chosen) << "the columns from the anchor's";
        EXPECT_GE(presenter->interaction_level(), 2);
    }
    // The anchor's own row toggles, as a click that adds does.
    presenter->click_cell(name_column, 2, false);
    presenter->select_range_to_cell(name_column, 2);
    EXPECT_EQ(selected(), "");
    presenter->select_range_to_cell(name_column, 2);
    EXPECT_EQ(selected(), "banana");
    // A click below the last row acts on the last one.
    presenter->click_cell(name_column, 3, false);
    presenter->select_range_to_cell(name_column, 40);
    EXPECT_EQ(selected(), "blueberry cherry");
    EXPECT_EQ(presenter->active_row(), 4);
}

TEST_F(Data_set_presenter, MovingTheCursorToACellSelectsNothingTellsTheKnobAndDropsTheAnchor) {
    make(fruit, 5);
    auto knob = plug_knob<Selection_knob>();
    presenter->click_cell(name_column, 1, false);
    knob->heard.clear();
    presenter->move_cursor_to_cell(duration_column, 3, 7);
    EXPECT_EQ(presenter->active_row(), 3);
    EXPECT_EQ(presenter->state().active_column, duration_column);
    EXPECT_EQ(knob->heard, std::vector<std::string>{"blueberry:7"});
    EXPECT_EQ(selected(), "avocado") << "the selection stays where it was";
    // Without its anchor a range starts at the selected entry, the active row's.
    presenter->select_range_to_cell(name_column, 4);
    EXPECT_EQ(selected(), "blueberry cherry");
    // A click that keeps the focus: the selected entry the selection lost is selected alone first.
    presenter->click_cell(name_column, 1, false);
    presenter->clear_row_selection();
    presenter->click_cell_keeping_focus(name_column, 2, true, P::click_add);
    EXPECT_EQ(selected(), "avocado banana");
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

namespace {
// Takes the selection of the entries it is told to.
class Taking_knob : public Spreadsheet_manipulator_knob {
public:
    bool entry_selected(const tIndex_position& entry, std::int32_t flag) override {
        const std::string name = entry_name(entry);
        heard.push_back(name + ":" + std::to_string(flag));
        return name == takes;
    }
    std::string takes;
    std::vector<std::string> heard;
};
} // namespace

// select_cell moves the cursor as move_cursor_to_cell does and selects the row's entry: added to the
// selection when the caller adds or the knob took it, toggled off outside the chosen columns.
TEST_F(Data_set_presenter, SelectingACellMovesTheCursorAndAddsWhereTheCallerOrTheKnobSays) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    auto knob = plug_knob<Taking_knob>();
    struct Case {
        const char* what;
        std::int32_t row;
        bool add;
        const char* knob_takes;
        const char* selected;
        std::int32_t active_row;
    };
    const Case cases[] = {
        {"a plain selection takes the row alone", 1, false, "", "avocado", 1},
        {"adding joins the selection", 3, true, "", "avocado blueberry", 3},
        {"the knob's answer adds without the caller", 4, false, "cherry", "avocado blueberry cherry", 4},
        {"without either the row is alone again", 0, false, "", "apple", 0},
        {"a row below the last is the last", 40, true, "", "apple cherry", 4},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        knob->takes = t.knob_takes;
        knob->heard.clear();
        sheet->set_multiselection_origin(presenter->window()->get_row(2)->position);
        presenter->select_cell(duration_column, t.row, t.add);
        EXPECT_EQ(selected(), t.selected);
        EXPECT_EQ(presenter->active_row(), t.active_row);
        EXPECT_EQ(presenter->state().active_column, duration_column);
        ASSERT_FALSE(knob->heard.empty());
        EXPECT_EQ(knob->heard.front().back(), t.add ? '1' : '0') << "the knob hears the caller's add";
        EXPECT_TRUE(sheet->is_multiselection_origin_empty()) << "the anchor is let go";
        EXPECT_GE(presenter->interaction_level(), 2);
    }
    // Chosen columns: inside them a selected row stays selected, outside them it leaves the selection.
    presenter->click_cell(name_column, 1, false);
    ASSERT_TRUE(presenter->choose_fill_range(duration_column, 2));
    ASSERT_EQ(selected(), "avocado banana");
    presenter->select_cell(duration_column, 2, true);
    EXPECT_EQ(selected(), "avocado banana") << "inside the chosen columns";
    presenter->select_cell(state_column, 2, true);
    EXPECT_EQ(selected(), "avocado") << "outside them the row toggles off";
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

TEST_F(Data_set_presenter, AClickOutsideTheChosenColumnsKeepsItsRowAndWidensTheColumns) {
    make(fruit, 5);
    presenter->click_cell(name_column, 1, false);
    ASSERT_TRUE(presenter->choose_fill_range(duration_column, 2));
    ASSERT_EQ(selected(), "avocado banana");
    // Outside the chosen columns a selected row stays selected and the columns reach the click.
    presenter->click_cell(state_column, 2, true, P::click_add);
    EXPECT_EQ(selected(), "avocado banana");
    EXPECT_EQ(presenter->state().active_column, name_column) << "the active column stays";
    presenter->set_fill_columns(name_column, duration_column);
    // Inside them a click takes a selected row out.
    presenter->click_cell(duration_column, 2, true, P::click_add);
    EXPECT_EQ(selected(), "avocado");
}

TEST_F(Data_set_presenter, RowsFollowAddedDeletedAndPastedItems) {
    make(fruit, 4); // apple avocado banana blueberry
    new_activity("aardvark", 1);
    reconcile();
    EXPECT_EQ(rows(), "[aardvark] apple avocado banana") << "a new item is the cursor's row";

    presenter->click_cell(name_column, 3, false);
    qEngine_resources::instance().delete_item(thread, find("banana"));
    reconcile();
    EXPECT_EQ(rows(), "aardvark apple avocado [blueberry]") << "the cursor goes to the next row";
    EXPECT_EQ(presenter->sensors()->count(), 4);

    std::vector<qItem*> pasted = {new_activity("blackberry", 2), new_activity("apricot", 3)};
    presenter->note_paste(pasted);
    reconcile();
    EXPECT_EQ(selected(), "apricot blackberry") << "the pasted items are the selection";
    EXPECT_EQ(rows(), "aardvark apple [apricot] avocado") << "the first pasted in the rows' order";
    for (qItem* item : pasted)
        if (const auto* data = item->peek_item_thread_data(thread))
            EXPECT_EQ(data->mark, qItem::Item_thread_data::mark_none) << "the focus marks come off";

    // A later change selects the pasted items no more: an item added below the rows is the cursor's,
    // the rows moved to it.
    presenter->click_cell(name_column, 0, false);
    new_activity("zebra", 1);
    reconcile();
    EXPECT_EQ(selected(), "zebra");
    EXPECT_EQ(rows(), "elderberry fig grape [zebra]");
}

TEST_F(Data_set_presenter, AnEmptySheetShowsTheFirstItemAddedAsItsCursorRow) {
    make({}, 4);
    ASSERT_EQ(presenter->row_count(), 0);
    new_activity("kiwi", 1);
    new_activity("lime", 1);
    reconcile();
    ASSERT_NE(presenter->active_set(), nullptr);
    EXPECT_EQ(presenter->active_set()->size(), 2);
    EXPECT_EQ(rows(), "[kiwi] lime");
    EXPECT_EQ(sheet->get_rows_count(), 2);

    qEngine_resources::instance().delete_item(thread, find("kiwi"));
    qEngine_resources::instance().delete_item(thread, find("lime"));
    reconcile();
    EXPECT_EQ(presenter->row_count(), 0);
    EXPECT_TRUE(sheet->get_selected_index_entry().is_empty()) << "nothing left to select";
}

TEST_F(Data_set_presenter, AChangeReadsTheRowsAgainPastCollapsedGroups) {
    group_by = "self.Duration";
    make({"a", "b", "c"}, 10); // group 0, a, group 1, b, group 2, c
    ASSERT_EQ(presenter->row_count(), 6);
    presenter->click_cell(name_column, 2, false);
    ASSERT_TRUE(presenter->collapse_row(0)) << "group 1 closes";
    const std::int32_t shown = presenter->row_count();
    ASSERT_EQ(shown, 5) << rows();
    auto totals = std::make_shared<iData_accumulator>(std::make_shared<Data_accumulator_definition>());
    collector->set_accumulator(totals);
    new_activity("b2", 1); // into the closed group
    new_activity("a2", 0); // into the open one
    reconcile();
    EXPECT_EQ(presenter->row_count(), shown + 1) << "only the open group's new row shows: " << rows();
    EXPECT_EQ(cell(name_column, 2), "a2");
    EXPECT_EQ(totals->rereads_begun(), 1u) << "the totals hear of the re-read";
    EXPECT_FALSE(totals->is_rereading()) << "and of its end";
    find("c")->set_property(thread, any, variant(9L));
    reconcile();
    EXPECT_EQ(totals->rereads_begun(), 2u) << "an edit in place re-reads the rows too";
    EXPECT_EQ(cell(anything_column, presenter->row_count() - 1), "9");
}

// A presenter whose rows are re-evaluated by nothing (a browser's fixed rows) keeps their cells through
// an item's change; the plain one computes the changed row again.
TEST_F(Data_set_presenter, ARowRefreshOverriddenToDoNothingKeepsTheRowsCells) {
    struct Fixed_rows final : P {
        std::int32_t reevaluate_window_rows(std::int32_t, std::int32_t) override { return -1; }
    };
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "overridden" : "plain");
        TearDown();
        SetUp();
        make_presenter = fixed ? std::function<P*()>([] { return new Fixed_rows(); }) : nullptr;
        make({"a", "b", "c"}, 10);
        ASSERT_EQ(rows(), "[a] b c");
        Computed_cells computed;
        find("b")->set_property(thread, any, variant(7L));
        reconcile();
        EXPECT_EQ(computed.of(find("b")), fixed ? 0 : 1);
    }
}

TEST_F(Data_set_presenter, AChangedItemComputesItsRowAndItsGroupsRowAndNoOther) {
    group_by = "self.Duration";
    make({"a", "b", "c"}, 10); // group 0, a, group 1, b, group 2, c
    ASSERT_EQ(presenter->row_count(), 6) << rows();
    Computed_cells computed;
    find("b")->set_property(thread, any, variant(7L));
    reconcile();
    EXPECT_EQ(presenter->last_recomputed().rows, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(computed.of(find("b")), 1) << "b's Duration cell, the one computed by a script";
    EXPECT_EQ(computed.total(), 1) << "a and c keep what they computed";
    EXPECT_EQ(cell(anything_column, 3), "7");
    EXPECT_EQ(cell(name_column, 1), "a");
    EXPECT_EQ(cell(name_column, 5), "c");
}

TEST_F(Data_set_presenter, RowsComingAndGoingShiftTheOthersWhichKeepTheirCells) {
    make(fruit, 5); // apple avocado banana blueberry cherry, durations 1 5 3 0 0
    Computed_cells computed;
    new_activity("b", 4);
    reconcile();
    EXPECT_EQ(rows(), "apple avocado [b] banana blueberry");
    EXPECT_EQ(computed.total(), 1) << "only the new row computes its cells";
    EXPECT_EQ(computed.of(find("b")), 1);
    EXPECT_TRUE(presenter->last_recomputed().rows.empty());
    const std::vector<std::string> durations = {"1", "5", "4", "3", "0"};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(cell(duration_column, r), durations[static_cast<std::size_t>(r)]) << "row " << r;

    qEngine_resources::instance().delete_item(thread, find("avocado"));
    reconcile();
    EXPECT_EQ(rows(), "apple [b] banana blueberry cherry") << "the rows below move up, cherry comes";
    EXPECT_EQ(computed.total(), 2) << "cherry's row alone was computed";
    EXPECT_EQ(cell(duration_column, 4), "0");
    EXPECT_EQ(sheet->get_rows_count(), 5);
}

// A chart's tool changes what the index shows without a change the rows hear of: walked again from
// the first row, the rows leave an entry that no longer shows and fill the room after the last.
TEST_F(Data_set_presenter, RowsWalkedAgainFromTheFirstLeaveAnEntryThatNoLongerShows) {
    make(fruit, 5);
    const std::string before = rows();
    ASSERT_EQ(presenter->row_count(), 5) << before;
    const std::string first = cell(name_column, 0), second = cell(name_column, 1);
    auto* e = static_cast<Tree_data_item*>(presenter->window()->get_row(1)->position.entry());
    ASSERT_NE(e, nullptr);
    e->flags |= Tree_data_item::flag_hidden;
    presenter->refill_from_first_row();
    EXPECT_EQ(presenter->row_count(), 5) << "the room fills again: " << rows();
    EXPECT_EQ(cell(name_column, 0), first);
    for (int r = 0; r < presenter->row_count(); ++r)
        EXPECT_NE(cell(name_column, r), second) << "was " << before << ", now " << rows();

    // An item the kernel deleted while no change about it reached the rows: its row goes with the walk.
    const std::string third = cell(name_column, 2);
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    qEngine_resources::instance().delete_item(thread, find(third.c_str()));
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    presenter->refill_from_first_row();
    EXPECT_EQ(presenter->row_count(), 5) << rows();
    for (int r = 0; r < presenter->row_count(); ++r)
        EXPECT_NE(cell(name_column, r), third) << rows();
}

// The walk again from the first row loads the selected entry's row at the bottom: that row becomes the
// active one.
TEST_F(Data_set_presenter, TheSelectedEntryLoadedBelowTheRowsWalkedAgainIsTheActiveRow) {
    make(fruit, 3); // apple avocado banana | blueberry cherry ...
    presenter->select_item(find("blueberry"));
    ASSERT_EQ(rows(), "avocado banana [blueberry]");
    presenter->scroll_rows(0, -450); // one row up: the selected entry's row leaves the window
    ASSERT_EQ(rows(), "apple avocado banana");
    auto* e = static_cast<Tree_data_item*>(presenter->window()->get_row(1)->position.entry());
    ASSERT_NE(e, nullptr);
    e->flags |= Tree_data_item::flag_hidden;
    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "apple banana [blueberry]");
    EXPECT_EQ(selected(), "blueberry");
}

namespace {
// Wants one item's row taller, and hears which rows' cells were read again.
class Measuring_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t row_refilled(const tIndex_position& entry, std::int32_t, std::int32_t) override {
        return entry_name(entry) == tall ? 900 : default_row_height;
    }
    std::int32_t entry_changed(const tIndex_position& entry, std::int32_t flag) override {
        refreshed.push_back(entry_name(entry) + ":" + std::to_string(flag));
        return 0;
    }
    std::string tall;
    std::vector<std::string> refreshed;
};
} // namespace

// The rows an item change keeps are measured again by the knob, and a row whose refresh was asked for
// reads its cells again, which the knob hears of.
TEST_F(Data_set_presenter, RowsAChangeKeepsAreMeasuredAgainAndAnAskedRefreshIsHeard) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    auto knob = plug_knob<Measuring_knob>();
    knob->tall = "banana";
    auto* e = static_cast<Tree_data_item*>(presenter->window()->get_row(3)->position.entry());
    ASSERT_NE(e, nullptr);
    e->flags2 |= Tree_data_item::flag2_refresh_requested;
    find("apple")->set_property(thread, any, variant(3L));
    reconcile();
    EXPECT_EQ(presenter->window()->get_row(2)->height, 900) << rows();
    EXPECT_EQ(presenter->window()->get_row(1)->height, 450);
    EXPECT_EQ(knob->refreshed, std::vector<std::string>{"blueberry:0"});
    EXPECT_FALSE(e->flags2 & Tree_data_item::flag2_refresh_requested) << "the request is taken";
    EXPECT_EQ(presenter->row_count(), 4) << "the taller row leaves no room for the fifth: " << rows();
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

// Walked again, a row of a kind without an item to focus whose value changed is refreshed; without
// the change, or of the plain kind, it is not.
TEST_F(Data_set_presenter, AChangedRowOfAKindWithoutFocusIsRefreshedByTheWalk) {
    make(fruit, 5); // apple avocado banana blueberry cherry
    auto knob = plug_knob<Measuring_knob>();
    auto* e = static_cast<Tree_data_item*>(presenter->window()->get_row(2)->position.entry());
    ASSERT_NE(e, nullptr);
    struct Case {
        const char* name;
        std::uint16_t flags, flags2;
        std::vector<std::string> refreshed;
    };
    const Case cases[] = {
        {"changed, of a kind without focus",
         Tree_data_item::flag_shown_override_1000,
         Tree_data_item::flag2_changed,
         {"banana:0"}},
        {"of that kind, unchanged", Tree_data_item::flag_shown_override_1000, 0, {}},
        {"changed, of the plain kind", 0, Tree_data_item::flag2_changed, {}},
    };
    const Tree_data_item kept = *e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e->flags = static_cast<std::uint16_t>(kept.flags | c.flags);
        e->flags2 = static_cast<std::uint16_t>(kept.flags2 | c.flags2);
        knob->refreshed.clear();
        presenter->refill_from_first_row();
        EXPECT_EQ(knob->refreshed, c.refreshed);
        EXPECT_EQ(rows(), "[apple] avocado banana blueberry cherry");
    }
    sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

namespace {
// Hears the rows that leave the window at the top; a row inserted for the item named tall is two rows
// high.
class Top_rows_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t top_row_removed(const tIndex_position& entry) override {
        left_at_top.push_back(entry_name(entry));
        return 0;
    }
    std::int32_t row_inserted(const tIndex_position& entry, std::int32_t, tIndex_data_window*, std::int32_t,
                              std::int32_t proposed) override {
        return entry_name(entry) == tall ? 2 * proposed : proposed;
    }
    std::string tall;
    std::vector<std::string> left_at_top;
};
} // namespace

// The cursor following a tall item pasted as the last row scrolls the rows up: the one that leaves the
// view at the top is kept above it, and a scroll back up brings that very row back in its place with
// its cells (read again when its item changed meanwhile); a kept row whose item went in the meantime
// does not come back.
TEST_F(Data_set_presenter, ARowTheViewLeftAtTheTopIsKeptAndComesBackOnTheScrollUp) {
    struct Case {
        const char* name;
        int scrolled; // rows scrolled down first
        const char* added;
        const char* rows;
        const char* kept;
        const char* deleted; // an item deleted while its row is kept above the view
        const char* rows_back;
        long duration = -1; // the kept row's item given this duration while it is kept
    };
    const Case cases[] = {
        {"scrolled back", 0, "bluefin", "avocado banana blueberry [bluefin]", "apple", nullptr,
         "apple avocado banana blueberry [bluefin]"},
        {"its item deleted, none before", 0, "bluefin", "avocado banana blueberry [bluefin]", "apple",
         "apple", "avocado banana blueberry [bluefin]"},
        {"its item deleted, the one before read", 1, "cherub", "banana blueberry cherry [cherub]", "avocado",
         "avocado", "apple banana blueberry cherry [cherub]"},
        {"its item changed", 0, "bluefin", "avocado banana blueberry [bluefin]", "apple", nullptr,
         "apple avocado banana blueberry [bluefin]", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make(fruit, 4);
        presenter->set_layout(9000, 9 * 225); // apple avocado banana blueberry, half of cherry
        presenter->refresh();
        presenter->scroll_rows(0, c.scrolled * 450);
        auto knob = plug_knob<Top_rows_knob>();
        knob->tall = c.added;
        const std::vector<qItem*> pasted = {new_activity(c.added, 1)};
        presenter->note_paste(pasted);
        reconcile();
        ASSERT_EQ(rows(), c.rows);
        const tIndex_data_window& w = *presenter->window();
        ASSERT_EQ(w.hidden_above_count(), 1);
        EXPECT_EQ(knob->left_at_top, std::vector<std::string>{c.kept}) << "the knob hears the row go";
        const Data_window_row* kept = w.nearest_hidden_above();
        const Spreadsheet_layout l(sheet->get_layout());
        EXPECT_EQ(l[Spreadsheet_layout::content_length], 5 * 450) << "the kept row's height is taken off";
        EXPECT_EQ(l[Spreadsheet_layout::scroll_origin], 225) << "and so is its part scrolled out";

        if (c.deleted) {
            qEngine_resources::instance().delete_item(thread, find(c.deleted));
            reconcile();
        }
        if (c.duration >= 0) {
            find(c.kept)->SetProperty(thread, "Duration", variant(c.duration));
            reconcile();
        }
        presenter->scroll_rows(0, -450);
        EXPECT_EQ(rows(), c.rows_back);
        EXPECT_EQ(w.hidden_above_count(), 0);
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
        if (!c.deleted)
            EXPECT_EQ(w.get_row(0), kept) << "the kept row itself comes back, not one read anew";
        if (c.duration >= 0)
            EXPECT_EQ(cell(duration_column, 0), std::to_string(c.duration)) << "its cells computed again";
        sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
    }
}

TEST_F(Data_set_presenter, RowChoiceTakesTheHoldersBindingAndActions) {
    make_numbered(5, 4); // durations 0..4, A000 selected
    struct Holder : Sheet_action_holder {
        qItem* item = nullptr;
        bool is_collection = false;
        std::vector<qItem*> collection;
        std::map<std::string, std::string> actions;
        qItem* bound_item() override { return item; }
        bool bound_collection(std::vector<qItem*>& items) override {
            items = collection;
            return is_collection;
        }
        std::string event_expression(const std::string& name) override { return actions[name]; }
    };
    qItem* selected_item = presenter->item_at(0);
    const std::string add = "self.Duration = self.Duration + Target.Duration";
    EXPECT_EQ(presenter->apply_row_choice(), 0) << "no holder";
    struct Case {
        const char* name;
        bool is_collection;
        std::vector<const char*> collection;
        const char* item;
        std::string on_choice, on_select;
        int runs;
        long duration;
    };
    const Case cases[] = {
        {"each item of a bound collection", true, {"A001", "A002", "A003"}, "A004", add, "", 3, 6},
        {"an empty collection acts for nobody", true, {}, "A004", add, "", 0, 0},
        {"the bound item without a collection", false, {}, "A004", "", add, 1, 4},
        {"the choice action wins over the select action", false, {}, "A002", add, "self.Duration = 99", 1, 2},
        {"neither action does nothing", false, {}, "A002", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Holder holder;
        holder.is_collection = c.is_collection;
        for (const char* n : c.collection)
            holder.collection.push_back(find(n));
        holder.item = find(c.item);
        holder.actions["_ppActionOnRowChoice"] = c.on_choice;
        holder.actions["_ppActionOnRowSelect"] = c.on_select;
        presenter->set_action_holder(&holder);
        selected_item->set_property(thread, duration, variant(0L));
        *kernel::script::Script_machine::current().global_slot("UserSelection", true) = {};
        EXPECT_EQ(presenter->apply_row_choice(), c.runs);
        EXPECT_EQ(selected_item->get_property(duration).ToLong(), c.duration);
        // The scripts see the selected entry's item as the selection.
        kernel::script::Script_object* selection =
            kernel::script::Script_machine::current().global_slot("UserSelection", true)->object();
        if (c.runs > 0) {
            ASSERT_NE(selection, nullptr);
            ASSERT_EQ(selection->size(), 1u);
            EXPECT_EQ(kernel::binding::object_item(selection->at(0).object()), selected_item);
        }
        presenter->set_action_holder(nullptr);
    }
}

TEST_F(Data_set_presenter, RowActionsRunOnTheSelectedEntryForEveryTarget) {
    make_numbered(5, 4); // durations 0..4, A000 selected
    qItem* selected_item = presenter->item_at(0);
    std::vector<qItem*> targets = {find("A001"), find("A002"), find("A003")};
    const std::string add = "self.Duration = self.Duration + Target.Duration";
    struct Case {
        const char* name;
        std::vector<qItem*> targets;
        std::string on_choice, on_select;
        int runs;
        long duration;
    };
    const Case cases[] = {
        {"the choice action once per target", targets, add, "self.Duration = 99", 3, 6},
        {"the select action without a choice action", {find("A004")}, "", add, 1, 4},
        {"neither does nothing", targets, "", "", 0, 0},
        {"a failing script counts no run", targets, "self.NoSuchMember = 1", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        selected_item->set_property(thread, duration, variant(0L));
        EXPECT_EQ(presenter->apply_row_choice(c.targets, c.on_choice, c.on_select), c.runs);
        EXPECT_EQ(selected_item->get_property(duration).GetLong(), c.duration);
    }
    static int repaints = 0;
    set_selection_script_repaint([](bool) { ++repaints; });
    const std::string script = "treeselecton.Duration + Target.Duration";
    EXPECT_TRUE(presenter->run_tree_selection_script(find("A004"), script));
    EXPECT_EQ(repaints, 1) << "the info bar follows the script";
    // A filtered-out entry stops the script only where the set skips such entries.
    auto* entry = static_cast<Tree_data_item*>(sheet->get_selected_index_entry().entry());
    ASSERT_NE(entry, nullptr);
    entry->flags |= Tree_data_item::flag_hidden;
    Tree_data_index_set* rows = presenter->active_set();
    const std::uint8_t kept = rows->flags();
    rows->set_flags(kept & ~tIndex_base::flag_hidden_entries);
    EXPECT_TRUE(presenter->run_tree_selection_script(find("A004"), script));
    rows->set_flags(kept | tIndex_base::flag_hidden_entries);
    EXPECT_FALSE(presenter->run_tree_selection_script(find("A004"), script));
    EXPECT_EQ(repaints, 2) << "a script that did not run repaints nothing";
    rows->set_flags(kept);
    entry->flags &= ~Tree_data_item::flag_hidden;
    set_selection_script_repaint(nullptr);
    sheet->clear_selected_index_entry();
    EXPECT_FALSE(presenter->run_action_on_selected_entry(nullptr, add)) << "nothing selected";
}

// The table's insert and delete commands honour "Disable F3" (not for a sub-item) and "Disable
// delete", and do nothing while the control is disabled or hidden or on a fixed contract; the
// presenter's own keys do not read the two settings.
TEST_F(Data_set_presenter, TheRowCommandsHonourTheDisableSettingsAndTheControlStateTheKeysDoNot) {
    struct Case {
        const char* name;
        std::uint32_t command; // 0: the key instead
        int key;
        bool disable_f3, disable_delete;
        int control_state;
        int activities;
    };
    const Case cases[] = {
        {"the new-item command makes an item", P::command_new_item, 0, false, false, -1, 10},
        {"the new-item command with F3 disabled", P::command_new_item, 0, true, false, -1, 9},
        {"the new-item command of a disabled control", P::command_new_item, 0, false, false, 1, 9},
        {"the new-item command of a hidden control", P::command_new_item, 0, false, false, 2, 9},
        {"the new-item command of a normal control", P::command_new_item, 0, false, false, 0, 10},
        {"the delete command deletes the selected item", P::command_delete_item, 0, false, false, -1, 8},
        {"the delete command with delete disabled", P::command_delete_item, 0, false, true, -1, 9},
        {"the delete command of a disabled control", P::command_delete_item, 0, false, false, 1, 9},
        {"another command word", 0x43000000u, 0, false, false, -1, 9},
        {"F3 makes an item whatever the setting", 0, P::key_f3, true, false, -1, 10},
        {"Delete deletes whatever the setting", 0, P::key_delete, false, true, -1, 8},
        {"another key", 0, 'A', false, false, -1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make(fruit, 4, true);
        presenter->switches().disable_f3 = c.disable_f3;
        presenter->switches().disable_delete = c.disable_delete;
        presenter->set_control_state(c.control_state);
        if (c.command == P::command_delete_item)
            EXPECT_TRUE(presenter->delete_rows(c.command)) << presenter->refusal();
        else if (c.command != 0)
            EXPECT_TRUE(presenter->insert_row(c.command)) << presenter->refusal();
        else
            EXPECT_FALSE(presenter->handle_key(static_cast<std::uint32_t>(c.key))) << "keys are never taken";
        EXPECT_EQ(source->GetElementsNo(), c.activities) << presenter->last_error();
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
    }
}

// The frame's new-item and delete expressions take the place of the data set's own rules: the
// new-item expression runs on the holder's item, the delete expression on the selected row's.
TEST_F(Data_set_presenter, TheFramesNewItemAndDeleteExpressionsReplaceTheDataSetsRules) {
    struct Holder : Sheet_action_holder {
        qItem* item = nullptr;
        qItem* bound_item() override { return item; }
        bool bound_collection(std::vector<qItem*>&) override { return false; }
        std::string event_expression(const std::string&) override { return {}; }
    };
    make(fruit, 4);
    Holder holder;
    holder.item = presenter->item_at(2);
    ipointer<Holding_viewer> frame(new Holding_viewer());
    frame->parameters.action_on_new_element = "self";
    frame->parameters.action_on_delete_element = "self.Duration = 55";
    frame->show(sheet.get());
    presenter->set_action_holder(&holder);
    presenter->select_cell(name_column, 0, false, 0);
    qItem* selected = presenter->item_at(0);
    EXPECT_TRUE(presenter->insert_row(P::command_new_item)) << presenter->refusal();
    EXPECT_EQ(presenter->item_at(presenter->active_row()), holder.item)
        << "the expression's item (here the holder's own) is the one shown as new";
    EXPECT_EQ(source->GetElementsNo(), 9) << "the data set's rule made none";
    presenter->select_cell(name_column, 0, false, 0);
    EXPECT_TRUE(presenter->delete_rows(P::command_delete_item)) << presenter->refusal();
    EXPECT_EQ(selected->get_property(duration).ToLong(), 55) << "the delete expression ran on the row's item";
    EXPECT_EQ(source->GetElementsNo(), 9) << "and the data set's rule deleted nothing";
    frame->parameters.action_on_new_element = "self.Duration";
    presenter->select_cell(name_column, 0, false, 0);
    EXPECT_FALSE(presenter->insert_row(P::command_new_item)) << "an expression that gives no item is refused";
    EXPECT_EQ(presenter->refusal(), "the expression gave no item");
    presenter->set_action_holder(nullptr);
    Holding_viewer::hide(sheet.get());
}

TEST_F(Data_set_presenter, F3InsertsAfterTheSelectedRowBroughtBackIntoViewAndNeedsASelection) {
    make(fruit, 4, true);
    presenter->select_cell(name_column, 1, false, 0);
    const std::string chosen = cell(name_column, 1);
    presenter->scroll_rows(0, 5 * 450);
    ASSERT_EQ(presenter->active_row(), -1) << "the selected row is scrolled away";
    ASSERT_EQ(presenter->on_new_item_key(), 1u) << presenter->last_error();
    EXPECT_EQ(source->GetElementsNo(), 10);
    int at = -1;
    for (int r = 0; r < presenter->row_count(); ++r)
        if (cell(name_column, r) == chosen)
            at = r;
    ASSERT_GE(at, 0) << "the selected row is shown again: " << rows();
    EXPECT_EQ(presenter->active_row(), at + 1) << "the new item is selected right after it";
    EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());

    sheet->clear_selected_index_entry();
    EXPECT_EQ(presenter->on_new_item_key(), 0u) << "rows but nothing selected";
    EXPECT_EQ(source->GetElementsNo(), 10);
    presenter->switches().source_is_collector = true;
    presenter->select_cell(name_column, 0, false, 0);
    EXPECT_FALSE(presenter->handle_key(P::key_f3));
    EXPECT_EQ(source->GetElementsNo(), 10) << "a presentation of a collector item makes none";
}

TEST_F(Data_set_presenter, DeleteNeedsTheSelectedRowLoadedAndLetsOrderingChangesPassFirst) {
    make(fruit, 4, true);
    presenter->select_cell(name_column, 0, false, 0);
    presenter->scroll_rows(0, 5 * 450);
    EXPECT_EQ(presenter->on_delete_key(), 0u) << "the selected entry is scrolled away";
    EXPECT_EQ(source->GetElementsNo(), 9);
    EXPECT_FALSE(container->ignores_ordering_fields_changes());

    presenter->select_cell(name_column, 0, false, 0);
    presenter->switches().source_is_collector = true;
    EXPECT_FALSE(presenter->handle_key(P::key_delete));
    EXPECT_EQ(source->GetElementsNo(), 9) << "a presentation of a collector item deletes nothing";
    EXPECT_TRUE(container->ignores_ordering_fields_changes()) << "the container was told all the same";

    presenter->switches().source_is_collector = false;
    EXPECT_EQ(presenter->on_delete_key(), 1u) << presenter->last_error();
    EXPECT_EQ(source->GetElementsNo(), 8);
    EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
}

// The row that takes a deleted row's place (the row before, when the last one went) is the focused
// one, so that the keys go on from it.
TEST_F(Data_set_presenter, ADeletedRowLeavesTheCursorOnTheRowThatTookItsPlace) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        int row;
        const char* rows;
        const char* after_up;
    };
    const Case cases[] = {
        {"a row inside", fruit, 1, "apple [banana] blueberry cherry", "[apple] banana blueberry cherry"},
        {"the last row", {"pear", "plum", "quince"}, 2, "pear [plum]", "[pear] plum"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make(c.names, 4, true);
        presenter->select_cell(name_column, c.row, false, 0);
        ASSERT_EQ(presenter->on_delete_key(), 1u) << presenter->last_error();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_TRUE(focus_on_active_row());
        reconcile();
        EXPECT_EQ(rows(), c.rows) << "the change scan keeps the cursor";
        EXPECT_TRUE(presenter->execute_navigation_command(P::nav_up << 24));
        EXPECT_EQ(rows(), c.after_up);
    }
}

TEST_F(Data_set_presenter, F4MakesASubItemFromTheHoldersExpressionOnly) {
    struct Holder : Sheet_action_holder {
        qItem* item = nullptr;
        qItem* bound_item() override { return item; }
        bool bound_collection(std::vector<qItem*>&) override { return false; }
        std::string event_expression(const std::string&) override { return {}; }
    };
    const std::string make_step = "self.Steps.CreateNewElement(\"element.Name = \"\"S0\"\"\")";
    struct Case {
        const char* name;
        bool holder;
        bool parameters;
        const char* expression;
        bool selected;
        std::uint32_t made;
    };
    const Case cases[] = {
        {"no holder", false, false, "", true, 0},
        {"a holder without parameters", true, false, make_step.c_str(), true, 0},
        {"no sub-item expression", true, true, "", true, 0},
        {"nothing selected", true, true, make_step.c_str(), false, 0},
        {"the expression runs on the holder's item", true, true, make_step.c_str(), true, 1},
    };
    // A holder that keeps no parameters (the open-combo popup's) has no expressions.
    struct Bare_viewer : h_target, Spreadsheet_table_interface, Spreadsheet_holder {
        void on_clear_selection() override {}
        std::int32_t on_columns_changed() override { return 0; }
        Spreadsheet_holder* get_holder() override { return this; }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make(fruit, 4);
        Holder holder;
        holder.item = presenter->item_at(0);
        ipointer<Holding_viewer> frame(new Holding_viewer());
        ipointer<Bare_viewer> bare(new Bare_viewer());
        frame->parameters.action_on_f4 = c.expression;
        if (c.holder) {
            presenter->set_action_holder(&holder);
            if (c.parameters)
                frame->show(sheet.get());
            else
                sheet->set_slot(iData_set_spreadsheet::slot_viewer, bare.get());
        }
        if (!c.selected)
            sheet->clear_selected_index_entry();
        const int before = holder.item->get_collection(steps)->GetElementsNo();
        EXPECT_EQ(presenter->on_new_sub_item_key(), c.made) << presenter->last_error();
        EXPECT_EQ(holder.item->get_collection(steps)->GetElementsNo(), before + static_cast<int>(c.made));
        EXPECT_FALSE(presenter->handle_key(P::key_f4)) << "the key is never taken";
        presenter->set_action_holder(nullptr);
        Holding_viewer::hide(sheet.get());
    }
}

TEST_F(Data_set_presenter, AReusedPresenterTakesANewMatrixAndADetachedOneLetsGo) {
    make_numbered(10, 4);
    ipointer<Sensors_matrix> matrix(presenter->sensors());
    ipointer<tIndex_data_window> window(presenter->window());
    void* again = create_data_set_spreadsheet_presenter(thread, sheet.get(), nullptr);
    EXPECT_EQ(again, presenter);
    EXPECT_NE(presenter->sensors(), matrix.get());
    EXPECT_NE(presenter->window(), window.get());
    EXPECT_EQ(matrix->m_refs.get(), 1) << "only this test holds the matrix given up";
    EXPECT_EQ(window->count(), 0) << "the window given up holds no positions";
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_data_window), presenter->window());
    presenter->bind(set->get_active_set(), &preset, collector.get());
    presenter->refresh();
    EXPECT_EQ(presenter->row_count(), 4);

    ipointer<P> held(presenter);
    ipointer<tIndex_data_window> kept(presenter->window());
    presenter->detach();
    EXPECT_FALSE(presenter->is_bound());
    EXPECT_EQ(kept->count(), 0) << "the rows let go of their index positions";
    EXPECT_EQ(sheet->get_presenter(), nullptr);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_data_window), nullptr);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix), nullptr);
}

} // namespace

TEST_F(Data_set_presenter, RowHeightByEntryGrowsDropsAndShrinksLoads) {
    make_numbered(100, 4);
    ASSERT_EQ(presenter->row_count(), 4);
    const tIndex_position& second = presenter->window()->get_row(1)->position;

    EXPECT_EQ(presenter->set_row_height(second, 450), 450) << "the same height changes nothing";
    EXPECT_EQ(presenter->set_row_height(second, 1350), 1350);
    EXPECT_EQ(presenter->row_count(), 2) << "rows pushed wholly below the view are dropped";
    EXPECT_EQ(rows(), "[A000] A001");
    EXPECT_EQ(presenter->set_row_height(second, 0), 0);
    EXPECT_EQ(presenter->row_count(), 5) << "a row of no height leaves room for the next entries";

    tIndex_entry outside(false);
    ASSERT_GE(set->get_active_set()->attach_position_at_row(60, outside), 0);
    EXPECT_EQ(presenter->set_row_height(outside, 900), presenter->row_count())
        << "an entry with no loaded row answers the row count";
    EXPECT_EQ(presenter->set_row_height_for_position(outside, 900), -1);
    EXPECT_EQ(presenter->set_row_height_for_position(presenter->window()->get_row(2)->position, 900), 2);
    EXPECT_EQ(presenter->window()->get_row(2)->height, 900);
}

// Every context prepared over the sheet asks the presenter the sheet has registered for its window
// state, whoever prepares it.
TEST_F(Data_set_presenter, AContextOverTheSheetKeepsTheRegisteredPresentersWindowState) {
    make_numbered(100, 4);
    Sheet_presenter_hooks other;
    for (const std::int32_t rows_in_view : {4, 2}) {
        presenter->set_layout(9000, rows_in_view * 450);
        presenter->refresh();
        ASSERT_EQ(presenter->row_count(), rows_in_view);
        Sheet_update_context context(&other, sheet.get(), nullptr, presenter->window(), nullptr, 0);
        EXPECT_EQ(context.presenter_state, rows_in_view);
    }
    Sheet_update_context unregistered(&other, nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(unregistered.presenter_state, 0) << "a presenter without a data window";
}

TEST_F(Data_set_presenter, CellSizeSetsWidthAndHeightAndNegativeIsNothing) {
    make_numbered(100, 4);
    EXPECT_EQ(presenter->set_cell_size(name_column, 0, 2000, 900), 0);
    EXPECT_EQ(preset.get_column(name_column)->get_width(), 2000);
    EXPECT_EQ(presenter->window()->get_row(0)->height, 900);
    EXPECT_EQ(presenter->row_count(), 3);
    EXPECT_EQ(presenter->set_cell_size(name_column, 0, -5, -5), 0);
    EXPECT_EQ(preset.get_column(name_column)->get_width(), 0);
    EXPECT_EQ(presenter->window()->get_row(0)->height, 0);
    EXPECT_EQ(presenter->set_cell_size(99, 99, 100, 100), 0) << "a column or row outside is passed over";
}

TEST_F(Data_set_presenter, SwappedColumnsChangePlacesAndTheLoadedRowsFollow) {
    make({"apple"}, 4);
    EXPECT_TRUE(presenter->swap_columns(name_column, duration_column));
    EXPECT_EQ(preset.get_column(name_column)->get_caption().str(), "Duration");
    EXPECT_EQ(preset.get_column(duration_column)->get_caption().str(), "Name");
    EXPECT_EQ(cell(duration_column, 0), "apple") << "the loaded rows follow the new order";

    EXPECT_TRUE(presenter->swap_columns(duration_column, duration_column)) << "a column stays where it is";
    EXPECT_EQ(preset.get_column(duration_column)->get_caption().str(), "Name");
    for (auto [a, b] : {std::pair{0, 40}, std::pair{40, 0}, std::pair{-1, 0}}) {
        EXPECT_FALSE(presenter->swap_columns(a, b)) << "places outside the preset move no column";
        EXPECT_EQ(preset.get_column(duration_column)->get_caption().str(), "Name");
    }
}

TEST_F(Data_set_presenter, ADraggedHeaderTakesItsTargetPlaceAndComesBackFromAWiderColumn) {
    make({"apple"}, 4);
    // Columns Name 3000, Duration 1000, Anything 1000, State 1000; one sheet unit per device unit.
    const Sheet_device_mapping mapping;
    const auto caption = [&](int c) { return preset.get_column(c)->get_caption().str(); };

    Column_drag_state state;
    Column_drag_record start{{0, 0, 300, 20}, 0, 0, {0, 0, 3000, 450}, &mapping, {}};
    Column_drag_record target{{300, 0, 400, 20}, 1, 0, {3000, 0, 4000, 450}, &mapping, {}};
    Column_drag_header header{{0, 0, 300, 20}, {}, 0};
    presenter->drag_column_header(state, start, target, header);
    EXPECT_EQ(caption(0), "Duration");
    EXPECT_EQ(caption(1), "Name");
    EXPECT_EQ(cell(duration_column, 0), "apple") << "the cells follow the columns";
    EXPECT_EQ(header.place, 1);
    EXPECT_EQ(header.saved, (Sheet_rect{0, 0, 300, 20}));
    EXPECT_EQ(header.current, (Sheet_rect{1000, 0, 1300, 20})) << "over by the target column's width";
    EXPECT_EQ(state.last_difference, 1);
    EXPECT_EQ(state.moved, 1);
    EXPECT_EQ(state.moving_back, 0) << "a wide column passing a narrow one";

    presenter->drag_column_header(state, start, target, header);
    EXPECT_EQ(caption(0), "Duration") << "the same difference again changes nothing";
    EXPECT_EQ(header.current, (Sheet_rect{1000, 0, 1300, 20}));

    // The narrow Duration dragged onto the wide Name: the header moves on, then comes back.
    Column_drag_state narrow;
    Column_drag_record from{{0, 0, 100, 20}, 0, 0, {0, 0, 1000, 450}, &mapping, {}};
    Column_drag_record onto{{100, 0, 400, 20}, 1, 0, {1000, 0, 4000, 450}, &mapping, {}};
    Column_drag_header dragged{{0, 0, 100, 20}, {}, 0};
    presenter->drag_column_header(narrow, from, onto, dragged);
    EXPECT_EQ(caption(0), "Name");
    EXPECT_EQ(dragged.current, (Sheet_rect{3000, 0, 3100, 20}));
    EXPECT_EQ(narrow.moving_back, 1);
    onto.place = 2;
    presenter->drag_column_header(narrow, from, onto, dragged);
    EXPECT_EQ(narrow.moving_back, 0);
    EXPECT_EQ(narrow.last_difference, 0);
    EXPECT_EQ(from.place, 2) << "the drag starts again from where it aimed";
    EXPECT_EQ(from.column, onto.column);
    EXPECT_EQ(caption(0), "Name") << "coming back moves no column";
}

TEST_F(Data_set_presenter, GotoAndPopupActOnTheSelectedItemThroughTheProgram) {
    struct Navigation : Do_wyrzucenia_przelotka_qkernel_qarta {
        std::string get_page_signature(HWND) override { return {}; }
        int goto_item(qItem* item, long mode, int a, int b) override {
            shown.push_back(item);
            goto_arguments.push_back(std::to_string(mode) + "|" + std::to_string(a) + "|" +
                                     std::to_string(b));
            return 1;
        }
        int popup_item(qItem* item, const std::string& caption, const std::string& close_text,
                       const std::string& third_text, bool first_flag, int number, int page_group,
                       bool second_flag, unsigned options) override {
            shown.push_back(item);
            popup_arguments.push_back(caption + "|" + close_text + "|" + third_text + "|" +
                                      std::to_string(first_flag) + "|" + std::to_string(number) + "|" +
                                      std::to_string(page_group) + "|" + std::to_string(second_flag) + "|" +
                                      std::to_string(options));
            return 2;
        }
        std::vector<qItem*> shown;
        std::vector<std::string> popup_arguments;
        std::vector<std::string> goto_arguments;
    };
    struct Restore {
        Do_wyrzucenia_przelotka_qkernel_qarta* const before = do_wyrzucenia_przelotka_qkernel_qarta;
        ~Restore() { do_wyrzucenia_przelotka_qkernel_qarta = before; }
    } restore;
    make_numbered(5, 4);
    using Action = bool (P::*)();
    for (Action act : {Action{&P::goto_selected_item}, Action{&P::popup_selected_item}}) {
        Navigation navigation;
        do_wyrzucenia_przelotka_qkernel_qarta = nullptr;
        presenter->click_cell(name_column, 2, false);
        EXPECT_FALSE((presenter->*act)()) << "a program that does not navigate";
        do_wyrzucenia_przelotka_qkernel_qarta = &navigation;
        EXPECT_TRUE((presenter->*act)());
        // A filtered-out entry is still the planner's choice here.
        auto* entry = static_cast<Tree_data_item*>(sheet->get_selected_index_entry().entry());
        ASSERT_NE(entry, nullptr);
        entry->flags |= Tree_data_item::flag_hidden;
        EXPECT_TRUE((presenter->*act)()) << "a filtered-out entry";
        entry->flags &= ~Tree_data_item::flag_hidden;
        sheet->clear_selected_index_entry();
        EXPECT_FALSE((presenter->*act)()) << "nothing selected";
        ASSERT_EQ(navigation.shown.size(), 2u);
        EXPECT_EQ(navigation.shown[0], find("A002"));
        EXPECT_EQ(navigation.shown[1], find("A002"));
        if (act == Action{&P::popup_selected_item}) {
            EXPECT_EQ(navigation.popup_arguments, (std::vector<std::string>(2, "|||1|0|-1|0|0")))
                << "every page group, default texts";
        } else {
            EXPECT_EQ(navigation.goto_arguments, (std::vector<std::string>(2, "0|0|0")));
        }
    }
}

TEST_F(Data_set_presenter, FixedListsAndNoneModes) {
    make_numbered(3, 4);
    struct Case {
        const char* name;
        std::uint8_t cell_type;
        bool with_font_builder;
        bool opens;
        int rows;
    };
    const Case cases[] = {
        {"a pattern cell lists 0 to 5 whatever its expressions say", 15, false, true, 6},
        {"a line cell the same", 14, false, true, 6},
        {"a font cell without fonts to offer opens nothing", 18, false, false, 0},
        {"a font cell lists what the builder gives", 18, true, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Font_list_builder two_faces = [](iTable_spreadsheet& t) {
            t.add_column("font", vq_string("Font"), 3000, 18);
            for (const char* face : {"Sans", "Serif"}) {
                t.insert_row();
                t.set_value(0, t.get_table_rows_count() - 1, variant(face));
            }
        };
        set_font_list_builder(c.with_font_builder ? two_faces : nullptr);
        Column_definition fixed(9, vq_string("Fixed"), 1000, c.cell_type);
        fixed.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(fixed);
        const int column = preset.get_columns_count() - 1;
        Combo_request request;
        EXPECT_EQ(presenter->prepare_combo(request, column, 0), c.opens);
        if (c.opens) {
            ASSERT_NE(request.list_table.get(), nullptr);
            EXPECT_EQ(request.list_table->get_table_rows_count(), c.rows);
            EXPECT_EQ(request.flags, Combo_request::flag_fixed_list | Combo_request::flag_list);
            EXPECT_EQ(request.kind, Combo_request::kind_prepared);
            if (c.cell_type != 18) {
                EXPECT_EQ(request.list_table->get_value(0, 5).ToLong(), 5);
            }
        }
        preset.columns().remove_at(column);
    }
    set_font_list_builder(nullptr);

    // The none mode: "allow none" answers when the column has it (a text answer counts as 0), else the
    // column's "force none" choice.
    struct None_case {
        const char* name;
        const char* allow_none;
        long force_none;
        bool offers_none;
    };
    const None_case none_cases[] = {
        {"allow none answers 1", "1", 0, true},   {"allow none answering text is mode 0", "\"1\"", 1, false},
        {"force none: always", nullptr, 1, true}, {"force none: never", nullptr, 2, false},
        {"neither", nullptr, 0, false},
    };
    for (const None_case& c : none_cases) {
        SCOPED_TRACE(c.name);
        Column_definition* any_column = preset.get_column(anything_column);
        any_column->remove_expression_def(0, P::expression_combo_allow_none);
        any_column->remove_expression_def(0, P::expression_combo_force_none);
        if (c.allow_none)
            any_column->add_expression_set(vq_string(c.allow_none), 0, P::expression_combo_allow_none);
        if (c.force_none)
            any_column->add_expression_set_long(c.force_none, 0, P::expression_combo_force_none);
        Combo_request request;
        ASSERT_TRUE(presenter->prepare_combo(request, anything_column, 0));
        EXPECT_EQ(request.offers_none, c.offers_none);
        EXPECT_EQ((request.flags & Combo_request::flag_none_row) != 0, c.offers_none);
        EXPECT_EQ(request.flags & (Combo_request::flag_list | Combo_request::flag_objects),
                  Combo_request::flag_list | Combo_request::flag_objects);
        EXPECT_EQ(request.source_key, "Activity__self.Steps");
    }

    Combo_request request;
    EXPECT_TRUE(presenter->get_row_choice(request, name_column, 2));
    EXPECT_EQ(request.chosen, find("A002")) << "this sheet as the list: the row's item is the choice";
    EXPECT_FALSE(presenter->get_row_choice(request, name_column, 40));
}

// The worker's side of a delivery: entries put after a row's entry, new to every view, and the change
// left on the row's position.
class Delivered_rows : public Data_set_presenter {
public:
    // n new entries "N0", "N1", ... after the row's entry, `deeper` levels below it.
    void deliver_after(int row, int n, std::uint16_t deeper = 0) {
        const tIndex_position& position = presenter->window()->get_row(row)->position;
        tIndex_entry at(false);
        at = position;
        for (int i = 0; i < n; ++i) {
            Tree_data_item entry = fresh_entry(position, i);
            entry.level = static_cast<std::uint16_t>(entry.level + deeper);
            tIndex_entry added(false);
            set->get_active_set()->insert_after(entry, at, &added);
            at = added;
        }
        note_index_change(position, Index_change_record::inserted_after);
    }
    // n new entries "N0", "N1", ... in this order before the row's entry.
    void deliver_before(int row, int n) {
        const tIndex_position& position = presenter->window()->get_row(row)->position;
        for (int i = 0; i < n; ++i) {
            tIndex_entry at(false);
            at = position;
            set->get_active_set()->insert_before(fresh_entry(position, i), at);
        }
        note_index_change(position, Index_change_record::inserted_before);
    }
    // The worker took the row's entry away.
    void take_away(int row) {
        ipointer<Index_change_record> record(new Index_change_record());
        record->flags = Index_change_record::taken_away;
        record->state = Index_change_record::state_complete;
        presenter->window()->get_row(row)->position.set_change_record(record.get());
    }
    Tree_data_item fresh_entry(const tIndex_position& beside, int i) {
        const std::string name = "N" + std::to_string(i);
        Tree_data_item entry = *static_cast<const Tree_data_item*>(beside.entry());
        entry.item = new_activity(name.c_str(), 0)->get_handle();
        entry.flags = Tree_data_item::flag_pending_expand;
        return entry;
    }
    int pending_entries() const {
        int n = 0;
        for (int r = 0; r < set->get_active_set()->size(); ++r)
            n += (set->get_active_set()->at_row(r)->flags & Tree_data_item::flag_pending_expand) != 0;
        return n;
    }
};

TEST_F(Delivered_rows, NewEntriesFillTheRoomAndTheRestWait) {
    make({"A000", "A001", "A002"}, 6);
    ASSERT_EQ(rows(), "[A000] A001 A002");
    deliver_after(0, 10);

    presenter->on_index_set_changed(0, 0);
    EXPECT_EQ(rows(), "[A000] A001 A002") << "word 0 does nothing";
    ASSERT_NE(presenter->window()->get_row(0)->position.change_record(), nullptr) << "the record waits";

    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "[A000] N0 N1 N2 N3 N4") << "new entries until the room is full";
    EXPECT_EQ(presenter->window()->get_row(0)->position.change_record(), nullptr) << "the record is consumed";
    EXPECT_EQ(pending_entries(), 5) << "entries that did not fit wait to be scrolled to";
}

TEST_F(Delivered_rows, IncompleteRecordsWaitAndTakenEntriesLeaveTheirRows) {
    make({"A000", "A001", "A002", "A003"}, 3);
    ipointer<Index_change_record> pending(new Index_change_record());
    pending->flags = Index_change_record::taken_away;
    presenter->window()->get_row(1)->position.set_change_record(pending.get());
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "[A000] A001 A002") << "a record still being written is left alone";

    pending->state = Index_change_record::state_complete;
    const Tree_data_item* gone =
        static_cast<const Tree_data_item*>(presenter->window()->get_row(1)->position.entry());
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "[A000] A002 A003") << "the row goes and the window fills again";
    EXPECT_NE(gone->flags & Tree_data_item::flag_pending_consumed, 0);
}

TEST_F(Delivered_rows, EntriesBeforeARowGoAboveItInTheirOrderAndTheCursorKeepsItsEntry) {
    make({"A000", "A001", "A002"}, 6);
    presenter->click_cell(name_column, 1, false);
    ASSERT_EQ(rows(), "A000 [A001] A002");
    deliver_before(0, 2);
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "N0 N1 A000 [A001] A002");
    EXPECT_EQ(sheet->get_selected_index_entry().entry(), presenter->window()->get_row(3)->position.entry());
    EXPECT_EQ(pending_entries(), 0);
}

TEST_F(Delivered_rows, ChildrenAfterARowAreLeftToItsExpansion) {
    make({"A000", "A001", "A002"}, 6);
    deliver_after(0, 2, 1);
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "[A000] A001 A002") << "the first entry a level deeper ends the insertion";
    EXPECT_EQ(pending_entries(), 2);
}

// Walked again from the first row, the rows follow the marks the index keeps: a new entry gets its row
// where it stands, an entry whose item went leaves with its subtree, marked gone and then removed.
TEST_F(Delivered_rows, TheWalkFromTheFirstRowShowsNewEntriesAndTakesGoneSubtreesOut) {
    make({"A000", "A001", "A002", "A003"}, 6);
    ASSERT_EQ(rows(), "[A000] A001 A002 A003");
    deliver_after(1, 2, 1);
    presenter->window()->get_row(1)->position.set_change_record(nullptr);
    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "[A000] A001 N0 N1 A002 A003");
    EXPECT_EQ(pending_entries(), 0) << "a row shows each new entry";
    EXPECT_EQ(sheet->get_rows_count(), 6);

    std::vector<const Tree_data_item*> subtree;
    for (int r = 1; r <= 3; ++r)
        subtree.push_back(
            static_cast<const Tree_data_item*>(presenter->window()->get_row(r)->position.entry()));
    // The item goes while no change about it reaches the rows: its entries stay in the index.
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    qEngine_resources::instance().delete_item(thread, find("A001"));
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    const int entries = set->get_active_set()->size();
    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "[A000] A002 A003") << "the deleted item's rows and those of its subtree go";
    EXPECT_EQ(sheet->get_rows_count(), 3);
    ASSERT_EQ(set->get_active_set()->size(), entries);
    constexpr std::uint16_t marks = Tree_data_item::flag_gone | Tree_data_item::flag_removed;
    for (const Tree_data_item* e : subtree)
        EXPECT_EQ(e->flags & marks, marks);

    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "[A000] A002 A003") << "removed entries stay out";
}

// Filling the room below passes over entries whose items went: no row shows a deleted item.
TEST_F(Delivered_rows, TheRowsFilledBelowPassOverEntriesWhoseItemsWent) {
    make({"A000", "A001", "A002", "A003", "A004"}, 3);
    ASSERT_EQ(rows(), "[A000] A001 A002");
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    qEngine_resources::instance().delete_item(thread, find("A001"));
    qEngine_resources::instance().delete_item(thread, find("A003"));
    Item_move_messages::forget_messages(info, thread->get_thread_number());
    presenter->refill_from_first_row();
    EXPECT_EQ(rows(), "[A000] A002 A004");
    presenter->scroll_rows(0, 900);
    EXPECT_EQ(rows().find("A003"), std::string::npos) << rows();
}

TEST_F(Delivered_rows, TheCursorOnARowThatGoesMovesToTheNextAndElsewhereStaysOnItsEntry) {
    make_numbered(6, 4);
    presenter->click_cell(name_column, 2, false);
    ASSERT_EQ(rows(), "A000 A001 [A002] A003");
    take_away(0);
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "A001 [A002] A003 A004") << "a row above the cursor";
    take_away(2);
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "A001 [A002] A004 A005") << "a row below the cursor";
    take_away(1);
    set->notify_index_set_changed(1);
    EXPECT_EQ(rows(), "A001 [A004] A005") << "the cursor's own row: the next one takes its place";
    EXPECT_EQ(sheet->get_selected_index_entry().entry(), presenter->window()->get_row(1)->position.entry());
}

TEST_F(Data_set_presenter, AClickBindsTheGroupsOfItsRowAsTheChoicePath) {
    group_by = "self.Duration";
    make({"a", "b", "c"}, 10); // durations 0, 1, 2: each its own group
    // Rows: group 0, a, group 1, b, group 2, c.
    ASSERT_EQ(presenter->row_count(), 6) << rows();
    Qarta_vm_commander vm;
    *vm.machine().global_slot("choicepath") = kernel::script::Value::from_text("before");
    presenter->click_cell(name_column, 1, false);
    EXPECT_EQ(kernel::script::to_text(*vm.machine().global_slot("choicepath")), "before")
        << "a presentation without grouping levels leaves the variable alone";

    presenter->switches().grouping_levels = 1;
    presenter->click_cell(name_column, 3, false);
    EXPECT_EQ(presenter->choice_path(presenter->window()->get_row(3)->position), "1");
    EXPECT_EQ(kernel::script::to_text(*vm.machine().global_slot("choicepath")), "1");
    presenter->click_cell(name_column, 4, false);
    EXPECT_EQ(kernel::script::to_text(*vm.machine().global_slot("choicepath")), "1")
        << "a group row lies in no group: the variable keeps the last path";
}

TEST_F(Data_set_presenter, AnItemACommandMadeGetsItsRowAfterTheSelectedOneAndTheScanAddsNoSecond) {
    make(fruit, 5);
    presenter->click_cell(name_column, 1, false);
    ASSERT_EQ(rows(), "apple [avocado] banana blueberry cherry");
    qItem* kiwi = new_activity("kiwi", 0);
    const tIndex_entry after = sheet->get_selected_index_entry();
    ASSERT_TRUE(presenter->insert_item_row_after(kiwi, after)) << presenter->last_error();
    EXPECT_EQ(rows(), "apple avocado [kiwi] banana blueberry") << "shown at once, and selected";
    // The scan of the messages of its making (its name among them) leaves it there.
    reconcile();
    EXPECT_EQ(rows(), "apple avocado [kiwi] banana blueberry");
    EXPECT_EQ(set->get_active_set()->size(), static_cast<int>(fruit.size()) + 1);

    // An item the sheet lists already moves there; none gives no row.
    presenter->click_cell(name_column, 0, false);
    ASSERT_TRUE(presenter->insert_item_row_after(find("cherry"), sheet->get_selected_index_entry()));
    EXPECT_EQ(rows(), "apple [cherry] avocado kiwi banana");
    EXPECT_FALSE(presenter->insert_item_row_after(nullptr, sheet->get_selected_index_entry()));
    EXPECT_FALSE(presenter->last_error().empty());
    EXPECT_EQ(set->get_active_set()->size(), static_cast<int>(fruit.size()) + 1);
}

// An entry a chart's tool put into the index shows at once after the row it follows, no longer new;
// the window goes to it when it falls below the view; an entry to follow that has no row shows nothing.
TEST_F(Data_set_presenter, AToolsNewEntryShowsAfterTheRowItFollows) {
    make(fruit, 5);
    ASSERT_EQ(rows(), "[apple] avocado banana blueberry cherry");
    Data_set_manipulator m(thread, container.get(), 1);
    const auto put_after = [&](const char* name, const tIndex_position& after) {
        tIndex_entry made(false);
        EXPECT_TRUE(m.insert_item_after(*set->get_active_set(), new_activity(name, 0), after, made))
            << m.get_last_error();
        return made;
    };
    tIndex_entry after(false);
    after = presenter->window()->get_row(1)->position;
    tIndex_entry kiwi = put_after("kiwi", after);
    EXPECT_EQ(presenter->insert_row_for_entry(kiwi, after, P::row_after_sub_rows), 1u);
    EXPECT_EQ(rows(), "[apple] avocado kiwi banana blueberry");
    EXPECT_EQ(kiwi.get<Tree_data_item>()->flags & Tree_data_item::flag_pending_expand, 0);
    EXPECT_EQ(presenter->insert_row_for_entry(kiwi, after, 0), 1u) << "shown once";
    EXPECT_EQ(rows(), "[apple] avocado kiwi banana blueberry");

    // After the last row shown: the window moves on to show it.
    after = presenter->window()->get_row(4)->position;
    tIndex_entry lime = put_after("lime", after);
    EXPECT_EQ(presenter->insert_row_for_entry(lime, after, 0), 1u);
    EXPECT_GE(presenter->find_window_row(*presenter->window(), lime), 0) << rows();

    // Following an entry that has no row: nothing shows.
    tIndex_entry outside(false);
    ASSERT_GE(set->get_active_set()->attach_position_at_row(set->get_active_set()->size() - 1, outside), 0);
    ASSERT_LT(presenter->find_window_row(*presenter->window(), outside), 0);
    const std::string before = rows();
    tIndex_entry yuzu = put_after("yuzu", outside);
    EXPECT_EQ(presenter->insert_row_for_entry(yuzu, outside, 0), 0u);
    EXPECT_EQ(rows(), before);
}

// Forty activities in groups by duration (seven groups), ten rows in view, a NUMBERING column after
// the four others, and the first group closed: the six activities folded under it take no number, so
// from there on an entry's place in the index is six more than its number among the shown rows.
class Row_numbers : public Data_set_presenter {
public:
    enum { numbering_column = 4 };

    void SetUp() override {
        Data_set_presenter::SetUp();
        set_row_number_job_poster(&post);
        posted().clear();
    }
    void TearDown() override {
        set_row_number_job_poster(nullptr);
        posted().clear();
        carriers().clear();
        Data_set_presenter::TearDown();
        // A count the worker still runs is ended and its answer taken here: left in the queue, it
        // would let its data set go at the end of the process, after the thread's lock state.
        data_set_worker.stop();
        data_set_worker.process_main_thread_idle_actions();
    }

    void make_grouped(bool numbering = true) {
        group_by = "self.Duration";
        make_numbered(40, 10);
        if (numbering) {
            Column_definition number(5, vq_string("N."), 600, 0);
            number.set_cell_type(P::cell_type_numbering);
            preset.add_column(number);
        }
        presenter->select_cell(name_column, 0, false, 0);
        presenter->collapse_row(0x22000000u);
        presenter->refresh();
        complete_posted();
    }

    // The posted checks are completed once the worker has counted, as the animator does.
    void complete_posted() {
        std::vector<ipointer<Row_number_job>> jobs;
        jobs.swap(posted());
        for (const ipointer<Row_number_job>& job : jobs) {
            job->job->wait_completed();
            presenter->animation_step(carrier_of(*job.get()));
            EXPECT_TRUE(job->is_done());
        }
    }

    // The number among the shown rows of the window's first row, counted from 0.
    int shown_number_of_first_row() const {
        const void* first = presenter->window()->get_row(0)->position.entry();
        int n = 0;
        int found = -1;
        presenter->for_each_shown_entry([&](const tIndex_position& at) {
            if (at.entry() == first) {
                found = n;
                return false;
            }
            ++n;
            return true;
        });
        return found;
    }
    int index_row_of_first_row() const {
        return static_cast<const tIndex_entry&>(presenter->window()->get_row(0)->position).get_row_number();
    }

    static std::vector<ipointer<Row_number_job>>& posted() {
        static std::vector<ipointer<Row_number_job>> jobs;
        return jobs;
    }
    // The animation job that carries a posted check to the presenter, as the assistance's would.
    class Carrier : public User_assistance::Animation_job {
    public:
        Carrier() : Animation_job(false) {}
        void animate() override {}
    };
    static std::vector<std::unique_ptr<Carrier>>& carriers() {
        static std::vector<std::unique_ptr<Carrier>> all;
        return all;
    }
    static User_assistance::Animation_job& carrier_of(const Row_number_job& job) {
        for (const auto& c : carriers())
            if (c.get() == job.animation)
                return *c;
        ADD_FAILURE() << "a check the poster did not carry";
        carriers().push_back(std::make_unique<Carrier>());
        return *carriers().back();
    }
    static bool post(const ipointer<Row_number_job>& job) {
        posted().push_back(job);
        carriers().push_back(std::make_unique<Carrier>());
        job->animation = carriers().back().get();
        return true;
    }
};

// The change scan learns the activity shapes' members: their dates by symbol, their locations by
// property number; nothing without a data set or without the type.
TEST_F(Data_set_presenter, TheChangeScanIsToldTheActivityShapesDatesAndLocations) {
    make(fruit, 5);
    using D = P::Activity_shape_descriptor;
    D d;
    d.flags = 9;
    EXPECT_FALSE(P::read_activity_shape_descriptor(d, nullptr));
    EXPECT_FALSE(P::read_activity_shape_descriptor(d, set.get())) << "no \"ActivityShape\" type yet";
    EXPECT_EQ(d.flags, 9) << "an absent descriptor is left alone";
    qType* shape = qEngine_resources::instance().create_type(0x4048000D, "ActivityShape");
    ASSERT_NE(shape, nullptr);
    shape->add_property("Name", variant::vt_string);
    const int start_date = shape->add_property("StartDate");
    shape->add_operation("EndDate", "self.StartDate");
    const int start_loc = shape->add_property("StartLoc");
    ASSERT_TRUE(P::read_activity_shape_descriptor(d, set.get()));
    EXPECT_EQ(d.link_index, set->get_link_index());
    EXPECT_EQ(d.flags, 0);
    EXPECT_EQ(d.type_id, 0x4048000Du);
    EXPECT_EQ(d.start_date_symbol, start_date);
    EXPECT_EQ(d.end_date_symbol, -2) << "a member that is no property";
    EXPECT_EQ(d.start_loc_property, start_loc);
    EXPECT_EQ(d.end_loc_property, -1) << "a missing member";
    // A change scan runs with it.
    new_activity("apricot", 1);
    reconcile();
    EXPECT_NE(rows().find("apricot"), std::string::npos) << rows();
}

// After the rows followed an item change, the data set frees the sets its active one replaced that no
// reader holds any more.
TEST_F(Data_set_presenter, AnItemChangeLetsTheReplacedSetsNoReaderHoldsGo) {
    make(fruit, 5);
    set->set_master_set(std::make_shared<Data_set_index>());
    set->set_master_set(std::make_shared<Data_set_index>());
    ASSERT_EQ(set->get_inactive_count(), 2u) << "the shown rows' set and an unread one";
    new_activity("apricot", 1);
    reconcile();
    EXPECT_EQ(set->get_inactive_count(), 1u) << "the shown rows' set stays while the sheet reads it";
}

TEST_F(Row_numbers, TheNumberShownAfterPagingJumpingAndRefillingIsTheRowsAbsoluteNumber) {
    const std::uint32_t page_down = P::nav_page_down << 24, page_up = P::nav_page_up << 24,
                        last_row = P::nav_last_row << 24;
    struct Case {
        const char* what;
        std::function<void(P&)> step;
    };
    const std::vector<Case> cases = {
        {"Page Down", [&](P& p) { p.execute_navigation_command(page_down); }},
        {"three Page Downs",
         [&](P& p) {
             for (int i = 0; i < 3; ++i)
                 p.execute_navigation_command(page_down);
         }},
        {"Page Up after the last row",
         [&](P& p) {
             p.execute_navigation_command(last_row);
             p.execute_navigation_command(page_up);
         }},
        {"the last row", [&](P& p) { p.execute_navigation_command(last_row); }},
        {"a refill at the middle", [](P& p) { p.scroll_rows(1, 5000); }},
        {"a refill around an item chosen elsewhere", [this](P& p) { p.select_item(find("A033")); }},
    };
    for (const bool by_animation : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (by_animation ? ", answer by the animator" : ", counted at once"));
            TearDown();
            SetUp();
            if (!by_animation)
                set_row_number_job_poster(nullptr);
            make_grouped();
            c.step(*presenter);
            complete_posted();
            ASSERT_GT(index_row_of_first_row(), shown_number_of_first_row()) << "rows are folded above";
            EXPECT_EQ(presenter->first_row_number(), shown_number_of_first_row());
            EXPECT_EQ(presenter->state().first_row_number, shown_number_of_first_row());
            EXPECT_EQ(presenter->running_row_number_jobs(), 0u);
        }
    }
}

TEST_F(Row_numbers, UpAndDownKeepTheNumberAndOnlyCommandsThatRefillCount) {
    make_grouped();
    const std::int32_t place = presenter->state().active_row;
    presenter->execute_navigation_command(P::nav_page_down << 24);
    complete_posted();
    const int after_page = presenter->first_row_number();
    ASSERT_EQ(after_page, shown_number_of_first_row());
    EXPECT_EQ(presenter->state().active_row, place) << "paging keeps the active row's place on the screen";
    // Down walks to the last row in view, then scrolls the window by one row.
    for (std::int32_t i = 0; i < 2 * presenter->row_count() && presenter->first_row_number() == after_page;
         ++i)
        presenter->execute_navigation_command(P::nav_down << 24);
    presenter->execute_navigation_command(P::nav_down << 24);
    EXPECT_TRUE(posted().empty()) << "a step of one row needs no count";
    EXPECT_EQ(presenter->first_row_number(), shown_number_of_first_row());
    EXPECT_GT(presenter->first_row_number(), after_page);
}

TEST_F(Row_numbers, WithoutANumberingColumnNothingIsCounted) {
    make_grouped(false);
    presenter->execute_navigation_command(P::nav_page_down << 24);
    presenter->execute_navigation_command(P::nav_last_row << 24);
    presenter->scroll_rows(1, 5000);
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(presenter->running_row_number_jobs(), 0u);
    EXPECT_EQ(presenter->get_row_number_check_mode(3, 0x101), P::row_numbers_none);
}

TEST_F(Row_numbers, AnItemChangeHasTheFirstRowCountedAgain) {
    make_grouped();
    posted().clear();
    new_activity("A000a", 1);
    reconcile();
    EXPECT_EQ(posted().size(), 1u);
    complete_posted();
    EXPECT_EQ(presenter->first_row_number(), shown_number_of_first_row());
}

TEST_F(Row_numbers, AnItemChangeCountsNothingWithoutANumberingColumn) {
    make_grouped(false);
    posted().clear();
    new_activity("A000a", 1);
    reconcile();
    EXPECT_TRUE(posted().empty());
}

TEST_F(Row_numbers, CheckModeFollowsTheRefreshCodeAndTheTree) {
    make_grouped();
    struct Case {
        bool tree;
        int kind;
        std::uint32_t code;
        int mode;
    };
    const Case cases[] = {
        {false, 3, 0x101, P::row_numbers_from_hint}, {false, 2, 0x101, P::row_numbers_none},
        {false, 3, 1, P::row_numbers_none},          {true, 3, 0x101, P::row_numbers_from_hint},
        {true, 2, 0x101, P::row_numbers_from_start}, {true, 3, 1, P::row_numbers_from_start},
    };
    for (const Case& c : cases) {
        Auto_collector_instructions code = *collector->get_auto_collector_code();
        code.set_tree(c.tree);
        collector->set_auto_code(code);
        EXPECT_EQ(presenter->get_row_number_check_mode(c.kind, c.code), c.mode)
            << "tree " << c.tree << ", kind " << c.kind << ", code " << c.code;
    }
}

TEST_F(Row_numbers, AnAnswerThatComesAfterTheWindowWasEmptiedChangesNothing) {
    make_grouped();
    presenter->execute_navigation_command(P::nav_page_down << 24);
    ASSERT_EQ(posted().size(), 1u);
    ipointer<Row_number_job> late = posted().front();
    posted().clear();
    presenter->clear_rows();
    const Spreadsheet_layout before(sheet->get_layout());

    late->job->wait_completed();
    Carrier stranger;
    presenter->animation_step(stranger);
    EXPECT_FALSE(late->is_done()) << "another animation's step is none of the check's";
    presenter->animation_step(carrier_of(*late.get()));
    EXPECT_TRUE(late->is_done());
    EXPECT_EQ(presenter->running_row_number_jobs(), 0u);
    EXPECT_EQ(presenter->row_count(), 0);
    EXPECT_EQ(Spreadsheet_layout(sheet->get_layout()).data(), before.data());
}

TEST_F(Row_numbers, AJobOfAPresenterThatWentEndsUnheard) {
    make_grouped();
    presenter->execute_navigation_command(P::nav_page_down << 24);
    ASSERT_EQ(posted().size(), 1u);
    ipointer<Row_number_job> orphan = posted().front();
    posted().clear();
    sheet->close_sheet();
    sheet = nullptr;
    EXPECT_EQ(orphan->actor, nullptr) << "nothing calls the presenter that went";
    EXPECT_EQ(orphan->entry.entry(), nullptr) << "nothing points into its rows";
    EXPECT_TRUE(orphan->job->is_cancelled());
}

TEST_F(Data_set_presenter, LoadedRowsWithoutTheirSensorRowsStopTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    make_numbered(100, 4);
    ASSERT_EQ(presenter->sensors()->count(), presenter->row_count());
    // A row of sensors that no loaded row has: every later edit of the window would bind a row's
    // sensors to another row's cells.
    presenter->sensors()->append_rows(1);
    EXPECT_DEATH(presenter->scroll_rows(0, 1350), "the loaded rows and their sensors rows differ");
#endif
}

// Where F3 puts the new row: right after the active row inside the window, the rows it pushes below
// the view dropped; after the window's last row (no room below) the window is made again around it;
// after the last whole row of a window cut at the bottom the rows scroll up so that it shows whole.
TEST_F(Data_set_presenter, F3PutsTheNewRowAfterTheActiveOneAndKeepsItInView) {
    struct Case {
        const char* name;
        int half_rows; // the view's height in half rows
        int active;
        const char* rows; // after F3; [] the new row
    };
    const Case cases[] = {
        {"inside the window", 8, 1, "apple avocado [] banana"},
        {"after the window's last row", 8, 3, "avocado banana blueberry []"},
        {"after the last whole row", 9, 3, "apple avocado banana blueberry []"},
        {"after the first row", 8, 0, "apple [] avocado banana"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make(fruit, 4, true);
        presenter->set_layout(9000, c.half_rows * 225);
        presenter->refresh();
        presenter->select_cell(name_column, c.active, false, 0);
        EXPECT_FALSE(presenter->handle_key(P::key_f3));
        EXPECT_EQ(source->GetElementsNo(), 10) << presenter->last_error();
        EXPECT_EQ(rows(), c.rows);
        const Spreadsheet_layout l(sheet->get_layout());
        EXPECT_LE(l[Spreadsheet_layout::content_length] - l[Spreadsheet_layout::scroll_origin],
                  c.half_rows * 225 + 225)
            << "no row lies wholly below the view";
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
        EXPECT_TRUE(focus_on_active_row()) << "the new row is the focused one";
        // The change scan of the new item's making adds no second row.
        reconcile();
        EXPECT_EQ(rows(), c.rows);
        EXPECT_TRUE(focus_on_active_row()) << "the new row stays the focused one";
    }
}

// F3 on an empty sheet makes the first item, its row the active one; the insert command does the same.
TEST_F(Data_set_presenter, F3OnAnEmptySheetMakesTheFirstRowActive) {
    for (const bool key : {true, false}) {
        SCOPED_TRACE(key ? "the key" : "the insert command");
        TearDown();
        SetUp();
        make({}, 4, true);
        ASSERT_EQ(presenter->row_count(), 0);
        if (key)
            EXPECT_FALSE(presenter->handle_key(P::key_f3));
        else
            EXPECT_TRUE(presenter->insert_row(P::command_new_item)) << presenter->refusal();
        EXPECT_EQ(source->GetElementsNo(), 1) << presenter->last_error();
        EXPECT_EQ(rows(), "[]");
        EXPECT_EQ(presenter->sensors()->count(), 1);
        EXPECT_EQ(presenter->item_at(0), source->GetAt(0));
    }
}

// A tool's entry put after a group row with flag bit 0 lands after the group's shown rows, the rows
// folded under a closed group not counted; without the bit right under the row.
TEST_F(Data_set_presenter, AToolsEntryAfterARowsSubRowsSkipsTheFoldedOnes) {
    group_by = "self.Duration";
    make_numbered(9, 20); // groups by i % 7: 0 holds A000 and A007, 1 holds A001 and A008
    ASSERT_EQ(rows(), "[] A000 A007  A001 A008  A002  A003  A004  A005  A006");
    Data_set_manipulator m(thread, container.get(), 1);
    const auto put_after = [&](const char* name, std::int32_t row) {
        tIndex_entry after(false);
        after = presenter->window()->get_row(row)->position;
        tIndex_entry made(false);
        EXPECT_TRUE(m.insert_item_after(*set->get_active_set(), new_activity(name, 0), after, made))
            << m.get_last_error();
        return std::pair(after, made);
    };
    auto [open, kiwi] = put_after("kiwi", 3);
    EXPECT_EQ(presenter->insert_row_for_entry(kiwi, open, P::row_after_sub_rows), 1u);
    EXPECT_EQ(rows(), "[] A000 A007  A001 A008 kiwi  A002  A003  A004  A005  A006");
    ASSERT_TRUE(presenter->collapse_row(P::command_collapse_active));
    ASSERT_EQ(rows(), "[]  A001 A008 kiwi  A002  A003  A004  A005  A006");
    auto [closed, lime] = put_after("lime", 0);
    EXPECT_EQ(presenter->insert_row_for_entry(lime, closed, P::row_after_sub_rows), 1u);
    EXPECT_EQ(rows(), "[] lime  A001 A008 kiwi  A002  A003  A004  A005  A006");
}

// A tree of folders: "root" holds "a" (with "a1" and "a2") and "b"; the rows show the root's folders,
// whose own folders were never collected.
class Folder_rows : public Data_set_presenter {
public:
    void make_tree(int rows_in_view) {
        folder = qEngine_resources::instance().create_type(0x40400233, "Folder");
        name = folder->add_property("Name", variant::vt_string);
        kids = folder->add_collection("Kids", 0x40400233);
        root = qEngine_resources::instance().create_item(thread, folder);
        a = add(root, "a");
        add(a, "a1");
        add(a, "a2");
        add(root, "b");
        collector = new Auto_data_collector();
        set = new iData_set();
        collector->set_auto_code(Auto_collector_instructions(source_kind_recursive_tree));
        collector->set_source_tree(root, kids, true);
        collector->set_auto_expand_level(1);
        collector->attach_to_set(set.get());
        ASSERT_TRUE(collector->collect_data(thread, Collector_context()));
        container = std::make_unique<Tree_data_container>();
        info = container->register_auto_collector_container(0, folder, nullptr, folder, nullptr,
                                                            collector->get_monitored_fields());
        Column_definition column(1, vq_string("Name"), 3000, 0);
        column.add_expression_set(vq_string("self.Name"), 0, P::expression_source);
        preset.add_column(column);
        sheet = new iData_set_spreadsheet();
        open_presenter(rows_in_view);
    }
    qItem* add(qItem* parent, const char* text) {
        qItem* item = parent->get_collection(kids)->CreateNewElement(thread);
        item->set_property(thread, name, variant(text));
        return item;
    }
    // The worker's results handed over until the condition holds (or a generous time passed).
    template <class F> bool deliver_until(F&& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < end) {
            if (data_set_worker.process_main_thread_idle_actions() == 0)
                std::this_thread::yield();
        }
        return done();
    }
    qType* folder = nullptr;
    int name = -1, kids = -1;
    qItem* root = nullptr;
    qItem* a = nullptr;
};

// Opening a row whose children were never collected starts one job and shows no child row until the
// data comes; then the children come in under it. Closing takes exactly the deeper rows away; opening
// again shows them at once, without a job.
TEST_F(Folder_rows, ARowOpensWithItsChildrenFromTheWorkerAndClosesOverThem) {
    make_tree(6);
    presenter->select_cell(name_column, 0, false, 0);
    ASSERT_EQ(rows(), "[a] b");
    EXPECT_TRUE(presenter->expand_row(P::command_expand_active));
    EXPECT_EQ(presenter->subdata_jobs_started(), 1u);
    EXPECT_TRUE(deliver_until([&] { return presenter->row_count() == 4; })) << rows();
    EXPECT_EQ(rows(), "[a] a1 a2 b");
    EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());

    EXPECT_FALSE(presenter->expand_row(P::command_expand_active)) << "already open";
    EXPECT_TRUE(presenter->collapse_row(P::command_collapse_active));
    EXPECT_EQ(rows(), "[a] b") << "the following sibling stays";
    EXPECT_TRUE(presenter->expand_row(P::command_expand_given, 0));
    EXPECT_EQ(rows(), "[a] a1 a2 b") << "collected once: shown at once";
    EXPECT_EQ(presenter->subdata_jobs_started(), 1u);

    // The given row closes over the active one: the active row moves up onto it.
    presenter->select_cell(name_column, 2, false, 0);
    ASSERT_EQ(rows(), "a a1 [a2] b");
    EXPECT_TRUE(presenter->collapse_row(P::command_collapse_given, 0));
    EXPECT_EQ(rows(), "[a] b");
    EXPECT_EQ(presenter->item_at(presenter->active_row()), a);
}

// Closing the rows that end the window fills it from the entries after the closed subtree.
TEST_F(Folder_rows, ClosingTheWindowsLastRowsFillsItFromAfterTheSubtree) {
    make_tree(3);
    presenter->select_cell(name_column, 0, false, 0);
    ASSERT_TRUE(presenter->expand_row(P::command_expand_active));
    ASSERT_TRUE(deliver_until([&] { return presenter->row_count() == 3; })) << rows();
    ASSERT_EQ(rows(), "[a] a1 a2") << "b lies below the view";
    EXPECT_TRUE(presenter->collapse_row(P::command_collapse_given, 0));
    EXPECT_EQ(rows(), "[a] b");
    EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
}

// F4 on a closed row opens it first; the new sub-item's row comes directly under it and is active.
TEST_F(Folder_rows, ASubItemOfAClosedRowShowsDirectlyUnderItOnceItOpened) {
    struct Holder : Sheet_action_holder {
        qItem* item = nullptr;
        qItem* bound_item() override { return item; }
        bool bound_collection(std::vector<qItem*>&) override { return false; }
        std::string event_expression(const std::string&) override { return {}; }
    };
    make_tree(6);
    presenter->select_cell(name_column, 0, false, 0);
    ASSERT_TRUE(presenter->expand_row(P::command_expand_active));
    ASSERT_TRUE(deliver_until([&] { return presenter->row_count() == 4; })) << rows();
    ASSERT_TRUE(presenter->collapse_row(P::command_collapse_active));
    ASSERT_EQ(rows(), "[a] b");
    Holder holder;
    holder.item = a;
    ipointer<Holding_viewer> frame(new Holding_viewer());
    frame->parameters.action_on_f4 = "self.Kids.CreateNewElement(\"element.Name = \"\"new\"\"\")";
    frame->show(sheet.get());
    presenter->set_action_holder(&holder);
    EXPECT_FALSE(presenter->handle_key(P::key_f4));
    EXPECT_EQ(a->get_collection(kids)->GetElementsNo(), 3) << presenter->last_error();
    EXPECT_EQ(rows(), "a [new] a1 a2 b");
    EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
    presenter->set_action_holder(nullptr);
    Holding_viewer::hide(sheet.get());
}

// Down: the next row; on the window's last row the next entry is fetched and the rows move up, but
// not after Enter; at the data's end nothing moves and no row drops. Shift extends the selection only
// where the sheet takes several rows.
TEST_F(Data_set_presenter, DownFetchesTheNextEntryButNotAfterEnterAndStopsAtTheEnd) {
    struct Case {
        const char* name;
        int items;
        std::uint32_t word;
        bool multi;
        bool moved;
        const char* rows;
        std::size_t selected;
    };
    const Case cases[] = {
        {"Down on the last row", 9, 0x08000000u, true, true, "A001 A002 A003 [A004]", 1},
        {"Enter's move down on the last row", 9, 0x08002000u, true, false, "A000 A001 A002 [A003]", 1},
        {"Down at the data's end", 4, 0x08000000u, true, false, "A000 A001 A002 [A003]", 1},
        {"Shift+Down extends the selection", 9, 0x08000200u, true, true, "A001 A002 A003 [A004]", 2},
        {"Shift+Down where one row is taken", 9, 0x08000200u, false, true, "A001 A002 A003 [A004]", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_numbered(c.items, 4);
        sheet->set_selection_flags(c.multi ? iData_set_spreadsheet::selection_multi : 0);
        presenter->click_cell(name_column, 3, false);
        EXPECT_EQ(presenter->execute_navigation_command(c.word), c.moved);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(presenter->selected_items().size(), c.selected) << selected();
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
    }
}

// A change that asks its container for a follow-up move has the sheet make it once the change is
// shown: 0x200 down one row (fetching the next entry on the window's last row), 0x100 on to the next
// row of the active row's level after its subtree (the window made again around one past it), 0x400
// the active row opened and entered.
TEST_F(Data_set_presenter, AFollowUpMoveAskedWithAChangeMovesTheActiveRowOnceTheChangeShows) {
    struct Case {
        const char* name;
        std::uint32_t code;
        int from;            // the active row before
        const char* grouped; // the group expression, or null
        const char* active;  // the rows after, the active one in brackets
    };
    const Case cases[] = {
        {"down inside the window", 0x200, 1, nullptr, "A000 A001 [A002] A003"},
        {"down on the last row fetches the next entry", 0x200, 3, nullptr, "A001 A002 A003 [A004]"},
        {"the next sibling inside the window", 0x100, 1, nullptr, "A000 A001 [A002] A003"},
        {"the next sibling past the window", 0x100, 3, nullptr, "A001 A002 A003 [A004]"},
        // Group rows show no name: group 0, A000, A007, group 1.
        {"past the subtree of a group", 0x100, 0, "self.Duration", "A000 A007 []"},
        {"a closed group opens and is entered", 0x400, 0, "self.Duration", "[A000] A007 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        group_by = c.grouped ? c.grouped : "";
        make_numbered(9, 4);
        presenter->click_cell(name_column, c.from, false);
        if (c.code == 0x400)
            ASSERT_TRUE(presenter->collapse_row(P::command_collapse_active)) << rows();
        const std::string before = rows();
        info->request_follow_up(c.code);
        find("A008")->set_property(thread, any, variant(5L));
        reconcile();
        EXPECT_EQ(info->follow_up.load(), 0u) << "the scan took it";
        ASSERT_GE(presenter->active_row(), 0) << rows();
        EXPECT_EQ(rows(), c.active) << before;
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
        // Without a request the same change leaves the active row where it is.
        const std::int32_t active = presenter->active_row();
        find("A008")->set_property(thread, any, variant(6L));
        reconcile();
        EXPECT_EQ(presenter->active_row(), active);
    }
}

// A sheet that keeps its own selection copies its focused item alone; any other copies every
// selected row's item. Both refuse while the presentation turns the clipboard off.
TEST_F(Data_set_presenter, CopyTakesTheSelectionOrOnASheetWithItsOwnTheFocusedItemAlone) {
    struct Case {
        const char* name;
        std::uint32_t selection;
        const char* copied;
    };
    const Case cases[] = {
        {"the kernel's selection", iData_set_spreadsheet::selection_multi, "A000 A002"},
        {"a selection of its own",
         iData_set_spreadsheet::selection_multi | iData_set_spreadsheet::selection_own, "A002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_numbered(6, 4);
        presenter->click_cell(name_column, 0, false);
        presenter->click_cell(name_column, 2, true, P::click_add);
        sheet->set_selection_flags(c.selection);
        ASSERT_TRUE(presenter->copy());
        std::string copied;
        for (qItem* item : Clipboard_selection_tool::items())
            copied += (copied.empty() ? "" : " ") + item->getQString("Name").str();
        EXPECT_EQ(copied, c.copied);
        const int pastes = presenter->paste_counter();
        presenter->set_control_state(1);
        EXPECT_FALSE(presenter->paste()) << "a disabled sheet takes no paste";
        EXPECT_EQ(presenter->paste_counter(), pastes);
        presenter->set_control_state(-1);
        EXPECT_FALSE(presenter->paste()) << "the program's items need the sheet's paste destination";
        EXPECT_EQ(presenter->paste_counter(), pastes);
    }
}

// The fill copies what the focused row's cells show while it is loaded, and computes its cells when
// it was scrolled away; it writes the other selected rows only.
TEST_F(Data_set_presenter, FillTakesTheFocusedRowsCellsWhileLoadedElseComputesThem) {
    struct Case {
        const char* name;
        bool scrolled;
        const char* filled; // A000's name after the fill
    };
    const Case cases[] = {
        {"loaded: the cell as shown", false, "shown"},
        {"scrolled away: computed", true, "A001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        make_numbered(12, 4);
        presenter->click_cell(name_column, 0, false);
        presenter->click_cell(name_column, 1, true, P::click_add);
        // What the cell shows differs from what the item holds until its sensor is read again.
        presenter->put_cell_value(name_column, 1, variant("shown"));
        presenter->set_fill_columns(name_column, name_column);
        if (c.scrolled) {
            presenter->scroll_rows(0, 6 * 450);
            ASSERT_EQ(rows().find("A001"), std::string::npos) << rows();
        }
        EXPECT_EQ(presenter->fill_selected_rows(), 1);
        qCollection* all = activity->GetQAllItemCollection();
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(all->GetElementsNo()));
        for (int i = 0; i < all->GetElementsNo(); ++i)
            names.push_back(all->GetAt(i)->getQString("Name").str());
        EXPECT_NE(std::find(names.begin(), names.end(), c.filled), names.end()) << rows();
        EXPECT_NE(std::find(names.begin(), names.end(), "A001"), names.end())
            << "the focused row itself is not written";
    }
}

// The level the user gives reads as its leading whole number: a text without one opens to level 0;
// a cancelled prompt changes nothing.
TEST_F(Data_set_presenter, ExpandToLevelReadsTheUsersTextAndACancelChangesNothing) {
    struct Case {
        const char* name;
        bool given;
        const char* text;
        int answer;
        int rows;
    };
    const Case cases[] = {
        {"a level", true, "1", 1, 6},
        {"leading digits", true, "1 level", 1, 6},
        {"no digits: level 0", true, "many", 1, 3},
        {"cancelled", false, "0", 0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        group_by = "self.Duration";
        make({"a", "b", "c"}, 10); // group 0, a, group 1, b, group 2, c
        ASSERT_EQ(presenter->row_count(), 6);
        presenter->set_level_prompt([&](variant& level) {
            level = variant(c.text);
            return c.given;
        });
        EXPECT_EQ(presenter->expand_whole_tree_to_level(), c.answer);
        EXPECT_EQ(presenter->row_count(), c.rows) << rows();
        presenter->set_level_prompt({});
    }
}

// A row's shown parent: the first shallower entry before it; the top rows have none.
TEST_F(Data_set_presenter, TheVisibleParentOfARowIsItsGroupAndATopRowHasNone) {
    group_by = "self.Duration";
    make({"a", "b"}, 10); // group 0, a, group 1, b
    ASSERT_EQ(presenter->row_count(), 4);
    tIndex_entry parent(false);
    ASSERT_TRUE(presenter->find_visible_parent(presenter->window()->get_row(3)->position, parent));
    EXPECT_EQ(parent.entry(), presenter->window()->get_row(2)->position.entry());
    EXPECT_FALSE(presenter->find_visible_parent(presenter->window()->get_row(2)->position, parent));
    EXPECT_EQ(parent.entry(), nullptr);
}

// The chart's selector activates an entry's row: selected alone, in the column of the sheet's
// drawing; an entry not loaded, or a sheet without a viewer, changes nothing.
TEST_F(Data_set_presenter, ActivatingAnEntrysRowSelectsItAloneInTheDrawingsColumn) {
    struct Viewer : h_target, Spreadsheet_table_interface {
        void on_clear_selection() override {}
        std::int32_t on_columns_changed() override { return 0; }
        std::int32_t get_active_graphics_column(int) override { return 2; }
    };
    make_numbered(9, 4);
    tIndex_entry row3(false);
    row3 = presenter->window()->get_row(3)->position;
    EXPECT_EQ(presenter->activate_row_of_entry(row3), 0) << "no viewer";
    // The viewer is the sheet's selection container from the start, as the table is.
    ipointer<Viewer> viewer(new Viewer());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, viewer.get());
    presenter->click_cell(name_column, 0, false);
    presenter->click_cell(name_column, 1, true, P::click_add);
    EXPECT_EQ(presenter->activate_row_of_entry(tIndex_entry(false)), 0);
    EXPECT_EQ(presenter->activate_row_of_entry(row3), 1);
    EXPECT_EQ(presenter->active_row(), 3);
    EXPECT_EQ(presenter->state().active_column, 2);
    EXPECT_EQ(selected(), "A003");
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
}

// A printout measures the sheet's height as the grid cell does: it begins paging, then shows page after
// page while the record says neither that the data end in the page nor that none follows; the heights
// add up to the rows' whole length, and the loop ends also where the last page is exactly full.
TEST_F(Data_set_presenter, PagesFollowTheWindowsLastRowUntilTheDataEndOrNoPageFollows) {
    struct Case {
        const char* name;
        int items;
        std::int32_t room;
        const char* first_page; // the rows after the first show_next_page
        int pages;              // show_next_page calls until the loop stops
        std::int32_t height;    // the summed row positions
    };
    const Case cases[] = {
        {"the data end inside the second page", 10, 1800, "[A004] A005 A006 A007", 2, 4500},
        {"the last page is exactly full", 8, 1800, "[A004] A005 A006 A007", 2, 3600},
        {"a row cut at the page's end goes on in the next", 10, 2000, "[A004] A005 A006 A007 A008", 2, 4500},
        {"one page holds everything", 3, 1800, "[A000] A001 A002", 0, 1350},
        {"an empty sheet", 0, 1800, "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh_pages(c.items, c.room));
        P::Paging_record record;
        presenter->begin_paging(record);
        std::int32_t height = record.position_after;
        std::string first_page = rows();
        int pages = 0;
        while (!record.data_ends && !record.no_further_page && pages < 20) {
            record = P::Paging_record{};
            record.right = 9000;
            record.bottom = c.room;
            const std::int32_t before = presenter->get_view_row_position();
            presenter->show_next_page(record);
            EXPECT_EQ(record.position_before, before);
            if (pages == 0)
                first_page = rows();
            if (!record.no_further_page)
                height += record.position_after;
            else
                EXPECT_EQ(record.position_after, before) << "a window at the data's end stays";
            ++pages;
        }
        EXPECT_EQ(first_page, c.first_page) << "the next rows fill the page, the first one active";
        EXPECT_EQ(pages, c.pages) << "pagination ran away";
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
        EXPECT_EQ(sheet->get_rows_count(), presenter->row_count());
    }
}

// The grid cell counts a printout's pages as the presenter lays them out: the first page without its
// last row, then each following page from the row after the last one shown, a row cut at its end
// left to the next page, until the data end in a page or no page follows.
TEST_F(Data_set_presenter, FollowingPagesStartAfterThePageBeforeAndCountTheDataOnce) {
    struct Case {
        const char* name;
        int items;
        std::int32_t room;
        const char* second_page;
        int pages;
    };
    const Case cases[] = {
        {"a cut row goes to the next page", 10, 2000, "[A004] A005 A006 A007", 3},
        {"whole rows", 8, 1800, "[A003] A004 A005 A006", 3},
        {"an empty sheet", 0, 1800, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(fresh_pages(c.items, c.room));
        P::Paging_record record;
        presenter->drop_last_page_row(record);
        int pages = 1;
        std::string second_page;
        while (!record.data_ends && pages < 20) {
            record = P::Paging_record{};
            presenter->show_following_page(record);
            if (record.no_further_page)
                break;
            if (++pages == 2) {
                second_page = rows();
                EXPECT_EQ(record.position_after, 1800) << "four whole rows, none cut at either end";
                EXPECT_EQ(Spreadsheet_layout(sheet->get_layout())[Spreadsheet_layout::scroll_origin], 0)
                    << "the page starts with its first row whole";
            }
        }
        EXPECT_EQ(second_page, c.second_page);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(presenter->sensors()->count(), presenter->row_count());
    }
}

// Shift with the first or the last row extends the selection from the cell that was active, not from
// the origin of the range before; Shift with a row step keeps the origin.
TEST_F(Data_set_presenter, ShiftToTheFirstOrLastRowSelectsFromThePreviousActiveCell) {
    struct Case {
        const char* what;
        std::uint32_t code;
        const char* selected;
        std::int32_t active_row;
    };
    const Case cases[] = {
        {"first row", P::nav_first_row, "A000 A001 A002 A003", 0},
        {"last row", P::nav_last_row, "A003 A004 A005", 5},
        {"a row down keeps the origin", P::nav_down, "A001 A002 A003 A004", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(fresh_pages(6, 6 * 450));
        presenter->click_cell(name_column, 1, false);
        presenter->extend_selection_to_cell(name_column, 3);
        ASSERT_EQ(selected(), "A001 A002 A003");
        presenter->execute_navigation_command(c.code << 24 | P::option_extend_selection);
        EXPECT_EQ(selected(), c.selected);
        EXPECT_EQ(presenter->active_row(), c.active_row);
    }
}

// Clearing the focus leaves the sheet without an active row; the keys move nothing until a row is
// chosen again. Clearing the selection takes the rows' marks and leaves the focus.
TEST_F(Data_set_presenter, WithoutAFocusedEntryTheKeysMoveNothing) {
    make_numbered(9, 4);
    presenter->click_cell(name_column, 1, false);
    presenter->execute_navigation_command(P::nav_down << 24 | P::option_extend_selection);
    ASSERT_EQ(presenter->selected_items().size(), 2u) << selected();
    presenter->clear_selection(std::uint8_t{1});
    EXPECT_EQ(rows(), "A000 A001 [A002] A003");
    EXPECT_TRUE(presenter->selected_items().empty()) << selected();

    presenter->clear_focus(0);
    EXPECT_EQ(presenter->active_row(), -1);
    EXPECT_EQ(sheet->get_selected_index_entry().entry(), nullptr);
    for (std::uint32_t code : {P::nav_down, P::nav_up, P::nav_first_row, P::nav_last_row, P::nav_page_down,
                               P::nav_next_column, P::nav_parent_row, P::nav_select_all}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(presenter->execute_navigation_command(code << 24));
        EXPECT_EQ(rows(), "A000 A001 A002 A003");
    }
    presenter->click_cell(name_column, 0, false);
    EXPECT_TRUE(presenter->execute_navigation_command(P::nav_down << 24));
    EXPECT_EQ(rows(), "A000 [A001] A002 A003");
}
