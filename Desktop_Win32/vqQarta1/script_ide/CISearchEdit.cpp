#include "script_ide/CISearchEdit.h"

#include "mfc/afx_app.h"
#include "mfc/afx_bars.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "script_ide/Ascii_editor.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <vector>

namespace {

std::string window_text(HWND hwnd) {
    const int n = ::GetWindowTextLengthA(hwnd);
    std::vector<char> buf(static_cast<std::size_t>(std::max(n, 0)) + 1, '\0');
    ::GetWindowTextA(hwnd, buf.data(), static_cast<int>(buf.size()));
    return std::string(buf.data());
}

CFrameWnd* main_frame() {
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}

} // namespace

CISearchEdit& CISearchEdit::instance() {
    static CISearchEdit box;
    return box;
}

CISearchEdit::~CISearchEdit() {
    // The window belongs to the status bar and goes with it; only our hold on it ends here.
    m_pController = nullptr;
}

bool CISearchEdit::IsOpen() const {
    return m_bOpen && m_hWnd && ::IsWindow(m_hWnd);
}

HWND CISearchEdit::GetSafeHwnd() const {
    return m_hWnd && ::IsWindow(m_hWnd) ? m_hWnd : nullptr;
}

vq_string CISearchEdit::GetText() const {
    return GetSafeHwnd() ? vq_string(std::string_view(window_text(m_hWnd))) : vq_string();
}

bool CISearchEdit::create_box(HWND bar, int x) {
    RECT rc{};
    ::GetClientRect(bar, &rc);
    const int h = std::max(static_cast<int>(rc.bottom - rc.top) - 2, 8);
    if (GetSafeHwnd() && m_hBar == bar) {
        ::MoveWindow(m_hWnd, x, 1, box_width, h, FALSE);
        return true;
    }
    HWND box = ::CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, x, 1, box_width, h,
                                 bar, nullptr, nullptr, nullptr);
    if (!box)
        return false;
    ::SendMessageA(box, WM_SETFONT, ::SendMessageA(bar, WM_GETFONT, 0, 0), FALSE);
    m_pEditProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CISearchEdit::box_proc)));
    m_hWnd = box;
    m_hBar = bar;
    return true;
}

bool CISearchEdit::Start(CISearchController* controller, const vq_string& text, bool focus) {
    CFrameWnd* frame = main_frame();
    CWnd* bar = frame ? frame->GetMessageBar() : nullptr;
    if (!controller || !bar || !bar->m_hWnd)
        return false;
    CString prompt;
    if (!AfxLoadString(IDS_FOLDING_ISEARCH, prompt))
        prompt = "Folding ISearch: ";
    frame->SetMessageText(prompt);
    // Right of the prompt, measured in the bar's own font.
    int x = 4;
    if (auto* status = DYNAMIC_DOWNCAST(CStatusBar, bar)) {
        RECT pane{};
        status->GetItemRect(0, &pane);
        x = pane.left + 4;
    }
    if (HDC dc = ::GetDC(bar->m_hWnd)) {
        HGDIOBJ old =
            ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageA(bar->m_hWnd, WM_GETFONT, 0, 0)));
        SIZE sz{};
        ::GetTextExtentPoint32(dc, prompt, prompt.GetLength(), &sz);
        ::SelectObject(dc, old);
        ::ReleaseDC(bar->m_hWnd, dc);
        x += sz.cx + 4;
    }
    if (!create_box(bar->m_hWnd, x))
        return false;
    m_pController = controller;
    m_bOpen = true;
    // The initial text is not a change the controller has to hear about.
    m_strLast = text.str();
    ::SetWindowTextA(m_hWnd, m_strLast.c_str());
    ::ShowWindow(m_hWnd, SW_SHOW);
    m_bTookFocus = focus;
    if (focus) {
        HWND had = ::GetFocus();
        m_hPrevFocus = had != m_hWnd ? had : m_hPrevFocus;
        ::SetFocus(m_hWnd);
    }
    const auto end = static_cast<WPARAM>(m_strLast.size());
    ::SendMessageA(m_hWnd, EM_SETSEL, end, static_cast<LPARAM>(end));
    return true;
}

void CISearchEdit::Close(int result) {
    if (!m_bOpen)
        return;
    m_bOpen = false;
    const vq_string text = GetText();
    if (GetSafeHwnd())
        ::ShowWindow(m_hWnd, SW_HIDE);
    CISearchController* controller = m_pController;
    m_pController = nullptr;
    if (controller)
        controller->on_search_closed(text, result);
    if (m_hPrevFocus && ::IsWindow(m_hPrevFocus))
        ::SetFocus(m_hPrevFocus);
    m_hPrevFocus = nullptr;
    if (CFrameWnd* frame = main_frame())
        frame->SetMessageText("");
}

void CISearchEdit::Forget(const CISearchController* controller) {
    if (!controller || controller != m_pController)
        return;
    m_pController = nullptr;
    Close(IDCANCEL);
}

void CISearchEdit::text_maybe_changed() {
    if (!m_bOpen || !GetSafeHwnd())
        return;
    std::string now = window_text(m_hWnd);
    if (now == m_strLast)
        return;
    m_strLast = std::move(now);
    if (m_pController)
        m_pController->on_search_text_changed(vq_string(std::string_view(m_strLast)));
}

LRESULT CALLBACK CISearchEdit::box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    CISearchEdit& self = instance();
    WNDPROC base = self.m_pEditProc;
    if (hwnd != self.m_hWnd || !base)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_KEYDOWN: {
        const auto repeat = static_cast<UINT>(lp & 0xFFFF), flags = static_cast<UINT>((lp >> 16) & 0xFFFF);
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            self.Close(wp == VK_RETURN ? IDOK : IDCANCEL);
            return 0;
        }
        if (wp == VK_F3 && self.m_pController) {
            if (self.m_pController->is_search_key(static_cast<UINT>(wp), repeat, flags))
                self.m_pController->on_search_key(static_cast<UINT>(wp), repeat, flags);
            return 0;
        }
        break;
    }
    case WM_CHAR:
        // Enter and Escape close the box; their characters are not text.
        if (wp == '\r' || wp == '\n' || wp == 0x1B)
            return 0;
        break;
    case WM_KILLFOCUS: {
        const LRESULT r = ::CallWindowProcA(base, hwnd, msg, wp, lp);
        if (self.m_bOpen && self.m_bTookFocus && reinterpret_cast<HWND>(wp) != hwnd) {
            self.m_hPrevFocus = nullptr; // the focus is going where the user sent it
            self.Close(IDOK);
        }
        return r;
    }
    case WM_NCDESTROY: {
        const LRESULT r = ::CallWindowProcA(base, hwnd, msg, wp, lp);
        self.m_hWnd = nullptr;
        self.m_hBar = nullptr;
        self.m_bOpen = false;
        self.m_pController = nullptr;
        return r;
    }
    default:
        break;
    }
    const LRESULT r = ::CallWindowProcA(base, hwnd, msg, wp, lp);
    // Only what can change the text is followed by a look at it (reading it sends messages too).
    switch (msg) {
    case WM_CHAR:
    case WM_KEYDOWN:
    case WM_SETTEXT:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case EM_REPLACESEL:
    case EM_UNDO:
        self.text_maybe_changed();
        break;
    default:
        break;
    }
    return r;
}
