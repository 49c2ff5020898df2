#include "mfc/afx_commctrl.h"

#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"

#include <cstdint>
#include <string>

IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

namespace {
LRESULT send(const CWnd* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return ::SendMessageA(w->m_hWnd, msg, wp, lp);
}
} // namespace

// ---- CImageList
// ---------------------------------------------------------------------------------------------

CImageList::~CImageList() {
    DeleteImageList();
}

HIMAGELIST CImageList::GetSafeHandle() const {
    auto addr = reinterpret_cast<std::uintptr_t>(this);
    asm("" : "+r"(addr));
    return addr == 0 ? nullptr : m_hImageList;
}

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
    if (m_hImageList != nullptr)
        return FALSE;
    return Attach(::ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
    if (hImageList == nullptr || m_hImageList != nullptr)
        return FALSE;
    m_hImageList = hImageList;
    return TRUE;
}

HIMAGELIST CImageList::Detach() {
    HIMAGELIST h = m_hImageList;
    m_hImageList = nullptr;
    return h;
}

BOOL CImageList::DeleteImageList() {
    if (m_hImageList == nullptr)
        return FALSE;
    return ::ImageList_Destroy(Detach());
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
    if (pbmImage == nullptr)
        return -1;
    return ::ImageList_Add(m_hImageList, static_cast<HBITMAP>(*pbmImage),
                           pbmMask != nullptr ? static_cast<HBITMAP>(*pbmMask) : nullptr);
}
int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
    if (pbmImage == nullptr)
        return -1;
    return ::ImageList_AddMasked(m_hImageList, static_cast<HBITMAP>(*pbmImage), crMask);
}
int CImageList::Add(HICON hIcon) {
    return ::ImageList_ReplaceIcon(m_hImageList, -1, hIcon);
}
BOOL CImageList::Remove(int nImage) {
    return ::ImageList_Remove(m_hImageList, nImage);
}
int CImageList::GetImageCount() const {
    return m_hImageList != nullptr ? ::ImageList_GetImageCount(m_hImageList) : 0;
}
COLORREF CImageList::SetBkColor(COLORREF cr) {
    return ::ImageList_SetBkColor(m_hImageList, cr);
}
BOOL CImageList::Draw(CDC* pDC, int nImage, POINT pt, UINT nStyle) {
    if (pDC == nullptr)
        return FALSE;
    return ::ImageList_Draw(m_hImageList, nImage, pDC->m_hDC, pt.x, pt.y, nStyle);
}

// ---- CTabCtrl
// -----------------------------------------------------------------------------------------------

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
}
LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    std::string text = lpszItem != nullptr ? lpszItem : "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    return InsertItem(nItem, &item);
}
LONG CTabCtrl::InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(
        send(this, TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(
        send(this, TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(
        send(this, TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
}
BOOL CTabCtrl::DeleteItem(int nItem) {
    return static_cast<BOOL>(send(this, TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
}
BOOL CTabCtrl::DeleteAllItems() {
    return static_cast<BOOL>(send(this, TCM_DELETEALLITEMS));
}
int CTabCtrl::GetItemCount() const {
    return static_cast<int>(send(this, TCM_GETITEMCOUNT));
}
int CTabCtrl::GetCurSel() const {
    return static_cast<int>(send(this, TCM_GETCURSEL));
}
int CTabCtrl::SetCurSel(int nItem) {
    return static_cast<int>(send(this, TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
}
BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    return static_cast<BOOL>(
        send(this, TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
}
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) {
    send(this, TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
}
CImageList* CTabCtrl::GetImageList() const {
    return m_pImageList;
}
CImageList* CTabCtrl::SetImageList(CImageList* pImageList) {
    CImageList* old = m_pImageList;
    m_pImageList = pImageList;
    send(this, TCM_SETIMAGELIST, 0,
         reinterpret_cast<LPARAM>(pImageList != nullptr ? pImageList->m_hImageList : nullptr));
    return old;
}

// ---- CToolTipCtrl
// -------------------------------------------------------------------------------------------

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
    HWND owner = mfc::detail::hwnd_of(pParentWnd);
    HWND h = ::CreateWindowExA(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                               CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
    return h != nullptr && Attach(h);
}

TOOLINFOA CToolTipCtrl::tool_info(CWnd* pWnd, UINT_PTR nIDTool) const {
    TOOLINFOA ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = mfc::detail::hwnd_of(pWnd);
    if (nIDTool == 0) {
        // The window itself is the tool.
        ti.uFlags = TTF_IDISHWND;
        ti.uId = reinterpret_cast<UINT_PTR>(ti.hwnd);
        ti.hwnd = ::GetParent(ti.hwnd) != nullptr ? ::GetParent(ti.hwnd) : ti.hwnd;
    } else {
        ti.uId = nIDTool;
    }
    return ti;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    if (pWnd == nullptr || pWnd->m_hWnd == nullptr)
        return FALSE;
    TOOLINFOA ti = tool_info(pWnd, nIDTool);
    if (nIDTool == 0)
        ti.uFlags |= TTF_SUBCLASS;
    if (lpRectTool != nullptr)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(pWnd->m_hWnd, &ti.rect);
    std::string text;
    if (lpszText == LPSTR_TEXTCALLBACK) {
        ti.lpszText = LPSTR_TEXTCALLBACK;
    } else {
        text = lpszText != nullptr ? lpszText : "";
        ti.lpszText = text.data();
    }
    return static_cast<BOOL>(send(this, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
    CString text;
    if (!AfxLoadString(nIDText, text))
        return FALSE;
    return AddTool(pWnd, static_cast<LPCTSTR>(text), lpRectTool, nIDTool);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOA ti = tool_info(pWnd, nIDTool);
    send(this, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
    TOOLINFOA ti = tool_info(pWnd, nIDTool);
    std::string text = lpszText != nullptr ? lpszText : "";
    ti.lpszText = text.data();
    send(this, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
    TOOLINFOA ti = tool_info(pWnd, nIDTool);
    // The control writes at most one tip's worth of text.
    std::string buf(4096, '\0');
    ti.lpszText = buf.data();
    send(this, TTM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(&ti));
    str = buf.c_str();
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
    TOOLINFOA ti = tool_info(pWnd, nIDTool);
    if (lpRect != nullptr)
        ti.rect = *lpRect;
    send(this, TTM_NEWTOOLRECT, 0, reinterpret_cast<LPARAM>(&ti));
}

int CToolTipCtrl::GetToolCount() const {
    return static_cast<int>(send(this, TTM_GETTOOLCOUNT));
}
void CToolTipCtrl::Activate(BOOL bActivate) {
    send(this, TTM_ACTIVATE, static_cast<WPARAM>(bActivate));
}
void CToolTipCtrl::SetDelayTime(UINT nDelay) {
    send(this, TTM_SETDELAYTIME, 0, static_cast<LPARAM>(nDelay));
}
int CToolTipCtrl::SetMaxTipWidth(int iWidth) {
    return static_cast<int>(send(this, TTM_SETMAXTIPWIDTH, 0, iWidth));
}
void CToolTipCtrl::RelayEvent(LPMSG lpMsg) {
    send(this, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg));
}
void CToolTipCtrl::Pop() {
    send(this, TTM_POP);
}
void CToolTipCtrl::Update() {
    send(this, TTM_UPDATE);
}
