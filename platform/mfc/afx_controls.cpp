#include "mfc/afx_controls.h"

#include <algorithm>

#include <string>

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

namespace {
LPARAM text(LPCTSTR s) {
    return reinterpret_cast<LPARAM>(s);
}
LRESULT send(const CWnd* w, UINT msg, WPARAM wp = 0, LPARAM lp = 0) {
    return ::SendMessageA(w->m_hWnd, msg, wp, lp);
}
} // namespace

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}
int CButton::GetCheck() const {
    return static_cast<int>(send(this, BM_GETCHECK));
}
void CButton::SetCheck(int nCheck) {
    send(this, BM_SETCHECK, static_cast<WPARAM>(nCheck));
}
UINT CButton::GetState() const {
    return static_cast<UINT>(send(this, BM_GETSTATE));
}
void CButton::SetState(BOOL bHighlight) {
    send(this, BM_SETSTATE, static_cast<WPARAM>(bHighlight));
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_EDIT, nullptr, dwStyle, rect, pParentWnd, nID);
}
void CEdit::SetLimitText(UINT nMax) {
    send(this, EM_SETLIMITTEXT, nMax);
}
UINT CEdit::GetLimitText() const {
    return static_cast<UINT>(send(this, EM_GETLIMITTEXT));
}
void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll) {
    send(this, EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll)
        send(this, EM_SCROLLCARET);
}
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0;
    DWORD end = 0;
    send(this, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
}
void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    send(this, EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), text(lpszNewText));
}
BOOL CEdit::GetModify() const {
    return static_cast<BOOL>(send(this, EM_GETMODIFY));
}
void CEdit::SetModify(BOOL bModified) {
    send(this, EM_SETMODIFY, static_cast<WPARAM>(bModified));
}
BOOL CEdit::SetReadOnly(BOOL bReadOnly) {
    return static_cast<BOOL>(send(this, EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
}
int CEdit::GetLineCount() const {
    return static_cast<int>(send(this, EM_GETLINECOUNT));
}

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    if (!CWnd::Create(WC_LISTBOX, nullptr, dwStyle, rect, pParentWnd, nID))
        return FALSE;
    // The list box measured its rows as it was made, before this object had its window: the object
    // measures them now.
    if ((dwStyle & LBS_OWNERDRAWFIXED) != 0) {
        MEASUREITEMSTRUCT mis{ODT_LISTBOX, nID, 0, 0, static_cast<UINT>(std::max(GetItemHeight(0), 0)), 0};
        MeasureItem(&mis);
        if (mis.itemHeight > 0)
            SetItemHeight(0, mis.itemHeight);
    }
    return TRUE;
}
int CListBox::AddString(LPCTSTR lpszItem) {
    return static_cast<int>(send(this, LB_ADDSTRING, 0, text(lpszItem)));
}
int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    return static_cast<int>(send(this, LB_INSERTSTRING, static_cast<WPARAM>(nIndex), text(lpszItem)));
}
int CListBox::DeleteString(UINT nIndex) {
    return static_cast<int>(send(this, LB_DELETESTRING, nIndex));
}
void CListBox::ResetContent() {
    send(this, LB_RESETCONTENT);
}
int CListBox::GetCount() const {
    return static_cast<int>(send(this, LB_GETCOUNT));
}
int CListBox::GetCurSel() const {
    return static_cast<int>(send(this, LB_GETCURSEL));
}
int CListBox::SetCurSel(int nSelect) {
    return static_cast<int>(send(this, LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
int CListBox::GetText(int nIndex, CString& rString) const {
    const int n = static_cast<int>(send(this, LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
    if (n < 0) {
        rString.Empty();
        return n;
    }
    std::string buf(static_cast<std::size_t>(n) + 1, '\0');
    send(this, LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
    rString = buf.c_str();
    return rString.GetLength();
}
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    return static_cast<int>(send(this, LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), text(lpszItem)));
}
int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(send(this, LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), text(lpszFind)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(send(this, LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        send(this, LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
BOOL CListBox::SetTabStops(int nTabStops, LPINT rgTabStops) {
    return static_cast<BOOL>(
        send(this, LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops)));
}
int CListBox::GetTopIndex() const {
    return static_cast<int>(send(this, LB_GETTOPINDEX));
}
int CListBox::SetTopIndex(int nIndex) {
    return static_cast<int>(send(this, LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)));
}
int CListBox::GetItemHeight(int nIndex) const {
    return static_cast<int>(send(this, LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
}
int CListBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(
        send(this, LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight)));
}
int CListBox::GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<int>(
        send(this, LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect)));
}
void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
void CListBox::MeasureItem(LPMEASUREITEMSTRUCT) {}
int CListBox::CompareItem(LPCOMPAREITEMSTRUCT) {
    return 0;
}
BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries its item's record by address
    void* record = reinterpret_cast<void*>(lParam);
    switch (message) {
    case WM_DRAWITEM:
        DrawItem(static_cast<LPDRAWITEMSTRUCT>(record));
        break;
    case WM_MEASUREITEM:
        MeasureItem(static_cast<LPMEASUREITEMSTRUCT>(record));
        break;
    case WM_COMPAREITEM: {
        const int order = CompareItem(static_cast<LPCOMPAREITEMSTRUCT>(record));
        if (pResult != nullptr)
            *pResult = order;
        return TRUE;
    }
    default:
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    }
    if (pResult != nullptr)
        *pResult = TRUE;
    return TRUE;
}

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_COMBOBOX, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CComboBox::AddString(LPCTSTR lpszString) {
    return static_cast<int>(send(this, CB_ADDSTRING, 0, text(lpszString)));
}
int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    return static_cast<int>(send(this, CB_INSERTSTRING, static_cast<WPARAM>(nIndex), text(lpszString)));
}
int CComboBox::DeleteString(UINT nIndex) {
    return static_cast<int>(send(this, CB_DELETESTRING, nIndex));
}
void CComboBox::ResetContent() {
    send(this, CB_RESETCONTENT);
}
int CComboBox::GetCount() const {
    return static_cast<int>(send(this, CB_GETCOUNT));
}
int CComboBox::GetCurSel() const {
    return static_cast<int>(send(this, CB_GETCURSEL));
}
int CComboBox::SetCurSel(int nSelect) {
    return static_cast<int>(send(this, CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
    const int n = static_cast<int>(send(this, CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
    if (n < 0) {
        rString.Empty();
        return;
    }
    std::string buf(static_cast<std::size_t>(n) + 1, '\0');
    send(this, CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
    rString = buf.c_str();
}
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    return static_cast<int>(send(this, CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), text(lpszFind)));
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(send(this, CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        send(this, CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}
void CComboBox::ShowDropDown(BOOL bShowIt) {
    send(this, CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt));
}
BOOL CComboBox::GetDroppedState() const {
    return static_cast<BOOL>(send(this, CB_GETDROPPEDSTATE));
}

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_SCROLLBAR, nullptr, dwStyle, rect, pParentWnd, nID);
}
int CScrollBar::GetScrollPos() const {
    return ::GetScrollPos(m_hWnd, SB_CTL);
}
int CScrollBar::SetScrollPos(int nPos, BOOL bRedraw) {
    return ::SetScrollPos(m_hWnd, SB_CTL, nPos, bRedraw);
}
void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw) {
    ::SetScrollRange(m_hWnd, SB_CTL, nMinPos, nMaxPos, bRedraw);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    send(this, PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper);
}
int CProgressCtrl::SetPos(int nPos) {
    return static_cast<int>(send(this, PBM_SETPOS, static_cast<WPARAM>(nPos)));
}
int CProgressCtrl::GetPos() const {
    return static_cast<int>(send(this, PBM_GETPOS));
}
int CProgressCtrl::SetStep(int nStep) {
    return static_cast<int>(send(this, PBM_SETSTEP, static_cast<WPARAM>(nStep)));
}
int CProgressCtrl::StepIt() {
    return static_cast<int>(send(this, PBM_STEPIT));
}
int CProgressCtrl::OffsetPos(int nPos) {
    return static_cast<int>(send(this, PBM_DELTAPOS, static_cast<WPARAM>(nPos)));
}
