#include "controls/popup_skin.h"

#include "figura/blend.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_user.h"

#include <cstring>

void rounded_rect_path(HDC dc, const RECT& r, int radius) {
    const int d = 2 * radius + 1, h = d / 2;
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    ::MoveToEx(dc, L + h, T, nullptr);
    ::ArcTo(dc, L, T, L + d, T + d, L + h, T, L, T + h);
    ::ArcTo(dc, L, B - d, L + d, B, L, B - d + h, L + h, B);
    ::ArcTo(dc, R - d, B - d, R, B, R - d + h, B, R, B - d + h);
    ::ArcTo(dc, R - d, T, R, T + d, R, T + h, R - d + h, T);
    ::LineTo(dc, L + h, T);
}

HRGN make_popup_region(int width, int height, int radius) {
    const win32::Memory_dc dc(nullptr);
    ::BeginPath(dc.get());
    rounded_rect_path(dc.get(), RECT{0, 0, width, height}, radius);
    ::CloseFigure(dc.get());
    ::EndPath(dc.get());
    HRGN rgn = ::PathToRegion(dc.get());
    // A path the raster cannot turn into a region still leaves a usable square popup.
    return rgn != nullptr ? rgn : ::CreateRectRgn(0, 0, width, height);
}

void paint_popup_skin(HDC dc, const RECT& face, int radius) {
    // The face: the outline's grey, shaded lighter toward the top.
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, controls::popup_outline_color, 55, face, 1538, 0,
                                                        2);
    const win32::Pen outline{::CreatePen(PS_SOLID, 1, controls::popup_outline_color)};
    const win32::Selection pen(dc, outline.get());
    rounded_rect_path(dc, RECT{face.left, face.top, face.right - 2, face.bottom - 2}, radius);
}

win32::Font make_popup_font(HDC dc, int points, int weight, int pixel_height) {
    LOGFONTA lf{};
    lf.lfHeight = points != 0 ? -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72) : -pixel_height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Tahoma", sizeof lf.lfFaceName - 1);
    return win32::Font{::CreateFontIndirect(&lf)};
}

Popup_text::Popup_text(HDC dc, int points, int weight)
    : m_font(make_popup_font(dc, points, weight)), m_selected(dc, m_font.get()) {
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, controls::popup_text_color);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
}

void paint_double_buffered(HWND hwnd, const std::function<void(HDC, const RECT&)>& paint_face) {
    PAINTSTRUCT ps{};
    HDC screen = ::BeginPaint(hwnd, &ps);
    if (screen == nullptr)
        return;
    RECT client{};
    ::GetClientRect(hwnd, &client);
    {
        const win32::Memory_bitmap buffer(screen, client.right + 2, client.bottom + 2);
        const win32::Region clip{::CreateRectRgnIndirect(&ps.rcPaint)};
        const win32::Saved_dc saved(buffer.dc());
        ::SelectClipRgn(buffer.dc(), clip.get());
        paint_face(buffer.dc(), client);
        ::BitBlt(screen, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                 ps.rcPaint.bottom - ps.rcPaint.top, buffer.dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
    ::EndPaint(hwnd, &ps);
}
