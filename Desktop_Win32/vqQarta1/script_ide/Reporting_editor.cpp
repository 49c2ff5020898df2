#include "script_ide/Reporting_editor.h"

#include "script_ide/CEditViewer.h"

void Reporting_editor::delete_forward(CDC* dc, int count, int modifiers) {
    edit_reported(dc, Scroll::none, [&] { CBasicEditor::delete_forward(dc, count, modifiers); });
}

void Reporting_editor::delete_backward(CDC* dc, int modifiers) {
    edit_reported(dc, Scroll::none, [&] { CBasicEditor::delete_backward(dc, modifiers); });
}

void Reporting_editor::insert_line_break(CDC* dc, int modifiers) {
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::insert_line_break(dc, modifiers); });
}

void Reporting_editor::insert_tab(CDC* dc, int modifiers) {
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::insert_tab(dc, modifiers); });
}

void Reporting_editor::paste(CDC* dc) {
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::paste(dc); });
}

void Reporting_editor::cut(CDC* dc) {
    edit_reported(dc, Scroll::none, [&] { CBasicEditor::cut(dc); });
}

void Reporting_editor::undo(CDC* dc) {
    edit_reported(dc, Scroll::first_line_if_grew, [&] { CBasicEditor::undo(dc); });
}

void Reporting_editor::redo(CDC* dc) {
    edit_reported(dc, Scroll::first_line_if_grew, [&] { CBasicEditor::redo(dc); });
}

void Reporting_editor::browse_symbol_reported(CDC* dc) {
    edit_reported(dc, Scroll::last_line, [&] { browse_symbol(dc, 0); });
}

POINT Reporting_editor::caret_point(CDC* dc) const {
    POINT p{m_caret.x, m_caret.y};
    if (m_pViewer) {
        const RECT margins = m_pViewer->MarginsInPixels(dc);
        p.x += margins.left;
        p.y += margins.top;
    }
    return p;
}
