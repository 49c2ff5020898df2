#include "controls/CCalendarComponent.h"

#include "controls/popup_skin.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cstring>

BEGIN_MESSAGE_MAP(CCalendarComponent, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCalendarComponent::CCalendarComponent() = default;

CCalendarComponent::~CCalendarComponent() {
    m_alive.reset();
    m_bPressed = m_bHot = m_bRedrawPending = false;
    for (Handler_entry& e : m_handlers)
        if (e.release != nullptr)
            e.release(e.data);
    m_handlers.clear();
}

BOOL CCalendarComponent::CreateComponentWindow(const char* class_name, DWORD style, const RECT& rect,
                                               CWnd* parent, UINT id) {
    return CWnd::Create(class_name, nullptr, style, CRect(rect.left, rect.top, rect.right, rect.bottom),
                        parent, id);
}

void CCalendarComponent::SetStateFlag(WORD bits, bool on) {
    m_stateFlags = static_cast<WORD>(on ? (m_stateFlags | bits) : (m_stateFlags & ~bits));
    OnStateFlagChanged(bits, on);
}

void CCalendarComponent::OnTabKey(bool backwards) {
    if (m_pOwner != nullptr)
        m_pOwner->OnTabKey(backwards);
}

void CCalendarComponent::SetLogFont(const LOGFONTA* font) {
    if (font != nullptr)
        m_logFont = *font;
}

void CCalendarComponent::SetDefaultFont() {
    m_logFont = LOGFONTA{};
    m_logFont.lfHeight = -12;
    m_logFont.lfWeight = FW_NORMAL;
    std::strncpy(m_logFont.lfFaceName, "Arial CE", LF_FACESIZE - 1);
}

const Calendar_settings* CCalendarComponent::GetSettings() const {
    return m_pOwner != nullptr ? m_pOwner->GetSettings() : nullptr;
}

WORD CCalendarComponent::PartToArrow(WORD part) const {
    switch (part) {
    case part_left:
        return arrow_left;
    case part_right:
        return arrow_right;
    case part_top:
        return arrow_up;
    case part_bottom:
        return arrow_down;
    default:
        return 0;
    }
}

bool CCalendarComponent::ReleaseMouse() {
    if (m_bPressed || GetSafeHwnd() == nullptr || ::GetCapture() != m_hWnd)
        return false;
    m_bCaptureReleasedBySelf = true;
    ::ReleaseCapture();
    return true;
}

bool CCalendarComponent::CaptureMouse() {
    if (GetSafeHwnd() == nullptr || ::GetCapture() == m_hWnd)
        return false;
    ::SetCapture(m_hWnd);
    TRACKMOUSEEVENT tme{};
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    tme.dwHoverTime = HOVER_DEFAULT;
    ::_TrackMouseEvent(&tme);
    return true;
}

bool CCalendarComponent::IsPartPressed(WORD part) const {
    return m_bPressed && m_bHot && m_pressedPart == part;
}

RECT CCalendarComponent::GetContentRect() const {
    RECT r{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &r);
    if (m_arrows & arrow_left)
        r.left += m_partSize;
    if (m_arrows & arrow_right)
        r.right -= m_partSize;
    if (m_arrows & arrow_up)
        r.top += m_partSize;
    if (m_arrows & arrow_down)
        r.bottom -= m_partSize;
    return r;
}

void CCalendarComponent::GetPartRect(RECT& out, int part) const {
    RECT client{};
    if (GetSafeHwnd() != nullptr)
        ::GetClientRect(m_hWnd, &client);
    out = client;
    switch (part) {
    case part_left:
        out.right = out.left + m_partSize;
        break;
    case part_right:
        out.left = out.right - m_partSize;
        break;
    case part_top:
        out.bottom = out.top + m_partSize;
        break;
    case part_bottom:
        out.top = out.bottom - m_partSize;
        break;
    case part_content:
        out = GetContentRect();
        break;
    case part_client:
        break;
    default:
        out = RECT{};
    }
}

int CCalendarComponent::HitTest(int x, int y) const {
    auto holds = [x, y](const RECT& r) { return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom; };
    RECT r;
    GetPartRect(r, part_content);
    if (holds(r))
        return part_content;
    int hit = 0;
    for (WORD part : {WORD{part_left}, WORD{part_right}, WORD{part_top}, WORD{part_bottom}}) {
        if ((m_arrows & CCalendarComponent::PartToArrow(part)) == 0)
            continue;
        GetPartRect(r, part);
        if (holds(r))
            hit = part;
    }
    return hit;
}

void CCalendarComponent::AddClickHandler(Click_handler handler, void* data, Data_release release) {
    for (Handler_entry& e : m_handlers) {
        if (e.handler != handler)
            continue;
        if (e.release != nullptr && e.data != data)
            e.release(e.data);
        e.data = data;
        e.release = release;
        return;
    }
    m_handlers.push_back({handler, data, release});
}

bool CCalendarComponent::IsWindowInTree(HWND hwnd) const {
    return GetSafeHwnd() != nullptr && hwnd != nullptr && (hwnd == m_hWnd || ::IsChild(m_hWnd, hwnd));
}

bool CCalendarComponent::IsPointInWindowTree(POINT screen) const {
    return IsWindowInTree(::WindowFromPoint(screen));
}

COLORREF CCalendarComponent::GetBackgroundColor() const {
    const Calendar_settings* s = GetSettings();
    if (m_pOwner == nullptr || s == nullptr || !s->useSystemColors)
        return RGB(200, 200, 200);
    return ::GetSysColor(IsActive() ? COLOR_HIGHLIGHT : COLOR_ACTIVEBORDER);
}

void CCalendarComponent::ApplyTextColors(HDC dc) const {
    const Calendar_settings* s = GetSettings();
    if (m_pOwner == nullptr || s == nullptr || !s->useSystemColors) {
        ::SetTextColor(dc, RGB(0, 0, 0));
        return;
    }
    if (IsActive()) {
        ::SetTextColor(dc, ::GetSysColor(COLOR_HIGHLIGHTTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_HIGHLIGHT));
    } else {
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
    }
}

void CCalendarComponent::Draw(CDC* dc) {
    if (IsDrawingSuppressed())
        return;
    if (IsActive())
        for (WORD part : {WORD{part_right}, WORD{part_left}, WORD{part_top}, WORD{part_bottom}})
            if (m_arrows & CCalendarComponent::PartToArrow(part))
                DrawPart(dc, part, IsPartPressed(part));
    const RECT c = GetContentRect();
    DrawContent(dc, c.left, c.top, c.right, c.bottom, 0, 0);
    m_bRedrawPending = false;
}

void CCalendarComponent::DrawPart(CDC* dc, WORD part, bool pressed) {
    RECT r;
    GetPartRect(r, part);
    UINT state = DFCS_SCROLLUP;
    switch (PartToArrow(part)) {
    case arrow_down:
        state = DFCS_SCROLLDOWN;
        break;
    case arrow_left:
        state = DFCS_SCROLLLEFT;
        break;
    case arrow_right:
        state = DFCS_SCROLLRIGHT;
        break;
    default:
        break;
    }
    if (pressed)
        state |= DFCS_PUSHED | DFCS_FLAT | DFCS_ADJUSTRECT;
    ::DrawFrameControl(dc->m_hDC, &r, DFC_SCROLL, state);
}

void CCalendarComponent::Redraw(bool immediately) {
    if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd)) {
        if (immediately)
            PaintNow();
        else
            Invalidate(TRUE);
    }
    m_bRedrawPending = false;
}

void CCalendarComponent::PaintNow() {
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr)
        return;
    Draw(CDC::FromHandle(dc));
    ::ReleaseDC(m_hWnd, dc);
}

void CCalendarComponent::UpdateIfNeeded() {
    if (m_bRedrawPending && GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
    m_bRedrawPending = false;
}

void CCalendarComponent::SetPressed(bool pressed) {
    if (pressed == m_bPressed)
        return;
    m_bPressed = pressed;
    m_bRedrawPending = true;
    if (m_bAutoRepeat && GetSafeHwnd() != nullptr) {
        if (pressed)
            ::SetTimer(m_hWnd, repeat_timer_id, repeat_period_ms, nullptr);
        else
            ::KillTimer(m_hWnd, repeat_timer_id);
    }
}

void CCalendarComponent::SetHot(bool hot) {
    if (hot == m_bHot)
        return;
    m_bHot = hot;
    m_bRedrawPending = true;
}

bool CCalendarComponent::UpdateHotState(const POINT* client_point, int) {
    if (GetSafeHwnd() == nullptr)
        return false;
    POINT p{};
    if (client_point != nullptr) {
        p = *client_point;
    } else {
        ::GetCursorPos(&p);
        ::ScreenToClient(m_hWnd, &p);
    }
    bool hot = false;
    if (HitTest(p.x, p.y) != 0) {
        POINT screen = p;
        ::ClientToScreen(m_hWnd, &screen);
        hot = IsWindowInTree(::WindowFromPoint(screen));
    }
    SetHot(hot);
    return m_bHot;
}

int CCalendarComponent::OnLButtonDown(UINT flags, int x, int y) {
    CaptureMouse();
    if (!m_bPressed)
        m_bRedrawPending = true;
    m_bPressed = true;
    if (m_bAutoRepeat && GetSafeHwnd() != nullptr)
        ::SetTimer(m_hWnd, repeat_timer_id, repeat_period_ms, nullptr);
    m_pressedPart = static_cast<WORD>(HitTest(x, y));
    if (GetSafeHwnd() != nullptr)
        DefWindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(x, y));
    UpdateIfNeeded();
    // The part that remains after the default processing is the one pressed.
    m_pressedPart = static_cast<WORD>(HitTest(x, y));
    return m_pressedPart;
}

void CCalendarComponent::StepPart(WORD part, int x, int y, bool with_handlers) {
    switch (part) {
    case part_left:
        OnStepLeft();
        break;
    case part_right:
        OnStepRight();
        break;
    case part_top:
        OnStepUp();
        break;
    case part_bottom:
        OnStepDown();
        break;
    case part_content: {
        if (with_handlers) {
            // A handler may destroy the window or the component itself: each step checks first.
            const std::weak_ptr<int> alive = m_alive;
            const auto handlers = m_handlers;
            for (const Handler_entry& e : handlers) {
                e.handler(this, x, y, e.data);
                if (alive.expired())
                    return;
            }
        }
        OnClick(x, y);
        break;
    }
    default:
        break;
    }
}

void CCalendarComponent::OnLButtonUp(UINT flags, int x, int y) {
    if (m_bPressed)
        m_bRedrawPending = true;
    m_bPressed = false;
    if (m_bAutoRepeat && GetSafeHwnd() != nullptr)
        ::KillTimer(m_hWnd, repeat_timer_id);
    if (GetSafeHwnd() != nullptr)
        DefWindowProc(WM_LBUTTONUP, flags, MAKELPARAM(x, y));
    const WORD pressed = m_pressedPart;
    const std::weak_ptr<int> alive = m_alive;
    if (!m_bAutoRepeat && IsActive() && pressed >= 1 && pressed <= 16 && HitTest(x, y) == pressed)
        StepPart(pressed, x, y, true);
    if (alive.expired())
        return;
    if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd)) {
        ReleaseMouse();
        UpdateIfNeeded();
    }
    m_pressedPart = 0;
}

void CCalendarComponent::LoseMouse() {
    if (m_bHot || m_bPressed)
        m_bRedrawPending = true;
    m_bHot = m_bPressed = false;
    if (m_bAutoRepeat && GetSafeHwnd() != nullptr)
        ::KillTimer(m_hWnd, repeat_timer_id);
    if (m_bRedrawPending && GetSafeHwnd() != nullptr)
        Invalidate(TRUE);
}

void CCalendarComponent::OnPaint() {
    paint_double_buffered(m_hWnd, [this](HDC buffer, const RECT&) { Draw(CDC::FromHandle(buffer)); });
}

BOOL CCalendarComponent::OnEraseBkgnd(CDC*) {
    return TRUE;
}

LRESULT CCalendarComponent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const int x = static_cast<short>(LOWORD(lParam)), y = static_cast<short>(HIWORD(lParam));
    switch (message) {
    case WM_LBUTTONDOWN:
        OnLButtonDown(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), x, y);
        return 0;
    case WM_MOUSEMOVE: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        const POINT p{x, y};
        if (UpdateHotState(&p, 0))
            CaptureMouse();
        else
            ReleaseMouse();
        UpdateIfNeeded();
        return r;
    }
    case WM_KEYDOWN: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        switch (wParam) {
        case VK_TAB:
            OnTabKey((::GetKeyState(VK_SHIFT) & 0x8000) != 0);
            break;
        case VK_LEFT:
            OnStepLeft();
            break;
        case VK_UP:
            OnStepUp();
            break;
        case VK_RIGHT:
            OnStepRight();
            break;
        case VK_DOWN:
            OnStepDown();
            break;
        default:
            break;
        }
        return r;
    }
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_BUTTON;
    case WM_KILLFOCUS: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        m_stateFlags = static_cast<WORD>(m_stateFlags & ~m_activeStateMask);
        OnStateFlagChanged(m_activeStateMask, false);
        if (GetSafeHwnd() != nullptr && ::IsWindow(m_hWnd)) {
            PaintNow();
            m_bRedrawPending = false;
        }
        return r;
    }
    case WM_TIMER: {
        if (wParam != repeat_timer_id)
            return 0;
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        if (m_bAutoRepeat && IsActive() && m_pressedPart >= 1 && m_pressedPart <= 16)
            StepPart(m_pressedPart, 0, 0, false);
        return r;
    }
    case WM_CAPTURECHANGED: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        if (!m_bCaptureReleasedBySelf)
            LoseMouse();
        m_bCaptureReleasedBySelf = false;
        return r;
    }
    case WM_ACTIVATE: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        if (LOWORD(wParam) == WA_INACTIVE)
            LoseMouse();
        return r;
    }
    case WM_MOUSELEAVE: {
        TRACKMOUSEEVENT tme{};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_LEAVE | TME_CANCEL;
        tme.hwndTrack = m_hWnd;
        ::_TrackMouseEvent(&tme);
        LoseMouse();
        return 0;
    }
    case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGED: {
        const LRESULT r = Common_wnd::WindowProc(message, wParam, lParam);
        UpdateHotState(nullptr, 0);
        return r;
    }
    default:
        return Common_wnd::WindowProc(message, wParam, lParam);
    }
}
