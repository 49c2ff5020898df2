// The sheet's table works through these: moves of the active cell, expansion, edits, the clipboard,
// the lists of choice cells and the drawings of GRAPHICS columns.
#include "sheet_presenter/Data_set_spreadsheet_presenter.h"
#include "sheet_presenter/Graphics_container_array.h"
#include "sheet_presenter/Sheet_paste_text.h"

#include "presentation/Presentation_resolver.h"
#include "presentation/Presentation_tree_expander.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "presentation/Data_window.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/dataset/data_set_spreadsheet.h"
#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/presentation/Column_definition.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include "vqkernel/clipboard_items.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/dataset/tree_data_item.h"
#include "win32/ctl_common.h"

#include <algorithm>

namespace {

using P = Data_set_spreadsheet_presenter_with_sensors;
using L = Spreadsheet_layout;

// The cell type of a column that shows a drawing.
constexpr int cell_graphics = 7;

std::int32_t height_of(const P& p, std::int32_t row) {
    const tIndex_data_window* w = p.window();
    const Data_window_row* r = w ? w->get_row(row) : nullptr;
    return r && r->height > 0 ? r->height : P::default_row_height;
}

} // namespace

Sheet_table_presenter::~Sheet_table_presenter() = default;
Sheet_choice_presenter::~Sheet_choice_presenter() = default;

Sheet_table_presenter::State Data_set_spreadsheet_presenter_with_sensors::state() const {
    State s;
    s.active_row = active_row();
    if (m_sheet)
        s.active_column = std::max(0, m_sheet->get_layout()[L::active_column]);
    s.row_scroll = scroll_origin();
    s.first_row_number = first_row_number();
    if (const Column_preset_definition* preset = column_preset()) {
        const int count = preset->get_columns_count();
        s.frozen_columns = std::clamp(preset->get_frozen_columns(), 0, count);
        // The right margin never takes a column of the left one.
        const int right = preset->get_right_margin_first();
        if (right >= 0 && right < count)
            s.first_trailing_column = std::max(right, s.frozen_columns);
    }
    return s;
}

void Data_set_spreadsheet_presenter_with_sensors::on_view_size_changed(std::int32_t column_extent,
                                                                       std::int32_t row_extent,
                                                                       std::int32_t header,
                                                                       std::int32_t footer) {
    set_layout(column_extent, row_extent, header, footer);
    if (!m_loaded) {
        m_loaded = true;
        refresh();
    } else {
        resize(column_extent, row_extent);
    }
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::step_column(std::int32_t from, int step) const {
    const Column_preset_definition* preset = column_preset();
    if (!preset)
        return from;
    const std::int32_t n = preset->get_columns_count();
    for (std::int32_t c = from + step; c >= 0 && c < n; c += step)
        if (const Column_definition* d = preset->get_column(c); d && d->is_visible())
            return c;
    return from;
}

std::int32_t Data_set_spreadsheet_presenter_with_sensors::last_whole_row() const {
    const std::int32_t room = row_room();
    std::int32_t length = -scroll_origin();
    std::int32_t last = 0;
    for (std::int32_t r = 0; r < row_count(); ++r) {
        length += height_of(*this, r);
        if (length > room)
            break;
        last = r;
    }
    return last;
}

void Data_set_spreadsheet_presenter_with_sensors::set_active_cell(std::int32_t column, std::int32_t row,
                                                                  bool extend) {
    if (row_count() == 0)
        return;
    row = std::clamp(row, 0, row_count() - 1);
    if (extend)
        extend_selection(m_window->get_row(row)->position, extend_from_origin, column, row);
    else
        click_cell(column, row, false);
}

void Data_set_spreadsheet_presenter_with_sensors::move_active_row(std::int32_t delta, bool extend) {
    if (row_count() > 0)
        set_active_cell(state().active_column, std::max(active_row(), 0) + delta, extend);
}

bool Data_set_spreadsheet_presenter_with_sensors::move_down(std::uint32_t options) {
    const std::int32_t rows = row_count();
    if (!m_sheet || rows == 0)
        return false;
    // Shift extends the selection only where the sheet takes several rows.
    const bool extend = (options & option_extend_selection) != 0 &&
                        (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi) != 0;
    const State s = state();
    const std::int32_t column = s.active_column;
    const std::int32_t row = s.active_row;
    if (row < 0) {
        // The active entry lies outside the window: the window is made again around it. Without one
        // the first row becomes active, as in any list.
        if (!ensure_active_row_visible())
            set_active_cell(column, 0, extend);
        return true;
    }
    if (row + 1 < rows) {
        // The next row; one cut at the view's bottom scrolls in whole and the rows wholly above go.
        move_active_row(1, extend);
        return true;
    }
    // The window's last row: the next entry comes from the data. Enter moves no further here, and at
    // the data's end the active row and the window stay as they are.
    tIndex_entry next(false);
    if ((options & option_from_enter) || !next_valid(m_window->get_row(row)->position, next))
        return false;
    scroll_rows(0, height_of(*this, row));
    const std::int32_t now = active_row();
    if (now >= 0 && now + 1 < row_count())
        set_active_cell(column, now + 1, extend);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::bring_focused_row_into_window() {
    // An active entry outside the window has the window made again around it; without one the
    // first row becomes the active one.
    if (active_row() < 0 && !ensure_active_row_visible())
        return false;
    return active_row() >= 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_first_row(std::uint32_t options) {
    scroll_rows(1, 0);
    // Shift extends the selection from the cell that was active to the first row.
    if ((options & option_extend_selection) != 0 && row_count() > 0)
        extend_selection(m_window->get_row(0)->position, extend_from_active_cell, state().active_column, 0);
    else
        set_active_cell(state().active_column, 0, false);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_last_row(std::uint32_t options) {
    const std::int32_t column = state().active_column;
    const std::size_t checks = m_row_number_checks;
    show_last_rows();
    const std::int32_t last = last_whole_row();
    // Shift extends the selection from the cell that was active to the last row.
    if ((options & option_extend_selection) != 0 && row_count() > 0)
        extend_selection(m_window->get_row(std::clamp(last, 0, row_count() - 1))->position,
                         extend_from_active_cell, column, last);
    else
        set_active_cell(column, last, false);
    if (checks == m_row_number_checks)
        check_row_numbers_after_rebuild();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_column(std::int32_t from, int step) {
    const Column_preset_definition* preset = column_preset();
    if (!preset || preset->get_columns_count() == 0)
        return false;
    bring_focused_row_into_window();
    const std::int32_t row = std::max<std::int32_t>(active_row(), 0);
    const std::int32_t column = state().active_column;
    const std::int32_t to = step_column(from, step);
    // Past the first or the last shown column the active cell stays where it is.
    if (to == column || to < 0 || !preset->get_column(to) || !preset->get_column(to)->is_visible())
        return false;
    move_to_column_on_row(to, row);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_first_column() {
    return move_to_column(-1, 1);
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_last_column() {
    const Column_preset_definition* preset = column_preset();
    return move_to_column(preset ? preset->get_columns_count() : 0, -1);
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_next_column(int n) {
    bool moved = false;
    for (int i = 0; i < n; ++i)
        moved = move_to_column(state().active_column, 1) || moved;
    return moved;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_to_previous_column(int n) {
    bool moved = false;
    for (int i = 0; i < n; ++i)
        moved = move_to_column(state().active_column, -1) || moved;
    return moved;
}

bool Data_set_spreadsheet_presenter_with_sensors::move_up(std::uint32_t options) {
    if (!m_sheet || row_count() == 0)
        return false;
    // Shift extends the selection only where the sheet takes several rows.
    const bool extend = (options & option_extend_selection) != 0 &&
                        (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi) != 0;
    const std::int32_t column = state().active_column;
    const std::int32_t row = active_row();
    if (row < 0) {
        if (!ensure_active_row_visible())
            set_active_cell(column, 0, extend);
        return true;
    }
    if (row > 0) {
        move_active_row(-1, extend);
        return true;
    }
    // The window's first row: the entry above comes from the data; above the data's first entry
    // nothing moves and the selection stays.
    tIndex_entry previous(false);
    if (!prev_valid(m_window->get_row(0)->position, previous))
        return false;
    scroll_rows(0, -P::default_row_height);
    const std::int32_t now = active_row();
    set_active_cell(column, now > 0 ? now - 1 : 0, extend);
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::page(std::uint32_t options, bool up) {
    if (row_count() == 0)
        return false;
    // An active entry outside the window has the window made again around it first.
    bring_focused_row_into_window();
    const std::int32_t column = state().active_column;
    const std::int32_t offset = std::max<std::int32_t>(active_row(), 0);
    const void* first = row_record(0) ? row_record(0)->position.entry() : nullptr;
    // The window's new first row is counted, unless the scroll itself refilled the window and
    // counted it already.
    const std::size_t checks = m_row_number_checks;
    scroll_rows(0, up ? -row_room() : row_room());
    // While the rows move the active row keeps its place on the screen; where the data's end stops
    // them, it goes to the first or the last row shown.
    const std::int32_t last = last_whole_row();
    const bool moved = row_record(0) && row_record(0)->position.entry() != first;
    const std::int32_t target = moved ? std::min(offset, last) : (up ? 0 : last);
    set_active_cell(column, target, (options & option_extend_selection) != 0);
    if (checks == m_row_number_checks)
        check_row_numbers_after_rebuild();
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::has_current_row() const {
    return m_sheet != nullptr && m_sheet->get_selected_index_entry().entry() != nullptr;
}

bool Data_set_spreadsheet_presenter_with_sensors::execute_navigation_command(std::uint32_t word) {
    const std::uint32_t code = word >> 24;
    const std::uint32_t options = word & 0xFFFF00u;
    // The keys move from the focused entry: without one (the focus cleared) nothing moves.
    if (row_count() == 0 || !has_current_row())
        return false;
    switch (code) {
    case nav_first_row:
        return move_to_first_row(options);
    case nav_last_row:
        return move_to_last_row(options);
    case nav_first_column:
        return move_to_first_column();
    case nav_last_column:
        return move_to_last_column();
    case nav_next_column:
        return move_to_next_column(1);
    case nav_previous_column:
        return move_to_previous_column(1);
    case nav_up:
        return move_up(options);
    case nav_down:
        return move_down(word & 0xFFFFFFu);
    case nav_page_up:
        return page(options, true);
    case nav_page_down:
        return page(options, false);
    case nav_parent_row:
        return move_to_parent_row();
    case nav_select_all:
        select_all_rows();
        return true;
    default:
        return false;
    }
}

bool Data_set_spreadsheet_presenter_with_sensors::row_commands_blocked() const noexcept {
    if (m_contract && m_contract->is_fixed())
        return true;
    const int state = control_state();
    return state != -1 && state != 0;
}

bool Data_set_spreadsheet_presenter_with_sensors::insert_row(std::uint32_t word) {
    m_error.clear();
    if (!row_commands_blocked()) {
        if (word == command_new_item) {
            if (!m_switches.disable_f3 && !m_switches.source_is_collector)
                on_new_item_key();
        } else if (word == command_new_sub_item) {
            on_new_sub_item_key();
        }
    }
    m_refusal = last_error();
    return m_refusal.empty();
}

bool Data_set_spreadsheet_presenter_with_sensors::delete_rows(std::uint32_t word) {
    m_error.clear();
    if (!row_commands_blocked() && word == command_delete_item && !m_switches.disable_delete)
        on_delete_key();
    m_refusal = last_error();
    return m_refusal.empty();
}

void Data_set_spreadsheet_presenter_with_sensors::toggle_check_cell(std::int32_t column, std::int32_t row) {
    if (is_cell_editable(column, row))
        toggle_cell_value(column, row);
}

void Data_set_spreadsheet_presenter_with_sensors::select_cell(std::int32_t column, std::int32_t row,
                                                              bool extend, std::uint32_t flags) {
    // An Alt click records the column range from the active column to the clicked one.
    if ((flags & select_column_range) && !extend && choose_fill_range(column, row))
        return;
    clear_fill_columns();
    set_active_cell(column, row, extend);
}

void Data_set_spreadsheet_presenter_with_sensors::notify_selection_changed() {
    note_planner_choice();
}

bool Data_set_spreadsheet_presenter_with_sensors::choose_fill_range(std::int32_t column, std::int32_t row) {
    const iData_set_spreadsheet* sheet = m_sheet;
    if (sheet == nullptr || row_count() == 0 ||
        !(sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi))
        return false;
    const State before = state();
    const std::int32_t from = before.active_row >= 0 ? before.active_column : column;
    click_cell(from, row, true, Data_set_spreadsheet_presenter_with_sensors::click_add);
    set_fill_columns(from, column);
    return in_fill_mode();
}

void Data_set_spreadsheet_presenter_with_sensors::select_for_context(std::int32_t column, std::int32_t row) {
    if (row_count() == 0)
        return;
    if (!is_in_multiple_selection(std::clamp(row, 0, row_count() - 1)))
        select_cell(column, row, false, 0);
}

void Data_set_spreadsheet_presenter_with_sensors::toggle_row_selection(std::int32_t column,
                                                                       std::int32_t row) {
    clear_fill_columns();
    click_cell(column, row, true, click_add);
}

void Data_set_spreadsheet_presenter_with_sensors::select_row_range(std::int32_t column, std::int32_t row,
                                                                   bool multiselect, std::uint32_t) {
    clear_fill_columns();
    if (multiselect)
        extend_selection_to_cell(column, row);
    else
        click_cell(column, row, false);
}

void Data_set_spreadsheet_presenter_with_sensors::select_single_row(std::int32_t column, std::int32_t row,
                                                                    std::uint32_t) {
    clear_fill_columns();
    click_cell(column, row, false);
}

bool Data_set_spreadsheet_presenter_with_sensors::set_cell_value(std::int32_t column, std::int32_t row,
                                                                 const variant& value) {
    // Checked again here: the cell may have turned read-only while the edit ran.
    if (!is_cell_editable(column, row))
        return false;
    const bool taken = commit_cell_value(column, row, value);
    m_refusal = taken ? std::string() : last_error();
    // A typed sort key moves its row to its place, the cursor with it, once the writing is over; so
    // does a value whose column writes other fields (a duration moves the end).
    if (taken && (column_is_sort_key(column) || column_writes_elsewhere(column)))
        m_resort = true;
    return taken;
}

// ---- tree --------------------------------------------------------------------------------------------

namespace {

Presentation_tree_expander expander_of(const P& p) {
    if (p.contract())
        return Presentation_tree_expander(p.contract());
    return Presentation_tree_expander(p.active_set(), p.collector());
}

} // namespace

bool Data_set_spreadsheet_presenter_with_sensors::run_tree_command(Tree_command command, int levels) {
    Tree_data_index_set* rows = active_set();
    if (!rows || rows->size() == 0)
        return false;
    // The menu's level was asked already: the operations run with it.
    Level_prompt asked = std::exchange(m_level_prompt, [levels](variant& level) {
        level.SetLong(levels);
        return true;
    });
    int done = 0;
    using T = Tree_command;
    switch (command) {
    case T::expand_all:
        done = expand_whole_tree();
        break;
    case T::collapse_all:
        done = collapse_whole_tree();
        break;
    case T::expand_selection:
        done = expand_all();
        break;
    case T::collapse_selection:
        done = collapse_all();
        break;
    case T::expand_all_to_level:
        done = expand_whole_tree_to_level();
        break;
    case T::expand_selection_to_level:
        done = expand_to_level();
        break;
    }
    m_level_prompt = std::move(asked);
    return done != 0;
}

namespace {

// The level the user gave: text reads as its leading whole number (none: 0), a number as it is.
bool ask_level(const Data_set_spreadsheet_presenter_with_sensors::Level_prompt& prompt, int& level) {
    variant given;
    given.SetLong(1);
    if (prompt && !prompt(given))
        return false;
    level = static_cast<int>(given.ToLong());
    return true;
}

} // namespace

std::vector<tIndex_entry> Data_set_spreadsheet_presenter_with_sensors::tree_command_entries() {
    std::vector<tIndex_entry> out;
    if (!m_sheet || !m_active_set)
        return out;
    if (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi) {
        // The kernel marks the rows of its selection that this sheet shows, the focused one too.
        for_each_shown_entry([&](const tIndex_position& at) {
            const auto* e = static_cast<const Tree_data_item*>(at.entry());
            if (e && (e->flags & Tree_data_item::flag_selected))
                out.emplace_back(false) = at;
            return true;
        });
        return out;
    }
    if (m_sheet->get_selected_index_entry().entry())
        out.emplace_back(false) = m_sheet->get_selected_index_entry();
    return out;
}

int Data_set_spreadsheet_presenter_with_sensors::run_below_entries(int what, int levels) {
    std::vector<tIndex_entry> entries = tree_command_entries();
    Presentation_tree_expander expander = expander_of(*this);
    // A collapse walks from the last row up, so that a row below a collapsed one is still there.
    if (what == 1)
        std::reverse(entries.begin(), entries.end());
    for (const tIndex_entry& at : entries) {
        if (!at.entry())
            continue;
        if (what == 0)
            expander.expand_all(at);
        else if (what == 1)
            expander.collapse_all(at);
        else
            expander.expand_to_level(at, levels);
    }
    if (!entries.empty())
        rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    return 1;
}

int Data_set_spreadsheet_presenter_with_sensors::expand_whole_tree() {
    if (!m_active_set)
        return 1;
    expander_of(*this).expand_tree();
    rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    return 1;
}

int Data_set_spreadsheet_presenter_with_sensors::collapse_whole_tree() {
    if (!m_active_set)
        return 1;
    expander_of(*this).collapse_tree();
    rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    return 1;
}

int Data_set_spreadsheet_presenter_with_sensors::expand_all() {
    return run_below_entries(0, 0);
}

int Data_set_spreadsheet_presenter_with_sensors::collapse_all() {
    return run_below_entries(1, 0);
}

void Data_set_spreadsheet_presenter_with_sensors::expand_all_below_focused() {
    if (m_sheet && m_sheet->get_selected_index_entry().entry()) {
        expander_of(*this).expand_all(m_sheet->get_selected_index_entry());
        rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    }
}

void Data_set_spreadsheet_presenter_with_sensors::collapse_all_below_focused() {
    if (m_sheet && m_sheet->get_selected_index_entry().entry()) {
        expander_of(*this).collapse_all(m_sheet->get_selected_index_entry());
        rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    }
}

int Data_set_spreadsheet_presenter_with_sensors::expand_whole_tree_to_level() {
    int level = 0;
    if (!ask_level(m_level_prompt, level))
        return 0;
    if (m_active_set) {
        expander_of(*this).expand_tree_to_level(level);
        rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    }
    return 1;
}

int Data_set_spreadsheet_presenter_with_sensors::expand_focused_to_level() {
    int level = 0;
    if (!ask_level(m_level_prompt, level))
        return 0;
    if (m_sheet && m_sheet->get_selected_index_entry().entry()) {
        expander_of(*this).expand_to_level(m_sheet->get_selected_index_entry(), level);
        rebuild_rows(rebuild_keep_first_row | rebuild_climb_to_shown | rebuild_keep_active_row);
    }
    return 1;
}

int Data_set_spreadsheet_presenter_with_sensors::expand_to_level() {
    if (!m_sheet || !(m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_multi))
        return expand_focused_to_level();
    int level = 0;
    if (!ask_level(m_level_prompt, level))
        return 0;
    return run_below_entries(2, level);
}

// ---- clipboard ---------------------------------------------------------------------------------------

bool Data_set_spreadsheet_presenter_with_sensors::is_clipboard_disabled() const {
    if (!contract())
        return false;
    Presentation_resolver resolver(contract());
    const General_spreadsheet_presentation_settings* settings = resolver.peek_general_settings();
    return settings && settings->is_copy_cut_paste_disabled();
}

std::vector<std::int32_t> Data_set_spreadsheet_presenter_with_sensors::visible_columns() const {
    std::vector<std::int32_t> out;
    if (const Column_preset_definition* preset = column_preset())
        for (std::int32_t c = 0; c < preset->get_columns_count(); ++c)
            if (const Column_definition* d = preset->get_column(c); d && d->is_visible())
                out.push_back(c);
    return out;
}

namespace {

// The live kernel item of an index entry; null for an empty entry, a group row or a deleted item.
qItem* live_entry_item(const tIndex_position& at) {
    const auto* e = static_cast<const Tree_data_item*>(at.entry());
    qItem* item = e ? qItem::from_handle(e->item) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}

// A cell's text on one line of a tab-separated text: tabs and line ends become spaces.
std::string flat(std::string text) {
    std::replace_if(
        text.begin(), text.end(), [](char ch) { return ch == '\t' || ch == '\n' || ch == '\r'; }, ' ');
    return text;
}

} // namespace

std::string Data_set_spreadsheet_presenter_with_sensors::row_text(const std::vector<std::int32_t>& columns,
                                                                  const tIndex_position& entry) {
    std::string line;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i)
            line += '\t';
        line += flat(Var2String(value_of_entry(columns[i], entry)).str());
    }
    return line + '\n';
}

std::string Data_set_spreadsheet_presenter_with_sensors::sheet_as_text() {
    const std::vector<std::int32_t> columns = visible_columns();
    if (columns.empty())
        return {};
    std::string text;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i)
            text += '\t';
        text += flat(column_preset()->get_column(columns[i])->get_caption().str());
    }
    text += '\n';
    for_each_shown_entry([&](const tIndex_position& at) {
        text += row_text(columns, at);
        return true;
    });
    return text;
}

bool Data_set_spreadsheet_presenter_with_sensors::copy_focused_item() {
    tIndex_entry focused(false);
    qItem* item = get_focused_item(&focused);
    if (item == nullptr)
        return false;
    const std::vector<std::int32_t> columns = visible_columns();
    const std::string text = columns.empty() ? std::string() : row_text(columns, focused);
    return Clipboard_selection_tool::copy({item->get_handle()}, text);
}

bool Data_set_spreadsheet_presenter_with_sensors::copy() {
    if (is_clipboard_disabled())
        return false;
    // A sheet that keeps a selection of its own copies its focused item alone; any other copies the
    // kernel's selection, as its rows here show it.
    if (m_sheet && (m_sheet->get_selection_flags() & iData_set_spreadsheet::selection_own))
        return copy_focused_item();
    const std::vector<std::int32_t> columns = visible_columns();
    std::string text;
    std::vector<kernel::handle_t> items;
    for_each_shown_entry([&](const tIndex_position& at) {
        const auto* e = static_cast<const Tree_data_item*>(at.entry());
        if (e && (e->flags & Tree_data_item::flag_selected)) {
            text += row_text(columns, at);
            if (e->item)
                items.push_back(e->item);
        }
        return true;
    });
    if (text.empty()) {
        // Nothing selected: the active row.
        const tIndex_data_window* window = m_window.get();
        const Data_window_row* row = window ? window->get_row(active_row()) : nullptr;
        if (!row || !row->position.entry() || columns.empty())
            return false;
        text = row_text(columns, row->position);
        if (const auto* e = static_cast<const Tree_data_item*>(row->position.entry()); e->item)
            items.push_back(e->item);
    }
    // The text stands for the rows as they are now: it is written at once, and earlier promises of
    // the program's clipboard go. The rows' items go with it as the program's data.
    if (!Clipboard_selection_tool::copy(items, text)) {
        Clipboard_renderer::instance().begin_content();
        win32::detail::clipboard_set_text(text);
    }
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::paste() {
    if (is_clipboard_disabled() || is_control_disabled())
        return false;
    Spreadsheet_table_interface* viewer = column_listener();
    Clipboard_paste_destination* destination = viewer ? viewer->get_paste_destination() : nullptr;
    // The program's items go where the sheet's paste destination says (nowhere without one); a
    // clipboard of text alone fills the cells.
    if (!Clipboard_selection_tool::items().empty()) {
        if (destination == nullptr)
            return false;
        static_cast<void>(rewind_items_to_select());
        std::vector<qItem*> pasted;
        iClipboard clipboard;
        clipboard.set_items_to_select(&pasted);
        const int answer = clipboard.paste(Qarta_server::get_current_calling_thread(), destination);
        note_paste(pasted);
        return answer == 1 && !pasted.empty();
    }
    const State s = state();
    if (s.active_row < 0)
        return false;
    // From the active cell: lines go down the rows, tabs across the visible columns.
    const std::vector<std::int32_t> columns = visible_columns();
    const auto first = std::find(columns.begin(), columns.end(), s.active_column);
    if (first == columns.end())
        return false;
    const auto cells = sheet_paste::cells_of(
        win32::detail::clipboard_text(), static_cast<std::size_t>(std::max(0, row_count() - s.active_row)),
        static_cast<std::size_t>(columns.end() - first));
    if (cells.empty())
        return false;
    bool any = false;
    std::int32_t row = s.active_row;
    for (const std::vector<std::string>& line : cells) {
        auto column = first;
        for (const std::string& cell : line) {
            const Column_definition* d = column_preset()->get_column(*column);
            variant value;
            // A text the cell cannot take (a date that does not read) leaves the cell as it was.
            if (sheet_paste::value_for_text(d->get_cell_type(), cell, value) &&
                set_cell_value(*column, row, value))
                any = true;
            ++column;
        }
        ++row;
    }
    return any;
}

qItem* Data_set_spreadsheet_presenter_with_sensors::get_focused_item(tIndex_entry* entry) const {
    if (!m_sheet || !m_sheet->get_selected_index_entry().entry())
        return nullptr;
    if (entry != nullptr)
        *entry = m_sheet->get_selected_index_entry();
    return live_entry_item(m_sheet->get_selected_index_entry());
}

namespace {
void reset_destination(Clipboard_destination_info& result) noexcept {
    result.owner = nullptr;
    result.graphics_entry = nullptr;
    result.item = nullptr;
}

// The item a drawing shows, as the array's mode word names it; null when it went.
qItem* mode_word_item(std::int32_t mode_word) {
    qItem* item = mode_word > 0 ? qItem::from_handle(static_cast<kernel::handle_t>(mode_word)) : nullptr;
    return item && !item->is_deleted() ? item : nullptr;
}
} // namespace

std::vector<std::uint16_t> Data_set_spreadsheet_presenter_with_sensors::shown_row_types() const {
    std::vector<std::uint16_t> types;
    const auto add = [&](const tIndex_position& at) {
        if (const auto* e = static_cast<const Tree_data_item*>(at.entry());
            e && std::find(types.begin(), types.end(), e->row_type) == types.end())
            types.push_back(e->row_type);
    };
    for (std::int32_t row = 0; row < row_count(); ++row)
        if (const Data_window_row* r = row_record(row); r && r->is_filled())
            add(r->position);
    if (m_sheet)
        add(m_sheet->get_selected_index_entry());
    return types;
}

int Data_set_spreadsheet_presenter_with_sensors::find_graphics_for_entry(std::uint32_t id,
                                                                         const tIndex_position& entry,
                                                                         Clipboard_destination_info& result) {
    reset_destination(result);
    Spreadsheet_table_interface* viewer = column_listener();
    const Graphics_container_array* drawings = viewer ? viewer->get_graphics_container_array() : nullptr;
    if (drawings == nullptr)
        return 2;
    // The worker changes no entry while the parent is looked for.
    const Index_hold hold(*this);
    if (qItem* item = live_entry_item(entry)) {
        result.item = item;
        const auto* e = static_cast<const Tree_data_item*>(entry.entry());
        const Graphics_container_array::Record* record = drawings->find_row_type(e->row_type);
        // Every row type the sheet shows has its record; one it does not show is not found.
        if (record == nullptr)
            return 3;
        const Graphics_entry* shown_in = record->current_entry();
        // The owner is the nearest parent that shows (a hidden group passes the question on), else
        // the item the drawing shows.
        tIndex_entry parent(false);
        if (find_visible_parent(entry, parent)) {
            result.owner = live_entry_item(parent);
            result.graphics_entry = shown_in;
        } else {
            result.owner = mode_word_item(drawings->mode_word());
            if (drawings->mode_word() > 0)
                result.graphics_entry = shown_in;
        }
        return 1;
    }
    // No row: the place is the drawing with the id, while the sheet draws.
    result.owner = mode_word_item(drawings->mode_word());
    if (drawings->mode_word() == 0)
        return 1;
    if (const Graphics_entry* found = drawings->find_current_entry(static_cast<long>(id))) {
        result.graphics_entry = found;
        return 1;
    }
    result.owner = nullptr;
    return 3;
}

int Data_set_spreadsheet_presenter_with_sensors::find_graphics_for_row(std::uint32_t id, std::int32_t,
                                                                       std::int32_t row,
                                                                       Clipboard_destination_info& result) {
    reset_destination(result);
    const Index_hold hold(*this);
    if (row_count() == 0)
        return find_graphics_for_entry(id, tIndex_entry(false), result);
    const Data_window_row* r = row_record(row);
    if (r == nullptr || !r->is_filled() || live_entry_item(r->position) == nullptr)
        return 2;
    return find_graphics_for_entry(id, r->position, result);
}

int Data_set_spreadsheet_presenter_with_sensors::find_graphics_for_focused_row(
    std::uint32_t id, Clipboard_destination_info& result) {
    tIndex_entry focused(false);
    static_cast<void>(get_focused_item(&focused));
    return find_graphics_for_entry(id, focused, result);
}

int Data_set_spreadsheet_presenter_with_sensors::find_graphics_for_focused_item(
    std::uint32_t id, Clipboard_destination_info& result) {
    reset_destination(result);
    Spreadsheet_table_interface* viewer = column_listener();
    const Graphics_container_array* drawings = viewer ? viewer->get_graphics_container_array() : nullptr;
    // Below the rows a paste lands on a drawing only while the sheet draws one.
    if (drawings == nullptr || drawings->mode_word() == 0 || m_active_set == nullptr)
        return 2;
    result.item = get_focused_item();
    result.owner = mode_word_item(drawings->mode_word());
    result.graphics_entry = drawings->find_current_entry(static_cast<long>(id));
    return 1;
}

bool Data_set_spreadsheet_presenter_with_sensors::put_focused_item(
    std::vector<kernel::handle_t>& drag_items) {
    qItem* item = get_focused_item();
    if (item == nullptr)
        return false;
    drag_items.push_back(item->get_handle());
    return true;
}

std::vector<kernel::handle_t>* Data_set_spreadsheet_presenter_with_sensors::rewind_items_to_select() {
    m_items_to_select.clear();
    return &m_items_to_select;
}

bool Data_set_spreadsheet_presenter_with_sensors::fill_choices(std::int32_t column, std::int32_t row,
                                                               Sheet_choice_request& request) {
    m_combo = Combo_request();
    if (!prepare_combo(m_combo, column, row))
        return false;
    if (const iTable_spreadsheet* list = m_combo.list_table.get()) {
        const variant current = sheet() ? sheet()->get_data_cell_value(column + 1, row + 1) : variant();
        for (int r = 0; r < list->get_table_rows_count(); ++r) {
            const variant& value = list->get_value(0, r);
            if (value.GetType() == current.GetType() && value.ToString().str() == current.ToString().str())
                request.selected = r;
            request.choices.push_back(value.ToString().str());
            request.values.push_back(value);
        }
        request.write_choice = true;
        return true;
    }
    if (m_combo.offers_none) {
        request.choices.emplace_back("<none>");
        request.values.emplace_back();
    }
    // The column's combo filter keeps the elements it answers true for (one that fails keeps its
    // element: a broken condition hides nothing); a cell with one is typed into.
    request.filter_while_typing = !m_combo.filter.empty();
    for (const variant& v : m_combo.items) {
        qItem* item = v.GetItem();
        if (item == nullptr)
            continue;
        if (request.filter_while_typing && !passes_combo_filter(m_combo, item))
            continue;
        if (item == m_combo.chosen)
            request.selected = static_cast<std::int32_t>(request.choices.size());
        request.choices.push_back(item->GetDisplayText().str());
        request.values.push_back(v);
    }
    // The item is assigned through the column's source, not written as the cell's value.
    request.write_choice = false;
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::passes_combo_filter(const Combo_request& request,
                                                                      qItem* element) {
    if (!request.self || request.self->is_deleted())
        return true;
    Qarta_vm_commander vm;
    using kernel::binding::item_object;
    vm.machine().element = kernel::script::Value::from_object(item_object(element));
    try {
        const variant answer = kernel::binding::to_variant(
            vm.evaluate_ui(request.filter, kernel::script::Value::from_object(item_object(request.self))));
        return answer.ToLong() != 0;
    } catch (const std::exception&) {
        return true;
    }
}

void Data_set_spreadsheet_presenter_with_sensors::apply_choice(std::int32_t, std::int32_t,
                                                               const Sheet_choice_request& request) {
    if (m_combo.list_table.get() != nullptr || request.chosen < 0 ||
        static_cast<std::size_t>(request.chosen) >= request.values.size())
        return;
    m_combo.chosen = request.values[static_cast<std::size_t>(request.chosen)].GetItem();
    const bool taken = apply_combo_choice(m_combo);
    m_refusal = taken ? std::string() : last_error();
    if (!taken && m_refusal.empty())
        m_refusal = "La scelta non è stata accettata.";
    m_combo = Combo_request();
}

bool Data_set_spreadsheet_presenter_with_sensors::prepare(Open_combo_request& request, LONG cell[2]) {
    m_combo = Combo_request();
    if (cell == nullptr || !prepare_combo(m_combo, static_cast<int>(cell[0]), cell[1]))
        return false;
    request.presentation_kind = Combo_request::kind_prepared;
    if (iTable_spreadsheet* list = m_combo.list_table.get()) {
        // A fixed list shows its table's rows as they are; the chosen row's value is the cell's.
        request.table = list;
        request.table_preset = &list->get_column_preset();
        request.options |= Open_combo_request::option_refresh;
        request.result_flags |= Open_combo_request::result_write_first_property;
        return true;
    }
    if (m_combo.list_collection == nullptr)
        return false;
    request.source_collection = m_combo.list_collection;
    request.current_item = m_combo.chosen;
    request.current_row = m_combo.chosen;
    request.filter = vq_string(m_combo.filter.c_str());
    request.presentation_texts[0] = vq_string(m_combo.columns_source.c_str());
    request.presentation_texts[1] = request.filter;
    request.presentation_texts[2] = vq_string(m_combo.options_source.c_str());
    request.presentation_texts[3] = vq_string(m_combo.order_by.c_str());
    // The list's presentation is the one kept for its source.
    request.second_text = vq_string(m_combo.source_key.c_str());
    request.options |= Open_combo_request::option_contract_1;
    if (m_combo.offers_none)
        request.options |= Open_combo_request::option_contract_3;
    return true;
}

bool Data_set_spreadsheet_presenter_with_sensors::accept(Open_combo_request& request) {
    // A fixed list's value went into the cell as typed: nothing is left to apply.
    if (m_combo.list_table.get() != nullptr || !m_combo.self) {
        m_combo = Combo_request();
        return true;
    }
    m_combo.chosen = request.current_item;
    const bool taken = apply_combo_choice(m_combo);
    m_refusal = taken ? std::string() : last_error();
    if (!taken && m_refusal.empty())
        m_refusal = "La scelta non è stata accettata.";
    m_combo = Combo_request();
    return taken;
}

iData_row* Data_set_spreadsheet_presenter_with_sensors::table_row_at(std::int32_t row) const {
    auto* table = dynamic_cast<iTable_spreadsheet*>(m_sheet);
    const Data_window_row* r = row_record(row);
    if (table == nullptr || r == nullptr)
        return nullptr;
    return table->get_row(table->get_row_index(r->position));
}

std::vector<Graphics_cell_want> Data_set_spreadsheet_presenter_with_sensors::graphics_cells() {
    std::vector<Graphics_cell_want> wants;
    Column_preset_definition* preset = column_preset();
    if (!preset)
        return wants;
    for (int i = 0; i < preset->get_columns_count(); ++i) {
        const Column_definition* column = preset->get_column(i);
        if (!column || !column->is_visible() || column->get_cell_type() != cell_graphics)
            continue;
        const std::string source = column->get_expression_def(0, 1).str();
        if (source.empty())
            continue;
        qItem* item = drawing_item(source);
        if (!item)
            continue;
        Graphics_cell_want w;
        w.column = i;
        w.container_id = static_cast<long>(item->get_handle());
        w.item = item;
        w.name = column->get_expression_def(0, 4).str();
        w.template_text = column->get_expression_def(0, 5).str();
        w.left_margin = column->is_left_margin() || i < preset->get_frozen_columns();
        w.right_margin = !w.left_margin &&
                         (column->is_right_margin() ||
                          (preset->get_right_margin_first() >= 0 && i >= preset->get_right_margin_first()));
        wants.push_back(std::move(w));
    }
    // The footer's drawing, under the rows: only beside a column's drawing, and only when the
    // presentation names its content, name and template and gives it a height.
    using S = General_spreadsheet_presentation_settings;
    S* settings =
        m_contract && !wants.empty() ? Presentation_resolver(m_contract).get_general_settings() : nullptr;
    if (!settings)
        return wants;
    const std::string content = settings->get_expression_def(0, S::setting_footer_graphics_content).str();
    const std::string name = settings->get_expression_def(0, S::setting_footer_graphics_name).str();
    const std::string template_text =
        settings->get_expression_def(0, S::setting_footer_graphics_template).str();
    const std::int32_t height = settings->get_expression_long(0, S::setting_footer_graphics_height);
    if (content.empty() || name.empty() || template_text.empty() || height < 1)
        return wants;
    if (qItem* item = drawing_item(content)) {
        Graphics_cell_want w;
        w.container_id = static_cast<long>(item->get_handle());
        w.item = item;
        w.name = name;
        w.template_text = template_text;
        w.footer_height = height;
        wants.push_back(std::move(w));
    }
    return wants;
}

qItem* Data_set_spreadsheet_presenter_with_sensors::drawing_item(const std::string& source) const {
    using kernel::script::Value;
    try {
        Qarta_vm_commander vm;
        const Value self = m_target ? Value::from_object(kernel::binding::item_object(m_target)) : Value();
        return kernel::binding::object_item(vm.evaluate_ui(source, self).object());
    } catch (const std::exception&) {
        return nullptr; // a source that fails shows no drawing
    }
}
