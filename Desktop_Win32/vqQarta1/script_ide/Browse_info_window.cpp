#include "script_ide/Browse_info_window.h"

#include "script_ide/Browse_info.h"
#include "script_ide/CBasicEditor.h"
#include "vqcore/lex_auto.h"
#include "vqkernel/qType.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_symbols.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cctype>
#include <functional>

namespace lx = vqcore::lex;

namespace {
constexpr const char* popup_class = "VQBrowseInfoPopup";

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
    const bool typing_name = r.last_token == lx::identifier || r.last_token >= 1000;
    const bool after_dot = r.last_token == lx::dot || (typing_name && r.previous_token == lx::dot);
    const bool after_type_word =
        r.last_token == lx::as_colon || r.last_token == lx::kw_new ||
        (typing_name && (r.previous_token == lx::as_colon || r.previous_token == lx::kw_new));
    if (after_dot) {
        if (r.path.empty() || !self_type)
            return out;
        const std::size_t dot = r.path.find('.');
        const std::string root = r.path.substr(0, dot);
        if (!iequals(root, "self"))
            return out;
        const qType* type =
            dot == std::string::npos ? self_type : Browse_info::path_type(*self_type, r.path.substr(dot + 1));
        if (type)
            out = Browse_info::completion(*type, r.prefix);
    } else if (after_type_word) {
        std::vector<std::string> types;
        for (const std::string& n : kernel::script::Symbol_index::global_names(ns))
            if (ns.find_type(n))
                types.push_back(n);
        keep_matching(out, types, r.prefix);
    } else if (typing_name && !r.prefix.empty()) {
        keep_matching(out, kernel::script::Symbol_index::global_names(ns), r.prefix);
        if (self_type)
            for (const std::string& m : Browse_info::completion(*self_type, r.prefix))
                out.push_back(m);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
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

Browse_info_window::Browse_info_window(CBasicEditor& editor) : m_editor(editor) {}

Browse_info_window::~Browse_info_window() {
    close();
}

bool Browse_info_window::open(const Browse_request& request, std::vector<std::string> rows, POINT at,
                              HWND owner) {
    m_request = request;
    m_nMode = request.mode;
    m_rows = std::move(rows);
    if (m_rows.empty()) {
        close();
        return false;
    }
    WNDCLASSA existing{};
    if (!::GetClassInfoA(nullptr, popup_class, &existing)) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Browse_info_window::proc;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
        wc.lpszClassName = popup_class;
        ::RegisterClassA(&wc);
    }
    const int height = std::min<int>(static_cast<int>(m_rows.size()), 12) * 16 + 6;
    if (!m_hWnd) {
        m_hWnd = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, popup_class, "", WS_POPUP | WS_BORDER,
                                   at.x, at.y, 260, height, owner, nullptr, nullptr, nullptr);
        if (!m_hWnd)
            return false;
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        m_hList = ::CreateWindowExA(0, "LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY, 0, 0,
                                    258, height - 2, m_hWnd, reinterpret_cast<HMENU>(1), nullptr, nullptr);
    } else {
        ::MoveWindow(m_hWnd, at.x, at.y, 260, height, TRUE);
        if (m_hList)
            ::MoveWindow(m_hList, 0, 0, 258, height - 2, TRUE);
    }
    if (m_hList) {
        ::SendMessageA(m_hList, LB_RESETCONTENT, 0, 0);
        for (const std::string& row : m_rows)
            ::SendMessageA(m_hList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
        ::SendMessageA(m_hList, LB_SETCURSEL, 0, 0);
    }
    ::ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    return true;
}

void Browse_info_window::close() {
    if (m_hWnd) {
        ::SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = m_hList = nullptr;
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
    close();
    if (request.mode == Browse_request::completion && !name.empty())
        m_editor.insert_completion(request, name);
}

LRESULT CALLBACK Browse_info_window::proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<Browse_info_window*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self && msg == WM_COMMAND && HIWORD(wp) == LBN_DBLCLK) {
        self->choose();
        return 0;
    }
    if (self && msg == WM_MOUSEACTIVATE)
        return MA_NOACTIVATE;
    return ::DefWindowProcA(hwnd, msg, wp, lp);
}

// --- the data views

void Browse_info_window::clear_rows() {
    m_tree.clear();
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

bool Browse_info_window::fill_impact_tree(Symbol_info* s, const Data_impact_storage& storage) {
    const int n = storage.get_elements_no();
    add_title_row(s);
    for (const Group& g : groups) {
        m_listedImpacts.clear();
        const int h = add_heading_row(g.text);
        const std::size_t before = m_tree.size();
        int heaviest = 0;
        for (int i = 0; i < n; ++i)
            if (storage[i].kind == g.kind)
                heaviest = std::max(heaviest, add_impact_row(storage[i]));
        Browse_row& heading = m_tree[static_cast<std::size_t>(h)];
        close_heading(heading, m_tree.size() > before);
        if (g.kind == Dependency::call && m_tree.size() > before)
            heading.icon = weight_icon(s, heaviest);
    }
    return !m_tree.empty();
}

bool Browse_info_window::fill_dependency_tree(Symbol_info* s, const Dependency_storage* storage) {
    if (!storage)
        return false;
    const int n = storage->get_elements_no();
    add_title_row(s);
    for (const Group& g : groups) {
        m_listedDependencies.clear();
        const int h = add_heading_row(g.text);
        const std::size_t before = m_tree.size();
        int heaviest = 0;
        for (int i = 0; i < n; ++i)
            if ((*storage)[i].kind == g.kind)
                heaviest = std::max(heaviest, add_dependency_row((*storage)[i]));
        Browse_row& heading = m_tree[static_cast<std::size_t>(h)];
        close_heading(heading, m_tree.size() > before);
        if (g.kind == Dependency::call && m_tree.size() > before)
            heading.icon = weight_icon(s, heaviest);
    }
    return !m_tree.empty();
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
    m_rows = tree_texts();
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
        close();
        return false;
    }
    const int mode = m_nMode;
    if (!open(request, tree_texts(), at, owner))
        return false;
    m_nMode = mode;
    return true;
}
