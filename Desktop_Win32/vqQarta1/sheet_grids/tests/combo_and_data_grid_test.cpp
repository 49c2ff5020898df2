// The pieces of the drop-down lists: the data grid that lists a collection and follows its data, and the
// open-combo popup that shows a collection, sizes itself, gives the chosen row back and runs one at a
// time.
#include "sheet_grids/CSheetCellEdit.h"
#include "sheet_grids/Data_grid.h"
#include "sheet_grids/Open_combo_frame.h"

#include "controls/CVQEditTextCtrl.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CBasicEditor.h"

#include "assistance/Scroll_animator.h"
#include "controls/font_table.h"

#include "presentation/Presentation_resolver.h"
#include "presentation/Spreadsheet_manipulator_knob.h"
#include "presentation/tests/presentation_fixture.h"
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qSet.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/input_injection.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using kernel::script::Value;

void idle() {
    while (CTimerManager::instance().OnIdle()) {
    }
}

class ListsTest : public Presentation_fixture {
protected:
    void SetUp() override {
        Presentation_fixture::SetUp();
        for (const char* code : {"A1", "A2", "A3"})
            items.push_back(add_activity(code, (std::string("Task ") + code).c_str()));
        thread->commit_transaction();
        vm.set_value("listActivities", Value::from_object(kernel::binding::collection_object(activities)));
    }
    void TearDown() override {
        vm.set_value("listActivities", Value());
        Presentation_fixture::TearDown();
    }
    Open_combo_request request_for(LONG anchor) const {
        Open_combo_request request;
        request.knob_parameter_text = vq_string("Activities");
        request.source_collection = activities;
        request.anchor_width = anchor;
        return request;
    }

    Qarta_vm_commander vm;
    std::vector<qItem*> items;
};

TEST_F(ListsTest, ADataGridListsTheCollectionAndFollowsItsData) {
    Data_grid grid(nullptr, nullptr);
    grid.add_column("Code", "self.Code");
    grid.add_column("Name", "self.Name");
    grid.set_tag_string(vq_string("listActivities"));
    iSpreadsheet* sheet = grid.GetSpreadsheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(grid.get_rows_count(), 3);
    EXPECT_EQ(sheet->GetCellText(0, 0), "Code") << "the first row holds the titles";
    EXPECT_EQ(sheet->GetCellText(1, 2), "Task A2");
    EXPECT_EQ(sheet->GetActiveRange(), (Spreadsheet_area{1, 1, 2, 4}));

    items[1]->SetProperty(thread, "Name", variant("Renamed"));
    thread->commit_transaction();
    idle();
    EXPECT_EQ(sheet->GetCellText(1, 2), "Renamed") << "the cell's sensor followed the item";

    grid.clear_columns();
    grid.columns_changed();
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 0), "name");
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 3), std::string(items[2]->GetDisplayText().c_str()));

    grid.set_tag_string(vq_string("no such collection +"));
    EXPECT_EQ(grid.get_rows_count(), 0) << "a tag that does not evaluate leaves the titles only";
}

// In a data entry mode the cells of a column with a destination are typed into: the text typed runs the
// destination on the row's item as UserInput; the other cells and the titles take no typing.
TEST_F(ListsTest, ADataGridRunsAColumnsDestinationWithTheTextTypedIntoItsCell) {
    HWND host = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr,
                                  nullptr, nullptr);
    struct Case {
        const char* what;
        long entry_mode;
        int column; // grid column of the edit, from 1
        int row;    // grid row, the titles' row 1
        bool starts;
    } cases[] = {
        {"name cell", 1, 2, 3, true},
        {"no destination", 1, 1, 3, false},
        {"title row", 1, 2, 1, false},
        {"no data entry", 0, 2, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto grid = std::make_unique<Data_grid>(nullptr, nullptr);
        grid->SetDataEntryMode(c.entry_mode);
        grid->add_column("Code", "self.Code");
        grid->add_column("Name", "self.Name", "self.Name = UserInput & \"!\"");
        ASSERT_TRUE(
            grid->Create(nullptr, "grid", WS_VISIBLE, RECT{0, 0, 400, 200}, CWnd::FromHandle(host), 7));
        grid->set_tag_string(vq_string("listActivities"));
        grid->SetFocusCell(c.column, c.row);
        ASSERT_EQ(grid->StartTextCellEdit(), c.starts);
        if (!c.starts)
            continue;
        for (char ch : std::string(" new"))
            grid->GetCellEdit()->HandleChar(static_cast<unsigned char>(ch), 1, 0);
        grid->EndCellEdit(CSpreadsheetGrid::end_write);
        thread->commit_transaction();
        idle();
        variant name;
        ASSERT_TRUE(items[1]->GetProperty(thread, "Name", name));
        EXPECT_EQ(std::string(name.ToString().c_str()), "Task A2 new!");
        EXPECT_EQ(grid->GetSpreadsheet()->GetCellText(1, 2), "Task A2 new!") << "the cell follows the item";
        items[1]->SetProperty(thread, "Name", variant("Task A2"));
        thread->commit_transaction();
    }
    ::DestroyWindow(host);
}

// Given a set, the grid lists the set's items in the set's order, one row per order value when the set
// shows distinct values; without it the grid goes back to its tag's collection.
TEST_F(ListsTest, ADataGridShowsASetInItsOrder) {
    items[0]->SetProperty(thread, "Name", variant("Zeta"));
    items[2]->SetProperty(thread, "Name", variant("Alfa"));
    thread->commit_transaction();
    qSet set(activities, "self.Name", false);
    Data_grid grid(nullptr, nullptr);
    grid.add_column("Name", "self.Name");
    grid.set_tag_string(vq_string("listActivities"));
    grid.set_item_set(&set);
    ASSERT_EQ(grid.get_rows_count(), 3);
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 1), "Alfa");
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 2), "Task A2");
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 3), "Zeta");
    EXPECT_NE(set.GetDocPortCommunicator(), nullptr) << "the rows came through the set's port";

    qSet by_project(activities, "1", true);
    grid.set_item_set(&by_project);
    EXPECT_EQ(grid.get_rows_count(), 1) << "one order value, one row";
    grid.set_item_set(nullptr);
    EXPECT_EQ(grid.get_rows_count(), 3);
    EXPECT_EQ(grid.GetSpreadsheet()->GetCellText(0, 1), "Zeta") << "the collection's own order again";
}

TEST_F(ListsTest, TheOpenComboPopupShowsTheCollectionAndSizesItself) {
    Open_combo_frame frame;
    EXPECT_EQ(frame.frame_size_for_content(SIZE{100, 40}).cx, 114);
    EXPECT_EQ(frame.frame_size_for_content(SIZE{100, 40}).cy, 54);
    ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
    struct Case {
        LONG anchor, width;
    };
    for (const Case& k : {Case{100, 150}, Case{500, 370}, Case{200, 200}}) {
        Open_combo_request request = request_for(k.anchor);
        frame.refresh_content(request);
        ASSERT_TRUE(frame.is_built()) << frame.last_error();
        EXPECT_EQ(request.popup_width, k.width) << "anchor " << k.anchor;
        EXPECT_EQ(request.popup_height, 370);
        EXPECT_GT(request.content_height, 0);
    }
    EXPECT_EQ(frame.row_count(), 3);
    EXPECT_EQ(frame.item_at(1), items[1]);
    EXPECT_EQ(frame.table().header_depth(), Spreadsheet_table::combo_header_depth);
    EXPECT_EQ(frame.table().footer_depth(), 0);

    Open_combo_request nothing;
    Open_combo_frame empty;
    ASSERT_TRUE(empty.create_popup(nullptr, 200, 200));
    empty.refresh_content(nothing);
    EXPECT_FALSE(empty.is_built());
    EXPECT_FALSE(empty.last_error().empty());
    EXPECT_EQ(empty.run_popup(nullptr, RECT{0, 0, 200, 200}, nothing), 0) << "nothing to show: no popup";

    // A combo names its list by its context key; a name no presentation has still lists the elements.
    Open_combo_request keyed = request_for(200);
    keyed.knob_parameter_text = vq_string();
    keyed.second_text = vq_string("Activity__Predecessors");
    Open_combo_frame by_key;
    ASSERT_TRUE(by_key.create_popup(nullptr, 200, 200));
    by_key.refresh_content(keyed);
    EXPECT_TRUE(by_key.is_built()) << by_key.last_error();
    EXPECT_EQ(by_key.row_count(), 3);
}

// The popup's contract takes what the request asks: a combo's own list with its columns, its none row,
// what to select when it opens, every drawing switch but the grid lines, and the measures handed back.
// Answers the updates it is asked about as told.
class Answering_knob : public Spreadsheet_manipulator_knob {
public:
    std::int32_t update_content(std::uint32_t code, Update_content_commands*,
                                User_assistance_interface* frame, std::int32_t) override {
        asked.push_back(code);
        asked_by = frame;
        return answer;
    }
    std::vector<std::uint32_t> asked;
    User_assistance_interface* asked_by = nullptr;
    std::int32_t answer = 0;
};

TEST_F(ListsTest, TheOpenComboPopupAsksItsPresentationsKnobFirstAboutAnUpdate) {
    Open_combo_frame frame;
    EXPECT_EQ(frame.update_content(7, nullptr), 0) << "nothing shown: its own update, which does nothing";
    Open_combo_request request = request_for(100);
    frame.refresh_content(request);
    ASSERT_TRUE(frame.is_built()) << frame.last_error();
    ipointer<Answering_knob> knob(new Answering_knob());
    frame.contract()->set_knob(knob.get());
    for (std::int32_t answer : {0, 1}) {
        knob->answer = answer;
        EXPECT_EQ(frame.update_content(0x1001, nullptr), answer);
    }
    EXPECT_EQ(knob->asked, (std::vector<std::uint32_t>{0x1001, 0x1001}));
    EXPECT_EQ(knob->asked_by, &frame);
    frame.contract()->set_knob(nullptr);
}

TEST_F(ListsTest, TheOpenComboContractFollowsTheRequest) {
    ASSERT_TRUE(Open_combo_frame::register_window_class());
    WNDCLASSA info{};
    ASSERT_TRUE(::GetClassInfoA(nullptr, Open_combo_frame::window_class, &info));
    EXPECT_EQ(info.style, 0x24003u);
    struct Case {
        const char* name;
        unsigned options;
        bool by_text;
        qItem* current;
        qItem* row;
        std::uint32_t refresh;
        qItem* selected;
        bool list, preset_option, none_row;
    };
    const Case cases[] = {
        {"nothing to select", 0x4, false, nullptr, nullptr, request_refresh_select_nothing, nullptr, true,
         false, false},
        {"the current row", 0x4 | 0x40, false, items[0], items[1], request_refresh_select_item, items[1],
         true, false, true},
        {"a current item alone selects nothing", 0x4, false, items[1], nullptr,
         request_refresh_select_nothing, nullptr, true, false, false},
        {"the row even when none", 0x100 | 0x8, false, nullptr, nullptr, request_refresh_select_item, nullptr,
         false, true, false},
        {"the typed text", 0x4, true, items[1], items[1], request_refresh_select_text, nullptr, true, false,
         false},
    };
    for (const Case& c : cases) {
        Open_combo_frame frame;
        ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
        Open_combo_request request = request_for(200);
        request.options = c.options;
        request.current_item = c.current;
        request.current_row = c.row;
        request.has_start_text = c.by_text;
        request.start_text = vq_string("Task");
        request.presentation_texts[0] = vq_string("Code;Name");
        frame.refresh_content(request);
        ASSERT_TRUE(frame.is_built()) << c.name << ": " << frame.last_error();
        Presentation_contract* k = frame.contract();
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->get_refresh_request(), c.refresh) << c.name;
        const auto handle = [](qItem* item) {
            return item != nullptr ? static_cast<std::int32_t>(item->get_handle()) : 0;
        };
        if (c.refresh == request_refresh_select_item)
            EXPECT_EQ(k->get_select_item(), handle(c.selected)) << c.name;
        EXPECT_EQ(k->get_combo_current_item(), handle(c.current)) << c.name;
        if (c.selected != nullptr)
            EXPECT_EQ(frame.item_at(frame.table().presenter()->state().active_row), c.selected)
                << c.name << ": the row is lit";
        EXPECT_EQ(k->is_fixed(), c.list) << c.name;
        EXPECT_EQ(k->has_combo_preset_option(), c.preset_option) << c.name;
        EXPECT_EQ(k->has_none_row(), c.none_row) << c.name;
        // The combo's 0xFFD, read back by the refresh through the settings switches it turned on.
        EXPECT_EQ(k->get_drawing_mask_value(), 0xEFDu) << c.name;
        EXPECT_EQ(k->get_layout_words()[0], 7) << c.name;
        EXPECT_EQ(k->get_measure_request(), request_measure) << c.name;
        EXPECT_EQ(request.content_height, k->get_measured_extent()[1]) << c.name;
        EXPECT_GT(request.content_height, 0) << c.name;
        if (c.list) {
            Presentation_resolver r(k);
            ASSERT_NE(r.get_column_preset(), nullptr);
            EXPECT_EQ(r.get_column_preset()->get_columns_count(), 2) << c.name << ": the columns it names";
            EXPECT_EQ(frame.measures().display_column, 0) << c.name << ": the first text column";
        }
        if (c.by_text) {
            EXPECT_STREQ(k->get_select_text().c_str(), "Task");
        }
    }

    // A list brought whole (the installed fonts) is shown from its ready parts, as they are; opened
    // again it reuses them.
    Open_combo_frame fonts;
    ASSERT_TRUE(fonts.create_popup(nullptr, 200, 200));
    Open_combo_request none = request_for(200);
    none.options = 0x3;
    fonts.refresh_content(none);
    EXPECT_FALSE(fonts.is_built());
    EXPECT_FALSE(fonts.last_error().empty()) << "no ready parts: nothing to show";
    ipointer<iTable_spreadsheet> table = BuildFontTable();
    ASSERT_NE(table.get(), nullptr);
    Open_combo_request ready;
    ready.options = 0x3;
    ready.table = table.get();
    ready.table_preset = &table->get_column_preset();
    ready.has_start_text = true;
    ready.start_text = vq_string("Sans");
    fonts.refresh_content(ready);
    ASSERT_TRUE(fonts.is_built()) << fonts.last_error();
    Presentation_contract* k = fonts.contract();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(Presentation_resolver(k).get_column_preset(), ready.table_preset) << "not copied";
    EXPECT_EQ(k->get_data_sheet(), static_cast<iData_set_spreadsheet*>(table.get()));
    EXPECT_EQ(k->get_refresh_request(), request_refresh_select_text);
    EXPECT_FALSE(k->is_fixed()) << "nothing else of the request is taken";
    const std::int32_t rows = fonts.row_count();
    ASSERT_GT(rows, 2);
    // Refreshed, the list takes the presenter's incremental value and object, and lights the table row
    // handed as the current one.
    int presenters_own = 0;
    ready.has_start_text = false;
    ready.incremental_value = 7;
    ready.incremental_object = &presenters_own;
    ready.current_row = table->get_row(2);
    fonts.refresh_content(ready);
    EXPECT_EQ(fonts.contract(), k) << "the built contract is refreshed";
    EXPECT_EQ(k->get_refresh_request(), 1u) << "no request left";
    EXPECT_STREQ(k->get_select_text().c_str(), "");
    EXPECT_EQ(fonts.row_count(), rows);
    EXPECT_EQ(k->get_combo_incremental_value(), 7);
    EXPECT_EQ(k->get_combo_incremental_object(), &presenters_own);
    EXPECT_EQ(fonts.table().presenter()->state().active_row, 2);

    // Built anew from the ready parts, it takes them as well.
    Open_combo_frame again;
    ASSERT_TRUE(again.create_popup(nullptr, 200, 200));
    ready.options = 0x1;
    ready.incremental_value = 9;
    ready.current_row = table->get_row(1);
    again.refresh_content(ready);
    ASSERT_TRUE(again.is_built()) << again.last_error();
    EXPECT_EQ(again.contract()->get_combo_incremental_value(), 9);
    EXPECT_EQ(again.table().presenter()->state().active_row, 1);
}

// Runs a job from inside a popup's loop: the loop dispatches the posted message to this window.
struct Loop_job {
    Loop_job() {
        WNDCLASSA wc{};
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_APP)
                (*reinterpret_cast<std::function<void()>*>(l))();
            return ::DefWindowProcA(h, m, w, l);
        };
        wc.lpszClassName = "ComboLoopJob";
        ::RegisterClassA(&wc);
        window = ::CreateWindowExA(0, "ComboLoopJob", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                                   nullptr);
    }
    ~Loop_job() { ::DestroyWindow(window); }
    void post(std::function<void()>& job) const {
        ::PostMessageA(window, WM_APP, 0, reinterpret_cast<LPARAM>(&job));
    }
    HWND window = nullptr;
};

TEST_F(ListsTest, TheLoopGivesTheChosenRowBackAndEndsWithoutAChoiceWhenCancelled) {
    Open_combo_frame frame;
    ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
    Open_combo_request request = request_for(200);
    request.current_row = items[2];
    frame.refresh_content(request);
    Loop_job loop;

    int nested = -1;
    Open_combo_frame second;
    ASSERT_TRUE(second.create_popup(nullptr, 200, 200));
    std::function<void()> choose = [&] {
        EXPECT_EQ(Open_combo_frame::current(), &frame);
        Open_combo_request other = request_for(200);
        nested = second.run_popup(nullptr, RECT{0, 0, 200, 200}, other);
        EXPECT_TRUE(frame.choose_row(frame.table().presenter()->state().active_row));
    };
    loop.post(choose);
    EXPECT_EQ(frame.run_popup(nullptr, RECT{10, 10, 210, 300}, request), 1);
    EXPECT_EQ(nested, 0) << "a second popup does not open while one runs";
    EXPECT_EQ(request.current_row, items[2]) << "the current row was lit when the popup opened";
    EXPECT_EQ(request.current_item, items[2]);
    EXPECT_EQ(std::string(request.result_text.c_str()), std::string(items[2]->GetDisplayText().c_str()));
    EXPECT_EQ(request.popup_window, frame.GetSafeHwnd());
    EXPECT_EQ(Open_combo_frame::current(), nullptr);
    EXPECT_FALSE(::IsWindowVisible(frame.GetSafeHwnd())) << "the popup hides when its loop ends";

    std::function<void()> cancel = [] { Open_combo_frame::cancel_popup(); };
    loop.post(cancel);
    request.current_item = nullptr;
    EXPECT_EQ(frame.run_popup(nullptr, RECT{10, 10, 210, 300}, request), 0);
    EXPECT_EQ(request.current_item, nullptr);
    Open_combo_frame::cancel_popup(); // no popup runs: nothing happens
}

// A fixed list (a cell's patterns) is a table's rows: choosing one gives that row back, whose first value
// the cell takes.
TEST_F(ListsTest, AChosenRowOfAFixedListIsGivenBackWithItsValue) {
    ipointer<iTable_spreadsheet> patterns = make_fixed_combo_list(15);
    ASSERT_NE(patterns.get(), nullptr);
    Open_combo_frame frame;
    ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
    Open_combo_request request;
    request.options = Open_combo_request::option_refresh;
    request.table = patterns.get();
    request.table_preset = &patterns->get_column_preset();
    frame.refresh_content(request);
    ASSERT_TRUE(frame.is_built()) << frame.last_error();
    ASSERT_EQ(frame.row_count(), 6);
    for (std::int32_t row = 0; row < 6; ++row)
        EXPECT_EQ(frame.table().source()->cell_value(0, row).ToLong(), row) << "the rows show their values";
    Loop_job loop;
    std::function<void()> choose = [&] { EXPECT_TRUE(frame.choose_row(3)); };
    loop.post(choose);
    EXPECT_EQ(frame.run_popup(nullptr, RECT{10, 10, 210, 300}, request), 1);
    ASSERT_NE(request.chosen_row, nullptr);
    EXPECT_EQ(request.chosen_row->get_property(0).ToLong(), 3);
    EXPECT_EQ(std::string(request.result_text.c_str()), "3");
}

// A popup opened on typed text searches its display column while it runs: the typing goes on refining
// the search (a character that matches nothing is dropped), Enter chooses the row found, Escape leaves
// without a choice, and a popup opened without text does not search.
TEST_F(ListsTest, APopupOpenedOnTypedTextSearchesAsTheTypingGoesOn) {
    Open_combo_frame frame;
    ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
    Open_combo_request probe = request_for(200);
    frame.refresh_content(probe);
    ASSERT_TRUE(frame.is_built()) << frame.last_error();
    const std::int32_t column = std::max(frame.measures().display_column, 0);
    const std::string last = frame.table().source()->cell_value(column, 2).ToString().c_str();
    ASSERT_GE(last.size(), 2u);
    struct Case {
        const char* name;
        bool typed_start;
        std::vector<std::pair<UINT, WPARAM>> input;
        int result;
        qItem* chosen;
    };
    std::vector<std::pair<UINT, WPARAM>> rest;
    for (std::size_t i = 1; i < last.size(); ++i)
        rest.emplace_back(WM_CHAR, static_cast<unsigned char>(last[i]));
    std::vector<std::pair<UINT, WPARAM>> refine = rest;
    refine.insert(refine.begin(), {WM_CHAR, '~'}); // matches nothing: dropped
    refine.emplace_back(WM_KEYDOWN, VK_RETURN);
    std::vector<std::pair<UINT, WPARAM>> leave = rest;
    leave.emplace_back(WM_KEYDOWN, VK_ESCAPE);
    const Case cases[] = {
        {"typing refines and Enter chooses", true, refine, 1, items[2]},
        {"Escape leaves popup and search", true, leave, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open_combo_request request = request_for(200);
        request.has_start_text = c.typed_start;
        request.start_text = vq_string(last.substr(0, 1).c_str());
        frame.refresh_content(request);
        request.current_item = nullptr;
        for (const auto& [message, key] : c.input)
            ::PostMessageA(frame.GetSafeHwnd(), message, key, 0);
        EXPECT_EQ(frame.run_popup(nullptr, RECT{10, 10, 210, 300}, request), c.result);
        EXPECT_EQ(request.current_item, c.chosen);
        EXPECT_FALSE(frame.is_searching()) << "the search ends with the popup";
        EXPECT_EQ(frame.table().active_search(), nullptr);
    }
    Open_combo_request plain = request_for(200);
    frame.refresh_content(plain);
    EXPECT_FALSE(frame.preselect_combo_row(plain)) << "no typed text: no search";
}

// The wheel glides the popup's list as it does a sheet: many small steps, the end of the list stops the
// glide where the rows end, and the bar lights up while it moves.
TEST_F(ListsTest, TheWheelGlidesTheOpenComboListToItsEndAndLightsItsBar) {
    for (int i = 4; i <= 60; ++i) {
        const std::string code = "A" + std::to_string(i);
        items.push_back(add_activity(code.c_str(), ("Task " + code).c_str()));
    }
    thread->commit_transaction();
    Open_combo_frame frame;
    ASSERT_TRUE(frame.create_popup(nullptr, 200, 200));
    Open_combo_request request = request_for(200);
    frame.refresh_content(request);
    ASSERT_TRUE(frame.is_built()) << frame.last_error();
    ::SetWindowPos(frame.GetSafeHwnd(), nullptr, 10, 10, 200, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    User_assistance::Scroll_animator& animator = frame.scroll_animator();
    User_assistance::Scroll_animator::reset_shared_state();
    std::vector<User_assistance::Job_ptr> jobs;
    animator.set_job_sink([&](User_assistance::Job_ptr job) {
        jobs.push_back(std::move(job));
        return true;
    });
    std::uint32_t tick = 100000;
    animator.now = [&] { return tick; };
    animator.pointer = [] { return POINT{20, 20}; };
    const auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tick += 20;
            for (const User_assistance::Job_ptr& job : std::vector<User_assistance::Job_ptr>(jobs))
                if (!job->is_closed()) {
                    job->step(20.0f);
                    animator.animation_step(*job);
                }
        }
    };
    // Where the rows stand: the first row shown and how far it is scrolled up.
    const auto rows_at = [&frame] {
        const Sheet_table_presenter* p = frame.table().presenter();
        return std::pair<std::int32_t, std::int32_t>(p->row_bar_position(), p->state().row_scroll);
    };
    const auto top = rows_at();
    ASSERT_TRUE(
        animator.handle_message(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0, tick, POINT{}));
    std::set<std::pair<std::int32_t, std::int32_t>> positions;
    for (int i = 0; i < 30; ++i) {
        frames(1);
        positions.insert(rows_at());
    }
    EXPECT_GT(positions.size(), 5u) << "many small steps, not one jump";
    EXPECT_GT(*positions.rbegin(), top);
    // Lit while it glides: the bar under a point of its strip shows a level below the normal one.
    RECT client{};
    ::GetClientRect(frame.GetSafeHwnd(), &client);
    POINT on_bar{client.right - Open_combo_frame::ring - 2, client.top + Open_combo_frame::ring + 20};
    ::ClientToScreen(frame.GetSafeHwnd(), &on_bar);
    Scrollbar* bar = frame.ScrollbarAtScreenPoint(on_bar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(frame.ScrollbarAtScreenPoint(POINT{on_bar.x - 60, on_bar.y}), nullptr);
    frames(20);
    EXPECT_LT(bar->get_state(), Scrollbar::normal_state);
    // Ctrl turns a notch into ten: far past the end, the glide settles where the rows end.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(animator.handle_message(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0,
                                            tick, POINT{}));
    frames(600);
    const long end = frame.GetScrollPosition(Spreadsheet_table::vertical_bar);
    EXPECT_EQ(end + frame.GetScrollPage(Spreadsheet_table::vertical_bar), 10000) << "at the end of the list";
    EXPECT_TRUE(animator.scroll_job()->is_closed()) << "at rest";
}

} // namespace

namespace {

// A form's text editor offers its token collection in the open-combo popup on F8: the keys choose a
// row, the select action names the token, and it goes into the text between braces.
class TokenListTest : public ListsTest {
protected:
    void SetUp() override {
        ListsTest::SetUp();
        ASSERT_TRUE(Open_combo_frame::register_window_class());
        CBasicEditor::set_token_popup_factory(
            []() -> std::unique_ptr<Open_combo_popup> { return std::make_unique<Open_combo_frame>(); });
        ASSERT_TRUE(
            host.CreateEx(0, nullptr, "form", WS_POPUP | WS_VISIBLE, 40, 40, 420, 260, nullptr, nullptr));
        ASSERT_TRUE(text.CreateEditWindow(0, RECT{10, 10, 300, 150}, &host, 101));
        text.GetBasicEditor()->SetInterpreter(&interpreter);
        text.SetTokenCollection("listActivities");
        text.SetTokenSelectAction("g_sTokenString = choice.Code");
        text.GetAsciiEditor()->load_text("Due ", {}, "", "Note", false, true, true);
        text.GetAsciiEditor()->set_caret_position(4);
    }
    void TearDown() override {
        CBasicEditor::set_token_popup_factory({});
        text.DestroyWindow();
        host.DestroyWindow();
        win32::pump_messages();
        ListsTest::TearDown();
    }
    // F8 in the control; the keys go to the popup once it runs.
    void press_f8_then(std::vector<UINT> keys) {
        std::function<void()> job = [&] {
            ASSERT_NE(Open_combo_frame::current(), nullptr) << "the token list runs in the open-combo popup";
            shown = Open_combo_frame::current()->GetSafeHwnd();
            ::GetWindowRect(shown, &placed);
            open_while_shown = text.IsTokenPopupOpen();
            for (UINT k : keys)
                ::PostMessageA(shown, WM_KEYDOWN, k, 0);
        };
        loop.post(job);
        text.SetFocus();
        ::SendMessageA(text.GetSafeHwnd(), WM_KEYDOWN, VK_F8, 0);
        win32::pump_messages();
    }
    std::string typed() const { return text.GetAsciiEditor()->get_text().str(); }

    CWnd host;
    CVQEditTextCtrl text;
    Qvm_interpreter interpreter;
    Loop_job loop;
    HWND shown = nullptr;
    RECT placed{0, 0, 0, 0};
    bool open_while_shown = false;
};

TEST_F(TokenListTest, TheChosenRowsTokenGoesIntoTheTextBetweenBraces) {
    press_f8_then({VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(open_while_shown) << "focus loss must not commit while the list is open";
    EXPECT_FALSE(text.IsTokenPopupOpen()) << "closed again with the list";
    EXPECT_EQ(placed.bottom - placed.top, 370);
    EXPECT_GE(placed.right - placed.left, 150);
    EXPECT_LE(placed.right - placed.left, 370);
    EXPECT_EQ(typed(), "Due {A2}");
    EXPECT_EQ(text.GetAsciiEditor()->get_caret().position, 8) << "after the closing brace";
    EXPECT_EQ(kernel::script::to_text(interpreter.GetValue("g_sTokenString")), "A2");
}

TEST_F(TokenListTest, EscapeOrNoCollectionLeavesTheText) {
    press_f8_then({VK_DOWN, VK_ESCAPE});
    EXPECT_EQ(typed(), "Due ");
    EXPECT_FALSE(text.IsTokenPopupOpen());
    // A collection text that names nothing opens no popup.
    text.SetTokenCollection("system.NoSuchList");
    shown = nullptr;
    text.SetFocus();
    ::SendMessageA(text.GetSafeHwnd(), WM_KEYDOWN, VK_F8, 0);
    win32::pump_messages();
    EXPECT_EQ(Open_combo_frame::current(), nullptr);
    EXPECT_EQ(typed(), "Due ");
    EXPECT_FALSE(text.IsTokenPopupOpen());
}

} // namespace
