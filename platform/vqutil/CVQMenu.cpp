#include "vqutil/CVQMenu.h"

#include "mfc/afx_wnd.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_user.h"

#include <vector>

namespace vqutil::detail {
namespace {

constexpr int check_column = 20;
constexpr int min_item_height = 18;

bool is_separator(HMENU menu, int pos) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    return GetMenuItemInfoA(menu, static_cast<UINT>(pos), TRUE, &info) && (info.fType & MF_SEPARATOR);
}

std::string item_text(HMENU menu, int pos) {
    char buffer[512] = {};
    int n = GetMenuStringA(menu, static_cast<UINT>(pos), buffer, sizeof(buffer), MF_BYPOSITION);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Copies the entries of `from` to the end of `to`, submenus as new menus.
bool copy_items(HMENU to, HMENU from, int depth) {
    if (depth > 32)
        return false; // a menu that contains itself
    const int count = GetMenuItemCount(from);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA;
        if (!GetMenuItemInfoA(from, static_cast<UINT>(pos), TRUE, &info))
            continue;
        UINT flags = info.fType | (info.fState & (MF_CHECKED | MF_GRAYED | MF_DISABLED));
        std::string text =
            (info.fType & (MF_SEPARATOR | MF_OWNERDRAW)) ? std::string() : item_text(from, pos);
        if (info.hSubMenu) {
            HMENU copy = CreatePopupMenu();
            if (!copy_items(copy, info.hSubMenu, depth + 1)) {
                DestroyMenu(copy);
                return false;
            }
            AppendMenuA(to, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(copy), text.c_str());
        } else if (info.fType & MF_SEPARATOR) {
            AppendMenuA(to, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuA(to, flags, info.wID, text.c_str());
            if (info.fType & MF_OWNERDRAW) {
                MENUITEMINFOA data{};
                data.cbSize = sizeof(data);
                data.fMask = MIIM_DATA;
                data.dwItemData = info.dwItemData;
                SetMenuItemInfoA(to, static_cast<UINT>(GetMenuItemCount(to) - 1), TRUE, &data);
            }
        }
    }
    return true;
}

} // namespace
} // namespace vqutil::detail

CVQMenu::CVQMenu(CWnd* pOwner, int nOption) : m_pOwner(pOwner), m_nOption(nOption) {}

CVQMenu::~CVQMenu() = default;

void CVQMenu::SetSystemCMItem(int bOn, int nOption) {
    m_bSystemItems = bOn != 0;
    m_nSystemOption = nOption;
}

void CVQMenu::CheckMenu(int nMode) {
    if (m_hMenu)
        CheckPopup(m_hMenu, nMode);
}

void CVQMenu::CheckPopup(HMENU hMenu, int nMode) {
    using vqutil::detail::is_separator;
    // Submenus first, so that one left empty goes too.
    for (int pos = ::GetMenuItemCount(hMenu) - 1; pos >= 0; --pos) {
        HMENU sub = ::GetSubMenu(hMenu, pos);
        if (!sub)
            continue;
        CheckPopup(sub, nMode);
        if (::GetMenuItemCount(sub) == 0)
            ::DeleteMenu(hMenu, static_cast<UINT>(pos), MF_BYPOSITION);
    }
    bool previousSeparator = true; // a leading separator goes
    for (int pos = 0; pos < ::GetMenuItemCount(hMenu);) {
        bool separator = is_separator(hMenu, pos);
        if (separator && previousSeparator) {
            ::DeleteMenu(hMenu, static_cast<UINT>(pos), MF_BYPOSITION);
            continue;
        }
        previousSeparator = separator;
        ++pos;
    }
    int last = ::GetMenuItemCount(hMenu) - 1;
    if (last >= 0 && is_separator(hMenu, last))
        ::DeleteMenu(hMenu, static_cast<UINT>(last), MF_BYPOSITION);

    if (!(nMode & 1))
        return;
    const int count = ::GetMenuItemCount(hMenu);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFOA info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        if (!GetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &info) ||
            (info.fType & (MF_SEPARATOR | MF_OWNERDRAW | MF_BITMAP)))
            continue;
        const ULONG_PTR token = m_nNextToken++;
        m_texts[token] = vqutil::detail::item_text(hMenu, pos);
        MENUITEMINFOA owner{};
        owner.cbSize = sizeof(owner);
        owner.fMask = MIIM_FTYPE | MIIM_DATA;
        owner.fType = info.fType | MF_OWNERDRAW;
        owner.dwItemData = token;
        SetMenuItemInfoA(hMenu, static_cast<UINT>(pos), TRUE, &owner);
    }
}

BOOL CVQMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) {
    CheckMenu(1);
    return CMenu::TrackPopupMenu(nFlags, x, y, pWnd ? pWnd : m_pOwner, lpRect);
}

BOOL CVQMenu::AppendOtherMenu(CMenu* pOther) {
    return AppendOtherMenu(pOther ? pOther->GetSafeHmenu() : nullptr);
}

BOOL CVQMenu::AppendOtherMenu(HMENU hOther) {
    if (!m_hMenu || !hOther || !IsMenu(hOther) || hOther == m_hMenu)
        return FALSE;
    return vqutil::detail::copy_items(m_hMenu, hOther, 0) ? TRUE : FALSE;
}

std::string CVQMenu::GetItemText(ULONG_PTR itemData) const {
    auto it = m_texts.find(itemData);
    return it == m_texts.end() ? std::string() : it->second;
}

void CVQMenu::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
    if (!lpMeasureItemStruct)
        return;
    auto it = m_texts.find(lpMeasureItemStruct->itemData);
    if (it == m_texts.end())
        return;
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE size{};
    GetTextExtentPoint32(dc, it->second.c_str(), static_cast<int>(it->second.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    lpMeasureItemStruct->itemWidth = static_cast<UINT>(size.cx + 2 * vqutil::detail::check_column);
    lpMeasureItemStruct->itemHeight = static_cast<UINT>(
        size.cy + 4 > vqutil::detail::min_item_height ? size.cy + 4 : vqutil::detail::min_item_height);
}

void CVQMenu::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
    if (!lpDrawItemStruct || lpDrawItemStruct->CtlType != ODT_MENU)
        return;
    auto it = m_texts.find(lpDrawItemStruct->itemData);
    if (it == m_texts.end())
        return;
    HDC dc = lpDrawItemStruct->hDC;
    RECT rc = lpDrawItemStruct->rcItem;
    const UINT state = lpDrawItemStruct->itemState;
    const bool selected = (state & ODS_SELECTED) != 0;
    FillRect(dc, &rc, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF textColour = GetSysColor((state & (ODS_GRAYED | ODS_DISABLED)) ? COLOR_GRAYTEXT
                                      : selected                            ? COLOR_HIGHLIGHTTEXT
                                                                            : COLOR_MENUTEXT);
    const COLORREF oldColour = SetTextColor(dc, textColour);
    if (state & ODS_CHECKED) {
        // A tick in the check column.
        const win32::Pen pen(CreatePen(PS_SOLID, 2, textColour));
        const win32::Selection selected(dc, pen.get());
        const int cx = rc.left + 5;
        const int cy = (rc.top + rc.bottom) / 2;
        MoveToEx(dc, cx, cy, nullptr);
        LineTo(dc, cx + 3, cy + 3);
        LineTo(dc, cx + 9, cy - 4);
    }
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT text = rc;
    text.left += vqutil::detail::check_column;
    text.right -= 4;
    const std::string& caption = it->second;
    std::string::size_type tab = caption.find('\t');
    std::string label = caption.substr(0, tab);
    DrawText(dc, label.c_str(), static_cast<int>(label.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (tab != std::string::npos) {
        std::string accelerator = caption.substr(tab + 1);
        DrawText(dc, accelerator.c_str(), static_cast<int>(accelerator.size()), &text,
                 DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    SelectObject(dc, oldFont);
    SetTextColor(dc, oldColour);
    SetBkMode(dc, oldMode);
}
