#include "sheet_view/Sheet_choice_list.h"

#include "controls/control_window.h"
#include "controls/popup_skin.h"

#include "win32/mouse_messages.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cwctype>

namespace {

constexpr const char* class_name = "Sheet_choice_list";
constexpr COLORREF highlight_colour = RGB(51, 153, 255);

// The first code point of a UTF-8 text; 0 for an empty or broken one.
char32_t first_code_point(const std::string& s) {
    if (s.empty())
        return 0;
    const auto b = static_cast<unsigned char>(s[0]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || s.size() < static_cast<std::size_t>(extra) + 1)
        return 0;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i)
        c = (c << 6) | (static_cast<unsigned char>(s[static_cast<std::size_t>(i)]) & 0x3F);
    return c;
}

char32_t fold(char32_t c) {
    return static_cast<char32_t>(std::towlower(static_cast<wint_t>(c)));
}

} // namespace

Sheet_choice_list::Sheet_choice_list() {
    controls::register_control_class(class_name, CS_DBLCLKS, COLOR_WINDOW + 1);
}

Sheet_choice_list::~Sheet_choice_list() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Sheet_choice_list::create() {
    return Create(class_name, "sheet_choice_list", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), nullptr);
}

SIZE Sheet_choice_list::size_for(std::int32_t cell_width) const {
    const int rows = std::clamp(static_cast<int>(m_choices.size()), 1, visible_rows);
    return SIZE{std::clamp<LONG>(cell_width, narrowest, widest), rows * row_height + 2};
}

void Sheet_choice_list::set_choices(std::vector<std::string> choices, std::int32_t selected) {
    m_choices = std::move(choices);
    m_top = 0;
    m_selected = -1;
    m_chosen = false;
    select(selected >= 0 && selected < static_cast<std::int32_t>(m_choices.size()) ? selected : -1);
}

bool Sheet_choice_list::run(const RECT& screen_rect, Win_message_handler_contract& contract) {
    m_chosen = false;
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, screen_rect.left, screen_rect.top,
                   screen_rect.right - screen_rect.left, screen_rect.bottom - screen_rect.top,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE);
    contract.hwnd = m_hWnd;
    repaint();
    run_app_message_loop(contract);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return m_chosen;
}

std::int32_t Sheet_choice_list::page() const {
    return std::max(1, std::min(visible_rows, static_cast<int>(m_choices.size())) - 1);
}

void Sheet_choice_list::select(std::int32_t index) {
    const auto n = static_cast<std::int32_t>(m_choices.size());
    if (n == 0) {
        m_selected = -1;
        return;
    }
    m_selected = std::clamp(index, 0, n - 1);
    if (index < 0)
        m_selected = -1;
    // The highlight stays in view.
    if (m_selected >= 0) {
        if (m_selected < m_top)
            m_top = m_selected;
        else if (m_selected >= m_top + visible_rows)
            m_top = m_selected - visible_rows + 1;
    }
    m_top = std::clamp(m_top, 0, std::max(0, n - visible_rows));
    repaint();
}

bool Sheet_choice_list::on_key(UINT key) {
    const auto n = static_cast<std::int32_t>(m_choices.size());
    switch (key) {
    case VK_ESCAPE:
        cancel();
        return true;
    case VK_RETURN:
        if (m_selected >= 0)
            choose(m_selected);
        else
            cancel();
        return true;
    case VK_UP:
        select(m_selected < 0 ? n - 1 : std::max(0, m_selected - 1));
        return true;
    case VK_DOWN:
        select(m_selected < 0 ? 0 : m_selected + 1);
        return true;
    case VK_PRIOR:
        select(std::max(0, (m_selected < 0 ? 0 : m_selected) - page()));
        return true;
    case VK_NEXT:
        select((m_selected < 0 ? 0 : m_selected) + page());
        return true;
    case VK_HOME:
        select(0);
        return true;
    case VK_END:
        select(n - 1);
        return true;
    default:
        return false;
    }
}

bool Sheet_choice_list::on_char(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F)
        return false;
    const std::int32_t found = next_starting_with(m_selected, ch);
    if (found >= 0)
        select(found);
    return true;
}

std::int32_t Sheet_choice_list::next_starting_with(std::int32_t from, char32_t ch) const {
    const auto n = static_cast<std::int32_t>(m_choices.size());
    const char32_t want = fold(ch);
    for (std::int32_t step = 1; step <= n; ++step) {
        const std::int32_t i = ((from < 0 ? -1 : from) + step) % n;
        if (fold(first_code_point(m_choices[static_cast<std::size_t>(i)])) == want)
            return i;
    }
    return -1;
}

std::int32_t Sheet_choice_list::choice_at(POINT p) const {
    if (p.y < 1 || p.x < 0)
        return -1;
    const std::int32_t i = m_top + (p.y - 1) / row_height;
    return i < static_cast<std::int32_t>(m_choices.size()) && (p.y - 1) / row_height < visible_rows ? i : -1;
}

void Sheet_choice_list::choose(std::int32_t index) {
    if (index < 0 || index >= static_cast<std::int32_t>(m_choices.size()))
        return;
    m_selected = index;
    m_chosen = true;
    end_loop(1);
}

void Sheet_choice_list::cancel() {
    m_chosen = false;
    end_loop(0);
}

bool Sheet_choice_list::pre_translate_message(MSG* msg) {
    switch (msg->message) {
    case WM_KEYDOWN:
        return on_key(static_cast<UINT>(msg->wParam));
    case WM_CHAR:
        return on_char(static_cast<char32_t>(msg->wParam));
    case WM_MOUSEWHEEL: {
        const int notches = GET_WHEEL_DELTA_WPARAM(msg->wParam) / WHEEL_DELTA;
        const auto n = static_cast<std::int32_t>(m_choices.size());
        m_top = std::clamp(m_top - notches * 3, 0, std::max(0, n - visible_rows));
        repaint();
        return true;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        if (m_hWnd == nullptr)
            return false;
        POINT p = win32::screen_point_of(*msg);
        RECT mine{};
        ::GetWindowRect(m_hWnd, &mine);
        if (!::PtInRect(&mine, p)) {
            // A press elsewhere leaves the list; it is not handed on, as the list goes away under it.
            cancel();
            return true;
        }
        ::ScreenToClient(m_hWnd, &p);
        if (msg->message == WM_LBUTTONDOWN)
            choose(choice_at(p));
        return true;
    }
    default:
        return false;
    }
}

LRESULT Sheet_choice_list::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        // The typing stays where it is while the list only follows it.
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (!is_loop_running() && on_pick) {
            const std::function<void(std::int32_t)> pick = on_pick;
            pick(choice_at(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
            return 0;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    case WM_PAINT:
        paint_double_buffered(m_hWnd, [this](HDC dc, const RECT& face) { paint_face(dc, face); });
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void Sheet_choice_list::repaint() {
    if (GetSafeHwnd() != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

void Sheet_choice_list::paint_face(HDC dc, const RECT& face) {
    controls::fill(dc, face, RGB(255, 255, 255));
    HGDIOBJ old_font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    const auto n = static_cast<std::int32_t>(m_choices.size());
    for (std::int32_t i = m_top; i < n && i < m_top + visible_rows; ++i) {
        const int y = face.top + 1 + (i - m_top) * row_height;
        RECT row{face.left + 1, y, face.right - 1, y + row_height};
        const bool lit = i == m_selected;
        if (lit)
            controls::fill(dc, row, highlight_colour);
        ::SetTextColor(dc, lit ? RGB(255, 255, 255) : RGB(0, 0, 0));
        RECT text = row;
        text.left += 4;
        const std::string& s = m_choices[static_cast<std::size_t>(i)];
        ::DrawText(dc, s.c_str(), static_cast<int>(s.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    ::SelectObject(dc, old_font);
}
