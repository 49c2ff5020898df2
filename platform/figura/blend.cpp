#include "figura/blend.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

int clamp_alpha(int a) noexcept {
    return std::clamp(a, 0, 127);
}

BITMAPINFO bitmap_info(int cx, int cy) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cx;
    info.bmiHeader.biHeight = -cy; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

CBlendDC::CBlendDC(HDC target, int nAlpha, const RECT& rect)
    : m_target(target), m_rect(rect), m_nAlpha(clamp_alpha(nAlpha)) {
    if (m_rect.left > m_rect.right)
        std::swap(m_rect.left, m_rect.right);
    if (m_rect.top > m_rect.bottom)
        std::swap(m_rect.top, m_rect.bottom);
    m_cx = m_rect.right - m_rect.left;
    m_cy = m_rect.bottom - m_rect.top;
    if (!target || m_cx <= 0 || m_cy <= 0)
        return;
    m_picture = std::make_unique<win32::Memory_bitmap>(target, m_cx, m_cy);
    if (!m_picture->dc() || !m_picture->bitmap()) {
        m_picture.reset();
        return;
    }
    m_dc = m_picture->dc();
    ::SetViewportOrgEx(m_dc, -m_rect.left, -m_rect.top, nullptr);
    ::BitBlt(m_dc, m_rect.left, m_rect.top, m_cx, m_cy, target, m_rect.left, m_rect.top, SRCCOPY);
}

CBlendDC::~CBlendDC() {
    Finish();
}

COLORREF CBlendDC::blend(COLORREF src, COLORREF dst, int nAlpha) noexcept {
    const int a = clamp_alpha(nAlpha);
    auto ch = [a](COLORREF s, COLORREF d, int shift) {
        const int sv = static_cast<int>((s >> shift) & 0xFF), dv = static_cast<int>((d >> shift) & 0xFF);
        return static_cast<COLORREF>((sv * (127 - a) + dv * a) / 127) << shift;
    };
    return ch(src, dst, 0) | ch(src, dst, 8) | ch(src, dst, 16);
}

bool CBlendDC::read(HDC dc, HBITMAP bitmap, std::vector<unsigned char>& bits) const {
    BITMAPINFO info = bitmap_info(m_cx, m_cy);
    bits.assign(static_cast<std::size_t>(m_cx) * static_cast<std::size_t>(m_cy) * 4, 0);
    return ::GetDIBits(dc, bitmap, 0, static_cast<UINT>(m_cy), bits.data(), &info, DIB_RGB_COLORS) == m_cy;
}

void CBlendDC::Finish() {
    if (!m_dc)
        return;
    // What the target shows now, beside what was drawn here.
    const win32::Memory_bitmap back(m_target, m_cx, m_cy);
    ::BitBlt(back.dc(), 0, 0, m_cx, m_cy, m_target, m_rect.left, m_rect.top, SRCCOPY);
    std::vector<unsigned char> src, dst;
    if (read(m_dc, m_picture->bitmap(), src) && read(back.dc(), back.bitmap(), dst)) {
        for (std::size_t i = 0; i < src.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                src[i + c] =
                    static_cast<unsigned char>((src[i + c] * (127 - m_nAlpha) + dst[i + c] * m_nAlpha) / 127);
        BITMAPINFO info = bitmap_info(m_cx, m_cy);
        ::SetDIBits(m_dc, m_picture->bitmap(), 0, static_cast<UINT>(m_cy), src.data(), &info, DIB_RGB_COLORS);
        ::BitBlt(m_target, m_rect.left, m_rect.top, m_cx, m_cy, m_dc, m_rect.left, m_rect.top, SRCCOPY);
    }
    m_picture.reset();
    m_dc = nullptr;
}

Gradient_mgr& Gradient_mgr::instance() {
    static Gradient_mgr manager;
    return manager;
}

COLORREF Gradient_mgr::lighten(COLORREF colour, int percent) noexcept {
    const int p = std::clamp(percent, 0, 100);
    auto ch = [p](COLORREF c, int shift) {
        const int v = static_cast<int>((c >> shift) & 0xFF);
        return static_cast<COLORREF>(v + (255 - v) * p / 100) << shift;
    };
    return ch(colour, 0) | ch(colour, 8) | ch(colour, 16);
}

COLORREF Gradient_mgr::shade_at(COLORREF colour, int amount, long code, long shading, int i, int n) noexcept {
    if (n <= 1)
        return lighten(colour, amount);
    // Position 0..1000 along the gradient; the lightness falls from the lightest place.
    const long t = static_cast<long>(i) * 1000 / (n - 1);
    const long distance = (code & 0x20) ? std::labs(2 * t - 1000) : t; // 0 at the lightest place
    if (shading == 2)
        return lighten(colour, distance < 500 ? amount : 0);
    return lighten(colour, static_cast<int>(amount * (1000 - distance) / 1000));
}

void Gradient_mgr::draw_color_gradient_shaded(HDC dc, COLORREF colour, int amount, const RECT& rect,
                                              long code, long, long shading) {
    RECT r = rect;
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const bool along_y = (code & 3) == 2;
    const int n = along_y ? r.bottom - r.top : r.right - r.left;
    if (n <= 0 || r.right <= r.left || r.bottom <= r.top)
        return;
    COLORREF last = 0xFFFFFFFF;
    win32::Brush brush;
    for (int i = 0; i < n; ++i) {
        const COLORREF c = shade_at(colour & 0xFFFFFF, amount, code, shading, i, n);
        if (c != last) {
            brush.reset(::CreateSolidBrush(c));
            last = c;
        }
        const RECT strip = along_y ? RECT{r.left, r.top + i, r.right, r.top + i + 1}
                                   : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
        ::FillRect(dc, &strip, brush.get());
    }
}

namespace {

// Hue, lightness and saturation, each 0 to 240.
struct Hls {
    int h, l, s;
};

Hls to_hls(COLORREF c) noexcept {
    const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
    const int max = std::max({r, g, b}), min = std::min({r, g, b});
    Hls out{160, ((max + min) * 240 + 255) / 510, 0};
    if (max == min)
        return out;
    const int d = max - min;
    out.s = out.l <= 120 ? (d * 240 + (max + min) / 2) / (max + min)
                         : (d * 240 + (510 - max - min) / 2) / (510 - max - min);
    double h = r == max ? double(g - b) / d : g == max ? 2.0 + double(b - r) / d : 4.0 + double(r - g) / d;
    h *= 40.0;
    if (h < 0)
        h += 240.0;
    out.h = static_cast<int>(std::lround(h)) % 240;
    return out;
}

int hue_channel(double m1, double m2, double h) noexcept {
    if (h < 0)
        h += 240;
    if (h > 240)
        h -= 240;
    double v = h < 40    ? m1 + (m2 - m1) * h / 40
               : h < 120 ? m2
               : h < 160 ? m1 + (m2 - m1) * (160 - h) / 40
                         : m1;
    return std::clamp(static_cast<int>(std::lround(v * 255 / 240)), 0, 255);
}

COLORREF from_hls(const Hls& c) noexcept {
    if (c.s == 0) {
        const int v = std::clamp((c.l * 255 + 120) / 240, 0, 255);
        return RGB(v, v, v);
    }
    const double l = c.l, s = c.s;
    const double m2 = l <= 120 ? l * (240 + s) / 240 : l + s - l * s / 240;
    const double m1 = 2 * l - m2;
    return RGB(hue_channel(m1, m2, c.h + 80), hue_channel(m1, m2, c.h), hue_channel(m1, m2, c.h - 80));
}

} // namespace

COLORREF ChangeS(COLORREF colour, int delta) noexcept {
    Hls c = to_hls(colour & 0xFFFFFF);
    if (c.s == 0 && delta > 0)
        return colour & 0xFFFFFF; // a grey has no hue to move toward
    c.s = std::clamp(c.s + delta, 0, 240);
    return from_hls(c);
}

void DrawFrame(HDC dc, const RECT& rect, int style, COLORREF colour) {
    if (rect.right - rect.left < 2 || rect.bottom - rect.top < 2)
        return;
    const auto line = [dc](RECT r, COLORREF top_left, COLORREF bottom_right) {
        win32::fill_solid(dc, RECT{r.left, r.top, r.right, r.top + 1}, top_left);
        win32::fill_solid(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, top_left);
        win32::fill_solid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
        win32::fill_solid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
    };
    if ((style & button_frame) != 0) {
        // A button's frame: raised, or sunken while pressed; the colour "none" is the button face.
        const COLORREF face = colour == 0xFFFFFFFF ? ::GetSysColor(COLOR_BTNFACE) : colour;
        const int look = style & 0x1F;
        if (look == 1) { // flat: one line in the face's shadow
            DrawFrame(dc, rect, 1, ::GetSysColor(COLOR_BTNSHADOW));
            return;
        }
        // Sunken with button_pressed (36, 37, 38) and as 35 (pressed); 34 raised.
        const bool sunken = (look & button_pressed) != 0 || look == 3;
        DrawFrame(dc, rect, sunken ? 2 : 3, face);
        return;
    }
    if (style != 2 && style != 3) {
        line(rect, colour, colour);
        return;
    }
    const COLORREF light = Gradient_mgr::lighten(colour, 60);
    const auto darken = [](COLORREF c, int percent) {
        const auto ch = [percent](int v) { return v * (100 - percent) / 100; };
        return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
    };
    const COLORREF dark = darken(colour, 45);
    const COLORREF darker = darken(colour, 70);
    const bool raised = style == 3;
    line(rect, raised ? light : dark, raised ? darker : light);
    RECT inner = rect;
    ::InflateRect(&inner, -1, -1);
    if (inner.right - inner.left >= 2 && inner.bottom - inner.top >= 2)
        line(inner, raised ? colour : darker, raised ? dark : colour);
}
