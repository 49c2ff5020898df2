// The in-place editor of a spreadsheet cell: the program's text editor core in single-line mode laid
// over the cell. The table feeds it the keys and characters while it runs and asks it what the edit
// ended with: a value to hand to the presenter (at most once), a navigation command, or nothing.
//
// A DATE cell whose text does not read as a date is refused: the edit stays open with the text and the
// table tells the user why, so that what was typed is not silently thrown away.
#pragma once

#include "sheet_view/Sheet_geometry.h"
#include "sheet_view/Sheet_key_commands.h"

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

class Sheet_cell_editor {
public:
    struct Request {
        std::int32_t column = -1, row = -1;
        std::uint8_t cell_type = 1;
        std::string cell_text;  // what the cell shows; Escape brings it back
        std::string start_text; // typed to start the edit; empty: the cell text
        bool select = false;    // the cell text starts selected
        RECT rect{0, 0, 0, 0};  // where the text is edited, in the table window
        // The part of the sheet the cell's column shows in (its margin, or the scrolled columns'
        // zone): the editor draws nothing outside it. Empty: the cell's rectangle.
        RECT clip{0, 0, 0, 0};
        POINT start_point{-1, -1}; // a click started the edit there: the caret goes to it
        bool has_font = false;     // the column's own font, else the window's
        LOGFONTA font{};
        COLORREF text_colour = 0;
        // The sheet's column-axis and row-axis vectors, for the viewer.
        Sheet_geometry::Axis_vector column_axis{1, 0}, row_axis{0, 1};
    };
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

    Sheet_cell_editor();
    ~Sheet_cell_editor();
    Sheet_cell_editor(const Sheet_cell_editor&) = delete;
    Sheet_cell_editor& operator=(const Sheet_cell_editor&) = delete;

    // False, and no edit, when the cell's rectangle is empty (the cell is scrolled out).
    bool start(const Request& request);
    bool is_active() const noexcept { return m_active; }
    const Request& request() const noexcept { return m_request; }

    Outcome key_down(unsigned key, Sheet_key_state mods);
    void char_in(char32_t ch, Sheet_key_state mods = {});
    // Ends the edit handing the text over (a click elsewhere, the table losing the cell).
    Outcome commit();
    // Ends the edit; the cell keeps its value.
    Outcome cancel();

    // A press inside the editor puts the caret at the point (Shift: selects from the caret to it); a
    // move with the button held selects from the press to the point.
    void mouse_down(POINT point, bool shift);
    void mouse_move(POINT point);
    void mouse_up() noexcept { m_dragging = false; }
    // The caret's blink: every call shows it or hides it, until a key or a press shows it again.
    void blink() noexcept { m_caret_shown = !m_caret_shown; }
    bool caret_shown() const noexcept { return m_caret_shown; }

    std::string text() const;
    int caret() const;
    const Sheet_cell_viewer& viewer() const;
    const Ascii_editor& core() const;
    // The word the caret ends: from the white space before it up to the caret.
    std::string word_at_caret() const;
    int selection_anchor() const;
    bool is_modified() const;
    // Draws the editor over the cell: the text on white, the caret as a line.
    void paint(HDC dc) const;
    // The sheet's pixels moved: the editor moves with its cell, by device pixels (down and right for
    // positive amounts), the text and caret kept. Its clip, the part of the sheet the column shows in,
    // stays where it is.
    void shift_vertically(int dy);
    void shift_horizontally(int dx);
    // The cell's row is at another place of the loaded rows after they scrolled.
    void set_row(std::int32_t row) noexcept { m_request.row = row; }

    // The value a text gives for a cell type; false when a DATE text does not read as a date.
    static bool value_for_text(std::uint8_t cell_type, const std::string& text, variant& out);

private:
    Outcome finish(std::uint32_t navigation);
    void leave_viewer();
    void move_viewer();
    // The place in the text nearest to the device x.
    int index_at(int x) const;
    int text_inset() const;
    void release_font();
    struct Core;
    std::unique_ptr<Core> m_core;
    Request m_request;
    bool m_active = false;
    int m_border_left = 0, m_border_right = 0; // Left/Right presses at the text's borders in a row
    bool m_dragging = false;
    bool m_caret_shown = true;
    win32::Font m_font; // made from the request's font for the edit
};
