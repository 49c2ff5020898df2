#include "entity_grids/Grid_background_picture.h"

#include "vqcore/vq_memory.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr long picture_max_side = 8192;

struct Picture_header {
    BITMAPINFOHEADER head{};
    long width = 0;
    long height = 0;
    std::size_t pixel = 0;
    std::size_t stride = 0;
};

bool read_picture_header(const vq_memory& dib, Picture_header& out) {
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
        out.width > picture_max_side || out.height > picture_max_side)
        return false;
    out.pixel = h.biBitCount / 8;
    out.stride = (static_cast<std::size_t>(out.width) * out.pixel + 3) & ~std::size_t(3);
    return out.stride * static_cast<std::size_t>(out.height) <= size - h.biSize;
}

long picture_half_up(double v) {
    return static_cast<long>(v + 0.5);
}

} // namespace

namespace entity_grid_picture {

bool picture_size(const vq_memory& dib, long& width, long& height) {
    Picture_header h;
    if (!read_picture_header(dib, h))
        return false;
    width = h.width;
    height = h.height;
    return true;
}

void fit_picture(RECT& rect, long iw, long ih, long mode) {
    const long w = rect.right - rect.left;
    const long h = rect.bottom - rect.top;
    long nw = w, nh = h;
    const bool measurable = iw >= 1 && ih >= 1 && w >= 1 && h >= 1;
    switch (mode) {
    case 0:
        nw = iw;
        nh = ih;
        break;
    case 1:
        if (!measurable)
            return;
        if (static_cast<double>(w) / iw <= static_cast<double>(h) / ih)
            nh = picture_half_up(static_cast<double>(ih) * w / iw);
        else
            nw = picture_half_up(static_cast<double>(iw) * h / ih);
        break;
    case 3:
        if (measurable)
            nh = picture_half_up(static_cast<double>(ih) * w / iw);
        break;
    case 4:
        if (measurable)
            nw = picture_half_up(static_cast<double>(iw) * h / ih);
        break;
    default:
        break;
    }
    rect.right = rect.left + nw;
    rect.bottom = rect.top + nh;
}

bool paint_picture(HDC hdc, const RECT& target, const vq_memory& dib) {
    Picture_header h;
    if (hdc == nullptr || !read_picture_header(dib, h))
        return false;
    // Rows top-down in 32 bits, whatever the picture held.
    std::vector<std::uint32_t> rows(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height));
    const unsigned char* bits = dib.GetData() + h.head.biSize;
    for (long y = 0; y < h.height; ++y) {
        const long source = h.head.biHeight < 0 ? y : h.height - 1 - y;
        const unsigned char* p = bits + h.stride * static_cast<std::size_t>(source);
        for (long x = 0; x < h.width; ++x, p += h.pixel)
            rows[static_cast<std::size_t>(y * h.width + x)] =
                p[0] | (static_cast<std::uint32_t>(p[1]) << 8) | (static_cast<std::uint32_t>(p[2]) << 16);
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = h.width;
    info.bmiHeader.biHeight = -h.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HBITMAP picture = ::CreateDIBitmap(hdc, &info.bmiHeader, CBM_INIT, rows.data(), &info, DIB_RGB_COLORS);
    HDC source = picture != nullptr ? ::CreateCompatibleDC(hdc) : nullptr;
    if (source == nullptr) {
        if (picture != nullptr)
            ::DeleteObject(picture);
        return false;
    }
    HGDIOBJ old = ::SelectObject(source, picture);
    ::StretchBlt(hdc, target.left, target.top, target.right - target.left, target.bottom - target.top, source,
                 0, 0, static_cast<int>(h.width), static_cast<int>(h.height), SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    ::DeleteObject(picture);
    return true;
}

} // namespace entity_grid_picture
