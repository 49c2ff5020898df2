#include "entity_grids/Cell_drop_down.h"

#include "win32/ctl_common.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

const char* const drop_down_class = "VQCellDropDown";
const char* const drop_down_prop = "VQCellDropDown";
constexpr int max_visible = 10;

} // namespace

Cell_drop_down::~Cell_drop_down() {
    Close();
}

bool Cell_drop_down::Open(HWND grid, const RECT& cell, std::vector<Entry> entries, int current,
                          std::function<void(int)> chosen) {
    Close();
    if (grid == nullptr || entries.empty())
        return false;
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Cell_drop_down::WndProc;
        wc.lpszClassName = drop_down_class;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        ::RegisterClassA(&wc);
        registered = true;
    }
    m_entries = std::move(entries);
    m_chosen = std::move(chosen);
    m_nVisible = std::min<int>(max_visible, static_cast<int>(m_entries.size()));
    m_nCurrent = std::clamp(current, -1, static_cast<int>(m_entries.size()) - 1);
    m_nTopEntry = 0;
    RECT client{};
    ::GetClientRect(grid, &client);
    const int height = m_nVisible * entry_height + 2;
    const int width = std::max<int>(cell.right - cell.left, 120);
    int y = cell.bottom;
    if (y + height > client.bottom && cell.top - height >= 0)
        y = cell.top - height;
    int x = std::min<int>(cell.left, std::max<int>(0, client.right - width));
    m_hWnd = ::CreateWindowExA(0, drop_down_class, "", WS_CHILD | WS_BORDER, x, y, width, height, grid,
                               nullptr, nullptr, nullptr);
    if (m_hWnd == nullptr)
        return false;
    ::SetPropA(m_hWnd, drop_down_prop, this);
    SetCurrent(m_nCurrent);
    ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    return true;
}

void Cell_drop_down::Close() {
    HWND hwnd = m_hWnd;
    if (hwnd == nullptr)
        return;
    m_hWnd = nullptr;
    ::RemovePropA(hwnd, drop_down_prop);
    ::DestroyWindow(hwnd);
}

void Cell_drop_down::SetCurrent(int index) {
    if (m_entries.empty())
        return;
    m_nCurrent = std::clamp(index, 0, static_cast<int>(m_entries.size()) - 1);
    if (m_nCurrent < m_nTopEntry)
        m_nTopEntry = m_nCurrent;
    else if (m_nCurrent >= m_nTopEntry + m_nVisible)
        m_nTopEntry = m_nCurrent - m_nVisible + 1;
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool Cell_drop_down::OnKeyDown(UINT key) {
    if (m_hWnd == nullptr)
        return false;
    switch (key) {
    case VK_UP:
        SetCurrent(m_nCurrent - 1);
        return true;
    case VK_DOWN:
        SetCurrent(m_nCurrent + 1);
        return true;
    case VK_PRIOR:
        SetCurrent(m_nCurrent - m_nVisible);
        return true;
    case VK_NEXT:
        SetCurrent(m_nCurrent + m_nVisible);
        return true;
    case VK_HOME:
        SetCurrent(0);
        return true;
    case VK_END:
        SetCurrent(static_cast<int>(m_entries.size()) - 1);
        return true;
    case VK_RETURN:
        if (m_nCurrent >= 0)
            Choose(m_nCurrent);
        else
            Close();
        return true;
    case VK_ESCAPE:
        Close();
        return true;
    default:
        return false;
    }
}

void Cell_drop_down::Choose(int index) {
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    // The owner may delete this drop-down when told: nothing of it is touched afterwards.
    std::function<void(int)> chosen = std::move(m_chosen);
    m_chosen = nullptr;
    Close();
    if (chosen)
        chosen(index);
}

void Cell_drop_down::Paint(HDC hdc) {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::SetBkColor(hdc, ::GetSysColor(COLOR_WINDOW));
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    HGDIOBJ oldFont = ::SelectObject(hdc, win32::detail::default_font());
    ::SetBkMode(hdc, TRANSPARENT);
    for (int i = 0; i < m_nVisible; ++i) {
        const int index = m_nTopEntry + i;
        if (index >= static_cast<int>(m_entries.size()))
            break;
        const Entry& e = m_entries[index];
        RECT r{0, i * entry_height, client.right, (i + 1) * entry_height};
        const bool current = index == m_nCurrent;
        if (current) {
            ::SetBkColor(hdc, ::GetSysColor(COLOR_HIGHLIGHT));
            ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
        }
        RECT text = r;
        text.left += 4;
        if (e.swatch != none_colour) {
            RECT sw{r.left + 3, r.top + 3, r.left + 27, r.bottom - 3};
            ::SetBkColor(hdc, e.swatch);
            ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &sw, nullptr, 0, nullptr);
            text.left = sw.right + 4;
        }
        ::SetTextColor(hdc, ::GetSysColor(current ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        ::DrawText(hdc, e.text.c_str(), static_cast<int>(e.text.size()), &text,
                   DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    ::SelectObject(hdc, oldFont);
}

LRESULT CALLBACK Cell_drop_down::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<Cell_drop_down*>(::GetPropA(hwnd, drop_down_prop));
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC hdc = ::BeginPaint(hwnd, &ps);
        if (self != nullptr)
            self->Paint(hdc);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (self != nullptr) {
            const int y = static_cast<short>(HIWORD(lParam));
            const int index = self->m_nTopEntry + y / entry_height;
            self->Choose(index);
        }
        return 0;
    case WM_MOUSEWHEEL:
        if (self != nullptr) {
            const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
            const int maxTop = std::max(0, self->GetCount() - self->m_nVisible);
            self->m_nTopEntry = std::clamp(self->m_nTopEntry - notches, 0, maxTop);
            ::InvalidateRect(hwnd, nullptr, FALSE);
        }
        return 0;
    default:
        return ::DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}
