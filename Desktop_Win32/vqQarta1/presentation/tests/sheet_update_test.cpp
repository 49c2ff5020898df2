// The layout block's derived extents and scroll proportions, the update context's row bookkeeping and
// refresh choice, and the rings of loaded rows and cell sensors.
#include "presentation/Data_window.h"
#include "presentation/Row_page_ring.h"
#include "presentation/Sensors_matrix.h"
#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/Spreadsheet_table_interface.h"

#include "vqkernel/dataset/data_set.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"

#include "vqcore/update_request.h"

#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include <vector>

namespace {

using L = Spreadsheet_layout;

TEST(Spreadsheet_layout, ExtentsOfTheSixCasesNeverGoNegative) {
    struct Case {
        const char* name;
        std::int32_t scroll, content;
        std::int32_t before, visible, after, hidden;
    } cases[] = {
        // Room R = 1000 (client 1200, header 100, footer 100).
        {"scrolled past the end", 500, 300, 0, 0, 1000, 0},
        {"all rows in the room", 100, 700, 0, 600, 400, 0},
        {"all rows, room before them", -200, 500, 200, 500, 300, 0},
        {"more rows than room", 100, 3000, 0, 1000, 0, 1900},
        {"more rows, starting inside the room", -300, 3000, 300, 700, 0, 2300},
        {"rows starting beyond the room", -1500, 3000, 1000, 0, 0, 3500},
    };
    for (const auto& c : cases) {
        L l;
        l[L::client_y] = 1200;
        l[L::header_size] = 100;
        l[L::footer_size] = 100;
        l[L::client_x] = 800;
        l[L::scroll_origin] = c.scroll;
        l[L::content_length] = c.content;
        l.compute_extents();
        EXPECT_EQ(l[L::room_y], 1000) << c.name;
        EXPECT_EQ(l[L::gap_before], c.before) << c.name;
        EXPECT_EQ(l[L::visible_length], c.visible) << c.name;
        EXPECT_EQ(l[L::gap_after], c.after) << c.name;
        EXPECT_EQ(l[L::hidden_length], c.hidden) << c.name;
    }
}

TEST(Spreadsheet_layout, FooterByPercentFloatingMarginAndTransposedRoom) {
    L l;
    l[L::client_y] = 2000;
    l[L::client_x] = 3000;
    l[L::footer_by_percent] = 1;
    l[L::footer_percent] = 2500;
    l[L::floating_right_margin] = 1;
    l[L::right_margin_position] = 2800;
    l[L::wanted_right_margin_width] = 500;
    l[L::frozen_width] = 100;
    l.compute_extents();
    EXPECT_EQ(l[L::footer_size], 500);
    EXPECT_EQ(l[L::right_margin_width], 200) << "the smaller of the room left and the wanted width";
    EXPECT_EQ(l[L::room_x], 2700);
    EXPECT_EQ(l[L::room_y], 1500);

    l[L::layout_kind] = 4;
    l[L::floating_right_margin] = 0;
    l.compute_extents();
    EXPECT_EQ(l[L::footer_size], 750) << "counted along x when transposed";
    EXPECT_EQ(l[L::room_x], 2250);
    EXPECT_EQ(l[L::room_y], 2000 - 200 - 100);
}

TEST(Spreadsheet_layout, ScrollProportions) {
    struct Case {
        std::int32_t first_entry, first_row, second_row, last_row, total;
        std::array<std::int32_t, 4> expected;
    } cases[] = {
        {5, 0, 0, 0, 0, {0, 0, 0, 10000}},
        {10, 20, 30, 40, 200, {500, 1000, 1500, 2000}},
        {10, 0, 30, 300, 200, {0, 0, 1500, 10000}},
        {1, 1, 1, 2, 3, {3333, 3333, 3333, 6666}},
    };
    for (const auto& c : cases) {
        L l;
        l[L::scroll_first_entry] = c.first_entry;
        l[L::scroll_first_row] = c.first_row;
        l[L::scroll_second_row] = c.second_row;
        l[L::scroll_last_row] = c.last_row;
        l[L::scroll_total] = c.total;
        l.compute_scroll_proportions();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(l.at(L::proportion_0 + i), c.expected[static_cast<std::size_t>(i)])
                << c.total << " " << i;
    }
}

TEST(Sheet_update_context, RefreshStepsAreChosenInOrder) {
    using C = Sheet_update_context;
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t kind, row_delta, column_delta, band_byte, selection_changed, band_2;
        std::uint32_t steps;
    } cases[] = {
        {"no refresh wins", C::flag_no_refresh | C::flag_repaint_all, 2, 10, 0, 1, 1, 1, 0},
        {"whole sheet", C::flag_repaint_all, 2, 10, 0, 0, 1, 1, C::step_whole_sheet},
        {"rows scrolled", 0, 2, 10, 0, 0, 0, 0, C::step_scroll_rows},
        {"columns scrolled", 0, 2, 0, 10, 0, 0, 0, C::step_scroll_columns},
        {"rows scrolled, transposed", 0, 5, 10, 0, 0, 0, 0, C::step_scroll_columns},
        {"band asks for all", 0, 2, 10, 0, 1, 0, 0, C::step_whole_sheet},
        {"rows changed, no scroll", C::flag_rows_changed, 2, 0, 0, 0, 1, 1, C::step_whole_sheet},
        {"rows changed while scrolling", C::flag_rows_changed, 2, 10, 0, 0, 1, 0,
         C::step_scroll_rows | C::step_changed_rows},
        {"selection and one cell", 0, 2, 0, 0, 0, 1, 1, C::step_changed_rows | C::step_cell_range},
        {"nothing", 0, 2, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        L l;
        l[L::layout_kind] = c.kind;
        l[L::row_scroll_delta] = c.row_delta;
        l[L::column_scroll_delta] = c.column_delta;
        l.at(L::band + 4) = c.band_byte;
        l[L::selection_changed] = c.selection_changed;
        if (c.band_2)
            l.set_band_2_cell(1, 1);
        EXPECT_EQ(C::choose_refresh_steps(c.flags, l), c.steps) << c.name;
    }
}

class Recording_frame : public User_assistance_interface {
public:
    long update_content(long, Update_content_commands* commands) override {
        ++updates;
        last_had_refresh = commands && commands->has_command(Sheet_update_context::code_refresh_table);
        return 1;
    }
    int updates = 0;
    bool last_had_refresh = false;
};

class Frame_hooks : public Sheet_presenter_hooks {
public:
    User_assistance_interface* get_frame() override { return &frame; }
    User_assistance_interface* get_update_target() override { return &target; }
    void get_scroll_info(Sheet_update_context& context) override { context.layout[L::scroll_total] = 0; }
    Column_preset_definition* get_column_preset() override { return with_preset ? &preset : nullptr; }
    std::int32_t get_active_cell_descriptor(std::int32_t column, std::int32_t row) override {
        asked.push_back({column, row});
        return 1000 + column * 100 + row;
    }
    std::int32_t compute_window_state() override { return 77; }
    Recording_frame frame;
    Recording_frame target;
    Column_preset_definition preset;
    bool with_preset = true;
    std::vector<std::pair<std::int32_t, std::int32_t>> asked;
};

class Update_context_test : public ::testing::Test {
public:
    void SetUp() override {
        sheet = new iData_set_spreadsheet();
        window = new tIndex_data_window();
        matrix = new Sensors_matrix(nullptr);
        for (int i = 0; i < 10; ++i) {
            window->append_row();
            matrix->append_rows(1);
        }
    }
    void TearDown() override {
        auto* list = thread_update_requests();
        list->take(&hooks.frame);
        list->take(&hooks.target);
    }

    ipointer<iData_set_spreadsheet> sheet;
    ipointer<tIndex_data_window> window;
    ipointer<Sensors_matrix> matrix;
    Frame_hooks hooks;
};

TEST_F(Update_context_test, AddedRowsMakeTheirActiveRowAndTheLayoutGoesBack) {
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        for (int i = 0; i < 3; ++i) {
            window->append_row();
            matrix->append_rows(1);
        }
        context.rows_appended = 3;
        context.added_active_row = 2;
        context.synchronize();
        EXPECT_EQ(context.layout[L::active_row], 11);
    }
    EXPECT_EQ(sheet->get_layout()[L::active_row], 11) << "written back";
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.rows_prepended = 3;
        context.added_active_row = 1;
        context.synchronize();
        EXPECT_EQ(context.layout[L::active_row], 2);
    }
}

TEST_F(Update_context_test, DroppedRowsLeaveWindowAndMatrixAndAnActiveRowOutsideClearsTheSelection) {
    Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                 Sheet_update_context::flag_selection_follows_focus);
    context.rows_dropped_at_start = 2;
    context.rows_dropped_at_end = 3;
    context.set_active_row(20, true);
    context.synchronize();
    EXPECT_EQ(window->count(), 5);
    EXPECT_EQ(matrix->count(), 5);
    EXPECT_EQ(context.layout[L::active_row], L::active_row_outside);
    Update_request_list* list = thread_update_requests();
    auto pending = list->take(&hooks.target);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->has_command(Sheet_update_context::code_active_item));
}

TEST_F(Update_context_test, ScrollingRefreshesAtOnceAndRowsWaitForIdle) {
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.layout[L::row_scroll_delta] = 450;
        context.synchronize();
        EXPECT_TRUE(context.refreshed_at_once);
        EXPECT_EQ(hooks.frame.updates, 1);
        EXPECT_TRUE(hooks.frame.last_had_refresh);
    }
    EXPECT_EQ(sheet->get_layout()[L::row_scroll_delta], 0) << "cleared after the refresh";
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                     Sheet_update_context::flag_repaint_all);
        context.layout.set_band_2_cell(2, 3);
        context.synchronize();
        EXPECT_EQ(context.chosen_steps, Sheet_update_context::step_whole_sheet);
        EXPECT_FALSE(context.refreshed_at_once);
        EXPECT_EQ(hooks.frame.updates, 1) << "waits for the idle pass";
        auto pending = thread_update_requests()->take(&hooks.frame);
        ASSERT_NE(pending, nullptr);
        EXPECT_EQ(pending->command_count(), 1);
    }
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                     Sheet_update_context::flag_nothing);
        context.rows_dropped_at_end = 5;
        context.synchronize();
        EXPECT_EQ(window->count(), 10) << "flag 0x80000000 only ends the context";
    }
}

// The refresh goes to the window that frames the table showing the sheet, which the context finds
// through the sheet's viewer; a sheet without a viewer, or whose viewer nothing frames, refreshes the
// presenter's own frame.
TEST_F(Update_context_test, TheRefreshGoesToTheHolderOfTheSheetsViewer) {
    struct Holder : Spreadsheet_holder {
        long update_content(long, Update_content_commands* commands) override {
            ++updates;
            refreshed = commands && commands->has_command(Sheet_update_context::code_refresh_table);
            return 1;
        }
        int updates = 0;
        bool refreshed = false;
    };
    struct Viewer : h_target, Spreadsheet_table_interface {
        void on_clear_selection() override {}
        std::int32_t on_columns_changed() override { return 0; }
        Spreadsheet_holder* get_holder() override { return holder; }
        Spreadsheet_holder* holder = nullptr;
    };
    struct Case {
        const char* what;
        bool viewer, framed;
        int holder_updates, frame_updates;
    } const cases[] = {
        {"a framed viewer: its holder", true, true, 1, 0},
        {"a viewer nothing frames: the presenter's frame", true, false, 0, 1},
        {"no viewer: the presenter's frame", false, false, 0, 1},
    };
    for (const Case& c : cases) {
        Holder holder;
        ipointer<Viewer> viewer(new Viewer());
        viewer->holder = c.framed ? &holder : nullptr;
        sheet->set_slot(iData_set_spreadsheet::slot_viewer, c.viewer ? viewer.get() : nullptr);
        hooks.frame.updates = 0;
        {
            Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
            context.layout[L::row_scroll_delta] = 450;
            context.synchronize();
            EXPECT_TRUE(context.refreshed_at_once) << c.what;
        }
        EXPECT_EQ(holder.updates, c.holder_updates) << c.what;
        EXPECT_EQ(holder.refreshed, c.holder_updates == 1) << c.what;
        EXPECT_EQ(hooks.frame.updates, c.frame_updates) << c.what;
        sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
        thread_update_requests()->take(&holder);
    }
}

// A frame that plans its own refreshes chooses the steps, runs them and ends the refresh once the
// context has cleared its update band and written the layout back; the context then posts nothing.
TEST_F(Update_context_test, AFramesPlannerChoosesTheStepsAndEndsTheRefresh) {
    struct Planning_hooks : Frame_hooks {
        std::uint32_t get_refresh_steps(Sheet_update_context& context) override {
            calls.push_back("choose");
            chosen_from_delta = context.layout[L::row_scroll_delta];
            return answer;
        }
        void run_refresh_steps(Sheet_update_context&, std::uint32_t steps) override {
            calls.push_back("run " + std::to_string(steps));
        }
        bool post_refresh(Sheet_update_context& context, bool& at_once) override {
            calls.push_back("post");
            band_cleared =
                context.layout[L::row_scroll_delta] == 0 && sheet_of->get_layout()[L::row_scroll_delta] == 0;
            at_once = true;
            return true;
        }
        std::uint32_t answer = Sheet_update_context::step_cell_range;
        std::vector<std::string> calls;
        std::int32_t chosen_from_delta = 0;
        bool band_cleared = false;
        iData_set_spreadsheet* sheet_of = nullptr;
    } planning;
    planning.sheet_of = sheet.get();
    {
        Sheet_update_context context(&planning, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.layout[L::row_scroll_delta] = 450;
        context.synchronize();
        EXPECT_EQ(context.chosen_steps, Sheet_update_context::step_cell_range) << "the planner's choice";
        EXPECT_TRUE(context.refreshed_at_once);
    }
    EXPECT_EQ(planning.calls, (std::vector<std::string>{"choose", "run 8", "post"}));
    EXPECT_EQ(planning.chosen_from_delta, 450);
    EXPECT_TRUE(planning.band_cleared) << "the refresh ends after the band is cleared and written back";
    EXPECT_EQ(planning.frame.updates, 0) << "the context handed nothing over itself";
    EXPECT_FALSE(thread_update_requests()->take(&planning.frame));

    // No step due: nothing runs and nothing ends.
    planning.calls.clear();
    planning.answer = 0;
    {
        Sheet_update_context context(&planning, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.synchronize();
    }
    EXPECT_EQ(planning.calls, std::vector<std::string>{"choose"});
}

TEST_F(Update_context_test, WithoutAColumnPresetNothingIsPlannedAndTheStateIsClearedAsAfterARefresh) {
    hooks.with_preset = false;
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.layout[L::row_scroll_delta] = 450;
        context.layout[L::selection_changed] = 1;
        context.layout.at(L::refresh_word_0) = 5;
        context.layout.set_band_2_cell(1, 2);
        context.synchronize();
        EXPECT_EQ(context.chosen_steps, 0u);
    }
    EXPECT_EQ(hooks.frame.updates, 0);
    EXPECT_EQ(thread_update_requests()->find(&hooks.frame), nullptr) << "nothing posted";
    const auto& written = sheet->get_layout();
    EXPECT_EQ(written[L::row_scroll_delta], 0);
    EXPECT_EQ(written[L::selection_changed], 0);
    EXPECT_EQ(written[L::refresh_word_0], 0);
    EXPECT_EQ(written[L::band_2], 0);
}

// The active cell's descriptor is asked for only while the cell lies inside the columns of the
// matrix's sensor class and the window's rows; each context asks at most twice (follow-focus and move).
TEST_F(Update_context_test, TheActiveCellDescriptorIsAskedForInsideColumnsAndRowsOnly) {
    iSensor_class* sensor_class = create_sensor_class("[Sheet_update_descriptor]", nullptr, 2);
    Sensor_class_builder builder;
    builder.start(sensor_class);
    builder.add_sensor(nullptr, 0, 0, 0, "A");
    builder.add_sensor(nullptr, 0, 0, 0, "B");
    builder.finish();
    matrix->set_sensor_class(sensor_class);
    struct Case {
        const char* name;
        std::uint32_t flags;
        std::int32_t column, row;
        std::size_t asked;
    } cases[] = {
        {"follows focus and moved", Sheet_update_context::flag_selection_follows_focus, 1, 3, 2},
        {"moved only", 0, 1, 3, 1},
        {"a column past the sensor class", Sheet_update_context::flag_selection_follows_focus, 2, 3, 0},
        {"a negative column", 0, -1, 3, 0},
        {"a row outside the window", Sheet_update_context::flag_selection_follows_focus, 1, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hooks.asked.clear();
        sheet->get_layout()[L::active_row] = c.row;
        sheet->get_layout()[L::active_column] = c.column;
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, c.flags);
        EXPECT_EQ(context.presenter_state, 77) << "taken from the presenter at construction";
        context.set_active_row(c.row, true);
        context.synchronize();
        EXPECT_EQ(hooks.asked.size(), c.asked);
        for (const auto& [column, row] : hooks.asked) {
            EXPECT_EQ(column, c.column);
            EXPECT_EQ(row, c.row);
        }
        if (c.asked) {
            EXPECT_EQ(context.layout[L::active_cell_descriptor], 1000 + c.column * 100 + c.row);
        }
    }
    matrix->set_sensor_class(nullptr);
}

// The switch is the sheet's viewer's, its selection container.
TEST_F(Update_context_test, TheSelectionRefreshSwitchIsOffOnlyForAWholeRepaintOfTheSelection) {
    struct Viewer : h_target, Spreadsheet_table_interface {
        void on_clear_selection() override {}
        std::int32_t on_columns_changed() override { return 0; }
        void set_refresh_enabled(bool on) override { selection_refresh.push_back(on); }
        std::vector<bool> selection_refresh;
    };
    ipointer<Viewer> viewer(new Viewer());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, viewer.get());
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                     Sheet_update_context::flag_selection_refresh_off);
        context.layout.set_band_2_cell(0, 0);
        context.synchronize();
        EXPECT_EQ(context.chosen_steps, Sheet_update_context::step_whole_sheet) << "0x20 sets 0x4";
    }
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        context.synchronize();
    }
    EXPECT_EQ(viewer->selection_refresh, (std::vector<bool>{false, true}));
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
}

TEST_F(Update_context_test, RowsInsertedInsideGrowTheChangedRangeWhenTheyAdjoinIt) {
    Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                 Sheet_update_context::flag_no_refresh);
    context.next_insertion_point = 4;
    struct Step {
        std::int32_t offset, first, last, next_point, next_length;
    } steps[] = {
        {4, 4, 4, 5, 450}, // starts the range, at the expected point
        {5, 4, 5, 6, 900}, // after its end
        {3, 3, 5, 6, 900}, // before its start
        {8, 3, 5, 6, 900}, // apart: the range stays
    };
    for (const Step& s : steps) {
        context.note_row_inserted(s.offset, 450);
        EXPECT_EQ(context.changed_first, s.first) << s.offset;
        EXPECT_EQ(context.changed_last, s.last) << s.offset;
        EXPECT_EQ(context.next_insertion_point, s.next_point) << s.offset;
        EXPECT_EQ(context.next_insertion_length, s.next_length) << s.offset;
    }
    EXPECT_EQ(context.rows_inserted_inside, 4);
    EXPECT_EQ(context.inserted_rows_length, 1800);
    EXPECT_EQ(context.rows_out_of_view(), 14);
    context.synchronize();
    EXPECT_TRUE(context.flags & Sheet_update_context::flag_rows_changed);
}

// The context is a profiled section of the calling thread from construction to its end, and ends
// alike when an exception unwinds the operation.
TEST_F(Update_context_test, TheContextIsAProfiledSectionUntilItEnds) {
    const std::uint16_t me = thread_heap()->thread_index;
    const std::int32_t before = Process_point::in_section(me);
    {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        EXPECT_EQ(Process_point::in_section(me), Process_point::redirection(me)[32]);
        context.synchronize();
        EXPECT_EQ(Process_point::in_section(me), before);
    }
    try {
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr, 0);
        throw std::runtime_error("operation failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(Process_point::in_section(me), before);
}

// A row made active is announced to the update target when its record names a repository item that
// can take the focus.
TEST(Sheet_announce, TheActiveRowIsAnnouncedForRepositoryItemsThatCanTakeTheFocus) {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    auto& engine = qEngine_resources::instance();
    qType* repository_type = engine.create_type(0x40C80901, "Annuncio_repository", 61);
    qType* script_type = engine.create_type(0x40CC0901, "Annuncio_script", 61);
    ASSERT_NE(repository_type, nullptr);
    ASSERT_NE(script_type, nullptr);
    struct Case {
        const char* name;
        qType* type;
        std::uint16_t flags;
        bool announced;
    } cases[] = {
        {"a repository item", repository_type, 0, true},
        {"a script item", script_type, 0, false},
        {"a row without an item to focus", repository_type, Tree_data_item::flag_group_own_value, false},
        {"a row of another kind without an item", repository_type, Tree_data_item::flag_shown_override_4000,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qItem* item = engine.create_item(thread, c.type, 0, 61);
        Data_set_index index;
        Tree_data_item record;
        record.item = item->get_handle();
        record.flags = c.flags;
        index.insert_row(0, record);
        ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
        ipointer<tIndex_data_window> window(new tIndex_data_window());
        tIndex_entry entry;
        index.attach_position_at_row(0, entry);
        window->append_row(entry);
        Frame_hooks hooks;
        {
            Sheet_update_context context(&hooks, sheet.get(), nullptr, window.get(), nullptr,
                                         Sheet_update_context::flag_selection_follows_focus);
            context.set_active_row(0, true);
            context.synchronize();
        }
        auto pending = thread_update_requests()->take(&hooks.target);
        EXPECT_EQ(pending != nullptr && pending->has_command(Sheet_update_context::code_active_item),
                  c.announced);
        thread_update_requests()->take(&hooks.frame);
        focus_activator.reset();
    }
    engine.unload(61);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

// Rows that come into the window (appended, prepended or inserted inside) take the display icon of
// their repository item: what its type's icon pattern answers. Script items, a collector's groups and
// types without a pattern keep the icon they had; an unfilled row is read through its own record.
TEST(Sheet_row_icons, RowsThatComeInTakeTheirRepositoryItemsDisplayIcon) {
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2);
    Qarta_server::set_current_calling_thread(thread);
    auto& engine = qEngine_resources::instance();
    qType* patterned = engine.create_type(0x40C80911, "Icona_repository", 62);
    qType* plain = engine.create_type(0x40C80912, "Icona_semplice", 62);
    qType* script = engine.create_type(0x40CC0913, "Icona_script", 62);
    ASSERT_NE(patterned, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(script, nullptr);
    const int code = patterned->add_property("Codice", variant::vt_long);
    patterned->add_operation(qItem::display_icon_operation, "self.Codice + 100");
    script->add_operation(qItem::display_icon_operation, "7");
    auto item_of = [&](qType* type, long number) {
        qItem* item = engine.create_item(thread, type, 0, 62);
        if (type == patterned)
            item->set_property(thread, code, variant(number));
        return item;
    };
    enum How { appended, prepended, inserted, unfilled };
    struct Case {
        const char* name;
        How how;
        qType* type;
        std::uint8_t row_kind;
        std::int32_t icon; // the row starts with icon -1
    } cases[] = {
        {"an appended repository item", appended, patterned, Tree_data_item::row_kind_item, 105},
        {"a prepended repository item", prepended, patterned, Tree_data_item::row_kind_item, 105},
        {"a repository item inserted inside", inserted, patterned, Tree_data_item::row_kind_item, 105},
        {"an unfilled row holding an item", unfilled, patterned, Tree_data_item::row_kind_item, 105},
        {"a type without a pattern", appended, plain, Tree_data_item::row_kind_item, 0},
        {"a script item", appended, script, Tree_data_item::row_kind_item, -1},
        {"a collector's group", appended, patterned, Tree_data_item::row_kind_group, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data_set_index index;
        for (int i = 0; i < 3; ++i) {
            Tree_data_item record;
            record.item = item_of(c.type, 5)->get_handle();
            record.row_kind = c.row_kind;
            index.insert_row(i, record);
        }
        ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
        ipointer<tIndex_data_window> window(new tIndex_data_window());
        for (int i = 0; i < 2; ++i) {
            tIndex_entry entry;
            index.attach_position_at_row(i == 0 ? 0 : 2, entry);
            window->append_row(entry);
            window->get_row(i)->icon = -1;
        }
        Frame_hooks hooks;
        Sheet_update_context context(&hooks, sheet.get(), nullptr, window.get(), nullptr,
                                     Sheet_update_context::flag_no_refresh);
        Data_window_row* row = nullptr;
        tIndex_entry entry;
        index.attach_position_at_row(1, entry);
        switch (c.how) {
        case appended:
            row = &window->append_row();
            ++context.rows_appended;
            break;
        case prepended:
            row = &window->prepend_row();
            ++context.rows_prepended;
            break;
        case inserted:
            row = &window->insert_row(1);
            context.note_row_inserted(1, 450);
            break;
        case unfilled:
            row = &window->append_row();
            row->item = *index.at_row(1);
            ++context.rows_appended;
            break;
        }
        if (c.how != unfilled)
            row->fill(entry, *index.at_row(1));
        row->icon = -1;
        context.synchronize();
        EXPECT_EQ(row->icon, c.icon);
        for (std::int32_t i = 0; i < window->count(); ++i) {
            if (window->get_row(i) != row) {
                EXPECT_EQ(window->get_row(i)->icon, -1) << "row " << i << " stayed in the window";
            }
        }
        thread_update_requests()->take(&hooks.frame);
        thread_update_requests()->take(&hooks.target);
    }
    engine.unload(62);
    Qarta_server::set_current_calling_thread(nullptr);
    Qarta_server::instance().free_qthread(thread);
}

std::uint32_t g_tick = 0;
std::uint32_t test_tick() {
    return g_tick;
}

class Sheet_container : public Multiselection_container {
public:
    void on_clear_selection() override {}
};

class Selecting_hooks : public Frame_hooks {
public:
    Multiselection_container* get_selection_container() override { return &container; }
    Sheet_container container;
};

// A row made active is selected through the focus activator, whose activation falls due 500 ms later
// even when the tick count wraps in between.
TEST(Sheet_selection, TheActiveRowIsSelectedAndItsActivationIsDueAcrossTheWrap) {
    Data_set_index index;
    Tree_data_item record;
    record.level = 1;
    for (int i = 0; i < 3; ++i)
        index.insert_row(i, record);
    ipointer<iData_set_spreadsheet> sheet(new iData_set_spreadsheet());
    ipointer<tIndex_data_window> window(new tIndex_data_window());
    for (int i = 0; i < 3; ++i) {
        tIndex_entry entry;
        index.attach_position_at_row(i, entry);
        window->append_row(entry);
    }
    Selecting_hooks hooks;
    g_tick = 0xFFFFFF00u;
    focus_activator.set_tick_source(&test_tick);
    {
        Sheet_update_context context(&hooks, sheet.get(), nullptr, window.get(), nullptr,
                                     Sheet_update_context::flag_selection_follows_focus);
        context.set_active_row(1, true);
        context.synchronize();
        EXPECT_EQ(context.layout[L::active_row], 1);
    }
    EXPECT_TRUE(index.at_row(1)->flags & Tree_data_item::flag_selected);
    EXPECT_FALSE(index.at_row(0)->flags & Tree_data_item::flag_selected);
    EXPECT_EQ(focus_activator.focus_record().entry.entry(), index.at_row(1));
    EXPECT_EQ(focus_activator.activation_due(), 0xFFFFFF00u + 500u) << "wraps to 0xF4";
    EXPECT_EQ(sheet->get_selected_index_entry().entry(), index.at_row(1));
    {
        sheet->set_selection_flags(1);
        Sheet_update_context context(&hooks, sheet.get(), nullptr, window.get(), nullptr,
                                     Sheet_update_context::flag_selection_follows_focus);
        context.set_active_row(2, true);
        context.synchronize();
    }
    EXPECT_FALSE(index.at_row(2)->flags & Tree_data_item::flag_selected) << "a locked selection stays";
    focus_activator.set_tick_source(nullptr);
    focus_activator.reset();
    thread_update_requests()->take(&hooks.frame);
}

// A knob that wants the rows put inside the window taller, and hears of the rows taken out.
class Tall_rows_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t row_inserted(const tIndex_position&, std::int32_t, tIndex_data_window*, std::int32_t above,
                              std::int32_t) override {
        aboves.push_back(above);
        return wanted;
    }
    std::int32_t row_removed(const tIndex_position&, std::int32_t row, std::uint32_t flags) override {
        removed.push_back({row, static_cast<std::int32_t>(flags)});
        return 0;
    }
    std::int32_t wanted = 900;
    std::vector<std::int32_t> aboves;
    std::vector<std::pair<std::int32_t, std::int32_t>> removed;
};

// Six index entries, the first three loaded in rows 450 high, the cursor on row 1, room for 4000.
class Inside_rows_test : public ::testing::Test {
public:
    void SetUp() override { load(); }
    // A fresh sheet, window and index each time.
    void load() {
        window = new tIndex_data_window();
        matrix = new Sensors_matrix(nullptr);
        sheet = new iData_set_spreadsheet();
        index = std::make_unique<Data_set_index>();
        for (int i = 0; i < 6; ++i)
            index->insert_row(i, Tree_data_item{});
        for (int i = 0; i < 3; ++i) {
            Data_window_row& row = window->append_row(entry_at(i));
            row.height = 450;
            matrix->append_rows(1);
            sheet->set_data_cell_value(1, i + 1, variant(static_cast<long>(i)));
        }
        sheet->get_layout()[L::client_y] = 4000;
        sheet->get_layout()[L::content_length] = 1350;
        sheet->get_layout()[L::active_row] = 1;
    }
    tIndex_entry entry_at(int i) {
        tIndex_entry entry;
        index->attach_position_at_row(i, entry);
        return entry;
    }

    std::unique_ptr<Data_set_index> index;
    ipointer<iData_set_spreadsheet> sheet;
    ipointer<tIndex_data_window> window;
    ipointer<Sensors_matrix> matrix;
    Frame_hooks hooks;
};

TEST_F(Inside_rows_test, AnInsertedRowTakesItsHeightAndTheCursorKeepsItsEntry) {
    struct Case {
        const char* name;
        std::int32_t offset;
        std::int32_t fixed_height;
        std::uint16_t entry_height; // tenths
        bool hidden;
        bool with_knob;
        std::int32_t height;
        std::int32_t active_row; // row 1 before
    } cases[] = {
        {"a row without height of its own", 3, 0, 0, false, false, 450, 1},
        {"the entry's own height", 1, 0, 60, false, false, 600, 2},
        {"the presentation's fixed height", 0, 700, 60, false, false, 700, 2},
        {"a knob that wants more", 2, 0, 0, false, true, 900, 1},
        {"a hidden entry, whatever the knob wants", 2, 0, 60, true, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        ipointer<Tall_rows_knob> knob(new Tall_rows_knob());
        sheet->set_slot(iData_set_spreadsheet::slot_knob, c.with_knob ? knob.get() : nullptr);
        Tree_data_item* record = index->at_row(4);
        record->height = c.entry_height;
        record->flags = c.hidden ? Tree_data_item::flag_hidden : 0;
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                     Sheet_update_context::flag_no_refresh);
        context.layout[L::fixed_row_height] = c.fixed_height;
        context.layout[L::stop_loading] = 1;
        EXPECT_EQ(context.row_room(), 4000);
        EXPECT_EQ(context.length_before_row(c.offset), 450 * c.offset);
        EXPECT_EQ(context.insert_new_row(c.offset, entry_at(4)), c.height);
        EXPECT_EQ(context.layout[L::stop_loading], 0);
        EXPECT_EQ(context.length_before_row(c.offset + 1), 450 * c.offset + c.height)
            << "the kept length grows by the row put at its end";
        EXPECT_EQ(context.length_before_row(4), 1350 + c.height);
        ASSERT_EQ(window->count(), 4);
        EXPECT_EQ(matrix->count(), 4);
        EXPECT_EQ(window->get_row(c.offset)->position.entry(), record);
        EXPECT_EQ(window->get_row(c.offset)->height, c.height);
        EXPECT_EQ(record->height, c.height / 10);
        EXPECT_EQ(context.layout[L::content_length], 1350 + c.height);
        if (c.with_knob && !c.hidden)
            EXPECT_EQ(knob->aboves, std::vector<std::int32_t>{450 * c.offset});
        context.synchronize();
        EXPECT_EQ(context.layout[L::active_row], c.active_row);
        EXPECT_EQ(context.last_row, 3);
        sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
    }
}

TEST_F(Inside_rows_test, ARemovedRowLeavesWindowSensorsAndCellsAndTheCursorStaysOnARow) {
    struct Case {
        const char* name;
        std::int32_t active_row;
        std::int32_t offset;
        std::int32_t active_after;
        bool selection_changed;
    } cases[] = {
        {"the cursor's row: the next takes its place", 1, 1, 1, true},
        {"a row above the cursor", 2, 0, 1, false},
        {"a row below the cursor", 0, 1, 0, false},
        {"the last row with the cursor on it: the row before", 2, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        ipointer<Tall_rows_knob> knob(new Tall_rows_knob());
        sheet->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
        sheet->get_layout()[L::active_row] = c.active_row;
        const void* next = c.offset + 1 < 3 ? window->get_row(c.offset + 1)->position.entry() : nullptr;
        Sheet_update_context context(&hooks, sheet.get(), matrix.get(), window.get(), nullptr,
                                     Sheet_update_context::flag_no_refresh);
        EXPECT_EQ(context.length_before_row(3), 1350);
        context.remove_row(c.offset, true);
        EXPECT_EQ(context.length_before_row(3), 900) << "the kept length goes with the row";
        ASSERT_EQ(window->count(), 2);
        EXPECT_EQ(matrix->count(), 2);
        if (next)
            EXPECT_EQ(window->get_row(c.offset)->position.entry(), next);
        EXPECT_EQ(sheet->get_rows_count(), 2);
        EXPECT_EQ(sheet->get_data_cell_value(1, c.offset + 1).ToLong(), c.offset + 1 < 3 ? c.offset + 1 : 0);
        EXPECT_EQ(context.layout[L::content_length], 900);
        EXPECT_EQ(knob->removed, (std::vector<std::pair<std::int32_t, std::int32_t>>{{c.offset, 1}}));
        EXPECT_EQ(context.layout[L::selection_changed] != 0, c.selection_changed);
        EXPECT_EQ(context.shifted_active_row(), c.active_after);
        sheet->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
    }
}

TEST(Row_page_ring, LocatesAcrossPagesAndMovesItsStart) {
    const Row_page_ring<int> asked_for_none(32, 0, 0);
    EXPECT_EQ(asked_for_none.page_capacity(), 4) << "a capacity of 0 becomes 4";
    EXPECT_EQ(asked_for_none.flags(), 0);
    Row_page_ring<int> ring(32, 0, 4);
    EXPECT_EQ(ring.first_page(), -1);
    EXPECT_EQ(ring.count(), 0);
    for (int i = 0; i < 100; ++i)
        ring.push_back() = i;
    EXPECT_EQ(ring.page_count(), 4);
    // Pages in ring order: the page of row 0 first.
    int pages[4];
    for (int j = 0; j < 4; ++j)
        pages[j] = ring.page_index(j);
    ring.pop_front(30, [](int&) {});
    ring.pop_front(32, [](int&) {});
    EXPECT_EQ(ring.first_page(), pages[1]);
    EXPECT_EQ(ring.first_position(), 30);
    struct Case {
        int offset, page, slot; // page: in ring order from the pages before the pops
    } cases[] = {{0, 1, 30}, {1, 1, 31}, {2, 2, 0}, {34, 3, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ring.locate(c.offset).page, pages[c.page]) << c.offset;
        EXPECT_EQ(ring.locate(c.offset).slot, c.slot) << c.offset;
        EXPECT_EQ(ring.get_slot(c.offset), 62 + c.offset);
    }
    // Rows pushed at the back wrap into the pages the start left.
    for (int i = 100; i < 150; ++i)
        ring.push_back() = i;
    EXPECT_EQ(ring.page_count(), 4) << "no new page while room is left";
    EXPECT_EQ(ring.locate(66).page, pages[0]);
    ring.pop_front(5, [](int&) {});
    EXPECT_EQ(ring.first_page(), pages[2]);
    EXPECT_EQ(ring.first_position(), 3);
    for (int i = 0; i < ring.count(); ++i)
        ASSERT_EQ(ring.get_slot(i), 67 + i);
    std::vector<int> removed;
    ring.remove_at(10, 3, [&](int& v) { removed.push_back(v); });
    EXPECT_EQ(removed, (std::vector<int>{77, 78, 79}));
    // The rows behind moved down across the page ends; none is lost or held twice.
    const int left = ring.count();
    EXPECT_EQ(left, 80);
    for (int i = 0; i < left; ++i)
        ASSERT_EQ(ring.get_slot(i), i < 10 ? 67 + i : 70 + i) << i;
    ring.pop_back(ring.count(), [](int&) {});
    EXPECT_EQ(ring.first_page(), 0) << "emptied: the start is page 0, not -1";
}

TEST(Row_page_ring, RowsPushedInFrontKeepTheirOrderThroughGrowth) {
    Row_page_ring<int> ring(4, 0, 1);
    for (int i = 0; i < 3; ++i)
        ring.push_back() = i;
    for (int i = -1; i >= -9; --i)
        ring.push_front() = i;
    ASSERT_EQ(ring.count(), 12);
    for (int i = 0; i < ring.count(); ++i)
        EXPECT_EQ(ring.get_slot(i), i - 9) << i;
}

TEST(Row_page_ring, ARowOutsideTheWindowStopsTheCheckingBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are compiled away";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Row_page_ring<int> ring(4, 0, 1);
    for (int i = 0; i < 6; ++i)
        ring.push_back() = i;
    ring.pop_front(2, [](int&) {});
    // Slots past the last row still hold the rows that left: reading one would show a stale row.
    for (const int offset : {-1, 4, 6})
        EXPECT_DEATH(static_cast<void>(ring.get_slot(offset)), "a row outside the window") << offset;
#endif
}

TEST(Sensors_matrix, RowsAtTheEndsKeepTheirContainersStaleAndRowsInsideDropThem) {
    iSensor_class* sensor_class = create_sensor_class("[Sensor_matrix]", nullptr, 2);
    Sensor_class_builder builder;
    builder.start(sensor_class);
    builder.add_sensor(nullptr, 0, 0, 0, "Name");
    builder.add_sensor(nullptr, 0, 0, 0, "Code");
    builder.finish();
    ipointer<Sensors_matrix> matrix(new Sensors_matrix(nullptr));
    matrix->set_sensor_class(sensor_class);
    matrix->append_rows(4);
    std::vector<iSensors_container*> built;
    for (int i = 0; i < 4; ++i)
        built.push_back(matrix->get_row_sensors(i));
    ASSERT_NE(built[0], nullptr);
    matrix->set_value(0x10001, 0, variant(7));
    EXPECT_TRUE(built[0]->get_sensor(1)->has_value()) << "the column is the low 16 bits";
    EXPECT_EQ(built[0]->get_sensor(1)->value.GetLong(), 7);

    matrix->keep_row_container(3, true);
    matrix->pop_back(2);
    EXPECT_TRUE(built[2]->test_flag(iSensors_container::head_stale));
    EXPECT_FALSE(built[3]->test_flag(iSensors_container::head_stale)) << "a kept container is left alone";
    matrix->append_rows(2);
    EXPECT_EQ(matrix->get_row_sensors(2), built[2]) << "the slot's container comes back";
    EXPECT_FALSE(built[2]->test_flag(iSensors_container::head_stale));
    matrix->keep_row_container(3, false);

    matrix->remove_at(0, 1);
    EXPECT_EQ(matrix->count(), 3);
    EXPECT_EQ(matrix->get_row_sensors(0), built[1]) << "the rows behind move down with their containers";
}

} // namespace
