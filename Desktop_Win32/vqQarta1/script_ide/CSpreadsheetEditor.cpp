#include "script_ide/CSpreadsheetEditor.h"

#include "script_ide/CEditViewer.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include <algorithm>

bool CSpreadsheetEditor::is_live() const {
    return m_bActive && m_pGrid && ::IsWindow(m_pGrid->grid_window());
}

int CSpreadsheetEditor::page_lines(CDC* dc) const {
    RECT rc{};
    ::GetClientRect(m_pGrid->grid_window(), &rc);
    return m_pViewer ? std::max(m_pViewer->GetPageLines(dc, rc), 1) : 1;
}

void CSpreadsheetEditor::keep_caret_visible(CDC* dc) {
    HWND cell = m_pGrid->cell_edit_window();
    if (!m_pViewer || !::IsWindow(cell))
        return;
    RECT edit{}, grid{};
    ::GetWindowRect(cell, &edit);
    ::GetWindowRect(m_pGrid->grid_window(), &grid);
    const int pitch = std::max(m_pViewer->GetLineHeight(dc) + m_pViewer->GetLineSpacing(), 1);
    const int y = m_caret.y - m_pViewer->GetFirstVisibleLine() * pitch + edit.top;
    int d = 0;
    if (y < grid.top) {
        d = grid.top - y;
        m_pGrid->ScrollGridUp(d);
        m_pGrid->MoveCellEditBy(d);
    } else if (y > grid.bottom) {
        d = y - grid.bottom + pitch;
        m_pGrid->ScrollGridDown(d);
        m_pGrid->MoveCellEditBy(-d);
    }
    if (d != 0)
        ::InvalidateRect(m_pGrid->grid_window(), nullptr, TRUE);
}

void CSpreadsheetEditor::edit_reported(CDC* dc, Scroll scroll, const std::function<void()>& op) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    const int first = m_pViewer ? m_pViewer->GetFirstVisibleLine() : 0;
    const int last = m_pViewer ? m_pViewer->GetLastVisibleLine() : 0;
    const int before = get_line_count(dc);
    const unsigned reports = m_nReports;
    op();
    // A key whose own command reported is not reported again.
    if (m_nReports != reports)
        return;
    const int after = get_line_count(dc);
    // The grid may have ended the edit meanwhile: every call into it is for a live editor only.
    if (after == before || !is_live())
        return;
    ++m_nReports;
    if (!m_pGrid->ResizeEditRow(first, before, after) || !m_pViewer)
        return;
    const int new_first = m_pViewer->GetFirstVisibleLine(), new_last = m_pViewer->GetLastVisibleLine();
    if (!is_live())
        return;
    if (scroll == Scroll::last_line && new_last != last)
        m_pGrid->RepositionCellEditor(dc, new_last - last, after);
    else if ((scroll == Scroll::first_line || (scroll == Scroll::first_line_if_grew && after > before)) &&
             new_first != first)
        m_pGrid->RepositionCellEditor(dc, new_first - first, after);
}

template <class Op> void CSpreadsheetEditor::move_reported(CDC* dc, Op&& op) {
    const int first = m_pViewer ? m_pViewer->GetFirstVisibleLine() : 0;
    op();
    if (m_pViewer && is_live() && m_pViewer->GetFirstVisibleLine() != first)
        m_pGrid->RepositionCellEditor(dc, m_pViewer->GetFirstVisibleLine() - first, -1);
}

bool CSpreadsheetEditor::pre_translate_key(CDC*, UINT key, UINT, UINT, int) {
    if (!is_live() || key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU)
        return false;
    if (!m_pGrid->has_spreadsheet())
        return true;
    const int modifiers = (::GetKeyState(VK_SHIFT) < 0 ? 4 : 0) | (::GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
                          (::GetKeyState(VK_MENU) < 0 ? 1 : 0);
    int caret = m_caret.position;
    const vq_string text = get_text(&caret);
    bool consumed = false;
    {
        // The text reaches the scripts as the value of "UserInput", bound only while they run.
        Qarta_vm_commander scope(GetInterpreter() ? GetInterpreter()->machine()
                                                  : kernel::script::Script_machine::current());
        if (kernel::script::Value* input = scope.get_variable_ptr("UserInput"))
            *input = kernel::script::Value::from_text(text.str());
        consumed =
            m_pGrid->OnEditKeyDown(m_pGrid->edit_column(), m_pGrid->edit_row(), caret, key, modifiers) != 0;
    }
    if (!is_live())
        return consumed;
    const int pending = m_pGrid->pending_operation();
    if (pending != 0 && !m_pGrid->IsEditKind(1)) {
        m_pGrid->RunPendingOperation();
    } else if (consumed && (pending == 6 || pending == 7)) {
        m_pGrid->SetWriteBack(false);
        m_pGrid->EndCellEdit(1);
    }
    return consumed;
}

void CSpreadsheetEditor::caret_up(CDC* dc, int count, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    if (modifiers == 0 && m_caret.display_line - count < 0) {
        const POINT p = caret_point(dc);
        if (m_pGrid->EditorLeavesUp(count - m_caret.display_line, p.x, p.y, false))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::caret_up(dc, count, modifiers); });
}

void CSpreadsheetEditor::caret_down(CDC* dc, int count, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    if (modifiers == 0) {
        const int amount = m_caret.display_line + count - get_line_count(dc) + 1;
        const POINT p = caret_point(dc);
        if (amount >= 1 && m_pGrid->EditorLeavesDown(amount, p.x, p.y, false))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::caret_down(dc, count, modifiers); });
}

void CSpreadsheetEditor::page_up(CDC* dc, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    const int page = page_lines(dc);
    if (modifiers == 0 && m_caret.display_line - page < 0) {
        const POINT p = caret_point(dc);
        if (m_pGrid->EditorLeavesUp(page - m_caret.display_line, p.x, p.y, true))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::page_up(dc, modifiers); });
}

void CSpreadsheetEditor::page_down(CDC* dc, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    if (modifiers == 0) {
        const int amount = m_caret.display_line + page_lines(dc) - get_line_count(dc) + 1;
        const POINT p = caret_point(dc);
        if (amount >= 1 && m_pGrid->EditorLeavesDown(amount, p.x, p.y, true))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::page_down(dc, modifiers); });
}

void CSpreadsheetEditor::caret_right(CDC* dc, int count, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    if (modifiers == 0) {
        const int amount = m_caret.position + count - m_text.get_length(true) + 1;
        if (amount > 0 && m_pGrid->EditorLeavesRight(amount))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::caret_right(dc, count, modifiers); });
}

void CSpreadsheetEditor::caret_left(CDC* dc, int count, int modifiers) {
    if (!is_live())
        return;
    keep_caret_visible(dc);
    if (modifiers == 0 && m_caret.position - count < 0 && m_pGrid->EditorLeavesLeft(count - m_caret.position))
        return;
    move_reported(dc, [&] { CBasicEditor::caret_left(dc, count, modifiers); });
}

void CSpreadsheetEditor::caret_home(CDC* dc, int modifiers) {
    if (is_live())
        move_reported(dc, [&] { CBasicEditor::caret_home(dc, modifiers); });
}

void CSpreadsheetEditor::caret_end(CDC* dc, int modifiers) {
    if (is_live())
        move_reported(dc, [&] { CBasicEditor::caret_end(dc, modifiers); });
}

void CSpreadsheetEditor::select_all(CDC* dc) {
    if (is_live())
        move_reported(dc, [&] { CBasicEditor::select_all(dc); });
}

void CSpreadsheetEditor::show_token_list(CDC* dc) {
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::show_token_list(dc); });
}

bool CSpreadsheetEditor::can_edit() {
    if (!is_live() || !m_pGrid->has_spreadsheet())
        return true;
    return m_pGrid->OnStartEdit(m_pGrid->edit_column(), m_pGrid->edit_row());
}

void CSpreadsheetEditor::on_char_reported(CDC* dc, UINT ch, UINT repeat, UINT flags) {
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::on_char(dc, ch, repeat, flags); });
}

void CSpreadsheetEditor::on_key_down_reported(CDC* dc, UINT key, UINT repeat, UINT flags) {
    edit_reported(dc, Scroll::first_line, [&] { CBasicEditor::on_key_down(dc, key, repeat, flags); });
}
