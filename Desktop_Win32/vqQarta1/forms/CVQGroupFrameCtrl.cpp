#include "forms/CVQGroupFrameCtrl.h"

#include "controls/control_window.h"

#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace {

iSensor_id g_caption;

void on_caption(CFitClient* client, long, long, long, void*) {
    if (auto* f = dynamic_cast<CVQGroupFrameCtrl*>(client))
        f->OnCaptionChanged();
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

void draw_3d_rect(HDC dc, int x, int y, int cx, int cy, COLORREF top_left, COLORREF bottom_right) {
    controls::fill(dc, RECT{x, y, x + cx - 1, y + 1}, top_left);
    controls::fill(dc, RECT{x, y, x + 1, y + cy - 1}, top_left);
    controls::fill(dc, RECT{x + cx - 1, y, x + cx, y + cy}, bottom_right);
    controls::fill(dc, RECT{x, y + cy - 1, x + cx, y + cy}, bottom_right);
}

void draw_3d_rect(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
    draw_3d_rect(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, top_left, bottom_right);
}

} // namespace

iSensor_class& CVQGroupFrameCtrl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CVQGroupFrameCtrl",
                           {{sensor_caption, &g_caption, 0x448, &on_caption}});
    return c;
}

BEGIN_MESSAGE_MAP(CVQGroupFrameCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CVQGroupFrameCtrl::CVQGroupFrameCtrl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &sensor_class()) {
    controls::register_control_class(window_class, CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS,
                                     COLOR_BTNFACE + 1);
}

CVQGroupFrameCtrl::~CVQGroupFrameCtrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL CVQGroupFrameCtrl::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_caption = caption != nullptr ? caption : "";
    // The frame takes no input: clicks inside it belong to the controls it groups.
    if (!CWnd::Create(window_class, caption, (style & ~WS_TABSTOP) | WS_DISABLED, rect, parent, id))
        return FALSE;
    m_nControlState = state_normal;
    return TRUE;
}

void CVQGroupFrameCtrl::SetCaptionExpression(const std::string& expression) {
    const std::string text = trimmed(expression);
    if (text.empty())
        return;
    m_hasCaptionExpression = true;
    SensorSetExpression_Idx(SensorIdToIdx(sensor_caption), text);
}

std::string CVQGroupFrameCtrl::GetCaption() {
    std::string caption = m_caption;
    if (m_hasCaptionExpression) {
        variant v = SensorGetValue(sensor_caption);
        TakeValueFlags(v);
        caption = v.get_formatted_variant(nullptr).c_str();
    }
    if (m_lineStyle)
        caption += ' ';
    return caption;
}

void CVQGroupFrameCtrl::OnCaptionChanged() {
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

void CVQGroupFrameCtrl::on_data_server_changed(CFitServer* server, long a, long b) {
    CFitDlgControl::on_data_server_changed(server, a, b);
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

LRESULT CVQGroupFrameCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = Common_wnd::WindowProc(message, wParam, lParam);
    if (message == WM_ENABLE && m_hWnd != nullptr)
        Invalidate(TRUE);
    return result;
}

BOOL CVQGroupFrameCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CVQGroupFrameCtrl::OnPaint() {
    CPaintDC paint(this);
    PaintFrame(paint.m_hDC);
}

void CVQGroupFrameCtrl::PaintFrame(HDC dc) {
    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    const RECT r{0, 0, window.right - window.left, window.bottom - window.top};
    // The controls the frame groups lie over it: its face is painted around them, never over them.
    if (HWND parent = ::GetParent(m_hWnd))
        for (HWND s = ::GetWindow(parent, GW_CHILD); s != nullptr; s = ::GetWindow(s, GW_HWNDNEXT)) {
            if (s == m_hWnd || (::GetWindowLongPtrA(s, GWL_STYLE) & WS_VISIBLE) == 0)
                continue;
            RECT other{};
            ::GetWindowRect(s, &other);
            RECT overlap{};
            if (::IntersectRect(&overlap, &other, &window))
                ::ExcludeClipRect(dc, overlap.left - window.left, overlap.top - window.top,
                                  overlap.right - window.left, overlap.bottom - window.top);
        }
    controls::fill(dc, r, ::GetSysColor(COLOR_BTNFACE));
    RECT f = r;
    f.top += 6;

    // The caption first, then the frame with the caption's rectangle clipped out, so that no line
    // crosses it.
    const std::string caption = GetCaption();
    RECT t{GetCaptionX(), 0, GetCaptionX(), 0};
    const COLORREF old_back = ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
    HGDIOBJ old_font = ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetTextColor(dc,
                   ::GetSysColor(::IsWindowEnabled(::GetParent(m_hWnd)) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    if (!caption.empty()) {
        ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_CALCRECT | DT_NOPREFIX);
        ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_NOPREFIX);
    }
    ::SelectObject(dc, old_font);
    ::SetBkColor(dc, old_back);

    const int inner = ::SaveDC(dc);
    if (t.right > t.left)
        ::ExcludeClipRect(dc, t.left, t.top, t.right, t.bottom);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const bool flat = (GetUIMode() & 4) != 0;
    if (!m_lineStyle) {
        if (flat) {
            draw_3d_rect(dc, f, shadow, shadow);
        } else {
            draw_3d_rect(dc, f, shadow, light);
            ::InflateRect(&f, -1, -1);
            draw_3d_rect(dc, f, light, shadow);
        }
    } else if (flat) {
        draw_3d_rect(dc, f.left, f.top, f.right - f.left, 1, shadow, shadow);
    } else {
        draw_3d_rect(dc, f.left, f.top, f.right - f.left, 2, shadow, light);
    }
    ::RestoreDC(dc, inner);
    ::RestoreDC(dc, saved);
}
