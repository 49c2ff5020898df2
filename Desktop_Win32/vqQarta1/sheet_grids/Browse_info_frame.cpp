#include "sheet_grids/Browse_info_frame.h"

#include "controls/control_window.h"
#include "script_ide/Browse_info.h"
#include "vqcore/lex_auto.h"

#include "win32/win32_user.h"

#include <algorithm>

namespace {

constexpr UINT deliver_message = WM_APP + 0x2B1;

} // namespace

void Browse_spreadsheet_control::OnGridKeyDown(UINT key, UINT repeat, UINT flags) {
    if (key == VK_RETURN)
        m_frame.post_selected_text(focused_name());
    else if (key == VK_UP || key == VK_DOWN)
        CSpreadsheetGrid::OnGridKeyDown(key, repeat, flags);
    else if (key == VK_ESCAPE)
        m_frame.cancel(); // the focus is the popup's: without this no key would leave it
}

void Browse_spreadsheet_control::OnGridLButtonDblClk(UINT, POINT point) {
    int column = 0, row = 0;
    if (PointToCell(point, column, row))
        SetFocusCell(column, row);
    m_frame.post_selected_text(focused_name());
}

std::string Browse_spreadsheet_control::focused_name() const {
    // The name lies one column right of the shown text: the third column, which the grid does not show.
    const POINT f = GetFocusCell();
    return GetSpreadsheet() ? GetDisplayText(f.x + 1, f.y) : std::string();
}

Browse_info_frame::Browse_info_frame() : m_grid(std::make_unique<Browse_spreadsheet_control>(*this)) {}

Browse_info_frame::~Browse_info_frame() {
    m_grid.reset();
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Browse_info_frame::create(const RECT& r) {
    controls::register_control_class(window_class, CS_DBLCLKS, COLOR_WINDOW + 1);
    if (!CreateEx(WS_EX_TOOLWINDOW, window_class, window_title, WS_POPUP | WS_BORDER, r.left, r.top,
                  r.right - r.left, r.bottom - r.top, ::GetDesktopWindow(), nullptr))
        return FALSE;
    if (!m_grid->Create(nullptr, "browse info", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_VSCROLL,
                        RECT{0, 0, 594, 194}, this, grid_id))
        return FALSE;
    build_sheet();
    m_grid->SetSpreadsheet(m_sheet.get());
    return TRUE;
}

void Browse_info_frame::build_sheet() {
    m_sheet = new iSpreadsheet(10, 10);
    m_sheet->SetColumnWidth(1, 40);
    m_sheet->SetColumnWidth(2, 535);
    m_sheet->SetDefaultRowHeight(18);
    m_sheet->SetHeadersVisible(false);
    m_sheet->SetFontName("Tahoma");
    m_sheet->SetHScrollVisible(false);
    m_sheet->SetGridLinesVisible(false);
    m_sheet->SetReadOnly(true);
    m_sheet->SetActiveRange(1, 1, 2, 1);
    m_rows = 0;
}

void Browse_info_frame::add_row(const Entry& entry) {
    ++m_rows;
    m_sheet->SetCellValue(0, m_rows - 1, variant(static_cast<long>(entry.icon)));
    m_sheet->AccessCellAttribs(0, m_rows - 1, true)->SetCellKind(iSpreadsheet_attr_data::kind_icon);
    m_sheet->SetCellValue(1, m_rows - 1, variant(entry.name.c_str()));
    m_sheet->SetCellValue(2, m_rows - 1, variant(entry.name.c_str()));
    m_sheet->SetActiveRange(1, 1, 2, std::max(m_rows, 1));
}

bool Browse_info_frame::fill_filtered(const std::string& prefix) {
    if (!m_sheet)
        return false;
    const std::size_t start = prefix.find_first_not_of(" \t\n");
    const std::string wanted = start == std::string::npos ? std::string() : prefix.substr(start);
    // A fresh sheet, so that no row of a longer earlier list stays behind.
    build_sheet();
    for (const Entry& entry : m_entries)
        // Only the letters A to Z fold, as every list of names matches them.
        if (element_matches_prefix(entry.name, wanted))
            add_row(entry);
    m_grid->SetSpreadsheet(m_sheet.get());
    return m_rows > 0;
}

std::string Browse_info_frame::parse_caret_text(const std::string& text, Symbol_info** type_symbol,
                                                Symbol_info** symbol) const {
    namespace lx = vqcore::lex;
    *type_symbol = nullptr;
    *symbol = nullptr;
    if (!m_symbols)
        return {};
    Lex_auto lexer(text);
    // Blanks and comments are passed over; a line end, a string or any other token ends the search.
    int t = lexer.lexem_ex(true);
    while (t == lx::white_space || t == lx::comment)
        t = lexer.lexem_ex(true);
    const auto next = [&] {
        int k = lexer.lexem();
        while (k == lx::white_space || k == lx::comment)
            k = lexer.lexem();
        return k;
    };
    if (t == lx::kw_function || t == lx::kw_sub) {
        if (next() == lx::identifier)
            *symbol = m_symbols->find_routine_nocase(std::string(lexer.lexem_string()));
        return {};
    }
    if (t != lx::kw_method || next() != lx::identifier)
        return {};
    const std::string owner(lexer.lexem_string());
    Symbol_info* type = m_symbols->find_type(owner);
    if (!type)
        return {};
    *type_symbol = type;
    next(); // the separator
    if (next() != lx::identifier)
        return {};
    *symbol = m_symbols->find_routine_nocase(type->get_name() + "::" + std::string(lexer.lexem_string()));
    // The header's end keyword and the two tokens after it.
    int k = next();
    while (k != lx::end_of_text && k != lx::kw_pre)
        k = next();
    next();
    next();
    return text.substr(std::min(lexer.token_end(), text.size()));
}

void Browse_info_frame::activate() {
    if (GetSafeHwnd() == nullptr)
        return;
    ::SetForegroundWindow(m_hWnd);
    ::SetFocus(m_grid->GetSafeHwnd());
    m_grid->SetFocusCell(2, 1);
    m_grid->SelectArea(2, 1, 2, 1);
}

void Browse_info_frame::post_selected_text(const std::string& text) {
    m_posted.push_back(text);
    if (GetSafeHwnd() == nullptr || !::PostMessageA(m_hWnd, deliver_message, 0, 0))
        m_posted.pop_back(); // no window to hand it over from: nothing is told
}

void Browse_info_frame::cancel() {
    // The handler runs while the frame is still shown, so it can tell where the focus was.
    if (m_cancel)
        m_cancel();
    if (GetSafeHwnd() != nullptr)
        ::ShowWindow(m_hWnd, SW_HIDE);
}

bool Browse_info_frame::is_shown() const {
    return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd);
}

LRESULT Browse_info_frame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_WINDOWPOSCHANGED:
        if (m_grid->GetSafeHwnd() != nullptr) {
            const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
            ::SetWindowPos(m_grid->GetSafeHwnd(), nullptr, 0, 0, std::max(pos->cx - 6, 0), std::max(pos->cy - 6, 0),
                           SWP_NOMOVE | SWP_NOZORDER);
        }
        break;
    case deliver_message:
        while (!m_posted.empty()) {
            const std::string text = std::move(m_posted.front());
            m_posted.pop_front();
            if (m_handler)
                m_handler(text);
        }
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
