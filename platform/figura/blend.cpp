#include "figura/blend.h"

#include <algorithm>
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
    m_dc = ::CreateCompatibleDC(target);
    m_bitmap = ::CreateCompatibleBitmap(target, m_cx, m_cy);
    if (!m_dc || !m_bitmap) {
        if (m_bitmap)
            ::DeleteObject(m_bitmap);
        if (m_dc)
            ::DeleteDC(m_dc);
        m_dc = nullptr;
        m_bitmap = nullptr;
        return;
    }
    m_old = ::SelectObject(m_dc, m_bitmap);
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
    HDC back_dc = ::CreateCompatibleDC(m_target);
    HBITMAP back = ::CreateCompatibleBitmap(m_target, m_cx, m_cy);
    HGDIOBJ back_old = ::SelectObject(back_dc, back);
    ::BitBlt(back_dc, 0, 0, m_cx, m_cy, m_target, m_rect.left, m_rect.top, SRCCOPY);
    std::vector<unsigned char> src, dst;
    if (read(m_dc, m_bitmap, src) && read(back_dc, back, dst)) {
        for (std::size_t i = 0; i < src.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                src[i + c] =
                    static_cast<unsigned char>((src[i + c] * (127 - m_nAlpha) + dst[i + c] * m_nAlpha) / 127);
        BITMAPINFO info = bitmap_info(m_cx, m_cy);
        ::SetDIBits(m_dc, m_bitmap, 0, static_cast<UINT>(m_cy), src.data(), &info, DIB_RGB_COLORS);
        ::BitBlt(m_target, m_rect.left, m_rect.top, m_cx, m_cy, m_dc, m_rect.left, m_rect.top, SRCCOPY);
    }
    ::SelectObject(back_dc, back_old);
    ::DeleteObject(back);
    ::DeleteDC(back_dc);
    ::SelectObject(m_dc, m_old);
    ::DeleteObject(m_bitmap);
    ::DeleteDC(m_dc);
    m_dc = nullptr;
    m_bitmap = nullptr;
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
    HBRUSH brush = nullptr;
    for (int i = 0; i < n; ++i) {
        const COLORREF c = shade_at(colour & 0xFFFFFF, amount, code, shading, i, n);
        if (c != last) {
            if (brush)
                ::DeleteObject(brush);
            brush = ::CreateSolidBrush(c);
            last = c;
        }
        const RECT strip = along_y ? RECT{r.left, r.top + i, r.right, r.top + i + 1}
                                   : RECT{r.left + i, r.top, r.left + i + 1, r.bottom};
        ::FillRect(dc, &strip, brush);
    }
    if (brush)
        ::DeleteObject(brush);
}
