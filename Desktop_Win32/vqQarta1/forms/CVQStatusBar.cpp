#include "forms/CVQStatusBar.h"

#include "figura/gdi_objects.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_gdi.h"
#include "vqcore/informer.h"
#include "vqcore/update_request.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_clipboard.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstring>

namespace {

POINT last_point{-1, -1};

COLORREF half_to_white(COLORREF c) {
    return RGB((GetRValue(c) + 255) / 2, (GetGValue(c) + 255) / 2, (GetBValue(c) + 255) / 2);
}

} // namespace

POINT status_bar_last_hint_point() {
    return last_point;
}

IMPLEMENT_DYNAMIC(CVQStatusBar, CStatusBar)

BEGIN_MESSAGE_MAP(CVQStatusBar, CStatusBar)
ON_MESSAGE(WM_PAINT, OnPaintMessage)
VQ_MOUSE_ENTRY(WM_LBUTTONDOWN, OnLButtonDownMessage)
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

BOOL CVQStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    const BOOL made = CStatusBar::Create(pParentWnd, dwStyle, nID);
    if (made)
        EnableToolTips(TRUE);
    return made;
}

BOOL CVQStatusBar::CreateEx(CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, UINT nID) {
    const BOOL made = CStatusBar::CreateEx(pParentWnd, dwCtrlStyle, dwStyle, nID);
    if (made)
        EnableToolTips(TRUE);
    return made;
}

void CVQStatusBar::SetPaneHint(int nIndex, const vq_string& hint) {
    if (hint.str().empty())
        m_hints.erase(nIndex);
    else
        m_hints[nIndex] = hint;
}

vq_string CVQStatusBar::GetPaneHint(int nIndex) {
    const auto it = m_hints.find(nIndex);
    return it != m_hints.end() ? it->second : vq_string();
}

int CVQStatusBar::HintPaneAt(POINT point) {
    for (int i = 0; i < GetCount(); ++i) {
        RECT r{};
        GetItemRect(i, &r);
        if (::PtInRect(&r, point) && !GetPaneHint(i).str().empty())
            return i;
    }
    return -1;
}

void CVQStatusBar::OnMouseMove(UINT, CPoint point) {
    const POINT p{point.x, point.y};
    if (p.x == last_point.x && p.y == last_point.y)
        return;
    const int pane = HintPaneAt(p);
    if (pane < 0) {
        last_point = p;
        return;
    }
    // Resting on a hint shows it again at every move; the point is not kept, so a move back shows it too.
    POINT screen = p;
    ::ClientToScreen(m_hWnd, &screen);
    vq_string text = GetPaneHint(pane);
    if (informer != nullptr)
        informer->show_tooltip(hint_tooltip_id, 100, screen.x, screen.y, text);
    if (Update_request_list* requests = thread_update_requests())
        requests->wake();
}

void CVQStatusBar::OnLButtonDownMessage(UINT nFlags, CPoint point) {
    OnLButtonDown(nFlags, point);
}

void CVQStatusBar::OnLButtonDown(UINT, CPoint point) {
    const int pane = HintPaneAt(POINT{point.x, point.y});
    if (pane < 0)
        return;
    // The hint goes to the clipboard as it stands, owned by the main window.
    const std::string text = GetPaneHint(pane).str();
    HGLOBAL mem = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, text.size() + 1);
    if (mem == nullptr)
        return;
    if (auto* bytes = static_cast<char*>(::GlobalLock(mem))) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        ::GlobalUnlock(mem);
    }
    CWnd* main = AfxGetMainWnd();
    if (!::OpenClipboard(main != nullptr ? main->GetSafeHwnd() : nullptr)) {
        ::GlobalFree(mem);
        return;
    }
    ::EmptyClipboard();
    if (::SetClipboardData(CF_TEXT, mem) == nullptr)
        ::GlobalFree(mem);
    ::CloseClipboard();
}

LRESULT CVQStatusBar::OnPaintMessage(WPARAM, LPARAM) {
    OnPaint();
    return 0;
}

void CVQStatusBar::OnPaint() {
    const int mode = GetUIMode();
    if ((mode & 2) != 0) {
        char text[256] = {};
        ::GetWindowTextA(m_hWnd, text, sizeof text);
        if (text[0] != '\0' && GetCount() > 2) {
            SetPaneText(2, text, FALSE);
            SetPaneText(0, "", FALSE);
        }
    }
    if ((mode & 6) != 6) {
        Default();
        return;
    }
    CPaintDC paint(this);
    const HDC dc = paint.m_hDC;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    win32::fill_solid(dc, client, half_to_white(::GetSysColor(COLOR_3DFACE)));
    LOGFONTA lf{};
    lf.lfHeight = -::MulDiv(7, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    CGDIState state;
    gdi.SetFont(dc, lf, &state);
    ::SetBkMode(dc, TRANSPARENT);
    const win32::Brush frame{::CreateSolidBrush(::GetSysColor(COLOR_3DSHADOW))};
    for (int i = 1; i < GetCount(); ++i) {
        RECT r{};
        GetItemRect(i, &r);
        ::FrameRect(dc, &r, frame.get());
        ::InflateRect(&r, -2, -1);
        UINT id = 0, style = 0;
        int width = 0;
        GetPaneInfo(i, id, style, width);
        if ((style & SBPS_DISABLED) == 0) {
            const CString t = GetPaneText(i);
            ::DrawText(dc, t, -1, &r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
}
