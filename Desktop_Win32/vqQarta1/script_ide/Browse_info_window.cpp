#include "script_ide/Browse_info_window.h"

#include "script_ide/Browse_info.h"
#include "script_ide/Browse_poster.h"
#include "script_ide/CBasicEditor.h"
#include "script_ide/CEditViewer.h"
#include "vqcore/informer.h"
#include "vqcore/lex_auto.h"
#include "vqcore/vq_string.h"
#include "vqframe/CFocusState.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_ast.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_symbols.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

namespace lx = vqcore::lex;

namespace {
constexpr const char* popup_class = "BrowseInfoWndClass";

// The list control's own procedure, which the browser's lists hand their messages on to.
std::atomic<WNDPROC>& list_class_proc() {
    static std::atomic<WNDPROC> proc{nullptr};
    return proc;
}

bool iequals(const std::string& a, const char* b) {
    const std::size_t n = std::char_traits<char>::length(b);
    if (a.size() != n)
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

void keep_matching(std::vector<std::string>& out, const std::vector<std::string>& names,
                   const std::string& prefix) {
    for (const std::string& n : names)
        if (element_matches_prefix(n, prefix))
            out.push_back(n);
}
} // namespace

std::vector<std::string> completion_candidates(const Browse_request& r,
                                               const kernel::script::Script_namespace& ns,
                                               const qType* self_type) {
    std::vector<std::string> out;
    const int last = r.last_token;
    const int previous = r.previous_token;
    // The global names that start with the prefix; with no prefix the first hundred of them.
    const auto add_globals = [&](const std::string& prefix) {
        const std::vector<std::string> names = kernel::script::Symbol_index::global_names(ns);
        if (!prefix.empty()) {
            keep_matching(out, names, prefix);
            return;
        }
        for (std::size_t i = 0; i < names.size() && i < 100; ++i)
            out.push_back(names[i]);
    };
    if (last == lx::identifier && (previous == lx::as_colon || previous == lx::kw_new)) {
        // A name after "as" or "new": the global names.
        add_globals(r.prefix);
    } else if (last == lx::as_colon) {
        add_globals(std::string());
    } else if (last == lx::dot || (last == lx::identifier && previous == lx::dot)) {
        // The members of the type a path from self leads to; none without that type.
        if (r.path.empty() || !self_type)
            return out;
        const std::size_t dot = r.path.find('.');
        const std::string root = r.path.substr(0, dot);
        if (!iequals(root, "self"))
            return out;
        const qType* type =
            dot == std::string::npos ? self_type : Browse_info::path_type(*self_type, r.path.substr(dot + 1));
        if (type)
            out = Browse_info::completion(*type, last == lx::dot ? std::string() : r.prefix);
    } else if (last == lx::identifier && !r.prefix.empty()) {
        // A name being typed: the members of the item's type, then the global names while the list
        // is not long already.
        if (self_type)
            out = Browse_info::completion(*self_type, r.prefix);
        if (out.size() < 300)
            add_globals(r.prefix);
    }
    // Each name once, where it came first.
    std::vector<std::string> once;
    std::set<std::string> seen;
    for (std::string& name : out)
        if (seen.insert(name).second)
            once.push_back(std::move(name));
    return once;
}

std::string browse_routine(const Browse_request& r, const kernel::script::Script_namespace& ns, int module) {
    std::string routine;
    browse_rows(r, ns, module, &routine, false);
    return routine;
}

std::vector<std::string> browse_rows(const Browse_request& r, const kernel::script::Script_namespace& ns,
                                     int module, std::string* routine_out, bool with_rows) {
    Browse_info info(ns);
    std::string routine = info.routine_at(module, r.caret_line_index + 1);
    // The name at the caret, when it is a routine, is what the user points at.
    if (!r.prefix.empty())
        for (const std::string& name : info.routines())
            if (name == r.prefix ||
                (name.size() > r.prefix.size() + 2 &&
                 name.compare(name.size() - r.prefix.size(), std::string::npos, r.prefix) == 0 &&
                 name.compare(name.size() - r.prefix.size() - 2, 2, "::") == 0))
                routine = name;
    if (routine_out)
        *routine_out = routine;
    if (routine.empty() || !with_rows)
        return {};
    if (r.mode == Browse_request::calls)
        return info.calls(routine);
    if (r.mode == Browse_request::callers)
        return info.callers(routine);
    std::vector<std::string> rows;
    std::function<void(const Browse_info::Impact&, int)> walk = [&](const Browse_info::Impact& node,
                                                                    int depth) {
        for (const auto& b : node.below) {
            const char* kind = b.kind == 1 ? "READ " : b.kind == 3 ? "WRITE " : "CALLS ";
            rows.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + kind + b.name);
            walk(b, depth + 1);
        }
    };
    walk(info.data_impact(routine), 0);
    return rows;
}

Browse_info_window::Browse_info_window(CBasicEditor* requester, Browse_info_host* host)
    : m_pRequester(requester), m_pHost(host) {}

Browse_info_window::~Browse_info_window() {
    close();
}

bool Browse_info_window::make_window(HWND owner) {
    if (m_hWnd)
        return true;
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, popup_class, &existing)) {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_GLOBALCLASS | CS_DROPSHADOW;
        wc.lpfnWndProc = &Browse_info_window::proc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a class's system colour travels as its brush
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE));
        wc.lpszClassName = popup_class;
        ::RegisterClassA(&wc);
    }
    // A child window of the chain belongs to its parent; the first one to the desktop, or to the window
    // a browser without assistance shows for.
    const HWND belongs_to = m_pParent && m_pParent->m_hWnd ? m_pParent->m_hWnd : owner;
    m_hWnd =
        ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, popup_class, "browse_info_frame",
                          WS_POPUP | WS_BORDER, 0, 0, width, height, belongs_to, nullptr, nullptr, nullptr);
    if (!m_hWnd)
        return false;
    ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    m_hList = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 0, 0,
                                width - 2, height - 2, m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    if (m_hList) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a window's procedure is kept as a window word
        const auto list = reinterpret_cast<WNDPROC>(::GetWindowLongPtrA(m_hList, GWLP_WNDPROC));
        if (list != &Browse_info_window::list_proc) {
            list_class_proc().store(list);
            ::SetWindowLongPtrA(m_hList, GWLP_WNDPROC,
                                reinterpret_cast<LONG_PTR>(&Browse_info_window::list_proc));
        }
    }
    return true;
}

bool Browse_info_window::open(const Browse_request& request, std::vector<std::string> rows, POINT at,
                              HWND owner) {
    m_request = request;
    m_nMode = request.mode;
    m_rows = std::move(rows);
    if (m_rows.empty()) {
        drop_rows_shown();
        return false;
    }
    return show_listed(at, owner);
}

bool Browse_info_window::show_listed(POINT at, HWND owner) {
    if (!make_window(owner))
        return false;
    if (m_pChild)
        m_pChild->end_with(0);
    show_rows();
    return show_at(at, owner);
}

bool Browse_info_window::show_at(POINT corner, HWND owner) {
    if (!make_window(owner))
        return false;
    // The first window stays above the others; a child keeps its place among them.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): HWND_TOPMOST is the system's marker handle
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, corner.x, corner.y, width, height,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | (m_pParent ? SWP_NOZORDER : 0u));
    return true;
}

bool Browse_info_window::is_shown() const {
    return m_hWnd != nullptr && ::IsWindowVisible(m_hWnd);
}

RECT Browse_info_window::window_rect() const {
    RECT r{};
    if (m_hWnd)
        ::GetWindowRect(m_hWnd, &r);
    return r;
}

void Browse_info_window::close() {
    // The windows after this one go first.
    if (m_pChild)
        m_pChild->close();
    if (m_hWnd) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = m_hList = nullptr;
}

Browse_info_window* Browse_info_window::create_child() {
    if (!m_pChild) {
        m_pChild = std::make_unique<Browse_info_window>(m_pRequester, m_pHost);
        m_pChild->m_pParent = this;
        m_pChild->m_hOwner = m_hWnd;
    }
    return m_pChild.get();
}

Browse_info_window* Browse_info_window::deepest_shown() {
    Browse_info_window* w = this;
    while (w->m_pChild && w->m_pChild->is_shown())
        w = w->m_pChild.get();
    return w;
}

void Browse_info_window::end_with(int r) {
    m_nResult = r;
    const bool first_end = !m_bEnded;
    m_bEnded = true;
    if (first_end && !m_pParent && m_pHost)
        m_pHost->root_ended();
    if (m_pChild && m_pChild->is_shown())
        m_pChild->end_with(r & ~1);
    hide();
    if (m_bRunning)
        if (Browse_poster* poster = browse_poster())
            poster->break_loop();
    if (!m_pParent)
        return;
    // While the parent's loop runs, its drill-in carries "close all" on once this window's loop has
    // returned.
    if (m_pParent->m_bRunning && browse_poster())
        return;
    // "Close all" goes on to the parent unless the user went back into it meanwhile.
    Browse_info_window* parent = m_pParent;
    const bool stop = (parent->m_uFlags & flag_child_closed_by_focus) != 0;
    parent->m_uFlags &= ~flag_child_closed_by_focus;
    if ((r & 1) && !stop)
        parent->end_with(r);
}

void Browse_info_window::drop_rows_shown() {
    // The browser's first window stays for the next request; a window of its own goes.
    if (m_pHost)
        hide();
    else
        close();
}

void Browse_info_window::hide() {
    if (!m_hWnd || !::IsWindowVisible(m_hWnd))
        return;
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_ASYNCWINDOWPOS | SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE |
                       SWP_NOSIZE);
    // The keyboard goes back to the window the request came from.
    if (std::exchange(m_bHasKeys, false) && !m_pParent && m_hOwner)
        if (HWND top = ::GetAncestor(m_hOwner, GA_ROOT))
            ::SetForegroundWindow(top);
}

int Browse_info_window::show_and_run(POINT corner, bool focus, const std::function<void()>& shown) {
    if (!show_at(corner, m_hOwner))
        return 0;
    m_bEnded = false;
    if (focus) {
        focus_first_row();
        m_bHasKeys = true;
        // Active first: the focus goes only to a window of the active one.
        ::SetForegroundWindow(m_hWnd);
        ::SetFocus(m_hList);
    }
    if (shown)
        shown();
    Browse_poster* poster = browse_poster();
    if (!poster || m_bRunning)
        return 0;
    m_bRunning = true;
    while (!m_bEnded && poster->run_loop()) {
    }
    m_bRunning = false;
    hide();
    return std::exchange(m_nResult, 0);
}

void Browse_info_window::close_deepest_child() {
    deepest_shown()->end_with(1);
}

void Browse_info_window::on_focus_back() {
    if (!m_pChild || !m_pChild->is_shown())
        return;
    m_uFlags |= flag_child_closed_by_focus;
    m_pChild->deepest_shown()->end_with(1);
    // A running window keeps the mark until its drill-in has seen it.
    if (!m_bRunning)
        m_uFlags &= ~flag_child_closed_by_focus;
}

void Browse_info_window::focus_first_row() {
    select(0);
}

int Browse_info_window::selection() const {
    if (!m_hList)
        return -1;
    const LRESULT s = ::SendMessageA(m_hList, LB_GETCURSEL, 0, 0);
    return s == LB_ERR ? -1 : static_cast<int>(s);
}

void Browse_info_window::select(int row) {
    if (m_hList && row >= 0 && row < static_cast<int>(m_rows.size()))
        ::SendMessageA(m_hList, LB_SETCURSEL, static_cast<WPARAM>(row), 0);
}

std::string Browse_info_window::chosen() const {
    if (m_rows.empty())
        return {};
    const int s = selection();
    return m_rows[static_cast<std::size_t>(s >= 0 ? s : 0)];
}

void Browse_info_window::choose() {
    const std::string name = chosen();
    const Browse_request request = m_request;
    end_with(1);
    if (request.mode == Browse_request::completion && !name.empty() && m_pRequester)
        m_pRequester->insert_completion(request, name);
}

LRESULT CALLBACK Browse_info_window::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Browse_info_window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_COMMAND && HIWORD(wp) == LBN_DBLCLK) {
        if (self->m_pHost)
            self->m_pHost->do_action(*self, Browse_info_host::act_enter);
        else
            self->choose();
        return 0;
    }
    // A click into a window whose child shows: the user went back to it.
    if (self && msg == WM_COMMAND && HIWORD(wp) == LBN_SELCHANGE) {
        self->on_focus_back();
        return 0;
    }
    if (self && msg == WM_MOUSEACTIVATE) {
        self->on_focus_back();
        return MA_NOACTIVATE;
    }
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

LRESULT CALLBACK Browse_info_window::list_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const WNDPROC own = list_class_proc().load();
    if (msg == WM_KEYDOWN) {
        const LONG_PTR word = ::GetWindowLongPtrA(::GetParent(hwnd), GWLP_USERDATA);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): the window keeps its object in its user word
        auto* self = reinterpret_cast<Browse_info_window*>(word);
        // The browser acts on its keys first; the list then moves its selection as usual.
        if (self && self->m_pHost) {
            if (wp == VK_ESCAPE)
                CEditViewer::symbol_help_flag = false;
            const bool shift = ::GetKeyState(VK_SHIFT) < 0;
            const bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
            if (self->m_pHost->handle_key(*self, static_cast<UINT>(wp), shift, ctrl) != 0 &&
                !::IsWindow(hwnd))
                return 0;
        }
    }
    return own ? ::CallWindowProcA(own, hwnd, msg, wp, lp) : ::DefWindowProcA(hwnd, msg, wp, lp);
}

// --- the calls and callers lists

std::string Browse_info_window::resolve_symbol_path(const std::string& text, Symbol_info** type_symbol,
                                                    Symbol_info** symbol) const {
    *type_symbol = nullptr;
    *symbol = nullptr;
    if (text.empty() || !m_pSymbols)
        return {};
    Lex_auto lexer(text);
    const auto next = [&]() {
        int t = lexer.lexem();
        while (t == lx::white_space || t == lx::comment)
            t = lexer.lexem();
        return t;
    };
    int t = next();
    if (t == lx::kw_declare)
        t = next();
    const auto rest = [&]() {
        const std::size_t at = std::min(lexer.token_end(), text.size());
        return text.substr(at);
    };
    const auto skip_to = [&](int code) {
        for (int k = next(); k != lx::end_of_text && k != code; k = next()) {
        }
    };
    switch (t) {
    case lx::kw_function:
    case lx::kw_sub: {
        if (next() != lx::identifier)
            return {};
        *symbol = m_pSymbols->find_routine_nocase(std::string(lexer.lexem_string()));
        // The parameters in parentheses, and a function's result type ("as" and its name).
        Lex_auto ahead = lexer;
        if (next() == lx::paren_open) {
            skip_to(lx::paren_close);
            ahead = lexer;
        } else {
            lexer = ahead;
        }
        if (t == lx::kw_function && next() == lx::as_colon)
            next();
        else
            lexer = ahead;
        return rest();
    }
    case lx::kw_method: {
        if (next() != lx::identifier)
            return {};
        const std::string owner(lexer.lexem_string());
        *type_symbol = nullptr;
        if (next() != lx::owner_sep) {
            skip_to(lx::kw_inv);
            next();
            next();
            return rest();
        }
        if (next() != lx::identifier)
            return {};
        *symbol = m_pSymbols->find_routine_nocase(owner + "::" + std::string(lexer.lexem_string()));
        Lex_auto ahead = lexer;
        if (next() == lx::paren_open)
            skip_to(lx::paren_close);
        else
            lexer = ahead;
        return rest();
    }
    default:
        return {};
    }
}

namespace {

// The last name of an expression, with the owner before "::" when it has one.
std::string last_name_of(const std::string& expression, std::string* owner) {
    Lex_auto lexer(expression);
    std::string name, before;
    int previous = 0;
    for (int t = lexer.lexem(); t != lx::end_of_text; t = lexer.lexem()) {
        if (t == lx::white_space || t == lx::comment)
            continue;
        if (t == lx::identifier) {
            before = previous == lx::owner_sep ? name : std::string();
            name = std::string(lexer.lexem_string());
        }
        previous = t;
    }
    if (owner)
        *owner = before;
    return name;
}

} // namespace

bool Browse_info_window::fill_calls_list(const Browse_request& request) {
    if (request.text.empty())
        return false;
    Symbol_info* type = nullptr;
    Symbol_info* s = nullptr;
    const std::string rest = resolve_symbol_path(request.text, &type, &s);
    bool blank = true;
    for (char c : rest)
        blank = blank && std::isspace(static_cast<unsigned char>(c));
    if (!blank) {
        // An expression after the routine's header: the last routine it names is the one browsed.
        std::string owner;
        std::string name = last_name_of(rest, &owner);
        if (!request.prefix.empty() && request.word >= 0)
            name = request.prefix;
        Symbol_info* named = nullptr;
        if (!name.empty() && m_pSymbols) {
            const std::string own = s ? m_pSymbols->type_name(s->get_owner_type_code()) : std::string();
            if (!owner.empty())
                named = m_pSymbols->find_routine_nocase(owner + "::" + name);
            if (!named && !own.empty())
                named = m_pSymbols->find_routine_nocase(own + "::" + name);
            if (!named)
                named = m_pSymbols->find_routine_nocase(name);
        }
        s = named;
    }
    return m_nMode == Browse_request::callers ? add_callers_of(s) : add_calls_of(s);
}

bool Browse_info_window::fill_callers_list(const Browse_request& request) {
    return fill_calls_list(request);
}

bool Browse_info_window::add_calls_of(Symbol_info* s) {
    if (Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr)
        for (Symbol_info* callee : std::vector<Symbol_info*>(info->get_calls_references()))
            add_symbol_row(callee);
    return !m_tree.empty();
}

bool Browse_info_window::add_callers_of(Symbol_info* s) {
    if (Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr)
        for (Symbol_info* caller : std::vector<Symbol_info*>(info->get_callers_references()))
            add_symbol_row(caller);
    return !m_tree.empty();
}

void Browse_info_window::add_symbol_row(Symbol_info* s) {
    if (!s || visited(s))
        return;
    Browse_row row;
    row.level = 0;
    row.icon = routine_icon;
    row.flags = 0;
    row.state = 0;
    row.columns[0] = m_pSymbols ? m_pSymbols->owner_qualified_name(s) : s->get_name();
    m_tree.push_back(std::move(row));
    m_listedSymbols.push_back(s);
}

Symbol_info* Browse_info_window::selected_routine() const {
    const int row = selection();
    if (row < 0)
        return nullptr;
    const auto index = static_cast<std::size_t>(row);
    if (m_nMode == Browse_request::calls || m_nMode == Browse_request::callers)
        return index < m_listedSymbols.size() ? m_listedSymbols[index] : nullptr;
    if (m_nMode < Browse_request::data_impact || m_nMode > Browse_request::linked_calls ||
        index >= m_tree.size())
        return nullptr;
    const auto& memo = m_tree[index].memo;
    return memo && memo->kind == Dependency::call ? memo->symbol : nullptr;
}

bool Browse_info_window::open_list(const Browse_request& request, std::shared_ptr<Browse_symbols> symbols,
                                   POINT at, HWND owner) {
    set_symbols(std::move(symbols));
    m_request = request;
    m_nMode = request.mode;
    clear_rows();
    m_listedSymbols.clear();
    const bool made =
        request.mode == Browse_request::callers ? fill_callers_list(request) : fill_calls_list(request);
    if (!made) {
        drop_rows_shown();
        return false;
    }
    return show_listed(at, owner);
}

// --- the data views

void Browse_info_window::clear_rows() {
    m_tree.clear();
    m_listedSymbols.clear();
    m_listedImpacts.clear();
    m_listedDependencies.clear();
}

bool Browse_info_window::fill_impact_from_request(const Browse_request& request, Symbol_info* found) {
    clear_rows();
    m_listedSymbols.clear();
    // An expression before the caret (a path of names) is more than the routine: no view of it.
    if (request.text.empty() || !found || !request.path.empty())
        return false;
    m_pSymbol = found;
    m_nMode = Browse_request::data_impact;
    return show_dependency_impact(found);
}

bool Browse_info_window::show_dependency_impact(Symbol_info* s) {
    Access_rights_builder builder(s);
    const Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr;
    builder.convert_dependency_to_data_impact(info ? info->get_dependency_storage() : nullptr);
    return fill_impact_tree(s, builder.get_data_impact_storage());
}

bool Browse_info_window::show_collected_impact(Symbol_info* s) {
    Access_rights_builder builder(s);
    builder.collect_data_impact();
    return fill_impact_tree(s, builder.get_data_impact_storage());
}

bool Browse_info_window::show_dependencies(Symbol_info* s) {
    const Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr;
    const Dependency_storage* storage = info ? info->get_dependency_storage() : nullptr;
    return storage && fill_dependency_tree(s, storage);
}

bool Browse_info_window::show_linked_invariant_calls(Symbol_info* s) {
    Invariant_calls_linker linker(s, 2);
    linker.link_calls();
    const Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr;
    const Dependency_storage* storage = info ? info->get_linked_calls_storage() : nullptr;
    return storage && fill_dependency_tree(s, storage);
}

namespace {

struct Group {
    const char* text;
    int kind;
};
constexpr Group groups[] = {
    {"READ:", Dependency::read}, {"WRITE:", Dependency::write}, {"CALLS:", Dependency::call}};

void close_heading(Browse_row& heading, bool made_rows) {
    if (made_rows)
        heading.state = (heading.state & 0xFEFF) | 0xA0;
}

} // namespace

bool Browse_info_window::fill_grouped_tree(Symbol_info* s, const std::function<int(int kind)>& add_rows) {
    add_title_row(s);
    for (const Group& g : groups) {
        const int h = add_heading_row(g.text);
        const std::size_t before = m_tree.size();
        const int heaviest = add_rows(g.kind);
        Browse_row& heading = m_tree[static_cast<std::size_t>(h)];
        close_heading(heading, m_tree.size() > before);
        if (g.kind == Dependency::call && m_tree.size() > before)
            heading.icon = weight_icon(s, heaviest);
    }
    return !m_tree.empty();
}

bool Browse_info_window::fill_impact_tree(Symbol_info* s, const Data_impact_storage& storage) {
    const int n = storage.get_elements_no();
    return fill_grouped_tree(s, [&](int kind) {
        m_listedImpacts.clear();
        int heaviest = 0;
        for (int i = 0; i < n; ++i)
            if (storage[i].kind == kind)
                heaviest = std::max(heaviest, add_impact_row(storage[i]));
        return heaviest;
    });
}

bool Browse_info_window::fill_dependency_tree(Symbol_info* s, const Dependency_storage* storage) {
    if (!storage)
        return false;
    const int n = storage->get_elements_no();
    return fill_grouped_tree(s, [&](int kind) {
        m_listedDependencies.clear();
        int heaviest = 0;
        for (int i = 0; i < n; ++i)
            if ((*storage)[i].kind == kind)
                heaviest = std::max(heaviest, add_dependency_row((*storage)[i]));
        return heaviest;
    });
}

void Browse_info_window::add_title_row(Symbol_info* s) {
    Browse_row row;
    row.columns[0] = "Data Impact for: " + (m_pSymbols ? m_pSymbols->owner_qualified_name(s) : std::string());
    row.icon = weight_icon(s, symbol_weight(s));
    row.level = 0;
    row.flags = Browse_row::flag_tree;
    row.memo = std::make_shared<Data_impact_info>(Dependency::call, s);
    m_listedImpacts.push_back(*row.memo);
    m_tree.push_back(std::move(row));
}

int Browse_info_window::add_heading_row(const std::string& text) {
    Browse_row row;
    row.level = 1;
    row.icon = 137;
    row.flags = Browse_row::flag_tree;
    row.columns[0] = text;
    m_tree.push_back(std::move(row));
    return static_cast<int>(m_tree.size()) - 1;
}

int Browse_info_window::add_impact_row(const Data_impact_info& record) {
    if (std::find(m_listedImpacts.begin(), m_listedImpacts.end(), record) != m_listedImpacts.end())
        return 0;
    m_listedImpacts.push_back(record);
    Browse_row row;
    row.columns[0] =
        m_pSymbols ? m_pSymbols->owner_qualified_name(record.symbol, record.owner_type_code) : std::string();
    int w = 0;
    if (record.kind == Dependency::call) {
        if (record.symbol) {
            w = symbol_weight(record.symbol);
            row.icon = weight_icon(record.symbol, w);
        } else {
            row.icon = 132;
        }
    } else {
        row.icon = type_icon(record.value_type_code, record.link_kind);
    }
    row.flags = Browse_row::flag_tree;
    row.level = 2;
    row.memo = std::make_shared<Data_impact_info>(record);
    m_tree.push_back(std::move(row));
    return w;
}

int Browse_info_window::add_dependency_row(const Dependency& d) {
    if (d.category != Dependency::category_data || (d.target_access != 1 && d.target_access != 2))
        return 0;
    if (std::find(m_listedDependencies.begin(), m_listedDependencies.end(), d) != m_listedDependencies.end())
        return 0;
    const int count = d.get_elements_no();
    if (count == 0)
        return 0;
    std::string path = "self.";
    for (int i = 0; i < count; ++i) {
        const Dependency_info& e = d[i];
        if (e.further != -1)
            return 0;
        if (e.symbol)
            path += e.symbol->get_name();
        if (e.link_kind == Dependency_info::link_collection)
            path += "||";
        else if (i + 1 < count)
            path += ".";
    }
    const Dependency_info& last = d[count - 1];
    m_listedDependencies.push_back(d);
    Browse_row row;
    int w = 0;
    if (d.kind == Dependency::call) {
        w = d.routine ? symbol_weight(d.routine) : 0;
        row.icon = d.routine ? weight_icon(d.routine, w) : 132;
    } else {
        row.icon = type_icon(last.value_type_code, last.link_kind);
    }
    row.memo = std::make_shared<Data_impact_info>(d, last);
    row.flags = Browse_row::flag_tree;
    row.level = 2;
    row.columns[0] = path;
    row.columns[1] = m_pSymbols ? m_pSymbols->type_name(last.owner_type_code) : std::string();
    if (d.routine && m_pSymbols)
        row.columns[2] = m_pSymbols->owner_qualified_name(d.routine);
    m_tree.push_back(std::move(row));
    return w;
}

bool Browse_info_window::visited(Symbol_info* s) const {
    return std::find(m_listedSymbols.begin(), m_listedSymbols.end(), s) != m_listedSymbols.end();
}

std::int32_t Browse_info_window::symbol_weight(Symbol_info* s) {
    m_listedSymbols.clear();
    const std::int32_t depth = call_depth(s);
    m_listedSymbols.clear();
    const std::int32_t fan = max_fan_out(s);
    m_listedSymbols.clear();
    const std::int32_t impact = impact_count(s);
    return depth + fan + impact + time_weight(s);
}

std::int32_t Browse_info_window::call_depth(Symbol_info* s) {
    if (!s)
        return 0;
    if (visited(s))
        return 1;
    m_listedSymbols.push_back(s);
    std::int32_t deepest = 0;
    if (Compiler_symbol_info* info = s->get_compiler_info())
        for (Symbol_info* callee : std::vector<Symbol_info*>(info->get_calls_references()))
            deepest = std::max(deepest, call_depth(callee));
    return 1 + deepest;
}

std::int32_t Browse_info_window::max_fan_out(Symbol_info* s) {
    if (!s || visited(s))
        return 0;
    std::int32_t widest = fan_out(s);
    m_listedSymbols.push_back(s);
    if (Compiler_symbol_info* info = s->get_compiler_info())
        for (Symbol_info* callee : std::vector<Symbol_info*>(info->get_calls_references()))
            widest = std::max(widest, max_fan_out(callee));
    return widest;
}

std::int32_t Browse_info_window::fan_out(Symbol_info* s) {
    Compiler_symbol_info* info = s ? s->get_compiler_info() : nullptr;
    if (!info)
        return 0;
    std::vector<Symbol_info*> distinct;
    for (Symbol_info* callee : info->get_calls_references())
        if (callee && std::find(distinct.begin(), distinct.end(), callee) == distinct.end())
            distinct.push_back(callee);
    return static_cast<std::int32_t>(distinct.size());
}

std::int32_t Browse_info_window::impact_count(Symbol_info* s) {
    if (!s)
        return 0;
    Access_rights_builder builder(s);
    builder.collect_data_impact();
    const Data_impact_storage& storage = builder.get_data_impact_storage();
    std::vector<std::uint32_t> owners;
    for (int i = 0; i < storage.get_elements_no(); ++i)
        if (std::find(owners.begin(), owners.end(), storage[i].owner_type_code) == owners.end())
            owners.push_back(storage[i].owner_type_code);
    return static_cast<std::int32_t>(owners.size());
}

std::int32_t Browse_info_window::time_weight(Symbol_info* s) {
    if (!s)
        return 0;
    const std::int64_t ms = s->get_timing() / ticks_per_milisecond();
    return static_cast<std::int32_t>(ms / 400);
}

int Browse_info_window::weight_icon(const Symbol_info* s, int weight) {
    // Without a symbol the row has the lightest weight's icon.
    return Browse_info::weight_icon(s ? weight : 0);
}

int Browse_info_window::type_icon(std::uint32_t value_type, int link_kind) {
    switch (value_type) {
    case 0x40003:
        return 3001;
    case 0x40009:
        return 3003;
    case 0x4000D:
        return 3000;
    case 0x4000F:
        return 3004;
    case 0x40016:
        return 3002;
    case 0x40018:
        return 30;
    case 0x40019:
        return 3007;
    default:
        return link_kind == Dependency_info::link_none         ? 127
               : link_kind == Dependency_info::link_collection ? 3006
                                                               : 3008;
    }
}

bool Browse_info_window::switch_view() {
    if (m_nMode < Browse_request::data_impact || m_nMode > Browse_request::linked_calls)
        return false;
    clear_rows();
    switch (m_nMode) {
    case Browse_request::data_impact:
        m_nMode = Browse_request::dependencies;
        show_dependencies(m_pSymbol);
        break;
    case Browse_request::dependency_impact:
        m_nMode = Browse_request::linked_calls;
        show_linked_invariant_calls(m_pSymbol);
        break;
    case Browse_request::dependencies:
        m_nMode = Browse_request::dependency_impact;
        show_dependency_impact(m_pSymbol);
        break;
    default:
        m_nMode = Browse_request::data_impact;
        show_collected_impact(m_pSymbol);
        break;
    }
    show_rows();
    return true;
}

std::vector<std::string> Browse_info_window::tree_texts() const {
    std::vector<std::string> out;
    for (const Browse_row& row : m_tree) {
        std::string text = std::string(static_cast<std::size_t>(row.level) * 2, ' ') + row.columns[0];
        if (row.level == 2 &&
            (m_nMode == Browse_request::dependencies || m_nMode == Browse_request::linked_calls))
            text += " | " + row.columns[1];
        if (row.level == 2 && m_nMode == Browse_request::linked_calls)
            text += " | " + row.columns[2];
        out.push_back(std::move(text));
    }
    return out;
}

void Browse_info_window::show_rows() {
    if (m_nMode == Browse_request::calls || m_nMode == Browse_request::callers) {
        m_rows.clear();
        for (const Browse_row& row : m_tree)
            m_rows.push_back(row.columns[0]);
    } else if (m_nMode != Browse_request::completion) {
        m_rows = tree_texts();
    }
    if (!m_hList)
        return;
    ::SendMessageA(m_hList, LB_RESETCONTENT, 0, 0);
    for (const std::string& row : m_rows)
        ::SendMessageA(m_hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
    ::SendMessageA(m_hList, LB_SETCURSEL, 0, 0);
}

bool Browse_info_window::open_data_view(const Browse_request& request,
                                        std::shared_ptr<Browse_symbols> symbols, const std::string& routine,
                                        POINT at, HWND owner) {
    set_symbols(std::move(symbols));
    Symbol_info* found = routine.empty() ? nullptr : m_pSymbols->find_routine(routine);
    bool made = false;
    switch (request.mode) {
    case Browse_request::data_impact:
        made = fill_impact_from_request(request, found);
        break;
    default:
        clear_rows();
        m_listedSymbols.clear();
        m_pSymbol = found;
        m_nMode = request.mode;
        if (!found)
            break;
        made = request.mode == Browse_request::dependency_impact ? show_dependency_impact(found)
               : request.mode == Browse_request::dependencies    ? show_dependencies(found)
                                                                 : show_linked_invariant_calls(found);
        break;
    }
    if (!made) {
        drop_rows_shown();
        return false;
    }
    const int mode = m_nMode;
    if (!open(request, tree_texts(), at, owner))
        return false;
    m_nMode = mode;
    return true;
}

// --- placement

POINT popup_corner(SIZE size, const RECT& anchor, const RECT& screen, int placement) {
    POINT p{anchor.left, anchor.bottom};
    switch (placement) {
    case 2:
        p = {anchor.right, anchor.top};
        if (p.x + size.cx > screen.right)
            p.x = anchor.left - size.cx;
        break;
    case 4:
        p = {anchor.left - size.cx, anchor.top};
        if (p.x < screen.left)
            p.x = anchor.right;
        break;
    default:
        if (p.y + size.cy > screen.bottom && anchor.top - size.cy >= screen.top)
            p.y = anchor.top - size.cy;
        break;
    }
    p.x = std::max(std::min(p.x, screen.right - size.cx), screen.left);
    p.y = std::max(std::min(p.y, screen.bottom - size.cy), screen.top);
    return p;
}

// --- the host: keys and actions

Browse_info_host::Browse_info_host() : m_root(nullptr, this) {
    // Made hidden at once and reused for every request.
    m_root.make_window(nullptr);
}

Browse_info_host::~Browse_info_host() {
    if (m_job) {
        m_job->window = nullptr;
        m_job->panel = nullptr;
    }
    m_job.reset();
}

bool Browse_info_host::fill(const std::shared_ptr<const Browse_snapshot>& request) {
    m_shown = request;
    const Browse_snapshot& s = *request;
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (Browse_poster* poster = browse_poster(); poster && poster->main_window())
        ::GetWindowRect(poster->main_window(), &screen);
    const POINT at =
        popup_corner(SIZE{Browse_info_window::width, Browse_info_window::height}, s.anchor, screen, 1);
    m_root.m_hOwner = s.owner;
    switch (s.request.mode) {
    case Browse_request::completion:
        return m_root.open(s.request, s.rows, at, nullptr);
    case Browse_request::calls:
    case Browse_request::callers:
        return s.symbols && m_root.open_list(s.request, s.symbols, at, nullptr);
    case Browse_request::data_impact:
    case Browse_request::dependency_impact:
    case Browse_request::dependencies:
    case Browse_request::linked_calls:
        return s.symbols && m_root.open_data_view(s.request, s.symbols, s.routine, at, nullptr);
    default:
        return false;
    }
}

void Browse_info_host::show_request(const std::shared_ptr<Browse_job_state>& job) {
    if (!job)
        return;
    if (m_root.is_running()) {
        // The window is closing (its loop has yet to return): the show follows once it has.
        if (m_root.is_ended()) {
            m_again = job;
            return;
        }
        // The editor may post again before the first request was taken: a show of what the running
        // window shows already changes nothing (the commands asked since are the job pass's).
        if (m_job == job && job->request() == m_shown)
            return;
    }
    for (std::shared_ptr<Browse_job_state> next = job; next;) {
        next = show_once(next);
        if (std::shared_ptr<Browse_job_state> again = std::exchange(m_again, nullptr);
            !next && again && !again->is_done())
            next = std::move(again);
    }
}

void Browse_info_host::root_ended() {
    m_askedAtEnd = m_job ? m_job->request() : nullptr;
    m_bEndSeen = true;
}

std::shared_ptr<Browse_job_state> Browse_info_host::show_once(const std::shared_ptr<Browse_job_state>& job) {
    // The request as it stands now is the one shown: the refreshes asked before it are served with
    // it; a focus asked meanwhile (Down) stays in the queue, so the job pass gives the list the
    // keyboard after the fill.
    const std::shared_ptr<const Browse_snapshot> s = job->take_request_for_show();
    if (!s)
        return nullptr;
    if (m_job && m_job != job) {
        m_job->window = nullptr;
        m_job->panel = nullptr;
    }
    m_job = job;
    job->window = &m_root;
    job->panel = m_root.hwnd();
    m_root.set_requester(job->editor.load());
    m_nRequestMode = s->request.mode;
    const bool made = fill(s);
    job->set_best_name(made && s->request.mode == Browse_request::completion ? m_root.chosen()
                                                                             : std::string());
    if (!made) {
        // Nothing to show: the job ends (unless the editor has asked again meanwhile), and whatever the
        // chain still shows closes.
        job->previous_served = job->served.load();
        job->mark_done_for(s.get());
        m_root.close_deepest_child();
        return nullptr;
    }
    // A request that comes while the window runs only changes its rows.
    if (m_root.is_running()) {
        job->previous_served = job->served.load();
        return nullptr;
    }
    const RECT box = m_root.window_rect();
    const bool focus = s->request.mode != Browse_request::completion;
    // The editor sees its request shown once the panel is on the screen and, where it takes the
    // keyboard, has it: a key the user presses from then on reaches the panel.
    m_bEndSeen = false;
    m_root.show_and_run(POINT{box.left, box.top}, focus,
                        [&job] { job->previous_served = job->served.load(); });
    job->previous_served = job->served.load();
    // The panel has closed (a key, code 38, the job's end): the job is over, so that the editor's
    // next request opens the panel again rather than refreshing a hidden one. A request the editor made
    // while it closed opens it again with that request.
    const std::shared_ptr<const Browse_snapshot> last = job->request();
    if (!std::exchange(m_bEndSeen, false)) {
        if (last && last == m_shown)
            job->mark_done_for(last.get());
        return nullptr;
    }
    if (last == m_askedAtEnd) {
        job->mark_done_for(last.get());
        return nullptr;
    }
    return job->is_done() ? nullptr : job;
}

void Browse_info_host::close_request() {
    if (m_root.is_shown())
        m_root.close_deepest_child();
}

void Browse_info_host::focus_request() {
    if (!m_root.is_shown())
        return;
    m_root.focus_first_row();
    m_root.m_bHasKeys = true;
    ::SetForegroundWindow(m_root.hwnd());
    ::SetFocus(m_root.list());
}

void Browse_info_host::step_job(Browse_job_state& job) {
    // The window is closing: what the editor asked meanwhile waits for its next show.
    if (m_root.is_running() && m_root.is_ended())
        return;
    // The editor's commands in the order asked, each once; one asked while these are served waits
    // for the next pass.
    for (Browse_job_state::Asked asked = job.next_command(); asked.command != Browse_job_state::no_command;
         asked = job.next_command()) {
        job.word = 0;
        switch (asked.command) {
        case Browse_job_state::refresh: {
            const std::shared_ptr<const Browse_snapshot> s = job.request();
            const bool made = s && job.window == &m_root && fill(s);
            job.set_best_name(made && s->request.mode == Browse_request::completion ? m_root.chosen()
                                                                                    : std::string());
            // Nothing to show: the job ends, unless a newer request waits in the queue.
            if (!made)
                job.mark_done_for(s.get());
            break;
        }
        case Browse_job_state::focus:
            if (job.window == &m_root && m_root.is_shown()) {
                // The list takes the keys on its second row: Down moved there.
                m_root.select(1);
                m_root.m_bHasKeys = true;
                ::SetForegroundWindow(m_root.hwnd());
                ::SetFocus(m_root.list());
            }
            break;
        default:
            break;
        }
        // Out of the queue; one the editor's reset dropped meanwhile is not there any more.
        job.command_served(asked);
    }
    job.previous_served = job.served.load();
}

void Browse_info_host::job_closed(Browse_job_state& job) {
    if (job.window == &m_root && m_root.is_shown())
        m_root.end_with(0);
}

int Browse_info_host::handle_key(Browse_info_window& w, UINT key, bool shift, bool ctrl) {
    int action = -1;
    const bool data_view =
        w.mode() >= Browse_request::data_impact && w.mode() <= Browse_request::linked_calls;
    switch (key) {
    case VK_TAB:
        action = act_tab;
        break;
    case VK_RETURN:
        action = act_enter;
        break;
    case VK_ESCAPE:
        action = act_escape;
        break;
    case VK_LEFT:
        if (data_view) {
            // Back from a data view only from its first row; elsewhere Left stays in the list.
            if (!shift && !ctrl && w.selection() == 0)
                action = act_back;
        } else {
            action = shift ? act_callers : act_back;
        }
        break;
    case VK_RIGHT:
        action = shift ? act_back : act_right;
        break;
    default:
        return 0;
    }
    if (action < 0)
        return 0;
    do_action(w, action);
    return 1;
}

void Browse_info_host::do_action(Browse_info_window& w, int action) {
    switch (w.mode()) {
    case Browse_request::completion:
        act_completion(w, action);
        break;
    case Browse_request::calls:
    case Browse_request::callers:
        act_calls(w, action);
        break;
    case Browse_request::data_impact:
    case Browse_request::dependency_impact:
        act_impact(w, action);
        break;
    case Browse_request::dependencies:
    case Browse_request::linked_calls:
        act_dependencies(w, action);
        break;
    default:
        break;
    }
}

void Browse_info_host::act_completion(Browse_info_window& w, int action) {
    switch (action) {
    case act_enter: {
        // The name goes back to the editor's thread, and the job ends, which ends the window.
        const std::string name = w.chosen();
        Browse_poster* poster = browse_poster();
        if (!poster || !m_job) {
            w.choose();
            break;
        }
        std::string first;
        {
            Lex_auto lexer(name);
            if (lexer.lexem() != 0)
                first = std::string(lexer.lexem_string());
        }
        if (!first.empty())
            poster->answer(m_job, first);
        m_job->mark_done();
        w.end_with(1);
        break;
    }
    case act_right: {
        vq_string title("BAAD IMPLEMENTATION FOUND");
        vq_string text("While checking browse info C++ code\n Switched off");
        vq_string none;
        informer->add_tray_notification(title, text, none, -1, -1, -1);
        break;
    }
    case act_callers:
        w.end_with(0);
        break;
    default:
        end_on_leave(w, action);
        break;
    }
}

void Browse_info_host::act_calls(Browse_info_window& w, int action) {
    if (action != act_callers) {
        act_routine_list(w, action, Browse_request::calls);
        return;
    }
    if (Symbol_info* s = w.selected_routine())
        drill_in(w, s, Browse_request::callers, 4);
}

void Browse_info_host::act_impact(Browse_info_window& w, int action) {
    act_data_view(w, action, Browse_request::data_impact);
}

void Browse_info_host::act_dependencies(Browse_info_window& w, int action) {
    act_data_view(w, action, Browse_request::dependencies);
}

void Browse_info_host::act_data_view(Browse_info_window& w, int action, int drill_mode) {
    if (action == act_tab)
        w.switch_view();
    else
        act_routine_list(w, action, drill_mode);
}

void Browse_info_host::act_routine_list(Browse_info_window& w, int action, int drill_mode) {
    switch (action) {
    case act_enter:
        open_source(w.selected_routine());
        break;
    case act_right:
        if (Symbol_info* s = w.selected_routine())
            drill_in(w, s, drill_mode, 2);
        break;
    default:
        end_on_leave(w, action);
        break;
    }
}

void Browse_info_host::end_on_leave(Browse_info_window& w, int action) {
    if (action == act_escape)
        w.end_with(1);
    else if (action == act_back)
        w.end_with(0);
}

void Browse_info_host::drill_in(Browse_info_window& w, Symbol_info* s, int mode, int placement) {
    Browse_info_window* c = w.get_child() ? w.get_child() : w.create_child();
    c->set_symbols(w.shared_symbols());
    c->set_mode(mode);
    c->clear_rows();
    c->set_symbol(s);
    bool made = false;
    switch (mode) {
    case Browse_request::calls:
        made = c->add_calls_of(s);
        break;
    case Browse_request::callers:
        made = c->add_callers_of(s);
        break;
    case Browse_request::data_impact:
        made = c->show_dependency_impact(s);
        break;
    default:
        made = c->show_dependencies(s);
        break;
    }
    if (!made) {
        // Nothing to show for the routine: the child stays hidden.
        if (c->is_shown())
            c->end_with(0);
        return;
    }
    RECT anchor = w.window_rect();
    anchor.bottom = anchor.top + 20;
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    const POINT corner =
        popup_corner(SIZE{Browse_info_window::width, Browse_info_window::height}, anchor, screen, placement);
    if (c->get_child() && c->get_child()->is_shown())
        c->get_child()->end_with(0);
    if (!c->make_window(w.hwnd()))
        return;
    c->show_rows();
    int r = 0;
    {
        const CFocusState keep(true);
        r = c->show_and_run(corner, true);
    }
    if (!c->is_running() && browse_poster()) {
        // The child's loop has returned: "close all" ends this window too, unless the user came back
        // into it; a window ended while its child ran returns from its own loop now.
        if ((r & 1) && (w.m_uFlags & Browse_info_window::flag_child_closed_by_focus) == 0)
            w.end_with(r);
        else if (w.is_ended() && w.is_running())
            browse_poster()->break_loop();
        w.m_uFlags &= ~Browse_info_window::flag_child_closed_by_focus;
    }
}

void Browse_info_host::open_source(Symbol_info* s) {
    if (!s || s->get_module() <= 0)
        return;
    // The editor opens the source on its own thread; the window stays open.
    const int module = s->get_module();
    const int line = s->get_line();
    Browse_poster* poster = browse_poster();
    if (poster && m_job) {
        poster->to_editor_thread([job = m_job, module, line] {
            if (CBasicEditor* editor = job->editor.load())
                editor->open_routine_source(module, line);
        });
        return;
    }
    if (CBasicEditor* editor = m_root.requester())
        editor->open_routine_source(module, line);
}
