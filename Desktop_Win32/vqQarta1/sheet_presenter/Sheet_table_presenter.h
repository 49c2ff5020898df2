// What a spreadsheet table asks of the presenter of its sheet, and what a presenter whose cells pick
// from lists answers besides. Rows count in the loaded window; lengths are sheet units along the row
// axis. The data-set presenter answers both for the program's sheets; a pane of the column editor
// answers them for its own table.
#pragma once

#include "vqcore/variant.h"

#include <cstdint>
#include <string>
#include <vector>

class h_target;
class qItem;
class Container_info;
struct Item_move_message;

// What a presenter asks to be drawn: a column's drawing or the footer's.
struct Graphics_cell_want {
    std::int32_t column = -1; // -1: the footer
    long container_id = 0;
    h_target* item = nullptr;
    std::string name, template_text;
    bool left_margin = false, right_margin = false; // the column's side (not for the footer)
    std::int32_t footer_height = 0;
};

// What a cell offers to pick from, as its presenter fills it.
struct Sheet_choice_request {
    std::vector<std::string> choices;
    // The value each choice writes; when empty, a choice writes its text.
    std::vector<variant> values;
    std::int32_t selected = -1; // the cell's current choice
    bool write_choice = true;   // the chosen value goes into the cell
    // The cell is typed into and its list narrows to the choices that hold the word being typed.
    bool filter_while_typing = false;
    std::int32_t chosen = -1; // the choice made, -1 when the list was left
};

// A presenter whose cells pick from lists answers this too.
class Sheet_choice_presenter {
public:
    virtual ~Sheet_choice_presenter();
    // False: the cell has no list.
    virtual bool fill_choices(std::int32_t column, std::int32_t row, Sheet_choice_request& request) = 0;
    // After a choice was made, whether or not it was written into the cell.
    virtual void apply_choice(std::int32_t, std::int32_t, const Sheet_choice_request&) {}
};

class Sheet_table_presenter {
public:
    virtual ~Sheet_table_presenter();
    struct State {
        std::int32_t active_row = -1; // -1: no current row loaded
        std::int32_t active_column = 0;
        std::int32_t row_scroll = 0; // the first loaded row starts this much above the header's end
        std::int32_t frozen_columns = 0;
        std::int32_t first_row_number = 0; // absolute number of the first loaded row among the shown rows
        std::int32_t first_trailing_column = -1; // the right margin's first column; -1: no right margin
    };
    virtual State state() const = 0;
    // The view's new size in sheet units, with the depths of the header band before the rows and
    // of the footer band after them.
    virtual void on_view_size_changed(std::int32_t column_extent, std::int32_t row_extent,
                                      std::int32_t header, std::int32_t footer) = 0;

    virtual bool execute_navigation_command(std::uint32_t word) = 0;
    // Whether a row is focused: the navigation keys move from it and do nothing without one.
    virtual bool has_current_row() const { return state().active_row >= 0; }
    virtual bool on_enter_command(std::uint32_t) { return false; }
    virtual bool on_cancel_command(std::uint32_t) { return false; }
    virtual bool expand_row(std::uint32_t) { return false; }
    virtual bool collapse_row(std::uint32_t) { return false; }
    virtual bool insert_row(std::uint32_t) { return false; }
    virtual bool delete_rows(std::uint32_t) { return false; }
    virtual bool copy() { return false; }
    virtual bool paste() { return false; }
    // The user turned to a drawing of the sheet: the rows' selection goes.
    virtual void clear_selection() {}
    // Ctrl+Alt+K: the support team's action on the sheet; false where it has none.
    virtual bool support_team_action() { return false; }
    // The item the kernel's operations run in while the sheet changes a cell (a check box toggled);
    // null for none.
    virtual qItem* operation_context() const { return nullptr; }

    virtual bool is_cell_editable(std::int32_t column, std::int32_t row) = 0;
    virtual void toggle_check_cell(std::int32_t column, std::int32_t row) = 0;
    // Select flags: 8 records the column range from the active column to the cell's (an Alt click),
    // 0x10 the press loop's extra flag.
    enum : std::uint32_t { select_column_range = 0x8, select_extra = 0x10 };
    virtual void select_cell(std::int32_t column, std::int32_t row, bool extend, std::uint32_t flags = 0) = 0;
    // The multiple selection from its anchor to the cell's row (an Alt drag).
    virtual void extend_selection_to(std::int32_t column, std::int32_t row) {
        select_cell(column, row, true);
    }
    // After a selection made by the mouse: whoever follows the sheet's selection hears of it.
    virtual void notify_selection_changed() {}
    // Alt and a click on a cell: the columns from the active one to the clicked one are chosen for
    // "Riempi nel seguente" and the clicked row joins the selection. False where nothing was chosen.
    virtual bool choose_fill_range(std::int32_t, std::int32_t) { return false; }
    // A row's double click: the holder's script runs on the selected row's item with the context
    // item as its target (false when it did not run); the presenter's own action where the holder
    // has no script but asks for one.
    virtual bool run_row_script(const std::string&, qItem*) { return false; }
    virtual void on_default_double_click() {}
    // A right click: a row already in a multiple selection keeps it (and the fill mode).
    virtual void select_for_context(std::int32_t column, std::int32_t row) {
        select_cell(column, row, false);
    }
    // The edited text's value for the cell; false when the presenter refused it.
    virtual bool set_cell_value(std::int32_t column, std::int32_t row, const variant& value) = 0;
    virtual bool sort_by_column(int, std::uint32_t = 0) { return false; }
    // The columns at two places of the preset change places; false where the sheet keeps its order.
    virtual bool swap_columns(int, int) { return false; }
    // A column header was dragged to another place: the preset puts its columns in the order the
    // sheet shows them and forgets where its fonts were cached. (No column renewal follows: a renewal
    // opens the presentation afresh, which would drop the order just made.)
    virtual void columns_reordered() {}
    // The tree lines' picture of the rows is drawn afresh before a column is dragged (its image shows
    // the rows as they are).
    virtual void refresh_tree_preview() {}
    // Whether the sheet draws tree lines, so that the presenter keeps their preview.
    virtual void set_tree_preview(bool) {}
    // The presentation turned copy and paste off: no rows are dragged out of it either.
    virtual bool is_clipboard_disabled() const { return false; }
    virtual void set_column_width(int column, std::int32_t width) = 0;
    // A loaded row's height, and a column's width with a row's height in one change (a drag on the
    // row selector's edges); lengths in sheet units.
    virtual void set_window_row_height(std::int32_t, std::int32_t) {}
    // A drawing beside the rows needs the row that shows the item this high (sheet units): the
    // row's entry takes the height; the row, or -1 when no loaded row shows the item.
    virtual std::int32_t set_row_height_for_item(std::uint32_t, std::int32_t) { return -1; }
    virtual int set_cell_size(int column, std::int32_t row, std::int32_t width, std::int32_t height) {
        set_column_width(column, width);
        set_window_row_height(row, height);
        return 0;
    }
    // The row selector's clicks: the row joins the selection or leaves it; the rows from the anchor to
    // the row (several only with multiselect); the row alone.
    virtual void toggle_row_selection(std::int32_t column, std::int32_t row) {
        select_cell(column, row, false);
    }
    virtual void select_row_range(std::int32_t column, std::int32_t row, bool multiselect, std::uint32_t) {
        select_cell(column, row, multiselect);
    }
    virtual void select_single_row(std::int32_t column, std::int32_t row, std::uint32_t) {
        select_cell(column, row, false);
    }

    // Rows: mode 0 moves by a length, mode 1 to a proportion in ten-thousandths. Answers the length
    // the rows moved by.
    virtual std::int32_t scroll_rows(int mode, std::int32_t amount) = 0;
    // The table's scrolled columns moved by d along the column axis (positive: on to later columns);
    // the table repaints them itself.
    virtual void scroll_columns_by(std::int32_t) {}
    // A scroll of the rows ended: the presenter may remember where the view stands.
    virtual void note_scroll_position() {}
    virtual std::int32_t row_bar_position() const = 0;
    virtual std::int32_t row_bar_page() const = 0;

    // The drawings of the sheet's GRAPHICS columns and footer; none by default.
    virtual std::vector<Graphics_cell_want> graphics_cells() { return {}; }
    // Whether the presenter has the data sheet and the column preset the drawings are read from: a
    // rebuild without them leaves the drawings as they are.
    virtual bool has_graphics_source() const { return true; }
    // The row types of the loaded rows and of the focused row, each once, in row order: the drawings
    // are looked up by them.
    virtual std::vector<std::uint16_t> shown_row_types() const { return {}; }
    // The kernel's item changes of the sheet's data container (new, deleted, changed and moved items,
    // whoever made them): the rows follow. False when nothing could change.
    virtual bool data_changed(Container_info*, Item_move_message*) { return false; }
    // What the last data_changed did besides adding, dropping and moving rows: the loaded rows it
    // kept in place but computed afresh (changed items and the rows above them that sum them up),
    // and whether the sheet's totals may read differently. The table repaints those with the rows
    // that came or moved.
    struct Recomputed {
        std::vector<std::int32_t> rows;
        bool totals = false;
    };
    virtual Recomputed last_recomputed() const { return {}; }
    // Why the last edit or choice was refused, in the user's words; empty when no reason is known.
    virtual std::string refusal() const { return {}; }
};
