#include "script_ide/Ascii_editor.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/CGoToLineDlg.h"
#include "script_ide/CISearchEdit.h"
#include "script_ide/edit_workspace.h"
#include "vqcore/string_collate.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_dialogs.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

Ascii_editor* s_modified = nullptr;
vq_string& search_text() {
    static vq_string text;
    return text;
}
std::string s_status;
int (*s_flusher)(int) = nullptr;

} // namespace

std::function<int(int)> Ascii_editor::go_to_line_prompt;

Lex_auto& editor_lexer::instance() {
    static Lex_auto lexer;
    return lexer;
}

bool editor_lexer::is_blank(int code) {
    return code == vqcore::lex::line_end || code == vqcore::lex::separator ||
           code == vqcore::lex::white_space;
}

// --- construction and binding

Ascii_editor::Ascii_editor() : m_caret(&m_text) {
    m_text.set_owner(this);
    m_caret.m_pEditor = this;
    m_nDisplayLines = m_text.get_line_count();
}

Ascii_editor::~Ascii_editor() {
    m_text.free_undo_queue();
    // An editor that goes holds no pending input any more.
    if (s_modified == this)
        s_modified = nullptr;
    // Nor does the search box talk to it any more.
    CISearchEdit::instance().Forget(this);
}

void Ascii_editor::set_viewer(CEditViewer* viewer) {
    m_pViewer = viewer;
    m_caret.m_pViewer = viewer;
}

void Ascii_editor::set_single_line(bool on) {
    m_bSingleLine = on;
    if (m_pViewer)
        m_pViewer->SetMultiLine(!on);
}

void Ascii_editor::set_document(CVQSuperDoc* doc) {
    m_pDocument = doc;
    if (doc == nullptr)
        return;
    if (std::shared_ptr<CEditWorkspace> workspace = document_edit_workspace(doc))
        m_pWorkspace = std::move(workspace);
}

SDocWorkspace* Ascii_editor::ensure_doc_workspace() {
    if (!m_pWorkspace)
        return nullptr;
    const std::string name = m_strName.str();
    if (SDocWorkspace* w = m_pWorkspace->GetDocWorkspace(name))
        return w;
    return m_pWorkspace->AddDocWorkspace(name);
}

bool Ascii_editor::is_undo_empty() {
    SDocWorkspace* w = ensure_doc_workspace();
    return !w || w->IsUndoQueueEmpty();
}

bool Ascii_editor::is_redo_empty() {
    SDocWorkspace* w = ensure_doc_workspace();
    return !w || w->IsRedoQueueEmpty();
}

void Ascii_editor::notify_viewer(int a, int b, int c, int d, int e) {
    if (m_pViewer)
        m_pViewer->NotifyWindow(a, b, c, d, e);
}

int Ascii_editor::text_line_of(int pos) const {
    int index = 0;
    m_text.find_part(pos, nullptr, &index);
    return index;
}

// --- loading and reading

void Ascii_editor::load_text(const vq_string& text, const Editor_commit_context& context,
                             const vq_string& input_code, const vq_string& name, bool refresh_now,
                             bool force_reload, bool reset_caret) {
    m_context = context;
    m_strInputCode = input_code;
    const vq_string old_name = m_strName;
    if (!name.IsEmpty() && m_pWorkspace && !m_pWorkspace->GetDocWorkspace(name.str()))
        m_pWorkspace->AddDocWorkspace(name.str());
    end_search();
    // The same name as the platform's collation compares names.
    const bool same = vq_string_eq_vq_string(name, old_name);
    if (!same || force_reload) {
        m_strName = name;
        // Steps kept under the name were taken on another text; undone on this one they would change
        // it at places that mean nothing there.
        m_text.free_undo_queue();
        const bool recording = m_text.is_recording();
        m_text.set_recording(false);
        m_text.clear();
        insert_text(text.c_str(), 0, -1);
        m_text.set_recording(recording);
        rebuild_wrap_map();
        const int last = m_nDisplayLines - 1;
        if (!same || reset_caret)
            m_caret.reset();
        m_caret.validate();
        if (m_pViewer) {
            if (!same || reset_caret)
                m_pViewer->SetVisibleLines(0, last);
            if (last >= 0) {
                if (m_pViewer->GetLastVisibleLine() > last)
                    m_pViewer->SetLastVisibleLine(last);
                if (m_pViewer->GetFirstVisibleLine() > last)
                    m_pViewer->SetFirstVisibleLine(last);
            }
            m_pViewer->UpdateScrollBars();
            m_pViewer->ResetScroll();
            m_pViewer->SetScrollMode(2);
            if (!same)
                m_pViewer->SetMarkedLine(-1);
        }
    }
    // Positions past a shorter text are pulled back inside it.
    m_caret.position = std::clamp(m_caret.position, 0, std::max(m_text.get_length(true) - 1, 0));
    if (m_caret.anchor != -1)
        m_caret.assign_anchor(m_caret.anchor);
    recalc_caret_position(nullptr);
    if (m_pViewer)
        m_pViewer->SetHorizontalScrollOwnDC(-1);
    rebuild_wrap_map();
    if (refresh_now)
        refresh(false);
}

void Ascii_editor::load_text_with_item(const vq_string& text, const kernel::script::Value& item,
                                       const vq_string& input_code, long caller_word, const vq_string& name) {
    Editor_commit_context context;
    context.item = item;
    load_text(text, context, input_code, name, true, true, false);
    m_nCallerWord = caller_word;
}

int Ascii_editor::insert_text(const char* text, int pos, int max_count) {
    if (!text || !*text)
        return 0;
    pos = std::clamp(pos, 0, std::max(m_text.get_length(true) - 1, 0));
    // One character at a time, each its own step when the text records them: a CR is dropped, a LF
    // breaks the line (or ends the insertion on a single line).
    int inserted = 0;
    for (const char* p = text; *p && (max_count == -1 || inserted < max_count); ++p) {
        if (*p == '\r')
            continue;
        if (*p == '\n' && m_bSingleLine)
            break;
        m_text.insert_char(*p, 1, pos + inserted, 0);
        ++inserted;
    }
    return inserted;
}

vq_string Ascii_editor::get_text(int* pos) const {
    std::string out;
    out.reserve(static_cast<std::size_t>(m_text.get_length(true)));
    for (const SEditTextPart* p = m_text.get_first(); p; p = p->next) {
        out.append(p->text, static_cast<std::size_t>(p->length));
        if (p->has_break() && p->next)
            out += '\n';
    }
    if (pos)
        *pos = std::clamp(*pos, 0, static_cast<int>(out.size()));
    return vq_string(std::string_view(out));
}

vq_string Ascii_editor::get_text_and_clear_modified(int* pos) {
    // Only this editor's own registration goes: another editor's pending input must survive.
    if (s_modified == this)
        s_modified = nullptr;
    m_bModified = false;
    return get_text(pos);
}

char* Ascii_editor::copy_text_to_heap(int* length) const {
    const int total = m_text.get_length(true);
    auto* out = static_cast<char*>(std::malloc(static_cast<std::size_t>(total) + 1));
    if (!out)
        return nullptr;
    int k = 0;
    for (const SEditTextPart* p = m_text.get_first(); p; p = p->next) {
        std::memcpy(out + k, p->text, static_cast<std::size_t>(p->length));
        k += p->length;
        if (p->has_break())
            out[k++] = '\n';
    }
    // The final line break is not part of the text.
    out[k > 0 && m_text.get_last() && m_text.get_last()->has_break() ? k - 1 : k] = 0;
    if (length)
        *length = total;
    return out;
}

vq_string Ascii_editor::get_selected_text() const {
    if (!m_caret.has_selection())
        return vq_string();
    const int from = m_caret.selection_start();
    const int to = std::min(m_caret.selection_end(), m_text.get_length(false));
    if (to <= from)
        return vq_string();
    char* text = m_text.get_range_text(from, to);
    vq_string out(text);
    std::free(text);
    return out;
}

int Ascii_editor::position_from_crlf_offset(int offset) const {
    offset = std::min(offset, m_text.get_length(true) - 1);
    int units = 0, positions = 0;
    for (const SEditTextPart* p = m_text.get_first(); p && units < offset; p = p->next) {
        if (units + p->length >= offset)
            return positions + (offset - units);
        units += p->length;
        positions += p->length;
        if (p->has_break()) {
            units += 2;
            positions += 1;
        }
    }
    return std::max(positions, 0);
}

// --- modified state and the commit

void Ascii_editor::set_modified() {
    m_bModified = true;
    if (m_bInputCommitSuppressed)
        return;
    if (s_modified != this)
        s_modified = this;
    if (m_pViewer)
        m_pViewer->OnTextSizeChanged();
}

Ascii_editor* Ascii_editor::get_modified_editor() {
    return s_modified;
}

void Ascii_editor::register_modified_editor(Ascii_editor* editor) {
    if (editor && editor->m_bInputCommitSuppressed)
        return;
    s_modified = editor;
}

void Ascii_editor::commit_modified_editor() {
    if (s_modified)
        s_modified->assign_user_input();
}

bool Ascii_editor::assign_user_input() {
    using kernel::script::Value;
    const vq_string text = get_text_and_clear_modified();
    m_strCommitError.clear();
    try {
        Target_vm_commander commander;
        if (!m_context.multi) {
            commander.set_item(m_context.item);
        } else if (kernel::script::Script_object* collection = m_context.collection.object()) {
            if (m_context.all_items)
                commander.set_collection(collection);
            else
                commander.set_first_item(*collection);
        }
        // The text reaches the script as a value, never as script text.
        if (Value* v = commander.get_variable_ptr("UserInput", 0))
            *v = Value::from_text(text.str());
        if (!m_strInputCode.IsEmpty()) {
            Value out;
            commander.execute_on_target(out, m_strInputCode.str(), 0);
        }
        return true;
    } catch (const std::exception& e) {
        m_strCommitError = e.what();
    }
    // The text was not taken: it stays modified and pending, to be committed again or kept.
    m_bModified = true;
    register_modified_editor(this);
    return false;
}

// --- measurements

int Ascii_editor::get_line_count(CDC*) {
    Editor_line_iterator it(this, true);
    return it.get_line_count();
}

int Ascii_editor::get_line_height(CDC* dc, int) {
    return m_pViewer ? m_pViewer->GetLineHeight(dc) + m_pViewer->GetLineSpacing() : 1;
}

int Ascii_editor::get_line_y(CDC* dc, int line) {
    if (line == -1)
        line = m_nDisplayLines;
    int top = 0;
    if (m_pViewer)
        top = m_pViewer->MarginsInPixels(dc).top;
    return line * get_line_height(dc, line) + top;
}

namespace {
// The caller's walker when it walks this editor's display lines, else the fallback.
Editor_line_iterator& walker_or(Editor_line_iterator* walker, Editor_line_iterator& own) {
    return walker && walker->is_display_mode() && walker->get_editor() == own.get_editor() ? *walker : own;
}
} // namespace

int Ascii_editor::get_display_line_of_position(CDC*, int pos, Editor_line_iterator* walker,
                                               bool after_character) {
    Editor_line_iterator own(this, true);
    Editor_line_iterator& it = walker_or(walker, own);
    int line = it.display_line_of_position(pos);
    if (line < 0)
        return 0;
    if (after_character && it.is_display_mode()) {
        int o = 0;
        it.at_position(pos, &o);
        if (o == 0 && it.current_segment() > 0)
            --line;
    }
    return std::max(line, 0);
}

int Ascii_editor::get_caret_display_line(CDC* dc, Editor_line_iterator* walker, bool after_character) {
    return get_display_line_of_position(dc, m_caret.position, walker, after_character);
}

void Ascii_editor::get_caret_point(CDC* dc, int* x, int* y, Editor_line_iterator* walker,
                                   bool after_character) {
    Editor_line_iterator own(this, true);
    Editor_line_iterator& it = walker_or(walker, own);
    int line = get_display_line_of_position(dc, m_caret.position, &it, false);
    int o = 0;
    const char* text = it.at_position(m_caret.position, &o);
    if (text && after_character && o == 0 && it.current_segment() > 0) {
        text = it.previous();
        o = it.current_length(false);
        --line;
    }
    *y = line * get_line_height(dc, line);
    *x = text && m_pViewer && o > 0 ? m_pViewer->GetTextWidth(dc, text, o) : 0;
}

int Ascii_editor::get_horizontal_scroll(CDC*) {
    return m_pViewer ? m_pViewer->GetHorizontalScroll() : 0;
}

int Ascii_editor::get_vertical_scroll(CDC* dc) {
    return m_pViewer ? m_pViewer->GetFirstVisibleLine() * get_line_height(dc, 0) : 0;
}

void Ascii_editor::recalc_caret_position(CDC* dc, Editor_line_iterator* walker) {
    CDC* own = nullptr;
    if (!dc && m_pViewer && (own = m_pViewer->GetDC()) != nullptr) {
        m_pViewer->PrepareDC(own);
        dc = own;
    }
    m_caret.update_display_line(dc, walker, false);
    m_caret.update_column();
    if (own)
        m_pViewer->ReleaseDC(own);
}

void Ascii_editor::refresh(bool erase) {
    if (m_pViewer)
        m_pViewer->Invalidate(erase);
}

// --- line wrapping

void Ascii_editor::clear_wrap_map() {
    m_wrap.clear();
    m_nDisplayLines = m_text.get_line_count();
}

void Ascii_editor::recount_display_lines() {
    int n = m_text.get_line_count();
    for (const auto& [line, segs] : m_wrap)
        n += static_cast<int>(segs.size()) - 1;
    m_nDisplayLines = n;
}

void Ascii_editor::rebuild_wrap_map() {
    clear_wrap_map();
    if (m_pViewer && m_pViewer->GetWrapLines()) {
        wrap_lines(0, -1, -1);
        recount_display_lines();
    }
}

void Ascii_editor::wrap_lines(int mode, int first, int last) {
    if (!m_pViewer || !m_pViewer->GetWrapLines()) {
        // Unwrapped, every text line is one display line.
        clear_wrap_map();
        return;
    }
    CDC* dc = m_pViewer->GetDC();
    if (!dc) {
        clear_wrap_map();
        return;
    }
    m_pViewer->PrepareDC(dc);
    const int lines = m_text.get_line_count();
    if (first < 0)
        first = 0;
    if (last < 0)
        last = lines - 1;
    if (last < first)
        std::swap(first, last);
    const int shift = last - first;
    auto move_keys = [this](int above, int delta) {
        std::map<int, std::vector<int>> moved;
        for (auto it = m_wrap.upper_bound(above); it != m_wrap.end();)
            moved.emplace(it->first + delta, std::move(it->second)), it = m_wrap.erase(it);
        m_wrap.merge(moved);
    };
    int to = last;
    if (mode == 2 && shift > 0) {
        // Lines first+1 .. last are new: the entries below them move down.
        move_keys(first, shift);
    } else if (mode == 1 && shift > 0) {
        // Lines first+1 .. last are gone: their entries go and the ones below move up.
        m_wrap.erase(m_wrap.upper_bound(first), m_wrap.upper_bound(last));
        move_keys(last, -shift);
        to = first;
    }
    to = std::min(to, lines - 1);
    m_wrap.erase(m_wrap.lower_bound(first), m_wrap.upper_bound(to));
    RECT rc{};
    m_pViewer->GetClientRect(&rc);
    const RECT margins = m_pViewer->MarginsInPixels(dc);
    // A host without a real area may answer any rectangle: the width is taken in a wider type.
    const long long wide = static_cast<long long>(rc.right) - rc.left - margins.left - margins.right;
    const int available = static_cast<int>(std::clamp<long long>(wide, 1, INT_MAX));
    Editor_word_scanner scanner(editor_lexer::instance());
    SEditTextPart* part = m_text.get_part(first);
    for (int index = first; index <= to && part; ++index, part = part->next) {
        const char* text = part->text;
        const int len = part->length;
        if (m_pViewer->GetTextWidth(dc, text, len) <= available)
            continue;
        std::vector<int> segs{0};
        int seg = 0, count = 0;
        scanner.set_text(text, static_cast<std::size_t>(len));
        std::size_t base = 0;
        while (scanner.next()) {
            const int tok_start = static_cast<int>(base + scanner.start);
            const int tok_end = std::min(static_cast<int>(base + scanner.end), len);
            ++count;
            if (tok_end <= seg || m_pViewer->GetTextWidth(dc, text + seg, tok_end - seg) <= available ||
                scanner.kind == vqcore::lex::line_end)
                continue;
            if (count < 2) {
                // A token wider than the area on its own is cut by characters.
                for (;;) {
                    int lo = 1, hi = tok_end - seg;
                    while (lo < hi) {
                        const int mid = (lo + hi + 1) / 2;
                        if (m_pViewer->GetTextWidth(dc, text + seg, mid) < available)
                            lo = mid;
                        else
                            hi = mid - 1;
                    }
                    if (seg + lo >= tok_end)
                        break;
                    seg += lo;
                    segs.push_back(seg);
                }
                count = 1;
            } else {
                seg = tok_start;
                segs.push_back(seg);
                base = static_cast<std::size_t>(seg);
                scanner.set_text(text + seg, static_cast<std::size_t>(len - seg));
                count = 0;
            }
        }
        if (segs.size() > 1)
            m_wrap.emplace(index, std::move(segs));
    }
    recount_display_lines();
    m_pViewer->ReleaseDC(dc);
}

// --- change framing

bool Ascii_editor::may_change() {
    return m_bModified || can_edit();
}

void Ascii_editor::report_lines(int before, int line) {
    if (m_nDisplayLines != before && m_pWorkspace)
        m_pWorkspace->TextLinesChanged(m_strName.str(), line, m_nDisplayLines - before, m_nExecutionLine);
}

void Ascii_editor::after_change(CDC* dc) {
    set_modified();
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    refresh(false);
}

void Ascii_editor::delete_selection_range(CDC* dc, int from, int to, bool rewrap_all) {
    const int before = m_nDisplayLines;
    const int first = text_line_of(from), last = text_line_of(to);
    const bool joining = m_text.set_joining(true);
    m_text.delete_range(from, to);
    m_text.set_joining(joining);
    if (rewrap_all)
        rebuild_wrap_map();
    else
        wrap_lines(1, first, last);
    m_caret.set_position(dc, from, get_display_line_of_position(dc, from, nullptr, false), 0);
    report_lines(before, first);
}

void Ascii_editor::insert_char(CDC* dc, char c, int modifiers, bool show) {
    if (m_caret.has_selection())
        delete_selection_range(dc, m_caret.selection_start(), m_caret.selection_end());
    const int before = m_nDisplayLines;
    const int pos = m_caret.position;
    const int line = text_line_of(pos);
    m_text.insert_char(c, 1, pos, 0);
    wrap_lines(2, line, c == '\n' || c == '\r' ? line + 1 : line);
    report_lines(before, line);
    m_caret.move_right(dc, 1, modifiers & ~mod_shift);
    if (show) {
        if (m_pViewer)
            m_pViewer->EnsureCaretVisible(dc);
        refresh(false);
    }
}

void Ascii_editor::move_framing(CDC* dc) {
    m_text.close_undo_step();
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    refresh(false);
}

// --- caret commands

void Ascii_editor::caret_up(CDC* dc, int count, int modifiers) {
    end_search();
    m_caret.move_up(dc, count, modifiers, false);
    move_framing(dc);
}

void Ascii_editor::caret_down(CDC* dc, int count, int modifiers) {
    end_search();
    m_caret.move_down(dc, count, modifiers, false);
    move_framing(dc);
}

void Ascii_editor::page_up(CDC* dc, int modifiers) {
    end_search();
    m_caret.page_up(dc, modifiers);
    move_framing(dc);
}

void Ascii_editor::page_down(CDC* dc, int modifiers) {
    end_search();
    m_caret.page_down(dc, modifiers);
    move_framing(dc);
}

int Ascii_editor::word_move_count(bool right) {
    Editor_line_iterator it(this, true);
    int o = 0;
    const char* text = it.at_position(m_caret.position, &o);
    if (!text)
        return 1;
    const int len = it.current_length(false);
    Lex_auto& lex = editor_lexer::instance();
    lex.set_source(text, static_cast<std::size_t>(len));
    lex.state[0] = lex.state[1] = 0;
    if (right) {
        for (;;) {
            const int code = lex.lexem_ex(true);
            if (code == vqcore::lex::end_of_text)
                return std::max(len - o, 1);
            if (static_cast<int>(lex.token_end()) > o)
                break;
        }
        int end = static_cast<int>(lex.token_end());
        // A blank after the word is passed too, so the caret lands on the next word.
        const int code = lex.lexem_ex(true);
        if (code != vqcore::lex::end_of_text && editor_lexer::is_blank(code))
            end = static_cast<int>(lex.token_end());
        return std::max(end - o, 1);
    }
    int start = -1;
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text || static_cast<int>(lex.token_start()) >= o)
            break;
        if (!editor_lexer::is_blank(code))
            start = static_cast<int>(lex.token_start());
    }
    return start < 0 ? std::max(o, 1) : std::max(o - start, 1);
}

// Bytes of `count` UTF-8 characters from the caret.
int Ascii_editor::char_bytes(int count, bool forward) const {
    int pos = m_caret.position, n = 0;
    const int last = std::max(m_text.get_length(true) - 1, 0);
    for (int i = 0; i < count && (forward ? pos < last : pos > 0); ++i) {
        const int step = m_caret.char_step(pos, forward);
        pos += forward ? step : -step;
        n += step;
    }
    return n;
}

void Ascii_editor::caret_right(CDC* dc, int count, int modifiers) {
    end_search();
    int n = (modifiers & mod_ctrl) ? word_move_count(true) : char_bytes(count, true);
    // A word move never stops inside a character.
    const int last = std::max(m_text.get_length(true) - 1, 0);
    while (m_caret.position + n < last && m_caret.char_start(m_caret.position + n) != m_caret.position + n)
        ++n;
    m_caret.move_right(dc, n, modifiers);
    move_framing(dc);
}

void Ascii_editor::caret_left(CDC* dc, int count, int modifiers) {
    end_search();
    const int n = (modifiers & mod_ctrl) ? word_move_count(false) : char_bytes(count, false);
    const int to = m_caret.char_start(std::max(m_caret.position - n, 0));
    m_caret.move_left(dc, m_caret.position - to, modifiers);
    move_framing(dc);
}

void Ascii_editor::caret_home(CDC* dc, int modifiers) {
    end_search();
    m_caret.move_home(dc, modifiers);
    move_framing(dc);
}

void Ascii_editor::caret_end(CDC* dc, int modifiers) {
    end_search();
    m_caret.move_end(dc, modifiers);
    move_framing(dc);
}

void Ascii_editor::select_all(CDC* dc) {
    if (!m_caret.keep_selection) {
        const int len = m_text.get_length(true);
        m_caret.assign_anchor(len > 1 ? len - 1 : -1);
        m_caret.position = 0;
        m_caret.after_character = false;
    }
    recalc_caret_position(dc);
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    refresh(true);
}

vq_string Ascii_editor::get_word_at_caret() {
    Editor_line_iterator it(this, true);
    int o = 0;
    const char* text = it.at_position(m_caret.position, &o);
    const int len = text ? it.current_length(false) : 0;
    if (len == 0)
        return vq_string();
    Lex_auto& lex = editor_lexer::instance();
    lex.set_source(text, static_cast<std::size_t>(len));
    lex.state[0] = lex.state[1] = 0;
    const auto is_word = [text](int start) {
        const auto c = static_cast<unsigned char>(text[start]);
        return std::isalnum(c) != 0 || c == '_' || c >= 0x80;
    };
    // The token the caret stands in front of, unless it is a blank or a sign and the one just before
    // the caret is not a blank.
    vq_string before;
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            return before;
        const int start = static_cast<int>(lex.token_start());
        const int end = static_cast<int>(lex.token_end());
        const bool blank = editor_lexer::is_blank(code);
        if (end == o && !blank)
            before = vq_string(text + start, end - start);
        if (start <= o && o < end) {
            if (!blank && (is_word(start) || before.IsEmpty()))
                return vq_string(text + start, end - start);
            return before;
        }
        if (start > o)
            return before;
    }
}

void Ascii_editor::select_word_at_caret(CDC* dc) {
    Editor_line_iterator it(this, true);
    int o = 0;
    const char* text = it.at_position(m_caret.position, &o);
    const int len = text ? it.current_length(false) : 0;
    if (len == 0)
        return;
    const int line_pos = it.current_position();
    const int target = m_caret.has_selection() ? m_caret.selection_end() - line_pos : o;
    Lex_auto& lex = editor_lexer::instance();
    lex.set_source(text, static_cast<std::size_t>(len));
    lex.state[0] = lex.state[1] = 0;
    int start = 0, end = 0;
    for (;;) {
        const int code = lex.lexem_ex(true);
        if (code == vqcore::lex::end_of_text)
            break;
        start = static_cast<int>(lex.token_start());
        end = static_cast<int>(lex.token_end());
        // With a selection the word after it is taken. Without one, a double click on a word
        // selects the word, not the blank that ends where the word begins.
        if (end > target || (end == target && !m_caret.has_selection() && !editor_lexer::is_blank(code)))
            break;
    }
    m_caret.set_position(dc, line_pos + end, m_caret.display_line, 0);
    if (!m_caret.keep_selection)
        m_caret.assign_anchor(line_pos + start);
    m_caret.update_display_line(dc, nullptr, false);
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    refresh(false);
}

// --- text commands

bool Ascii_editor::delete_selected(CDC* dc) {
    if (!m_caret.has_selection())
        return false;
    m_text.close_undo_step();
    delete_selection_range(dc, m_caret.selection_start(), m_caret.selection_end(), true);
    m_text.close_undo_step();
    after_change(dc);
    return true;
}

void Ascii_editor::delete_forward(CDC* dc, int, int) {
    end_search();
    if (!may_change() || delete_selected(dc))
        return;
    m_text.close_undo_step();
    const int pos = m_caret.position;
    if (pos >= m_text.get_length(true) - 1)
        return;
    const int before = m_nDisplayLines;
    const int line = text_line_of(pos);
    const int last = text_line_of(pos + 1); // the next line when pos is a line break
    const int n = m_caret.char_step(pos, true);
    m_text.delete_range(pos, n > 1 ? pos + n : pos);
    wrap_lines(1, line, last);
    m_caret.set_position(dc, pos, get_display_line_of_position(dc, pos, nullptr, false), 0);
    report_lines(before, line);
    m_text.close_undo_step();
    after_change(dc);
}

void Ascii_editor::delete_backward(CDC* dc, int) {
    if (m_bSearchMode) {
        vq_string& s = search_text();
        if (!s.IsEmpty()) {
            // The last character goes whole, not its last byte.
            int n = static_cast<int>(s.GetLength()) - 1;
            while (n > 0 && (static_cast<unsigned char>(s.c_str()[n]) & 0xC0) == 0x80)
                --n;
            s = vq_string(s.c_str(), n);
            search_step_in_viewer();
        }
        return;
    }
    if (!may_change() || delete_selected(dc))
        return;
    m_text.close_undo_step();
    const int pos = m_caret.position;
    if (pos <= 0)
        return;
    const int before = m_nDisplayLines;
    const int n = m_caret.char_step(pos, false);
    const int line = text_line_of(pos - n);
    const int last = text_line_of(pos);
    m_text.delete_range(pos - n, n > 1 ? pos : pos - n);
    wrap_lines(1, line, last);
    m_caret.set_position(dc, pos - n, get_display_line_of_position(dc, pos - n, nullptr, false), 0);
    report_lines(before, line);
    m_text.close_undo_step();
    after_change(dc);
}

void Ascii_editor::insert_line_break(CDC* dc, int) {
    if (m_bSingleLine)
        return;
    if (m_bSearchMode) {
        end_search();
        return;
    }
    if (!may_change())
        return;
    m_text.close_undo_step();
    insert_char(dc, '\n', 0, true);
    set_modified();
}

void Ascii_editor::insert_tab(CDC* dc, int) {
    if (m_bSearchMode) {
        if (!m_caret.keep_selection)
            m_caret.anchor = -1;
        end_search();
        return;
    }
    if (!may_change())
        return;
    m_text.close_undo_step();
    insert_char(dc, '\t', 0, true);
    set_modified();
}

void Ascii_editor::insert_apostrophe(CDC* dc, int modifiers) {
    if (m_bSearchMode) {
        search_text() += '\'';
        search_step(dc, true);
        return;
    }
    if (!may_change())
        return;
    insert_char(dc, '\'', modifiers, true);
    set_modified();
}

// --- clipboard and undo

void Ascii_editor::copy(CDC*) {
    if (m_caret.has_selection())
        m_text.copy_to_clipboard(m_caret.position, m_caret.anchor);
}

void Ascii_editor::copy_range(int from, int to) {
    from = std::clamp(from, 0, m_text.get_length(false));
    to = std::clamp(to, 0, m_text.get_length(false));
    m_text.copy_to_clipboard(from, to);
}

void Ascii_editor::cut(CDC* dc) {
    if (!may_change() || !m_caret.has_selection())
        return;
    // What did not reach the clipboard stays in the text.
    if (!m_text.copy_to_clipboard(m_caret.position, m_caret.anchor))
        return;
    delete_forward(dc, 1, 0);
}

namespace {
// The clipboard's text, read while the clipboard is open; empty when it holds none.
std::string open_clipboard_text() {
    std::string out;
    if (HANDLE mem = GetClipboardData(CF_TEXT)) {
        const SIZE_T size = GlobalSize(mem);
        if (const auto* bytes = static_cast<const char*>(GlobalLock(mem))) {
            out.assign(bytes, ::strnlen(bytes, size));
            GlobalUnlock(mem);
        }
    }
    return out;
}
} // namespace

int Ascii_editor::paste_text(int pos) {
    if (!OpenClipboard(nullptr)) {
        MessageBoxA(nullptr, "Cannot open clipboard!", nullptr, MB_OK | MB_ICONSTOP);
        return 0;
    }
    const std::string clip = open_clipboard_text();
    const int inserted = clip.empty() ? 0 : insert_text(clip.c_str(), pos, -1);
    if (!CloseClipboard())
        MessageBoxA(nullptr, "Cannot close clipboard!", nullptr, MB_OK | MB_ICONSTOP);
    return inserted;
}

void Ascii_editor::paste(CDC* dc) {
    // A clipboard that cannot be opened counts as empty.
    bool has_text = false;
    if (OpenClipboard(nullptr)) {
        has_text = !open_clipboard_text().empty();
        CloseClipboard();
    }
    m_text.close_undo_step();
    bool changed = false;
    if (m_caret.has_selection() && may_change()) {
        delete_selection_range(dc, m_caret.selection_start(), m_caret.selection_end());
        set_modified();
        changed = true;
    }
    if (has_text && may_change()) {
        const int before = m_nDisplayLines;
        const int pos = m_caret.position;
        const int line = text_line_of(pos);
        const int lines_before = m_text.get_line_count();
        const bool joining = m_text.set_joining(true);
        const int n = paste_text(pos);
        m_text.set_joining(joining);
        wrap_lines(2, line, line + (m_text.get_line_count() - lines_before));
        m_caret.set_position(dc, pos + n, get_display_line_of_position(dc, pos + n, nullptr, false), 0);
        report_lines(before, line);
        changed = true;
    }
    m_text.close_undo_step();
    if (changed)
        after_change(dc);
}

void Ascii_editor::undo(CDC* dc) {
    show_restored(dc, m_text.undo());
}

void Ascii_editor::redo(CDC* dc) {
    show_restored(dc, m_text.redo());
}

void Ascii_editor::show_restored(CDC* dc, int pos) {
    if (pos == -1)
        return;
    m_caret.set_position(dc, pos, get_display_line_of_position(dc, pos, nullptr, false), 0);
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    set_modified();
    refresh(true);
}

// --- showing lines and the caret

void Ascii_editor::show_line(int line, bool move_caret, bool at_top, int top_line, long,
                             Editor_line_iterator* walker) {
    if (!m_pViewer)
        return;
    CDC* dc = m_pViewer->GetDC();
    if (!dc)
        return;
    m_pViewer->PrepareDC(dc);
    line = std::clamp(line, 0, std::max(m_nDisplayLines - 1, 0));
    m_pViewer->SetScrollMode(1);
    if (move_caret) {
        Editor_line_iterator own(this, true);
        Editor_line_iterator& it = walker_or(walker, own);
        if (it.at_display_line(line))
            m_caret.set_position(dc, it.current_position(), line, 0);
    }
    RECT rc{};
    m_pViewer->GetClientRect(&rc);
    const int page = m_pViewer->GetPageLines(dc, rc);
    if (at_top) {
        m_pViewer->SetFirstVisibleLine(std::max(top_line == -1 ? line : top_line, 0));
        m_pViewer->UpdateVisibleLines(rc);
    } else if (line < m_pViewer->GetFirstVisibleLine() ||
               line >= m_pViewer->GetFirstVisibleLine() + page - 1) {
        m_pViewer->SetFirstVisibleLine(std::max(line - page / 2, 0));
        m_pViewer->UpdateVisibleLines(rc);
    }
    m_pViewer->SetHorizontalScroll(dc, 0);
    m_pViewer->EnsureCaretVisible(dc);
    m_pViewer->ShowCaret(true);
    m_pViewer->ReleaseDC(dc);
    refresh(false);
}

void Ascii_editor::set_caret_position(int pos) {
    pos = std::clamp(pos, 0, std::max(m_text.get_length(true) - 1, 0));
    CDC* dc = m_pViewer ? m_pViewer->GetDC() : nullptr;
    if (dc)
        m_pViewer->PrepareDC(dc);
    if (m_pViewer)
        m_pViewer->SetScrollMode(1);
    m_caret.set_position(dc, pos, get_display_line_of_position(dc, pos, nullptr, false), 0);
    if (m_pViewer) {
        m_pViewer->SetHorizontalScroll(dc, 0);
        m_pViewer->EnsureCaretVisible(dc);
        m_pViewer->ShowCaret(true);
        m_pViewer->ReleaseDC(dc);
    }
    refresh(false);
}

void Ascii_editor::go_to_line(int number) {
    show_line(std::clamp(number - 1, 0, std::max(m_nDisplayLines - 1, 0)), true, false, -1, 0, nullptr);
}

void Ascii_editor::go_to_line_dialog(CDC*) {
    // The dialog belongs to the window that hosts the editor; the host's modal hook answers a number,
    // which cannot carry a window handle, so the glue's own window is taken.
    CWnd* parent = nullptr;
    if (m_pViewer) {
        m_pViewer->OnModalBegin();
        if (CTextEditMsgInterface* glue = m_pViewer->GetMsgInterface(); glue && glue->GetGlueWindow())
            parent = CWnd::FromHandle(glue->GetGlueWindow());
    }
    if (go_to_line_prompt) {
        const int number = go_to_line_prompt(m_caret.display_line + 1);
        if (number != 0)
            go_to_line(number);
    } else {
        CGoToLineDlg dlg(parent ? parent : AfxGetMainWnd());
        dlg.m_nLine = m_caret.display_line + 1;
        if (dlg.DoModal() == IDOK)
            go_to_line(dlg.m_nLine);
    }
    if (m_pViewer)
        m_pViewer->OnModalEnd();
}

void Ascii_editor::set_execution_line(int line, bool scroll) {
    m_nExecutionLine = line;
    if (scroll && line >= 0)
        show_line(line, true, false, -1, 0, nullptr);
    if (m_pViewer)
        m_pViewer->SetScrollMode(line >= 0 ? 2 : 1);
}

// --- context menu

void Ascii_editor::set_pending_edits_flusher(int (*flusher)(int flag)) {
    s_flusher = flusher;
}

void Ascii_editor::add_context_menu_items(CMenu* menu) {
    // A menu command may act on data that another in-place editor still holds as typed text.
    if (s_flusher)
        s_flusher(flush_before_context_menu);
    else
        commit_modified_editor();
    if (!menu)
        return;
    CString text;
    if (!AfxLoadString(cmd_wrap_lines, text) || text.IsEmpty())
        text = "&Wrap lines";
    const UINT checked = m_pViewer && m_pViewer->GetWrapLines() ? MF_CHECKED : MF_UNCHECKED;
    menu->AppendMenu(MF_STRING | checked, cmd_wrap_lines, text);
}

int Ascii_editor::on_context_command(UINT id) {
    int handled = 0;
    if (id == cmd_wrap_lines && m_pViewer) {
        if (auto* syntax = dynamic_cast<CEditSyntaxViewer*>(m_pViewer))
            syntax->SetWrapLines(!syntax->GetWrapLines());
        rebuild_wrap_map();
        CDC* dc = m_pViewer->GetDC();
        if (dc)
            m_pViewer->PrepareDC(dc);
        recalc_caret_position(dc);
        m_pViewer->SetHorizontalScroll(dc, 0);
        m_pViewer->EnsureCaretVisible(dc);
        refresh(true);
        m_pViewer->ReleaseDC(dc);
        handled = 1;
    }
    if (m_pViewer)
        m_pViewer->OnContextCommand(id);
    return handled;
}

// --- incremental search

const vq_string& Ascii_editor::get_search_text() {
    return search_text();
}

void Ascii_editor::set_search_text(const vq_string& text) {
    search_text() = text;
}

const std::string& Ascii_editor::status_text() {
    return s_status;
}

void Ascii_editor::show_search_status() {
    s_status = m_bSearchMode && !search_text().IsEmpty() ? "Incremental Search: " + search_text().str() : "";
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(s_status.c_str());
}

void Ascii_editor::set_search_mode(bool on, bool clear_text, bool search_now, bool forward) {
    const bool switched_off = m_bSearchMode && !on;
    m_bSearchMode = on;
    if (m_caret.anchor == -1)
        m_caret.search_start = m_caret.position;
    else
        m_caret.search_start =
            forward ? std::max(m_caret.position, m_caret.anchor) : std::min(m_caret.position, m_caret.anchor);
    if (on) {
        if (clear_text)
            search_text() = vq_string();
        if (search_now) {
            CDC* dc = m_pViewer ? m_pViewer->GetDC() : nullptr;
            if (!dc)
                return;
            m_pViewer->PrepareDC(dc);
            search_step(dc, forward);
            m_pViewer->ReleaseDC(dc);
        }
        show_search_status();
    } else if (switched_off) {
        show_search_status();
    }
}

void Ascii_editor::find_next(CDC*, bool clear_text, bool search_now, bool forward) {
    set_search_mode(true, clear_text, search_now, forward);
}

namespace {
std::string lowered(std::string_view s) {
    return vq_string_to_lower(vq_string(s)).str();
}
} // namespace

void Ascii_editor::search_step(CDC* dc, bool forward) {
    if (search_text().IsEmpty())
        return;
    show_search_status();
    const std::string needle = lowered(search_text().view());
    Editor_line_iterator it(this, true);
    int o = 0;
    if (!it.at_position(m_caret.search_start, &o))
        return;
    const int start_line = get_display_line_of_position(dc, m_caret.search_start, nullptr, false);
    const int lines = std::max(it.get_line_count(), 1);
    int line = start_line;
    int match = -1, match_line = -1;
    for (int step = 0; step <= lines && match < 0; ++step) {
        const char* text = it.current_text();
        const int len = it.current_length(false);
        std::string hay =
            text ? lowered(std::string_view(text, static_cast<std::size_t>(len))) : std::string();
        std::size_t hit = std::string::npos;
        if (forward) {
            const std::size_t from = step == 0 ? static_cast<std::size_t>(std::clamp(o, 0, len)) : 0;
            hit = hay.find(needle, from);
        } else {
            if (step == 0)
                hay.resize(static_cast<std::size_t>(std::clamp(o, 0, len)));
            hit = hay.rfind(needle);
        }
        if (hit != std::string::npos) {
            match = it.current_position() + static_cast<int>(hit);
            match_line = line;
            break;
        }
        // On to the next display line, round the text's end.
        if (forward) {
            if (!it.next()) {
                it.first();
                line = 0;
            } else {
                ++line;
            }
        } else {
            if (!it.previous()) {
                it.last();
                line = lines - 1;
            } else {
                --line;
            }
        }
    }
    if (match < 0)
        return;
    const int end = match + static_cast<int>(search_text().GetLength());
    const int last = std::max(m_text.get_length(true) - 1, 0);
    m_caret.assign_position(end);
    m_caret.assign_anchor(match);
    // Showing the line puts the caret at its start and drops the selection; the match is then set
    // again so that it stays selected.
    show_line(match_line, true, false, -1, 0, nullptr);
    m_caret.position = std::clamp(end, 0, last);
    m_caret.after_character = false;
    if (!m_caret.keep_selection)
        m_caret.anchor = match;
    m_caret.assign_anchor(m_caret.anchor);
    m_caret.update_display_line(dc, nullptr, false);
    m_caret.update_column();
    if (m_pViewer) {
        m_pViewer->SetHorizontalScroll(dc, -2);
        m_pViewer->EnsureCaretVisible(dc);
    }
    refresh(false);
}

void Ascii_editor::take_selection_as_search_text() {
    vq_string text;
    if (m_caret.has_selection()) {
        Editor_line_iterator it(this, true);
        const int a = it.display_line_of_position(m_caret.selection_start());
        const int b = it.display_line_of_position(m_caret.selection_end());
        if (a == b && a >= 0)
            text = vq_string_to_lower(get_selected_text());
    }
    search_text() = text;
}

void Ascii_editor::start_find(CDC* dc, const vq_string& text) {
    commit_modified_editor();
    if (text.IsEmpty()) {
        if (!m_caret.has_selection())
            select_word_at_caret(dc);
        take_selection_as_search_text();
        search_text().Trim();
    } else {
        search_text() = text;
    }
    // Without a main frame to hold the search box, the editor searches in its own search mode.
    if (!CISearchEdit::instance().Start(this, CString(search_text().c_str()), true))
        set_search_mode(true, false, false, true);
}

void Ascii_editor::OnSearchTextChanged(vq_string text) {
    search_text() = text;
    search_step_in_viewer();
}

void Ascii_editor::search_step_in_viewer() {
    CDC* dc = m_pViewer ? m_pViewer->GetDC() : nullptr;
    if (!dc)
        return;
    m_pViewer->PrepareDC(dc);
    search_step(dc, true);
    m_pViewer->ReleaseDC(dc);
}

bool Ascii_editor::WantsSearchKey(UINT key, UINT, UINT) {
    return key == VK_F3;
}

bool Ascii_editor::OnSearchKey(UINT key, UINT, UINT) {
    if (!m_pViewer || key != VK_F3)
        return false;
    set_search_mode(true, false, true, (GetKeyState(VK_SHIFT) & 0x8000) == 0);
    return true;
}

// --- messages

void Ascii_editor::on_timer(CDC* dc, UINT_PTR) {
    if (m_pViewer)
        m_pViewer->BlinkCaret(dc);
}

void Ascii_editor::on_char(CDC* dc, UINT ch, UINT repeat, UINT flags) {
    const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    const bool alt = (flags & 0x2000) != 0;
    int modifiers = (ctrl && !alt ? mod_ctrl : 0) | ((GetKeyState(VK_SHIFT) & 0x8000) ? mod_shift : 0) |
                    (alt ? mod_alt : 0);
    if (m_pViewer)
        m_pViewer->OnChar(dc, ch, repeat, flags, modifiers);
    if (modifiers & mod_ctrl)
        return;
    if (ch == 8 || ch == 9 || ch == 13 || ch == 10)
        return;
    if (ch == 27) {
        end_search();
        return;
    }
    if (ch < 32 || ch == 127 || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return;
    // Characters arrive as code points and are kept as UTF-8.
    char bytes[4];
    int n = 0;
    if (ch < 0x80) {
        bytes[n++] = static_cast<char>(ch);
    } else if (ch < 0x800) {
        bytes[n++] = static_cast<char>(0xC0 | (ch >> 6));
        bytes[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        bytes[n++] = static_cast<char>(0xE0 | (ch >> 12));
        bytes[n++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        bytes[n++] = static_cast<char>(0xF0 | (ch >> 18));
        bytes[n++] = static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        bytes[n++] = static_cast<char>(0x80 | (ch & 0x3F));
    }
    show_search_status();
    if (m_bSearchMode) {
        search_text() += vq_string_to_lower(vq_string(bytes, n));
        search_step(dc, true);
        return;
    }
    if (!may_change())
        return;
    for (int i = 0; i < n; ++i)
        insert_char(dc, bytes[i], 0, i == n - 1);
    set_modified();
}

int Ascii_editor::key_modifiers(UINT flags) const {
    if (m_nKeyModifiers >= 0)
        return m_nKeyModifiers;
    return ((GetKeyState(VK_CONTROL) & 0x8000) ? mod_ctrl : 0) |
           ((GetKeyState(VK_SHIFT) & 0x8000) ? mod_shift : 0) | ((flags & 0x2000) ? mod_alt : 0);
}

void Ascii_editor::on_key_down_with(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers) {
    const int kept = m_nKeyModifiers;
    m_nKeyModifiers = modifiers & (mod_ctrl | mod_shift | mod_alt);
    on_key_down(dc, key, repeat, flags);
    m_nKeyModifiers = kept;
}

void Ascii_editor::on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags) {
    const int modifiers = key_modifiers(flags);
    if (m_pViewer)
        m_pViewer->OnKeyDown(dc, key, repeat, flags, modifiers);
}

void Ascii_editor::on_key_up(CDC* dc, UINT key, UINT repeat, UINT flags) {
    if (m_pViewer)
        m_pViewer->OnKeyUp(dc, key, repeat, flags);
}

void Ascii_editor::place_caret_at_point(CDC* dc, POINT pt, int flags, long) {
    if (!m_pViewer)
        return;
    CDC* own = dc ? nullptr : m_pViewer->GetDC();
    dc = dc ? dc : own;
    if (!dc)
        return;
    m_pViewer->PrepareDC(dc);
    const RECT margins = m_pViewer->MarginsInPixels(dc);
    int ox = 0, oy = 0;
    if (CTextEditMsgInterface* glue = m_pViewer->GetMsgInterface())
        glue->GetTextOrigin(dc, &ox, &oy);
    const int lh = std::max(get_line_height(dc, 0), 1);
    int y = pt.y - margins.top - oy;
    int line = (y < 0 ? 0 : y / lh) + m_pViewer->GetFirstVisibleLine();
    line = std::max(line, 0);
    const int x = pt.x - ox + m_pViewer->GetHorizontalScroll() - margins.left;
    Editor_line_iterator it(this, true);
    const char* text = it.at_display_line(line);
    if (!text) {
        text = it.last();
        line = std::max(it.get_line_count() - 1, 0);
    }
    int n = 0;
    if (text) {
        const int len = it.current_length(false);
        // The largest count whose width does not pass x.
        while (n < len && m_pViewer->GetTextWidth(dc, text, n + 1) <= x)
            ++n;
        while (n > 0 && n < len && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    const int pos = text ? it.current_position() + n : 0;
    m_caret.set_position(dc, pos, line, flags);
    m_pViewer->SetHorizontalScroll(dc, -2);
    if (flags & (2 | 0x10000))
        m_pViewer->EnsureCaretVisible(dc);
    if (own)
        m_pViewer->ReleaseDC(own);
    refresh(false);
}

void Ascii_editor::on_left_button_down(CDC* dc, UINT flags, int x, int y) {
    if (m_pViewer)
        m_pViewer->OnLButtonDown(dc, x, y, flags);
    end_search();
    m_text.close_undo_step();
    place_caret_at_point(dc, POINT{x, y}, 0, 0);
    m_bLeftButtonDown = true;
}

void Ascii_editor::on_left_button_up(CDC*, UINT, int, int) {
    m_bLeftButtonDown = false;
}

void Ascii_editor::on_left_button_double_click(CDC* dc, UINT flags, int x, int y) {
    if (m_pViewer)
        m_pViewer->OnLButtonDblClk(dc, x, y, flags);
    if (handle_double_click(dc))
        return;
    select_word_at_caret(dc);
}

void Ascii_editor::on_mouse_move(CDC* dc, UINT flags, int x, int y) {
    const int drag = m_bLeftButtonDown && (flags & MK_LBUTTON) ? 2 : 0;
    if (m_pViewer)
        m_pViewer->OnMouseMove(dc, x, y, flags, drag);
    if (drag)
        place_caret_at_point(dc, POINT{x, y}, 2, 0);
}

void Ascii_editor::on_set_focus(CDC* dc, HWND other) {
    // Back in the editor, the user's own selections count again.
    m_caret.keep_selection = false;
    if (m_pViewer)
        m_pViewer->OnSetFocus(dc, other);
}

void Ascii_editor::on_kill_focus(CDC* dc, HWND other) {
    m_bLeftButtonDown = false;
    if (m_pViewer)
        m_pViewer->OnKillFocus(dc, other);
    if (!m_caret.keep_selection)
        m_caret.assign_anchor(-1);
    end_search();
    on_focus_lost(0);
    if (m_pViewer)
        m_pViewer->Invalidate(true);
}
