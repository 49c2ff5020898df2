#include "script_ide/CISearchEdit.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "script_ide/Ascii_editor.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

std::function<void(int)>& status_text_width() {
    static std::function<void(int)> handler;
    return handler;
}

void set_status_width(int width) {
    if (status_text_width())
        status_text_width()(width);
}

CFrameWnd* get_main_frame() {
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}

CString resource_text(UINT id) {
    CString text;
    AfxLoadString(id, text);
    return text;
}

std::string window_text(HWND hwnd) {
    const int n = ::GetWindowTextLengthA(hwnd);
    std::vector<char> buf(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    ::GetWindowTextA(hwnd, buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
}

} // namespace

BEGIN_MESSAGE_MAP(CISearchEdit, CEdit)
ON_CONTROL_REFLECT(EN_CHANGE, OnChange)
ON_WM_KILLFOCUS()      // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_CAPTURECHANGED() // NOLINT(performance-no-int-to-ptr): the message carries a window handle
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CISearchEdit& CISearchEdit::instance() {
    static CISearchEdit theSearchEdit;
    return theSearchEdit;
}

CISearchEdit::~CISearchEdit() {
    // The window belongs to the status bar and goes with it; only our hold on it ends here.
    m_controller = nullptr;
    if (m_hWnd != nullptr && !::IsWindow(m_hWnd))
        m_hWnd = nullptr;
}

void CISearchEdit::set_status_text_width(std::function<void(int)> handler) {
    status_text_width() = std::move(handler);
}

bool CISearchEdit::IsOpen() const {
    return m_hWnd != nullptr && ::IsWindow(m_hWnd) && ::IsWindowVisible(m_hWnd);
}

vq_string CISearchEdit::GetText() const {
    return m_hWnd != nullptr && ::IsWindow(m_hWnd) ? vq_string(std::string_view(window_text(m_hWnd)))
                                                   : vq_string();
}

bool CISearchEdit::Start(CISearchController* controller, const CString& text, bool take_focus) {
    CFrameWnd* frame = get_main_frame();
    CWnd* bar = frame != nullptr ? frame->GetMessageBar() : nullptr;
    // Without a status bar the field has nowhere to show; the editor searches on its own then.
    if (bar == nullptr || bar->GetSafeHwnd() == nullptr)
        return false;
    m_controller = controller;
    const CString prompt = resource_text(IDS_FOLDING_ISEARCH);
    frame->SetMessageText(prompt);
    SIZE extent{};
    if (HDC dc = ::GetDC(bar->m_hWnd)) {
        ::GetTextExtentPoint32(dc, prompt, prompt.GetLength(), &extent);
        ::ReleaseDC(bar->m_hWnd, dc);
    }
    RECT r{};
    ::GetClientRect(bar->m_hWnd, &r);
    r.left = extent.cx + 1;
    r.right = r.left + box_width;
    set_status_width(r.right);
    // A close the last search posted must not take this search's field.
    MSG pending{};
    while (m_hWnd != nullptr && ::IsWindow(m_hWnd) &&
           ::PeekMessageA(&pending, m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE)) {
    }
    if (m_hWnd == nullptr || !::IsWindow(m_hWnd)) {
        m_hWnd = nullptr;
        if (!Create(WS_CHILD, r, bar, field_id))
            return true;
        ModifyStyleEx(0, WS_EX_CLIENTEDGE);
        SendMessage(WM_SETFONT, static_cast<WPARAM>(bar->SendMessage(WM_GETFONT, 0, 0)), TRUE);
    }
    ::SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED);
    m_previousFocus = nullptr;
    m_takesFocus = take_focus;
    if (take_focus) {
        m_previousFocus = ::GetFocus();
        ::SetFocus(m_hWnd);
    }
    SetWindowText(text);
    ShowWindow(SW_SHOW);
    const auto end = static_cast<WPARAM>(text.GetLength());
    SendMessage(EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessage(EM_SCROLLCARET, 0, 0);
    return true;
}

void CISearchEdit::End(bool cancel, bool close_by_message) {
    (void)cancel; // an ended search reports the same either way
    const vq_string text = GetText();
    if (m_controller != nullptr)
        m_controller->OnSearchEnded(text, 0);
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        if (close_by_message) {
            ::ShowWindow(m_hWnd, SW_HIDE);
            ::PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        } else {
            DestroyWindow();
        }
    }
    if (m_previousFocus != nullptr && ::IsWindow(m_previousFocus))
        ::SetFocus(m_previousFocus);
    m_previousFocus = nullptr;
    set_status_width(-1);
    if (CFrameWnd* frame = get_main_frame())
        frame->SetMessageText(resource_text(IDS_READY));
}

void CISearchEdit::Forget(const CISearchController* controller) {
    if (controller == nullptr || controller != m_controller)
        return;
    m_controller = nullptr;
    if (IsOpen())
        End(true, false);
}

void CISearchEdit::OnChange() {
    if (m_controller != nullptr)
        m_controller->OnSearchTextChanged(GetText());
}

void CISearchEdit::OnKillFocus(CWnd* pNewWnd) {
    CEdit::OnKillFocus(pNewWnd);
    if (m_takesFocus && IsOpen()) {
        // The focus goes where the user sent it, not back to where the search began.
        m_previousFocus = nullptr;
        End(false, false);
    }
}

void CISearchEdit::OnCaptureChanged(CWnd*) {}

void CISearchEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    if (nChar == VK_RETURN || nChar == VK_ESCAPE) {
        End(nChar == VK_ESCAPE, false);
        return;
    }
    if (nChar == VK_F3 && m_controller != nullptr && m_controller->WantsSearchKey(nChar, nRepCnt, nFlags))
        m_controller->OnSearchKey(nChar, nRepCnt, nFlags);
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

BOOL CISearchEdit::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
        End(pMsg->wParam == VK_ESCAPE, true);
        return TRUE;
    }
    return CEdit::PreTranslateMessage(pMsg);
}
