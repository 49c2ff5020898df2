#include "figura/packed_picture.h"

#include "vqcore/vq_memory.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr long packed_picture_max_side = 8192;

struct Packed_picture_layout {
    BITMAPINFOHEADER head{};
    long width = 0;
    long height = 0;
    std::size_t pixel = 0;
    std::size_t stride = 0;
};

bool read_packed_picture(const vq_memory& dib, Packed_picture_layout& out) {
    const unsigned char* bytes = dib.GetData();
    const std::size_t size = dib.GetSize();
    if (bytes == nullptr || size < sizeof out.head)
        return false;
    std::memcpy(&out.head, bytes, sizeof out.head);
    const BITMAPINFOHEADER& h = out.head;
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -static_cast<long>(h.biHeight) : static_cast<long>(h.biHeight);
    if (h.biSize < sizeof h || h.biSize > size || h.biCompression != BI_RGB ||
        (h.biBitCount != 24 && h.biBitCount != 32) || out.width <= 0 || out.height <= 0 ||
        out.width > packed_picture_max_side || out.height > packed_picture_max_side)
        return false;
    out.pixel = h.biBitCount / 8;
    out.stride = (static_cast<std::size_t>(out.width) * out.pixel + 3) & ~std::size_t(3);
    return out.stride * static_cast<std::size_t>(out.height) <= size - h.biSize;
}

long fit_half_up(double v) {
    return static_cast<long>(v + 0.5);
}

} // namespace

namespace figura {

bool packed_picture_size(const vq_memory& dib, long& width, long& height) {
    Packed_picture_layout layout;
    if (!read_packed_picture(dib, layout))
        return false;
    width = layout.width;
    height = layout.height;
    return true;
}

void apply_image_stretch_mode(RECT& rect, long iw, long ih, unsigned long mode) {
    const long w = rect.right - rect.left;
    const long h = rect.bottom - rect.top;
    // The proportional modes divide by every extent.
    const bool measurable = iw >= 1 && ih >= 1 && w >= 1 && h >= 1;
    long nw = w, nh = h;
    switch (mode) {
    case 0:
        nw = iw;
        nh = ih;
        break;
    case 1:
        if (!measurable)
            return;
        // The larger scale: the picture covers the whole rectangle.
        if (static_cast<double>(w) / iw <= static_cast<double>(h) / ih)
            nw = fit_half_up(static_cast<double>(iw) * h / ih);
        else
            nh = fit_half_up(static_cast<double>(ih) * w / iw);
        break;
    case 3:
        if (!measurable)
            return;
        nh = fit_half_up(static_cast<double>(ih) * w / iw);
        break;
    case 4:
        if (!measurable)
            return;
        nw = fit_half_up(static_cast<double>(iw) * h / ih);
        break;
    default:
        break;
    }
    rect.right = rect.left + nw;
    rect.bottom = rect.top + nh;
}

namespace {

bool paint_packed_picture_part(HDC hdc, const RECT& dest, const vq_memory& dib, const RECT* part,
                               bool stretch, COLORREF veil, int veil_level) {
    Packed_picture_layout layout;
    if (hdc == nullptr || !read_packed_picture(dib, layout))
        return false;
    const long width = layout.width;
    const long height = layout.height;
    const int a = std::clamp(veil_level, 0, 255);
    const int vr = GetRValue(veil), vg = GetGValue(veil), vb = GetBValue(veil);
    const auto mix = [a](int c, int over) {
        return static_cast<std::uint32_t>((c * (255 - a) + over * a + 127) / 255);
    };
    // Rows top-down in 32 bits, whatever the picture held, with the veil already laid over.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const unsigned char* bits = dib.GetData() + layout.head.biSize;
    for (long y = 0; y < height; ++y) {
        const long source_row = layout.head.biHeight < 0 ? y : height - 1 - y;
        const unsigned char* p = bits + layout.stride * static_cast<std::size_t>(source_row);
        for (long x = 0; x < width; ++x, p += layout.pixel)
            rows[static_cast<std::size_t>(y * width + x)] =
                mix(p[0], vb) | (mix(p[1], vg) << 8) | (mix(p[2], vr) << 16);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const win32::Bitmap picture(
        ::CreateDIBitmap(hdc, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS));
    if (!picture)
        return false;
    const win32::Memory_dc source(hdc);
    if (!source)
        return false;
    const win32::Selection selected(source.get(), picture.get());
    // The part is kept inside the picture; an empty one draws nothing.
    RECT from{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    if (part != nullptr) {
        const RECT whole = from;
        if (!::IntersectRect(&from, part, &whole))
            return true;
    }
    const int fw = from.right - from.left, fh = from.bottom - from.top;
    if (stretch)
        ::StretchBlt(hdc, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.get(),
                     from.left, from.top, fw, fh, SRCCOPY);
    else
        ::BitBlt(hdc, dest.left, dest.top, fw, fh, source.get(), from.left, from.top, SRCCOPY);
    return true;
}

} // namespace

long DIBWidth(const vq_memory& dib) {
    long width = 0, height = 0;
    return packed_picture_size(dib, width, height) ? width : 0;
}

long DIBHeight(const vq_memory& dib) {
    long width = 0, height = 0;
    return packed_picture_size(dib, width, height) ? height : 0;
}

bool PaintDIBDirect(HDC hdc, const RECT& dest, const vq_memory& dib, const RECT& source, int stretch) {
    return paint_packed_picture_part(hdc, dest, dib, &source, stretch != 0, 0, 0);
}

bool paint_packed_picture(HDC hdc, const RECT& dest, const vq_memory& dib, COLORREF veil, int veil_level) {
    return paint_packed_picture_part(hdc, dest, dib, nullptr, true, veil, veil_level);
}

} // namespace figura
