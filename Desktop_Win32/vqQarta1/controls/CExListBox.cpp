#include "controls/CExListBox.h"

#include "win32/win32_controls.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CExListBox, CListBox)

BEGIN_MESSAGE_MAP(CExListBox, CListBox)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

void CExListBox::PreSubclassWindow() {
    CListBox::PreSubclassWindow();
    EnableToolTips(TRUE);
    EnableTrackingToolTips(TRUE);
}

CString CExListBox::GetItemTipText(int nIndex) const {
    CString text;
    if (GetSafeHwnd() != nullptr && nIndex >= 0 && nIndex < GetCount())
        GetText(nIndex, text);
    return text;
}

int CExListBox::ItemFromClientPoint(CPoint point) const {
    if (GetSafeHwnd() == nullptr)
        return -1;
    // The items from the top one on, as many as the list holds; the first whose rectangle holds the
    // point (items whose rectangle cannot be had are passed over).
    const auto top = static_cast<int>(::SendMessageA(m_hWnd, LB_GETTOPINDEX, 0, 0));
    const auto count = static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
    for (int item = top; item < top + count; ++item) {
        RECT r{};
        if (::SendMessageA(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r)) ==
            LB_ERR)
            continue;
        if (::PtInRect(&r, POINT{point.x, point.y}))
            return item;
    }
    return -1;
}

INT_PTR CExListBox::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    const int item = ItemFromClientPoint(point);
    if (item < 0)
        return -1;
    if (pTI != nullptr) {
        RECT r{};
        ::SendMessageA(m_hWnd, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        pTI->hwnd = m_hWnd;
        pTI->uId = static_cast<UINT_PTR>(item);
        pTI->rect = r;
        pTI->lpszText = LPSTR_TEXTCALLBACKA;
    }
    return item;
}

BOOL CExListBox::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (pNMHDR == nullptr || pNMHDR->code != static_cast<UINT>(TTN_NEEDTEXTA))
        return FALSE;
    auto& info = *reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    m_tipText = static_cast<LPCTSTR>(GetItemTipText(static_cast<int>(pNMHDR->idFrom)));
    // The tip's own 80-character buffer takes the text.
    std::size_t n = std::min(m_tipText.size(), sizeof(info.szText) - 1);
    // A cut never splits a character.
    while (n < m_tipText.size() && n > 0 && (static_cast<unsigned char>(m_tipText[n]) & 0xC0) == 0x80)
        --n;
    m_tipText.copy(info.szText, n);
    info.szText[n] = '\0';
    info.lpszText = info.szText;
    if (pResult != nullptr)
        *pResult = 0;
    return TRUE;
}
