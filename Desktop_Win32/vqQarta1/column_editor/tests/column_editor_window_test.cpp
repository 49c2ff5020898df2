// The column editor's window over a real presentation: its panes are spreadsheets a user types into,
// its buttons edit the working preset, "OK" writes it into the presentation and "Anuluj" leaves the
// presentation as it was; the property pane lists what the column pane has selected.
#include "column_editor/Column_editor.h"
#include "column_preset_text.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/Presentation_library.h"
#include "vqkernel/tests/kernel_fixture.h"

#include "presentation/Presentation_resolver.h"
#include "sheet_view/Sheet_context_menu.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "mfc/afx_app.h"
#include "win32/tests/png_picture.h"
#include "win32/tests/posted_steps.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using W = Column_editor;
using Settings = General_spreadsheet_presentation_settings;

using column_preset_test::captions;
using column_preset_test::S;

// The texts of a pane's column, row by row.
std::vector<std::string> column_texts(Editor_sheet& pane, int column) {
    std::vector<std::string> out;
    for (int r = 0; r < pane.data().get_table_rows_count(); ++r)
        out.push_back(pane.data().get_value(column, r).ToString().c_str());
    return out;
}

LPARAM at(const Sheet_rect& r) {
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

class ColumnEditorWindow : public ::testing::Test {
protected:
    void SetUp() override {
        auto* preset = new Column_preset_definition();
        for (const char* name : {"Code", "Name", "Start"}) {
            Column_definition c(preset->get_columns_count() + 1, S(name), 1000, 1);
            c.set_visibility(true);
            c.add_expression_set(S(std::string("self.") + name), 0, 1);
            preset->add_column(c);
        }
        header.put_component(preset);
        open_window();
        ASSERT_NE(window->column_pane().hwnd(), nullptr);
    }
    void TearDown() override { window.reset(); }
    // A new editor over the presentation, its window made.
    void open_window() {
        window.reset();
        window = std::make_unique<W>();
        ASSERT_TRUE(window->open(&header));
        ASSERT_TRUE(window->create(nullptr));
    }

    Column_preset_definition& active() { return *header.get_component<Column_preset_definition>(1, {}); }
    Editor_sheet& columns() { return window->column_pane(); }
    Editor_sheet& properties() { return window->property_pane(); }
    void select_column(int row, int column = 0) { columns().select_cell(column, row, false); }
    // The modal loop found nothing to do: the window carries out what its panes have queued.
    void idle() { ::SendMessageA(window->m_hWnd, WM_KICKIDLE, MSGF_DIALOGBOX, 0); }
    // Clicks a button of the window as the mouse would.
    void click(int id) { column_preset_test::click_control(*window, id); }
    // Runs the test's steps from the message loop, in order. A step that starts an edit of the table ends
    // with the call that starts it: the next step runs while the edit runs. An edit still running after
    // the last step is cancelled and fails the test.
    static void in_steps(Spreadsheet_table& table, std::vector<std::function<void()>> steps) {
        win32_test::Posted_steps posted(
            [&table]() -> const void* { return table.is_editing() ? &table.editor() : nullptr; },
            [&table] { table.editor().cancel(); });
        posted.run(std::move(steps));
    }

    // Clicks the property pane's "Width" value (row 2), starts its edit with F2 and turns 1000 into
    // `digits` followed by "00" (two digits typed over the first two); then `finish` runs in the edit.
    void type_width(const std::string& digits, const std::function<void(HWND)>& finish) {
        HWND pane = properties().hwnd();
        ::SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, at(properties().table().cell_rect(1, 2)));
        ::SendMessageA(pane, WM_LBUTTONUP, 0, at(properties().table().cell_rect(1, 2)));
        in_steps(properties().table(), {[&] { ::SendMessageA(pane, WM_KEYDOWN, VK_F2, 0); },
                                        [&] {
                                            ASSERT_TRUE(properties().table().is_editing());
                                            ::SendMessageA(pane, WM_KEYDOWN, VK_HOME, 0);
                                            for (int i = 0; i < 2; ++i)
                                                ::SendMessageA(pane, WM_KEYDOWN, VK_DELETE, 0);
                                            for (char ch : digits)
                                                ::SendMessageA(pane, WM_CHAR, static_cast<WPARAM>(ch), 0);
                                            finish(pane);
                                        }});
    }

    Presentation_header header{Presentation_signature_id(4711), 0};
    std::unique_ptr<W> window;
};

TEST_F(ColumnEditorWindow, ACaptionTypedIntoTheColumnPaneIsWrittenByOk) {
    EXPECT_EQ(column_texts(columns(), 0), (std::vector<std::string>{"Code", "Name", "Start"}));
    // A click on the second caption, F2, the new text, Enter: as a user edits a cell.
    HWND pane = columns().hwnd();
    ::SendMessageA(pane, WM_LBUTTONDOWN, MK_LBUTTON, at(columns().table().cell_rect(0, 1)));
    ::SendMessageA(pane, WM_LBUTTONUP, 0, at(columns().table().cell_rect(0, 1)));
    ASSERT_EQ(columns().selected_row(), 1);
    in_steps(columns().table(), {[&] { ::SendMessageA(pane, WM_KEYDOWN, VK_F2, 0); },
                                 [&] {
                                     ASSERT_TRUE(columns().table().is_editing());
                                     ::SendMessageA(pane, WM_KEYDOWN, VK_END, 0);
                                     for (char ch : std::string(" of task"))
                                         ::SendMessageA(pane, WM_CHAR, static_cast<WPARAM>(ch), 0);
                                     ::SendMessageA(pane, WM_KEYDOWN, VK_RETURN, 0);
                                 }});
    EXPECT_EQ(captions(window->preset())[1], "Name of task");
    EXPECT_EQ(captions(active())[1], "Name") << "the presentation changes only with OK";
    // Enter moved on a row; back on the edited column, the property pane shows its own properties.
    EXPECT_EQ(columns().selected_row(), 2);
    select_column(1);
    EXPECT_EQ(properties().data().get_value(0, 0).ToString().str(), "Caption");
    EXPECT_EQ(properties().data().get_value(1, 0).ToString().str(), "Name of task");

    click(W::id_ok);
    EXPECT_EQ(window->result(), Column_editor::result_presentation);
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name of task", "Start"}));
}

TEST_F(ColumnEditorWindow, AnnullaLeavesThePresentationAsItWas) {
    select_column(0);
    columns().table().commit_cell_value(0, 0, variant("Id"));
    window->on_command(W::id_new);
    // The header cell is not offered in this layout: the settings are changed through the window->
    window->set_general_setting_by_name(S("Hide grid lines"), variant(1));
    click(W::id_cancel);
    EXPECT_EQ(window->result(), Column_editor::result_nothing);
    EXPECT_EQ(captions(active()), (std::vector<std::string>{"Code", "Name", "Start"}));
    const Settings* settings = header.get_component<Settings>(Settings::type, 0);
    EXPECT_TRUE(settings == nullptr ||
                settings->get_expression_long(0, Settings::setting_hide_grid_lines) == 0)
        << "a setting changed in the editor stayed after Annulla";
}

TEST_F(ColumnEditorWindow, ButtonsEditTheColumnsAndThePaneFollows) {
    struct Case {
        const char* what;
        int selected_row; // -1: nothing selected
        std::vector<int> commands;
        std::vector<std::string> captions;
        int selected_after;
    } cases[] = {
        {"new after the selected", 0, {W::id_new}, {"Code", "C1", "Name", "Start"}, 1},
        {"new at the end without selection", -1, {W::id_new}, {"Code", "Name", "Start", "C3"}, 3},
        {"delete", 1, {W::id_delete}, {"Code", "Start"}, 1},
        {"up", 2, {W::id_up}, {"Code", "Start", "Name"}, 1},
        {"up on the first does nothing", 0, {W::id_up}, {"Code", "Name", "Start"}, 0},
        {"down on the last does nothing", 2, {W::id_down}, {"Code", "Name", "Start"}, 2},
        {"down twice", 0, {W::id_down, W::id_down}, {"Name", "Start", "Code"}, 2},
        {"to the templates and back",
         0,
         {W::id_to_templates, W::id_from_template},
         {"Code", "Code", "Name", "Start"},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        W w;
        ASSERT_TRUE(w.open(&header));
        ASSERT_TRUE(w.create(nullptr));
        if (c.selected_row >= 0)
            w.column_pane().select_cell(0, c.selected_row, false);
        for (int id : c.commands) {
            if (id == W::id_from_template)
                w.template_pane().select_cell(0, 0, false);
            w.on_command(id);
        }
        EXPECT_EQ(captions(w.preset()), c.captions);
        EXPECT_EQ(column_texts(w.column_pane(), 0), c.captions) << "the pane shows the working preset";
        EXPECT_EQ(w.column_pane().selected_row(), c.selected_after);
        w.on_command(W::id_cancel);
    }
}

TEST_F(ColumnEditorWindow, TheLastColumnIsNotDeleted) {
    for (int i = 0; i < 2; ++i) {
        select_column(0);
        window->on_command(W::id_delete);
    }
    static std::string shown;
    window->set_message_sink([](const char* text) { shown = text; });
    select_column(0);
    window->on_command(W::id_delete);
    EXPECT_EQ(captions(window->preset()), std::vector<std::string>{"Start"});
    EXPECT_EQ(shown, "Preset must have at least 1 column.");
}

TEST_F(ColumnEditorWindow, ThePropertyPaneListsWhatIsSetAndAddsWhatIsChosen) {
    // What differs from the defaults: the expression cell lists the column's source expression too, the
    // caption cell only the column itself.
    select_column(1, 1);
    EXPECT_EQ(column_texts(properties(), 0),
              (std::vector<std::string>{"Caption", "Column id", "Width", "Source expression"}));
    select_column(1, 0);
    ASSERT_EQ(column_texts(properties(), 0), (std::vector<std::string>{"Caption", "Column id", "Width"}));
    // Only values are typed.
    EXPECT_FALSE(properties().is_cell_editable(0, 2));
    EXPECT_TRUE(properties().is_cell_editable(1, 2));
    // Typed into the value cell: the panes are refilled while the edit ends.
    HWND pane = properties().hwnd();
    type_width("24", [](HWND edited) { ::SendMessageA(edited, WM_KEYDOWN, VK_RETURN, 0); });
    EXPECT_FALSE(properties().table().is_editing());
    EXPECT_EQ(window->preset().get_column(1)->get_width(), 2400);
    const int width_column = window->get_expression_set_count() + 1;
    EXPECT_EQ(columns().data().get_value(width_column, 1).ToLong(), 1000) << "refilled when idle";
    idle();
    EXPECT_EQ(columns().data().get_value(width_column, 1).ToLong(), 2400) << "the column pane shows it too";
    // Insert on "Width" puts an empty row below it, which becomes current; a name is chosen only there.
    // It offers the column's own properties; "Type" chosen there shows the column's type, and its value
    // cell offers the cell types, starting with TEXT.
    properties().data().set_selected_cell(0, 2);
    ::SendMessageA(pane, WM_KEYDOWN, VK_INSERT, 0);
    idle();
    ASSERT_EQ(column_texts(properties(), 0), (std::vector<std::string>{"Caption", "Column id", "Width", ""}));
    const int blank = 3;
    EXPECT_EQ(properties().data().get_selected_row_index(), blank);
    EXPECT_TRUE(properties().is_cell_editable(0, blank));
    EXPECT_FALSE(properties().is_cell_editable(1, blank));
    Sheet_choice_request names;
    ASSERT_TRUE(properties().fill_choices(0, blank, names));
    EXPECT_EQ(names.choices.front(), "Caption");
    ASSERT_TRUE(properties().set_cell_value(0, blank, variant(S("Type"))));
    EXPECT_EQ(properties().data().get_value(1, blank).ToString().str(), "TEXT");
    Sheet_choice_request list;
    ASSERT_TRUE(properties().fill_choices(1, blank, list));
    ASSERT_EQ(list.choices.size(), 21u);
    EXPECT_EQ(list.choices.front(), "TEXT");
    EXPECT_EQ(list.selected, 0);
    // A type other than TEXT differs from the default: the list shows it from now on.
    ASSERT_TRUE(properties().set_cell_value(1, blank, variant(S("CHECKBOX"))));
    EXPECT_EQ(column_texts(properties(), 0),
              (std::vector<std::string>{"Caption", "Column id", "Width", "Type"}));
}

TEST_F(ColumnEditorWindow, ALongPropertyListScrollsWithTheCurrentRow) {
    // Every font and combo expression of the second column is set: a list longer than the pane.
    for (const char* name : {"Font name", "Font size", "Font bold", "Font italic", "Font underline", "Font align",
                             "Font text color", "Font background color", "Combo collection",
                             "Combo select action", "Combo columns source", "Combo main column", "Combo context",
                             "Combo focus item", "Combo allow none", "Combo new data action", "Combo filter"})
        ASSERT_TRUE(window->set_column_property_by_name(S(name), variant(S("x")), 1, 0)) << name;
    select_column(1, 1);
    Editor_sheet& p = properties();
    const int n = p.data().get_table_rows_count();
    ASSERT_GE(n, 20);
    p.select_cell(1, 0, false);
    struct Step {
        std::uint32_t word;
        int row;
    } steps[] = {{0x02000000, n - 1}, {0x07000000, n - 2}, {0x01000000, 0}, {0x0A000000, -1}, {0x08000000, -1}};
    for (const Step& s : steps) {
        ASSERT_TRUE(p.execute_navigation_command(s.word));
        if (s.row >= 0) {
            EXPECT_EQ(p.selected_row(), s.row);
        }
        const Sheet_table_presenter::State state = p.state();
        EXPECT_GE(state.active_row, 0) << "the current row is in view after " << std::hex << s.word;
        EXPECT_EQ(p.row_record(state.active_row), p.data().get_row_entry(p.selected_row()));
    }
    EXPECT_GT(p.row_bar_position(), 0);
    EXPECT_LT(p.row_bar_page(), 10000);
}

TEST_F(ColumnEditorWindow, PresetsAreSavedChosenAndDeletedThroughTheButtons) {
    window->prompts().name_preset = [](vq_string& name) {
        EXPECT_STREQ(name.c_str(), "Initial") << "the name dialog opens on the default name";
        name = S("Short");
        return IDOK;
    };
    int asked = 0;
    int answer = IDNO;
    window->prompts().ask = [&](const char* text, const char*) {
        ++asked;
        EXPECT_STREQ(text, "Are you sure to delete preset?");
        return answer;
    };
    select_column(2);
    window->on_command(W::id_delete);
    window->on_command(W::id_save); // no name yet: "Save as..."
    EXPECT_STREQ(window->preset_name().c_str(), "Short");
    EXPECT_EQ(window->fill_preset_list(), std::vector<vq_string>{S("Short")});

    // Back to three columns by hand, then the saved preset is chosen from the combo's list.
    window->on_command(W::id_new);
    window->prompts().choose_preset = [](const std::vector<vq_string>& names, POINT) {
        return names.size() == 1 ? 0 : -1;
    };
    click(W::id_preset_combo);
    EXPECT_STREQ(window->preset_combo()->get_text().c_str(), "Short") << "the combo shows the preset chosen";
    EXPECT_EQ(captions(window->preset()), (std::vector<std::string>{"Code", "Name"}));
    EXPECT_EQ(column_texts(columns(), 0), (std::vector<std::string>{"Code", "Name"}));

    window->on_command(W::id_delete_preset);
    EXPECT_EQ(window->fill_preset_list().size(), 1u) << "answered No";
    answer = IDYES;
    window->on_command(W::id_delete_preset);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(window->fill_preset_list().empty());
    EXPECT_TRUE(window->preset_name().IsEmpty());
    EXPECT_TRUE(window->preset_combo()->get_text().IsEmpty());
}

TEST_F(ColumnEditorWindow, SaveAsShowsAndSavesTheColumnsInTheSheetsOrder) {
    Column_definition& code = *active().get_column(0);
    code.set_flags(code.get_flags() | Column_definition::flag_right_margin);
    open_window();
    window->prompts().name_preset = [](vq_string& name) {
        name = S("Ordered");
        return IDOK;
    };
    window->on_command(W::id_save_as);
    const std::vector<std::string> order{"Name", "Start", "Code"};
    EXPECT_EQ(column_texts(columns(), 0), order) << "the right-margin column goes last";
    EXPECT_EQ(captions(window->preset()), order);
    ASSERT_TRUE(window->select_preset(S("Ordered")));
    EXPECT_EQ(captions(window->preset()), order) << "the preset is saved in that order";
}

TEST_F(ColumnEditorWindow, TheColumnsGoToTheTemplatesOnceAndTheTemplateRowStaysSelected) {
    active().get_column(2)->set_caption(S("Code"));
    open_window();
    click(W::id_all_to_templates);
    EXPECT_EQ(column_texts(window->template_pane(), 0), (std::vector<std::string>{"Code", "Name"}))
        << "two columns of one caption make one template";
    window->template_pane().select_cell(0, 1, false);
    select_column(0);
    click(W::id_to_templates);
    EXPECT_EQ(window->templates().columns().get_count(), 2) << "a caption listed already is not added";
    EXPECT_EQ(window->template_pane().selected_row(), 1) << "the template pane lost its current row";
}

// The panes are refreshed through the thread's update-request list: a request waits for the idle
// processing, a second one for the same pane joins the first behind its commands, and the kick-idle
// message of the modal loop carries them out.
TEST_F(ColumnEditorWindow, RefreshRequestsWaitForTheIdleProcessingAndJoinPerPane) {
    Update_request_list& list = *thread_update_requests();
    window->carry_out_pending_updates();
    ASSERT_EQ(list.find(&properties().target()), nullptr);
    Column_definition* code = window->preset().get_column(0);
    window->post_property_update(nullptr, code, -1, 0);
    window->post_property_update(nullptr, window->preset().get_column(2), 0, 16);
    window->post_template_update(nullptr, nullptr, 0);
    const Update_content_commands* pending = list.find(&properties().target());
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(pending->command_count(), 2) << "the pane's second request joins its first";
    EXPECT_EQ(static_cast<const column_knobs::List_properties_command*>(pending->first_command())->column,
              code)
        << "the older command comes first";
    EXPECT_NE(list.find(&window->template_pane().target()), nullptr);
    const int rows_before = properties().data().get_table_rows_count();
    EXPECT_EQ(rows_before, 0) << "a request was carried out before the idle processing";
    ::SendMessageA(window->m_hWnd, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(list.find(&properties().target()), nullptr);
    EXPECT_EQ(list.find(&window->template_pane().target()), nullptr);
    EXPECT_GT(properties().data().get_table_rows_count(), 0) << "the last request lists the column";
    // The column pane refills from the working preset, its selection moved by the deltas.
    select_column(0, 0);
    window->preset().get_column(1)->set_caption(S("Renamed"));
    window->post_update_content(nullptr, 1, 0, 1);
    EXPECT_EQ(column_texts(columns(), 0)[1], "Name");
    ::SendMessageA(window->m_hWnd, WM_KICKIDLE, 0, 0);
    EXPECT_EQ(column_texts(columns(), 0)[1], "Renamed");
    EXPECT_EQ(columns().selected_row(), 1);
}

// The editor's own operations work on its window's panes: a command, a move of the selected column, a
// template inserted; before the window is made they do nothing.
TEST_F(ColumnEditorWindow, TheEditorsOperationsWorkOnItsPanes) {
    select_column(2);
    window->move_column(1);
    EXPECT_EQ(captions(window->preset()), (std::vector<std::string>{"Code", "Start", "Name"}));
    EXPECT_EQ(column_texts(columns(), 0), (std::vector<std::string>{"Code", "Start", "Name"}));
    EXPECT_EQ(columns().selected_row(), 1) << "the selection follows the column";
    window->on_command(W::id_to_templates);
    window->insert_all_templates();
    EXPECT_EQ(captions(window->preset()), (std::vector<std::string>{"Code", "Start", "Start", "Name"}));
    W unmade;
    ASSERT_TRUE(unmade.open(&header));
    const int before = unmade.preset().get_columns_count();
    for (int id : {W::id_new, W::id_delete, W::id_up, W::id_all_from_templates})
        unmade.on_command(id);
    unmade.move_column(2);
    unmade.insert_all_templates();
    EXPECT_EQ(unmade.preset().get_columns_count(), before) << "a command without a window changed the preset";
}

// A value typed into a pane is kept when the focus goes to another pane before Enter.
TEST_F(ColumnEditorWindow, AValueTypedIntoAPaneIsKeptWhenTheFocusGoesElsewhere) {
    select_column(1, 0);
    ASSERT_EQ(column_texts(properties(), 0), (std::vector<std::string>{"Caption", "Column id", "Width"}));
    ::SetFocus(properties().hwnd());
    type_width("31", [&](HWND) { ::SetFocus(columns().hwnd()); });
    EXPECT_FALSE(properties().table().is_editing());
    EXPECT_EQ(window->preset().get_column(1)->get_width(), 3100) << "the typed value was lost";
}

// Each pane is a spreadsheet control of the window, made with its id and style, whose frame shows the
// pane's table with its knob through the pane itself; the table's presenter stays the editor's.
TEST_F(ColumnEditorWindow, ItsPanesAreSpreadsheetControlsShowingTheirTables) {
    for (auto [pane, id] : {std::pair{&window->template_pane(), int{W::id_template_pane}},
                            std::pair{&columns(), int{W::id_column_pane}},
                            std::pair{&properties(), int{W::id_property_pane}}}) {
        SCOPED_TRACE(id);
        ASSERT_NE(pane->control(), nullptr);
        const HWND w = pane->hwnd();
        char name[64] = {};
        ASSERT_GT(::GetClassNameA(w, name, sizeof name), 0);
        EXPECT_STREQ(name, "SpreadsheetWndClass");
        EXPECT_EQ(::GetDlgCtrlID(w), id);
        EXPECT_EQ(::GetParent(w), window->m_hWnd);
        EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(w, GWL_STYLE)) & 0x52011000u, 0x52011000u);
        Spreadsheet_table& shown = pane->control()->frame().table();
        EXPECT_EQ(shown.presenter(), static_cast<Sheet_table_presenter*>(pane));
        const ipointer<Presentation_contract> contract(shown.contract());
        ASSERT_NE(contract.get(), nullptr);
        EXPECT_EQ(contract->get_data_sheet(), &pane->data());
        EXPECT_NE(pane->knob(), nullptr);
        EXPECT_EQ(contract->get_knob(), pane->knob());
        auto* own = dynamic_cast<Column_editor_presenter*>(pane->data().get_presenter());
        ASSERT_NE(own, nullptr) << "the editor's presenter left the table";
        EXPECT_EQ(own->table_presenter(), static_cast<Sheet_table_presenter*>(pane));
        EXPECT_EQ(&pane->target(), dynamic_cast<User_assistance_interface*>(pane->control()));
    }
}

TEST_F(ColumnEditorWindow, TheLayoutFollowsTheWindowSize) {
    RECT pane;
    window->relayout(1200, 700);
    const RECT splitter = *window->control(W::id_splitter)->get_rect();
    ::GetWindowRect(columns().hwnd(), &pane);
    ::MapWindowPoints(nullptr, window->m_hWnd, reinterpret_cast<POINT*>(&pane), 2);
    // F = 240: the column pane starts at F + 30 and is W - F - 150 wide.
    EXPECT_EQ(pane.left, 270);
    EXPECT_EQ(pane.right - pane.left, 810);
    EXPECT_EQ(pane.bottom, splitter.top - 10);
    const RECT ok = *window->control(W::id_ok)->get_rect();
    EXPECT_EQ(ok.left, 830);
    EXPECT_EQ(ok.top, 640);
    // Below the smallest size nothing moves.
    window->relayout(600, 400);
    EXPECT_EQ(window->control(W::id_ok)->get_rect()->left, 830);
}

TEST_F(ColumnEditorWindow, TheWindowPaintsItsPanesAndButtons) {
    select_column(1, 1);
    window->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    const char* env = std::getenv("VQ_PNG_OUT");
    const fs::path png = (env ? fs::path(env) : fs::temp_directory_path()) / "column_editor.png";
    ASSERT_TRUE(win32::save_window_png(window->m_hWnd, png.c_str()));
    ctltest::Picture picture(png.string());
    ASSERT_TRUE(picture.ok());
}

// What the timer saw while the editor ran: the enabled states of the main window and of its two
// owned windows, and the count of running editor loops.
struct Seen_while_running {
    HWND main = nullptr, enabled = nullptr, disabled = nullptr;
    bool main_enabled = true, enabled_enabled = true, disabled_enabled = true;
    int loops = -1;
    int second_run = -1; // what a second editor's run answered meanwhile
    bool closed = false;
    Presentation_header* header = nullptr;
} g_seen;

void CALLBACK look_and_close(HWND, UINT, UINT_PTR id, DWORD) {
    HWND editor = ::FindWindowA(Column_editor::window_class, nullptr);
    if (!editor)
        return;
    ::KillTimer(nullptr, id);
    g_seen.main_enabled = ::IsWindowEnabled(g_seen.main) != FALSE;
    g_seen.enabled_enabled = ::IsWindowEnabled(g_seen.enabled) != FALSE;
    g_seen.disabled_enabled = ::IsWindowEnabled(g_seen.disabled) != FALSE;
    g_seen.loops = g_column_editor_loops;
    Column_editor second;
    if (second.open(g_seen.header))
        g_seen.second_run = second.run();
    g_seen.closed = true;
    ::SendMessageA(editor, WM_CLOSE, 0, 0);
}

TEST(ColumnEditorRun, TheProgramsWindowsWaitWhileItRunsAndGetTheirStatesBack) {
    CWinApp app("column editor run");
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "column_editor_run_test";
    ::RegisterClassA(&wc);
    HWND main_window = ::CreateWindowExA(0, wc.lpszClassName, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                         800, 600, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main_window, nullptr);
    CWnd main;
    main.Attach(main_window);
    app.m_pMainWnd = &main;
    g_seen = {};
    g_seen.main = main_window;
    g_seen.enabled = ::CreateWindowExA(0, wc.lpszClassName, "enabled", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                       main_window, nullptr, nullptr, nullptr);
    g_seen.disabled = ::CreateWindowExA(0, wc.lpszClassName, "disabled", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                        main_window, nullptr, nullptr, nullptr);
    ::EnableWindow(g_seen.disabled, FALSE);

    Presentation_header header{Presentation_signature_id(4713), 0};
    auto* preset = new Column_preset_definition();
    preset->add_column(Column_definition(1, S("Code"), 1000, 1));
    header.put_component(preset);
    g_seen.header = &header;
    Column_editor editor;
    ASSERT_TRUE(editor.open(&header));
    ::SetFocus(main_window);
    ::SetTimer(nullptr, 0, 20, look_and_close);
    EXPECT_EQ(editor.run(), Column_editor::result_nothing) << "the close box cancels";
    EXPECT_EQ(::GetFocus(), main_window) << "the focus did not come back to the window that had it";

    ASSERT_TRUE(g_seen.closed) << "the editor never showed";
    EXPECT_FALSE(g_seen.main_enabled || g_seen.enabled_enabled || g_seen.disabled_enabled)
        << "the program's windows took input while the editor ran";
    EXPECT_EQ(g_seen.loops, 1);
    EXPECT_EQ(g_seen.second_run, Column_editor::result_nothing) << "a second editor ran beside the first";
    EXPECT_EQ(g_column_editor_loops, 0);
    EXPECT_TRUE(::IsWindowEnabled(main_window));
    EXPECT_TRUE(::IsWindowEnabled(g_seen.enabled));
    EXPECT_FALSE(::IsWindowEnabled(g_seen.disabled)) << "a window disabled before stays so";

    app.m_pMainWnd = nullptr;
    main.Detach();
    ::DestroyWindow(g_seen.enabled);
    ::DestroyWindow(g_seen.disabled);
    ::DestroyWindow(main_window);
}

// While the editor runs, a change made on the calling thread (a script of the editor's, here the timer)
// belongs to the editor's loop: ending the loop with "Anuluj" or the close box commits it as one step.
struct Change_while_running {
    Kernel_fixture* kernel = nullptr;
    bool made = false;
} g_change;

void CALLBACK change_and_close(HWND, UINT, UINT_PTR id, DWORD) {
    HWND editor = ::FindWindowA(Column_editor::window_class, nullptr);
    if (!editor)
        return;
    ::KillTimer(nullptr, id);
    g_change.kernel->new_activity("Made while the editor ran", 2);
    g_change.made = true;
    ::SendMessageA(editor, WM_CLOSE, 0, 0);
}

class ColumnEditorLoop : public Kernel_fixture {};

TEST_F(ColumnEditorLoop, WhatTheThreadChangedWhileItRanIsCommittedWhenItsLoopEnds) {
    Presentation_header header{Presentation_signature_id(4717), 0};
    auto* preset = new Column_preset_definition();
    preset->add_column(Column_definition(1, S("Code"), 1000, 1));
    header.put_component(preset);
    auto editor = std::make_unique<Column_editor>();
    ASSERT_TRUE(editor->open(&header));
    ASSERT_FALSE(thread->has_open_transaction());
    const std::size_t steps = thread->undo_steps();
    g_change = {this, false};
    ::SetTimer(nullptr, 0, 20, change_and_close);
    EXPECT_EQ(editor->run(), Column_editor::result_nothing);
    ASSERT_TRUE(g_change.made) << "the editor never showed";
    EXPECT_FALSE(thread->has_open_transaction()) << "the loop left its changes open";
    EXPECT_EQ(thread->undo_steps(), steps + 1) << "the loop's changes are one undo step";
    const HWND shown = editor->m_hWnd;
    EXPECT_TRUE(::IsWindow(shown)) << "the window stays until the editor goes";
    editor.reset();
    EXPECT_FALSE(::IsWindow(shown)) << "the editor took its window with it";
}

} // namespace

namespace {

// An editor built over a source object reads the presentation through the object's contract, and
// refuses what it cannot edit.
TEST(ColumnEditorConstruction, TheSourceObjectsContractGivesThePresetAndTheInstructions) {
    Presentation_header header{Presentation_signature_id(4721), 0};
    Presentation_header other{Presentation_signature_id(4722), 0};
    auto* preset = new Column_preset_definition();
    preset->add_column(Column_definition(1, S("Code"), 1000, 1));
    preset->add_column(Column_definition(2, S("Name"), 1000, 1));
    header.put_component(preset);
    Presentation_resolver over_header(variant(), &header);
    Presentation_resolver over_other(variant(), &other);
    const struct {
        const char* what;
        Presentation_header* edited;
        Presentation_contract* source;
        int kind;
        bool valid;
    } cases[] = {
        {"no presentation", nullptr, over_header.get_contract(), Column_editor::source_none, false},
        {"the contract of the presentation", &header, over_header.get_contract(), Column_editor::source_none,
         true},
        {"another presentation's contract", &header, over_other.get_contract(), Column_editor::source_none,
         true},
        {"no source object", &header, nullptr, Column_editor::source_none, true},
        {"a data source without instructions", &header, over_header.get_contract(), 4, false},
        {"no source object, a data source without instructions", &header, nullptr, 4, false},
        {"a source that cannot be resolved", &header, over_header.get_contract(), 0, true},
        {"another presentation's contract, a data source without instructions", &header,
         over_other.get_contract(), 4, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Column_editor editor(c.edited, nullptr, c.kind, c.source);
        EXPECT_EQ(editor.is_valid(), c.valid);
        EXPECT_EQ(editor.get_source_object(), c.source);
        if (!c.valid) {
            EXPECT_EQ(editor.run(), 0) << "an invalid editor shows nothing";
            continue;
        }
        EXPECT_EQ(editor.get_layout(), 1);
        EXPECT_EQ(captions(editor.preset()), (std::vector<std::string>{"Code", "Name"}));
    }
}

} // namespace
