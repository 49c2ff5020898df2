#include "script_ide/CBasicEditor.h"

#include "mfc/afx_app.h"
#include "script_ide/Browse_info_window.h"
#include "script_ide/Browse_poster.h"
#include "script_ide/Browse_request.h"
#include "script_ide/CBasicDebugger.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Symbol_list_popup.h"
#include "script_ide/edit_workspace.h"
#include "vqcore/lex_auto.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_parser.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <regex>

using kernel::script::Nk;
using kernel::script::Node;
using kernel::script::Value;

bool CBasicEditor::developer_rights = false;
std::function<bool(CVQSuperDoc*, const std::string&, int)> CBasicEditor::open_source;

// The process-wide switch of symbol lines in every script view.
bool g_bShowSymbolLinesGlobal = false;

namespace {

CEditSyntaxViewer* syntax_viewer(CEditViewer* v) {
    return dynamic_cast<CEditSyntaxViewer*>(v);
}

// True when evaluating the tree cannot change anything: no calls, assignments or creations; member reads
// only when `members` is set (a member without parentheses may be an operation).
bool is_pure(const Node* n, bool members, const kernel::script::Script_namespace& ns) {
    if (!n)
        return true;
    switch (n->kind) {
    case Nk::name:
        // A routine named without parentheses is called.
        if (n->special == kernel::script::Special::none &&
            (ns.find_routine(n->name) || ns.system().has_member(kernel::script::member_name(n->text))))
            return false;
        break;
    case Nk::literal:
    case Nk::local:
    case Nk::unary:
    case Nk::binary:
    case Nk::and_:
    case Nk::or_:
    case Nk::if_:
    case Nk::seq:
        break;
    case Nk::member:
        if (!members)
            return false;
        break;
    default:
        return false;
    }
    return std::all_of(n->kids.begin(), n->kids.end(),
                       [&](const Node* k) { return is_pure(k, members, ns); });
}
} // namespace

CBasicEditor::CBasicEditor() = default;

CBasicEditor::~CBasicEditor() {
    // The panel may outlive the editor: it no longer answers here.
    if (m_browseJob) {
        CBasicEditor* self = this;
        if (m_browseJob->editor.compare_exchange_strong(self, nullptr)) {
            m_browseJob->mark_done();
            if (Browse_poster* poster = browse_poster())
                poster->wake();
        }
    }
    if (get_modified_editor() == this)
        register_modified_editor(nullptr);
}

SDocWorkspace* CBasicEditor::doc_workspace() const {
    CEditWorkspace* ws = get_edit_workspace();
    return ws ? ws->GetDocWorkspace(get_workspace_name().str()) : nullptr;
}

void CBasicEditor::CreateWorkspace(bool line_numbers) {
    if (SDocWorkspace* w = ensure_doc_workspace(); w != nullptr && line_numbers)
        w->ShowLineNumbers(true);
}

void CBasicEditor::set_line_numbers(bool on) {
    if (get_edit_workspace())
        if (SDocWorkspace* w = ensure_doc_workspace())
            w->ShowLineNumbers(on);
    if (m_pViewer && m_pViewer->GetMsgInterface() && m_pViewer->GetMsgInterface()->RelayoutWindow())
        refresh(true);
}

bool CBasicEditor::get_line_numbers() {
    SDocWorkspace* w = doc_workspace();
    return w && w->line_numbers();
}

// --- typing

void CBasicEditor::insert_line_break(CDC* dc, int modifiers) {
    if (m_bSingleLine)
        return;
    if (m_bSearchMode) {
        end_search();
        return;
    }
    if (is_input_commit_suppressed() && run_command_line(dc))
        return;
    if (!m_bModified && !can_edit())
        return;
    int tabs = 0;
    CEditSyntaxViewer* syntax = syntax_viewer(m_pViewer);
    if (syntax && syntax->GetSyntaxColoring()) {
        const char* line = m_caret.caret_line_text();
        const int column = m_caret.caret_column();
        if (line) {
            int i = 0;
            while (i < column && line[i] == '\t')
                ++i;
            tabs = i;
            const char at = line[column];
            const bool at_end = at == '\0' || at == '\n';
            if (!at_end && column > i && !std::isspace(static_cast<unsigned char>(at)))
                ++tabs;
        }
    }
    m_text.close_undo_step();
    const bool joining = m_text.set_joining(true);
    insert_char(dc, '\n', 0, tabs == 0);
    for (int i = 0; i < tabs; ++i)
        insert_char(dc, '\t', 0, i == tabs - 1);
    m_text.set_joining(joining);
    (void)modifiers;
    set_modified();
}

void CBasicEditor::insert_tab(CDC* dc, int modifiers) {
    if (m_bSearchMode) {
        if (!m_caret.keep_selection)
            m_caret.anchor = -1;
        end_search();
        return;
    }
    if (!m_bModified && !can_edit())
        return;
    m_text.close_undo_step();
    CEditSyntaxViewer* syntax = syntax_viewer(m_pViewer);
    if (m_caret.has_selection() && syntax && syntax->GetSyntaxColoring() &&
        get_display_line_of_position(dc, m_caret.anchor, nullptr, false) != m_caret.display_line) {
        block_edit(dc, '\t', (modifiers & mod_shift) == 0);
        set_modified();
        return;
    }
    insert_char(dc, '\t', 0, true);
    set_modified();
}

void CBasicEditor::insert_apostrophe(CDC* dc, int modifiers) {
    if (m_bSearchMode) {
        Ascii_editor::insert_apostrophe(dc, modifiers);
        return;
    }
    if (!m_bModified && !can_edit())
        return;
    m_text.close_undo_step();
    CEditSyntaxViewer* syntax = syntax_viewer(m_pViewer);
    if (m_caret.has_selection() && syntax && syntax->GetSyntaxColoring())
        block_edit(dc, '\'', (modifiers & mod_shift) == 0);
    else
        insert_char(dc, '\'', 0, true);
    set_modified();
}

void CBasicEditor::block_edit(CDC* dc, char c, bool adding) {
    const int lo = m_caret.selection_start(), hi = m_caret.selection_end();
    const int first = text_line_of(lo);
    int last = text_line_of(hi);
    if (SEditTextPart* part = m_text.get_part(last); part && m_text.line_start(part) == hi && last > first)
        --last;
    if (!m_caret.keep_selection)
        m_caret.anchor = -1;
    const bool joining = m_text.set_joining(true);
    const int before = m_nDisplayLines;
    for (int i = adding ? first : last; adding ? i <= last : i >= first; i += adding ? 1 : -1) {
        SEditTextPart* part = m_text.get_part(i);
        if (!part)
            continue;
        const int start = m_text.line_start(part);
        char* text = m_text.get_range_text(start, start + 1);
        const char head = text ? text[0] : '\0';
        std::free(text);
        const bool empty = head == '\0' || head == '\n';
        if (empty)
            continue;
        if (adding)
            m_text.insert_char(c, 1, start, 0);
        else if (head == c)
            m_text.delete_range(start, start + 1);
    }
    m_text.set_joining(joining);
    m_text.close_undo_step();
    wrap_lines(1, first, last);
    report_lines(before, first);
    SEditTextPart* end_part = m_text.get_part(last);
    SEditTextPart* first_part = m_text.get_part(first);
    const int length = std::max(m_text.get_length(true) - 1, 0);
    int end = end_part ? m_text.line_start(end_part) : length;
    if (end_part) {
        char* line = m_text.get_range_text(end, length);
        const char* nl = line ? std::strchr(line, '\n') : nullptr;
        end += line ? static_cast<int>(nl ? nl - line : std::strlen(line)) : 0;
        std::free(line);
    }
    const int anchor = first_part ? m_text.line_start(first_part) : 0;
    m_caret.set_position(dc, std::clamp(end, 0, length),
                         get_display_line_of_position(dc, end, nullptr, false), 0);
    m_caret.assign_anchor(std::clamp(anchor, 0, length));
    if (m_pViewer)
        m_pViewer->EnsureCaretVisible(dc);
    refresh(false);
}

// --- bookmarks and breakpoints

void CBasicEditor::toggle_bookmark(int line, int flag) {
    SDocWorkspace* w = doc_workspace();
    if (!w)
        return;
    w->SetBookmark(line == -1 ? m_caret.display_line : line, flag);
    refresh(false);
}

void CBasicEditor::go_to_bookmark(bool forward) {
    SDocWorkspace* w = doc_workspace();
    if (!w)
        return;
    const int current = m_caret.display_line;
    const int last_line = std::max(m_nDisplayLines - 1, 0);
    auto& marks = w->bookmarks();
    for (auto it = marks.begin(); it != marks.end();)
        it = *it > last_line ? marks.erase(it) : std::next(it);
    int target = -1;
    if (forward) {
        auto after = marks.upper_bound(current);
        if (after != marks.end())
            target = *after;
        else if (!marks.empty() && *marks.begin() < current)
            target = *marks.begin();
    } else {
        auto at = marks.lower_bound(current);
        if (at != marks.begin())
            target = *std::prev(at);
        else if (!marks.empty() && *marks.rbegin() > current)
            target = *marks.rbegin();
    }
    if (target >= 0)
        show_line(target, true, false, -1, 0, nullptr);
    refresh(false);
}

int CBasicEditor::breakpoint_module() const {
    if (m_nCallerWord != 0)
        return static_cast<int>(m_nCallerWord);
    if (!m_pInterpreter || m_strModuleName.IsEmpty())
        return 0;
    const int id = m_pInterpreter->machine().ns().find_module(m_strModuleName.str());
    return id > 0 ? id : 0;
}

void CBasicEditor::toggle_breakpoint(int) {
    if (!m_pInterpreter)
        return;
    Qvm_debug_tool tool(m_pInterpreter->machine());
    tool.switch_breakpoint(breakpoint_module(), m_caret.display_line + 1, 0);
    refresh(false);
    if (breakpoint_switched)
        breakpoint_switched();
}

void CBasicEditor::on_key_down(CDC* dc, UINT key, UINT repeat, UINT flags) {
    Ascii_editor::on_key_down(dc, key, repeat, flags);
    const int m = key_modifiers(flags);
    const bool ctrl = (m & mod_ctrl) != 0;
    const bool shift = (m & mod_shift) != 0;
    if (key == VK_F2) {
        if (ctrl)
            toggle_bookmark(-1, 1);
        else
            go_to_bookmark(!shift);
    } else if (key == VK_F9) {
        if (ctrl && shift)
            refresh(false);
        else
            toggle_breakpoint(m);
    }
}

int CBasicEditor::on_context_command(UINT id) {
    switch (id) {
    case cmd_show_symbol_lines:
        if (CEditSyntaxViewer* v = syntax_viewer(m_pViewer))
            v->SetSymbolLines(!v->GetSymbolLines());
        return 1;
    case cmd_line_numbers:
        set_line_numbers(!get_line_numbers());
        return 1;
    case cmd_global_symbol_lines:
        g_bShowSymbolLinesGlobal = !g_bShowSymbolLinesGlobal;
        refresh(true);
        return 1;
    default:
        return Ascii_editor::on_context_command(id);
    }
}

// --- tooltip

vq_string CBasicEditor::get_tooltip_text(int, int) {
    if (!m_caret.has_selection() || !m_pInterpreter)
        return vq_string();
    const std::string text = get_selected_text().str();
    // Hovering must not run anything: only expressions without calls are evaluated, and member reads
    // (which may be operations) only while the script stands still in the debugger.
    auto& machine = m_pInterpreter->machine();
    const bool stopped = machine.debugger && machine.debugger->is_locked();
    std::shared_ptr<kernel::script::Script_code> code;
    try {
        code = kernel::script::parse_script(text, kernel::script::Parse_mode::expression);
    } catch (const basic_exeption&) {
        return vq_string();
    }
    if (!code || !is_pure(code->root, stopped, machine.ns()))
        return vq_string();
    try {
        Value v = stopped ? machine.evaluate_here(*code) : machine.run(*code, m_pInterpreter->GetSelfRef());
        return vq_string(kernel::script::to_text(v));
    } catch (const basic_exeption& e) {
        return vq_string(e.what());
    }
}

// --- message-source jump

bool CBasicEditor::find_message_source(const std::string& line, std::string& module, int& number) {
    static const std::regex error_line(R"(module\s+(\S+)\s+line\s+(\d+))", std::regex::icase);
    static const std::regex stack_row(R"(^\s*([A-Za-z_][A-Za-z0-9_ ]*):(\d+)(\s|$))");
    std::smatch m;
    if (std::regex_search(line, m, error_line) || std::regex_search(line, m, stack_row)) {
        module = m[1].str();
        number = std::atoi(m[2].str().c_str());
        return number > 0;
    }
    return false;
}

bool CBasicEditor::handle_double_click(CDC*) {
    const char* text = m_caret.caret_line_text();
    if (!text)
        return false;
    const char* nl = std::strchr(text, '\n');
    const std::string line(text, nl ? static_cast<std::size_t>(nl - text) : std::strlen(text));
    std::string module;
    int number = 0;
    if (!find_message_source(line, module, number))
        return false;
    commit_modified_editor();
    return open_source && open_source(get_document(), module, number);
}

// --- console

std::string CBasicEditor::run_console_text(const std::string& text, bool& committed) {
    committed = false;
    Qarta_vm_commander commander(m_pInterpreter ? m_pInterpreter->machine()
                                                : kernel::script::Script_machine::current());
    Value result;
    try {
        commander.execute_ui(result, text, m_pInterpreter ? m_pInterpreter->GetSelfRef() : Value(), 4096, 0);
    } catch (const basic_exeption& e) {
        return e.what();
    }
    if (qThread* t = Qarta_server::get_current_calling_thread(); t && t->has_open_transaction()) {
        t->commit_transaction();
        committed = true;
    }
    return kernel::script::to_text(result);
}

bool CBasicEditor::run_command_line(CDC* dc) {
    DWORD total_from = GetTickCount(), commit_from = total_from, end = total_from;
    const char* line_text = m_caret.caret_line_text();
    if (!line_text)
        return false;
    const char* nl = std::strchr(line_text, '\n');
    const std::string line(line_text, nl ? static_cast<std::size_t>(nl - line_text) : std::strlen(line_text));
    if (line.empty() || (line[0] != '?' && line[0] != '!' && line[0] != '@'))
        return false;
    const int text_line = text_line_of(m_caret.position);
    const bool last_line = text_line >= m_text.get_line_count() - 1;
    // The host hears of a command before it runs and after.
    if (m_pViewer)
        m_pViewer->ForwardHook3(0, 0, 0, 0);

    std::string output;
    if (!developer_rights) {
        output = "\n>commands need developer rights\n";
    } else {
        std::string result;
        const char first = line[0];
        std::size_t i = 0;
        if (first == '?' || first == '!') {
            while (i < line.size() && (line[i] == '?' || line[i] == '!'))
                ++i;
            const std::string rest = line.substr(i);
            total_from = GetTickCount();
            bool committed = false;
            result = run_console_text(rest, committed);
            if (committed)
                commit_from = GetTickCount();
            end = GetTickCount();
            if (first == '?' && !rest.empty() && (rest[0] == '^' || rest[0] == '#')) {
                qThread* t = Qarta_server::get_current_calling_thread();
                for (std::size_t k = 0; k < rest.size() && rest[k] == rest[0]; ++k)
                    if (t)
                        rest[0] == '^' ? t->undo() : t->redo();
            }
        } else {
            while (i < line.size() && (line[i] == '?' || line[i] == '@' || line[i] == '!'))
                ++i;
            std::size_t digits = i;
            while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits])))
                ++digits;
            long count = digits > i ? std::atol(line.substr(i, digits - i).c_str()) : 1;
            count = std::min<long>(count, max_repeat);
            const std::string rest = line.substr(digits);
            for (long k = 0; k < count; ++k) {
                bool committed = false;
                result = run_console_text(rest, committed);
            }
            end = GetTickCount();
        }
        output = "\n>" + result;
        if (end - total_from > 15) {
            output += "\n                        time: " + std::to_string(end - total_from) + "ms";
            if (end - commit_from > 15)
                output += " commit time: " + std::to_string(end - commit_from) + "ms";
        }
        output += "\n";
    }
    if (m_pViewer)
        m_pViewer->ForwardHook4(0, 0, 0, 0);
    if (!m_caret.keep_selection)
        m_caret.anchor = -1;
    if (last_line) {
        caret_end(dc, 0);
        const int inserted = insert_text(output.c_str(), m_caret.position);
        rebuild_wrap_map();
        m_caret.set_position(dc, m_caret.position + inserted,
                             get_display_line_of_position(dc, m_caret.position + inserted, nullptr, false),
                             0);
        insert_text("?", m_caret.position);
        rebuild_wrap_map();
        caret_end(dc, 0);
    } else {
        show_line(m_caret.display_line + 1, true, false, -1, 0, nullptr);
        const char* next = m_caret.caret_line_text();
        const char* next_end = next ? std::strchr(next, '\n') : nullptr;
        const int length = next ? static_cast<int>(next_end ? next_end - next : std::strlen(next)) : 0;
        if (length > 0)
            m_text.delete_range(m_caret.position, m_caret.position + length);
        // The output replaces the next line; its leading line break is the one already there.
        const std::string body = output.substr(1, output.size() - 2);
        insert_text(body.c_str(), m_caret.position);
        rebuild_wrap_map();
        caret_end(dc, 0);
    }
    refresh(false);
    return true;
}

// --- compiling

CBasicEditor::Compile_result CBasicEditor::compile_module(kernel::script::Script_namespace& ns,
                                                          const std::string& name) {
    Compile_result r;
    try {
        r.module = ns.add_module(name, get_text().str());
        r.ok = true;
        m_nCallerWord = r.module;
    } catch (const basic_exeption& e) {
        r.line = e.line();
        r.message = e.what();
        if (r.line > 0)
            go_to_line(r.line);
    }
    return r;
}

// --- browsing and completion

void CBasicEditor::browse_symbol(CDC*, int mode) {
    if (mode == 0 && !CEditViewer::symbol_help_flag)
        return;
    CEditSyntaxViewer* syntax = syntax_viewer(m_pViewer);
    if (!(syntax && syntax->GetSyntaxColoring()) && !is_input_commit_suppressed())
        return;
    // The browser lives on the assistance's animator thread.
    Browse_poster* poster = browse_poster();
    if (!poster || !poster->start_threads()) {
        browse_failed();
        return;
    }
    if (mode == Browse_request::close) {
        poster->post_close();
        return;
    }
    auto snapshot = std::make_shared<Browse_snapshot>();
    Browse_request& request = snapshot->request;
    request.mode = mode;
    const unsigned flags =
        Browse_request::scan | (is_input_commit_suppressed() ? Browse_request::console : 0u) |
        (mode == 0 ? Browse_request::copy_for_completion : Browse_request::copy_for_symbol);
    if (!scan_to_caret(get_text().str(), m_caret.position, request, flags))
        return;
    // The request anchors the popup at the caret's point on the screen; the popup itself goes below
    // the caret's line. Without a window of its own the popup belongs to the editor's window.
    const HWND owner = popup_window();
    POINT anchor{m_caret.x, m_caret.y};
    if (m_pViewer) {
        anchor.x -= m_pViewer->GetHorizontalScroll();
        anchor.y -= m_pViewer->GetVerticalOffset();
    }
    if (owner)
        ::ClientToScreen(owner, &anchor);
    request.caret_x = anchor.x;
    request.caret_y = anchor.y;
    const POINT below = popup_point(owner);
    snapshot->anchor = RECT{anchor.x, anchor.y, anchor.x + 50, std::max(anchor.y + 25, below.y)};
    snapshot->owner = owner;
    // What the panel lists is taken here, from the machine as it stands: the animator never reads it.
    if (m_pInterpreter) {
        const auto& ns = m_pInterpreter->machine().ns();
        if (mode == Browse_request::completion) {
            // A console names what it runs on: the item with the user's focus, whose members complete.
            const qType* context = self_type;
            if (is_input_commit_suppressed())
                if (qItem* focus = kernel::binding::answered_item(m_pInterpreter->GetSelfRef()))
                    context = focus->get_type();
            snapshot->rows = completion_candidates(request, ns, context);
        } else {
            snapshot->symbols = std::make_shared<Browse_symbols>(ns);
            snapshot->routine = browse_routine(request, ns, breakpoint_module());
        }
    }
    // The panel still serves this editor: it only refreshes.
    if (m_browseJob && !m_browseJob->is_done() && m_browseJob->editor.load() == this) {
        m_browseJob->ask_refresh(std::move(snapshot));
        poster->wake();
        // Unless the panel ended meanwhile: then the request opens it again.
        if (!m_browseJob->is_done())
            return;
        snapshot = std::const_pointer_cast<Browse_snapshot>(m_browseJob->request());
    }
    std::shared_ptr<Browse_job_state> job = poster->take_job();
    if (!job)
        return;
    job->reset_counters();
    job->set_best_name(std::string());
    job->ask_show(std::move(snapshot));
    job->editor = this;
    // Cleared here rather than when the animator takes the request: a key that ends the panel before
    // then is not undone.
    job->clear_done();
    m_browseJob = job;
    if (!poster->post_show(job))
        job->mark_done();
}

std::shared_ptr<Browse_job_state> CBasicEditor::browse_job() const {
    return m_browseJob && !m_browseJob->is_done() && m_browseJob->editor.load() == this ? m_browseJob
                                                                                        : nullptr;
}

void CBasicEditor::end_browse_job() {
    if (Browse_poster* poster = browse_poster())
        if (std::shared_ptr<Browse_job_state> job = poster->job()) {
            job->mark_done();
            poster->wake();
        }
}

void CBasicEditor::insert_best_name() {
    const std::shared_ptr<Browse_job_state> job = browse_job();
    if (!job)
        return;
    const std::shared_ptr<const Browse_snapshot> s = job->request();
    if (s && s->request.mode == Browse_request::completion)
        insert_completion(s->request, job->best_name());
}

bool CBasicEditor::open_routine_source(int module, int line) {
    if (module <= 0 || line <= 0)
        return false;
    if (m_pInterpreter && open_source) {
        const std::string& name = m_pInterpreter->machine().ns().module_name(module);
        if (!name.empty() && open_source(get_document(), name, line))
            return true;
    }
    if (module != breakpoint_module())
        return false;
    go_to_line(line);
    return true;
}

void CBasicEditor::browse_failed() {
    // The assistance threads, where the browser lives, could not start.
    ::MessageBoxA(popup_window(), "OnBrowse FAILED", "Error", MB_OK | MB_ICONSTOP);
}

void CBasicEditor::place_caret_at_point(CDC* dc, POINT pt, int flags, long spare) {
    // A click puts the caret elsewhere: the popup no longer belongs to it.
    end_browse_job();
    Ascii_editor::place_caret_at_point(dc, pt, flags, spare);
}

void CBasicEditor::on_focus_lost(int why) {
    if (why != 0)
        end_browse_job();
    Ascii_editor::on_focus_lost(why);
}

POINT CBasicEditor::popup_point(HWND owner) {
    POINT at{m_caret.x, m_caret.y};
    if (m_pViewer) {
        at.x -= m_pViewer->GetHorizontalScroll();
        at.y -= m_pViewer->GetVerticalOffset();
        CDC* dc = m_pViewer->GetDC();
        at.y += std::max(get_line_height(dc, 0), 12);
        m_pViewer->ReleaseDC(dc);
    }
    if (owner)
        ::ClientToScreen(owner, &at);
    return at;
}

void CBasicEditor::replace_range(int start, int end, const vq_string& text, int) {
    const int length = std::max(m_text.get_length(true) - 1, 0);
    start = std::clamp(start, 0, length);
    end = std::clamp(end, start, length);
    m_text.close_undo_step();
    const bool joining = m_text.set_joining(true);
    if (!m_caret.keep_selection)
        m_caret.anchor = -1;
    if (end > start)
        delete_selection_range(nullptr, start, end);
    m_caret.set_position(nullptr, start, get_display_line_of_position(nullptr, start, nullptr, false), 0);
    const std::string t = text.str();
    for (std::size_t i = 0; i < t.size(); ++i)
        insert_char(nullptr, t[i], 0, i + 1 == t.size());
    m_text.set_joining(joining);
    m_text.close_undo_step();
    set_modified();
    refresh(false);
}

void CBasicEditor::insert_completion(const Browse_request& request, const std::string& name) {
    // The keyboard comes back to the window the editor is in (a module's window of its own, else the
    // application's main window).
    HWND top = popup_window() ? ::GetAncestor(popup_window(), GA_ROOT) : nullptr;
    if (CWnd* main = AfxGetMainWnd(); !top && main != nullptr)
        top = main->GetSafeHwnd();
    if (top)
        ::SetForegroundWindow(top);
    if (name.empty() || !may_change())
        return;
    const std::string text = get_text().str();
    const int p = request.last_token_position;
    // The request must still describe the caret's line: the text may have changed since.
    if (p < request.line_start || p > m_caret.position || p > static_cast<int>(text.size()))
        return;
    Lex_auto lexer(std::string_view(text).substr(static_cast<std::size_t>(p)));
    int t = lexer.lexem_ex(true);
    while (t == vqcore::lex::comment || t == vqcore::lex::white_space || t == vqcore::lex::line_end)
        t = lexer.lexem_ex(true);
    if (t == vqcore::lex::identifier || (t >= 1000 && request.prefix.size() > 0)) {
        const int start = p + static_cast<int>(lexer.token_start());
        const int end = p + static_cast<int>(lexer.token_end());
        if (start <= m_caret.position && end >= m_caret.position) {
            replace_range(start, end, vq_string(name));
            return;
        }
    }
    replace_range(m_caret.position, m_caret.position, vq_string(name));
}

bool CBasicEditor::get_symbol_range_at_caret(int* start, int* caret, int* end) {
    Browse_request r;
    scan_to_caret(get_text().str(), m_caret.position, r, Browse_request::token_end);
    if (start)
        *start = r.last_token_position;
    if (caret)
        *caret = m_caret.position;
    if (end)
        *end = r.token_end_position;
    return true;
}

bool CBasicEditor::pre_translate_key(CDC* dc, UINT key, UINT repeat, UINT flags, int modifiers) {
    // A key in the editor means the user has left the symbol list.
    if (m_pSymbolList && m_pSymbolList->is_shown())
        hide_symbol_list();
    const std::shared_ptr<Browse_job_state> job = browse_job();
    if (!job)
        return Ascii_editor::pre_translate_key(dc, key, repeat, flags, modifiers);
    Browse_poster* poster = browse_poster();
    switch (key) {
    case VK_RETURN:
        // The name the panel shows first goes in; no line break.
        if (job->shows_current())
            insert_best_name();
        job->mark_done();
        break;
    case VK_ESCAPE:
        job->mark_done();
        CEditViewer::symbol_help_flag = false;
        break;
    case VK_DOWN:
        // The popup takes the keyboard, so that the arrows move in its list.
        job->ask(Browse_job_state::focus);
        break;
    case VK_BACK:
    case VK_RIGHT:
        job->mark_done();
        if (poster)
            poster->wake();
        return false;
    case VK_SHIFT:
    case VK_SPACE:
    case VK_OEM_COMMA:
    case VK_OEM_PERIOD:
        return false;
    default:
        // The keys of the characters that go on with a name keep the popup; any other ends it.
        if (!((key >= 0x41 && key <= 0x5A) || (key >= 0x61 && key <= 0x7A) || (key >= 0x30 && key <= 0x39) ||
              key == 0x5F || key == 0x2E))
            end_browse_job();
        return false;
    }
    if (poster)
        poster->wake();
    return true;
}

void CBasicEditor::on_char(CDC* dc, UINT ch, UINT repeat, UINT flags) {
    // A character that ends a name takes the name chosen in the completion list first.
    if (const std::shared_ptr<Browse_job_state> job = browse_job();
        job && (ch == ' ' || ch == '(' || ch == ')' || ch == ',' || ch == '.')) {
        if (job->shows_current())
            insert_best_name();
        job->mark_done();
    }
    Ascii_editor::on_char(dc, ch, repeat, flags);
    if (!m_bSearchMode && (std::isalnum(static_cast<int>(ch & 0x7F)) || ch == '_' || ch == '.') && ch < 0x80)
        browse_symbol(dc, 0);
}
