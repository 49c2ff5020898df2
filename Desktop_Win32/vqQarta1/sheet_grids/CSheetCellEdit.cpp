#include "sheet_grids/CSheetCellEdit.h"

#include "sheet_grids/CSpreadsheetGrid.h"

#include "controls/control_window.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CSpreadsheetEditor.h"

#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

int modifiers_now() {
    return (::GetKeyState(VK_CONTROL) < 0 ? Ascii_editor::mod_ctrl : 0) |
           (::GetKeyState(VK_SHIFT) < 0 ? Ascii_editor::mod_shift : 0) |
           (::GetKeyState(VK_MENU) < 0 ? Ascii_editor::mod_alt : 0);
}

// Runs an operation with a device context of the window, given back afterwards.
template <class Op> void with_window_dc(CSheetCellEdit& edit, Op&& op) {
    if (CDC* dc = edit.CreateDC()) {
        op(dc);
        edit.ReleaseDC(dc);
    }
}

} // namespace

CSheetCellEdit::~CSheetCellEdit() {
    if (GetSafeHwnd() != nullptr) {
        if (m_nTimerId != 0)
            ::KillTimer(m_hWnd, m_nTimerId);
        DestroyWindow();
    }
}

BOOL CSheetCellEdit::Create(const RECT& rect) {
    controls::register_control_class(window_class, CS_DBLCLKS, COLOR_WINDOW + 1);
    if (!CreateEx(0, window_class, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, rect.left, rect.top,
                  rect.right - rect.left, rect.bottom - rect.top, m_grid.GetSafeHwnd(), nullptr))
        return FALSE;
    m_nTimerId = ::SetTimer(m_hWnd, caret_timer, caret_period, nullptr);
    return TRUE;
}

void CSheetCellEdit::SetEditor(CEditViewer* viewer, CSpreadsheetEditor* editor) {
    CTextEditMsgInterface::SetEditor(viewer);
    m_pCellEditor = editor;
}

void CSheetCellEdit::MoveBy(int dy) {
    if (GetSafeHwnd() == nullptr || dy == 0)
        return;
    RECT r{};
    ::GetWindowRect(m_hWnd, &r);
    POINT origin{r.left, r.top};
    ::ScreenToClient(m_grid.GetSafeHwnd(), &origin);
    ::MoveWindow(m_hWnd, origin.x, origin.y + dy, r.right - r.left, r.bottom - r.top, TRUE);
}

void CSheetCellEdit::Invalidate(bool erase) {
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, erase ? TRUE : FALSE);
}

bool CSheetCellEdit::HandleKey(UINT key, UINT repeat, UINT flags) {
    if (m_pViewer == nullptr)
        return false;
    const int mods = modifiers_now();
    if (key == VK_ESCAPE) {
        m_grid.EndCellEdit(CSpreadsheetGrid::end_cancel);
        return true;
    }
    const bool single_line = m_pEditor == nullptr || m_pEditor->is_single_line();
    if (key == VK_RETURN && (single_line || mods == Ascii_editor::mod_ctrl)) {
        // The scripts hear of the key first; they may end the edit themselves.
        bool consumed = false;
        with_window_dc(*this, [&](CDC* dc) {
            consumed = m_pCellEditor && m_pCellEditor->pre_translate_key(dc, key, repeat, flags, mods);
        });
        if (!consumed && m_grid.IsEditing()) {
            CSpreadsheetGrid& grid = m_grid;
            const int column = m_column, row = m_row;
            grid.EndCellEdit(CSpreadsheetGrid::end_write);
            grid.SetFocusCell(column, row + 1);
        }
        return true;
    }
    with_window_dc(*this, [&](CDC* dc) { m_pViewer->OnKeyDown(dc, key, repeat, flags, mods); });
    return true;
}

void CSheetCellEdit::HandleChar(UINT ch, UINT repeat, UINT flags) {
    if (m_pViewer == nullptr || ch == 127 || ch == '\r' || ch == 27 || !m_grid.IsEditing())
        return;
    with_window_dc(*this, [&](CDC* dc) {
        if (m_pCellEditor != nullptr)
            m_pCellEditor->on_char_reported(dc, ch, repeat, flags);
        m_pViewer->OnChar(dc, ch, repeat, flags, modifiers_now());
    });
}

LRESULT CSheetCellEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const UINT lo = static_cast<UINT>(wParam);
    switch (message) {
    case WM_PAINT:
        return paint_viewer(m_pViewer);
    case WM_ERASEBKGND:
        return 1;
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
        HandleKey(lo, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CHAR:
        HandleChar(lo, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_LBUTTONDOWN:
        ::SetFocus(m_hWnd);
        CTextEditMsgInterface::OnLButtonDown(lo, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        CTextEditMsgInterface::OnLButtonDblClk(lo, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        CTextEditMsgInterface::OnLButtonUp(lo, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        if (lo & MK_LBUTTON)
            CTextEditMsgInterface::OnMouseMove(lo, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_TIMER:
        if (wParam == m_nTimerId && m_nTimerId != 0) {
            CTextEditMsgInterface::OnTimer(wParam);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (m_pEditor != nullptr)
            with_window_dc(*this, [&](CDC* dc) { m_pEditor->on_set_focus(dc, reinterpret_cast<HWND>(wParam)); });
        return 0;
    case WM_KILLFOCUS:
        if (m_pEditor != nullptr)
            with_window_dc(*this,
                           [&](CDC* dc) { m_pEditor->on_kill_focus(dc, reinterpret_cast<HWND>(wParam)); });
        return 0;
    default:
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
