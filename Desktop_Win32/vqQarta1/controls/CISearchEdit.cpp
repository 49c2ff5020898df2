#include "controls/CISearchEdit.h"

#include "script_ide/Ascii_editor.h"

#include "mfc/afx_app.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <string>

namespace {

constexpr const char* searching_text = "Folding ISearch: ";
constexpr const char* idle_text = "Pronto";

std::string window_text(HWND hwnd) {
    const int n = ::GetWindowTextLengthA(hwnd);
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    ::GetWindowTextA(hwnd, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

} // namespace

CISearchEdit& the_search_edit() {
    static CISearchEdit edit;
    return edit;
}

BEGIN_MESSAGE_MAP(CISearchEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, TextChanged)
ON_WM_KILLFOCUS()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CISearchEdit::~CISearchEdit() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

bool CISearchEdit::Start(CISearchController* controller, CString text, bool take_focus, CFrameWnd* frame) {
    m_pController = controller;
    m_pFrame = frame != nullptr ? frame : dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    CWnd* bar = m_pFrame != nullptr ? m_pFrame->GetMessageBar() : nullptr;
    if (m_pFrame != nullptr)
        m_pFrame->SetMessageText(searching_text);
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr)
        return true;
    SIZE extent{};
    HDC dc = ::GetDC(bar->GetSafeHwnd());
    HGDIOBJ old =
        ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(bar->GetSafeHwnd(), WM_GETFONT, 0, 0)));
    ::GetTextExtentPoint32(dc, searching_text,
                           static_cast<int>(std::char_traits<char>::length(searching_text)), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(bar->GetSafeHwnd(), dc);
    RECT r{};
    ::GetClientRect(bar->GetSafeHwnd(), &r);
    r.left = extent.cx + 1;
    r.right = r.left + 200;
    if (GetSafeHwnd() == nullptr) {
        if (!CreateEx(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, r.left, r.top,
                      r.right - r.left, r.bottom - r.top, bar->GetSafeHwnd(),
                      reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1))))
            return true;
        ::SendMessageA(m_hWnd, WM_SETFONT,
                       static_cast<WPARAM>(::SendMessageA(bar->GetSafeHwnd(), WM_GETFONT, 0, 0)), TRUE);
    }
    ::SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
    m_hPreviousFocus = nullptr;
    m_bTakesFocus = take_focus;
    // The field is set up before it takes the focus, so a focus change meanwhile ends nothing.
    m_bEnding = true;
    SetWindowText(text);
    ShowWindow(SW_SHOW);
    const int length = text.GetLength();
    ::SendMessageA(m_hWnd, EM_SETSEL, static_cast<WPARAM>(length), length);
    ::SendMessageA(m_hWnd, EM_SCROLLCARET, 0, 0);
    if (take_focus) {
        m_hPreviousFocus = ::GetFocus();
        SetFocus();
    }
    m_bEnding = false;
    return true;
}

void CISearchEdit::End(bool, bool close_by_message) {
    if (m_bEnding || GetSafeHwnd() == nullptr)
        return;
    m_bEnding = true;
    const std::string text = window_text(m_hWnd);
    if (m_pController != nullptr)
        m_pController->on_search_closed(vq_string(text.c_str()), 0);
    if (close_by_message)
        ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
    else
        DestroyWindow();
    if (m_hPreviousFocus != nullptr && ::IsWindow(m_hPreviousFocus))
        ::SetFocus(m_hPreviousFocus);
    m_hPreviousFocus = nullptr;
    if (m_pFrame != nullptr)
        m_pFrame->SetMessageText(idle_text);
    m_bEnding = false;
}

void CISearchEdit::TextChanged() {
    if (m_pController != nullptr && !m_bEnding)
        m_pController->on_search_text_changed(vq_string(window_text(m_hWnd).c_str()));
}

BOOL CISearchEdit::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        End(pMsg->wParam == VK_ESCAPE, true);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}

LRESULT CISearchEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) { // the posted close of End
        DestroyWindow();
        return 0;
    }
    if (message == WM_DESTROY)
        m_bTakesFocus = false; // a window going away ends no search by losing the focus
    return CEdit::WindowProc(message, wParam, lParam);
}

void CISearchEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
        End(nChar == VK_ESCAPE, false);
        return;
    }
    if (nChar == VK_F3 && m_pController != nullptr && m_pController->is_search_key(nChar, nRepCnt, nFlags))
        m_pController->on_search_key(nChar, nRepCnt, nFlags);
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CISearchEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    // Closed by message: the focus may be leaving because the window is being destroyed right now.
    if (m_bTakesFocus)
        End(false, true);
}
