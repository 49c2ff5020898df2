#include "desktop/CDesktopManager.h"

#include "figura/menu_manager.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>

namespace {

// The status-bar pane the buttons take (the 150-pixel pane).
constexpr int button_pane = 1;
constexpr int button_gap = 2;

// Each desktop's button, left to right, inside the strip's client rectangle.
RECT button_rect(const RECT& client, int index, int count) {
    const int width = count > 0 ? (client.right - client.left) / count : 0;
    RECT r{client.left + index * width, client.top, client.left + (index + 1) * width, client.bottom};
    if (index == count - 1)
        r.right = client.right;
    r.right -= button_gap;
    return r;
}

LRESULT CALLBACK button_strip_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CDesktopManager& desktops = CDesktopManager::instance();
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT client;
        ::GetClientRect(hwnd, &client);
        ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
        const int count = desktops.GetDesktopCount();
        ::SetBkMode(dc, TRANSPARENT);
        ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
        for (int i = 0; i < count; ++i) {
            RECT r = button_rect(client, i, count);
            const bool current = i == desktops.GetCurrentDesktop();
            ::DrawEdge(dc, &r, current ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            const std::string name = desktops.GetDesktopName(i);
            ::DrawText(dc, name.c_str(), static_cast<int>(name.size()), &r,
                       DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN: {
        RECT client;
        ::GetClientRect(hwnd, &client);
        const POINT at{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        const int count = desktops.GetDesktopCount();
        for (int i = 0; i < count; ++i) {
            const RECT r = button_rect(client, i, count);
            if (::PtInRect(&r, at)) {
                desktops.SwitchTo(i);
                break;
            }
        }
        return 0;
    }
    default:
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

bool register_button_strip() {
    WNDCLASSA existing{};
    if (::GetClassInfoA(nullptr, CDesktopManager::button_strip_class, &existing))
        return true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = button_strip_proc;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
    wc.lpszClassName = CDesktopManager::button_strip_class;
    return ::RegisterClassA(&wc) != 0;
}

} // namespace

CDesktopManager& CDesktopManager::instance() {
    static CDesktopManager manager;
    return manager;
}

CDesktopManager::~CDesktopManager() {
    destroy_buttons();
}

void CDesktopManager::Enable(bool on) {
    if (m_bEnabled == on)
        return;
    m_bEnabled = on;
    if (on) {
        if (m_desktops.empty())
            ResetDesktops();
        else
            create_buttons();
        show_current();
        return;
    }
    destroy_buttons();
    // Nothing stays hidden on a desktop nobody can switch to any more.
    forget_dead_items();
    for (const Desktop& d : m_desktops)
        for (HWND w : d.items)
            ::ShowWindow(w, SW_SHOW);
}

void CDesktopManager::Attach(HWND mdi_client, HWND button_bar) noexcept {
    if (button_bar != m_hBar)
        destroy_buttons();
    m_hClient = mdi_client;
    m_hBar = button_bar;
}

long CDesktopManager::GetDesktopId(int index) const noexcept {
    return index >= 0 && index < GetDesktopCount() ? m_desktops[static_cast<std::size_t>(index)].id : 0;
}

std::string CDesktopManager::GetDesktopName(int index) const {
    return index >= 0 && index < GetDesktopCount() ? m_desktops[static_cast<std::size_t>(index)].name
                                                   : std::string();
}

void CDesktopManager::forget_dead_items() {
    for (Desktop& d : m_desktops)
        d.items.erase(
            std::remove_if(d.items.begin(), d.items.end(),
                           [this](HWND w) { return !::IsWindow(w) || ::GetParent(w) != m_hClient; }),
            d.items.end());
}

void CDesktopManager::show_current() {
    if (!m_bEnabled)
        return;
    forget_dead_items();
    HWND first = nullptr;
    for (std::size_t i = 0; i < m_desktops.size(); ++i)
        for (HWND w : m_desktops[i].items) {
            const bool on_screen = static_cast<int>(i) == m_nCurrent;
            ::ShowWindow(w, on_screen ? SW_SHOW : SW_HIDE);
            if (on_screen && !first)
                first = w;
        }
    // The desktop's first window becomes the active one, unless the active one is already on it.
    if (m_hClient && first) {
        HWND active = reinterpret_cast<HWND>(::SendMessageA(m_hClient, WM_MDIGETACTIVE, 0, 0));
        if (DesktopOfItem(active) != m_nCurrent)
            ::SendMessageA(m_hClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(first), 0);
    }
    if (m_hButtons)
        ::InvalidateRect(m_hButtons, nullptr, TRUE);
}

void CDesktopManager::create_buttons() {
    if (!m_bEnabled || !m_hBar || !::IsWindow(m_hBar) || m_hButtons)
        return;
    if (!register_button_strip())
        return;
    m_hButtons = ::CreateWindowExA(0, button_strip_class, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hBar,
                                   nullptr, nullptr, nullptr);
    Refresh();
}

void CDesktopManager::destroy_buttons() {
    if (m_hButtons && ::IsWindow(m_hButtons))
        ::DestroyWindow(m_hButtons);
    m_hButtons = nullptr;
}

void CDesktopManager::DestroyDesktops() {
    CDesktopManager& self = instance();
    self.destroy_buttons();
    // Windows of other desktops come back: the list that hid them is gone. Windows already shown keep
    // their place in the Z order.
    self.forget_dead_items();
    for (const Desktop& d : self.m_desktops)
        for (HWND w : d.items)
            if ((::GetWindowLongA(w, GWL_STYLE) & WS_VISIBLE) == 0)
                ::ShowWindow(w, SW_SHOW);
    self.m_desktops.clear();
    self.m_nCurrent = 0;
}

void CDesktopManager::ResetDesktops() {
    CDesktopManager& self = instance();
    DestroyDesktops();
    self.m_nHistoryEntry = self.AddDesktop("1");
    for (HWND w = self.m_hClient ? ::GetWindow(self.m_hClient, GW_CHILD) : nullptr; w;
         w = ::GetWindow(w, GW_HWNDNEXT))
        self.m_desktops.front().items.push_back(w);
    self.create_buttons();
}

void CDesktopManager::Rebuild() {
    if (!IsEnabled())
        return;
    ResetDesktops();
}

void CDesktopManager::Refresh() {
    CDesktopManager& self = instance();
    if (!self.m_hButtons || !self.m_hBar)
        return;
    RECT pane{};
    if (!::SendMessageA(self.m_hBar, SB_GETRECT, button_pane, reinterpret_cast<LPARAM>(&pane))) {
        ::ShowWindow(self.m_hButtons, SW_HIDE);
        return;
    }
    ::SetWindowPos(self.m_hButtons, HWND_TOP, pane.left + 1, pane.top + 1, pane.right - pane.left - 2,
                   pane.bottom - pane.top - 2, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    ::InvalidateRect(self.m_hButtons, nullptr, TRUE);
}

void CDesktopManager::ClearHistory(unsigned) {
    CDesktopManager& self = instance();
    self.m_nHistoryEntry = 0;
    if (self.m_desktops.empty())
        return;
    // Every open item window ends up on the one desktop left.
    self.forget_dead_items();
    std::vector<HWND> items;
    for (const Desktop& d : self.m_desktops)
        items.insert(items.end(), d.items.begin(), d.items.end());
    self.m_desktops.resize(1);
    self.m_desktops.front().items = std::move(items);
    self.m_nCurrent = 0;
    self.show_current();
}

bool CDesktopManager::CloseItem(int index) {
    CDesktopManager& self = instance();
    if (!self.m_hClient)
        return false;
    self.forget_dead_items();
    HWND item = nullptr;
    if (index < 0) {
        item = reinterpret_cast<HWND>(::SendMessageA(self.m_hClient, WM_MDIGETACTIVE, 0, 0));
    } else if (self.m_nCurrent < self.GetDesktopCount()) {
        const auto& items = self.m_desktops[static_cast<std::size_t>(self.m_nCurrent)].items;
        if (static_cast<std::size_t>(index) < items.size())
            item = items[static_cast<std::size_t>(index)];
    }
    if (!item || !::IsWindow(item))
        return false;
    // Destroyed, not asked to close: the item's own close handling is what called here.
    ::SendMessageA(self.m_hClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(item), 0);
    self.forget_dead_items();
    return true;
}

Desktop_state CDesktopManager::GetCurrentState() {
    const CDesktopManager& self = instance();
    Desktop_state state;
    state.enabled = self.m_bEnabled ? 1 : 0;
    state.count = self.GetDesktopCount();
    state.history_entry = self.m_nHistoryEntry;
    state.current = self.GetDesktopId(self.m_nCurrent);
    return state;
}

void CDesktopManager::HistoryEntryNotice(int kind, long entry_id) {
    if (kind == 2)
        m_nHistoryEntry = entry_id;
}

long CDesktopManager::AddDesktop(const std::string& name) {
    Desktop d;
    d.id = m_nNextId++;
    d.name = name;
    m_desktops.push_back(std::move(d));
    if (m_hButtons)
        ::InvalidateRect(m_hButtons, nullptr, TRUE);
    return m_desktops.back().id;
}

bool CDesktopManager::SwitchTo(int index) {
    if (index < 0 || index >= GetDesktopCount())
        return false;
    m_nCurrent = index;
    // Going to a desktop is a step of the navigation: its entry becomes the current one.
    m_nHistoryEntry = m_desktops[static_cast<std::size_t>(index)].id;
    show_current();
    return true;
}

void CDesktopManager::Switch(int delta) {
    const int count = GetDesktopCount();
    if (count == 0)
        return;
    SwitchTo(((m_nCurrent + delta) % count + count) % count);
}

void CDesktopManager::TrackItem(HWND item) {
    if (!item || m_desktops.empty() || DesktopOfItem(item) >= 0)
        return;
    m_desktops[static_cast<std::size_t>(std::min(m_nCurrent, GetDesktopCount() - 1))].items.push_back(item);
}

int CDesktopManager::DesktopOfItem(HWND item) const {
    for (std::size_t i = 0; i < m_desktops.size(); ++i)
        if (std::find(m_desktops[i].items.begin(), m_desktops[i].items.end(), item) !=
            m_desktops[i].items.end())
            return static_cast<int>(i);
    return -1;
}

void CDesktopManager::FillWindowMenu(std::vector<long>& ids) const {
    ids.clear();
    for (std::size_t i = 0;
         i < m_desktops.size() && i <= static_cast<std::size_t>(CVQMenuManager::max_window_entries); ++i) {
        menu_manager.addWindow2WindowMenu(m_desktops[i].name.c_str(), static_cast<int>(i), nullptr, nullptr);
        ids.push_back(m_desktops[i].id);
    }
}

bool desktop_key_filter(MSG* msg) {
    if (!msg)
        return false;
    CDesktopManager& desktops = CDesktopManager::instance();
    if (msg->message == WM_SYSKEYDOWN && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
        desktops.Switch(msg->wParam == VK_LEFT ? -1 : 1);
        return true;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
        desktops.Switch(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
        return true;
    }
    return false;
}
