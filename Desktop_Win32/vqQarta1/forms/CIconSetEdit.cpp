#include "forms/CIconSetEdit.h"

#include "forms/CIconSetCtrl.h"

BEGIN_MESSAGE_MAP(CIconSetEdit, CEdit)
ON_WM_LBUTTONDOWN()
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

BOOL CIconSetEdit::Create(int left, int top, int right, int bottom, const CString& text) {
    m_done = false;
    const RECT rect{left, top, right, bottom + 2};
    if (!CEdit::Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, &m_owner, 0))
        return FALSE;
    ModifyStyleEx(0, WS_EX_STATICEDGE);
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_owner.GetLabelFont()), TRUE);
    SetWindowText(text);
    SetSel(0, text.GetLength());
    SendMessage(EM_SCROLLCARET, 0, 0);
    SetFocus();
    SetCapture();
    return TRUE;
}

void CIconSetEdit::EndEdit(bool commit) {
    if (m_done)
        return;
    m_done = true;
    CString text;
    GetWindowText(text);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if (commit)
        m_owner.CommitLabelChange(static_cast<const char*>(text));
    if (m_owner.GetSafeHwnd() != nullptr)
        m_owner.SetFocus();
    DestroyWindow();
}

void CIconSetEdit::OnLButtonDown(UINT nFlags, CPoint point) {
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point)) {
        EndEdit(true);
        return;
    }
    CEdit::OnLButtonDown(nFlags, point);
    SetCapture();
}

void CIconSetEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    if (!m_done)
        EndEdit(true);
}

void CIconSetEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    switch (nChar) {
    case VK_RETURN:
    case VK_DOWN:
        EndEdit(true);
        return;
    case VK_ESCAPE:
        EndEdit(false);
        return;
    default:
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    }
}

LRESULT CIconSetEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = CEdit::WindowProc(message, wParam, lParam);
    return message == WM_GETDLGCODE ? (result | DLGC_WANTALLKEYS) : result;
}
