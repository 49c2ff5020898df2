// Stored pictures for tests: a packed 24-bit bitmap, bottom-up, its left half one colour and its right
// half another (one colour throughout when both are the same).
#pragma once

#include "vqcore/vq_memory.h"
#include "win32/win32_gdi.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace picture_sample {

inline vq_memory two_colour_picture(int w, int h, COLORREF left, COLORREF right) {
    BITMAPINFOHEADER head{};
    head.biSize = sizeof head;
    head.biWidth = w;
    head.biHeight = h;
    head.biPlanes = 1;
    head.biBitCount = 24;
    head.biCompression = BI_RGB;
    const std::size_t stride = (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t(3);
    std::vector<unsigned char> bytes(sizeof head + stride * static_cast<std::size_t>(h));
    std::memcpy(bytes.data(), &head, sizeof head);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const COLORREF c = x < w / 2 ? left : right;
            unsigned char* p = bytes.data() + sizeof head + stride * static_cast<std::size_t>(y) + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return vq_memory(bytes.data(), bytes.size());
}

} // namespace picture_sample
