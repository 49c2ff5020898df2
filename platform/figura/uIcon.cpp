#include "figura/uIcon.h"

#include "win32/gdi_scoped.h"

namespace {

std::vector<COLORREF> read_scaled(HBITMAP bitmap, SIZE size) {
    BITMAP info{};
    std::vector<COLORREF> pixels;
    if (bitmap == nullptr || ::GetObject(bitmap, sizeof(info), &info) == 0 || info.bmWidth <= 0 ||
        info.bmHeight <= 0)
        return pixels;
    const win32::Memory_dc dc(nullptr);
    const win32::Selection selected(dc.get(), bitmap);
    pixels.reserve(static_cast<std::size_t>(size.cx) * static_cast<std::size_t>(size.cy));
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x)
            pixels.push_back(::GetPixel(dc.get(), x * info.bmWidth / size.cx, y * info.bmHeight / size.cy));
    return pixels;
}

} // namespace

uIcon::~uIcon() {
    release();
}

void uIcon::release() noexcept {
    if (m_handle != nullptr)
        ::DestroyIcon(m_handle);
    m_handle = nullptr;
}

bool uIcon::reset(HICON icon, SIZE size) {
    release();
    m_colour.clear();
    m_mask.clear();
    m_size = SIZE{0, 0};
    ICONINFO info{};
    if (icon == nullptr || size.cx <= 0 || size.cy <= 0 || !::GetIconInfo(icon, &info))
        return false;
    const win32::Bitmap colour(info.hbmColor), mask(info.hbmMask);
    m_colour = read_scaled(colour.get(), size);
    m_mask = read_scaled(mask.get(), size);
    if (m_colour.empty() || m_mask.size() != m_colour.size()) {
        m_colour.clear();
        m_mask.clear();
        return false;
    }
    m_size = size;
    make();
    return m_handle != nullptr;
}

void uIcon::set_rotation(int degrees) {
    const int turned = ((degrees / 90) % 4 + 4) % 4 * 90;
    if (turned == m_rotation)
        return;
    m_rotation = turned;
    if (!m_colour.empty())
        make();
}

SIZE uIcon::size() const noexcept {
    return m_rotation % 180 == 0 ? m_size : SIZE{m_size.cy, m_size.cx};
}

void uIcon::make() {
    release();
    const SIZE out = size();
    const win32::Memory_dc dc(nullptr);
    win32::Bitmap colour(::CreateCompatibleBitmap(dc.get(), out.cx, out.cy));
    win32::Bitmap mask(::CreateCompatibleBitmap(dc.get(), out.cx, out.cy));
    const long w = m_size.cx, h = m_size.cy;
    // The source pixel that lands on (x, y) of the turned picture.
    const auto source = [&](long x, long y) -> std::size_t {
        long sx = x, sy = y;
        switch (m_rotation) {
        case 90: // counter-clockwise: the right edge comes to the top
            sx = w - 1 - y;
            sy = x;
            break;
        case 180:
            sx = w - 1 - x;
            sy = h - 1 - y;
            break;
        case 270:
            sx = y;
            sy = h - 1 - x;
            break;
        default:
            break;
        }
        return static_cast<std::size_t>(sy * w + sx);
    };
    {
        const win32::Selection selected(dc.get(), colour.get());
        for (long y = 0; y < out.cy; ++y)
            for (long x = 0; x < out.cx; ++x)
                ::SetPixelV(dc.get(), static_cast<int>(x), static_cast<int>(y), m_colour[source(x, y)]);
        selected.select(mask.get());
        for (long y = 0; y < out.cy; ++y)
            for (long x = 0; x < out.cx; ++x)
                ::SetPixelV(dc.get(), static_cast<int>(x), static_cast<int>(y), m_mask[source(x, y)]);
    }
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    m_handle = ::CreateIconIndirect(&info);
}

void uIcon::draw(HDC dc, int x, int y, int cx, int cy) const {
    if (m_handle == nullptr)
        return;
    const SIZE own = size();
    ::DrawIconEx(dc, x, y, m_handle, cx > 0 ? cx : own.cx, cy > 0 ? cy : own.cy, 0, nullptr, DI_NORMAL);
}
