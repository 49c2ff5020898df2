#include "forms/CVQGroupFrameCtrl.h"

#include "controls/control_window.h"

#include "figura/ui_settings.h"
#include "mfc/afx_gdi.h"
#include "vqcore/variant.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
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

// The etched frame: a shadow ring with a highlight ring inside it.
void draw_etched_frame(HDC dc, RECT f) {
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW), light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    draw_3d_rect(dc, f, shadow, light);
    ::InflateRect(&f, -1, -1);
    draw_3d_rect(dc, f, light, shadow);
}

void draw_etched_line(HDC dc, const RECT& f) {
    draw_3d_rect(dc, f.left, f.top, f.right - f.left, 2, ::GetSysColor(COLOR_BTNSHADOW),
                 ::GetSysColor(COLOR_BTNHIGHLIGHT));
}

} // namespace

iSensor_class& CVQGroupFrameCtrl::sensor_class() {
    static iSensor_class c(&CFitDlgControl::sensor_class(), 1, 1, "CVQGroupFrameCtrl",
                           {{sensor_caption, &g_caption, 0x448, &on_caption}});
    return c;
}

IMPLEMENT_DYNAMIC(CVQGroupFrameCtrl, CButton)

BEGIN_MESSAGE_MAP(CVQGroupFrameCtrl, CButton)
ON_WM_PAINT()
ON_WM_NCPAINT()
ON_WM_ERASEBKGND() // NOLINT(performance-no-int-to-ptr): the message carries a device handle
ON_WM_ENABLE()
END_MESSAGE_MAP()

CVQGroupFrameCtrl::CVQGroupFrameCtrl(iSensor_class* derived)
    : CFitDlgControl(derived != nullptr ? derived : &sensor_class()) {}

CVQGroupFrameCtrl::~CVQGroupFrameCtrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

bool CVQGroupFrameCtrl::NewLook() noexcept {
    return (GetUIMode() & ui_new_look) != 0;
}

BOOL CVQGroupFrameCtrl::Create(const char* caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    m_caption = caption != nullptr ? caption : "";
    // A group box answers the mouse as transparent: clicks inside it reach the controls it groups.
    if (!CButton::Create(NewLook() ? m_caption.c_str() : "", style, rect, parent, id))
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

std::string CVQGroupFrameCtrl::CaptionText() {
    if (!m_hasCaptionExpression)
        return m_caption;
    variant v = SensorGetValue(sensor_caption);
    TakeValueFlags(v);
    return v.get_formatted_variant(nullptr).c_str();
}

std::string CVQGroupFrameCtrl::GetCaption() {
    std::string caption = CaptionText();
    if (m_lineStyle)
        caption += ' ';
    return caption;
}

void CVQGroupFrameCtrl::OnCaptionChanged() {
    if (m_hWnd == nullptr)
        return;
    // The caption's place on the screen: from the window's top left, as wide as the new text and 12
    // pixels more, as high as it and 2 more.
    CWindowDC dc(this);
    const std::string text = CaptionText();
    SIZE extent{};
    ::GetTextExtentPoint32(dc.m_hDC, text.c_str(), static_cast<int>(text.size()), &extent);
    RECT window{};
    ::GetWindowRect(m_hWnd, &window);
    RECT r{window.left, window.top, window.left + extent.cx + 12, window.top + extent.cy + 2};
    ::LPtoDP(dc.m_hDC, reinterpret_cast<POINT*>(&r), 2);
    const win32::Region caption_area{::CreateRectRgnIndirect(&r)};
    if (NewLook())
        Invalidate(TRUE);
    else
        SendMessage(WM_NCPAINT, reinterpret_cast<WPARAM>(caption_area.get()), 0);
}

void CVQGroupFrameCtrl::on_data_server_changed(CFitServer*, long, long) {
    if (!SensorIsValid_Idx(SensorIdToIdx(1000)))
        RequestStateUpdate();
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CVQGroupFrameCtrl::OnEnable(BOOL enable) {
    CButton::OnEnable(enable);
    if (m_hWnd != nullptr)
        Invalidate(TRUE);
}

BOOL CVQGroupFrameCtrl::OnEraseBkgnd(CDC* dc) {
    return CButton::OnEraseBkgnd(dc);
}

void CVQGroupFrameCtrl::OnNcPaint() {
    // The new look paints in the client phase and leaves this one alone, the default's drawing too.
    if (NewLook())
        return;
    CWindowDC dc(this);
    PaintFrame(dc.m_hDC);
}

void CVQGroupFrameCtrl::OnPaint() {
    CPaintDC paint(this); // in the classic look this only validates: the frame was drawn already
    if (NewLook())
        PaintFrame(paint.m_hDC);
}

RECT CVQGroupFrameCtrl::GetFrameRect(HDC dc) const {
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
    return r;
}

void CVQGroupFrameCtrl::PaintFrame(HDC dc) {
    const win32::Saved_dc saved(dc);
    const bool new_look = NewLook();
    if (new_look)
        ::SetBkMode(dc, TRANSPARENT);
    const RECT r = GetFrameRect(dc);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    controls::fill(dc, r, face);
    RECT f = r;
    f.top += 6;
    const std::string caption = GetCaption();
    const int x = GetCaptionX();

    if (!new_look) {
        // The frame, then the caption with an opaque ground over the line it sits on.
        if (m_lineStyle)
            draw_etched_line(dc, f);
        else
            draw_etched_frame(dc, f);
        const COLORREF old_back = ::SetBkColor(dc, face);
        const HWND parent = ::GetParent(m_hWnd);
        // The parent's font, where it has one (the restored DC state takes it out again).
        if (const LRESULT font = parent != nullptr ? ::SendMessageA(parent, WM_GETFONT, 0, 0) : 0; font != 0)
            ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(font)); // NOLINT(performance-no-int-to-ptr)
        ::ExtTextOut(dc, x, 0, ETO_OPAQUE, nullptr, caption.c_str(), static_cast<UINT>(caption.size()),
                     nullptr);
        ::SetBkColor(dc, old_back);
        return;
    }

    // The caption first, then the frame with the caption's rectangle clipped out, so that no line
    // crosses it.
    RECT t{x, 0, 0, 0};
    {
        const COLORREF old_back = ::SetBkColor(dc, face);
        const CFont* font = vqGetDefaultDialogFont();
        const win32::Selection dialog_font(dc, font != nullptr && font->m_hObject != nullptr
                                                   ? font->m_hObject
                                                   : ::GetStockObject(DEFAULT_GUI_FONT));
        ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, DT_CALCRECT);
        ::DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &t, 0);
        ::SetBkColor(dc, old_back);
    }
    const win32::Saved_dc inner(dc);
    // Taken out of the clip, not exclusive-or'ed with it: where a sibling lies under the caption an
    // exclusive-or would let the frame's line back over the sibling.
    if (t.right > t.left)
        ::ExcludeClipRect(dc, t.left, t.top, t.right, t.bottom);
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    const bool flat = (GetUIMode() & ui_flat) != 0;
    if (!m_lineStyle) {
        if (flat)
            draw_3d_rect(dc, f, shadow, shadow);
        else
            draw_etched_frame(dc, f);
    } else if (flat) {
        draw_3d_rect(dc, f.left, f.top, f.right - f.left, 1, shadow, shadow);
    } else {
        draw_etched_line(dc, f);
    }
}
