// A memory DC over a white bitmap, the canvas every GDI test paints on.
#pragma once

#include "win32/win32_gdi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace gdi_test {

class Canvas {
public:
    Canvas(int w, int h) : w_(w), h_(h) {
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bitmap);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }
    ~Canvas() {
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Pixels are read from the bitmap itself, whatever the DC's mapping and clipping.
    COLORREF at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w_ || y >= h_)
            return CLR_INVALID;
        return pixels()[static_cast<size_t>(y * w_ + x)];
    }
    std::vector<COLORREF> pixels() const {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w_;
        info.bmiHeader.biHeight = -h_;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        std::vector<BYTE> raw(static_cast<size_t>(w_ * h_ * 4));
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(h_), raw.data(), &info, DIB_RGB_COLORS);
        std::vector<COLORREF> out(static_cast<size_t>(w_ * h_));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = RGB(raw[i * 4 + 2], raw[i * 4 + 1], raw[i * 4]);
        return out;
    }
    // Smallest rectangle holding every pixel that differs from `background`; empty when none.
    RECT ink(COLORREF background = RGB(255, 255, 255)) const {
        RECT r{w_, h_, 0, 0};
        const std::vector<COLORREF> px = pixels();
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x)
                if (px[static_cast<size_t>(y * w_ + x)] != background) {
                    r.left = std::min<LONG>(r.left, x);
                    r.top = std::min<LONG>(r.top, y);
                    r.right = std::max<LONG>(r.right, x + 1);
                    r.bottom = std::max<LONG>(r.bottom, y + 1);
                }
        if (r.right <= r.left)
            return RECT{0, 0, 0, 0};
        return r;
    }
    int count(COLORREF c) const {
        int n = 0;
        for (COLORREF p : pixels())
            n += p == c;
        return n;
    }

    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;

private:
    HGDIOBJ old = nullptr;
    int w_, h_;
};

} // namespace gdi_test
