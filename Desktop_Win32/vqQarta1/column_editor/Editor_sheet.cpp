#include "column_editor/Editor_sheet.h"

#include "column_editor/Column_editing_presenters.h"

#include "sheet_view/Spreadsheet_frame.h"

#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"

#include "vqcore/update_request.h"

#include "win32/win32_user.h"

#include <algorithm>
#include <vector>

namespace {

// The panes alive, to find the pane a control's commands were posted for.
std::vector<Editor_sheet*>& panes() {
    static std::vector<Editor_sheet*> all;
    return all;
}

} // namespace

Editor_sheet::Editor_sheet() : m_data(new iTable_spreadsheet()) {
    panes().push_back(this);
}

Editor_sheet::~Editor_sheet() {
    // A command still pending for the pane goes with it.
    if (Update_request_list* list = thread_update_requests()) {
        list->take(&target());
        list->take(this);
    }
    destroy();
    if (m_presenter)
        m_presenter->present_through(nullptr, nullptr);
    std::erase(panes(), this);
}

bool Editor_sheet::create(HWND parent, const RECT& rect, int id) {
    // Child, visible, clipping its children, a tab stop.
    m_control = make_spreadsheet_control(parent, rect, id, 0x52011000);
    if (!m_control)
        return false;
    // The pane keeps all of its room for its rows: it scrolls them by the keys and the wheel.
    m_control->frame().set_scroll_bars(false);
    m_control->frame().table().settings().show_numbers = false;
    present();
    return true;
}

void Editor_sheet::destroy() {
    // The control's frame lets the pane go with its window.
    m_control.reset();
}

HWND Editor_sheet::hwnd() const noexcept {
    return m_control ? m_control->hwnd() : nullptr;
}

void Editor_sheet::move(const RECT& rect) {
    if (HWND w = hwnd())
        ::MoveWindow(w, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void Editor_sheet::repaint() {
    if (HWND w = hwnd())
        ::InvalidateRect(w, nullptr, FALSE);
}

User_assistance_interface& Editor_sheet::target() noexcept {
    if (auto* control = dynamic_cast<User_assistance_interface*>(m_control.get()))
        return *control;
    return *this;
}

Editor_sheet* Editor_sheet::of(User_assistance_interface* target) noexcept {
    if (target == nullptr)
        return nullptr;
    for (Editor_sheet* pane : panes())
        if (&pane->target() == target || pane == target)
            return pane;
    return nullptr;
}

Spreadsheet_table* Editor_sheet::shown_table() noexcept {
    return m_control ? &m_control->frame().table() : nullptr;
}

Spreadsheet_table& Editor_sheet::table() noexcept {
    return m_control->frame().table();
}

void Editor_sheet::present() {
    if (m_presenter)
        m_presenter->present_through(nullptr, nullptr);
    m_presenter = dynamic_cast<Column_editor_presenter*>(data().get_presenter());
    if (!m_presenter)
        m_presenter = Column_editor_presenter::create(&data(), nullptr);
    m_presenter->present_through(this, this);
    if (m_control)
        m_control->set_presentation(&data(), knob());
}

void Editor_sheet::take_table(iTable_spreadsheet* table) {
    if (Spreadsheet_table* shown = shown_table(); shown && shown->is_editing())
        shown->editor().cancel();
    m_data = table ? table : new iTable_spreadsheet();
    m_first = 0;
    // The control shows the new table once it is made.
    if (m_control)
        present();
}

Spreadsheet_manipulator_knob* Editor_sheet::knob() const noexcept {
    return dynamic_cast<Spreadsheet_manipulator_knob*>(
        m_data.get()->get_slot(iData_set_spreadsheet::slot_knob));
}

long Editor_sheet::update_content(long code, Update_content_commands* commands) {
    // The knob may refill the table: the pane keeps its own reference meanwhile.
    ipointer<iTable_spreadsheet> keep(m_data);
    // A refresh the table's presenter planned: the pane is drawn again once the knob had its say.
    const bool refresh = commands && commands->has_command(Sheet_update_context::code_refresh_table);
    long done = 0;
    if (Spreadsheet_manipulator_knob* k = knob())
        done = k->run_update_commands(static_cast<std::uint32_t>(code), commands, this, 0);
    if (refresh) {
        repaint();
        return 1;
    }
    return done;
}

void Editor_sheet::reloaded() {
    if (Spreadsheet_table* shown = shown_table(); shown && shown->is_editing())
        shown->editor().cancel();
    const int rows = data().get_table_rows_count();
    m_first = std::clamp(m_first, 0, std::max(rows - 1, 0));
    const int row = data().get_selected_row_index(), column = data().get_selected_col_index();
    if (rows == 0 || row < 0)
        data().set_selected_cell(-1, -1);
    else
        select(std::clamp(column, 0, std::max(data().get_table_columns_count() - 1, 0)),
               std::min(row, rows - 1));
    repaint();
}

void Editor_sheet::select(int column, int row) {
    const int rows = data().get_table_rows_count();
    if (row < 0 || row >= rows) {
        data().set_selected_cell(-1, -1);
        repaint();
        return;
    }
    data().set_selected_cell(column, row);
    // The row comes into view.
    if (row < m_first)
        m_first = row;
    else if (row >= m_first + rows_in_room())
        m_first = row - rows_in_room() + 1;
    repaint();
}

int Editor_sheet::selected_row() const noexcept {
    return m_data.get()->get_selected_row_index();
}

int Editor_sheet::selected_column() const noexcept {
    return m_data.get()->get_selected_col_index();
}

// ---- the painter's view ----

std::int32_t Editor_sheet::column_count() const {
    return m_data.get()->get_table_columns_count();
}

Column_definition* Editor_sheet::column(std::int32_t index) {
    return data().get_column_preset().get_column(index);
}

std::int32_t Editor_sheet::row_count() const {
    return std::max(m_data.get()->get_table_rows_count() - m_first, 0);
}

const Tree_data_item* Editor_sheet::row_record(std::int32_t row) {
    return data().get_row_entry(m_first + row);
}

std::uint8_t Editor_sheet::cell_type_of_row_kind(const Column_definition& column,
                                                 const Tree_data_item* row) const {
    Expression_definition set;
    if (row && row->row_kind != 0 && column.get_expression_def(row->row_kind, 1, set))
        return set.cell_type;
    return 0;
}

std::int32_t Editor_sheet::row_icon(std::int32_t row) {
    const iData_row* r = data().get_row(m_first + row);
    return r ? r->get_icon() : 0;
}

variant Editor_sheet::cell_value(std::int32_t column, std::int32_t row) {
    return data().get_value(column, m_first + row);
}

std::string Editor_sheet::caption_text(std::int32_t index) {
    const Column_definition* c = column(index);
    return c ? c->get_caption().str() : std::string();
}

// ---- the table's presenter ----

Sheet_table_presenter::State Editor_sheet::state() const {
    State s;
    const int row = selected_row();
    s.active_row = row >= m_first ? row - m_first : -1;
    s.active_column = std::max(selected_column(), 0);
    return s;
}

void Editor_sheet::on_view_size_changed(std::int32_t, std::int32_t row_extent, std::int32_t header,
                                        std::int32_t footer) {
    m_row_room = std::max(row_extent - header - footer, 0);
}

std::int32_t Editor_sheet::rows_in_room() const {
    return std::max(m_row_room / row_height_units, 1);
}

void Editor_sheet::move_to(std::int32_t column, std::int32_t table_row) {
    const int rows = data().get_table_rows_count();
    const int columns = data().get_table_columns_count();
    if (rows == 0 || columns == 0)
        return;
    const int c = std::clamp(column, 0, columns - 1);
    const int r = std::clamp(table_row, 0, rows - 1);
    if (Spreadsheet_table* shown = shown_table(); shown && shown->is_editing())
        shown->commit_edit();
    select(c, r);
    if (Spreadsheet_manipulator_knob* k = knob())
        k->current_cell_changed(nullptr, c, r);
    if (m_handlers.selected)
        m_handlers.selected(c, r);
}

bool Editor_sheet::execute_navigation_command(std::uint32_t word) {
    const int rows = data().get_table_rows_count();
    if (rows == 0)
        return false;
    const int row = std::max(selected_row(), 0);
    const int column = std::max(selected_column(), 0);
    const int last_column = data().get_table_columns_count() - 1;
    switch (word >> 24) {
    case 0x01:
        move_to(column, 0);
        return true;
    case 0x02:
        move_to(column, rows - 1);
        return true;
    case 0x03:
        move_to(0, row);
        return true;
    case 0x04:
        move_to(last_column, row);
        return true;
    case 0x05:
        move_to(std::min(column + 1, last_column), row);
        return true;
    case 0x06:
        move_to(std::max(column - 1, 0), row);
        return true;
    case 0x07:
        move_to(column, selected_row() < 0 ? 0 : row - 1);
        return true;
    case 0x08:
        move_to(column, selected_row() < 0 ? 0 : row + 1);
        return true;
    case 0x09:
        move_to(column, row - rows_in_room());
        return true;
    case 0x0A:
        move_to(column, row + rows_in_room());
        return true;
    default:
        return false;
    }
}

bool Editor_sheet::is_cell_editable(std::int32_t column, std::int32_t row) {
    return !m_handlers.editable || m_handlers.editable(column, m_first + row);
}

void Editor_sheet::toggle_check_cell(std::int32_t column, std::int32_t row) {
    select_cell(column, row, false);
    if (!is_cell_editable(column, row))
        return;
    if (m_handlers.toggled) {
        m_handlers.toggled(column, m_first + row);
        repaint();
    } else {
        set_cell_value(column, row, variant(cell_value(column, row).ToLong() != 0 ? 0L : 1L));
    }
}

void Editor_sheet::select_cell(std::int32_t column, std::int32_t row, bool, std::uint32_t) {
    move_to(column, m_first + row);
}

bool Editor_sheet::set_cell_value(std::int32_t column, std::int32_t row, const variant& value) {
    const int at = m_first + row;
    const variant before = data().get_value(column, at);
    if (!data().set_value(column, at, value))
        return false;
    if (m_handlers.committed && !m_handlers.committed(column, at, value)) {
        // The editor may have refilled the table; the old value goes back only where the cell still is.
        if (at < data().get_table_rows_count())
            data().set_value(column, at, before);
        repaint();
        return false;
    }
    repaint();
    return true;
}

void Editor_sheet::set_column_width(std::int32_t index, std::int32_t width) {
    if (Column_definition* c = column(index))
        c->set_width(width);
    repaint();
}

std::int32_t Editor_sheet::scroll_rows(int mode, std::int32_t amount) {
    const int rows = data().get_table_rows_count();
    const int last_first = std::max(rows - rows_in_room(), 0);
    const int before = m_first;
    if (mode == 0)
        m_first = std::clamp(m_first + amount / row_height_units, 0, last_first);
    else
        m_first =
            std::clamp(static_cast<int>(static_cast<long long>(amount) * last_first / 10000), 0, last_first);
    repaint();
    return (m_first - before) * row_height_units;
}

std::int32_t Editor_sheet::row_bar_position() const {
    const int rows = m_data.get()->get_table_rows_count();
    return rows > 0 ? static_cast<std::int32_t>(static_cast<long long>(m_first) * 10000 / rows) : 0;
}

std::int32_t Editor_sheet::row_bar_page() const {
    const int rows = m_data.get()->get_table_rows_count();
    return rows > 0 ? std::min<std::int32_t>(10000, rows_in_room() * 10000 / rows) : 10000;
}

bool Editor_sheet::fill_choices(std::int32_t column, std::int32_t row, Sheet_choice_request& request) {
    return m_handlers.choices && m_handlers.choices(column, m_first + row, request);
}
