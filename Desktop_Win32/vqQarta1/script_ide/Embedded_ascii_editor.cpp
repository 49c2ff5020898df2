#include "script_ide/Embedded_ascii_editor.h"

#include "script_ide/Ascii_editor_tool.h"
#include "script_ide/CEditViewer.h"

#include <algorithm>

namespace {

Embedded_editor_viewer* embedded_viewer(CEditViewer* viewer) {
    return dynamic_cast<Embedded_editor_viewer*>(viewer);
}

// Moves the viewer's frame to its client rectangle shifted by (dx, dy), keeping the old frame.
void shift_frame(Embedded_editor_viewer* v, int dx, int dy) {
    if (!v)
        return;
    RECT rc{};
    v->GetClientRect(&rc);
    v->frame_changed = true;
    v->previous_frame = v->frame;
    v->frame = RECT{rc.left + dx, rc.top + dy, rc.right + dx, rc.bottom + dy};
}

} // namespace

// --- the cell

void Embedded_ascii_editor::set_cell_rect(const RECT& rc) {
    if (Embedded_editor_viewer* v = embedded_viewer(m_pViewer)) {
        v->previous_frame = v->frame;
        v->frame = rc;
    }
    m_nCellWidth = rc.right - rc.left;
}

void Embedded_ascii_editor::shift_cell_rect_x(int dx) {
    shift_frame(embedded_viewer(m_pViewer), dx, 0);
}

void Embedded_ascii_editor::shift_cell_rect_y(int dy) {
    shift_frame(embedded_viewer(m_pViewer), 0, dy);
}

bool Embedded_ascii_editor::is_cell_rect_changed() const {
    const Embedded_editor_viewer* v = embedded_viewer(m_pViewer);
    return v && v->frame_changed;
}

// --- starting and reverting

void Embedded_ascii_editor::start_editing(const vq_string& text, bool select, int x, int y, int position) {
    load_text(text, Editor_commit_context{}, vq_string(), vq_string(), true, true, false);
    m_nBorderRun = 0;
    if (!observer)
        return;
    const int length = m_text.get_length(true);
    const int last = std::max(length - 1, 0);
    if (!m_caret.keep_selection) {
        if (length <= 1) {
            m_caret.anchor = 0;
            m_caret.position = 0;
        } else {
            switch (m_nStartMode) {
            case start_at_beginning:
                m_caret.position = 0;
                m_caret.anchor = select ? last : 0;
                break;
            case start_at_end:
                m_caret.position = last;
                m_caret.anchor = select ? 0 : last;
                break;
            case start_at_char:
                // The position counts CR LF line breaks; past the end means the end.
                m_caret.position = position < 0 ? 0 : std::min(position_from_crlf_offset(position), last);
                break;
            default:
                break;
            }
        }
        m_caret.anchor = std::clamp(m_caret.anchor, -1, last);
    }
    if (m_nStartMode == start_at_point && !m_caret.keep_selection)
        place_caret_at_point(nullptr, POINT{x, y}, 0, 0);
    if (!m_pViewer)
        return;
    CDC* dc = m_pViewer->GetDC();
    RECT rc{};
    m_pViewer->GetClientRect(&rc);
    m_pViewer->UpdateVisibleLines(rc);
    recalc_caret_position(dc);
    const int page = std::max(m_pViewer->GetPageLines(dc, rc), 1);
    const bool place = x != -1 || y != -1;
    switch (m_nStartMode) {
    case start_at_beginning:
        show_line(0, false, true, -1, 0, nullptr);
        break;
    case start_at_end:
        m_pViewer->EnsureCaretVisible(dc);
        show_line(std::max(m_pViewer->GetLastVisibleLine() + 1 - page, 0), false, true, -1, 0, nullptr);
        break;
    case start_at_point:
        if (!place)
            show_line(std::max(m_caret.display_line - page + 1, 0), false, true, -1, 0, nullptr);
        break;
    default:
        break;
    }
    // Placing by a point or a character position goes by the viewer's line height: measured here.
    if (place || m_nStartMode == start_at_char)
        m_pViewer->GetLineHeight(dc);
    if (place) {
        const bool end = m_nStartMode == start_at_end;
        const POINT at{x != -1 ? x : (end ? rc.right : rc.left), y != -1 ? y : (end ? rc.bottom : rc.top)};
        place_caret_at_point(dc, at, 0x10000, 0);
    }
    m_pViewer->ReleaseDC(dc);
}

void Embedded_ascii_editor::revert_to_initial() {
    m_bModified = false;
    if (get_modified_editor() == this)
        register_modified_editor(nullptr);
    start_editing(m_strInitialText, false, -1, -1, -1);
}

void Embedded_ascii_editor::load_as_modified(const vq_string& text) {
    m_bModified = false;
    start_editing(text, false, -1, -1, -1);
    set_modified();
}

// --- reports

int Embedded_ascii_editor::first_visible() const {
    return m_pViewer ? m_pViewer->GetFirstVisibleLine() : 0;
}

int Embedded_ascii_editor::last_visible() const {
    return m_pViewer ? m_pViewer->GetLastVisibleLine() : 0;
}

void Embedded_ascii_editor::edit_reported(CDC* dc, Scroll scroll, const std::function<void()>& op) {
    if (!observer) {
        op();
        return;
    }
    const int first = first_visible(), last = last_visible();
    const int before = get_line_count(dc);
    op();
    const int after = get_line_count(dc);
    if (after == before)
        return;
    ++m_nReports;
    if (!observer->line_count_changed(first, before, after))
        return;
    const bool grew = after > before;
    if (scroll == Scroll::last_line && last_visible() != last) {
        ++m_nReports;
        observer->view_scrolled(dc, last_visible() - last, after);
    } else if ((scroll == Scroll::first_line || (scroll == Scroll::first_line_if_grew && grew)) &&
               first_visible() != first) {
        ++m_nReports;
        observer->view_scrolled(dc, first_visible() - first, after);
    }
}

template <class Op> void Embedded_ascii_editor::move_reported(CDC* dc, Op&& op) {
    const int first = first_visible();
    op();
    if (observer && first_visible() != first) {
        ++m_nReports;
        observer->view_scrolled(dc, first_visible() - first, -1);
    }
}

void Embedded_ascii_editor::caret_up(CDC* dc, int count, int modifiers) {
    if (observer && modifiers == 0 && m_caret.display_line - count < 0) {
        const POINT p = caret_point(dc);
        if (observer->caret_above_text(count - m_caret.display_line, p.x, p.y, 0))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::caret_up(dc, count, modifiers); });
}

void Embedded_ascii_editor::caret_down(CDC* dc, int count, int modifiers) {
    if (observer && modifiers == 0) {
        const int amount = m_caret.display_line + count - get_line_count(dc) + 1;
        const POINT p = caret_point(dc);
        if (amount >= 1 && observer->caret_below_text(amount, p.x, p.y, 0))
            return;
    }
    move_reported(dc, [&] { CBasicEditor::caret_down(dc, count, modifiers); });
}

int Embedded_ascii_editor::border_run(bool at_end) const {
    if (m_nBorderRunAt != m_caret.position)
        return 0;
    return at_end ? std::max(m_nBorderRun, 0) : std::max(-m_nBorderRun, 0);
}

void Embedded_ascii_editor::caret_right(CDC* dc, int count, int modifiers) {
    // The caret's last place is before the final break, where the text has one.
    const int last = m_text.get_length(false);
    if (observer && modifiers == 0) {
        const int past = m_caret.position + count - last;
        if (past > 0) {
            const int amount = past + border_run(true);
            m_nBorderRun = amount;
            m_nBorderRunAt = m_caret.position;
            if (observer->caret_after_line(amount))
                return;
        }
    }
    const int from = m_caret.position;
    move_reported(dc, [&] { CBasicEditor::caret_right(dc, count, modifiers); });
    if (modifiers != 0)
        m_nBorderRun = 0;
    else if (from != m_caret.position && m_caret.position >= last) {
        m_nBorderRun = 1;
        m_nBorderRunAt = m_caret.position;
    }
}

void Embedded_ascii_editor::caret_left(CDC* dc, int count, int modifiers) {
    if (observer && modifiers == 0 && m_caret.position - count < 0) {
        const int amount = count - m_caret.position + border_run(false);
        m_nBorderRun = -amount;
        m_nBorderRunAt = m_caret.position;
        if (observer->caret_before_line(amount))
            return;
    }
    const int from = m_caret.position;
    move_reported(dc, [&] { CBasicEditor::caret_left(dc, count, modifiers); });
    if (modifiers != 0)
        m_nBorderRun = 0;
    else if (from != m_caret.position && m_caret.position == 0) {
        m_nBorderRun = -1;
        m_nBorderRunAt = 0;
    }
}

void Embedded_ascii_editor::set_caret_position(int pos) {
    m_nBorderRun = 0;
    Reporting_editor::set_caret_position(pos);
}

void Embedded_ascii_editor::on_left_button_down(CDC* dc, UINT flags, int x, int y) {
    m_nBorderRun = 0;
    Reporting_editor::on_left_button_down(dc, flags, x, y);
}

void Embedded_ascii_editor::caret_home(CDC* dc, int modifiers) {
    move_reported(dc, [&] { CBasicEditor::caret_home(dc, modifiers); });
}

void Embedded_ascii_editor::caret_end(CDC* dc, int modifiers) {
    move_reported(dc, [&] { CBasicEditor::caret_end(dc, modifiers); });
}

void Embedded_ascii_editor::select_all(CDC* dc) {
    move_reported(dc, [&] { CBasicEditor::select_all(dc); });
}

void Embedded_ascii_editor::on_char(CDC* dc, UINT ch, UINT repeat, UINT flags) {
    m_nBorderRun = 0;
    edit_reported(dc, Scroll::last_line, [&] { CBasicEditor::on_char(dc, ch, repeat, flags); });
}

void Embedded_ascii_editor::on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags) {
    // Only Left and Right presses in a row make a run at a border.
    if (key != VK_LEFT && key != VK_RIGHT)
        m_nBorderRun = 0;
    if (observer && observer->filter_key(key, repeat, flags))
        return;
    // The key's own command reports what it did; a key whose command did not is reported here.
    const unsigned reports = m_nReports;
    const int first = first_visible();
    const int before = get_line_count(dc);
    CBasicEditor::on_key_down(dc, key, repeat, flags);
    if (!observer || m_nReports != reports)
        return;
    const int after = get_line_count(dc);
    if (after != before && observer->line_count_changed(first, before, after) && first_visible() != first)
        observer->view_scrolled(dc, first_visible() - first, after);
}

void Embedded_ascii_editor::start_find_unhosted(CDC* dc) {
    if (!observer)
        start_find(dc, vq_string());
}
