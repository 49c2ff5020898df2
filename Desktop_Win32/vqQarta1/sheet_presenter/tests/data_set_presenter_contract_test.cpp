// The presenter as the resolver makes it for a contract over the default repository's activities
// presentation: the factory, binding, and the refresh requests that choose the anchor.
#include "presenter_over_activities.h"

#include "presentation/Data_window.h"
#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/item_move_message.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/update_request.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;

class Presenter_contract : public Presenter_over_activities {
public:
    void SetUp() override {
        Presentation_fixture::SetUp();
        ASSERT_NO_FATAL_FAILURE(resolve_presenter());
    }
    void TearDown() override {
        release_presenter();
        Presentation_fixture::TearDown();
    }
    // The Code of the sheet's selected entry, "-" for none.
    std::string selected_code() {
        const auto* e = presenter->sheet()->get_selected_index_entry().get<Tree_data_item>();
        qItem* item = e ? qItem::from_handle(e->item) : nullptr;
        return item ? item->getQString("Code").str() : "-";
    }
    qItem* find(const char* code) {
        for (int i = 0; i < activities->GetElementsNo(); ++i)
            if (activities->GetAt(i)->getQString("Code").str() == code)
                return activities->GetAt(i);
        return nullptr;
    }
};

TEST_F(Presenter_contract, TheFactoryBindsTheSheetAndReusesItsPresenter) {
    ASSERT_NE(presenter, nullptr);
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    EXPECT_EQ(presenter->sheet(), sheet);
    EXPECT_EQ(sheet->get_presenter(), presenter);
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix), presenter->sensors());
    EXPECT_EQ(presenter->column_preset(), resolver->get_column_preset());
    ASSERT_NE(presenter->active_set(), nullptr);
    EXPECT_EQ(presenter->active_set()->size(), 20);

    ipointer<Sensors_matrix> matrix(presenter->sensors());
    EXPECT_EQ(create_data_set_spreadsheet_presenter(thread, sheet, contract.get()), presenter);
    EXPECT_NE(presenter->sensors(), matrix.get()) << "the sheet's presenter takes a new matrix";
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_sensors_matrix), presenter->sensors());
    EXPECT_EQ(create_data_set_spreadsheet_presenter(thread, nullptr, contract.get()), nullptr);
}

TEST_F(Presenter_contract, TheRefreshRequestChoosesTheAnchor) {
    struct Case {
        const char* name;
        std::uint32_t request;
        const char* select_code; // select item, by its handle
        const char* select_text;
        const char* selected;
        std::int32_t active_row;
    };
    const Case cases[] = {
        {"plain: the first entry", 0x001, nullptr, nullptr, "C00", 0},
        {"select nothing", 0x801, nullptr, nullptr, "-", -1},
        {"select an item", 0x401, "C12", nullptr, "C12", 0},
        {"an item not in the data set: the first entry", 0x401, "project", nullptr, "C00", 0},
        // Found on a row of the window, the entry keeps that row.
        {"select by text, in any case", 0x201, nullptr, "c07", "C07", 7},
        {"a text that matches nothing: the first entry", 0x201, nullptr, "zz", "C00", 0},
    };
    presenter->set_layout(9000, 8 * 450);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contract->request_refresh(c.request);
        if (c.select_code)
            contract->set_select_item(static_cast<std::int32_t>(std::string(c.select_code) == "project"
                                                                    ? project->get_handle()
                                                                    : find(c.select_code)->get_handle()));
        if (c.select_text)
            contract->set_select_text(vq_string(c.select_text));
        EXPECT_GT(presenter->refresh(), -1);
        EXPECT_EQ(selected_code(), c.selected);
        EXPECT_EQ(presenter->active_row(), c.active_row);
        EXPECT_EQ(presenter->row_count(), 8) << "the room holds eight rows";
    }
}

TEST_F(Presenter_contract, KeysAndSortTakeThePresentationsSwitches) {
    General_spreadsheet_presentation_settings* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    settings->add_expression_def_long(1, 0, General_spreadsheet_presentation_settings::setting_disable_f3);
    settings->add_expression_def_long(1, 0,
                                      General_spreadsheet_presentation_settings::setting_disable_delete);
    settings->add_expression_def_long(600, 0,
                                      General_spreadsheet_presentation_settings::setting_custom_row_height);
    presenter->bind_contract(contract.get());
    EXPECT_TRUE(presenter->switches().disable_f3);
    EXPECT_TRUE(presenter->switches().disable_delete);
    EXPECT_EQ(presenter->switches().custom_row_height, 600);
    presenter->set_layout(9000, 6 * 600);
    presenter->refresh();
    EXPECT_EQ(presenter->row_count(), 6) << "rows take the custom height";
}

// A sort collects the rows again, which frees the index the contract collected first: bound again,
// the sheet reads the sorted rows the data set holds now, and nothing old is kept.
TEST_F(Presenter_contract, BoundAgainAfterSortsTheSheetReadsTheRowsCollectedLast) {
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    iData_set* set = resolver->get_data_set();
    std::weak_ptr<Data_set_index> collected_first = set->share_active_set();
    for (int i = 0; i < 6; ++i) {
        ASSERT_TRUE(presenter->sort_by_column(1)) << i;
        presenter->bind_contract(contract.get());
        EXPECT_EQ(resolver->get_active_set(), set->get_active_set()) << i;
        EXPECT_EQ(resolver->get_active_set_so_far(), set->get_active_set()) << i;
        EXPECT_EQ(presenter->active_set(), set->get_active_set()) << i;
        EXPECT_EQ(set->get_inactive_count(), 0u) << i;
        contract->request_refresh(0x001);
        EXPECT_GT(presenter->refresh(), -1) << i;
        presenter->scroll_rows(0, 3 * 450);
        EXPECT_EQ(presenter->row_count(), 8) << i;
        EXPECT_EQ(presenter->active_set()->size(), 20) << i;
    }
    EXPECT_TRUE(collected_first.expired());
}

} // namespace

namespace {

// A holder whose control is bound to one item.
struct Bound_holder : Sheet_action_holder {
    explicit Bound_holder(qItem* item) : item(item) {}
    qItem* bound_item() override { return item; }
    bool bound_collection(std::vector<qItem*>&) override { return false; }
    std::string event_expression(const std::string&) override { return {}; }
    qItem* item;
};

// Counts the content updates the view is asked for.
struct Recording_view : User_assistance_interface {
    long update_content(long, Update_content_commands*) override { return 0; }
};

TEST_F(Presenter_contract, SortTellsTheToolsAndAsksTheViewOnce) {
    using namespace kernel::script;
    General_spreadsheet_presentation_settings* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    settings->set_execute_callback_after_sort(true);
    Recording_view view;
    contract->set_view_area(&view, 0, {0, 0, 100, 100});
    presenter->bind_contract(contract.get());
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();

    // The tools object: its type's fifth operation hears of every sort.
    std::vector<std::string> heard;
    Qarta_vm_commander vm;
    Name_space_builder b(vm.machine().ns());
    Script_type* tools_type = b.define_internal_type("SortToolsForTest");
    for (int i = 0; i < 4; ++i)
        b.ioperation(("Unused" + std::to_string(i)).c_str(), 0, 0x40001ul,
                     [](Script_machine&, Script_item&, Args) { return Value(); });
    b.ioperation("OnSorted", 6, 0x40001ul, [&heard, this](Script_machine&, Script_item&, Args a) {
        heard.push_back(to_text(a[1]) + "/" + std::to_string(to_long(a[4])) + "/" +
                        std::to_string(to_long(a[5])) +
                        (kernel::binding::argument_item(a, 3) == project ? "/bound" : "/-"));
        return Value();
    });
    for (const char* arg : {"p", "signature", "source", "bound", "column", "direction"})
        b.arg(arg, "variant", true);
    *vm.machine().global_slot("vorelTools") =
        Value::from_object(make_ref<Script_item>(Ref<Script_type>(tools_type)));

    Update_request_list* list = thread_update_requests();
    ASSERT_NE(list, nullptr);
    list->take(&view);
    ASSERT_TRUE(presenter->sort_by_column(1));
    // The tools hear of the item the sheet's holder is bound to.
    Bound_holder holder(project);
    presenter->set_action_holder(&holder);
    ASSERT_TRUE(presenter->sort_by_column(1));
    ASSERT_TRUE(presenter->sort_by_column(1));
    presenter->set_action_holder(nullptr);
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[0], "Activities/1/1/-");
    EXPECT_EQ(heard[1], "Activities/1/2/bound");
    EXPECT_EQ(heard[2], "Activities/1/0/bound") << "unsorted";
    std::unique_ptr<Update_content_commands> pending = list->take(&view);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->has_command(P::update_code_sorted));
    EXPECT_EQ(pending->command_count(), 1) << "three sorts before the view updates ask once";

    settings->set_execute_callback_after_sort(false);
    presenter->bind_contract(contract.get());
    ASSERT_TRUE(presenter->sort_by_column(1));
    EXPECT_EQ(heard.size(), 3u) << "a presentation that does not allow it calls nothing";
    list->take(&view);
    contract->set_view_area(nullptr, 0, {});
    *vm.machine().global_slot("vorelTools") = Value();
}

} // namespace

namespace {

std::string top_code(P* presenter) {
    qItem* item = presenter->item_at(0);
    return item ? item->getQString("Code").str() : "-";
}

TEST_F(Presenter_contract, TheTreePathBringsTheViewBackWhereItWas) {
    contract->request_refresh(request_refresh_tree_path);
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    ASSERT_EQ(top_code(presenter), "C00");

    presenter->scroll_rows(0, 5 * 450 + 100);
    ASSERT_EQ(top_code(presenter), "C05");
    presenter->unload_keeping_path();
    EXPECT_EQ(presenter->row_count(), 0);
    Tree_path_component* path = resolver->get_saved_tree_path();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->path().size(), 1u);
    EXPECT_EQ(path->path()[0].value, find("C05")->get_id_lo());
    EXPECT_EQ(path->remembered[0], 100) << "how far the view stood into its top row";

    presenter->refresh();
    EXPECT_EQ(top_code(presenter), "C05");
    EXPECT_EQ(selected_code(), "C05");
    EXPECT_EQ(presenter->scroll_origin(), 100);
    EXPECT_EQ(presenter->row_count(), 9) << "the room is filled below the restored row";

    // A path to an entry that is gone falls back to the first entry.
    path->path()[0].value = 999999;
    presenter->refresh();
    EXPECT_EQ(top_code(presenter), "C00");

    // At the very top the saved path is removed, so the next refresh starts at the top.
    presenter->remember_path();
    EXPECT_EQ(resolver->get_saved_tree_path(), nullptr);
}

} // namespace

namespace {

TEST_F(Presenter_contract, LayoutFromTheContractTakesMarginsOrientationAndRightMargin) {
    using L = Spreadsheet_layout;
    Column_preset_definition* preset = presenter->column_preset();
    ASSERT_NE(preset, nullptr);
    const int last = preset->get_columns_count() - 1;
    ASSERT_GT(last, 0);
    preset->set_right_margin_range(last, last);
    const std::int32_t right = preset->get_column(last)->get_width();
    // A footer margin stays with a presentation that draws a footer.
    resolver->get_general_settings()->add_expression_def_long(
        1, 0, General_spreadsheet_presentation_settings::setting_footer_graphics_height);
    contract->set_margins(600, 300, -1, -1);
    presenter->set_layout(9000, 450);
    presenter->refresh();
    ASSERT_EQ(presenter->row_count(), 1);
    struct Case {
        const char* name;
        std::int32_t orientation;
        bool floating;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {"rows down, fixed right margin", 2, false, 20000, 6000},
        {"rows down, floating right margin", 2, true, 20000, 6000},
        {"a floating margin leaves the columns their minimum", 2, true, right + 100, 6000},
        {"transposed: rows run across", 4, false, 6000, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contract->set_spreadsheet_orientation(c.orientation);
        resolver->get_general_settings()->set_floating_right_margin(c.floating);
        // The contract caches what it read; a fresh one reads the new settings.
        contract->state_flags().set(state_orientation_cached, false);
        contract->state_flags().set(state_floating_right_margin_cached, false);
        presenter->set_layout_from_contract(c.width, c.height);
        const Spreadsheet_layout l(presenter->sheet()->get_layout());
        EXPECT_EQ(l[L::layout_kind] & 0xFFFF, c.orientation);
        EXPECT_EQ(l[L::header_size], 600);
        EXPECT_EQ(l[L::footer_size], 300);
        EXPECT_EQ(l[L::wanted_right_margin_width], right);
        const std::int32_t rows_along = c.orientation == 4 ? c.width : c.height;
        EXPECT_EQ(presenter->row_room(), rows_along - 900);
        if (c.floating) {
            EXPECT_EQ(l[L::right_margin_position], std::max(c.width - right, 500));
        } else {
            EXPECT_EQ(l[L::right_margin_width], right);
        }
        EXPECT_GT(presenter->row_count(), 1) << "rows fill the new room";
        // The table gives the sheet a new room: the orientation stays.
        presenter->set_layout(c.width, c.height, 600, 300);
        EXPECT_EQ(Spreadsheet_layout(presenter->sheet()->get_layout())[L::layout_kind] & 0xFFFF,
                  c.orientation);
    }

    // A right-margin column that grows widens the margin with it.
    contract->set_spreadsheet_orientation(2);
    resolver->get_general_settings()->set_floating_right_margin(false);
    contract->state_flags().set(state_orientation_cached, false);
    contract->state_flags().set(state_floating_right_margin_cached, false);
    presenter->set_layout_from_contract(20000, 6000);
    presenter->set_column_width(last, right + 250);
    EXPECT_EQ(Spreadsheet_layout(presenter->sheet()->get_layout())[L::right_margin_width], right + 250);
}

} // namespace

// A knob that notes what the presenter tells it and asks for taller rows from a chosen code on.
class Recording_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t row_added_at_bottom(const tIndex_position& e, std::int32_t, std::int32_t) override {
        note("bottom");
        return height_of(e);
    }
    std::int32_t row_added_on_top(const tIndex_position& e, std::int32_t, std::int32_t) override {
        note("top");
        return height_of(e);
    }
    std::int32_t bottom_row_removed(const tIndex_position&) override {
        note("-bottom");
        return 0;
    }
    std::int32_t top_row_removed(const tIndex_position&) override {
        note("-top");
        return 0;
    }
    bool entry_selected(const tIndex_position&, std::int32_t extend) override {
        note(extend ? "select+" : "select");
        return false;
    }
    bool entry_marked(const tIndex_position&, std::int32_t extend) override {
        note(extend ? "select+" : "select");
        return false;
    }
    std::int32_t row_refreshed(const tIndex_position&, std::int32_t row, std::int32_t delta) override {
        note(("moved " + std::to_string(row) + " " + std::to_string(delta)).c_str());
        return 0;
    }
    void row_shifted(std::int32_t row, std::int32_t height) override {
        note(("height " + std::to_string(row) + " " + std::to_string(height)).c_str());
    }
    std::int32_t height_of(const tIndex_position& e) const {
        const auto* r = static_cast<const Tree_data_item*>(e.entry());
        qItem* item = r ? qItem::from_handle(r->item) : nullptr;
        return item && item->getQString("Code").str() == tall_code ? 1200 : 300;
    }
    void note(const char* what) { calls.emplace_back(what); }
    int count(const char* what) const { return static_cast<int>(std::count(calls.begin(), calls.end(), what)); }
    std::vector<std::string> calls;
    std::string tall_code;
};

TEST_F(Presenter_contract, TheSheetsKnobHearsOfRowsAndMayMakeThemTaller) {
    ipointer<Recording_knob> knob(new Recording_knob());
    knob->tall_code = "C01";
    resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, knob.get());
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    ASSERT_GE(presenter->row_count(), 2);
    // The knob's 300 is below the row's own 450; its 1200 for C01 counts.
    EXPECT_EQ(presenter->window()->get_row(0)->height, 450);
    EXPECT_EQ(presenter->window()->get_row(1)->height, 1200);
    EXPECT_EQ(knob->count("bottom"), presenter->row_count()) << "each row of the page was added at the bottom";
    EXPECT_EQ(knob->count("select"), 1);
    // Scrolling a few pages down and back: every row that comes or goes is reported once, so what
    // was added less what was removed is what the window gained.
    for (std::int32_t amount : {4 * 450, 4 * 450, -8 * 450}) {
        SCOPED_TRACE(amount);
        knob->calls.clear();
        const int before = presenter->row_count();
        presenter->scroll_rows(0, amount);
        EXPECT_GT(knob->count(amount > 0 ? "bottom" : "top"), 0);
        EXPECT_EQ(knob->count("top") + knob->count("bottom") - knob->count("-top") - knob->count("-bottom"),
                  presenter->row_count() - before);
        // A row added in front is told it stands its height above the rows placed before it.
        if (amount < 0) {
            EXPECT_EQ(knob->count("moved 0 -1200") + knob->count("moved 0 -450"), knob->count("top"));
        }
    }
    // A row's new height: the row itself, then each row below it moved by the difference.
    knob->calls.clear();
    const int rows = presenter->row_count();
    presenter->set_row_height_at(2, 900);
    ASSERT_FALSE(knob->calls.empty());
    EXPECT_EQ(knob->calls.front(), "height 2 900");
    EXPECT_EQ(knob->count("moved 3 450"), 1);
    EXPECT_EQ(knob->count(("moved " + std::to_string(rows - 1) + " 450").c_str()), 1);
    // A taller row header moves every loaded row down by the difference.
    knob->calls.clear();
    const int shown = presenter->row_count();
    presenter->set_row_header_size(presenter->sheet()->get_layout()[Spreadsheet_layout::header_size] + 300);
    EXPECT_EQ(knob->count("moved 0 300"), 1);
    EXPECT_EQ(knob->count(("moved " + std::to_string(shown - 1) + " 300").c_str()), 1);
    resolver->get_data_sheet()->set_slot(iData_set_spreadsheet::slot_knob, nullptr);
}

namespace {

// The item and second-item requests, their flags, the text request's found byte and a request the
// presenter does not know.
TEST_F(Presenter_contract, TheAnchorFollowsTheSecondItemAndTheSheetsSelection) {
    struct Case {
        const char* name;
        std::uint32_t request;
        const char* item;   // the select item
        const char* second; // the second select item
        bool with_second, fallback, clear_selection;
        const char* selected;
        const char* top; // the first loaded row
    };
    const Case cases[] = {
        {"the second item is selected, the rows fill from the first", 0x401, "C04", "C09", true, false, false,
         "C09", "C04"},
        {"the second item is not listed: the first one", 0x401, "C04", nullptr, true, false, false, "C04",
         "C04"},
        {"an unlisted item falls back to the sheet's selection", 0x401, nullptr, nullptr, false, true, false,
         "C06", "C06"},
        {"without one, the first entry", 0x401, nullptr, nullptr, false, false, false, "C00", "C00"},
        {"nothing selected: the second item's row", 0x401, nullptr, "C11", false, false, true, "C11", "C11"},
        {"a request it does not know selects nothing", 0x301, nullptr, nullptr, false, false, false, "-",
         "C06"},
    };
    presenter->set_layout(9000, 8 * 450);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The sheet's selection before: C06 at the top.
        presenter->clear_rows();
        contract->request_refresh(0x401);
        contract->set_select_item(static_cast<std::int32_t>(find("C06")->get_handle()));
        contract->set_second_select_item(0);
        contract->set_request_flag(request_select_second_item, false);
        contract->set_request_flag(request_select_fallback_to_sheet, false);
        presenter->refresh();
        ASSERT_EQ(selected_code(), "C06");
        if (c.clear_selection)
            presenter->sheet()->clear_selected_index_entry();

        contract->request_refresh(c.request);
        contract->set_select_item(c.item ? static_cast<std::int32_t>(find(c.item)->get_handle()) : 0);
        contract->set_second_select_item(c.second ? static_cast<std::int32_t>(find(c.second)->get_handle())
                                                  : 0);
        contract->set_request_flag(request_select_second_item, c.with_second);
        contract->set_request_flag(request_select_fallback_to_sheet, c.fallback);
        presenter->refresh();
        EXPECT_EQ(selected_code(), c.selected);
        EXPECT_EQ(top_code(presenter), c.top);
    }
}

TEST_F(Presenter_contract, AForcedRefreshAsksTheViewOnceAndBookmarksWhereTheCursorGoes) {
    General_spreadsheet_presentation_settings* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    settings->set_force_refresh(true);
    Recording_view view;
    contract->set_view_area(&view, 0, {0, 0, 100, 100});
    presenter->bind_contract(contract.get());
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    presenter->click_cell(1, 3, false);
    ASSERT_EQ(selected_code(), "C03");
    Update_request_list* list = thread_update_requests();
    ASSERT_NE(list, nullptr);
    list->take(&view);
    auto handle = [this](const char* code) { return static_cast<std::int32_t>(find(code)->get_handle()); };

    Container_info info(nullptr, 77, thread->get_thread_number());
    Item_move_message added;
    added.kind = Item_move_message::kind_new_item;
    added.value = find("C12")->get_handle();
    presenter->data_changed(&info, &added);
    presenter->data_changed(&info, &added);
    std::unique_ptr<Update_content_commands> pending = list->take(&view);
    ASSERT_NE(pending, nullptr);
    EXPECT_TRUE(pending->has_command(0x101F));
    EXPECT_EQ(pending->command_count(), 1) << "two changes before the idle pass ask once";
    EXPECT_EQ(contract->get_refresh_request(), 0x401u);
    EXPECT_TRUE(contract->has_request_flag(request_select_fallback_to_sheet));
    EXPECT_EQ(contract->get_select_item(), handle("C12")) << "the new item";
    EXPECT_EQ(contract->get_second_select_item(), handle("C00")) << "the first row's";
    EXPECT_FALSE(contract->has_request_flag(request_select_second_item));
    EXPECT_EQ(selected_code(), "C03") << "the rows wait for the renewal";
    presenter->refresh();
    EXPECT_EQ(selected_code(), "C12") << "the renewal puts the cursor on the new item";

    // A moved item: the first row's item, and the entry before the selected one to fall back on.
    presenter->click_cell(1, 3, false);
    Item_move_message moved;
    moved.kind = Item_move_message::kind_monitored_field_changed;
    moved.value = find("C05")->get_handle();
    presenter->data_changed(&info, &moved);
    ASSERT_NE(presenter->item_at(2), nullptr);
    EXPECT_EQ(contract->get_select_item(), static_cast<std::int32_t>(presenter->item_at(0)->get_handle()));
    EXPECT_EQ(contract->get_second_select_item(),
              static_cast<std::int32_t>(presenter->item_at(2)->get_handle()));
    EXPECT_TRUE(contract->has_request_flag(request_select_second_item));
    // A message already consumed counts for nothing: no bookmark, the request all the same.
    contract->set_select_item(0);
    moved.consumed = 1;
    presenter->data_changed(&info, &moved);
    EXPECT_EQ(contract->get_select_item(), 0);
    EXPECT_NE(list->take(&view), nullptr);

    settings->set_force_refresh(false);
    contract->set_view_area(nullptr, 0, {});
}

TEST_F(Presenter_contract, AGanttPresentationScansItsChangesInItsOwnMode) {
    // The repository's activities are a Gantt presentation.
    EXPECT_EQ(presenter->change_scan_mode(), 5);
    for (const char* other : {"Gantt", "VorelGanttX", ""}) {
        contract->set_extension_class(vq_string(other));
        EXPECT_EQ(presenter->change_scan_mode(), 1) << other;
    }
    contract->set_extension_class(vq_string("VorelGantt"));
    EXPECT_EQ(presenter->change_scan_mode(), 5);
}

TEST_F(Presenter_contract, TheTextRequestMarksAFoundTextOnly) {
    presenter->set_layout(9000, 8 * 450);
    contract->request_refresh(0x201);
    contract->set_select_text(vq_string("zz"));
    presenter->refresh();
    EXPECT_FALSE(contract->was_text_found());
    EXPECT_EQ(selected_code(), "C00") << "nothing matches: the first entry";
    contract->set_select_text(vq_string("c1"));
    presenter->refresh();
    EXPECT_TRUE(contract->was_text_found());
    EXPECT_EQ(selected_code(), "C10");
}

TEST_F(Presenter_contract, RefreshWritesTheLayoutMinimumsAndTheMeasuredExtent) {
    using L = Spreadsheet_layout;
    for (const auto& [header, second] : {std::pair{300, 400}, std::pair{500, 550}}) {
        SCOPED_TRACE(header);
        contract->set_margins(header, 200, -1, -1);
        presenter->set_layout(9000, 8 * 450);
        presenter->refresh();
        const std::array<std::int32_t, 4> want{400, second, 400, 400};
        EXPECT_EQ(contract->get_layout_minimums(), want);
    }
    EXPECT_EQ(contract->get_measured_extent()[1], 0) << "measured only when asked";
    contract->request_measure(0x1001);
    presenter->refresh();
    const auto& layout = presenter->sheet()->get_layout();
    EXPECT_EQ(layout[L::footer_size], 0) << "no footer drawing: no footer";
    EXPECT_EQ(layout[L::client_y], 500 + layout[L::content_length]) << "fitted to the rows";
    EXPECT_EQ(contract->get_measured_extent()[0], layout[L::client_x]);
    EXPECT_EQ(contract->get_measured_extent()[1], layout[L::client_y]);
}

TEST_F(Presenter_contract, RebuildingStartsFromTheSelectedEntryOrKeepsTheFirstRow) {
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    presenter->scroll_rows(0, 3 * 450);
    ASSERT_EQ(top_code(presenter), "C03");
    presenter->rebuild_rows(P::rebuild_keep_first_row | P::rebuild_keep_active_row);
    EXPECT_EQ(top_code(presenter), "C03");
    EXPECT_EQ(selected_code(), "C00") << "the active row is left alone";

    tIndex_entry at(false);
    ASSERT_GE(presenter->active_set()->attach_position_at_row(12, at), 0);
    presenter->sheet()->set_selected_index_entry(at);
    presenter->rebuild_rows(P::rebuild_from_selected | P::rebuild_keep_active_row);
    EXPECT_EQ(top_code(presenter), "C12");
    presenter->rebuild_rows(0);
    EXPECT_EQ(top_code(presenter), "C00");
    EXPECT_EQ(selected_code(), "C00") << "row 0 becomes the active one";
    EXPECT_EQ(presenter->remembered_entry_count(), 20);
}

} // namespace

namespace {

TEST_F(Presenter_contract, RefreshTakesThePresentationsLayoutSettingsIntoTheContract) {
    using S = General_spreadsheet_presentation_settings;
    S* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    presenter->set_layout(9000, 8 * 450);
    Contract_layout_parameters& p = contract->layout_parameters();
    p.margins[1] = 300;
    settings->add_expression_def_long(600, 0, S::setting_custom_row_height);
    presenter->refresh();
    EXPECT_EQ(p.margins[1], 0) << "no footer graphics: no footer";
    EXPECT_EQ(p.footer_relative, 0);
    EXPECT_EQ(p.custom_row_height, 600);
    EXPECT_EQ(p.orientation_word & 0xFFFF, resolver->get_spreadsheet_orientation());

    p.margins[1] = 300;
    settings->add_expression_def_long(1, 0, S::setting_footer_graphics_height);
    presenter->refresh();
    EXPECT_EQ(p.margins[1], 300) << "a footer drawing keeps its margin";
    EXPECT_EQ(p.footer_relative, 0);
    settings->add_expression_def_long(1, 0, S::setting_footer_graphics_height_unit);
    presenter->refresh();
    EXPECT_EQ(p.footer_relative, 1) << "with a unit, the footer counts in parts of the client height";
}

} // namespace

namespace {

// The refresh lays the sheet out over the view rectangle the contract holds, with the contract's layout
// parameters, its two layout words and the presentation's drawing switches.
TEST_F(Presenter_contract, RefreshLaysTheSheetOutOverTheContractsViewRectangle) {
    using L = Spreadsheet_layout;
    using S = General_spreadsheet_presentation_settings;
    S* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    settings->add_expression_def_long(600, 0, S::setting_custom_row_height);
    settings->add_expression_def_long(1, 0, S::setting_footer_graphics_height);
    settings->add_expression_def_long(1, 0, S::setting_footer_graphics_height_unit);
    settings->add_expression_def_long(1, 0, S::setting_hide_grid_lines);
    contract->set_layout_words(7, 9);
    struct Case {
        const char* name;
        std::array<std::int32_t, 4> rect;
        std::int32_t header, footer;
        std::int32_t rows; // rows of 600 the room takes
    };
    const Case cases[] = {
        // 5000 high, a header of 200 and a footer of 1000 ten-thousandths (500): room 4300.
        {"a rectangle away from the origin", {1000, 2000, 10000, 7000}, 200, 1000, 8},
        {"a negative extent counts as none", {0, 5000, 9000, 0}, 0, 0, 1},
    };
    presenter->refresh();
    presenter->click_cell(2, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contract->set_view_rect(c.rect);
        contract->set_margins(c.header, c.footer, -1, -1);
        EXPECT_GE(presenter->refresh(), 0);
        const L l(presenter->sheet()->get_layout());
        EXPECT_EQ(l[L::client_x], std::max(0, c.rect[2] - c.rect[0]));
        EXPECT_EQ(l[L::client_y], std::max(0, c.rect[3] - c.rect[1]));
        EXPECT_EQ(l[L::header_size], c.header);
        EXPECT_EQ(l[L::footer_by_percent], 1) << "the footer counts in parts of the client height";
        EXPECT_EQ(l[L::footer_percent], c.footer);
        EXPECT_EQ(l[L::footer_size], c.footer * l[L::client_y] / 10000);
        EXPECT_EQ(l[L::fixed_row_height], 600);
        EXPECT_EQ(l[L::layout_words_0], 7);
        EXPECT_EQ(l[L::layout_words_1], 9);
        EXPECT_EQ(l[L::drawing_mask], 4095 & ~0x2) << "hidden grid lines turn their switch off";
        EXPECT_EQ(presenter->window()->get_row(0)->height, 600);
        EXPECT_EQ(presenter->row_count(), c.rows);
        EXPECT_EQ(l[L::active_column], 2) << "the cursor keeps its column";
    }
}

// The first entry the refresh shows is the one the walk of the presentation's iteration mode stands on.
TEST_F(Presenter_contract, TheIterationModeChoosesTheFirstEntry) {
    presenter->set_layout(9000, 8 * 450);
    // The contract's record: what the resolver built for it and the presenter walks by.
    auto& instructions = const_cast<Iteration_instructions&>(*resolver->get_iterator_instructions());
    ASSERT_EQ(presenter->iteration_mode(), 1);
    struct Case {
        const char* name;
        std::uint16_t mode;
        bool pending_mark; // on the first entry
        const char* selected;
        bool rows_kept; // the window is not refilled
    };
    const Case cases[] = {
        {"mode 1: the first entry", 1, false, "C00", false},
        {"mode 1 passes over an entry marked pending", 1, true, "C01", false},
        {"mode 15: any entry that is no group", 15, true, "C00", false},
        {"a mode that takes no entry: nothing is selected", 7, false, "-", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tIndex_entry first(false);
        ASSERT_GE(presenter->active_set()->attach_position_at_row(0, first), 0);
        auto* e = first.get<Tree_data_item>();
        e->flags = static_cast<std::uint16_t>(
            e->flags & ~(Tree_data_item::flag_pending_mark | Tree_data_item::flag_pending_consumed));
        if (c.pending_mark)
            e->flags |= Tree_data_item::flag_pending_mark;
        instructions.word = c.mode;
        presenter->refresh();
        EXPECT_EQ(selected_code(), c.selected);
        EXPECT_EQ(presenter->row_count(), 8);
        if (c.rows_kept) {
            EXPECT_EQ(presenter->active_row(), -1);
        }
    }
    instructions.word = 1;
}

// The tree path keeps the active row too; clearing the rows leaves the sheet without one.
TEST_F(Presenter_contract, ThePathBringsBackTheActiveRowAndClearingTheRowsLeavesNone) {
    using L = Spreadsheet_layout;
    contract->request_refresh(request_refresh_tree_path);
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    presenter->scroll_rows(0, 5 * 450);
    presenter->click_cell(0, 3, false);
    ASSERT_EQ(selected_code(), "C08");
    presenter->unload_keeping_path();
    ASSERT_NE(resolver->get_saved_tree_path(), nullptr);
    EXPECT_EQ(resolver->get_saved_tree_path()->remembered[1], 3);
    presenter->refresh();
    EXPECT_EQ(top_code(presenter), "C05");
    EXPECT_EQ(selected_code(), "C08");
    EXPECT_EQ(presenter->active_row(), 3);

    presenter->clear_rows();
    const L l(presenter->sheet()->get_layout());
    EXPECT_EQ(presenter->row_count(), 0);
    EXPECT_EQ(selected_code(), "-");
    EXPECT_EQ(l[L::active_row], L::active_row_outside);
    EXPECT_EQ(l[L::scroll_origin], 0);
    EXPECT_EQ(l[L::content_length], 0);
}

// Parents are the nearest entries of a lower level; where empty groups are hidden, a group without a
// value of its own ends the walk and names no parent.
TEST_F(Presenter_contract, TheParentOfAnEntryIsTheNearestOfALowerLevel) {
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    auto entry = [&](int row) {
        tIndex_entry at(false);
        EXPECT_GE(presenter->active_set()->attach_position_at_row(row, at), 0);
        return at;
    };
    // C02 heads C03..C05 one level down; C04 heads C05 again.
    auto set_level = [&](int row, std::uint16_t level) { entry(row).get<Tree_data_item>()->level = level; };
    set_level(3, 2);
    set_level(4, 2);
    set_level(5, 3);
    auto& instructions = const_cast<Iteration_instructions&>(*resolver->get_iterator_instructions());
    struct Case {
        const char* name;
        int from;
        bool hide_empty_groups, group_without_value;
        int parent; // -1: none
    };
    const Case cases[] = {
        {"the next lower level", 5, false, false, 4},
        {"over entries of the same level", 4, false, false, 2},
        {"a top-level entry has none", 2, false, false, -1},
        {"a group without a value is a parent", 3, false, true, 2},
        {"hidden empty groups name no parent", 3, true, true, -1},
        {"a group with a value of its own still does", 3, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* parent = entry(2).get<Tree_data_item>();
        parent->row_kind =
            c.group_without_value ? Tree_data_item::row_kind_group : Tree_data_item::row_kind_item;
        parent->flags = static_cast<std::uint16_t>(parent->flags & ~Tree_data_item::flag_group_own_value);
        instructions.options = c.hide_empty_groups ? Iteration_instructions::option_hide_empty_groups : 0u;
        tIndex_entry out(false);
        const bool found = presenter->parent_level_entry(entry(c.from), out);
        EXPECT_EQ(found, c.parent >= 0);
        if (c.parent >= 0) {
            EXPECT_EQ(out.entry(), entry(c.parent).entry());
        } else {
            EXPECT_EQ(out.entry(), nullptr);
        }
    }
    entry(2).get<Tree_data_item>()->row_kind = Tree_data_item::row_kind_item;
    instructions.options = 0;
    for (int row : {3, 4, 5})
        set_level(row, 1);
}

// The tree preview gives each shown entry the tree lines that pass it: the line of level k passes
// while the row's ancestor at level k, or the row itself at its own level, has a later sibling. It is
// kept only when the contract asks for it and the sheet draws tree lines; the loaded rows follow.
TEST_F(Presenter_contract, TheTreePreviewMarksTheLinesThatPassEachRow) {
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    auto record = [&](int row) {
        tIndex_entry at(false);
        EXPECT_GE(presenter->active_set()->attach_position_at_row(row, at), 0);
        return at.get<Tree_data_item>();
    };
    const std::uint16_t levels[] = {1, 2, 3, 3, 2, 3, 1, 2, 1, 1, 32, 32};
    for (int row = 0; row < 12; ++row)
        record(row)->level = levels[row];
    constexpr std::uint32_t l2 = 0x40000000, l3 = 0x20000000;
    const std::uint32_t expected[][2] = {
        {0, 0},       // a top row draws no passing line
        {l2, 0},      // its own level goes on to row 4
        {l2 | l3, 0}, // the parent's line and its own (row 3 follows)
        {l2, 0},      // the last of its siblings: only the parent's line passes
        {0, 0},       // row 1's last sibling
        {0, 0},       // under a last sibling nothing passes
        {0, 0},       {0, 0}, {0, 0}, {0, 0}, {0, 0x80000000}, // level 32 is the top bit of the second mask
        {0, 0},
    };
    const auto masks_of = [&](int row) {
        const Tree_data_item* e = record(row);
        return std::pair{e->continuation_masks[0], e->continuation_masks[1]};
    };
    presenter->set_tree_preview(true);
    contract->set_tree_preview(false);
    presenter->refresh_tree_preview();
    EXPECT_EQ(masks_of(2), (std::pair<std::uint32_t, std::uint32_t>{0, 0})) << "the contract asks for none";
    contract->set_tree_preview(true);
    presenter->set_tree_preview(false);
    presenter->refresh_tree_preview();
    EXPECT_EQ(masks_of(2), (std::pair<std::uint32_t, std::uint32_t>{0, 0})) << "the sheet draws no lines";
    presenter->set_tree_preview(true);
    presenter->refresh_tree_preview();
    ASSERT_EQ(presenter->tree_preview().get_count(), presenter->active_set()->size());
    for (int row = 0; row < 12; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(masks_of(row), (std::pair{expected[row][0], expected[row][1]}));
        EXPECT_EQ(static_cast<std::uint32_t>(presenter->tree_preview()[row].first), expected[row][0]);
    }
    const Data_window_row* loaded = presenter->window()->get_row(2);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->item.continuation_masks[0], l2 | l3) << "the loaded row's copy follows";
    // Row 4 goes: row 1 has no later sibling now, so its line no longer passes rows 2 and 3.
    presenter->active_set()->remove_row(4);
    presenter->set_row_header_size(0); // any change of the sheet hands the rows on
    EXPECT_EQ(masks_of(2), (std::pair<std::uint32_t, std::uint32_t>{l3, 0}))
        << "the preview follows the rows";
    for (int row = 0; row < 11; ++row)
        record(row)->level = 1;
}

} // namespace

namespace {

// A jump to a position the view already shows moves nothing; one beyond its bottom or before its top
// refills the window there. An emptied window keeps the entry after it and the total in its scroll words.
TEST_F(Presenter_contract, AJumpMovesOnlyToAPositionTheViewDoesNotShow) {
    using L = Spreadsheet_layout;
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    presenter->scroll_rows(0, 8 * 450);
    ASSERT_EQ(top_code(presenter), "C08");
    struct Case {
        const char* name;
        std::int32_t position; // ten-thousandths of the 20 entries
        const char* top;
    };
    const Case cases[] = {
        {"the view's top", 4000, "C08"},
        {"inside the view", 5000, "C08"},
        {"beyond its bottom", 7500, "C15"},
        {"before its top", 2500, "C05"},
        {"forward: the first entry at or past the position", 7400, "C15"},
        {"backward: the last entry at or before it", 2900, "C05"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        presenter->scroll_rows(1, c.position);
        EXPECT_EQ(top_code(presenter), c.top);
        if (std::string(c.top) != "C08")
            presenter->scroll_rows(1, 4000);
    }
    const L before(presenter->sheet()->get_layout());
    ASSERT_EQ(before[L::scroll_total], 20);
    presenter->clear_rows();
    const L after(presenter->sheet()->get_layout());
    EXPECT_EQ(after[L::scroll_first_row], 0);
    EXPECT_EQ(after[L::scroll_last_row], 0);
    EXPECT_EQ(after[L::scroll_last_row_2], before[L::scroll_last_row_2]);
    EXPECT_EQ(after[L::scroll_total], 20);
}

// Bringing the selection into view: nothing without one; a selected entry outside the window becomes
// its top row when it lies before, its bottom row when after.
TEST_F(Presenter_contract, TheActiveRowIsBroughtIntoViewFromEitherSide) {
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    presenter->sheet()->clear_selected_index_entry();
    presenter->scroll_rows(0, 6 * 450);
    EXPECT_FALSE(presenter->ensure_active_row_visible());
    EXPECT_EQ(top_code(presenter), "C06") << "nothing moves";
    struct Case {
        const char* name;
        int selected;
        const char* top;
        std::int32_t active;
    };
    const Case cases[] = {
        {"before the window: its top row", 2, "C02", 0},
        {"after the window: its bottom row", 15, "C12", 3},
        {"in the window: where it is", 13, "C12", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tIndex_entry at(false);
        ASSERT_GE(presenter->active_set()->attach_position_at_row(c.selected, at), 0);
        presenter->sheet()->set_selected_index_entry(at);
        EXPECT_TRUE(presenter->ensure_active_row_visible());
        EXPECT_EQ(top_code(presenter), c.top);
        EXPECT_EQ(presenter->active_row(), c.active);
    }
}

} // namespace

namespace {

// The scrolled columns move by a length: the layout keeps their offset and hidden length, and a refresh
// that asks for it lays the sheet out with the columns where they stood.
TEST_F(Presenter_contract, TheColumnsMoveByALengthAndALayoutMayKeepThem) {
    using L = Spreadsheet_layout;
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    EXPECT_EQ(presenter->scroll_columns(0, 700, 0), 0);
    EXPECT_EQ(presenter->scroll_columns(0, 0, 0), 0) << "no length, no move";
    L l(presenter->sheet()->get_layout());
    EXPECT_EQ(l[L::column_offset], -700);
    EXPECT_EQ(l[L::hidden_column_length], 700);
    for (const auto& [flags, offset] : {std::pair<std::uint32_t, int>{P::layout_keep_column_offset, -700},
                                        std::pair<std::uint32_t, int>{0u, 0}}) {
        SCOPED_TRACE(flags);
        presenter->refresh(flags);
        l = L(presenter->sheet()->get_layout());
        EXPECT_EQ(l[L::column_offset], offset);
        EXPECT_EQ(l[L::hidden_column_length], -offset);
    }
}

} // namespace

namespace {

// The table as the sheet keeps it: counts the columns-changed calls and answers the count.
class Counting_column_listener : public h_target, public Spreadsheet_table_interface {
public:
    void on_clear_selection() override {}
    std::int32_t on_columns_changed() override { return ++calls; }
    int calls = 0;
};

TEST_F(Presenter_contract, TheColumnPresetComesFromThePresentationAndTheTableHearsOfIt) {
    ipointer<Counting_column_listener> listener(new Counting_column_listener());
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, listener.get());
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    Column_preset_definition* active = presenter->column_preset();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(sheet->get_column_preset(), active) << "the sheet takes the preset at binding";

    Column_preset_definition moved;
    sheet->set_column_preset(&moved);
    EXPECT_EQ(presenter->take_sheet_column_preset(), 1);
    EXPECT_EQ(presenter->column_preset(), &moved);
    EXPECT_EQ(presenter->load_column_preset(), 2);
    EXPECT_EQ(presenter->column_preset(), active) << "the presentation's active preset, not a copy";
    EXPECT_EQ(sheet->get_column_preset(), active);

    // A presentation that has only a default preset gives a copy of it, filed as its active one.
    Presentation_header* h = presentation_library.create_presentation(
        Presentation_signature_string(vq_string("Solo predefinito")));
    ASSERT_NE(h, nullptr);
    auto preset = std::make_unique<Column_preset_definition>();
    preset->add_column(Column_definition(1, vq_string("Name"), 1234, 0));
    preset->flags = static_cast<std::uint16_t>(preset->flags | Presentation_component::flag_default);
    const Column_preset_definition* saved = preset.get();
    h->adopt_base_component(std::move(preset));
    presenter->set_preset_signature(std::string("Solo predefinito"));
    EXPECT_EQ(presenter->load_column_preset(), 3);
    Column_preset_definition* loaded = presenter->column_preset();
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(loaded, saved);
    EXPECT_EQ(loaded->get_column(0)->get_width(), 1234);
    EXPECT_TRUE(loaded->is_active());
    EXPECT_EQ(h->find_current<Column_preset_definition>(Column_preset_definition::type,
                                                        Column_preset_definition::presentation_key()),
              loaded);

    // A presentation with no preset at all leaves the presenter without columns; the table hears of it.
    presenter->set_preset_signature(std::string("Nessuna colonna"));
    EXPECT_EQ(presenter->load_column_preset(), 4);
    EXPECT_EQ(presenter->column_preset(), nullptr);
    EXPECT_EQ(sheet->get_column_preset(), nullptr);

    sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
    sheet->set_column_preset(active);
    EXPECT_EQ(presenter->take_sheet_column_preset(), 0) << "nobody to answer";
    EXPECT_EQ(presenter->column_preset(), active);
    EXPECT_EQ(listener->calls, 4);
}

TEST_F(Presenter_contract, AColumnsNewWidthMovesOnlyTheZoneItBelongsTo) {
    using L = Spreadsheet_layout;
    Column_preset_definition* preset = presenter->column_preset();
    ASSERT_NE(preset, nullptr);
    const int n = preset->get_columns_count();
    ASSERT_GE(n, 4);
    preset->set_frozen_columns(1);
    preset->set_right_margin_range(n - 2, n - 1);
    presenter->set_layout(40000, 4 * 450);
    presenter->refresh();
    struct Case {
        const char* name;
        int column;
        std::int32_t frozen, right; // how the frozen and the wanted right-margin widths change
    };
    const Case cases[] = {
        {"one of the frozen columns", 0, 100, 0},
        {"a scrolled column", 1, 0, 0},
        {"the first column of the right-margin range", n - 2, 0, 100},
        {"a later column of the range that is no right-margin column", n - 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const L before(presenter->sheet()->get_layout());
        presenter->set_column_width(c.column, preset->get_column(c.column)->get_width() + 100);
        const L after(presenter->sheet()->get_layout());
        EXPECT_EQ(after[L::frozen_width] - before[L::frozen_width], c.frozen);
        EXPECT_EQ(after[L::wanted_right_margin_width] - before[L::wanted_right_margin_width], c.right);
        EXPECT_EQ(after[L::right_margin_width] - before[L::right_margin_width], c.right) << "fixed margin";
    }
    // A right-margin column, wherever it stands in the range, moves the margin.
    Column_definition* last = preset->get_column(n - 1);
    last->set_flags(last->get_flags() | Column_definition::flag_right_margin);
    const L before(presenter->sheet()->get_layout());
    presenter->set_column_width(n - 1, last->get_width() + 50, true);
    EXPECT_EQ(L(presenter->sheet()->get_layout())[L::right_margin_width] - before[L::right_margin_width], 50);

    // The same width again builds no update.
    const int repaints = presenter->last_repaint().count;
    presenter->set_column_width(0, preset->get_column(0)->get_width());
    presenter->set_column_width(0, -5);
    EXPECT_EQ(preset->get_column(0)->get_width(), 0) << "a negative width is none";
    presenter->set_column_width(0, -7);
    EXPECT_EQ(presenter->last_repaint().count, repaints + 1) << "only the change to 0 updated the sheet";
}

TEST_F(Presenter_contract, AFloatingRightMarginLeavesTheScrolledColumnsTheirMinimum) {
    using L = Spreadsheet_layout;
    Column_preset_definition* preset = presenter->column_preset();
    ASSERT_NE(preset, nullptr);
    const int last = preset->get_columns_count() - 1;
    preset->set_right_margin_range(last, last);
    preset->get_column(last)->set_width(600);
    resolver->get_general_settings()->set_floating_right_margin(true);
    contract->state_flags().set(state_floating_right_margin_cached, false);
    presenter->set_layout_from_contract(800, 4 * 450);
    const L l(presenter->sheet()->get_layout());
    EXPECT_EQ(l[L::wanted_right_margin_width], 600);
    EXPECT_EQ(l[L::right_margin_position], 500) << "not 800 - 600";
}

TEST_F(Presenter_contract, InTheSpreadsheetFrameTheLastRightMarginColumnTakesUpTheWidthChange) {
    using L = Spreadsheet_layout;
    Column_preset_definition* preset = presenter->column_preset();
    ASSERT_NE(preset, nullptr);
    const int last = preset->get_columns_count() - 1;
    preset->set_right_margin_range(last, last + 5); // the range's end is held to the last column
    Column_definition* column = preset->get_column(last);
    presenter->set_layout(20000, 4 * 450);
    presenter->refresh();
    struct Case {
        const char* name;
        bool frame, right_margin_column;
        std::int32_t grows;
    };
    const Case cases[] = {
        {"another view", false, true, 0},
        {"the frame, but no right-margin column", true, false, 0},
        {"the frame", true, true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        contract->set_frame_byte(c.frame ? 1 : 0);
        const std::uint32_t flags =
            column->get_flags() & ~std::uint32_t{Column_definition::flag_right_margin};
        column->set_flags(c.right_margin_column ? flags | Column_definition::flag_right_margin : flags);
        presenter->resize(20000, 4 * 450);
        const std::int32_t width = column->get_width();
        const L before(presenter->sheet()->get_layout());
        presenter->resize(21000, 8 * 450);
        const L after(presenter->sheet()->get_layout());
        EXPECT_EQ(column->get_width() - width, c.grows);
        EXPECT_EQ(after[L::wanted_right_margin_width] - before[L::wanted_right_margin_width], c.grows);
        EXPECT_EQ(after[L::client_x], 21000);
        EXPECT_EQ(after[L::client_y], 8 * 450);
        EXPECT_EQ(presenter->row_count(), 8) << "rows fill the taller room";
        presenter->resize(20000, 4 * 450);
    }
    contract->set_frame_byte(0);
}

TEST_F(Presenter_contract, ARowOfNoHeightLeavesTheMeasuredRows) {
    using L = Spreadsheet_layout;
    // Room for more rows than there are: no row comes or goes while the heights change.
    presenter->set_layout(9000, 30 * 450);
    presenter->refresh();
    ASSERT_EQ(presenter->row_count(), 20);
    const L start(presenter->sheet()->get_layout());
    struct Step {
        std::int32_t height;
        int rows;         // measured rows, from the start
        std::int32_t sum; // measured height, from the start
    };
    const Step steps[] = {{0, -1, -450}, {-10, -1, -450}, {900, 0, 450}, {300, 0, -150}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.height);
        presenter->set_row_height_at(0, s.height);
        const L l(presenter->sheet()->get_layout());
        EXPECT_EQ(l[L::measured_rows] - start[L::measured_rows], s.rows);
        EXPECT_EQ(l[L::measured_height_sum] - start[L::measured_height_sum], s.sum);
        EXPECT_EQ(presenter->row_count(), 20);
    }
}

} // namespace

namespace {

TEST_F(Presenter_contract, TheHostingControlsStateInTheContractIsEveryCellsState) {
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    ASSERT_GT(presenter->row_count(), 0);
    struct Case {
        int control;
        int cell;
    };
    // 0 and -1 (the control's first state) leave each cell its own state.
    const Case cases[] = {{1, 1}, {2, 2}, {-1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        presenter->set_control_state(c.control);
        EXPECT_EQ(contract->get_frame_value(), c.control) << "the contract keeps the control's state";
        EXPECT_EQ(presenter->get_cell_state(0, 0), c.cell);
        EXPECT_EQ(presenter->is_cell_editable(0, 0), c.cell == 0);
    }
    EXPECT_EQ(presenter->get_cell_state(0, presenter->row_count()), P::cell_hidden) << "past the rows";
}

} // namespace

namespace {

// The sort expression a level orders by: an item or an association by the text it shows, self read as
// the element the collector walks.
TEST_F(Presenter_contract, ASortExpressionOrdersItemsByTheirDisplayText) {
    const struct {
        const char* text;
        const char* rewritten;
    } cases[] = {
        {"self.Name", "element.Name"},
        {"self.StartLocation", "element.StartLocation.GetDisplayExpr"},
        {"self.Calendar", "element.Calendar.GetDisplayExpr"},
        {"self.Assignments", "element.Assignments.GetDisplayExpr"},
        {"Self.StartLocation.Name", "element.StartLocation.Name"},
        {"self.Duration * 1", "element.Duration * 1"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewrite_sort_expression(c.text, activity), c.rewritten) << c.text;
    EXPECT_EQ(rewrite_sort_expression("self.StartLocation", nullptr), "element.StartLocation")
        << "without the element type nothing is known of the value";
}

// Three clicks on a header: ascending, descending, unsorted. Each sort files the instructions it
// compiled into the presentation as its active ones, which the contract and the collector take.
TEST_F(Presenter_contract, ThreeSortsFileAscendingDescendingAndNoOrderInThePresentation) {
    using ACI = Auto_collector_instructions;
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    Column_preset_definition* preset = presenter->column_preset();
    ASSERT_NE(preset, nullptr);
    const int name = 1;
    ASSERT_EQ(preset->get_column(name)->get_row_expression_def(0, P::expression_source).str(), "self.Name");
    ASSERT_EQ(preset->get_column(0)->get_order_direction(), 1) << "the code column starts sorted";
    Presentation_header* header = resolver->get_presentation_header();
    ASSERT_NE(header, nullptr);
    struct Step {
        std::uint32_t flags; // the column's order bits
        Collector_sort_direction direction;
        const char* top; // codes of the first three rows
    };
    const Step steps[] = {
        {0x1000, Collector_sort_direction::ascending, "C00 C01 C10"},
        {0x2000, Collector_sort_direction::descending, "C09 C08 C07"},
        {0, Collector_sort_direction::none, "C00 C01 C02"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.top);
        ASSERT_TRUE(presenter->sort_by_column(name));
        EXPECT_EQ(preset->get_column(name)->get_flags() & 0x3000, s.flags);
        EXPECT_EQ(preset->get_column(0)->get_order_direction(), 0) << "one column is sorted at a time";
        ACI* filed = resolver->get_collector_instructions();
        ASSERT_NE(filed, nullptr);
        EXPECT_EQ(header->find_current<ACI>(filed->type_id, filed->get_key()), filed);
        EXPECT_TRUE(filed->is_active() && filed->is_owned());
        const auto& keys = filed->get_sort_keys();
        const bool by_name = !keys.empty() && keys.front().expression == "element.Name";
        EXPECT_EQ(by_name, s.direction != Collector_sort_direction::none);
        if (by_name) {
            EXPECT_EQ(keys.front().direction, s.direction);
        }
        ASSERT_NE(presenter->collector()->get_auto_collector_code(), nullptr);
        EXPECT_TRUE(presenter->collector()->get_auto_collector_code()->same_instructions(*filed));
        std::string top;
        for (int r = 0; r < 3; ++r)
            top += (r ? " " : "") + (presenter->item_at(r) ? presenter->item_at(r)->getQString("Code").str()
                                                           : std::string("-"));
        EXPECT_EQ(top, s.top);
    }
}

// Every refusal leaves the column, the instructions and the view as they were.
TEST_F(Presenter_contract, ARefusedSortChangesNothing) {
    Recording_view view;
    contract->set_view_area(&view, 0, {0, 0, 100, 100});
    presenter->set_layout(9000, 8 * 450);
    presenter->refresh();
    General_spreadsheet_presentation_settings* settings = resolver->get_general_settings();
    ASSERT_NE(settings, nullptr);
    Update_request_list* list = thread_update_requests();
    list->take(&view);
    const struct {
        const char* name;
        int column;
        std::uint32_t flags;
        bool disable_sorting;
    } cases[] = {
        {"flag 1", 1, 1, false},
        {"the presentation disables sorting", 1, 0, true},
        {"a column outside the preset", 99, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings->add_expression_def_long(c.disable_sorting ? 1 : 0, 0, 5);
        const Auto_collector_instructions* before = resolver->get_collector_instructions();
        EXPECT_FALSE(presenter->sort_by_column(c.column, c.flags));
        EXPECT_EQ(presenter->column_preset()->get_column(1)->get_order_direction(), 0);
        EXPECT_EQ(presenter->column_preset()->get_column(0)->get_order_direction(), 1);
        EXPECT_EQ(resolver->get_collector_instructions(), before);
        EXPECT_EQ(list->take(&view), nullptr) << "the view is not asked to update";
        EXPECT_EQ(presenter->row_count(), 8) << "the rows stay";
    }
    settings->add_expression_def_long(0, 0, 5);
    contract->set_view_area(nullptr, 0, {});
}

// Binding: the contract reaches the presenter as its index observer; the sheet holds the collector, and
// the table reads the columns again.
TEST_F(Presenter_contract, BindingGivesTheContractTheListenersAndTheSheetTheCollector) {
    iData_set_spreadsheet* sheet = resolver->get_data_sheet();
    ipointer<Counting_column_listener> columns(new Counting_column_listener());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, columns.get());
    presenter->bind_contract(contract.get());
    EXPECT_EQ(contract->get_index_set_observer(),
              static_cast<const Index_set_observer_interface*>(presenter));
    EXPECT_EQ(sheet->get_slot(iData_set_spreadsheet::slot_collector), presenter->collector());
    EXPECT_NE(presenter->collector(), nullptr);
    EXPECT_EQ(columns->calls, 1);
    EXPECT_EQ(sheet->get_column_preset(), presenter->column_preset());
    sheet->set_slot(iData_set_spreadsheet::slot_viewer, nullptr);
}

// Another collector: the presenter takes it and the column preset of the presentation its signature
// names, and shows the rows again.
TEST_F(Presenter_contract, AnotherCollectorBringsThePresentationsColumns) {
    presenter->set_layout(9000, 4 * 450);
    presenter->refresh();
    Column_preset_definition* active = presenter->column_preset();
    ipointer<Auto_data_collector> other(new Auto_data_collector());
    Column_preset_definition foreign;
    presenter->sheet()->set_column_preset(&foreign);
    presenter->take_sheet_column_preset();
    ASSERT_EQ(presenter->column_preset(), &foreign);
    presenter->set_data_collector(other.get());
    EXPECT_EQ(presenter->collector(), other.get());
    EXPECT_EQ(presenter->column_preset(), active);
    EXPECT_EQ(presenter->row_count(), 4) << "the rows are shown again";
    presenter->sheet()->set_column_preset(active);
}

} // namespace
