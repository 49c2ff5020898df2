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

std::vector<std::string> browse_rows(const Browse_request& r, const kernel::script::Script_namespace& ns,
                                     int module, std::string* routine_out) {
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
    if (routine.empty())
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
