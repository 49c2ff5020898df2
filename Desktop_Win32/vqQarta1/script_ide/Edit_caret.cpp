#include "script_ide/Edit_caret.h"

#include "script_ide/Ascii_editor.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/etBuffer.h"

#include <algorithm>

// --- Editor_line_iterator

Editor_line_iterator::Editor_line_iterator(Ascii_editor* editor, bool want_display_mode) : m_pEditor(editor) {
    m_bDisplay = want_display_mode && editor && editor->get_viewer() &&
                 editor->get_viewer()->GetWrapLines() && !editor->is_single_line();
}

const std::vector<int>* Editor_line_iterator::segments_of(int line) const {
    if (!m_bDisplay)
        return nullptr;
    const auto& wrap = m_pEditor->get_wrap_map();
    auto it = wrap.find(line);
    return it == wrap.end() ? nullptr : &it->second;
}

void Editor_line_iterator::enter(SEditTextPart* line, int index, int segment) {
    m_pLine = line;
    m_nLine = index;
    m_pSegments = line ? segments_of(index) : nullptr;
    const int count = m_pSegments ? static_cast<int>(m_pSegments->size()) : 1;
    m_nSegment = segment < 0 ? count - 1 : std::min(segment, count - 1);
}

int Editor_line_iterator::get_line_count() const {
    if (!m_pEditor)
        return 0;
    return m_bDisplay ? m_pEditor->get_display_line_count() : m_pEditor->get_text_buffer().get_line_count();
}

const char* Editor_line_iterator::current_text(const char** end) const {
    if (end)
        *end = nullptr;
    if (!m_pLine)
        return nullptr;
    if (!m_pSegments)
        return m_pLine->text;
    const auto k = static_cast<std::size_t>(m_nSegment);
    if (end && k + 1 < m_pSegments->size())
        *end = m_pLine->text + std::min((*m_pSegments)[k + 1], m_pLine->length);
    return m_pLine->text + std::min((*m_pSegments)[k], m_pLine->length);
}

bool Editor_line_iterator::is_last_segment() const {
    return !m_pSegments || m_nSegment + 1 >= static_cast<int>(m_pSegments->size());
}

int Editor_line_iterator::current_length(bool with_break) const {
    if (!m_pLine)
        return 0;
    if (!m_pSegments)
        return m_pLine->size(with_break);
    const auto k = static_cast<std::size_t>(m_nSegment);
    const int start = std::min((*m_pSegments)[k], m_pLine->length);
    if (k + 1 < m_pSegments->size())
        return std::min((*m_pSegments)[k + 1], m_pLine->length) - start;
    return m_pLine->length - start + (with_break && m_pLine->has_break() ? 1 : 0);
}

int Editor_line_iterator::current_flags() const {
    return m_pLine ? m_pLine->flags : 0;
}

int Editor_line_iterator::current_position() const {
    if (!m_pLine)
        return 0;
    int start = m_pEditor->get_text_buffer().line_start(m_pLine);
    if (m_pSegments)
        start += std::min((*m_pSegments)[static_cast<std::size_t>(m_nSegment)], m_pLine->length);
    return start;
}

const char* Editor_line_iterator::first(const char** end) {
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    enter(b.get_first(), 0, 0);
    return current_text(end);
}

const char* Editor_line_iterator::last(const char** end) {
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    enter(b.get_last(), b.get_line_count() - 1, -1);
    return current_text(end);
}

const char* Editor_line_iterator::at_position(int pos, int* offset, const char** end) {
    int o = 0, index = 0;
    SEditTextPart* line = m_pEditor->get_text_buffer().find_part(pos, &o, &index);
    enter(line, index, 0);
    if (line && m_pSegments) {
        int k = 0;
        while (k + 1 < static_cast<int>(m_pSegments->size()) &&
               (*m_pSegments)[static_cast<std::size_t>(k + 1)] <= o)
            ++k;
        m_nSegment = k;
        o -= (*m_pSegments)[static_cast<std::size_t>(k)];
    }
    if (offset)
        *offset = o;
    return current_text(end);
}

const char* Editor_line_iterator::at_caret(int* offset, const char** end) {
    return at_position(m_pEditor->get_caret().position, offset, end);
}

bool Editor_line_iterator::locate_display_line(int n, int* line, int* segments, int* segment_flag) const {
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    if (n < 0 || b.is_empty())
        return false;
    if (!m_bDisplay) {
        *line = n;
        *segments = 1;
        *segment_flag = 0;
        return true;
    }
    // Only wrapped lines add display lines: walk the map's entries in line order.
    int extra = 0;
    for (const auto& [k, segs] : m_pEditor->get_wrap_map()) {
        const int s = static_cast<int>(segs.size());
        if (k + extra > n)
            break;
        if (n < k + extra + s) {
            // Later segments count back from the display line after the text line's last one.
            *line = k;
            *segments = s;
            *segment_flag = n == k + extra ? 0 : n - (k + extra + s);
            return true;
        }
        extra += s - 1;
    }
    *line = n - extra;
    *segments = 1;
    *segment_flag = 0;
    return true;
}

const char* Editor_line_iterator::at_display_line(int n, const char** end) {
    if (end)
        *end = nullptr;
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    if (n < 0 || b.is_empty()) {
        m_pLine = nullptr;
        return nullptr;
    }
    int line = 0, segs = 1, flag = 0;
    locate_display_line(n, &line, &segs, &flag);
    if (m_bDisplay && line >= b.get_line_count()) {
        m_pLine = nullptr;
        return nullptr;
    }
    line = std::min(line, b.get_line_count() - 1);
    enter(b.get_part(line), line, flag == 0 ? 0 : segs + flag);
    return current_text(end);
}

const char* Editor_line_iterator::next(const char** end) {
    if (!m_pLine)
        return nullptr;
    if (!is_last_segment()) {
        ++m_nSegment;
        return current_text(end);
    }
    enter(m_pLine->next, m_nLine + 1, 0);
    return current_text(end);
}

const char* Editor_line_iterator::previous(const char** end) {
    if (!m_pLine)
        return nullptr;
    if (m_nSegment > 0) {
        --m_nSegment;
        return current_text(end);
    }
    enter(m_pLine->previous, m_nLine - 1, -1);
    return current_text(end);
}

int Editor_line_iterator::line_of_position(int pos) const {
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    if (pos < 0 || pos >= b.get_length(true))
        return -1;
    int index = 0;
    b.find_part(pos, nullptr, &index);
    return index;
}

int Editor_line_iterator::display_line_of_position(int pos) const {
    const Edit_text_buffer& b = m_pEditor->get_text_buffer();
    if (pos < 0 || pos >= b.get_length(true))
        return -1;
    int o = 0, index = 0;
    b.find_part(pos, &o, &index);
    if (!m_bDisplay)
        return index;
    int extra = 0;
    for (const auto& [k, segs] : m_pEditor->get_wrap_map()) {
        if (k >= index)
            break;
        extra += static_cast<int>(segs.size()) - 1;
    }
    return index + extra + segment_of_offset(index, o);
}

int Editor_line_iterator::display_line_count_of(int line) const {
    if (line < 0 || line >= m_pEditor->get_text_buffer().get_line_count())
        return 0;
    const std::vector<int>* s = segments_of(line);
    return s ? static_cast<int>(s->size()) : 1;
}

int Editor_line_iterator::segment_of_offset(int line, int offset) const {
    if (line < 0 || line >= m_pEditor->get_text_buffer().get_line_count())
        return -1;
    const std::vector<int>* s = segments_of(line);
    if (!s)
        return 0;
    int k = 0;
    while (k + 1 < static_cast<int>(s->size()) && (*s)[static_cast<std::size_t>(k + 1)] <= offset)
        ++k;
    return k;
}

// --- Edit_caret

namespace {
bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The caller's walker, or one of its own for the editor.
class Walker {
public:
    Walker(Ascii_editor* editor, Editor_line_iterator* given)
        : m_own(editor, true), m_it(given ? *given : m_own) {}
    Editor_line_iterator* operator->() { return &m_it; }
    Editor_line_iterator& operator*() { return m_it; }

private:
    Editor_line_iterator m_own;
    Editor_line_iterator& m_it;
};
} // namespace

int Edit_caret::char_start(int pos) const {
    int o = 0;
    SEditTextPart* line = m_pBuffer->find_part(pos, &o, nullptr);
    if (!line)
        return pos;
    int back = 0;
    while (o - back > 0 && o - back < line->length && back < 3 && is_continuation(line->text[o - back]))
        ++back;
    return pos - back;
}

int Edit_caret::char_step(int pos, bool forward) const {
    int o = 0;
    SEditTextPart* line = m_pBuffer->find_part(pos, &o, nullptr);
    if (!line)
        return 1;
    int n = 1;
    if (forward) {
        while (o + n < line->length && n < 4 && is_continuation(line->text[o + n]))
            ++n;
    } else {
        if (o == 0)
            return 1; // the line break before the line
        while (o - n > 0 && n < 4 && is_continuation(line->text[o - n]))
            ++n;
    }
    return n;
}

void Edit_caret::reset() {
    position = column = x = y = display_line = 0;
    anchor = -1;
    after_character = false;
}

void Edit_caret::validate() {
    if (position < 0 || position > m_pBuffer->get_length(true) || m_pBuffer->get_length(true) <= 1)
        reset();
    after_character = false;
}

void Edit_caret::assign_position(int pos) {
    if (!keep_selection)
        position = std::clamp(pos, 0, std::max(m_pBuffer->get_length(true) - 1, 0));
}

void Edit_caret::assign_anchor(int pos) {
    if (!keep_selection)
        anchor = pos;
    anchor = std::max(anchor, -1);
    anchor = std::min(anchor, m_pBuffer->get_length(true) - 1);
}

int Edit_caret::line_of(int pos, Editor_line_iterator* walker) const {
    if (walker)
        return walker->line_of_position(pos);
    int index = 0;
    m_pBuffer->find_part(pos, nullptr, &index);
    return index;
}

int Edit_caret::caret_column(Editor_line_iterator* walker) const {
    if (!m_pEditor)
        return 0;
    Walker it(m_pEditor, walker);
    int o = 0;
    return it->at_position(position, &o) ? o : 0;
}

const char* Edit_caret::char_at(int pos, bool line_start, Editor_line_iterator* walker) const {
    if (!m_pEditor || pos < 0)
        return nullptr;
    Walker it(m_pEditor, walker);
    int o = 0;
    const char* text = it->at_position(pos, &o);
    return text && !line_start ? text + o : text;
}

const char* Edit_caret::caret_char(Editor_line_iterator* walker) const {
    return char_at(position, false, walker);
}

const char* Edit_caret::selection_start_char(Editor_line_iterator* walker) const {
    return anchor == -1 ? nullptr : char_at(std::min(position, anchor), false, walker);
}

const char* Edit_caret::selection_end_char(Editor_line_iterator* walker) const {
    return anchor == -1 ? nullptr : char_at(std::max(position, anchor), false, walker);
}

const char* Edit_caret::caret_line_text(Editor_line_iterator* walker) const {
    return char_at(position, true, walker);
}

short Edit_caret::position_kind(int pos, Editor_line_iterator* walker) const {
    if (!m_pEditor || pos < 0 || pos >= m_pBuffer->get_length(true))
        return 0;
    Walker it(m_pEditor, walker);
    int o = 0;
    if (!it->at_position(pos, &o))
        return 0;
    if (o == 0)
        return 2;
    return o == it->current_length(true) - 1 ? 4 : 3;
}

void Edit_caret::anchor_rule(int flags) {
    if (!(flags & 2))
        anchor = -1;
    else if (anchor == -1)
        anchor = position;
}

void Edit_caret::tell_viewer() {
    if (m_pEditor)
        m_pEditor->notify_viewer(position, anchor, display_line, x, y);
}

void Edit_caret::caret_changed(CDC* dc, Editor_line_iterator* walker) {
    update_display_line(dc, walker, after_character);
    if (m_pViewer)
        m_pViewer->DrawCaret(dc, 1);
    tell_viewer();
}

void Edit_caret::move_right(CDC* dc, int n, int flags, Editor_line_iterator* walker) {
    after_character = false;
    anchor_rule(flags);
    const int len = m_pBuffer->get_length(true);
    if (position >= len - 1)
        return;
    position = std::min(position + std::max(n, 0), std::max(len - 1, 0));
    update_column(walker);
    caret_changed(dc, walker);
}

void Edit_caret::move_left(CDC* dc, int n, int flags, Editor_line_iterator* walker) {
    after_character = false;
    anchor_rule(flags);
    if (position <= 0)
        return;
    position = std::max(position - std::max(n, 0), 0);
    update_column(walker);
    caret_changed(dc, walker);
}

void Edit_caret::move_up(CDC* dc, int count, int flags, bool redraw_each_step, Editor_line_iterator* walker) {
    move_lines(dc, count, flags, redraw_each_step, false, walker);
}

void Edit_caret::move_down(CDC* dc, int count, int flags, bool redraw_each_step,
                           Editor_line_iterator* walker) {
    move_lines(dc, count, flags, redraw_each_step, true, walker);
}

// Display line by display line, keeping the caret's column where the line is long enough.
void Edit_caret::move_lines(CDC* dc, int count, int flags, bool redraw_each_step, bool down,
                            Editor_line_iterator* walker) {
    after_character = false;
    anchor_rule(flags);
    if (!m_pEditor)
        return;
    Walker it(m_pEditor, walker);
    for (int i = 0; i < count; ++i) {
        int o = 0;
        if (!it->at_position(position, &o) || !(down ? it->next() : it->previous()))
            break;
        const int len = it->current_length(true);
        // The last display line of the text may hold no line break: its end is a valid place too.
        const int room = it->is_last_segment() && !(it->current_flags() & 2) ? len : std::max(len - 1, 0);
        position = char_start(std::min(it->current_position() + std::min(column, room),
                                       std::max(m_pBuffer->get_length(true) - 1, 0)));
        update_display_line(dc, &*it, false);
        if (redraw_each_step && m_pViewer)
            m_pViewer->DrawCaret(dc, 1);
    }
    caret_changed(dc, &*it);
}

int Edit_caret::page_lines(CDC* dc) const {
    int page = 1;
    if (m_pViewer) {
        RECT rc{};
        m_pViewer->GetClientRect(&rc);
        page = m_pViewer->GetPageLines(dc, rc);
    }
    if (m_pEditor)
        page = std::min(page, m_pEditor->get_line_count(dc));
    return std::max(page, 1);
}

void Edit_caret::page_up(CDC* dc, int flags) {
    redraw_caret(dc, false);
    move_up(dc, page_lines(dc), flags, false);
    redraw_caret(dc, true);
}

void Edit_caret::page_down(CDC* dc, int flags) {
    redraw_caret(dc, false);
    move_down(dc, page_lines(dc), flags, false);
    redraw_caret(dc, true);
}

void Edit_caret::move_home(CDC* dc, int flags, Editor_line_iterator* walker) {
    anchor_rule(flags);
    const bool after = after_character;
    after_character = false;
    if (flags & 1) {
        position = 0;
    } else if (m_pEditor) {
        Walker it(m_pEditor, walker);
        int o = 0;
        if (it->at_position(position, &o)) {
            // After a segment's last character the caret belongs to that segment.
            if (after && o == 0 && it->current_segment() > 0)
                it->previous();
            position = it->current_position();
        }
    }
    column = 0;
    caret_changed(dc, walker);
}

void Edit_caret::move_end(CDC* dc, int flags, Editor_line_iterator* walker) {
    anchor_rule(flags);
    // End again after a segment's end stays; Ctrl+End still goes to the end of the text.
    if (after_character && !(flags & 1))
        return;
    after_character = false;
    if (flags & 1) {
        position = std::max(m_pBuffer->get_length(true) - 1, 0);
        update_display_line(dc, walker, false);
        update_column(walker);
    } else if (m_pEditor) {
        Walker it(m_pEditor, walker);
        int o = 0;
        if (it->at_position(position, &o)) {
            position = it->current_position() + it->current_length(false);
            // The end of a wrapped segment is the next segment's start, drawn after this one.
            after_character = !it->is_last_segment();
            column = it->current_length(false);
        }
    }
    caret_changed(dc, walker);
}

void Edit_caret::set_position(CDC* dc, int pos, int line, int flags, Editor_line_iterator* walker) {
    after_character = false;
    if (flags & 2) {
        if (anchor == -1)
            anchor = position;
    } else {
        anchor = -1;
    }
    position = std::clamp(pos, 0, std::max(m_pBuffer->get_length(true) - 1, 0));
    display_line = line;
    update_column(walker);
    if (m_pEditor)
        m_pEditor->get_caret_point(dc, &x, &y, walker, false);
    tell_viewer();
}

void Edit_caret::update_display_line(CDC* dc, Editor_line_iterator* walker, bool after) {
    if (!m_pEditor)
        return;
    display_line = m_pEditor->get_caret_display_line(dc, walker, after);
    m_pEditor->get_caret_point(dc, &x, &y, walker, after);
    tell_viewer();
}

void Edit_caret::update_column(Editor_line_iterator* walker) {
    if (!m_pEditor) {
        column = position;
        return;
    }
    Walker it(m_pEditor, walker);
    int o = 0;
    column = it->at_position(position, &o) ? o : 0;
    tell_viewer();
}

void Edit_caret::redraw_caret(CDC* dc, bool show, Editor_line_iterator* walker) {
    if (m_pEditor)
        m_pEditor->get_caret_point(dc, &x, &y, walker, after_character);
    if (m_pViewer)
        m_pViewer->DrawCaret(dc, show ? 1 : 2);
}

// --- Editor_word_scanner

void Editor_word_scanner::set_text(const char* text, std::size_t length) {
    m_lexer.set_source(text, length);
    m_lexer.state[0] = m_lexer.state[1] = 0;
}

bool Editor_word_scanner::next() {
    kind = m_lexer.lexem_ex(true);
    if (kind == vqcore::lex::end_of_text)
        return false;
    start = m_lexer.token_start();
    end = m_lexer.token_end();
    if (end <= start)
        end = start + 1; // a byte that starts no token still moves the scan
    return true;
}
