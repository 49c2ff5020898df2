#include "sheet_grids/CSpreadsheetGrid.h"

#include "sheet_grids/CSheetCellEdit.h"
#include "sheet_grids/Spreadsheet_win_interface.h"

#include "controls/control_window.h"
#include "script_ide/CEditViewer.h"

#include "vqframe/CUIServer.h"
#include "vqframe/CVQApp.h"

#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

CSpreadsheetGrid* active_editing_grid = nullptr;

void commit_active_editing_grid(int) {
    if (active_editing_grid)
        active_editing_grid->CommitCellEdit();
}

namespace {

constexpr COLORREF header_colour = RGB(236, 236, 236);
constexpr COLORREF line_colour = RGB(208, 208, 208);
constexpr COLORREF grid_selection_colour = RGB(204, 228, 247);
constexpr COLORREF focus_row_colour = RGB(0, 120, 215);
constexpr COLORREF focus_colour = RGB(0, 84, 166);

HFONT grid_font(const std::string& name) {
    // One font per face name, made once; a grid shows one sheet at a time.
    static std::string made_for;
    static auto* const font = new win32::Font; // kept to the end: drawing may still go on at exit
    if (!*font || made_for != name) {
        LOGFONTA lf{};
        lf.lfHeight = -12;
        lf.lfWeight = FW_NORMAL;
        lf.lfCharSet = DEFAULT_CHARSET;
        std::strncpy(lf.lfFaceName, name.c_str(), sizeof lf.lfFaceName - 1);
        font->reset(::CreateFontIndirect(&lf));
        made_for = name;
    }
    return font->get();
}

std::string column_letters(int column) {
    std::string s;
    for (int c = column; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), static_cast<char>('A' + (c - 1) % 26));
    return s;
}

// The value a typed text gives a cell that holds `current`: numbers stay numbers and truths truths
// when the text reads as one; anything else becomes text.
variant value_for_text(const variant& current, const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    switch (current.GetType()) {
    case variant::vt_long: {
        errno = 0;
        const long n = std::strtol(begin, &end, 10);
        if (end != begin && *end == '\0' && errno == 0)
            return variant(n);
        break;
    }
    case variant::vt_number: {
        // Written as the user's number format has it (or with a point), as every cell reads it.
        vq_number n;
        if (n.SetFromString(begin))
            return variant(n);
        break;
    }
    case variant::vt_bool:
        if (text == "0" || text == "1")
            return variant(text == "1");
        break;
    default:
        break;
    }
    return variant(text.c_str());
}

void fill(HDC dc, const RECT& r, COLORREF c) {
    controls::fill(dc, r, c);
}

} // namespace

CSpreadsheetGrid::CSpreadsheetGrid(iSensor_class* sensor_class, CVQSuperDoc* document)
    : CFitDlgControl(sensor_class) {
    SetDocument(document);
    Spreadsheet_win_interface::install();
}

CSpreadsheetGrid::~CSpreadsheetGrid() {
    EndCellEdit(end_write);
    if (active_editing_grid == this)
        active_editing_grid = nullptr;
    if (GetSafeHwnd() != nullptr) {
        Spreadsheet_win_interface::instance().unregister_window(m_hWnd);
        DestroyWindow();
    }
}

bool CSpreadsheetGrid::register_class() {
    controls::register_control_class(window_class, CS_DBLCLKS, COLOR_WINDOW + 1);
    return true;
}

BOOL CSpreadsheetGrid::Create(const char* class_name, const char* name, DWORD style, const RECT& rect,
                              CWnd* parent, UINT id) {
    register_class();
    if (!CreateEx(0, class_name ? class_name : window_class, name ? name : "", style | WS_CHILD, rect.left,
                  rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  parent ? parent->GetSafeHwnd() : nullptr,
                  // NOLINTNEXTLINE(performance-no-int-to-ptr): a child window's id travels as its menu
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id))))
        return FALSE;
    register_sheet();
    UpdateScrollBars(true);
    ::SetTimer(m_hWnd, idle_timer, idle_period_ms, nullptr);
    return TRUE;
}

// ---- the sheet -------------------------------------------------------------------------------------------

void CSpreadsheetGrid::SetSpreadsheet(iSpreadsheet* sheet) {
    if (sheet == m_sheet.get())
        return;
    EndCellEdit(end_write);
    m_sheet = sheet;
    m_pending = pending_none;
    if (sheet) {
        const Spreadsheet_area& a = sheet->GetActiveRange();
        m_firstColumn = std::max(a.column1, 1) + sheet->GetFrozenColumns();
        m_firstRow = std::max(a.row1, 1) + sheet->GetFrozenRows();
        const Spreadsheet_point focus = sheet->GetFocusPoint();
        m_anchor = POINT{focus.column, focus.row};
    }
    register_sheet();
    UpdateScrollBars(true);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CSpreadsheetGrid::register_sheet() {
    if (GetSafeHwnd() == nullptr)
        return;
    Spreadsheet_win_interface& windows = Spreadsheet_win_interface::instance();
    if (!m_sheet) {
        windows.unregister_window(m_hWnd);
        return;
    }
    // Changed cells become the pixels they cover in this grid as it is scrolled when they change.
    windows.register_window(m_hWnd, m_sheet.get(), [this](int c1, int r1, int c2, int r2) {
        RECT united{0, 0, -1, -1};
        for (const Strip& col : visible_columns())
            for (const Strip& row : visible_rows())
                if (col.index >= c1 && col.index <= c2 && row.index >= r1 && row.index <= r2) {
                    const RECT r{col.start, row.start, col.start + col.size, row.start + row.size};
                    united = united.left > united.right
                                 ? r
                                 : RECT{std::min(united.left, r.left), std::min(united.top, r.top),
                                        std::max(united.right, r.right), std::max(united.bottom, r.bottom)};
                }
        return united;
    });
}

void CSpreadsheetGrid::SetVariable(const std::string& variable) {
    m_variable = variable;
    OnIdleUpdate();
}

void CSpreadsheetGrid::SetDataExpression(const vq_string& expression) {
    m_dataExpression.assign(expression.c_str(), static_cast<std::size_t>(expression.GetLength()));
    OnIdleUpdate();
}

void CSpreadsheetGrid::OnIdleUpdate() {
    using kernel::script::Value;
    if (m_variable.empty() && m_dataExpression.empty())
        return;
    kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
    Value value;
    if (!m_variable.empty()) {
        if (const Value* slot = machine.global_slot(m_variable, false))
            value = *slot;
    } else {
        try {
            const auto code = kernel::script::compile_cached(machine.ns(), m_dataExpression,
                                                             kernel::script::Parse_mode::expression);
            if (code)
                value = machine.run(*code, Value());
        } catch (const std::exception&) {
            value = Value(); // an expression that fails shows nothing
        }
    }
    auto* sheet = dynamic_cast<iSpreadsheet*>(value.object());
    SetSpreadsheet(sheet);
}

// ---- geometry ---------------------------------------------------------------------------------------------

int CSpreadsheetGrid::header_height() const {
    return m_sheet && m_sheet->AreHeadersVisible() ? m_sheet->GetDefaultRowHeight() : 0;
}

int CSpreadsheetGrid::header_width() const {
    return m_sheet && m_sheet->AreHeadersVisible() ? row_header_width : 0;
}

template <class SizeOf>
std::vector<CSpreadsheetGrid::Strip> CSpreadsheetGrid::strips_along(int first, int last, int frozen,
                                                                    int scrolled_to, int start, int limit,
                                                                    SizeOf size_of) {
    std::vector<Strip> strips;
    int at = start;
    const int frozen_end = std::min(first + frozen - 1, last);
    for (int i = first; i <= frozen_end && at < limit; ++i) {
        strips.push_back({i, at, size_of(i)});
        at += strips.back().size;
    }
    for (int i = std::max(scrolled_to, frozen_end + 1); i <= last && at < limit; ++i) {
        strips.push_back({i, at, size_of(i)});
        at += strips.back().size;
    }
    return strips;
}

std::vector<CSpreadsheetGrid::Strip> CSpreadsheetGrid::visible_columns() const {
    if (!m_sheet || GetSafeHwnd() == nullptr)
        return {};
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    return strips_along(a.column1, a.column2, m_sheet->GetFrozenColumns(), m_firstColumn, header_width(),
                        client.right, [&](int c) { return m_sheet->GetColumnWidth(c); });
}

std::vector<CSpreadsheetGrid::Strip> CSpreadsheetGrid::visible_rows() const {
    if (!m_sheet || GetSafeHwnd() == nullptr)
        return {};
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    return strips_along(a.row1, a.row2, m_sheet->GetFrozenRows(), m_firstRow, header_height(), client.bottom,
                        [&](int r) { return m_sheet->GetRowHeight(r); });
}

RECT CSpreadsheetGrid::GetCellRect(int column, int row) const {
    const auto columns = visible_columns();
    const auto rows = visible_rows();
    const auto c =
        std::find_if(columns.begin(), columns.end(), [&](const Strip& s) { return s.index == column; });
    const auto r = std::find_if(rows.begin(), rows.end(), [&](const Strip& s) { return s.index == row; });
    if (c == columns.end() || r == rows.end())
        return RECT{0, 0, 0, 0};
    return RECT{c->start, r->start, c->start + c->size, r->start + r->size};
}

bool CSpreadsheetGrid::PointToCell(POINT client, int& column, int& row) const {
    column = row = 0;
    for (const Strip& s : visible_columns())
        if (client.x >= s.start && client.x < s.start + s.size)
            column = s.index;
    for (const Strip& s : visible_rows())
        if (client.y >= s.start && client.y < s.start + s.size)
            row = s.index;
    return column > 0 && row > 0;
}

int CSpreadsheetGrid::page_rows() const {
    return std::max(static_cast<int>(visible_rows().size()) - 1, 1);
}

void CSpreadsheetGrid::SetScrollOrigin(int column, int row) {
    if (!m_sheet)
        return;
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    const int first_column = a.column1 + m_sheet->GetFrozenColumns();
    const int first_row = a.row1 + m_sheet->GetFrozenRows();
    m_firstColumn = std::clamp(column, first_column, std::max(a.column2, first_column));
    m_firstRow = std::clamp(row, first_row, std::max(a.row2, first_row));
    UpdateScrollBars(true);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CSpreadsheetGrid::UpdateScrollBars(bool recompute) {
    m_scrollMarked = false;
    if (!recompute || GetSafeHwnd() == nullptr || !m_sheet)
        return;
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    const DWORD style = static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE));
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (style & WS_VSCROLL) {
        si.nMin = a.row1;
        si.nMax = std::max(a.row2, a.row1);
        // The rows the client has room for: a sheet that fits whole needs no bar.
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        si.nPage = static_cast<UINT>(std::max<int>(
            (client.bottom - header_height()) / std::max(m_sheet->GetDefaultRowHeight(), 1), 1));
        si.nPos = m_firstRow;
        ::SetScrollInfo(m_hWnd, SB_VERT, &si, TRUE);
    }
    if ((style & WS_HSCROLL) && m_sheet->IsHScrollVisible()) {
        si.nMin = a.column1;
        si.nMax = std::max(a.column2, a.column1);
        si.nPage = static_cast<UINT>(std::max(static_cast<int>(visible_columns().size()) - 1, 1));
        si.nPos = m_firstColumn;
        ::SetScrollInfo(m_hWnd, SB_HORZ, &si, TRUE);
    }
}

void CSpreadsheetGrid::ScrollGrid(int pixels) {
    if (!m_sheet || pixels == 0)
        return;
    const int rows = pixels / std::max(m_sheet->GetDefaultRowHeight(), 1);
    SetScrollOrigin(m_firstColumn, m_firstRow + (rows != 0 ? rows : (pixels > 0 ? 1 : -1)));
    if (m_edit && m_editKind == edit_text)
        RepositionCellEditor(nullptr, 0, -1);
}

// ---- cursor and selection -------------------------------------------------------------------------------

void CSpreadsheetGrid::SelectArea(int column1, int row1, int column2, int row2) {
    if (!m_sheet)
        return;
    if (column1 > column2)
        std::swap(column1, column2);
    if (row1 > row2)
        std::swap(row1, row2);
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    m_sheet->SetSelectedArea(std::max(column1, a.column1), std::max(row1, a.row1),
                             std::min(column2, a.column2), std::min(row2, a.row2));
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

POINT CSpreadsheetGrid::GetFocusCell() const {
    if (!m_sheet)
        return POINT{0, 0};
    const Spreadsheet_point p = m_sheet->GetFocusPoint();
    return POINT{p.column, p.row};
}

void CSpreadsheetGrid::SetFocusCell(int column, int row) {
    if (!m_sheet)
        return;
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    if (a.is_empty())
        return;
    column = std::clamp(column, a.column1, a.column2);
    row = std::clamp(row, a.row1, a.row2);
    m_sheet->SetFocusPoint(column, row);
    ScrollFocusIntoView();
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void CSpreadsheetGrid::ScrollFocusIntoView() {
    if (!m_sheet || GetSafeHwnd() == nullptr)
        return;
    const Spreadsheet_point p = m_sheet->GetFocusPoint();
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const auto ends_inside = [](const std::vector<Strip>& strips, int index, LONG limit) {
        const auto it =
            std::find_if(strips.begin(), strips.end(), [&](const Strip& s) { return s.index == index; });
        return it != strips.end() && (it->start + it->size <= limit || it == strips.begin());
    };
    // Frozen cells are always in view; others scroll until the whole cell shows.
    if (p.column >= a.column1 + m_sheet->GetFrozenColumns()) {
        if (p.column < m_firstColumn)
            m_firstColumn = p.column;
        while (m_firstColumn < p.column && !ends_inside(visible_columns(), p.column, client.right))
            ++m_firstColumn;
    }
    if (p.row >= a.row1 + m_sheet->GetFrozenRows()) {
        if (p.row < m_firstRow)
            m_firstRow = p.row;
        while (m_firstRow < p.row && !ends_inside(visible_rows(), p.row, client.bottom))
            ++m_firstRow;
    }
    UpdateScrollBars(true);
}

std::string CSpreadsheetGrid::GetDisplayText(int column, int row) const {
    if (!m_sheet)
        return {};
    return m_sheet->GetCellText(column - 1, row - 1);
}

void CSpreadsheetGrid::move_focus(int columns, int rows, bool extend) {
    if (!m_sheet)
        return;
    const POINT from = GetFocusCell();
    SetFocusCell(from.x + columns, from.y + rows);
    const POINT to = GetFocusCell();
    if (!extend)
        m_anchor = to;
    SelectArea(m_anchor.x, m_anchor.y, to.x, to.y);
}

void CSpreadsheetGrid::toggle_check(int column, int row) {
    iSpreadsheet_attr_data* attr = m_sheet ? m_sheet->AccessCellAttribs(column - 1, row - 1, false) : nullptr;
    if (!attr || attr->GetCellKind() != iSpreadsheet_attr_data::kind_check || attr->IsReadOnly() ||
        m_sheet->IsReadOnly())
        return;
    const bool on = m_sheet->GetCellValue(column - 1, row - 1).ToBool();
    m_sheet->SetCellValue(column - 1, row - 1, variant(!on));
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

// ---- input ------------------------------------------------------------------------------------------------

void CSpreadsheetGrid::OnGridKeyDown(UINT key, UINT, UINT) {
    if (!m_sheet)
        return;
    const bool shift = ::GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    const Spreadsheet_area& a = m_sheet->GetActiveRange();
    const POINT f = GetFocusCell();
    switch (key) {
    case VK_LEFT:
        move_focus(-1, 0, shift);
        break;
    case VK_RIGHT:
        move_focus(1, 0, shift);
        break;
    case VK_UP:
        move_focus(0, -1, shift);
        break;
    case VK_DOWN:
        move_focus(0, 1, shift);
        break;
    case VK_PRIOR:
        move_focus(0, -page_rows(), shift);
        break;
    case VK_NEXT:
        move_focus(0, page_rows(), shift);
        break;
    case VK_HOME:
        move_focus(a.column1 - f.x, ctrl ? a.row1 - f.y : 0, shift);
        break;
    case VK_END:
        move_focus(a.column2 - f.x, ctrl ? a.row2 - f.y : 0, shift);
        break;
    case VK_F2:
    case VK_RETURN:
        StartTextCellEdit();
        break;
    case VK_SPACE:
        toggle_check(f.x, f.y);
        break;
    default:
        break;
    }
}

void CSpreadsheetGrid::OnGridChar(UINT ch) {
    if (ch < 32 || ch == 127 || !m_sheet)
        return;
    // A typed character starts the edit with itself; a space on a check cell toggles it instead.
    const POINT f = GetFocusCell();
    const iSpreadsheet_attr_data* attr = m_sheet->AccessCellAttribs(f.x - 1, f.y - 1, false);
    if (attr && attr->GetCellKind() == iSpreadsheet_attr_data::kind_check)
        return;
    if (ch < 128)
        StartTextCellEdit(std::string(1, static_cast<char>(ch)));
}

void CSpreadsheetGrid::OnGridLButtonDown(UINT, POINT point) {
    if (GetSafeHwnd() != nullptr && ::GetFocus() != m_hWnd)
        ::SetFocus(m_hWnd);
    int column = 0, row = 0;
    if (!PointToCell(point, column, row))
        return;
    EndCellEdit(end_write);
    const POINT before = GetFocusCell();
    move_focus(column - before.x, row - before.y, ::GetKeyState(VK_SHIFT) < 0);
    const iSpreadsheet_attr_data* attr = m_sheet->AccessCellAttribs(column - 1, row - 1, false);
    if (attr && attr->GetCellKind() == iSpreadsheet_attr_data::kind_check)
        toggle_check(column, row);
}

void CSpreadsheetGrid::OnGridLButtonDblClk(UINT, POINT point) {
    int column = 0, row = 0;
    if (PointToCell(point, column, row)) {
        SetFocusCell(column, row);
        StartTextCellEdit();
    }
}

void CSpreadsheetGrid::OnGridMouseMove(UINT flags, POINT point) {
    // Dragging with the button down extends the selection from its anchor.
    int column = 0, row = 0;
    if ((flags & MK_LBUTTON) && !IsEditing() && PointToCell(point, column, row)) {
        const POINT f = GetFocusCell();
        if (f.x != column || f.y != row)
            move_focus(column - f.x, row - f.y, true);
    }
}

void CSpreadsheetGrid::OnGridMouseWheel(int delta) {
    if (!m_sheet || delta == 0)
        return;
    ScrollGrid((delta > 0 ? -wheel_rows : wheel_rows) * m_sheet->GetDefaultRowHeight());
}

// ---- the cell edit
// ------------------------------------------------------------------------------------------

HWND CSpreadsheetGrid::cell_edit_window() const {
    return m_edit ? m_edit->GetSafeHwnd() : nullptr;
}

bool CSpreadsheetGrid::StartTextCellEdit(const std::string& seed) {
    if (!m_sheet || GetSafeHwnd() == nullptr || IsEditing())
        return false;
    m_retired.clear(); // no call of an ended edit can be running now
    const POINT f = GetFocusCell();
    const iSpreadsheet_attr_data* attr = m_sheet->AccessCellAttribs(f.x - 1, f.y - 1, false);
    if (!attr || attr->GetCellKind() != iSpreadsheet_attr_data::kind_text || attr->IsReadOnly() ||
        m_sheet->IsReadOnly())
        return false;
    ScrollFocusIntoView();
    const RECT cell = GetCellRect(f.x, f.y);
    if (cell.right <= cell.left)
        return false;
    m_editColumn = f.x;
    m_editRow = f.y;
    m_edit = std::make_unique<CSheetCellEdit>(*this, f.x, f.y);
    m_viewer = std::make_unique<CEditSyntaxViewer>();
    m_editor = std::make_unique<CSpreadsheetEditor>();
    if (!m_edit->Create(RECT{cell.left + 1, cell.top + 1, cell.right, cell.bottom})) {
        m_edit.reset();
        m_viewer.reset();
        m_editor.reset();
        return false;
    }
    // The viewer knows its editor before the window glue takes both from it.
    m_viewer->SetEditor(m_editor.get());
    m_viewer->SetMsgInterface(m_edit.get());
    m_edit->SetEditor(m_viewer.get(), m_editor.get());
    m_editor->set_viewer(m_viewer.get());
    m_editor->set_document(GetDocument());
    m_editor->set_active(true);
    m_editor->set_grid(this);
    if (CVQSuperDoc* doc = GetDocument())
        m_editor->SetInterpreter(doc->GetBasicInterpreter());
    m_editor->SetEditorKind(2);
    m_editor->set_accepts_tab(true);
    m_viewer->SetSyntaxColoring(false);
    m_viewer->SetLineSpacing(0);
    // The text keeps the look of the cell: the sheet's font, black on white, no border.
    LOGFONT font{};
    font.lfHeight = -12;
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(font.lfFaceName, m_sheet->GetFontName().c_str(), sizeof font.lfFaceName - 1);
    m_viewer->SetLogFont(font);
    m_viewer->SetBackgroundColor(RGB(255, 255, 255));
    m_viewer->SetMargins(0, 0, 0, 0);
    m_viewer->SetDrawBorder(false);
    m_editor->set_input_commit_suppressed(false);
    m_editor->set_single_line(!attr->IsMultiline());
    m_editKind = edit_text;
    m_edit->SetWriteBack(true);
    update_edit_text_for(f.x, f.y, seed);
    active_editing_grid = this;
    ::SetFocus(m_edit->GetSafeHwnd());
    return true;
}

void CSpreadsheetGrid::update_edit_text_for(int column, int row, const std::string& seed) {
    const std::string text = seed.empty() ? GetDisplayText(column, row) : seed;
    m_editor->load_text(vq_string(text.c_str()), {}, "", "Cell", false, true, true);
    m_editor->set_caret_position(static_cast<int>(text.size()));
    if (!seed.empty())
        m_editor->set_modified();
    m_edit->Invalidate(true);
}

void CSpreadsheetGrid::SetWriteBack(bool on) {
    if (m_edit)
        m_edit->SetWriteBack(on);
}

void CSpreadsheetGrid::CommitCellEdit() {
    if (m_editKind != edit_text || !m_edit || !m_editor || !m_edit->IsWriteBack() || !m_sheet)
        return;
    const vq_string text = m_editor->get_text();
    const std::string value(text.c_str(), static_cast<std::size_t>(text.GetLength()));
    const variant& current = m_sheet->GetCellValue(m_editColumn - 1, m_editRow - 1);
    if (value == GetDisplayText(m_editColumn, m_editRow))
        return;
    if (m_sheet->SetCellValue(m_editColumn - 1, m_editRow - 1, value_for_text(current, value)))
        OnCellTextCommitted(m_editColumn - 1, m_editRow - 1, value);
}

void CSpreadsheetGrid::EndCellEdit(int how) {
    if (m_editKind == edit_none)
        return;
    if (how != end_cancel)
        CommitCellEdit();
    m_editKind = edit_none;
    if (active_editing_grid == this)
        active_editing_grid = nullptr;
    // The editor and its window may be inside a call when the edit ends (a key ends it): they go once
    // the call has returned.
    if (m_editor) {
        m_editor->set_active(false);
        m_editor->set_grid(nullptr);
    }
    if (m_edit && m_edit->GetSafeHwnd() != nullptr) {
        const bool had_focus = ::GetFocus() == m_edit->GetSafeHwnd();
        ::ShowWindow(m_edit->GetSafeHwnd(), SW_HIDE);
        if (had_focus && GetSafeHwnd() != nullptr)
            ::SetFocus(m_hWnd);
    }
    m_retired.emplace_back(std::move(m_edit), std::move(m_viewer), std::move(m_editor));
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

CSpreadsheetGrid::Retired_edit::Retired_edit(std::unique_ptr<CSheetCellEdit> e,
                                             std::unique_ptr<CEditSyntaxViewer> v,
                                             std::unique_ptr<CSpreadsheetEditor> ed)
    : edit(std::move(e)), viewer(std::move(v)), editor(std::move(ed)) {}
CSpreadsheetGrid::Retired_edit::Retired_edit(Retired_edit&&) noexcept = default;
CSpreadsheetGrid::Retired_edit& CSpreadsheetGrid::Retired_edit::operator=(Retired_edit&&) noexcept = default;

CSpreadsheetGrid::Retired_edit::~Retired_edit() {
    if (editor)
        editor->set_viewer(nullptr);
    if (viewer)
        viewer->SetMsgInterface(nullptr);
    if (edit)
        edit->SetEditor(nullptr, nullptr);
}

bool CSpreadsheetGrid::leave_edit(int columns, int rows) {
    if (m_editKind != edit_text || !m_sheet)
        return false;
    const iSpreadsheet_attr_data* attr = m_sheet->AccessCellAttribs(m_editColumn - 1, m_editRow - 1, false);
    if (!attr || !attr->IsAutoStopEditOn())
        return false;
    EndCellEdit(end_write);
    move_focus(columns, rows, false);
    const POINT f = GetFocusCell();
    const iSpreadsheet_attr_data* next = m_sheet->AccessCellAttribs(f.x - 1, f.y - 1, false);
    if (next && next->IsAutoStartEditOn() && !next->IsReadOnly())
        StartTextCellEdit();
    return true;
}

bool CSpreadsheetGrid::EditorLeavesUp(int amount, int, int, bool page) {
    return leave_edit(0, -(page ? page_rows() : std::max(amount, 1)));
}

bool CSpreadsheetGrid::EditorLeavesDown(int amount, int, int, bool page) {
    return leave_edit(0, page ? page_rows() : std::max(amount, 1));
}

bool CSpreadsheetGrid::EditorLeavesLeft(int amount) {
    return leave_edit(-std::max(amount, 1), 0);
}

bool CSpreadsheetGrid::EditorLeavesRight(int amount) {
    return leave_edit(std::max(amount, 1), 0);
}

bool CSpreadsheetGrid::ResizeEditRow(int, int old_count, int new_count) {
    if (m_editKind != edit_text || !m_sheet || !m_viewer || old_count == new_count)
        return false;
    const int line = std::max(m_viewer->GetLineHeight(nullptr), 1);
    const int height = std::max(m_sheet->GetDefaultRowHeight(), std::max(new_count, 1) * line + 4);
    if (height == m_sheet->GetRowHeight(m_editRow))
        return false;
    m_sheet->SetDynRowHeight(m_editRow, height);
    RepositionCellEditor(nullptr, 0, new_count);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
    return true;
}

void CSpreadsheetGrid::RepositionCellEditor(CDC*, int, int) {
    if (!m_edit || m_edit->GetSafeHwnd() == nullptr || GetSafeHwnd() == nullptr)
        return;
    RECT cell = GetCellRect(m_editColumn, m_editRow);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    cell.right = std::min(cell.right, client.right);
    cell.bottom = std::min(cell.bottom, client.bottom);
    if (cell.right <= cell.left || cell.bottom <= cell.top) {
        ::ShowWindow(m_edit->GetSafeHwnd(), SW_HIDE);
        return;
    }
    ::MoveWindow(m_edit->GetSafeHwnd(), cell.left + 1, cell.top + 1, cell.right - cell.left - 1,
                 cell.bottom - cell.top - 1, TRUE);
    ::ShowWindow(m_edit->GetSafeHwnd(), SW_SHOW);
}

void CSpreadsheetGrid::MoveCellEditBy(int dy) {
    if (m_edit)
        m_edit->MoveBy(dy);
}

int CSpreadsheetGrid::OnEditKeyDown(int column, int row, int caret, UINT key, int modifiers) {
    if (!m_sheet)
        return 0;
    if (const iSpreadsheet_cell* cell = m_sheet->get_cell(column - 1, row - 1))
        if (cell->on_edit_key(caret, key, modifiers) != 0)
            return 1;
    return m_sheet->OnEditKeyDown(column - 1, row - 1, caret, key, modifiers);
}

bool CSpreadsheetGrid::OnStartEdit(int column, int row) {
    if (!m_sheet)
        return true;
    if (const iSpreadsheet_cell* cell = m_sheet->get_cell(column - 1, row - 1))
        if (cell->has_callback__OnStartEdit())
            return cell->on_start_edit() != 0;
    if (m_sheet->has_callback__OnStartEdit())
        return m_sheet->OnStartEdit(column - 1, row - 1) != 0;
    return true;
}

void CSpreadsheetGrid::RunPendingOperation() {
    const int operation = std::exchange(m_pending, pending_none);
    if (!m_sheet)
        return;
    const POINT f = GetFocusCell();
    switch (operation) {
    case pending_insert_row:
        m_sheet->InsertRows(f.y - 1, 1);
        break;
    case pending_delete_row:
        m_sheet->RemoveRows(f.y - 1, 1);
        break;
    case pending_insert_column:
        m_sheet->InsertColumns(f.x - 1, 1);
        break;
    case pending_delete_column:
        m_sheet->RemoveColumns(f.x - 1, 1);
        break;
    case pending_reread:
        break;
    case pending_end_edit:
        EndCellEdit(end_cancel);
        break;
    case pending_end_edit_move_down:
        EndCellEdit(end_write);
        move_focus(0, 1, false);
        break;
    default:
        return;
    }
    UpdateScrollBars(true);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

// ---- painting ---------------------------------------------------------------------------------------------

void CSpreadsheetGrid::draw_cell(HDC dc, int column, int row, const RECT& r) const {
    const iSpreadsheet_cell* cell = m_sheet->get_cell(column - 1, row - 1);
    const POINT f = GetFocusCell();
    COLORREF back = RGB(255, 255, 255);
    COLORREF ink = RGB(0, 0, 0);
    if (m_painterOption != 0 && row == f.y) {
        back = focus_row_colour;
        ink = RGB(255, 255, 255);
    } else if (m_sheet->GetSelectedArea().contains(column, row) &&
               !(m_sheet->GetSelectedArea().column1 == m_sheet->GetSelectedArea().column2 &&
                 m_sheet->GetSelectedArea().row1 == m_sheet->GetSelectedArea().row2)) {
        back = grid_selection_colour;
    } else if (cell && cell->attributes.GetBackColor() != iSpreadsheet_attr_data::no_colour) {
        back = static_cast<COLORREF>(cell->attributes.GetBackColor());
    }
    fill(dc, r, back);
    if (!cell)
        return;
    RECT text = RECT{r.left + 3, r.top, r.right - 2, r.bottom};
    const std::uint8_t kind = cell->attributes.GetCellKind();
    if (kind == iSpreadsheet_attr_data::kind_check) {
        const int side = 11;
        const int x = r.left + 3, y = r.top + (r.bottom - r.top - side) / 2;
        const win32::Pen ink_pen{::CreatePen(PS_SOLID, 1, ink)};
        const win32::Selection pen(dc, ink_pen.get());
        const win32::Selection brush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, x, y, x + side, y + side);
        if (cell->value.ToBool()) {
            const POINT tick[] = {{x + 2, y + 5}, {x + 4, y + 8}, {x + 9, y + 2}};
            ::Polyline(dc, tick, 3);
        }
        text.left = x + side + 4;
    } else if (kind == iSpreadsheet_attr_data::kind_tree || kind == iSpreadsheet_attr_data::kind_icon) {
        // A glyph before the text: a triangle for tree cells, a square for icon cells.
        const int y = r.top + (r.bottom - r.top) / 2;
        if (kind == iSpreadsheet_attr_data::kind_tree) {
            const win32::Brush grey{::CreateSolidBrush(RGB(96, 96, 96))};
            const win32::Selection brush(dc, grey.get());
            const POINT tri[] = {{r.left + 4, y - 4}, {r.left + 8, y}, {r.left + 4, y + 4}};
            ::Polygon(dc, tri, 3);
        } else {
            fill(dc, RECT{r.left + 3, y - 5, r.left + 13, y + 5}, RGB(70, 130, 180));
        }
        text.left = r.left + 16;
    }
    const std::string shown = kind == iSpreadsheet_attr_data::kind_check
                                  ? std::string()
                                  : m_sheet->GetCellText(column - 1, row - 1);
    if (!shown.empty()) {
        ::SetTextColor(dc, ink);
        ::DrawText(dc, shown.c_str(), static_cast<int>(shown.size()), &text,
                   DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

void CSpreadsheetGrid::Draw(HDC dc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    fill(dc, client, RGB(255, 255, 255));
    if (!m_sheet)
        return;
    HGDIOBJ old_font = ::SelectObject(dc, grid_font(m_sheet->GetFontName()));
    ::SetBkMode(dc, TRANSPARENT);
    const auto columns = visible_columns();
    const auto rows = visible_rows();
    const int right = columns.empty() ? header_width() : columns.back().start + columns.back().size;
    const int bottom = rows.empty() ? header_height() : rows.back().start + rows.back().size;
    for (const Strip& row : rows)
        for (const Strip& col : columns)
            draw_cell(dc, col.index, row.index,
                      RECT{col.start, row.start, col.start + col.size, row.start + row.size});
    if (m_sheet->AreGridLinesVisible()) {
        const win32::Pen line_pen{::CreatePen(PS_SOLID, 1, line_colour)};
        const win32::Selection pen(dc, line_pen.get());
        for (const Strip& col : columns) {
            ::MoveToEx(dc, col.start + col.size - 1, 0, nullptr);
            ::LineTo(dc, col.start + col.size - 1, bottom);
        }
        for (const Strip& row : rows) {
            ::MoveToEx(dc, 0, row.start + row.size - 1, nullptr);
            ::LineTo(dc, right, row.start + row.size - 1);
        }
    }
    if (m_sheet->AreHeadersVisible()) {
        ::SetTextColor(dc, RGB(64, 64, 64));
        const UINT centred = DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_NOPREFIX;
        fill(dc, RECT{0, 0, right, header_height()}, header_colour);
        fill(dc, RECT{0, 0, header_width(), bottom}, header_colour);
        for (const Strip& col : columns) {
            RECT r{col.start, 0, col.start + col.size - 1, header_height() - 1};
            const std::string s = column_letters(col.index);
            ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, centred);
            fill(dc, RECT{r.right, 0, r.right + 1, header_height()}, line_colour);
        }
        for (const Strip& row : rows) {
            RECT r{0, row.start, header_width() - 1, row.start + row.size - 1};
            const std::string s = std::to_string(row.index);
            ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &r, centred);
            fill(dc, RECT{0, r.bottom, header_width(), r.bottom + 1}, line_colour);
        }
        fill(dc, RECT{0, header_height() - 1, right, header_height()}, line_colour);
        fill(dc, RECT{header_width() - 1, 0, header_width(), bottom}, line_colour);
    }
    const POINT f = GetFocusCell();
    const RECT focus = GetCellRect(f.x, f.y);
    if (focus.right > focus.left && m_painterOption == 0 && !IsEditing()) {
        const win32::Pen focus_pen{::CreatePen(PS_SOLID, 2, focus_colour)};
        const win32::Selection pen(dc, focus_pen.get());
        const win32::Selection brush(dc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(dc, focus.left + 1, focus.top + 1, focus.right, focus.bottom);
    }
    ::SelectObject(dc, old_font);
}

// ---- messages ---------------------------------------------------------------------------------------------

LRESULT CSpreadsheetGrid::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message) {
    case WM_PAINT:
        controls::paint_buffered(m_hWnd, [this](HDC buffer) { Draw(buffer); });
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
        RepositionCellEditor(nullptr, 0, -1);
        UpdateScrollBars(true);
        break;
    case WM_KEYDOWN:
        OnGridKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CHAR:
        OnGridChar(static_cast<UINT>(wParam));
        return 0;
    case WM_LBUTTONDOWN:
        ::SetCapture(m_hWnd);
        OnGridLButtonDown(static_cast<UINT>(wParam), point);
        return 0;
    case WM_LBUTTONUP:
        if (::GetCapture() == m_hWnd)
            ::ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK:
        OnGridLButtonDblClk(static_cast<UINT>(wParam), point);
        return 0;
    case WM_MOUSEMOVE:
        OnGridMouseMove(static_cast<UINT>(wParam), point);
        return 0;
    case WM_MOUSEWHEEL:
        OnGridMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_VSCROLL:
    case WM_HSCROLL: {
        const bool vertical = message == WM_VSCROLL;
        int first = vertical ? m_firstRow : m_firstColumn;
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            --first;
            break;
        case SB_LINEDOWN:
            ++first;
            break;
        case SB_PAGEUP:
            first -= page_rows();
            break;
        case SB_PAGEDOWN:
            first += page_rows();
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            first = static_cast<short>(HIWORD(wParam));
            break;
        default:
            break;
        }
        if (vertical)
            SetScrollOrigin(m_firstColumn, first);
        else
            SetScrollOrigin(first, m_firstRow);
        RepositionCellEditor(nullptr, 0, -1);
        return 0;
    }
    case WM_SETFOCUS:
        // A data-entry grid tells the interface server that the user enters data here (again making it the
        // current entry when it was logged in before).
        if (m_dataEntryMode != 0)
            if (CVQApp* app = CVQApp::GetVQApp(); app && app->GetUIServer())
                m_dataEntry = app->GetUIServer()->LoginDataEntry(this, m_dataEntryMode, FALSE);
        break;
    case WM_TIMER:
        if (wParam == idle_timer) {
            if (!IsEditing())
                OnIdleUpdate();
            Spreadsheet_win_interface::instance().flush_window(m_hWnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        ::KillTimer(m_hWnd, idle_timer);
        if (m_dataEntry != 0)
            if (CVQApp* app = CVQApp::GetVQApp(); app && app->GetUIServer())
                app->GetUIServer()->LogoutDataEntry(std::exchange(m_dataEntry, 0), TRUE);
        Spreadsheet_win_interface::instance().unregister_window(m_hWnd);
        break;
    default:
        break;
    }
    return Common_wnd::WindowProc(message, wParam, lParam);
}
