// The in-place editor of a spreadsheet cell: the program's text editor core in single-line mode laid
// over the cell. Its own message loop takes the keys, characters, presses and moves of the edit's
// window while it runs; what the edit ends with (a value to hand to the presenter at most once, a
// navigation command, or nothing) and what the sheet's choice popup does go to the sheet it edits.
//
// A DATE cell whose text does not read as a date is refused: the edit stays open with the text and the
// table tells the user why, so that what was typed is not silently thrown away.
#pragma once

#include "controls/Win_message_handler.h"
#include "sheet_view/Sheet_geometry.h"
#include "sheet_view/Sheet_key_commands.h"

#include "script_ide/Ascii_editor_tool.h"
#include "script_ide/CEditViewer.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include "vqcore/variant.h"

#include <cstdint>
#include <memory>
#include <string>

// The editor's viewer over a cell: the cell's rectangle (its own rectangle, whose width the editor
// takes) and clip, the rectangles it covered before and covers now (both empty outside an edit), the
// sheet's column-axis and row-axis vectors, and whether the editor is shown.
class Sheet_cell_viewer : public CEditSyntaxViewer {
public:
    static constexpr RECT empty_rect{0x7FFFFFFF, 0x7FFFFFFF, static_cast<LONG>(0x80000000),
                                     static_cast<LONG>(0x80000000)};
    RECT cell{0, 0, 0, 0};
    RECT clip{0, 0, 0, 0};
    RECT previous = empty_rect;
    RECT current = empty_rect;
    Sheet_geometry::Axis_vector column_axis{1, 0}, row_axis{0, 1};
    bool editing = false;
};

class Ascii_editor;
class Cell_font_cache;
class Spreadsheet_edit_host;
struct Open_combo_request;
class Sheet_cell_popups;
struct Sheet_choice_request;
class Sheet_combo_typing;
class Sheet_typing_choices;
class Sheet_paint_source;
class Sheet_table_presenter;
class User_assistance_interface;

// What the table hands the cell editor for one edit: the edited cell, who takes its value and its
// moves, the sheet, where the editor lies and how the edit was started. The table fills it on its own
// stack per edit; the editor writes the cell rectangle, the popup byte and the editor pointer.
//
// Its message-loop part is the table's window (`hwnd`: the editor's device contexts come from it and
// its points are converted with it), the loop word 1874 (`flags`) and a zero word (`owner_height`).
struct Spreadsheet_edit_contract : Win_message_handler_contract {
    static constexpr unsigned contract_word = 1874;

    Spreadsheet_edit_contract() { flags = contract_word; }

    std::uint8_t cell_type = 1;
    std::int32_t column = -1, row = -1;
    Sheet_table_presenter* presenter = nullptr; // takes the value and the navigation commands
    Sheet_paint_source* sheet_data = nullptr;   // the table's cell sheet
    User_assistance_interface* update_target = nullptr;
    std::uint32_t pass_mask = 4095; // the sheet layout's drawing passes, for the repaint at the end
    // The sheet's layout as the table shows it, the depth of its header and the table's client
    // rectangle: the handler measures the editor's rectangles from them and the sheet data. Without a
    // layout or sheet data the rectangles given stand.
    std::shared_ptr<const Spreadsheet_layout> layout;
    std::int32_t header_depth = 0;
    RECT client{0, 0, 0, 0};
    RECT rect{0, 0, 0, 0};       // the cell inside its grid lines, in the table window
    std::uint8_t popup_open = 0; // 1 while the choice popup is shown
    std::string aStartWithText;  // typed to start the edit; empty: the cell text
    int start_mode = 1;          // 2: a click at start_point started it; 1: the keyboard
    POINT start_point{-1, -1};
    std::int32_t third_start_word = -1;
    std::int32_t start_spare = 0;
    bool select = false;              // the cell text starts selected
    bool popup_at_start = false;      // the choice popup opens at once, even with no start text
    bool choice_by_presenter = false; // a popup choice is applied by the presenter, not typed
    bool navigate = false;            // Enter moves down, Tab and Shift+Tab sideways
    Cell_font_cache* font_list = nullptr;
    Ascii_editor* editor = nullptr;                     // the running editor; null outside the edit
    const Open_combo_request* choice_request = nullptr; // a dictionary box's drop-down request

    // What the cell shows (Escape brings it back), and the part of the sheet the cell's column shows
    // in: the editor draws nothing outside it (empty: the cell's rectangle).
    std::string cell_text;
    RECT clip{0, 0, 0, 0};
    bool has_font = false; // the column's own font, else the window's
    LOGFONTA font{};
    COLORREF text_colour = 0;
    // The sheet's column-axis and row-axis vectors, for the viewer.
    Sheet_geometry::Axis_vector column_axis{1, 0}, row_axis{0, 1};
};

// The edit of one cell. It is a message handler, the editor's observer (what the editor's keys and caret
// moves do to the edit) and the editor's window services (its place in the table window, the window's
// device contexts and the repaint of what it covers).
class Spreadsheet_ascii_editor_handler : public Win_message_handler,
                                         public Ascii_editor_observer,
                                         public CTextEditMsgInterface {
public:
    using Request = Spreadsheet_edit_contract;
    struct Outcome {
        bool ended = false;
        bool handed = false; // `value` goes to the presenter for (column, row)
        variant value;
        std::uint32_t navigation = 0; // a command word for the presenter, 0 for none
        std::string refusal;          // the text was refused: tell the user this
    };
    // Navigation words an edit ends with.
    enum : std::uint32_t {
        move_down_keeping_last = 0x08002000,
        move_next = 0x05000000,
        move_previous = 0x06000000,
        move_up = 0x07000000,
        move_down = 0x08000000,
    };

    // Where a press went while the edit runs.
    enum class Press { inside, popup, refused, ended };

    Spreadsheet_ascii_editor_handler();
    ~Spreadsheet_ascii_editor_handler() override;
    Spreadsheet_ascii_editor_handler(const Spreadsheet_ascii_editor_handler&) = delete;
    Spreadsheet_ascii_editor_handler& operator=(const Spreadsheet_ascii_editor_handler&) = delete;

    // False, and no edit, when the cell's rectangle is empty (the cell is scrolled out).
    // The handler keeps the contract (it writes the cell rectangle, the popup byte and the editor into
    // it) until the edit's loop is over.
    bool start(Request& request);
    bool is_active() const noexcept { return m_active; }
    // Runs the started edit: the thread's messages are dispatched until the edit ends (its end ends the
    // loop) or the program quits, the edit then still running. Answers 0.
    int edit_cell();
    const Request& request() const noexcept { return contract(); }
    // The sheet the edit runs over: it takes what the edit ends with and runs the choice popup. Null
    // for none (the sheet is gone).
    void set_host(Spreadsheet_edit_host* host) noexcept { m_host = host; }

    // The edit's input, as its loop takes it from the edit's window and as the sheet hands it on
    // otherwise. A key goes first to the sheet's choice popup (message_taken: it entered the popup),
    // then to the editor (message_translated: its characters follow); a character to the editor; a
    // press inside the editor places the caret, one on the popup is the popup's, and one elsewhere
    // ends the edit handing the text over (a text refused keeps it open).
    int take_key(unsigned key, Sheet_key_state mods);
    void take_char(char32_t ch, Sheet_key_state mods);
    Press take_press(POINT client_point, bool shift);
    int on_key_down(UINT key, UINT repeat, UINT flags) override;
    int on_char(UINT ch, UINT repeat, UINT flags) override;
    // Answers message_taken inside the editor or the popup and when a refused text keeps the edit
    // open, message_ends_loop when the press ended the edit: it then reaches the window as well.
    int on_l_button_down(UINT flags, POINT client_point) override;
    // A move inside the editor is the editor's (with the button held it selects), taken; any other
    // is passed on.
    int on_mouse_move(UINT flags, POINT client_point) override;

    // The editor alone, without the sheet: a key, and what it ended the edit with; a character.
    Outcome key_down(unsigned key, Sheet_key_state mods);
    void char_in(char32_t ch, Sheet_key_state mods = {});
    // Ends the edit handing the text over (a click elsewhere, the table losing the cell).
    Outcome commit();
    // Ends the edit; the cell keeps its value.
    Outcome cancel();

    // A press inside the editor is the editor's own: it puts the caret at the point (Shift: selects
    // from the caret to it); a move with the button held selects from the press to the point, until
    // the button is let go.
    void mouse_down(POINT point, bool shift);
    void mouse_move(POINT point);
    void mouse_up();
    // Where a point of the screen falls while the edit runs: 2 on the choice popup while it shows (at
    // `popup`, on the screen), 1 on the editor, 0 elsewhere and outside an edit.
    int hit_test(POINT screen, const RECT* popup = nullptr) const;
    // The caret's blink: every call shows it or hides it, until a key or a press shows it again.
    void blink() noexcept { m_caret_shown = !m_caret_shown; }
    bool caret_shown() const noexcept { return m_caret_shown; }
    // The caret blinks by a timer of the contract's window while the edit runs: the first of the
    // identifiers from 1001 that the window takes, 0 for none (no window, or one that takes none).
    UINT_PTR caret_timer() const noexcept { return m_nTimerId; }
    // A tick of the caret's timer blinks the caret and draws the cell again; another timer of the window
    // is passed on.
    int on_timer(UINT_PTR id) override;
    // A key let go while the edit runs goes to the editor with a device context of the edit's window,
    // and is taken.
    int on_key_up(UINT key, UINT repeat, UINT flags) override;

    std::string text() const;
    int caret() const;
    const Sheet_cell_viewer& viewer() const;
    const Ascii_editor& core() const;
    // The word the caret ends: from the white space before it up to the caret.
    std::string word_at_caret() const;
    // A choice taken into the text: it replaces the word the caret ends, the caret after it, and the
    // text counts as changed. Nothing outside an edit.
    void replace_word_at_caret(const std::string& replacement);
    int selection_anchor() const;
    bool is_modified() const;
    // Draws the editor over the cell: the text on white, the caret as a line.
    void paint(HDC dc) const;
    // The sheet's pixels moved: the editor moves with its cell, by device pixels (down and right for
    // positive amounts), the text and caret kept. Its clip, the part of the sheet the column shows in,
    // stays where it is.
    void shift_vertically(int dy);
    void shift_horizontally(int dx);
    // The choice popup of the running edit: the drop-down request it keeps (null for none) and whether
    // it shows. Nothing changes outside an edit.
    void note_choice_popup(const Open_combo_request* request, bool open) noexcept {
        if (!m_active)
            return;
        contract().choice_request = request;
        contract().popup_open = open ? 1 : 0;
    }
    // The choice popup of a dictionary box, made for the running edit and owned by it until the edit
    // is over: the list of the cell's choices, or the cell's drop-down (the one `popups` keeps for the
    // sheet), under `cell` of `window`. It opens hidden; refilter_choices shows it on the word at the
    // caret, a white space hides it, Down enters it, and a click on it takes its choice.
    void open_choices(const Sheet_choice_request& request, HWND window, const Sheet_rect& cell);
    void open_combo_choices(const Open_combo_request& request, std::shared_ptr<Sheet_cell_popups> popups,
                            HWND window, const Sheet_rect& cell);
    void refilter_choices();
    // The popup's search ends and the popup hides and goes (it is kept until the next one goes, as it
    // may still be answering the click that took its choice).
    void end_choices();
    Sheet_typing_choices* typing_choices() const noexcept { return m_typing.get(); }
    Sheet_combo_typing* combo_typing() const noexcept { return m_combo_typing.get(); }
    // The cell's row is at another place of the loaded rows after they scrolled.
    void set_row(std::int32_t row) noexcept {
        if (m_contract != nullptr)
            m_contract->row = row;
    }

    // The cell (column, row) inside its grid lines, in the device: its parts in the column zones the
    // column belongs to, below the header, a scrolled column clamped to the scrolled zone, within the
    // client rectangle; empty where it shows nowhere. The choice popups open under it.
    static Sheet_rect cell_rect(const Sheet_geometry& geometry, std::int32_t column, std::int32_t row,
                                std::int32_t header_depth, const RECT& client);
    // The part of the sheet a column shows in: the left margin, the right margin or the cell body.
    static Sheet_rect editor_zone(const Sheet_geometry& geometry, std::int32_t column);

    // The value a text gives for a cell type; false when a DATE text does not read as a date.
    static bool value_for_text(std::uint8_t cell_type, const std::string& text, variant& out);

    // The editor's notifications: Enter, Escape and Tab before it handles them (true: taken), the
    // caret leaving the single line above or below (the edit ends; the key is still the editor's), and
    // before or after it at the second press in a row against the border (true: the edit ended).
    bool filter_key(UINT key, UINT repeat, UINT flags) override;
    bool caret_above_text(int amount, int x, int y, int flags) override;
    bool caret_below_text(int amount, int x, int y, int flags) override;
    bool caret_before_line(int amount) override;
    bool caret_after_line(int amount) override;

    // The editor's window services: it measures and scrolls within the cell, its origin is the cell's
    // corner and its device contexts are the table window's (a memory context while the table has no
    // window). It never paints the text on its own: the table does.
    void GetTextOrigin(CDC* dc, int* x, int* y) override;
    void GetClientRect(RECT* rc) override;
    CDC* CreateDC() override;
    bool ReleaseDC(CDC* dc) override;
    // While the editor is shown, what it covered and covers now is drawn again by the update target on
    // idle: only the editor over it (no pass of the sheet's own), then the target refreshes.
    void Invalidate(bool erase) override;

protected:
    // A move or a press on the shown choice popup (or a child of it) goes to the popup's window: the
    // move lights its row, the press chooses one. A choice it took is applied once the popup is done
    // with the press, and the message goes no further, taken or not.
    bool pre_translate_message(MSG* msg) override;

private:
    using Win_message_handler::on_l_button_down;
    // Down with the popup shown enters it (true), as does Enter on a lit row of the list.
    bool popup_key(unsigned key);
    // The drop-down's place on the screen while it shows, else null.
    const RECT* popup_rect() const;
    HWND popup_window() const;
    // A key (`ch` 0) or a character changed the text: the popup follows the word at the caret.
    void typed(unsigned key, char32_t ch);
    // The contract follows the popup: its drop-down request and whether it shows.
    void note_popup() noexcept;
    // A click chose in the popup: applied at once, or after the press when it runs inside one.
    void picked(int index);
    void take_combo_choice();
    void take_typed_choice(std::int32_t index);
    // The editor's rectangles: the cell, after a tree column's indentation, and its clip, with the
    // sheet's axis vectors, into the contract, from its layout and sheet data.
    static void get_editor_rects(Request& request);
    Outcome finish(std::uint32_t navigation);
    // The edit is over, committed or not: the editor lets the focus and the cell go and the loop ends.
    void close_edit();
    bool on_editor_key(UINT key, int modifiers);
    bool leave(std::uint32_t navigation);
    // The edit ended: what the editor covered is drawn again by the update target, on idle.
    void post_end_repaint(const RECT& covered);
    void leave_viewer();
    void move_viewer();
    // Where the editor's text starts, its margins not counted: two pixels into the cell.
    POINT text_origin() const noexcept;
    void release_font();
    void start_caret_timer();
    void stop_caret_timer();
    struct Core;
    std::unique_ptr<Core> m_core;
    // The running edit's contract, null outside an edit; a contract of defaults stands in for it there.
    Request* m_contract = nullptr;
    Request& contract() const noexcept { return m_contract != nullptr ? *m_contract : idle_contract(); }
    static Request& idle_contract() noexcept {
        static Request idle;
        return idle;
    }
    bool m_active = false;
    Outcome m_outcome; // what the key being handled ended the edit with
    Spreadsheet_edit_host* m_host = nullptr;
    bool m_caret_shown = true;
    win32::Font m_font;            // made from the request's font for the edit
    HWND m_timer_window = nullptr; // the window the caret's timer is set on
    std::shared_ptr<Sheet_typing_choices> m_typing, m_typing_retired;
    std::shared_ptr<Sheet_combo_typing> m_combo_typing, m_combo_typing_retired;
    // The popups' callbacks reach the handler through this while it lives.
    std::shared_ptr<Spreadsheet_ascii_editor_handler*> m_self;
    // A press handed to the popup by pre_translate_message: a choice it takes waits for the press to end.
    bool m_in_popup_press = false;
    enum class Pick { none, combo, typed } m_pick = Pick::none;
    std::int32_t m_pick_index = -1;
};

// What the cell edit asks of the sheet it runs over, while its loop runs.
class Spreadsheet_edit_host {
public:
    // A row chosen in the edit's drop-down (the choice in `request`): true when the edit's presenter
    // applied it (the sheet then ends the edit without handing the text over), false when the row's
    // text is to take the place of the word at the caret.
    virtual bool edit_combo_choice(const Open_combo_request& request) = 0;
    // A choice of the edit's list, after the edit ended without handing its text over: the sheet
    // writes it and has the presenter apply it.
    virtual void edit_typed_choice(const Spreadsheet_edit_contract& edit, Sheet_choice_request request,
                                   std::int32_t index) = 0;
    // What a key or a press ended the edit with: the value and the move for the presenter, or a text
    // refused, to be told.
    virtual void edit_outcome(const Spreadsheet_ascii_editor_handler::Outcome& outcome) = 0;
    // The edit changed what the sheet shows.
    virtual void edit_changed() = 0;

protected:
    ~Spreadsheet_edit_host() = default;
};
