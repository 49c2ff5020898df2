// Notification-area icons over the desktop's tray host, or a corner window where there is none.
#include "win32/win32_gdi.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include "display/tray_host.h"

#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

constexpr const char* corner_class = "VQTrayCornerIcon";
constexpr int corner_size = 24;

struct Icon_entry {
    UINT callback = 0;
    HICON icon = nullptr;
    std::string tip;
    std::unique_ptr<display::Tray_icon> host;
    HWND corner = nullptr;
    int slot = 0;
};

using Key = std::pair<HWND, UINT>;

// Only the display's thread touches the table.
std::map<Key, Icon_entry>& icons() {
    static std::map<Key, Icon_entry> table;
    return table;
}

const Icon_entry* entry_of_corner(HWND corner, Key* key) {
    for (auto& [k, e] : icons())
        if (e.corner == corner) {
            *key = k;
            return &e;
        }
    return nullptr;
}

LRESULT CALLBACK corner_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        HDC dc = ::BeginPaint(hwnd, &ps);
        RECT r{0, 0, corner_size, corner_size};
        HBRUSH face = ::CreateSolidBrush(RGB(226, 226, 226));
        ::FillRect(dc, &r, face);
        ::DeleteObject(face);
        HBRUSH edge = ::CreateSolidBrush(RGB(128, 128, 128));
        ::FrameRect(dc, &r, edge);
        ::DeleteObject(edge);
        Key key{};
        if (const Icon_entry* e = entry_of_corner(hwnd, &key)) {
            HICON icon = e->icon ? e->icon : ::LoadIconA(nullptr, IDI_APPLICATION);
            ::DrawIconEx(dc, 4, 4, icon, 16, 16, 0, nullptr, DI_NORMAL);
        }
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
        Key key{};
        if (const Icon_entry* e = entry_of_corner(hwnd, &key); e && e->callback != 0)
            ::PostMessageA(key.first, e->callback, key.second, static_cast<LPARAM>(msg));
        return 0;
    }
    default:
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    }
}

// Corner windows stand side by side from the work area's bottom-right corner leftwards.
int free_slot() {
    for (int slot = 0;; ++slot) {
        bool used = false;
        for (const auto& [k, e] : icons())
            used = used || (e.corner != nullptr && e.slot == slot);
        if (!used)
            return slot;
    }
}

HWND make_corner(int slot, const std::string& tip) {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = corner_proc;
        wc.lpszClassName = corner_class;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        return ::RegisterClassA(&wc) != 0;
    }();
    if (!registered)
        return nullptr;
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const int x = work.right - (slot + 1) * (corner_size + 2);
    const int y = work.bottom - corner_size - 2;
    HWND w = ::CreateWindowExA(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, corner_class, tip.c_str(), WS_POPUP, x, y,
                               corner_size, corner_size, nullptr, nullptr, nullptr, nullptr);
    if (w)
        ::ShowWindow(w, SW_SHOWNOACTIVATE);
    return w;
}

void take_fields(Icon_entry& e, const NOTIFYICONDATAA& data) {
    if (data.uFlags & NIF_MESSAGE)
        e.callback = data.uCallbackMessage;
    if (data.uFlags & NIF_ICON)
        e.icon = data.hIcon;
    if (data.uFlags & NIF_TIP)
        e.tip.assign(data.szTip, strnlen(data.szTip, sizeof data.szTip));
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, PNOTIFYICONDATAA data) {
    if (data == nullptr || !display::on_display_thread())
        return FALSE;
    const Key key{data->hWnd, data->uID};
    auto& table = icons();
    auto found = table.find(key);
    switch (message) {
    case NIM_ADD: {
        if (found != table.end())
            return FALSE;
        Icon_entry& e = table[key];
        take_fields(e, *data);
        const HWND owner = data->hWnd;
        const UINT id = data->uID;
        e.host = display::create_tray_icon("vqQARTA1", e.tip, [owner, id](display::MouseButton b, int, int) {
            auto it = icons().find(Key{owner, id});
            if (it == icons().end() || it->second.callback == 0)
                return;
            const UINT mouse = b == display::MouseButton::right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            ::PostMessageA(owner, it->second.callback, id, static_cast<LPARAM>(mouse));
        });
        if (!e.host) {
            e.slot = free_slot();
            e.corner = make_corner(e.slot, e.tip);
        }
        return TRUE;
    }
    case NIM_MODIFY: {
        if (found == table.end())
            return FALSE;
        Icon_entry& e = found->second;
        take_fields(e, *data);
        if (e.host && (data->uFlags & NIF_TIP))
            e.host->set_tip(e.tip);
        if (e.corner) {
            ::SetWindowTextA(e.corner, e.tip.c_str());
            ::InvalidateRect(e.corner, nullptr, TRUE);
        }
        return TRUE;
    }
    case NIM_DELETE: {
        if (found == table.end())
            return FALSE;
        HWND corner = found->second.corner;
        table.erase(found);
        if (corner)
            ::DestroyWindow(corner);
        return TRUE;
    }
    default:
        return FALSE;
    }
}

HRESULT Shell_NotifyIconGetRect(const NOTIFYICONIDENTIFIER* identifier, RECT* location) {
    if (identifier == nullptr || location == nullptr || !display::on_display_thread())
        return E_FAIL;
    auto found = icons().find(Key{identifier->hWnd, identifier->uID});
    if (found == icons().end())
        return E_FAIL;
    const Icon_entry& e = found->second;
    if (e.corner)
        return ::GetWindowRect(e.corner, location) ? S_OK : E_FAIL;
    display::ScreenArea a{};
    if (e.host && e.host->geometry(a)) {
        *location = RECT{a.left, a.top, a.right, a.bottom};
        return S_OK;
    }
    return E_FAIL;
}

namespace win32 {

bool tray_calls_allowed() {
    return display::on_display_thread();
}

int tray_icon_kind(HWND hwnd, UINT id) {
    if (!display::on_display_thread())
        return 0;
    auto found = icons().find(Key{hwnd, id});
    if (found == icons().end())
        return 0;
    if (found->second.corner)
        return 3;
    return found->second.host && found->second.host->kind() == display::Tray_host_kind::status_notifier ? 1
                                                                                                        : 2;
}

std::string tray_icon_address(HWND hwnd, UINT id) {
    if (!display::on_display_thread())
        return {};
    auto found = icons().find(Key{hwnd, id});
    if (found == icons().end())
        return {};
    if (found->second.host)
        return found->second.host->address();
    return std::to_string(reinterpret_cast<std::uintptr_t>(found->second.corner));
}

} // namespace win32
