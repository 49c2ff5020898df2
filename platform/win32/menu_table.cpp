#include "win32/ctl_common.h"
#include "win32/menu_detail.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace win32::detail {
namespace {

constexpr DWORD error_invalid_menu_handle = 1401;

std::mutex g_menu_m;
std::map<HMENU, MenuData> g_menus;
std::map<HACCEL, std::vector<ACCEL>> g_accels;
std::map<HWND, HMENU> g_system_menus;
ULONG_PTR g_next = 0x20000;

HMENU new_menu(bool popup) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    auto h = reinterpret_cast<HMENU>(g_next += 4);
    g_menus[h].popup = popup;
    return h;
}

MenuData* find_locked(HMENU menu) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end()) {
        SetLastError(error_invalid_menu_handle);
        return nullptr;
    }
    return &it->second;
}

// The menu and index an item lives at: by position in `menu`, or by command anywhere below it.
bool locate_locked(HMENU menu, UINT item, UINT flags, HMENU& where, std::size_t& index, int depth = 0) {
    MenuData* m = find_locked(menu);
    if (!m || depth > 32)
        return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size())
            return false;
        where = menu;
        index = item;
        return true;
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!it.sub && !(it.flags & MF_SEPARATOR) && it.id == item) {
            where = menu;
            index = i;
            return true;
        }
    }
    for (std::size_t i = 0; i < m->items.size(); ++i) {
        HMENU sub = m->items[i].sub;
        if (sub && locate_locked(sub, item, flags, where, index, depth + 1))
            return true;
    }
    // A popup item may be named by its submenu handle as a command.
    for (std::size_t i = 0; i < m->items.size(); ++i)
        if (m->items[i].sub && reinterpret_cast<UINT_PTR>(m->items[i].sub) == item) {
            where = menu;
            index = i;
            return true;
        }
    return false;
}

// The item `item` names, as locate_locked finds it; null when there is none.
MenuItem* item_locked(HMENU menu, UINT item, UINT flags) {
    HMENU where;
    std::size_t index;
    if (!locate_locked(menu, item, flags, where, index))
        return nullptr;
    return &find_locked(where)->items[index];
}

// The bits of an item's flags that MIIM_FTYPE and MIIM_STATE read and write.
constexpr UINT item_type_bits = MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP | MF_MENUBREAK | MF_MENUBARBREAK;
constexpr UINT item_state_bits = MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT;

MenuItem make_item(UINT flags, UINT_PTR id, LPCSTR text) {
    MenuItem it;
    // The MF_CHANGE/APPEND/DELETE/REMOVE bits share values with item flags; only the addressing bit goes.
    it.flags = flags & ~static_cast<UINT>(MF_BYPOSITION);
    if (flags & MF_POPUP)
        it.sub = reinterpret_cast<HMENU>(id);
    else
        it.id = id;
    if (flags & MF_OWNERDRAW)
        it.data = reinterpret_cast<ULONG_PTR>(text);
    else if (!(flags & (MF_SEPARATOR | MF_BITMAP)) && text)
        it.text = text;
    return it;
}

void destroy_locked(HMENU menu, int depth = 0) {
    auto it = g_menus.find(menu);
    if (it == g_menus.end() || depth > 32)
        return;
    std::vector<HMENU> subs;
    for (const auto& item : it->second.items)
        if (item.sub)
            subs.push_back(item.sub);
    g_menus.erase(it);
    for (HMENU s : subs)
        destroy_locked(s, depth + 1);
}

void refresh_bars_of(HMENU) {
    // Bars redraw on the next DrawMenuBar, as callers expect.
}

} // namespace

bool menu_snapshot(HMENU menu, MenuData& out) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m)
        return false;
    out = *m;
    return true;
}

bool is_system_menu(HMENU menu) {
    if (menu == nullptr)
        return false;
    std::lock_guard<std::mutex> lk(g_menu_m);
    for (const auto& [window, system] : g_system_menus)
        if (system == menu)
            return true;
    return false;
}

} // namespace win32::detail

using namespace win32::detail;

HMENU CreateMenu() {
    return new_menu(false);
}

HMENU CreatePopupMenu() {
    return new_menu(true);
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    if (!find_locked(menu))
        return FALSE;
    destroy_locked(menu);
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    return g_menus.count(menu) ? TRUE : FALSE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m)
        return FALSE;
    m->items.push_back(make_item(flags, id, text));
    refresh_bars_of(menu);
    return TRUE;
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m)
        return FALSE;
    HMENU where = menu;
    std::size_t index = m->items.size();
    if (position != static_cast<UINT>(-1) &&
        !locate_locked(menu, position, flags & MF_BYPOSITION, where, index)) {
        if (!(flags & MF_BYPOSITION))
            return FALSE;
        where = menu;
        index = m->items.size();
    }
    MenuData* target = find_locked(where);
    target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index),
                         make_item(flags, id, text));
    return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    HMENU where;
    std::size_t index;
    if (!locate_locked(menu, position, flags & MF_BYPOSITION, where, index))
        return FALSE;
    find_locked(where)->items[index] = make_item(flags, id, text);
    return TRUE;
}

namespace {
// Takes an item out of its menu; a deleted item's sub-menu goes with it, a removed one stays.
BOOL take_out_item(HMENU menu, UINT position, UINT flags, bool destroy_sub) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    HMENU where;
    std::size_t index;
    if (!locate_locked(menu, position, flags & MF_BYPOSITION, where, index))
        return FALSE;
    auto& items = find_locked(where)->items;
    HMENU sub = items[index].sub;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(index));
    if (sub && destroy_sub)
        destroy_locked(sub);
    return TRUE;
}
} // namespace

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return take_out_item(menu, position, flags, false);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return take_out_item(menu, position, flags, true);
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return static_cast<UINT>(-1);
    const MenuItem& it = m->items[static_cast<std::size_t>(position)];
    return it.sub ? static_cast<UINT>(-1) : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
        return nullptr;
    return m->items[static_cast<std::size_t>(position)].sub;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    HMENU where;
    std::size_t index;
    if (!locate_locked(menu, item, flags & MF_BYPOSITION, where, index)) {
        if (text && maxCount > 0)
            text[0] = 0;
        return 0;
    }
    const std::string& t = find_locked(where)->items[index].text;
    if (!text || maxCount <= 0)
        return static_cast<int>(t.size());
    const std::size_t n = std::min(t.size(), static_cast<std::size_t>(maxCount - 1));
    std::memcpy(text, t.data(), n);
    text[n] = 0;
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    const MenuItem* found = item_locked(menu, item, flags & MF_BYPOSITION);
    if (!found)
        return static_cast<UINT>(-1);
    const MenuItem& it = *found;
    UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_HILITE |
                             MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_DEFAULT);
    if (it.sub) {
        MenuData* sub = find_locked(it.sub);
        return (state & 0xFF) | (sub ? static_cast<UINT>(sub->items.size()) << 8 : 0u);
    }
    return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuItem* found = item_locked(menu, item, check & MF_BYPOSITION);
    if (!found)
        return static_cast<DWORD>(-1);
    MenuItem& it = *found;
    const DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~static_cast<UINT>(MF_CHECKED)) | (check & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
    BOOL ok = FALSE;
    for (UINT i = first; i <= last; ++i)
        if (CheckMenuItem(menu, i, (flags & MF_BYPOSITION) | (i == check ? MF_CHECKED : MF_UNCHECKED)) !=
            static_cast<DWORD>(-1))
            ok = TRUE;
    return ok;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuItem* found = item_locked(menu, item, enable & MF_BYPOSITION);
    if (!found)
        return -1;
    MenuItem& it = *found;
    const UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags =
        (it.flags & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(old);
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuData* m = find_locked(menu);
    if (!m)
        return FALSE;
    for (auto& it : m->items)
        it.flags &= ~static_cast<UINT>(MF_DEFAULT);
    if (item == static_cast<UINT>(-1))
        return TRUE;
    HMENU where;
    std::size_t index;
    if (!locate_locked(menu, item, byPosition ? MF_BYPOSITION : 0, where, index) || where != menu)
        return FALSE;
    m->items[index].flags |= MF_DEFAULT;
    return TRUE;
}

BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info)
        return FALSE;
    UINT flags = (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) ? info->fType : 0;
    if (info->fMask & MIIM_STATE)
        flags |= info->fState;
    UINT_PTR id = (info->fMask & MIIM_ID) ? info->wID : 0;
    if ((info->fMask & MIIM_SUBMENU) && info->hSubMenu) {
        flags |= MF_POPUP;
        id = reinterpret_cast<UINT_PTR>(info->hSubMenu);
    }
    const char* text = (info->fMask & (MIIM_STRING | MIIM_TYPE)) && !(flags & (MF_SEPARATOR | MF_OWNERDRAW))
                           ? info->dwTypeData
                           : nullptr;
    if (flags & MF_OWNERDRAW)
        text = reinterpret_cast<const char*>(info->dwItemData);
    if (!InsertMenuA(menu, item, flags | (byPosition ? MF_BYPOSITION : 0), id, text))
        return FALSE;
    if ((info->fMask & MIIM_DATA) && !(flags & MF_OWNERDRAW)) {
        MENUITEMINFOA set{};
        set.cbSize = sizeof set;
        set.fMask = MIIM_DATA;
        set.dwItemData = info->dwItemData;
        // Inserted at `item` (or at the end).
        const int n = GetMenuItemCount(menu);
        const UINT pos = byPosition ? std::min<UINT>(item, static_cast<UINT>(n - 1)) : item;
        SetMenuItemInfoA(menu, pos, byPosition, &set);
    }
    return TRUE;
}

BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info) {
    if (!info)
        return FALSE;
    std::lock_guard<std::mutex> lk(g_menu_m);
    const MenuItem* found = item_locked(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!found)
        return FALSE;
    const MenuItem& it = *found;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        info->fType = it.flags & item_type_bits;
    if (info->fMask & MIIM_STATE)
        info->fState = it.flags & item_state_bits;
    if (info->fMask & MIIM_ID)
        info->wID = static_cast<UINT>(it.sub ? reinterpret_cast<UINT_PTR>(it.sub) : it.id);
    if (info->fMask & MIIM_SUBMENU)
        info->hSubMenu = it.sub;
    if (info->fMask & MIIM_DATA)
        info->dwItemData = it.data;
    if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
        if (info->dwTypeData && info->cch > 0) {
            const std::size_t n = std::min<std::size_t>(it.text.size(), info->cch - 1);
            std::memcpy(info->dwTypeData, it.text.data(), n);
            info->dwTypeData[n] = 0;
        }
        info->cch = static_cast<UINT>(it.text.size());
    }
    return TRUE;
}

BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info) {
    if (!info)
        return FALSE;
    std::lock_guard<std::mutex> lk(g_menu_m);
    MenuItem* found = item_locked(menu, item, byPosition ? MF_BYPOSITION : 0);
    if (!found)
        return FALSE;
    MenuItem& it = *found;
    if (info->fMask & (MIIM_TYPE | MIIM_FTYPE))
        it.flags = (it.flags & ~item_type_bits) | (info->fType & item_type_bits);
    if (info->fMask & MIIM_STATE)
        it.flags = (it.flags & ~item_state_bits) | (info->fState & item_state_bits);
    if (info->fMask & MIIM_ID)
        it.id = info->wID;
    if (info->fMask & MIIM_SUBMENU) {
        it.sub = info->hSubMenu;
        it.flags = it.sub ? (it.flags | MF_POPUP) : (it.flags & ~static_cast<UINT>(MF_POPUP));
    }
    if (info->fMask & MIIM_DATA)
        it.data = info->dwItemData;
    if ((info->fMask & (MIIM_STRING | MIIM_TYPE)) && !(it.flags & (MF_SEPARATOR | MF_OWNERDRAW)))
        it.text = info->dwTypeData ? info->dwTypeData : "";
    return TRUE;
}

HMENU GetMenu(HWND hwnd) {
    if (!IsWindow(hwnd) || (window_style(hwnd) & WS_CHILD))
        return nullptr;
    auto m = reinterpret_cast<HMENU>(GetWindowLongPtrA(hwnd, GWLP_ID));
    return IsMenu(m) ? m : nullptr;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
    if (!IsWindow(hwnd) || (window_style(hwnd) & WS_CHILD))
        return FALSE;
    if (menu && !IsMenu(menu))
        return FALSE;
    SetWindowLongPtrA(hwnd, GWLP_ID, reinterpret_cast<LONG_PTR>(menu));
    install_menu_bar(hwnd);
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

BOOL DrawMenuBar(HWND hwnd) {
    if (!IsWindow(hwnd))
        return FALSE;
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
    return TRUE;
}

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    if (!IsWindow(hwnd))
        return nullptr;
    HMENU existing = nullptr;
    {
        std::lock_guard<std::mutex> lk(g_menu_m);
        auto it = g_system_menus.find(hwnd);
        if (it != g_system_menus.end()) {
            if (!g_menus.count(it->second))
                g_system_menus.erase(it);
            else
                existing = it->second;
        }
    }
    if (revert) {
        if (existing)
            DestroyMenu(existing);
        std::lock_guard<std::mutex> lk(g_menu_m);
        g_system_menus.erase(hwnd);
        return nullptr;
    }
    if (existing)
        return existing;
    HMENU m = CreatePopupMenu();
    AppendMenuA(m, MF_STRING, SC_RESTORE, "&Restore");
    AppendMenuA(m, MF_STRING, SC_MOVE, "&Move");
    AppendMenuA(m, MF_STRING, SC_SIZE, "&Size");
    AppendMenuA(m, MF_STRING, SC_MINIMIZE, "Mi&nimize");
    AppendMenuA(m, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
    AppendMenuA(m, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(m, MF_STRING | MF_DEFAULT, SC_CLOSE, "&Close\tAlt+F4");
    std::lock_guard<std::mutex> lk(g_menu_m);
    g_system_menus[hwnd] = m;
    return m;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    if (!IsMenu(menu) || !IsWindow(owner))
        return FALSE;
    const TrackResult r = track_menu(owner, nullptr, 0, false, menu, POINT{x, y}, flags);
    if (flags & TPM_RETURNCMD)
        return static_cast<BOOL>(r.id);
    if (r.id && !(flags & TPM_NONOTIFY))
        PostMessageA(owner, r.system ? WM_SYSCOMMAND : WM_COMMAND, r.id, 0);
    return r.id ? TRUE : FALSE;
}

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, void*) {
    return TrackPopupMenu(menu, flags, x, y, 0, owner, nullptr);
}

// ---- Accelerators ------------------------------------------------------------------------------------

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
    if (!entries || count <= 0) {
        SetLastError(87);
        return nullptr;
    }
    std::lock_guard<std::mutex> lk(g_menu_m);
    auto h = reinterpret_cast<HACCEL>(g_next += 4);
    g_accels[h].assign(entries, entries + count);
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    return g_accels.erase(table) ? TRUE : FALSE;
}

int CopyAcceleratorTableA(HACCEL table, LPACCEL entries, int count) {
    std::lock_guard<std::mutex> lk(g_menu_m);
    auto it = g_accels.find(table);
    if (it == g_accels.end())
        return 0;
    if (!entries)
        return static_cast<int>(it->second.size());
    const int n = std::min(count, static_cast<int>(it->second.size()));
    std::copy(it->second.begin(), it->second.begin() + n, entries);
    return n;
}

namespace {
// The popup of `bar` (searched in depth) that holds command `cmd`, with its place in its parent.
HMENU popup_holding(HMENU bar, UINT cmd, int& index, int depth = 0) {
    const int n = GetMenuItemCount(bar);
    for (int i = 0; i < n && depth < 16; ++i) {
        HMENU sub = GetSubMenu(bar, i);
        if (!sub)
            continue;
        const int m = GetMenuItemCount(sub);
        for (int k = 0; k < m; ++k)
            if (!GetSubMenu(sub, k) && GetMenuItemID(sub, k) == cmd) {
                index = i;
                return sub;
            }
        if (HMENU deeper = popup_holding(sub, cmd, index, depth + 1))
            return deeper;
    }
    return nullptr;
}
} // namespace

int TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
    if (!msg || !IsWindow(hwnd))
        return 0;
    const UINT m = msg->message;
    const bool key = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool chr = m == WM_CHAR || m == WM_SYSCHAR;
    if (!key && !chr)
        return 0;
    std::vector<ACCEL> entries;
    {
        std::lock_guard<std::mutex> lk(g_menu_m);
        auto it = g_accels.find(table);
        if (it == g_accels.end()) {
            SetLastError(1403); // ERROR_INVALID_ACCEL_HANDLE
            return 0;
        }
        entries = it->second;
    }
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0 || (msg->lParam & (1 << 29));
    for (const ACCEL& a : entries) {
        bool match = false;
        if (a.fVirt & FVIRTKEY) {
            match = key && a.key == msg->wParam && ((a.fVirt & FSHIFT) != 0) == shift &&
                    ((a.fVirt & FCONTROL) != 0) == ctrl && ((a.fVirt & FALT) != 0) == alt;
        } else {
            match = chr && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == alt;
        }
        if (!match)
            continue;
        HMENU menu = GetMenu(hwnd);
        bool disabled = false;
        if (menu) {
            // The owner brings the item up to date as if its menu were opening, and a disabled
            // item's command is not sent.
            SendMessageA(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
            int index = -1;
            if (HMENU popup = popup_holding(menu, a.cmd, index))
                SendMessageA(hwnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                             MAKELPARAM(static_cast<WORD>(index), 0));
            const UINT st = GetMenuState(menu, a.cmd, MF_BYCOMMAND);
            disabled = st != static_cast<UINT>(-1) && (st & (MF_GRAYED | MF_DISABLED));
        }
        if (!disabled)
            SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

namespace win32 {
int menu_bar_height() {
    return GetSystemMetrics(SM_CYMENU);
}
} // namespace win32
