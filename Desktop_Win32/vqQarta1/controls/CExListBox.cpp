#include "controls/CExListBox.h"

#include "win32/win32_controls.h"

IMPLEMENT_DYNAMIC(CExListBox, CListBox)

BEGIN_MESSAGE_MAP(CExListBox, CListBox)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
END_MESSAGE_MAP()

void CExListBox::PreSubclassWindow() {
    CListBox::PreSubclassWindow();
    EnableToolTips(TRUE);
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
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    if (point.x < client.left || point.x >= client.right || point.y < client.top || point.y >= client.bottom)
        return -1;
    const LRESULT r = ::SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(r) != 0) // below the last item, or no items at all
        return -1;
    return static_cast<int>(LOWORD(r));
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
    info.szText[0] = '\0';
    info.lpszText = m_tipText.data();
    if (pResult != nullptr)
        *pResult = 0;
    return TRUE;
}
