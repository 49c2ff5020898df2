// The spreadsheet table driven by synthetic keys and presses: the key and character rules, the cell
// editor's commit rules, hit codes, column resizing, scroll maths and the delayed editor start.
#include "sheet_view/Spreadsheet_table.h"

#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_parameters.h"
#include "sheet_view/Sheet_choice_list.h"
#include "sheet_view/Sheet_refresh_planner.h"
#include "sheet_view/Sheet_typing_choices.h"

#include "sheet_fixture.h"
#include "table_steps.h"

#include "win32/gdi_scoped.h"
#include "win32/tests/posted_steps.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/vq_date.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"

#include "document/Drag_object.h"
#include "presentation/Open_combo_request.h"
#include "presentation/Spreadsheet_holder.h"
#include "presentation/Spreadsheet_parameters.h"
#include "script_ide/CBasicEditor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using A = Sheet_key_action;
using F = Sheet_focus_cell;

// ---- key and character rules ---------------------------------------------------------------------------

TEST(SheetKeys, KeysGiveTheirCommands) {
    const Sheet_key_state none{}, shift{true, false, false}, ctrl{false, true, false},
        ctrl_shift{true, true, false}, ctrl_alt{false, true, true};
    const std::uint32_t middle = F::info_after_first_visible | F::info_before_last_visible;
    struct Case {
        const char* name;
        unsigned key;
        Sheet_key_state mods;
        std::uint32_t info; // cell type | position and tree flags
        Sheet_key_action expected;
        bool choice_list = false;
    };
    const Case cases[] = {
        {"Tab carries no modifier bits", VK_TAB, ctrl, cell_text, {A::navigate, 0x05000000}},
        {"Shift+Tab goes back", VK_TAB, shift, cell_text, {A::navigate, 0x06000000}},
        {"Shift+Down extends", VK_DOWN, shift, cell_text, {A::navigate, 0x08000200}},
        {"Ctrl+Shift+End", VK_END, ctrl_shift, cell_text, {A::navigate, 0x02000600}},
        {"End alone: last column", VK_END, none, cell_text, {A::navigate, 0x04000000}},
        {"Ctrl+Home: first row", VK_HOME, ctrl, cell_text, {A::navigate, 0x01000400}},
        {"Page Down", VK_NEXT, none, cell_text, {A::navigate, 0x0A000000}},
        {"Enter with Shift", VK_RETURN, shift, cell_text, {A::enter, 0x31000200}},
        {"Escape", VK_ESCAPE, none, cell_text, {A::cancel, 0x12000000}},
        {"Left inside the row moves left",
         VK_LEFT,
         none,
         cell_tree | middle | F::info_tree_expanded,
         {A::navigate, 0x06000000}},
        {"Left on the first column collapses an open row",
         VK_LEFT,
         none,
         cell_tree | F::info_before_last_visible | F::info_tree_expanded,
         {A::collapse, 0x22000000}},
        {"Ctrl+Left collapses in any column",
         VK_LEFT,
         ctrl,
         cell_tree | middle | F::info_tree_expanded,
         {A::collapse, 0x22000000}},
        {"Left on a closed row goes to the parent",
         VK_LEFT,
         none,
         cell_tree | F::info_tree_collapsed,
         {A::navigate, 0x0B000000}},
        {"Right on a closed row in the last column expands",
         VK_RIGHT,
         none,
         cell_tree | F::info_after_first_visible | F::info_tree_collapsed,
         {A::expand, 0x21000000}},
        {"Right on a closed row elsewhere moves on",
         VK_RIGHT,
         none,
         cell_tree | middle | F::info_tree_collapsed,
         {A::navigate, 0x05000000}},
        {"Ctrl+Right expands anywhere",
         VK_RIGHT,
         ctrl,
         cell_tree | middle | F::info_tree_collapsed,
         {A::expand, 0x21000000}},
        {"Delete", VK_DELETE, none, cell_text, {A::remove, 0x51000000}},
        {"F3 new item", VK_F3, none, cell_text, {A::insert, 0x41000000}},
        {"Insert has no command of its own", VK_INSERT, none, cell_text, {}},
        {"nor has Shift+Insert", VK_INSERT, shift, cell_text, {}},
        {"Backspace has none", VK_BACK, none, cell_text, {}},
        {"F7 has none", VK_F7, none, cell_text, {}},
        {"nor the number pad", VK_NUMPAD0 + 5, none, cell_text, {}},
        {"nor its plus", VK_ADD, none, cell_text, {}},
        {"F4 new sub-item", VK_F4, none, cell_text, {A::insert, 0x42000000}},
        {"Ctrl+A selects all", 'A', ctrl, cell_text, {A::navigate, 0x11000400}},
        {"Ctrl+C", 'C', ctrl, cell_text, {A::copy}},
        {"Ctrl+V", 'V', ctrl, cell_text, {A::paste}},
        {"Ctrl+Alt+K", 'K', ctrl_alt, cell_text, {A::support}},
        {"Space toggles a check box", VK_SPACE, none, cell_checkbox, {A::toggle_check}},
        {"Space on text does nothing", VK_SPACE, none, cell_text, {}},
        {"F2 edits text", VK_F2, none, cell_text, {A::edit, 0, 1}},
        {"F2 edits a date", VK_F2, none, cell_date, {A::edit, 0, 1}},
        {"F2 opens a dictionary box", VK_F2, none, cell_dictionary_box, {A::popup, 0, 5}},
        {"F2 on a check box does nothing", VK_F2, none, cell_checkbox, {}},
        {"F2 on a combo box does nothing", VK_F2, none, cell_combobox, {}},
        {"F2 on a colour does nothing", VK_F2, none, cell_color, {}},
        {"F2 with Shift does nothing", VK_F2, shift, cell_text, {}},
        {"F2 in a choice list does nothing", VK_F2, none, cell_text, {}, true},
        {"Ctrl+I searches", 'I', ctrl, cell_text, {A::search}},
        {"Ctrl+F searches", 'F', ctrl, cell_date, {A::search}},
        {"Ctrl+F on a check box does not", 'F', ctrl, cell_checkbox, {}},
        {"F7 has no command", VK_F7, none, cell_text, {}},
        {"the number pad has no command", VK_NUMPAD0, none, cell_text, {}},
        {"Backspace has no command", VK_BACK, none, cell_text, {}},
    };
    for (const Case& c : cases) {
        F f;
        f.info = c.info;
        f.own_type = static_cast<std::uint8_t>(c.info & 0xFF);
        f.has_current_row = true;
        f.row_count = 3;
        f.choice_list = c.choice_list;
        EXPECT_EQ(sheet_key_action(c.key, c.mods, f), c.expected) << c.name;
    }
}

TEST(SheetKeys, CharactersEditSearchOrOpenPopups) {
    const Sheet_key_state none{}, ctrl{false, true, false};
    struct Case {
        const char* name;
        char32_t ch;
        Sheet_key_state mods;
        std::uint8_t type;
        bool default_isearch, auto_isearch, fast_edit;
        Sheet_key_action expected;
    };
    const Case cases[] = {
        {"a letter edits a text cell", 'x', none, cell_text, true, false, false, {A::edit, 0, 0, 'x'}},
        {"a tree cell searches by default", 'x', none, cell_tree, true, false, false, {A::search, 0, 0, 'x'}},
        {"a fast-edit tree cell edits", 'x', none, cell_tree, false, false, true, {A::edit, 0, 0, 'x'}},
        {"an auto-search text column searches",
         'x',
         none,
         cell_text,
         false,
         true,
         false,
         {A::search, 0, 0, 'x'}},
        {"auto search with fast edit edits", 'x', none, cell_text, false, true, true, {A::edit, 0, 0, 'x'}},
        {"Ctrl+letter never edits", 'x', ctrl, cell_text, true, false, false, {}},
        {"Enter does not start an edit", 13, none, cell_text, true, false, false, {}},
        {"Escape does not start an edit", 27, none, cell_text, true, false, false, {}},
        {"a space opens the date popup", ' ', none, cell_date, true, false, false, {A::popup, 0, 0, ' '}},
        {"a digit edits a date", '1', none, cell_date, true, false, false, {A::edit, 0, 0, '1'}},
        {"a letter opens a combo", 'a', none, cell_combobox, true, false, false, {A::popup, 0, 0, 'a'}},
        {"Escape opens no combo", 27, none, cell_combobox, true, false, false, {}},
        {"Tab opens no dictionary box", 9, none, cell_dictionary_box, true, false, false, {}},
        {"Tab starts no search in a tree cell", 9, none, cell_tree, true, false, false, {}},
        {"Tab starts no edit of a date", 9, none, cell_date, true, false, false, {}},
        {"Backspace starts no search", 8, none, cell_text, false, true, false, {}},
        {"Backspace edits a text cell from empty",
         8,
         none,
         cell_text,
         false,
         false,
         false,
         {A::edit, 0, 0, 0}},
        {"and a date", 8, none, cell_date, false, false, false, {A::edit, 0, 0, 0}},
        {"Ctrl+Backspace does not", 8, ctrl, cell_text, false, false, false, {}},
        {"Backspace opens no combo", 8, none, cell_combobox, false, false, false, {}},
        {"Tab opens no combo", 9, none, cell_combobox, false, false, false, {}},
        {"a letter opens a dictionary box",
         'd',
         none,
         cell_dictionary_box,
         false,
         false,
         false,
         {A::popup, 0, 0, 'd'}},
        {"a check box takes no characters", 'x', none, cell_checkbox, true, false, false, {}},
    };
    for (const Case& c : cases) {
        F f;
        f.info = c.type;
        f.own_type = c.type;
        f.has_current_row = true;
        f.row_count = 3;
        f.default_isearch = c.default_isearch;
        f.auto_isearch = c.auto_isearch;
        f.fast_edit = c.fast_edit;
        EXPECT_EQ(sheet_char_action(c.ch, c.mods, f), c.expected) << c.name;
    }
}

// ---- the cell editor's commit rules ----------------------------------------------------------------------

std::string date_text(int y, int m, int d) {
    vq_date date;
    date.SetDate(y, m, d);
    return date.GetFormattedDate().str();
}

TEST(SheetCellEditor, CommitRules) {
    const Sheet_key_state none{}, shift{true, false, false};
    const std::string march = date_text(2027, 3, 1);
    struct Case {
        const char* name;
        std::uint8_t type;
        const char* cell;
        std::string start; // typed to start
        bool select;
        std::string typed;
        int backspaces;
        unsigned key;
        Sheet_key_state mods;
        bool ended, handed;
        std::string value; // as text, when handed
        std::uint32_t navigation;
        bool refused;
    };
    const Case cases[] = {
        {"a typed start is handed over with Enter", cell_text, "Survey", "A", false, "bc", 0, VK_RETURN, none,
         true, true, "Abc", Spreadsheet_ascii_editor_handler::move_down_keeping_last, false},
        {"an unchanged cell hands nothing but moves", cell_text, "Survey", "", false, "", 0, VK_RETURN, none,
         true, false, "", Spreadsheet_ascii_editor_handler::move_down_keeping_last, false},
        {"an emptied text cell hands an empty text", cell_text, "Survey", "", true, "", 1, VK_RETURN, none,
         true, true, "", Spreadsheet_ascii_editor_handler::move_down_keeping_last, false},
        {"Escape keeps the cell", cell_text, "Survey", "Z", false, "zz", 0, VK_ESCAPE, none, true, false, "",
         0, false},
        {"Tab moves on", cell_text, "Survey", "x", false, "", 0, VK_TAB, none, true, true, "x",
         Spreadsheet_ascii_editor_handler::move_next, false},
        {"Shift+Tab moves back", cell_text, "Survey", "x", false, "", 0, VK_TAB, shift, true, true, "x",
         Spreadsheet_ascii_editor_handler::move_previous, false},
        {"Up leaves upwards", cell_text, "Survey", "x", false, "", 0, VK_UP, none, true, true, "x",
         Spreadsheet_ascii_editor_handler::move_up, false},
        {"Down leaves downwards", cell_text, "Survey", "x", false, "", 0, VK_DOWN, none, true, true, "x",
         Spreadsheet_ascii_editor_handler::move_down, false},
        {"Shift+Up selects in the text and stays", cell_text, "Survey", "x", false, "", 0, VK_UP, shift,
         false, false, "", 0, false},
        {"a date that reads is handed as a date", cell_date, "", march.substr(0, 1), false, march.substr(1),
         0, VK_RETURN, none, true, true, march, Spreadsheet_ascii_editor_handler::move_down_keeping_last,
         false},
        {"a date that does not read is refused", cell_date, march.c_str(), "n", false, "ot a date", 0,
         VK_RETURN, none, false, false, "", 0, true},
        {"an emptied date keeps its date", cell_date, march.c_str(), "", true, "", 1, VK_RETURN, none, true,
         false, "", Spreadsheet_ascii_editor_handler::move_down_keeping_last, false},
    };
    for (const Case& c : cases) {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q;
        q.column = 1;
        q.row = 2;
        q.cell_type = c.type;
        q.cell_text = c.cell;
        q.aStartWithText = c.start;
        q.navigate = true;
        q.select = c.select;
        q.rect = RECT{10, 10, 200, 30};
        ASSERT_TRUE(e.start(q)) << c.name;
        for (char ch : c.typed)
            e.char_in(static_cast<unsigned char>(ch));
        for (int i = 0; i < c.backspaces; ++i)
            e.key_down(VK_BACK, none);
        const Spreadsheet_ascii_editor_handler::Outcome o = e.key_down(c.key, c.mods);
        EXPECT_EQ(o.ended, c.ended) << c.name;
        EXPECT_EQ(o.handed, c.handed) << c.name;
        EXPECT_EQ(!o.refusal.empty(), c.refused) << c.name;
        EXPECT_EQ(o.navigation, c.navigation) << c.name;
        EXPECT_EQ(e.is_active(), !c.ended) << c.name;
        if (c.handed) {
            EXPECT_FALSE(o.value.IsEmpty()) << c.name << ": a value, never null";
            const std::string text =
                c.type == cell_date ? o.value.GetDate().GetFormattedDate().str() : o.value.ToString().str();
            EXPECT_EQ(text, c.value) << c.name;
            EXPECT_EQ(o.value.GetType(), c.type == cell_date ? variant::vt_date : variant::vt_string)
                << c.name;
        }
        if (c.refused) {
            EXPECT_EQ(e.text(), "not a date") << c.name << ": the typed text stays";
            EXPECT_TRUE(e.key_down(VK_ESCAPE, none).ended) << c.name;
        }
    }
    // An edit whose contract does not ask to navigate: Enter moves on sideways, Tab stays in the text.
    Spreadsheet_ascii_editor_handler e;
    Spreadsheet_ascii_editor_handler::Request q;
    q.cell_text = "ab";
    q.rect = RECT{10, 10, 200, 30};
    ASSERT_TRUE(e.start(q));
    // The edit works in the caller's contract: the running editor is written into it, and taken out at
    // the end.
    EXPECT_EQ(&e.request(), &q);
    EXPECT_EQ(q.editor, &e.core());
    EXPECT_FALSE(e.key_down(VK_TAB, none).ended);
    EXPECT_EQ(e.key_down(VK_RETURN, none).navigation, Spreadsheet_ascii_editor_handler::move_next);
    EXPECT_EQ(q.editor, nullptr);
}

TEST(SheetCellEditor, ADateIsTakenOnlyWhenTheColumnShowsItsYear) {
    struct Case {
        const char* format;
        const char* text;
        bool taken;
    };
    const Case cases[] = {
        {"dd/MM/yy", "25/03/27", true},     {"dd/MM/yy", "2027-03-25", true},
        {"dd/MM/yy", "4602-05-02", false}, // would show as 02/05/02, another century
        {"dd/MM/yyyy", "4602-05-02", true}, {"dd/MM/yyyy", "31/02/2027", false},
    };
    const int index = vq_date::GetCurrentFormatIndex();
    const vq_string kept = vq_date::GetFormatString(9);
    for (const Case& c : cases) {
        vq_date::SetCurrentFormat(c.format, 9);
        vq_date::SetCurrentFormat(9);
        variant value;
        EXPECT_EQ(Spreadsheet_ascii_editor_handler::value_for_text(cell_date, c.text, value), c.taken)
            << c.format << " " << c.text;
    }
    vq_date::SetCurrentFormat(kept.c_str(), 9);
    vq_date::SetCurrentFormat(index);
}

TEST(SheetCellEditor, APressPlacesTheCaretADragSelectsAndTheCaretBlinks) {
    const Sheet_key_state none{};
    Spreadsheet_ascii_editor_handler e;
    Spreadsheet_ascii_editor_handler::Request q;
    q.cell_text = "abcdef";
    q.rect = RECT{10, 0, 300, 20};
    q.start_mode = 2;
    q.start_point = POINT{11, 10};
    ASSERT_TRUE(e.start(q));
    EXPECT_EQ(e.caret(), 0) << "a click start puts the caret where the click was";
    e.mouse_down(POINT{299, 10}, false);
    EXPECT_EQ(e.caret(), 6);
    EXPECT_EQ(e.selection_anchor(), 6) << "a press selects nothing";
    e.mouse_down(POINT{11, 10}, false);
    e.mouse_move(POINT{299, 10});
    e.mouse_up();
    EXPECT_EQ(e.selection_anchor(), 0);
    EXPECT_EQ(e.caret(), 6) << "a drag selects from the press";
    e.mouse_move(POINT{11, 10});
    EXPECT_EQ(e.caret(), 6) << "moves after the release select nothing";
    e.mouse_down(POINT{11, 10}, false);
    e.mouse_up();
    e.mouse_down(POINT{299, 10}, true);
    EXPECT_EQ(e.selection_anchor(), 0) << "Shift and a press select from the caret";
    EXPECT_EQ(e.caret(), 6);
    EXPECT_TRUE(e.caret_shown());
    e.blink();
    EXPECT_FALSE(e.caret_shown());
    e.key_down(VK_HOME, none);
    EXPECT_TRUE(e.caret_shown()) << "a key shows the caret at once";
}

TEST(SheetCellEditor, ArrowsLeaveTheCellOnTheSecondPressAtABorder) {
    const Sheet_key_state none{};
    Spreadsheet_ascii_editor_handler e;
    Spreadsheet_ascii_editor_handler::Request q;
    q.cell_text = "ab";
    q.rect = RECT{0, 0, 100, 20};
    ASSERT_TRUE(e.start(q));
    EXPECT_FALSE(e.key_down(VK_RIGHT, none).ended) << "the caret is at the end: the first press lands there";
    EXPECT_EQ(e.key_down(VK_RIGHT, none).navigation, Spreadsheet_ascii_editor_handler::move_next);
    ASSERT_TRUE(e.start(q));
    e.key_down(VK_HOME, none);
    EXPECT_FALSE(e.key_down(VK_LEFT, none).ended);
    EXPECT_EQ(e.key_down(VK_LEFT, none).navigation, Spreadsheet_ascii_editor_handler::move_previous);
    q.rect = RECT{0, 0, 0, 20};
    EXPECT_FALSE(e.start(q)) << "a cell out of view takes no edit";
}

namespace {
// A popup window at (100, 50), 400 x 200, of a class of the test's own with that window procedure.
HWND host_window(WNDPROC proc, const char* class_name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = class_name;
    ::RegisterClassA(&wc);
    return CreateWindowExA(0, class_name, "", WS_POPUP, 100, 50, 400, 200, nullptr, nullptr, nullptr,
                           nullptr);
}
// An edit of the text "ab" in a cell at (10, 10)-(200, 30) of the window.
// An edit in `window` over the rectangle (10, 10)-(200, 30).
Spreadsheet_ascii_editor_handler::Request edit_in(HWND window) {
    Spreadsheet_ascii_editor_handler::Request q;
    q.hwnd = window;
    q.rect = RECT{10, 10, 200, 30};
    return q;
}

Spreadsheet_ascii_editor_handler::Request ab_in(HWND window) {
    Spreadsheet_ascii_editor_handler::Request q = edit_in(window);
    q.cell_text = "ab";
    return q;
}
} // namespace

// While the edit runs a point of the screen falls on the choice popup (while it shows), on the editor
// (its rectangle in the table window's client coordinates) or elsewhere.
TEST(SheetCellEditor, APointFallsOnTheShownPopupTheEditorOrElsewhere) {
    HWND window =
        CreateWindowExA(0, "STATIC", "", WS_POPUP, 100, 50, 400, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const RECT popup{origin.x + 10, origin.y + 30, origin.x + 200, origin.y + 150};
    Open_combo_request choices;
    struct Case {
        const char* name;
        HWND window;
        bool popup_open;
        POINT screen;
        int hit;
    };
    const Case cases[] = {
        {"on the editor", window, false, {origin.x + 50, origin.y + 15}, 1},
        {"on its last pixel", window, false, {origin.x + 199, origin.y + 29}, 1},
        {"past its edge", window, false, {origin.x + 200, origin.y + 15}, 0},
        {"the client point itself is not on the screen there", window, false, {50, 15}, 0},
        {"on the shown popup", window, true, {origin.x + 50, origin.y + 100}, 2},
        {"where the popup was, once it went", window, false, {origin.x + 50, origin.y + 100}, 0},
        {"no window: client and screen are one", nullptr, false, {50, 15}, 1},
    };
    for (const Case& c : cases) {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q = ab_in(c.window);
        EXPECT_EQ(e.hit_test(c.screen), 0) << c.name << ": outside an edit";
        ASSERT_TRUE(e.start(q)) << c.name;
        e.note_choice_popup(&choices, c.popup_open);
        EXPECT_EQ(e.hit_test(c.screen, &popup), c.hit) << c.name;
        e.cancel();
    }
    DestroyWindow(window);
}

// The edit's caret blinks by a timer of the edit's window, the first of the identifiers from 1001 it
// takes: its ticks are the edit's while its loop runs, the window's other timers still reach the window,
// and the timer goes with the edit. A window that takes no timer (one that is gone) still edits.
namespace {
struct Timer_host {
    static std::vector<UINT_PTR>& ticks() {
        static std::vector<UINT_PTR> seen;
        return seen;
    }
    static int& keys_up() {
        static int count = 0;
        return count;
    }
    static std::function<void()>& on_app() {
        static std::function<void()> f;
        return f;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_TIMER)
            ticks().push_back(static_cast<UINT_PTR>(wparam));
        if (message == WM_KEYUP)
            ++keys_up();
        if (message == WM_APP && on_app())
            on_app()();
        return ::DefWindowProcA(hwnd, message, wparam, lparam);
    }
};
} // namespace

TEST(SheetCellEditor, TheCaretBlinksByATimerOfTheEditsWindowThatGoesWithTheEdit) {
    HWND window = host_window(&Timer_host::proc, "Sheet_edit_timer_host");
    ASSERT_NE(window, nullptr);
    Timer_host::ticks().clear();
    Timer_host::keys_up() = 0;
    {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q = ab_in(window);
        EXPECT_EQ(e.caret_timer(), 0u) << "no timer outside an edit";
        ASSERT_TRUE(e.start(q));
        EXPECT_EQ(e.caret_timer(), 1001u);
        // The hook's answers: the caret's tick blinks and is taken; another timer is passed on.
        EXPECT_TRUE(e.caret_shown());
        EXPECT_EQ(e.on_timer(1001), Win_message_handler::message_taken);
        EXPECT_FALSE(e.caret_shown());
        EXPECT_EQ(e.on_timer(77), Win_message_handler::message_passed);
        EXPECT_FALSE(e.caret_shown()) << "another timer does not blink the caret";
        // Through the edit's loop: its own tick never reaches the window, the window's own does.
        ::PostMessageA(window, WM_TIMER, 1001, 0);
        ::PostMessageA(window, WM_TIMER, 77, 0);
        ::PostMessageA(window, WM_KEYUP, 'A', 0xC0000001);
        ::PostMessageA(window, WM_APP, 0, 0);
        Timer_host::on_app() = [&] { e.cancel(); };
        EXPECT_EQ(e.edit_cell(), 0);
        Timer_host::on_app() = nullptr;
        EXPECT_FALSE(e.is_active());
        EXPECT_EQ(std::count(Timer_host::ticks().begin(), Timer_host::ticks().end(), UINT_PTR{1001}), 0)
            << "the caret's ticks are the edit's";
        EXPECT_EQ(std::count(Timer_host::ticks().begin(), Timer_host::ticks().end(), UINT_PTR{77}), 1)
            << "the window's own timer reaches it";
        EXPECT_EQ(Timer_host::keys_up(), 0) << "a key let go is the edit's editor's";
        EXPECT_EQ(e.caret_timer(), 0u);
        EXPECT_FALSE(::KillTimer(window, 1001)) << "the edit's end killed its timer";
        EXPECT_EQ(e.on_timer(1001), Win_message_handler::message_passed) << "no edit, no tick of its own";
    }
    {
        // A handler that goes while its edit runs takes its timer with it.
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q = ab_in(window);
        ASSERT_TRUE(e.start(q));
        EXPECT_EQ(e.caret_timer(), 1001u);
    }
    EXPECT_FALSE(::KillTimer(window, 1001)) << "the handler's end killed its timer";
    DestroyWindow(window);
    {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q = ab_in(window);
        ASSERT_TRUE(e.start(q)) << "a window that is gone still edits";
        EXPECT_EQ(e.caret_timer(), 0u) << "it takes no timer, and the start does not wait for one";
        e.cancel();
    }
}

// The edit's own loop takes the keys, characters, presses and moves of its window: inside the editor
// they are the editor's and the window never sees them; a move elsewhere reaches the window, and a press
// elsewhere ends the edit, handing the text to the sheet, and then reaches the window too. A text the
// press cannot hand over keeps the edit open and the press goes nowhere.
namespace {
struct Input_host {
    static std::vector<UINT>& seen() {
        static std::vector<UINT> messages;
        return messages;
    }
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_LBUTTONDOWN ||
            message == WM_MOUSEMOVE)
            seen().push_back(message);
        // The last message posted: an edit still running failed to end and is ended here.
        if (message == WM_APP && guard() && guard()->is_active()) {
            ADD_FAILURE() << "the edit did not end";
            guard()->cancel();
        }
        return ::DefWindowProcA(hwnd, message, wparam, lparam);
    }
    static Spreadsheet_ascii_editor_handler*& guard() {
        static Spreadsheet_ascii_editor_handler* edit = nullptr;
        return edit;
    }
    static std::size_t count(UINT message) {
        return static_cast<std::size_t>(std::count(seen().begin(), seen().end(), message));
    }
};
struct Recording_edit_host : Spreadsheet_edit_host {
    bool edit_combo_choice(const Open_combo_request&) override { return false; }
    void edit_typed_choice(const Spreadsheet_edit_contract&, Sheet_choice_request request,
                           std::int32_t index) override {
        chosen.push_back(request.choices.at(static_cast<std::size_t>(index)));
    }
    void edit_outcome(const Spreadsheet_ascii_editor_handler::Outcome& o) override { outcomes.push_back(o); }
    void edit_changed() override { ++changes; }
    int changes = 0;
    std::vector<Spreadsheet_ascii_editor_handler::Outcome> outcomes;
    std::vector<std::string> chosen;
};

// An edit handler that tells a recording host what it does.
struct Recorded_edit {
    Recorded_edit() { edit.set_host(&host); }
    Recording_edit_host host;
    Spreadsheet_ascii_editor_handler edit;
};
} // namespace

TEST(SheetCellEditor, TheEditsLoopTakesItsWindowsInputAndAPressElsewhereEndsItAndReachesTheWindow) {
    HWND window = host_window(&Input_host::proc, "Sheet_edit_input_host");
    ASSERT_NE(window, nullptr);
    const auto at = [](int x, int y) { return static_cast<LPARAM>(MAKELPARAM(x, y)); };
    // What the edit's loop left is handled after it.
    const auto drain = [] {
        MSG msg{};
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
    };
    // The edit runs until the input posted ahead of it ends it, then what its loop left is handled.
    const auto run_edit = [&](Spreadsheet_ascii_editor_handler& e) {
        ::PostMessageA(window, WM_APP, 0, 0);
        Input_host::guard() = &e;
        EXPECT_EQ(e.edit_cell(), 0);
        Input_host::guard() = nullptr;
        drain();
    };
    {
        Input_host::seen().clear();
        Recorded_edit recorded;
        auto& [host, e] = recorded;
        Spreadsheet_ascii_editor_handler::Request q = ab_in(window);
        ASSERT_TRUE(e.start(q));
        ::PostMessageA(window, WM_KEYDOWN, VK_END, 0x00000001);
        ::PostMessageA(window, WM_CHAR, 'x', 0x00000001);
        ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(11, 20));
        ::PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, at(199, 20));
        ::PostMessageA(window, WM_MOUSEMOVE, 0, at(300, 100));
        ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(300, 100));
        run_edit(e);
        EXPECT_FALSE(e.is_active()) << "the press elsewhere ended the edit and its loop";
        EXPECT_EQ(Input_host::count(WM_KEYDOWN), 0u) << "the keys are the edit's";
        EXPECT_EQ(Input_host::count(WM_CHAR), 0u) << "the characters are the edit's";
        EXPECT_EQ(Input_host::count(WM_MOUSEMOVE), 1u)
            << "only the move outside the editor reaches the window";
        EXPECT_EQ(Input_host::count(WM_LBUTTONDOWN), 1u)
            << "the press that ended the edit reaches the window";
        ASSERT_FALSE(host.outcomes.empty());
        const Spreadsheet_ascii_editor_handler::Outcome& end = host.outcomes.back();
        EXPECT_TRUE(end.ended);
        EXPECT_TRUE(end.handed);
        EXPECT_EQ(end.value.ToString().str(), "abx") << "the press in the editor did not change the text";
        EXPECT_GT(host.changes, 0);
    }
    {
        // Inside the editor the press and the drag are the editor's own: it selects what the drag covers.
        Input_host::seen().clear();
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q;
        q.hwnd = window;
        q.cell_text = "abc";
        q.rect = RECT{10, 10, 200, 30};
        ASSERT_TRUE(e.start(q));
        EXPECT_EQ(e.on_l_button_down(MK_LBUTTON, POINT{11, 20}), Win_message_handler::message_taken);
        EXPECT_EQ(e.caret(), 0);
        EXPECT_EQ(e.on_mouse_move(MK_LBUTTON, POINT{199, 20}), Win_message_handler::message_taken);
        EXPECT_EQ(e.selection_anchor(), 0);
        EXPECT_EQ(e.caret(), 3);
        EXPECT_EQ(e.on_mouse_move(0, POINT{300, 100}), Win_message_handler::message_passed);
        EXPECT_EQ(e.on_key_down(VK_HOME, 1, 0), Win_message_handler::message_translated);
        EXPECT_EQ(e.caret(), 0);
        EXPECT_EQ(e.on_char('z', 1, 0), Win_message_handler::message_taken);
        EXPECT_EQ(e.text(), "zabc");
        EXPECT_EQ(e.on_l_button_down(MK_LBUTTON, POINT{300, 100}), Win_message_handler::message_ends_loop);
        EXPECT_FALSE(e.is_active());
        EXPECT_EQ(e.on_key_down(VK_HOME, 1, 0), Win_message_handler::message_passed) << "no edit, no key";
    }
    {
        // A date that does not read keeps the edit open under a press elsewhere, which goes nowhere.
        Input_host::seen().clear();
        Recorded_edit recorded;
        auto& [host, e] = recorded;
        Spreadsheet_ascii_editor_handler::Request q = edit_in(window);
        q.cell_type = cell_date;
        q.aStartWithText = "not a date";
        ASSERT_TRUE(e.start(q));
        ::PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, at(300, 100));
        ::PostMessageA(window, WM_KEYDOWN, VK_ESCAPE, 0x00000001);
        run_edit(e);
        EXPECT_FALSE(e.is_active()) << "Escape ended it";
        EXPECT_EQ(Input_host::count(WM_LBUTTONDOWN), 0u) << "the refused press is the edit's";
        ASSERT_GE(host.outcomes.size(), 2u);
        EXPECT_FALSE(host.outcomes[0].refusal.empty());
        EXPECT_FALSE(host.outcomes[0].ended);
        EXPECT_FALSE(host.outcomes.back().handed);
    }
    DestroyWindow(window);
}

// The edit's choice list is the edit's own: the edit's loop hands a move and a press on the shown list
// to the list, whose choice the edit then hands to the sheet, ending without its text; the press goes
// no further (the sheet's window never sees it).
TEST(SheetCellEditor, APressOnTheEditsChoiceListTakesTheChoiceAndGoesNoFurther) {
    HWND window = host_window(&Input_host::proc, "Sheet_edit_input_host");
    ASSERT_NE(window, nullptr);
    Input_host::seen().clear();
    Recorded_edit recorded;
    auto& [host, e] = recorded;
    Spreadsheet_ascii_editor_handler::Request q = edit_in(window);
    ASSERT_TRUE(e.start(q));
    Sheet_choice_request choices;
    choices.choices = {"alpha", "beta", "gamma"};
    e.open_choices(choices, window, Sheet_rect{10, 10, 200, 30});
    ASSERT_NE(e.typing_choices(), nullptr);
    EXPECT_FALSE(e.typing_choices()->is_shown()) << "the list waits for the typing";
    e.refilter_choices();
    ASSERT_TRUE(e.typing_choices()->is_shown());
    EXPECT_EQ(q.popup_open, 1) << "the contract says the list shows";
    HWND list = e.typing_choices()->window();
    ASSERT_NE(list, nullptr);
    const LPARAM second_row = MAKELPARAM(10, 1 + Sheet_choice_list::row_height + 3);
    ::PostMessageA(list, WM_MOUSEMOVE, 0, second_row);
    ::PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, second_row);
    ::PostMessageA(window, WM_APP, 0, 0);
    Input_host::guard() = &e;
    EXPECT_EQ(e.edit_cell(), 0);
    Input_host::guard() = nullptr;
    MSG msg{};
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
    EXPECT_FALSE(e.is_active()) << "the choice ended the edit";
    EXPECT_EQ(host.chosen, (std::vector<std::string>{"beta"}));
    EXPECT_EQ(e.typing_choices(), nullptr) << "the list went with the edit";
    EXPECT_EQ(q.popup_open, 0);
    EXPECT_TRUE(Input_host::seen().empty()) << "the list's move and press are not the sheet's";
    ::DestroyWindow(window);
}

// A row chosen from a drop-down list that its presenter does not apply goes into the text in place of
// the word being typed: the edit goes on with the caret after the choice, and Enter hands it over.
TEST(SheetCellEditor, AChoiceTakenIntoTheTextReplacesTheWordAtTheCaret) {
    const Sheet_key_state none{};
    struct Case {
        const char* name;
        const char* cell;
        int lefts; // caret moves from the end before the choice
        const char* chosen;
        const char* text;
        int caret;
    };
    const Case cases[] = {
        {"the only word", "tu", 0, "Tunnel shaft", "Tunnel shaft", 12},
        {"the last word", "near tu", 0, "Tunnel portal", "near Tunnel portal", 18},
        {"the word the caret ends, not the rest", "tu yard", 5, "Tunnel", "Tunnel yard", 6},
        {"after a space: no word, the choice goes in", "near ", 0, "Bridge pier", "near Bridge pier", 16},
    };
    for (const Case& c : cases) {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q;
        q.cell_type = cell_dictionary_box;
        q.cell_text = c.cell;
        q.rect = RECT{10, 10, 300, 30};
        q.navigate = true;
        ASSERT_TRUE(e.start(q)) << c.name;
        for (int i = 0; i < c.lefts; ++i)
            e.key_down(VK_LEFT, none);
        e.replace_word_at_caret(c.chosen);
        EXPECT_TRUE(e.is_active()) << c.name << ": the edit goes on";
        EXPECT_EQ(e.text(), c.text) << c.name;
        EXPECT_EQ(e.caret(), c.caret) << c.name;
        const Spreadsheet_ascii_editor_handler::Outcome o = e.key_down(VK_RETURN, none);
        EXPECT_TRUE(o.handed) << c.name << ": the choice counts as typed";
        EXPECT_EQ(o.value.ToString().str(), c.text) << c.name;
    }
    Spreadsheet_ascii_editor_handler idle;
    idle.replace_word_at_caret("x");
    EXPECT_EQ(idle.text(), "") << "nothing outside an edit";
}

// A change while the edit runs has the update target draw the editor again; however the edit ends, the
// target is asked to draw again what the editor covered, with the sheet's drawing passes, and then to
// refresh.
TEST(SheetCellEditor, AnEndedEditHasItsUpdateTargetDrawTheCellAgain) {
    const Sheet_key_state none{};
    User_assistance_interface target;
    Update_request_list& list = *thread_update_requests();
    for (const unsigned key : {unsigned{VK_RETURN}, unsigned{VK_ESCAPE}}) {
        SCOPED_TRACE(key);
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q;
        q.cell_text = "ab";
        q.rect = RECT{4, 6, 90, 26};
        q.update_target = &target;
        q.pass_mask = 0x15;
        ASSERT_TRUE(e.start(q));
        e.char_in('c');
        // While the edit runs a change draws the editor again over the sheet, no pass of its own.
        std::unique_ptr<Update_content_commands> typed = list.take(&target);
        ASSERT_TRUE(typed);
        std::unique_ptr<Update_content_command> t = typed->take_first();
        ASSERT_TRUE(t);
        ASSERT_EQ(t->code(), Sheet_repaint_command::code_value);
        EXPECT_EQ(static_cast<const Sheet_repaint_command&>(*t).rect, (Sheet_rect{4, 6, 90, 26}));
        EXPECT_EQ(static_cast<const Sheet_repaint_command&>(*t).mask, 0u);
        EXPECT_TRUE(typed->has_command(Sheet_refresh_planner::code_refresh));
        ASSERT_TRUE(e.key_down(key, none).ended);
        std::unique_ptr<Update_content_commands> entry = list.take(&target);
        ASSERT_TRUE(entry);
        // The editor gives up the focus first (its own repaint, still over the sheet), then the
        // covered rectangle is drawn with the sheet's passes; the refresh code is queued once.
        std::vector<std::uint32_t> masks;
        int refreshes = 0;
        while (std::unique_ptr<Update_content_command> c = entry->take_first()) {
            if (c->code() == Sheet_refresh_planner::code_refresh) {
                ++refreshes;
                continue;
            }
            ASSERT_EQ(c->code(), Sheet_repaint_command::code_value);
            const auto& repaint = static_cast<const Sheet_repaint_command&>(*c);
            EXPECT_EQ(repaint.rect, (Sheet_rect{4, 6, 90, 26}));
            masks.push_back(repaint.mask);
        }
        EXPECT_EQ(masks, (std::vector<std::uint32_t>{0u, 0x15u}));
        EXPECT_EQ(refreshes, 1);
    }
}

// ---- the table over a sheet in memory
// ----------------------------------------------------------------------

// Carries the commands out on the sheet in memory and remembers them.
class Recording_presenter : public Sheet_table_presenter {
public:
    explicit Recording_presenter(sheet_test::Memory_sheet& s) : sheet(s) {}
    State state() const override { return st; }
    void on_view_size_changed(std::int32_t width, std::int32_t height, std::int32_t, std::int32_t) override {
        room = {width, height};
    }
    bool execute_navigation_command(std::uint32_t word) override {
        words.push_back(word);
        return true;
    }
    bool is_cell_editable(std::int32_t, std::int32_t) override { return editable; }
    void toggle_check_cell(std::int32_t, std::int32_t) override { calls.push_back("toggle"); }
    void select_cell(std::int32_t column, std::int32_t row, bool extend, std::uint32_t flags) override {
        st.active_column = column;
        st.active_row = row;
        calls.push_back("select");
        selects.push_back(std::to_string(column) + " " + std::to_string(row) + (extend ? " extend" : "") +
                          (flags ? " flags " + std::to_string(flags) : ""));
    }
    void notify_selection_changed() override { ++notified; }
    bool run_row_script(const std::string& script, qItem*) override {
        calls.push_back("row script " + script);
        return true;
    }
    void on_default_double_click() override { calls.push_back("default double click"); }
    void select_for_context(std::int32_t, std::int32_t row) override {
        calls.push_back("context " + std::to_string(row));
    }
    bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) override {
        sheet.set(column, row, value);
        handed.push_back(value);
        return true;
    }
    void set_column_width(std::int32_t column, std::int32_t width) override {
        sheet.columns[static_cast<std::size_t>(column)]->set_width(width);
    }
    void set_window_row_height(std::int32_t row, std::int32_t height) override {
        sheet.rows[static_cast<std::size_t>(row)].height = height;
        calls.push_back("row height " + std::to_string(row));
    }
    int set_cell_size(int column, std::int32_t row, std::int32_t width, std::int32_t height) override {
        sheet.columns[static_cast<std::size_t>(column)]->set_width(width);
        sheet.rows[static_cast<std::size_t>(row)].height = height;
        calls.push_back("cell size " + std::to_string(column) + " " + std::to_string(row));
        return 0;
    }
    void toggle_row_selection(std::int32_t, std::int32_t row) override {
        calls.push_back("toggle row " + std::to_string(row));
    }
    void select_row_range(std::int32_t, std::int32_t row, bool multiselect, std::uint32_t) override {
        calls.push_back("range " + std::to_string(row) + (multiselect ? " multi" : " single"));
    }
    void select_single_row(std::int32_t, std::int32_t row, std::uint32_t) override {
        calls.push_back("row " + std::to_string(row));
    }
    bool sort_by_column(int column, std::uint32_t flags) override {
        calls.push_back("sort " + std::to_string(column) + (flags & 1 ? " shift" : ""));
        return true;
    }
    bool swap_columns(int a, int b) override {
        calls.push_back("swap " + std::to_string(a) + " " + std::to_string(b));
        std::swap(sheet.columns[static_cast<std::size_t>(a)], sheet.columns[static_cast<std::size_t>(b)]);
        return true;
    }
    void columns_reordered() override { calls.push_back("reordered"); }
    void refresh_tree_preview() override { calls.push_back("tree preview"); }
    bool is_clipboard_disabled() const override { return clipboard_off; }
    // Recorded with the command code: 0x21/0x22 the active row, 0x23/0x24 the row of a click.
    bool expand_row(std::uint32_t word) override { return open_row(true, word); }
    bool collapse_row(std::uint32_t word) override { return open_row(false, word); }
    bool open_row(bool open, std::uint32_t word) {
        char code[8];
        std::snprintf(code, sizeof code, " 0x%02X", static_cast<unsigned>(word >> 24));
        calls.push_back(std::string(open ? "expand " : "collapse ") + std::to_string(st.active_row) + code);
        auto& flags = sheet.rows[static_cast<std::size_t>(st.active_row)].record.flags;
        flags = open ? static_cast<std::uint16_t>(flags & ~Tree_data_item::flag_collapsed)
                     : static_cast<std::uint16_t>(flags | Tree_data_item::flag_collapsed);
        return true;
    }
    std::int32_t scroll_rows(int, std::int32_t) override { return 0; }
    std::int32_t row_bar_position() const override { return 0; }
    std::int32_t row_bar_page() const override { return 10000; }

    sheet_test::Memory_sheet& sheet;
    State st{0, 0, 0, 0};
    std::pair<std::int32_t, std::int32_t> room{-1, -1}; // the view's size last given
    bool editable = true;
    bool clipboard_off = false;
    std::vector<std::uint32_t> words;
    std::vector<std::string> calls;
    std::vector<std::string> selects; // column, row, extend and flags of each select_cell
    int notified = 0;                 // notify_selection_changed
    std::vector<variant> handed;
};

class Table : public ::testing::Test {
public:
    void SetUp() override {
        sheet.add_column("Name", 3000, cell_text);
        sheet.add_column("Start", 2000, cell_date);
        sheet.add_column("Done", 1000, cell_checkbox);
        sheet.add_column("Notes", 4000, cell_text);
        const char* names[] = {"Survey", "Clearing", "Access road", "Excavation", "Footings"};
        for (int r = 0; r < 5; ++r) {
            sheet.add_row();
            sheet.set(0, r, variant(names[r]));
        }
        table = std::make_unique<Spreadsheet_table>();
        table->hooks().message = [this](const std::string& m) { messages.push_back(m); };
        table->set_view_origin(RECT{0, 0, 400, 200});
        table->on_view_resized(0, 0, 0);
        table->attach(&sheet, &presenter);
    }
    POINT centre(std::int32_t column, std::int32_t row) const {
        const Sheet_rect r = table->cell_rect(column, row);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // The device x of a column's far edge.
    int edge(std::int32_t column) const {
        std::int32_t w = 0;
        for (std::int32_t c = 0; c <= column; ++c)
            w += sheet.columns[static_cast<std::size_t>(c)]->get_width();
        return table->to_pixels(w - table->column_scroll());
    }
    // sheet_test::in_table_steps over the fixture's table.
    void in_steps(std::vector<std::function<void()>> steps) {
        sheet_test::in_table_steps([this] { return table.get(); }, std::move(steps));
    }

    sheet_test::Memory_sheet sheet;
    Recording_presenter presenter{sheet};
    std::unique_ptr<Spreadsheet_table> table;
    std::vector<std::string> messages;
    sheet_test::Assistant_stand_in assistant;
};

TEST_F(Table, HitCodesFollowWhatLiesUnderThePoint) {
    EXPECT_EQ(table->hit_test(POINT{edge(0) - 20, 5}).code, sheet_hit_header);
    EXPECT_EQ(table->hit_test(POINT{edge(0) - 1, 5}).code, sheet_hit_column_edge);
    EXPECT_EQ(table->hit_test(POINT{edge(0) - 1, 5}).column, 0);
    const Sheet_hit cell = table->hit_test(centre(1, 2));
    EXPECT_EQ(cell.code, sheet_hit_cell);
    EXPECT_EQ(cell.column, 1);
    EXPECT_EQ(cell.row, 2);
    EXPECT_EQ(table->hit_test(centre(0, 0)).code, sheet_hit_edit_cell) << "the current text cell";
    presenter.editable = false;
    EXPECT_EQ(table->hit_test(centre(0, 0)).code, sheet_hit_cell) << "read-only: no edit on a click";
    const Sheet_hit below = table->hit_test(POINT{50, 195});
    EXPECT_EQ(below.code, sheet_hit_none);
    EXPECT_TRUE(below.beyond_rows);
    EXPECT_EQ(table->hit_test(POINT{500, 50}).code, sheet_hit_none) << "outside the client";
    // A column whose resizing is locked answers its header on its edge: no cursor, no resize.
    sheet.columns[0]->lock_resizing(true);
    EXPECT_EQ(table->hit_test(POINT{edge(0) - 1, 5}).code, sheet_hit_header);
    EXPECT_EQ(table->cursor_at(POINT{edge(0) - 1, 5}), sheet_cursor_arrow);
    table->on_left_button_down(POINT{edge(0) - 1, 5}, {});
    EXPECT_FALSE(table->is_resizing_column());
    table->on_left_button_up(POINT{edge(0) - 1, 5});
}

// A numbering column is the sheet's row selector: its cells select whole rows, a row's lower edge in it
// sizes the row and the corner with its own far edge sizes the row and the column.
class Row_selector : public Table {
public:
    void SetUp() override {
        // The numbering column goes first, the fixture's columns after it.
        sheet.add_column("#", 600, cell_numbering);
        Table::SetUp();
    }
    // The device y of a row's lower edge, and the x of the selector's far edge.
    int row_bottom(std::int32_t row) const {
        std::int32_t y = table->header_depth();
        for (std::int32_t r = 0; r <= row; ++r)
            y += sheet.rows[static_cast<std::size_t>(r)].height;
        return table->to_pixels(y);
    }
    int selector_edge() const { return table->to_pixels(sheet.columns[0]->get_width()); }
    void multiselect(bool on) {
        table->get_sheet()->set_selection_flags(on ? iData_set_spreadsheet::selection_multi : 0u);
    }
};

TEST_F(Row_selector, HitCodesAndCursorsOfTheSelectorAndItsEdges) {
    struct Case {
        const char* what;
        POINT at;
        std::uint32_t code;
        std::int32_t row;
        int cursor;
    };
    const int mid = selector_edge() / 2;
    const Case cases[] = {
        {"a numbering cell", centre(0, 2), sheet_hit_row_selector, 2, row_selector_cursor},
        {"a row's lower edge", POINT{mid, row_bottom(1) - 1}, sheet_hit_row_edge, 1, sheet_cursor_size_ns},
        {"just below the edge it is still the upper row's", POINT{mid, row_bottom(1) + 2}, sheet_hit_row_edge,
         1, sheet_cursor_size_ns},
        {"the corner with the selector's far edge", POINT{selector_edge() - 1, row_bottom(2) - 1},
         sheet_hit_corner_edge, 2, sheet_cursor_size_nwse},
        {"an ordinary cell's lower edge sizes nothing", POINT{centre(2, 1).x, row_bottom(1) - 1},
         sheet_hit_cell, 1, sheet_cursor_arrow},
        {"the selector's header", POINT{mid, 5}, sheet_hit_header, -1, sheet_cursor_arrow},
        {"the selector's header edge", POINT{selector_edge(), 5}, sheet_hit_column_edge, -1,
         sheet_cursor_size_we},
    };
    for (const Case& c : cases) {
        const Sheet_hit hit = table->hit_test(c.at);
        EXPECT_EQ(hit.code, c.code) << c.what;
        EXPECT_EQ(hit.row, c.row) << c.what;
        EXPECT_EQ(table->cursor_at(c.at), c.cursor) << c.what;
    }
    // A transposed sheet turns the arrows; the selector's cursor and the arrow stay.
    const std::pair<std::uint32_t, int> turned[] = {{sheet_hit_row_edge, sheet_cursor_size_we},
                                                    {sheet_hit_column_edge, sheet_cursor_size_ns},
                                                    {sheet_hit_corner_edge, sheet_cursor_size_nesw},
                                                    {sheet_hit_row_selector, row_selector_cursor},
                                                    {sheet_hit_cell, sheet_cursor_arrow}};
    for (const auto& [code, cursor] : turned)
        EXPECT_EQ(Spreadsheet_table::cursor_for(code, true), cursor) << code;
}

TEST_F(Row_selector, ClicksSelectWholeRowsByTheirModifiers) {
    struct Case {
        const char* what;
        Sheet_key_state mods;
        bool multi;
        const char* call;
    };
    const Case cases[] = {
        {"a plain click selects the row alone", {}, true, "row 3"},
        {"Ctrl in a multiple selection toggles the row", {false, true, false}, true, "toggle row 3"},
        {"Ctrl where one row is selected at a time selects it alone", {false, true, false}, false, "row 3"},
        {"Shift selects from the anchor", {true, false, false}, true, "range 3 multi"},
        {"Shift in a single selection asks for one row", {true, false, false}, false, "range 3 single"},
    };
    for (const Case& c : cases) {
        multiselect(c.multi);
        presenter.calls.clear();
        table->on_left_button_down(centre(0, 3), c.mods);
        table->on_left_button_up(centre(0, 3));
        EXPECT_EQ(presenter.calls, std::vector<std::string>{c.call}) << c.what;
    }
    // On an ordinary cell Ctrl toggles only in a multiple selection.
    multiselect(true);
    presenter.calls.clear();
    table->on_left_button_down(centre(2, 1), {false, true, false});
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"toggle row 1"});
    multiselect(false);
    presenter.calls.clear();
    table->on_left_button_down(centre(2, 1), {false, true, false});
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"select"});
}

TEST_F(Row_selector, DraggingTheEdgesSizesRowsDownToFifteenPixels) {
    std::vector<int> scripts;
    std::vector<std::int32_t> dragged;
    table->hooks().tool_script = [&](Spreadsheet_table&, int what) { scripts.push_back(what); };
    table->hooks().row_drag = [&](Spreadsheet_table&, std::int32_t row, POINT) { dragged.push_back(row); };
    const int mid = selector_edge() / 2;
    const int top = table->to_pixels(table->header_depth() + 450); // row 1's start
    struct Case {
        const char* what;
        int to_y;
        std::int32_t expected; // -1: the pointer's place
    };
    const Case cases[] = {
        {"taller with the pointer", top + 40, -1},
        {"above the row's start: 15 px", top - 30, table->min_row_height()},
        {"a little lower than 15 px: 15 px", top + 5, table->min_row_height()},
    };
    for (const Case& c : cases) {
        sheet.rows[1].height = 450;
        table->on_left_button_down(POINT{mid, row_bottom(1)}, {});
        ASSERT_TRUE(table->is_resizing_row()) << c.what;
        table->on_mouse_move(POINT{mid, c.to_y}, true);
        EXPECT_EQ(table->cursor_at(POINT{200, 100}), sheet_cursor_size_ns) << "the arrows stay while sizing";
        table->on_left_button_up(POINT{mid, c.to_y});
        const std::int32_t expected =
            c.expected >= 0 ? c.expected : table->to_sheet(c.to_y) - (table->header_depth() + 450);
        EXPECT_NEAR(sheet.rows[1].height, expected, 27) << c.what;
        EXPECT_FALSE(table->is_resizing_row()) << c.what;
    }
    EXPECT_NEAR(table->min_row_height(), 396, 1) << "15 px at 100 %";
    table->set_zoom(20000);
    EXPECT_NEAR(table->min_row_height(), 198, 1) << "15 px at 200 %";
    table->set_zoom(10000);

    // The corner sizes the selector's width and the row's height in one change.
    presenter.calls.clear();
    table->on_left_button_down(POINT{selector_edge() - 1, row_bottom(2) - 1}, {});
    table->on_mouse_move(POINT{1, row_bottom(2) + 30}, true);
    table->on_left_button_up(POINT{1, row_bottom(2) + 30});
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"cell size 0 2"});
    EXPECT_EQ(sheet.columns[0]->get_width(), table->min_column_width());
    EXPECT_GT(sheet.rows[2].height, 450);
    EXPECT_TRUE(scripts.empty()) << "row heights run no column tool script";
    EXPECT_TRUE(dragged.empty()) << "a press on an edge never drags its row";
}

// The focus going elsewhere draws the current cell again, and only that: one repaint of the cell queued
// for the holder, carried out when the thread is idle.
TEST_F(Table, LosingTheFocusQueuesARepaintOfTheCurrentCell) {
    User_assistance_interface holder;
    Update_request_list& list = *thread_update_requests();
    presenter.st.active_row = 2;
    presenter.st.active_column = 1;
    table->on_kill_focus(&holder);
    std::unique_ptr<Update_content_commands> entry = list.take(&holder);
    ASSERT_TRUE(entry);
    std::unique_ptr<Update_content_command> c = entry->take_first();
    ASSERT_TRUE(c);
    ASSERT_EQ(c->code(), Sheet_repaint_command::code_value);
    const auto& repaint = static_cast<const Sheet_repaint_command&>(*c);
    const Sheet_rect cell = table->cell_rect(1, 2);
    EXPECT_EQ(repaint.rect.left, cell.left - 2);
    EXPECT_EQ(repaint.rect.top, cell.top - 2);
    EXPECT_EQ(repaint.rect.right, cell.right + 2);
    EXPECT_EQ(repaint.rect.bottom, cell.bottom + 2);
    EXPECT_EQ(repaint.mask, Sheet_refresh_planner::all_passes);
    EXPECT_FALSE(entry->take_first()) << "nothing else is drawn again";

    presenter.st.active_row = -1;
    table->on_kill_focus(&holder);
    EXPECT_FALSE(list.take(&holder)) << "without a current row nothing is queued";
}

TEST(SheetCheckBox, TheZoneIsACentredSquare) {
    struct Case {
        const char* name;
        Sheet_rect cell;
        POINT p;
        bool inside;
    };
    const Case cases[] = {
        {"centre of a small cell", {0, 0, 40, 20}, {20, 10}, true},
        {"a small cell's half side is half its smaller side", {0, 0, 40, 20}, {31, 10}, false},
        {"just inside that half side", {0, 0, 40, 20}, {30, 10}, true},
        {"a large cell's half side is 50", {0, 0, 300, 200}, {200, 100}, true},
        {"beyond 50 from the centre", {0, 0, 300, 200}, {201, 100}, false},
        {"a rectangle given reversed", {40, 20, 0, 0}, {20, 10}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Spreadsheet_table::in_check_box_zone(c.cell, c.p), c.inside) << c.name;
}

TEST_F(Table, ColumnsResizeDownToTwentyPixelsAtAnyZoomAndTheFrozenBandKeepsRoom) {
    struct Case {
        const char* name;
        std::int32_t zoom;
        std::int32_t frozen;
        int to_x;
        std::int32_t expected; // -1: the pointer's place
    };
    const Case cases[] = {
        {"20 px at 100 %", 10000, 0, 1, 529},
        {"20 px at 200 %", 20000, 0, 1, 264},
        {"20 px at 50 %", 5000, 0, 1, 1058},
        {"a zero zoom counts as 100 %", 0, 0, 1, 529},
        {"a scrolled column grows with the pointer", 10000, 0, 399, -1},
        {"a frozen column leaves the scrolled zone 20 px", 10000, 1, 399, 3000 - 529 + (10583 - 3000)},
    };
    for (const Case& c : cases) {
        sheet.columns[0]->set_width(3000);
        presenter.st.frozen_columns = c.frozen;
        table->set_zoom(c.zoom);
        table->on_left_button_down(POINT{edge(0) - 1, 2}, {});
        ASSERT_TRUE(table->is_resizing_column()) << c.name;
        table->on_mouse_move(POINT{c.to_x, 2}, true);
        table->on_left_button_up(POINT{c.to_x, 2});
        const std::int32_t expected = c.expected >= 0 ? c.expected : table->to_sheet(c.to_x);
        EXPECT_NEAR(sheet.columns[0]->get_width(), expected, 1) << c.name;
        EXPECT_FALSE(table->is_resizing_column()) << c.name;
    }
}

// A resize asked while a sizing press runs takes the pointer's last place as it is, below the minimum
// too; without a sizing press of its kind nothing is asked of the presenter.
TEST_F(Table, AResizeRequestSizesToThePointerWithoutMinimums) {
    using R = Spreadsheet_table::Resize_request;
    sheet.columns[0]->set_width(3000);
    EXPECT_EQ(table->on_resize_request(R{2, nullptr}), 0) << "no press";
    table->on_left_button_down(POINT{edge(0) - 1, 2}, {});
    ASSERT_TRUE(table->is_resizing_column());
    table->on_mouse_move(POINT{5, 2}, true); // the drag itself keeps 20 px
    EXPECT_NEAR(sheet.columns[0]->get_width(), table->to_sheet(20), 1);
    EXPECT_EQ(table->on_resize_request(R{2, nullptr}), 1);
    EXPECT_NEAR(sheet.columns[0]->get_width(), table->to_sheet(5), 1) << "no minimum";
    EXPECT_EQ(table->on_resize_request(R{3, nullptr}), 0) << "no row is being sized";
    EXPECT_EQ(table->on_resize_request(R{9, nullptr}), 0);
    table->on_left_button_up(POINT{5, 2});
}

// A new zoom answers the one before and sizes every font afresh, even when the zoom stays.
TEST_F(Table, AZoomAnswersThePreviousOneAndEmptiesTheFontCache) {
    Column_definition bold(9, vq_string("Bold"), 1000, cell_text);
    bold.add_expression_set(vq_string("self.Name"), 0, 1);
    bold.add_expression_set(vq_string("1"), 0, 8);
    ASSERT_GT(table->fonts().get_column_font_index(bold, 0, false), 0);
    ASSERT_EQ(table->fonts().column_font_count(), 2u);
    EXPECT_EQ(table->set_zoom(20000), 10000);
    EXPECT_EQ(table->fonts().column_font_count(), 1u) << "only the default font is left";
    ASSERT_GT(table->fonts().get_column_font_index(bold, 0, false), 0);
    EXPECT_EQ(table->set_zoom(20000), 20000);
    EXPECT_EQ(table->fonts().column_font_count(), 1u) << "emptied though the zoom stayed";
}

// The presentation and the holder's parameters take the zoom the table is given, and the table's zoom
// is its holder's parameters' one; a table whose holder keeps no parameters answers 10000.
TEST_F(Table, AZoomIsThePresentationContractsAndTheHoldersParametersZoomToo) {
    struct Holder : Spreadsheet_holder {
        Spreadsheet_parameters parameters;
        bool with_parameters = true;
        Spreadsheet_parameters* get_parameters() override { return with_parameters ? &parameters : nullptr; }
    } holder;
    const ipointer<Presentation_contract> contract(new Presentation_contract());
    contract->set_zoom(10000);
    table->set_contract(contract.get());
    EXPECT_EQ(table->set_zoom(15000), 10000);
    EXPECT_EQ(contract->get_zoom(), 15000);
    EXPECT_EQ(table->zoom(), 10000) << "nothing holds the table";
    EXPECT_EQ(table->sheet_zoom(), 15000);
    table->set_spreadsheet_holder(&holder);
    EXPECT_EQ(table->zoom(), 10000) << "the holder's parameters' zoom, as they were made";
    EXPECT_EQ(table->set_zoom(12500), 15000) << "the sheet's zoom before";
    EXPECT_EQ(holder.parameters.zoom, 12500);
    EXPECT_EQ(table->zoom(), 12500);
    holder.parameters.zoom = 8000;
    EXPECT_EQ(table->zoom(), 8000) << "read from the parameters, not kept";
    holder.with_parameters = false;
    EXPECT_EQ(table->zoom(), 10000) << "a holder without parameters";
    EXPECT_EQ(table->set_zoom(20000), 12500);
    EXPECT_EQ(contract->get_zoom(), 20000);
    table->set_spreadsheet_holder(nullptr);
}

// The view's lengths go to HIMETRIC at the screen's ratio whatever the zoom, truncated toward zero; the
// drawings are found by index only inside their count.
TEST_F(Table, ViewLengthsAreHimetricTruncatedTowardZero) {
    struct Case {
        RECT client;
        std::int32_t width, height;
    };
    const Case cases[] = {
        {RECT{0, 0, 0, 0}, 0, 0},
        {RECT{0, 0, 400, 200}, 10583, 5291},
        {RECT{10, 10, 11, 13}, 26, 79},
        {RECT{5, 5, 2, 0}, -79, -132}, // flipped
    };
    table->set_zoom(20000);
    for (const Case& c : cases) {
        table->set_view_origin(c.client);
        table->on_view_resized(0, 0, 0);
        EXPECT_EQ(table->get_view_width(), c.width) << c.client.right;
        EXPECT_EQ(table->get_view_height(), c.height) << c.client.bottom;
    }
    table->set_view_extent(10583);
    EXPECT_EQ(table->get_view_extent(), 10583 - 27) << "kept as 399 whole pixels";
    EXPECT_EQ(table->get_size_pair(), std::make_pair(1, 1));
    EXPECT_EQ(table->get_graphics_cell(table->get_graphics_cell_count()), nullptr);
    EXPECT_EQ(table->get_graphics_cell(-1), nullptr);
}

// The holder's new rectangle: its corner becomes the data sheet's device origin (a sheet is made for
// it), its size the contract's view rectangle and the presenter's room, in HIMETRIC at the screen's
// ratios. Without a presenter the resize tells nobody.
TEST_F(Table, TheViewsCornerIsTheSheetsOriginAndItsSizeTheContractsAndThePresentersRoom) {
    const ipointer<Presentation_contract> contract(new Presentation_contract());
    table->set_contract(contract.get());
    struct Case {
        RECT rect;
        std::int32_t width, height; // at 264583 HIMETRIC per 10000 pixels
    };
    const Case cases[] = {
        {RECT{0, 0, 400, 200}, 10583, 5291},
        {RECT{5, 7, 105, 57}, 2645, 1322},
        {RECT{30, 40, 30, 40}, 0, 0},
    };
    for (const Case& c : cases) {
        table->set_view_origin(c.rect);
        const auto& words = table->get_sheet()->get_layout();
        EXPECT_EQ(words[Spreadsheet_layout::device_offset_x], c.rect.left);
        EXPECT_EQ(words[Spreadsheet_layout::device_offset_y], c.rect.top);
        EXPECT_TRUE(EqualRect(&table->client(), &c.rect)) << "the table's client";
        table->on_view_resized(0, 0, 0);
        EXPECT_EQ(contract->get_view_rect(), (std::array<std::int32_t, 4>{0, 0, c.width, c.height}))
            << c.rect.left;
        EXPECT_EQ(presenter.room, std::make_pair(c.width, c.height)) << c.rect.left;
        const Sheet_geometry g = table->geometry();
        EXPECT_EQ(g.to_device(0, 0).x, c.rect.left) << "the sheet starts at the corner";
    }
    table->set_contract(nullptr);

    // A table over rows without a presenter keeps its rectangle; its resize asks nothing more.
    Spreadsheet_table bare;
    bare.attach(&sheet, nullptr);
    bare.set_view_origin(RECT{3, 4, 203, 104});
    bare.on_view_resized(0, 0, 0);
    EXPECT_EQ(bare.get_sheet()->get_layout()[Spreadsheet_layout::device_offset_y], 4);
    EXPECT_EQ(bare.client().right, 203);
}

// Before a presentation is attached the table makes an empty sheet on first use, with room for 25 rows
// and 60 columns, and keeps that one; a sheet someone else holds outlives the table.
TEST(SheetTableSheet, AnEmptySheetIsMadeOnFirstUseKeptAndOnlyReleasedAtTheEnd) {
    ipointer<iData_set_spreadsheet> kept;
    {
        Spreadsheet_table table;
        EXPECT_FALSE(table.lacks_sheet());
        iData_set_spreadsheet* sheet = table.get_sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->get_columns_count(), 60);
        EXPECT_EQ(sheet->get_rows_count(), 0) << "the cells stay empty";
        EXPECT_EQ(sheet->get_presenter(), nullptr);
        table.ensure_data_sheet();
        EXPECT_EQ(table.get_sheet(), sheet) << "made once";
        kept = sheet;
    }
    ASSERT_NE(kept.get(), nullptr);
    EXPECT_TRUE(kept->set_data_cell_value(1, 1, variant(vq_string("x")))) << "still alive";
}

// Inside a combo popup the table lists choices: its current row shows in the list's highlight. The
// popup's row colour leaves the focus cell in the row's own colour instead of the selection's.
TEST_F(Table, AChoiceListShowsItsCurrentRowHighlightedAsAList) {
    presenter.st.active_row = 1;
    presenter.st.active_column = 3;
    const POINT name = centre(0, 1), notes = centre(3, 1);
    const auto paint = [&](bool choices, bool row_colour) {
        sheet_test::Offscreen o(400, 200);
        table->set_choice_list_mode(choices);
        table->set_row_colour_focus(row_colour);
        table->paint(o.dc, table->client(), RECT{0, 0, 400, 200});
        table->set_row_colour_focus(false);
        return std::pair<COLORREF, COLORREF>(o.pixel(name.x + 30, name.y - 4),
                                             o.pixel(notes.x + 30, notes.y - 4));
    };
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    EXPECT_EQ(paint(true, false).first, highlight);
    const auto plain = paint(false, false);
    EXPECT_NE(plain.first, highlight) << "a sheet's current row is no list's";
    EXPECT_EQ(paint(false, true).second, RGB(255, 255, 255)) << "the focus cell in the row's own colour";
    EXPECT_NE(plain.second, RGB(255, 255, 255));
}

// A table listing choices makes a cell the popup's choice: Enter the current cell, a press the cell
// it hits on a row; the presenter hears of the selection each time. Outside choice-list mode, with
// another key, on the header or when the popup takes nothing, no choice is made.
TEST_F(Table, AChoiceListChoosesTheCurrentOrThePressedCell) {
    std::vector<std::pair<std::int32_t, std::int32_t>> chosen;
    bool take = true;
    table->hooks().choose_cell = [&](Spreadsheet_table&, std::int32_t column, std::int32_t row) {
        chosen.emplace_back(column, row);
        return take;
    };
    presenter.st.active_row = 2;
    presenter.st.active_column = 1;
    EXPECT_FALSE(table->on_choice_key(VK_RETURN)) << "a sheet lists no choices";
    EXPECT_FALSE(table->press_in_choice_list(centre(0, 1)));
    table->set_choice_list_mode(true);
    EXPECT_FALSE(table->on_choice_key(VK_SPACE));
    EXPECT_TRUE(chosen.empty());
    EXPECT_TRUE(table->on_choice_key(VK_RETURN));
    EXPECT_TRUE(table->press_in_choice_list(centre(3, 1)));
    EXPECT_FALSE(table->press_in_choice_list(POINT{centre(0, 0).x, 5})) << "the header chooses nothing";
    EXPECT_EQ(chosen, (std::vector<std::pair<std::int32_t, std::int32_t>>{{1, 2}, {3, 1}}));
    EXPECT_EQ(presenter.notified, 2);
    take = false;
    EXPECT_FALSE(table->choose_current_cell());
    EXPECT_EQ(presenter.notified, 2) << "nothing chosen, nothing told";
    table->set_choice_list_mode(false);
}

// The right margin's columns stand at the sheet's end: the column bar scrolls the columns between the
// frozen ones and the margin over the room they leave.
TEST_F(Table, TheRightMarginNeitherScrollsNorCountsInTheColumnBar) {
    presenter.st.frozen_columns = 1;        // Name, 3000
    presenter.st.first_trailing_column = 3; // Notes, 4000
    table->set_view_origin(RECT{0, 0, 300, 200});
    table->on_view_resized(0, 0, 0);
    const std::int32_t width = 2000 + 1000, view = table->to_sheet(300) - 3000 - 4000;
    ASSERT_GT(width, view);
    EXPECT_EQ(table->scrolling_width(), width);
    EXPECT_EQ(table->max_column_scroll(), width - view);
    EXPECT_EQ(table->get_scroll_page(Spreadsheet_table::horizontal_bar),
              static_cast<std::int32_t>(std::int64_t{view} * 10000 / width));
    table->scroll_bar(Spreadsheet_table::horizontal_bar, 1, 5000);
    EXPECT_EQ(table->column_scroll(), width / 2);
    table->ensure_column_visible(3);
    EXPECT_EQ(table->column_scroll(), width / 2) << "the margin's column is always in view";
    table->ensure_column_visible(2);
    EXPECT_EQ(table->column_scroll(), 2000) << "a column wider than the room shows from its start";
}

// The sheet keeps the orientation its presentation gave it when the table lays it out; a word outside
// the four kinds shows plainly.
TEST_F(Table, TheLayoutKeepsTheSheetsOrientation) {
    using L = Spreadsheet_layout;
    iData_set_spreadsheet* data_sheet = table->get_sheet();
    ASSERT_NE(data_sheet, nullptr);
    struct Case {
        std::int32_t word, kind;
        bool horizontal_bar_scrolls_rows;
    } const cases[] = {{2, 2, false},      {3, 3, false}, {4, 4, true},
                       {0x10005, 5, true}, {9, 2, false}, {0, 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        data_sheet->get_layout()[L::layout_kind] = c.word;
        EXPECT_EQ(table->layout().kind(), c.kind);
        EXPECT_EQ(table->geometry().kind(), c.kind);
        EXPECT_EQ(table->bar_scrolls_rows(Spreadsheet_table::horizontal_bar), c.horizontal_bar_scrolls_rows);
    }
}

// A row's band holds its cells and no other row's in every orientation: upright on a transposed sheet,
// from the far edge on a mirrored one; it spans the table across the rows.
TEST_F(Table, ARowsBandHoldsItsCellsInEachOrientation) {
    using L = Spreadsheet_layout;
    iData_set_spreadsheet* data_sheet = table->get_sheet();
    ASSERT_NE(data_sheet, nullptr);
    const RECT client = table->client();
    for (const std::int32_t kind : {2, 3, 4, 5}) {
        SCOPED_TRACE(kind);
        data_sheet->get_layout()[L::layout_kind] = kind;
        ASSERT_EQ(table->geometry().kind(), kind);
        const bool upright = table->geometry().is_transposed();
        for (std::int32_t r = 0; r < 5; ++r) {
            SCOPED_TRACE(r);
            const RECT band = table->row_band(r);
            ASSERT_FALSE(IsRectEmpty(&band));
            if (upright)
                EXPECT_TRUE(band.top == client.top && band.bottom == client.bottom);
            else
                EXPECT_TRUE(band.left == client.left && band.right == client.right);
            EXPECT_TRUE(PtInRect(&band, centre(0, r)));
            for (const std::int32_t other : {r - 1, r + 1})
                if (other >= 0 && other < 5)
                    EXPECT_FALSE(PtInRect(&band, centre(0, other))) << "row " << other;
        }
    }
    const RECT none = table->row_band(5);
    EXPECT_TRUE(IsRectEmpty(&none)) << "no such row";
}

TEST_F(Table, HorizontalScrollPositionsInTenThousandths) {
    sheet.columns[3]->set_width(20000); // 26000 in all, 10583 in view
    table->set_view_origin(RECT{0, 0, 400, 200});
    table->on_view_resized(0, 0, 0);
    const std::int32_t width = 26000, view = table->to_sheet(400), max = width - view;
    EXPECT_EQ(table->scrolling_width(), width);
    EXPECT_EQ(table->max_column_scroll(), max);
    EXPECT_EQ(table->get_scroll_page(Spreadsheet_table::horizontal_bar),
              static_cast<std::int32_t>(std::int64_t{view} * 10000 / width));
    table->scroll_bar(Spreadsheet_table::horizontal_bar, 1, 10000);
    EXPECT_EQ(table->column_scroll(), max) << "a proportional scroll to the end reaches the maximum";
    EXPECT_EQ(table->get_scroll_position(Spreadsheet_table::horizontal_bar),
              static_cast<std::int32_t>(static_cast<double>(max) * 10000 / width));
    table->scroll_bar(Spreadsheet_table::horizontal_bar, 0, -100000);
    EXPECT_EQ(table->column_scroll(), 0) << "a delta stops at the start";
    table->scroll_bar(Spreadsheet_table::horizontal_bar, 0, 10);
    EXPECT_EQ(table->column_scroll(), table->to_sheet(10));
    table->scroll_bar(Spreadsheet_table::horizontal_bar, 0, 100000);
    EXPECT_EQ(table->column_scroll(), max) << "and at the end";

    sheet_test::Memory_sheet empty;
    Recording_presenter none(empty);
    Spreadsheet_table bare;
    bare.set_view_origin(RECT{0, 0, 400, 200});
    bare.on_view_resized(0, 0, 0);
    bare.attach(&empty, &none);
    EXPECT_EQ(bare.get_scroll_page(Spreadsheet_table::horizontal_bar), 10000) << "no columns: all in view";
    EXPECT_EQ(bare.get_scroll_position(Spreadsheet_table::horizontal_bar), 0);
}

TEST_F(Table, KeysReachThePresenterAndTheEditorCommitsThroughIt) {
    table->on_key_down(VK_DOWN, {true, false, false});
    table->on_key_down(VK_TAB, {});
    EXPECT_EQ(presenter.words, (std::vector<std::uint32_t>{0x08000200, 0x05000000}));
    presenter.words.clear();

    in_steps({[&] { ASSERT_TRUE(table->on_key_down(VK_F2, {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  EXPECT_EQ(table->editor().text(), "Survey");
                  table->on_char('X', {}); // the selected cell text goes
                  table->on_key_down(VK_RETURN, {});
              },
              [&] {
                  EXPECT_FALSE(table->is_editing());
                  ASSERT_EQ(presenter.handed.size(), 1u);
                  EXPECT_EQ(presenter.handed[0].ToString().str(), "X");
                  EXPECT_EQ(presenter.words, (std::vector<std::uint32_t>{0x08002000}));
                  // Escape after typing hands nothing over.
                  table->on_char('Q', {});
              },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  table->on_char('q', {});
                  table->on_key_down(VK_ESCAPE, {});
              },
              [&] {
                  EXPECT_FALSE(table->is_editing());
                  EXPECT_EQ(presenter.handed.size(), 1u);
              }});
}

// A character typed on a cell starts its edit as the whole text with the caret after it, a change even
// if nothing else is typed; a value the sheet shows read-only starts the edit with its own text, left
// as it was until typed into.
TEST_F(Table, ATypedCharacterStartsTheEditUnlessTheValueIsShownReadOnly) {
    struct Case {
        bool read_only;
        const char* text;
        int caret;
        bool modified;
    } const cases[] = {{false, "K", 1, true}, {true, "Survey", 6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read_only);
        variant value("Survey");
        value.SetFlag(variant::flag_readonly, c.read_only);
        sheet.set(0, 0, value);
        in_steps({[&] { ASSERT_TRUE(table->on_char('K', {})); },
                  [&] {
                      ASSERT_TRUE(table->is_editing());
                      EXPECT_EQ(table->editor().text(), c.text);
                      EXPECT_EQ(table->editor().caret(), c.caret);
                      EXPECT_EQ(table->editor().is_modified(), c.modified);
                      // A column without a font of its own edits in the sheet's default font, in black.
                      EXPECT_STREQ(table->editor().request().font.lfFaceName, "Arial");
                      EXPECT_EQ(table->editor().request().text_colour, RGB(0, 0, 0));
                      table->on_key_down(VK_ESCAPE, {});
                  }});
    }
    // A column's own text colour is the editor's once the sheet drew the column in it; a font the
    // model's save made stale gives way to the sheet's default font.
    sheet.columns[0]->add_expression_set("255", 0, 12); // "Font text color"
    const auto draw = [&] {
        sheet_test::Offscreen o(400, 200);
        table->paint(o.dc, table->client(), RECT{0, 0, 400, 200});
    };
    draw();
    in_steps({[&] { ASSERT_TRUE(table->on_char('K', {})); },
              [&] {
                  EXPECT_EQ(table->editor().request().text_colour, RGB(255, 0, 0));
                  table->on_key_down(VK_ESCAPE, {});
                  table->fonts().set_save_ticket(table->fonts().save_ticket() + 1);
                  ASSERT_TRUE(table->on_char('K', {}));
              },
              [&] {
                  EXPECT_EQ(table->editor().request().text_colour, RGB(0, 0, 0)) << "stale: the default font";
                  table->on_key_down(VK_ESCAPE, {});
                  draw();
                  ASSERT_TRUE(table->on_char('K', {}));
              },
              [&] {
                  EXPECT_EQ(table->editor().request().text_colour, RGB(255, 0, 0))
                      << "drawn again under the new save";
                  table->on_key_down(VK_ESCAPE, {});
              }});
    EXPECT_TRUE(presenter.handed.empty());
}

// F2 lays a single line of plain text over the cell: editor kind 2, a margin of 25 on every side, no
// border, no colouring, picture or blending; the viewer holds the cell, its clip and the sheet's axis
// vectors while the edit runs, and covers nothing once Escape ends it.
TEST_F(Table, TheCellEditorsViewerIsSetUpForTheCell) {
    presenter.st.active_row = 1;
    const Sheet_rect cell = table->cell_rect(0, 1);
    const POINT at{cell.left + 3, (cell.top + cell.bottom) / 2};
    in_steps({[&] { ASSERT_TRUE(table->on_key_down(VK_F2, {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  const Sheet_cell_viewer& v = table->editor().viewer();
                  const Spreadsheet_ascii_editor_handler::Request& q = table->editor().request();
                  EXPECT_EQ(static_cast<const CBasicEditor&>(table->editor().core()).GetEditorKind(), 2);
                  std::array<int, 4> m{};
                  v.GetMargins(&m[0], &m[1], &m[2], &m[3]);
                  EXPECT_EQ(m, (std::array<int, 4>{25, 25, 25, 25}));
                  EXPECT_FALSE(v.GetDrawBorder());
                  EXPECT_FALSE(v.GetSyntaxColoring());
                  EXPECT_EQ(v.GetLineSpacing(), 0);
                  EXPECT_EQ(v.GetBackgroundBitmap(), 0);
                  EXPECT_EQ(v.GetBlendAlpha(), 0);
                  EXPECT_TRUE(v.editing);
                  EXPECT_TRUE(EqualRect(&v.cell, &q.rect));
                  EXPECT_TRUE(EqualRect(&v.current, &q.rect));
                  EXPECT_TRUE(EqualRect(&v.clip, &q.clip));
                  const Sheet_geometry g = table->geometry();
                  EXPECT_EQ(v.column_axis, g.column_vector());
                  EXPECT_EQ(v.row_axis, g.row_vector());
                  // The edit's contract names who takes the value and the moves, the sheet, its fonts and
                  // the running editor; the keyboard started it with nothing typed.
                  EXPECT_EQ(q.flags, 1874u);
                  EXPECT_EQ(q.presenter, table->presenter());
                  EXPECT_EQ(q.sheet_data, table->source());
                  EXPECT_EQ(q.font_list, &table->fonts());
                  EXPECT_EQ(q.editor, &table->editor().core());
                  EXPECT_TRUE(q.navigate);
                  EXPECT_EQ(q.start_mode, 1);
                  EXPECT_TRUE(q.aStartWithText.empty());
                  EXPECT_EQ(q.third_start_word, -1);
                  EXPECT_EQ(q.popup_open, 0);
                  EXPECT_EQ(q.choice_request, nullptr);
                  // The sheet's pixels scrolled under the edit: the editor moves by as much, down first,
                  // and keeps the rectangle it left as its previous one.
                  const RECT before = v.current;
                  table->shift_cell_editor(7, -20);
                  RECT moved = before;
                  OffsetRect(&moved, 0, -20);
                  EXPECT_TRUE(EqualRect(&v.previous, &moved)) << "the vertical step came first";
                  OffsetRect(&moved, 7, 0);
                  EXPECT_TRUE(EqualRect(&v.current, &moved));
                  EXPECT_TRUE(EqualRect(&q.rect, &moved));
                  table->shift_cell_editor(0, 20);
                  OffsetRect(&moved, 0, 20);
                  EXPECT_TRUE(EqualRect(&v.current, &moved));
                  table->shift_cell_editor(-7, 0);
                  EXPECT_TRUE(EqualRect(&v.current, &before));
                  table->on_key_down(VK_ESCAPE, {});
                  EXPECT_FALSE(v.editing);
                  EXPECT_TRUE(EqualRect(&v.current, &Sheet_cell_viewer::empty_rect));
                  EXPECT_TRUE(EqualRect(&v.previous, &Sheet_cell_viewer::empty_rect));
                  EXPECT_EQ(q.editor, nullptr) << "the editor leaves the contract with the edit";
                  // A click starts the edit in mode 2 at its point, with no text selected.
                  ASSERT_TRUE(table->start_cell_edit(0, 1, "", Spreadsheet_table::edit_at_point, at));
              },
              [&] {
                  const Spreadsheet_ascii_editor_handler::Request& q = table->editor().request();
                  EXPECT_EQ(q.start_mode, 2);
                  EXPECT_EQ(q.start_point.x, at.x);
                  EXPECT_FALSE(q.select);
                  EXPECT_EQ(table->editor().caret(), 0) << "the caret goes to the click";
                  table->on_key_down(VK_ESCAPE, {});
              }});
}

// The editor measures its own rectangles from the sheet the contract names: the cell inside its grid
// lines as the table places it (the popups open under the same), a tree cell after its indentation, and
// the part of the sheet the column shows in. A cell outside the rows takes no edit.
TEST_F(Table, TheEditorMeasuresItsCellFromTheSheetItIsGiven) {
    const auto request = [&](std::int32_t row, std::uint8_t type) {
        Spreadsheet_ascii_editor_handler::Request q;
        q.layout = std::make_shared<const Spreadsheet_layout>(table->layout());
        q.sheet_data = &sheet;
        q.header_depth = table->header_depth();
        q.client = table->client();
        q.column = 0;
        q.row = row;
        q.cell_type = type;
        q.rect = RECT{1, 2, 3, 4}; // measured again
        return q;
    };
    const Sheet_rect cell = table->cell_rect(0, 1);
    ASSERT_GT(cell.right, cell.left);
    {
        Spreadsheet_ascii_editor_handler e;
        Spreadsheet_ascii_editor_handler::Request q = request(1, cell_text);
        ASSERT_TRUE(e.start(q));
        EXPECT_EQ(q.rect.left, cell.left);
        EXPECT_EQ(q.rect.top, cell.top);
        EXPECT_EQ(q.rect.right, cell.right);
        EXPECT_EQ(q.rect.bottom, cell.bottom);
        EXPECT_TRUE(EqualRect(&e.viewer().cell, &q.rect)) << "the viewer takes the cell as its own";
        const Sheet_geometry g(*q.layout, sheet_view_columns(sheet), sheet_view_rows(sheet),
                               Spreadsheet_table::himetric_ratio(), Spreadsheet_table::himetric_ratio());
        const Sheet_rect body = g.get_cell_body_rect(0);
        EXPECT_EQ(q.clip.left, body.left);
        EXPECT_EQ(q.clip.right, body.right);
        e.cancel();
        const std::int32_t step = g.to_device_x_length();
        Spreadsheet_ascii_editor_handler tree;
        Spreadsheet_ascii_editor_handler::Request t = request(1, cell_tree);
        ASSERT_TRUE(tree.start(t));
        EXPECT_EQ(t.rect.left, cell.left + step / 2 + step + step - 1) << "after a level-1 row's indentation";
        EXPECT_EQ(t.rect.right, cell.right);
        tree.cancel();
    }
    Spreadsheet_ascii_editor_handler e;
    Spreadsheet_ascii_editor_handler::Request q = request(7, cell_text);
    EXPECT_FALSE(e.start(q)) << "no such row";
    EXPECT_FALSE(e.is_active());
}

// A running edit is drawn again with what a paint redraws, and nowhere else.
TEST_F(Table, TheCellEditorIsDrawnOnlyWhereThePaintRedraws) {
    presenter.st.active_row = 1;
    in_steps({[&] { ASSERT_TRUE(table->on_key_down(VK_F2, {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  const RECT e = table->editor().request().rect;
                  const int x = e.left, y = (e.top + e.bottom) / 2; // on the editor's edge
                  const auto paint = [&](const RECT& update) {
                      sheet_test::Offscreen o(400, 200);
                      const RECT all{0, 0, 400, 200};
                      win32::fill_solid(o.dc, all, RGB(255, 0, 0));
                      table->paint(o.dc, table->client(), update);
                      return o.pixel(x, y);
                  };
                  EXPECT_EQ(paint(RECT{0, 0, 400, 200}), RGB(255, 255, 255))
                      << "the editor's edge, drawn without a border";
                  EXPECT_EQ(paint(RECT{0, e.bottom + 20, 400, 200}), RGB(255, 0, 0))
                      << "a paint below leaves the editor alone";
                  table->on_key_down(VK_ESCAPE, {});
              }});
    EXPECT_FALSE(table->is_editing());
}

TEST_F(Table, F2OnADictionaryBoxEditsItsTextWhereATypedLetterOpensItsList) {
    sheet.add_column("Kind", 2000, cell_dictionary_box);
    sheet.set(4, 0, variant("Earthworks"));
    int popups = 0;
    table->hooks().popup = [&](Spreadsheet_table&, std::int32_t, std::int32_t, const Sheet_rect&, char32_t) {
        ++popups;
        return true;
    };
    presenter.st.active_column = 4;
    in_steps({[&] { ASSERT_TRUE(table->on_key_down(VK_F2, {})); },
              [&] {
                  EXPECT_TRUE(table->is_editing()) << "F2 edits the text";
                  EXPECT_EQ(popups, 0) << "and opens no list";
                  EXPECT_EQ(table->editor().text(), "Earthworks");
                  table->on_key_down(VK_ESCAPE, {});
              }});
    EXPECT_FALSE(table->is_editing());
    table->on_char('e', {});
    EXPECT_EQ(popups, 1) << "a letter opens the list";
}

TEST_F(Table, ADateThatDoesNotReadIsRefusedWithAMessageAndNotLost) {
    presenter.st.active_column = 1;
    in_steps({[&] { table->on_char('z', {}); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  table->on_key_down(VK_RETURN, {});
                  EXPECT_TRUE(table->is_editing()) << "the edit stays open";
                  ASSERT_EQ(messages.size(), 1u);
                  EXPECT_NE(messages[0].find("non è una data"), std::string::npos) << messages[0];
                  EXPECT_NE(messages[0].find("aaaa-mm-gg"), std::string::npos)
                      << "the expected forms are shown";
                  EXPECT_TRUE(presenter.handed.empty());
                  EXPECT_EQ(table->editor().text(), "z");
              },
              [&] {
                  // A click elsewhere does not throw the text away either.
                  table->on_left_button_down(centre(3, 3), {});
                  EXPECT_TRUE(table->is_editing());
                  EXPECT_EQ(messages.size(), 2u);
                  table->on_key_down(VK_ESCAPE, {});
              }});
    EXPECT_FALSE(table->is_editing());
    EXPECT_TRUE(presenter.handed.empty());
}

// The edit runs its own loop until it ends: the key that started it returns once the edit is over, and
// a table closed meanwhile ends the edit handing nothing over and is not touched again.
TEST_F(Table, TheEditRunsUntilItEndsOrItsTableCloses) {
    bool returned = false;
    in_steps({[&] {
                  EXPECT_TRUE(table->on_key_down(VK_F2, {}));
                  returned = true;
              },
              [&] {
                  EXPECT_FALSE(returned) << "the start returns only when the edit is over";
                  ASSERT_TRUE(table->is_editing());
                  table->on_char('X', {});
                  table->on_key_down(VK_RETURN, {});
                  EXPECT_FALSE(returned) << "the loop ends once the key that ended the edit is handled";
              },
              [&] { EXPECT_TRUE(returned); }});
    ASSERT_EQ(presenter.handed.size(), 1u);
    EXPECT_EQ(presenter.handed[0].ToString().str(), "X");

    in_steps({[&] { EXPECT_TRUE(table->on_char('K', {})); },
              [&] {
                  ASSERT_TRUE(table->is_editing());
                  table->on_char('Z', {});
                  table.reset();
              }});
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(presenter.handed.size(), 1u) << "a closed table hands nothing over";
}

// The program quitting while an edit runs ends the edit's loop: what was typed is handed over (a text
// refused then is dropped) and the quit is left for the program's own loop.
TEST_F(Table, AProgramQuittingWhileAnEditRunsKeepsWhatWasTyped) {
    bool quitting = false;
    struct Case {
        const char* what;
        std::int32_t column;
        const char* typed;
        std::size_t handed;
        std::size_t messages;
    } const cases[] = {{"a text is handed over", 0, "Km", 1, 0},
                       {"a date that does not read is dropped", 1, "zz", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        presenter.st.active_column = c.column;
        quitting = false;
        bool quit_left = false;
        win32_test::Posted_steps posted(
            [&]() -> const void* { return !quitting && table->is_editing() ? &table->editor() : nullptr; },
            [&] { table->editor().cancel(); });
        posted.run({[&] {
                        EXPECT_TRUE(table->on_char(static_cast<char32_t>(c.typed[0]), {}));
                        MSG m{};
                        quit_left =
                            ::PeekMessageA(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) && m.message == WM_QUIT;
                    },
                    [&] {
                        ASSERT_TRUE(table->is_editing());
                        table->on_char(static_cast<char32_t>(c.typed[1]), {});
                        quitting = true;
                        ::PostQuitMessage(3);
                    }});
        EXPECT_TRUE(quit_left) << "the quit is left for the program's own loop";
        EXPECT_FALSE(table->is_editing());
        EXPECT_EQ(presenter.handed.size(), c.handed);
        EXPECT_EQ(messages.size(), c.messages);
    }
    ASSERT_FALSE(presenter.handed.empty());
    EXPECT_EQ(presenter.handed[0].ToString().str(), "Km");
}

TEST_F(Table, ReadOnlyCellsTakeNoEditOnAnyPath) {
    presenter.editable = false;
    EXPECT_FALSE(table->on_key_down(VK_F2, {}));
    EXPECT_FALSE(table->on_char('x', {}));
    table->on_left_button_down(centre(0, 0), {});
    EXPECT_FALSE(Ascii_editor_delayed_runner::instance().is_armed());
    EXPECT_FALSE(table->start_cell_edit(0, 0, "x", 2));
    EXPECT_FALSE(table->is_editing());
    // A check box that may not change is only selected.
    presenter.st.active_column = 2;
    table->on_key_down(VK_SPACE, {});
    EXPECT_EQ(presenter.calls.back(), "select");
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "toggle"), 0);
}

// A click on the current cell queues a request that starts the editor once its delay has passed;
// whatever comes in between (a second click, a key, a closed table) decides whether it still does.
TEST_F(Table, AClickOnTheCurrentCellStartsTheEditorLater) {
    using Runner = Ascii_editor_delayed_runner;
    Runner& runner = Runner::instance();
    table->on_left_button_down(centre(0, 0), {});
    ASSERT_TRUE(runner.is_armed());
    EXPECT_FALSE(table->is_editing()) << "nothing starts before the delay";
    std::vector<std::uint32_t> delays;
    in_steps({[&] { delays = assistant.run_queued(); },
              [&] {
                  EXPECT_TRUE(table->is_editing());
                  EXPECT_FALSE(runner.is_armed());
                  table->on_key_down(VK_ESCAPE, {});
              }});
    EXPECT_EQ(delays, std::vector<std::uint32_t>{Runner::click_delay_ms});

    struct Case {
        const char* what;
        std::function<void()> between;
        std::size_t requests;
        bool edits;
    };
    const Case cases[] = {
        {"a second click replaces the first: only its request starts the editor",
         [&] { table->on_left_button_down(centre(0, 0), {}); }, 2, true},
        {"a key press cancels the request", [&] { table->on_key_down(VK_DOWN, {}); }, 1, false},
        {"a press that moves on into a drag cancels it",
         [&] {
             table->on_mouse_move(POINT{centre(0, 0).x + 20, centre(0, 0).y}, true);
         },
         1, false},
    };
    for (const Case& c : cases) {
        presenter.st.active_row = 0;
        table->on_left_button_down(centre(0, 0), {});
        c.between();
        std::size_t requests = 0;
        in_steps({[&] { requests = assistant.run_queued().size(); },
                  [&] {
                      EXPECT_EQ(table->is_editing(), c.edits) << c.what;
                      EXPECT_FALSE(runner.is_armed()) << c.what;
                      if (table->is_editing())
                          table->on_key_down(VK_ESCAPE, {});
                  }});
        EXPECT_EQ(requests, c.requests) << c.what;
        table->on_left_button_up(centre(0, 0));
    }

    // Ctrl+Shift+click selects instead.
    table->on_left_button_down(centre(0, 0), {true, true, false});
    EXPECT_FALSE(runner.is_armed());
    EXPECT_EQ(presenter.calls.back(), "select");

    // A table closed before its time comes is left alone.
    table->on_left_button_down(centre(0, 0), {});
    ASSERT_TRUE(runner.is_armed());
    table.reset();
    EXPECT_EQ(assistant.run_queued().size(), 1u);
    EXPECT_FALSE(runner.is_armed());
}

// Without an assistant thread to hold the request for its delay, a click never starts the editor.
TEST(DelayedEditorStart, WithoutAnAssistantTheRequestIsDropped) {
    Ascii_editor_delayed_runner& runner = Ascii_editor_delayed_runner::instance();
    const std::uint32_t before = runner.request_count();
    runner.arm(Ascii_editor_delayed_runner::click_delay_ms, {}, 0, 0, vq_string(), 8, POINT{1, 1});
    EXPECT_EQ(runner.request_count(), before + 1);
    EXPECT_FALSE(runner.is_armed());
    EXPECT_EQ(assistance_messages().readers(asr::assistant), 0);
}

TEST_F(Table, APressThatMovesOnDragsItsRowOnce) {
    std::vector<std::int32_t> dragged;
    table->hooks().row_drag = [&](Spreadsheet_table&, std::int32_t row, POINT) { dragged.push_back(row); };
    const POINT start = centre(0, 3);
    table->on_left_button_down(start, {});
    table->on_mouse_move(POINT{start.x + 2, start.y}, true);
    EXPECT_TRUE(dragged.empty()) << "a small jitter is still a click";
    table->on_mouse_move(POINT{start.x, start.y + 12}, true);
    table->on_mouse_move(POINT{start.x, start.y + 30}, true);
    EXPECT_EQ(dragged, std::vector<std::int32_t>{3});
    table->on_left_button_up(POINT{start.x, start.y + 30});
    // A press on the current cell that turns into a drag starts no edit.
    table->on_left_button_down(centre(0, 3), {});
    ASSERT_TRUE(Ascii_editor_delayed_runner::instance().is_armed());
    table->on_mouse_move(POINT{start.x + 20, start.y}, true);
    EXPECT_FALSE(Ascii_editor_delayed_runner::instance().is_armed());
    EXPECT_EQ(dragged.size(), 2u);
    table->on_left_button_up(POINT{start.x + 20, start.y});
    // A presentation with copy and paste turned off lets no row out.
    presenter.clipboard_off = true;
    table->on_left_button_down(centre(0, 2), {});
    table->on_mouse_move(POINT{start.x, start.y + 30}, true);
    EXPECT_EQ(dragged.size(), 2u);
}

TEST_F(Table, AHeaderClickSortsWhereAHeaderDragMovesTheColumn) {
    std::vector<int> scripts;
    table->hooks().tool_script = [&](Spreadsheet_table&, int what) { scripts.push_back(what); };
    const POINT name{edge(0) / 2, 5};
    table->on_left_button_down(name, {});
    table->on_mouse_move(POINT{name.x + 2, name.y}, true);
    EXPECT_TRUE(presenter.calls.empty()) << "nothing happens before the release";
    table->on_left_button_up(POINT{name.x + 2, name.y});
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"sort 0"});

    // Without the holder's drag partner a header drag does nothing at all.
    presenter.calls.clear();
    const int next_middle = (edge(0) + edge(1)) / 2;
    const POINT past{next_middle + 5, 5};
    table->on_left_button_down(name, {});
    table->on_mouse_move(past, true);
    table->on_left_button_up(past);
    EXPECT_TRUE(presenter.calls.empty());
    EXPECT_TRUE(scripts.empty());

    // A drag runs in the column animator's own loop until the release: its moves are posted before
    // the move that starts it. Short of the next header's middle nothing moves.
    const int partner = 0;
    PostMessageA(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(next_middle - 5, 5));
    PostMessageA(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(next_middle - 5, 5));
    table->on_left_button_down(name, {}, &partner);
    table->on_mouse_move(POINT{next_middle - 5, 5}, true);
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"tree preview", "reordered"}))
        << "the drag begins with the rows' tree lines drawn afresh; short of the middle nothing moves";
    EXPECT_EQ(sheet.columns[0]->get_caption().str(), "Name");

    // Dragged until its middle (pressed at, so under the pointer) passes the middle of the next
    // header, "Name" takes that place; at the release the preset takes the order whole.
    presenter.calls.clear();
    scripts.clear();
    PostMessageA(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(past.x, past.y));
    PostMessageA(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(past.x, past.y));
    table->on_left_button_down(name, {}, &partner);
    table->on_mouse_move(POINT{next_middle - 5, 5}, true);
    EXPECT_EQ(presenter.calls, (std::vector<std::string>{"tree preview", "swap 0 1", "reordered"}))
        << "a drag does not sort";
    EXPECT_EQ(sheet.columns[1]->get_caption().str(), "Name");
    EXPECT_EQ(scripts, std::vector<int>{2}) << "the column-order script runs once";

    // With Alt held the header takes no press at all.
    presenter.calls.clear();
    table->on_left_button_down(name, {false, false, true});
    table->on_left_button_up(name);
    EXPECT_TRUE(presenter.calls.empty());

    // With Shift the sort is asked with its flag.
    const POINT notes{(edge(2) + edge(3)) / 2, 5};
    table->on_left_button_down(notes, {true, false, false});
    table->on_left_button_up(notes);
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"sort 3 shift"});
}

// In a window the dragged header's picture follows the pointer from where the header stood, one pixel
// wider to take its right border along, and goes when the drop is over.
TEST_F(Table, ADraggedHeaderCarriesItsPictureUntilTheDrop) {
    struct Holder final : Sheet_scroll_bar_holder {
        HWND window = nullptr;
        bool has_scroll_bars() const override { return false; }
        Scrollbar* create_scroll_bar(long, int) override { return nullptr; }
        Scrollbar* find_scroll_bar(long) override { return nullptr; }
        void remove_scroll_bar(long) override {}
        void scroll_by(long, long) override {}
        HWND holder_window() const override { return window; }
    } holder;
    holder.window = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 100, 50, 400, 200, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(holder.window, nullptr);
    table->set_scroll_bar_holder(&holder);
    const int partner = 0;
    const POINT name{edge(0) / 2, 5};
    // The drag's moves run in the animator's own loop: they are posted before the move that starts it,
    // each followed by a look at the picture.
    static std::function<void()> look;
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_APP && look)
            look();
        return DefWindowProcA(h, m, w, l);
    };
    wc.lpszClassName = "Header_drag_look";
    RegisterClassA(&wc);
    const HWND looker =
        CreateWindowExA(0, "Header_drag_look", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    std::vector<RECT> seen;
    look = [&] {
        const HWND image = FindWindowA(Drag_object::window_class, nullptr);
        RECT r{};
        if (image && IsWindowVisible(image))
            GetWindowRect(image, &r);
        seen.push_back(r);
    };
    PostMessageA(holder.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(name.x + 40, name.y));
    PostMessageA(looker, WM_APP, 0, 0);
    PostMessageA(holder.window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(name.x + 55, name.y));
    PostMessageA(looker, WM_APP, 0, 0);
    PostMessageA(holder.window, WM_LBUTTONUP, 0, MAKELPARAM(name.x + 55, name.y));
    table->on_left_button_down(name, {}, &partner);
    table->on_mouse_move(POINT{name.x + 5, name.y}, true);
    look = nullptr;
    DestroyWindow(looker);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].left, 100 + 40) << "the header's left edge, moved as far as the pointer";
    EXPECT_EQ(seen[0].top, 50) << "the header's row";
    EXPECT_EQ(seen[0].right - seen[0].left, edge(0) + 1);
    EXPECT_EQ(seen[1].left, 100 + 55);
    EXPECT_EQ(FindWindowA(Drag_object::window_class, nullptr), nullptr) << "the picture goes with the drop";
    table->set_scroll_bar_holder(nullptr);
    DestroyWindow(holder.window);
}

// The second press of a double click on a header runs the holder's header script, and only that; a
// header without a script does nothing more than the first press's sort.
TEST_F(Table, AHeaderDoubleClickRunsTheHoldersHeaderScript) {
    const POINT notes{(edge(2) + edge(3)) / 2, 5};
    std::vector<std::int32_t> headers, rows;
    table->hooks().row_double_click = [&](Spreadsheet_table&, std::int32_t, std::int32_t row) {
        rows.push_back(row);
        return true;
    };
    table->on_left_double_click(notes, {});
    table->on_left_button_up(notes);
    EXPECT_TRUE(rows.empty()) << "a header is no row";
    table->hooks().header_double_click = [&](Spreadsheet_table&, std::int32_t column) {
        headers.push_back(column);
    };
    table->on_left_button_down(notes, {});
    table->on_left_button_up(notes);
    table->on_left_double_click(notes, {});
    table->on_left_button_up(notes);
    EXPECT_EQ(headers, std::vector<std::int32_t>{3});
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "sort 3"), 1)
        << "one sort, by the first press";
    table->on_left_double_click(centre(3, 2), {});
    EXPECT_EQ(rows, std::vector<std::int32_t>{2});
    EXPECT_EQ(headers.size(), 1u);
}

TEST_F(Table, APressOnARowsExpandMarkOpensAndClosesItWhereTheTextOnlySelects) {
    // A tree column: "Clearing" holds the two rows below it and is closed; the others are leaves.
    sheet.columns[0] = std::make_unique<Column_definition>(0, vq_string("Name"), 3000, cell_tree);
    sheet.columns[0]->add_expression_set("self.Value", 0, 1);
    sheet.rows[1].record.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed;
    sheet.rows[2].record.level = 2;
    sheet.rows[3].record.level = 2;
    const Sheet_rect cell = table->cell_rect(0, 1);
    const int middle = (cell.top + cell.bottom) / 2;
    // The mark is found where the sheet draws it, at the start of the cell.
    int mark = -1;
    for (int x = cell.left; x < cell.right && mark < 0; ++x)
        if (table->on_expand_mark(POINT{x, middle}, 1))
            mark = x + 2;
    ASSERT_GE(mark, 0) << "no expand mark drawn on the closed row";
    EXPECT_LT(mark, cell.left + 40);
    EXPECT_FALSE(table->on_expand_mark(POINT{mark, middle}, 0)) << "a leaf has no mark";
    const Sheet_rect leaf = table->cell_rect(0, 4);
    EXPECT_FALSE(table->on_expand_mark(POINT{mark, (leaf.top + leaf.bottom) / 2}, 4));

    // Drops and pastes read the mark as the closed row's expander, the text as its cell.
    std::int32_t column = -1, row = -1;
    Sheet_rect rect{};
    std::uint32_t flags = 0;
    EXPECT_EQ(table->hit_test_point(POINT{mark, middle}, column, row, rect, flags), sheet_hit_expand_closed);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(table->hit_test_point(centre(0, 1), column, row, rect, flags), sheet_hit_cell);

    presenter.calls.clear();
    table->on_left_button_down(centre(0, 1), {});
    table->on_left_button_up(centre(0, 1));
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"select"}) << "the text selects only";
    // The click's commands name the clicked row's own words (0x23 and 0x24), not those of the keys.
    const std::vector<std::string> open_then_close{"select", "expand 1 0x23", "select", "collapse 1 0x24"};
    presenter.calls.clear();
    for (int press = 0; press < 2; ++press) {
        table->on_left_button_down(POINT{mark, middle}, {});
        table->on_left_button_up(POINT{mark, middle});
    }
    EXPECT_EQ(presenter.calls, open_then_close);
    // Two quick presses come as a press and a double click: each opens or closes.
    presenter.calls.clear();
    table->on_left_button_down(POINT{mark, middle}, {});
    table->on_left_button_up(POINT{mark, middle});
    table->on_left_double_click(POINT{mark, middle}, {});
    EXPECT_EQ(presenter.calls, open_then_close);
    // Shift and Ctrl leave the mark a mark; Alt takes every action from a click.
    presenter.calls.clear();
    table->on_left_button_down(POINT{mark, middle}, {true, false, false});
    table->on_left_button_up(POINT{mark, middle});
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "expand 1 0x23"), 1);
    table->on_left_button_down(POINT{mark, middle}, {false, false, true});
    table->on_left_button_up(POINT{mark, middle});
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "collapse 1 0x24"), 0)
        << "with Alt the press opens and closes nothing";
}

TEST_F(Table, ACheckBoxTogglesOnlyInsideItsSquare) {
    const Sheet_rect r = table->cell_rect(2, 1);
    table->on_left_button_down(POINT{r.left + 1, (r.top + r.bottom) / 2}, {});
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "toggle"), 0);
    table->on_left_button_down(centre(2, 1), {});
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "toggle"), 1);
}

// The holder's cell settings decide a row's double click: its script, else the presenter's default
// action where the flags ask for it, else whatever the holder's hook does. A header's script runs in
// their place too; one that fails tells the user why.
TEST_F(Table, ADoubleClickRunsWhatTheHoldersCellSettingsName) {
    std::vector<std::int32_t> hooked;
    table->hooks().row_double_click = [&](Spreadsheet_table&, std::int32_t, std::int32_t row) {
        hooked.push_back(row);
        return true;
    };
    table->hooks().header_double_click = [&](Spreadsheet_table&, std::int32_t column) {
        hooked.push_back(-column);
    };
    struct Case {
        const char* what;
        std::uint32_t flags;
        const char* row_script;
        std::vector<std::string> calls;
        std::vector<std::int32_t> hooked;
    };
    const Case cases[] = {
        {"the row script", 1, "Open()", {"row script Open()"}, {}},
        {"the default action", 1, "", {"default double click"}, {}},
        {"neither: the hook", 2, "", {}, {2}},
    };
    Sheet_cell_settings settings;
    table->set_cell_settings(&settings);
    for (const Case& c : cases) {
        settings.flags = c.flags;
        settings.row_double_click = c.row_script;
        presenter.calls.clear();
        hooked.clear();
        table->on_left_double_click(centre(3, 2), {});
        EXPECT_EQ(presenter.calls, c.calls) << c.what;
        EXPECT_EQ(hooked, c.hooked) << c.what;
    }
    hooked.clear();
    settings.header_double_click = "1 +";
    table->on_left_double_click(POINT{(edge(2) + edge(3)) / 2, 5}, {});
    EXPECT_TRUE(hooked.empty()) << "the header script runs instead of the hook";
    EXPECT_EQ(messages.size(), 1u) << "a failing header script is told";
    table->set_cell_settings(nullptr);
}

// What a press selects follows its modifiers and the sheet's selection state: Shift extends and Ctrl
// toggles where several rows may be selected; Alt extends a selection that stands extended from its
// anchor, else records the column range from the active column. Each selection is announced once.
TEST_F(Table, APressSelectsByItsModifiersAndTheSheetsSelectionState) {
    struct Case {
        const char* what;
        Sheet_key_state mods;
        bool multi, anchor;
        std::vector<std::string> calls;
        const char* select; // select_cell's column, row, extend and flags; empty: no select_cell
    };
    const Case cases[] = {
        {"a plain press selects the cell", {}, true, false, {"select"}, "3 2"},
        {"Shift extends in a multiple selection",
         {true, false, false},
         true,
         false,
         {"select"},
         "3 2 extend"},
        {"Shift where one row is selected at a time", {true, false, false}, false, false, {"select"}, "3 2"},
        {"Ctrl toggles the row in a multiple selection",
         {false, true, false},
         true,
         false,
         {"toggle row 2"},
         ""},
        {"Alt records the column range", {false, false, true}, true, false, {"select"}, "3 2 flags 8"},
        {"Alt extends a selection made from its anchor",
         {false, false, true},
         true,
         true,
         {"select"},
         "3 2 extend"},
        {"Alt in a single selection selects the cell", {false, false, true}, false, true, {"select"}, "3 2"},
    };
    for (const Case& c : cases) {
        table->get_sheet()->set_selection_flags(c.multi ? iData_set_spreadsheet::selection_multi : 0u);
        table->get_sheet()->set_anchor_flag(c.anchor ? 1 : 0);
        presenter.calls.clear();
        presenter.selects.clear();
        presenter.notified = 0;
        table->on_left_button_down(centre(3, 2), c.mods);
        table->on_left_button_up(centre(3, 2));
        EXPECT_EQ(presenter.calls, c.calls) << c.what;
        EXPECT_EQ(presenter.selects,
                  *c.select ? std::vector<std::string>{c.select} : std::vector<std::string>{})
            << c.what;
        EXPECT_EQ(presenter.notified, 1) << c.what;
    }
}

// Dragged with Alt, the multiple selection follows the pointer from cell to cell; where one row is
// selected at a time the drag moves nothing.
TEST_F(Table, AnAltDragSweepsTheMultipleSelection) {
    const Sheet_key_state alt{false, false, true};
    for (const bool multi : {true, false}) {
        table->get_sheet()->set_selection_flags(multi ? iData_set_spreadsheet::selection_multi : 0u);
        table->get_sheet()->set_anchor_flag(0);
        presenter.selects.clear();
        table->on_left_button_down(centre(3, 1), alt);
        table->on_mouse_move(centre(3, 2), true);
        table->on_mouse_move(centre(3, 3), true);
        table->on_left_button_up(centre(3, 3));
        const std::vector<std::string> swept{"3 1 flags 8", "3 2 extend", "3 3 extend"};
        EXPECT_EQ(presenter.selects, multi ? swept : std::vector<std::string>{"3 1"}) << multi;
    }
}

// The current cell's popup opens on a click whatever Shift or Ctrl say; with Alt no click acts at all:
// no popup opens and no check box turns.
TEST_F(Table, AClickActsOnItsZoneUnlessAltIsHeld) {
    std::vector<std::int32_t> popups;
    table->hooks().popup = [&](Spreadsheet_table&, std::int32_t column, std::int32_t, const Sheet_rect&,
                               char32_t) {
        popups.push_back(column);
        return true;
    };
    presenter.st.active_row = 1;
    presenter.st.active_column = 1; // the current cell is a date
    for (const Sheet_key_state mods :
         {Sheet_key_state{}, Sheet_key_state{true, false, false}, Sheet_key_state{false, true, false}}) {
        table->on_left_button_down(centre(1, 1), mods);
        table->on_left_button_up(centre(1, 1));
    }
    EXPECT_EQ(popups, (std::vector<std::int32_t>{1, 1, 1}));
    presenter.calls.clear();
    table->on_left_button_down(centre(1, 1), {false, false, true});
    table->on_left_button_up(centre(1, 1));
    EXPECT_EQ(popups.size(), 3u) << "Alt opens no popup";
    EXPECT_EQ(presenter.calls, std::vector<std::string>{"select"}) << "it selects the cell";
    table->on_left_button_down(centre(2, 3), {false, false, true});
    table->on_left_button_up(centre(2, 3));
    EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "toggle"), 0)
        << "nor turns a check box";
}

// A right press makes an ordinary cell the menu's selection and leaves the rest to the menu: the sheet
// itself answers that it took nothing.
TEST_F(Row_selector, ARightPressMakesAnOrdinaryCellTheContextSelection) {
    struct Case {
        const char* what;
        POINT at;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"an ordinary cell", centre(3, 3), {"context 3"}},
        {"the row selector keeps the selection", centre(0, 3), {}},
        {"a row edge keeps it too", POINT{selector_edge() / 2, row_bottom(1)}, {}},
        {"below the rows nothing is selected", POINT{centre(3, 0).x, row_bottom(4) + 20}, {}},
    };
    for (const Case& c : cases) {
        presenter.calls.clear();
        EXPECT_FALSE(table->on_right_button_down(c.at)) << c.what;
        EXPECT_EQ(presenter.calls, c.calls) << c.what;
    }
}

// Where a presentation collected as a tree shows its groups as headlines without drawing the tree on
// them, a press on a headline opens or closes its group; elsewhere it selects the row.
TEST_F(Table, APressOnAHeadlineOpensItsGroupWhereTheTreeIsNotDrawnOnHeadlines) {
    auto& rec = sheet.rows[1].record;
    rec.flags = Tree_data_item::flag_has_children | Tree_data_item::flag_collapsed;
    rec.flags2 = Tree_data_item::flag2_headline_band;
    struct Case {
        const char* what;
        bool headlines, tree, tree_on_headlines;
        bool opens;
    };
    const Case cases[] = {
        {"headlines of a tree without its marks", true, true, false, true},
        {"rows not collected as a tree", true, false, false, false},
        {"no headlines shown", false, true, false, false},
    };
    for (const Case& c : cases) {
        table->settings().show_headlines = c.headlines;
        table->settings().collected_as_tree = c.tree;
        table->settings().tree_on_headlines = c.tree_on_headlines;
        rec.flags |= Tree_data_item::flag_collapsed;
        presenter.calls.clear();
        table->on_left_button_down(centre(3, 1), {});
        table->on_left_button_up(centre(3, 1));
        EXPECT_EQ(std::count(presenter.calls.begin(), presenter.calls.end(), "expand 1 0x23"),
                  c.opens ? 1 : 0)
            << c.what;
    }
}

TEST_F(Table, ADoubleClickOnAHeaderEdgeFitsTheColumnToItsWidestText) {
    struct Case {
        const char* name;
        std::int32_t column;
        const char* longest; // the text put in the name column's third row
        int from_edge;       // pixels right of the column's far edge
        int expect;          // -1 narrower, 1 wider, 0 unchanged
    };
    const Case cases[] = {
        {"short names narrow the column", 0, "Access road", -1, -1},
        {"a long name widens it", 0, "Excavation and haulage of the north ramp", -1, 1},
        {"a column without text keeps its width", 3, "Access road", -1, 0},
        {"a double click inside the header fits nothing", 0, "Access road", -20, 0},
    };
    for (const Case& c : cases) {
        sheet.columns[0]->set_width(3000);
        sheet.columns[3]->set_width(4000);
        sheet.set(0, 2, variant(c.longest));
        int heard = 0;
        table->hooks().tool_script = [&heard](Spreadsheet_table&, int what) { heard += what == 1 ? 1 : 0; };
        const auto width = [&] { return sheet.columns[static_cast<std::size_t>(c.column)]->get_width(); };
        const std::int32_t before = width();
        table->on_left_double_click(POINT{edge(c.column) + c.from_edge, 5}, {});
        const std::int32_t fitted = width();
        if (c.expect < 0)
            EXPECT_LT(fitted, before) << c.name;
        else if (c.expect > 0)
            EXPECT_GT(fitted, before) << c.name;
        else
            EXPECT_EQ(fitted, before) << c.name;
        EXPECT_EQ(heard, c.expect != 0 ? 1 : 0) << c.name << ": the tool script hears of changed widths";
        if (c.expect == 0)
            continue;
        EXPECT_GT(fitted, table->min_column_width()) << c.name;
        // The fit measures the texts as they are, not as the old width cut them.
        table->on_left_double_click(POINT{edge(c.column) + 1, 5}, {});
        EXPECT_EQ(width(), fitted) << c.name << ": a second fit keeps the width";
    }
}
} // namespace
