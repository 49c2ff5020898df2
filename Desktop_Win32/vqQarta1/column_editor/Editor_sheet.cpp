#include "column_editor/Editor_sheet.h"

#include "presentation/Sheet_update_context.h"
#include "presentation/Spreadsheet_manipulator_knob.h"

#include "vqkernel/dataset/table_spreadsheet.h"
#include "vqkernel/presentation/Column_definition.h"

#include "vqcore/update_request.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

Sheet_key_state key_state() {
    return {(GetKeyState(VK_SHIFT) & 0x8000) != 0, (GetKeyState(VK_CONTROL) & 0x8000) != 0,
            (GetKeyState(VK_MENU) & 0x8000) != 0};
}

POINT point_of(LPARAM lp) {
    return POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
}

} // namespace

Editor_sheet::Editor_sheet() : m_data(new iTable_spreadsheet()) {
    Spreadsheet_table::Hooks& h = m_table.hooks();
    h.invalidate = [this] { repaint(); };
    h.message = [this](const std::string& text) {
        ::MessageBoxA(m_hwnd ? ::GetParent(m_hwnd) : nullptr, text.c_str(), "", MB_ICONWARNING | MB_OK);
    };
    m_table.settings().show_numbers = false;
    m_table.attach(this, this);
}

Editor_sheet::~Editor_sheet() {
    // A command still pending for the pane goes with it.
    if (Update_request_list* list = thread_update_requests())
        list->take(this);
    destroy();
    m_table.detach();
}

bool Editor_sheet::create(HWND parent, const RECT& rect, int id) {
    // Child, visible, clipping its children, a tab stop.
    m_hwnd = Spreadsheet_control_window::create(parent, rect, id, *this, 0x52011000);
    return m_hwnd != nullptr;
}

void Editor_sheet::destroy() {
    if (m_hwnd && ::IsWindow(m_hwnd))
        ::DestroyWindow(m_hwnd);
    m_hwnd = nullptr;
}

void Editor_sheet::move(const RECT& rect) {
    if (m_hwnd)
        ::MoveWindow(m_hwnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);
}

void Editor_sheet::repaint() {
    if (m_hwnd)
        ::InvalidateRect(m_hwnd, nullptr, FALSE);
}

void Editor_sheet::take_table(iTable_spreadsheet* table) {
    if (m_table.is_editing())
        m_table.editor().cancel();
    m_data = table ? table : new iTable_spreadsheet();
    m_first = 0;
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
    if (m_table.is_editing())
        m_table.editor().cancel();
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
    if (m_table.is_editing())
        m_table.commit_edit();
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

// ---- the window ----

void Editor_sheet::paint_table(HDC buffer, const RECT& client, const RECT& update) {
    ::FillRect(buffer, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    m_table.paint(buffer, update);
}

void Editor_sheet::on_resize(const RECT& client) {
    m_table.set_client(client);
}

bool Editor_sheet::on_message(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_LBUTTONDOWN:
        m_table.on_left_button_down(point_of(lp), key_state());
        return true;
    case WM_LBUTTONUP:
        m_table.on_left_button_up(point_of(lp));
        return true;
    case WM_LBUTTONDBLCLK:
        m_table.on_left_double_click(point_of(lp), key_state());
        return true;
    case WM_MOUSEMOVE:
        m_table.on_mouse_move(point_of(lp), (wp & MK_LBUTTON) != 0);
        return true;
    case WM_KEYDOWN:
        if (wp == VK_INSERT && m_handlers.insert && !m_table.is_editing() && m_handlers.insert())
            return true;
        return m_table.on_key_down(static_cast<unsigned>(wp), key_state());
    case WM_CHAR:
        return m_table.on_char(static_cast<char32_t>(wp), key_state());
    case WM_KILLFOCUS:
        // A click that was to start the editor starts none once the focus went.
        Ascii_editor_delayed_runner::instance().cancel();
        // A typed value is kept when the user goes to another pane or a button.
        if (m_table.is_editing())
            m_table.commit_edit();
        repaint();
        return true;
    case WM_SETFOCUS:
        repaint();
        return true;
    default:
        return false;
    }
}

Spreadsheet_control_client::Hit Editor_sheet::hit_test(POINT client) {
    const Sheet_hit hit = m_table.hit_test(client);
    Hit h;
    h.column = hit.column;
    h.row = hit.row >= 0 ? m_first + hit.row : -1;
    return h;
}
