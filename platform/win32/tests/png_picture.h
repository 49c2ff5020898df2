// Pixels of a saved PNG, read back through a memory DC, for tests that check what a picture shows.
#pragma once

#include "win32/win32_gdi.h"

#include <cstdlib>
#include <string>

namespace ctltest {

class Picture {
public:
    explicit Picture(const std::string& path)
        : bm_(win32::detail::bitmap_from_png(path.c_str())), dc_(CreateCompatibleDC(nullptr)) {
        old_ = SelectObject(dc_, bm_);
    }
    ~Picture() {
        SelectObject(dc_, old_);
        DeleteDC(dc_);
        DeleteObject(bm_);
    }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;
    bool ok() const { return bm_ != nullptr; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    COLORREF at(POINT p) const { return at(p.x, p.y); }
    // Share of the pixels of a width x height area of the device context that differ from this picture
    // by more than a small amount in any channel: fonts render a little differently from one system to
    // another, so pictures with text are compared within a tolerance.
    double share_unlike(HDC other, int width, int height) const {
        long differing = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const COLORREF p = GetPixel(other, x, y), q = at(x, y);
                if (std::abs(GetRValue(p) - GetRValue(q)) > 40 ||
                    std::abs(GetGValue(p) - GetGValue(q)) > 40 || std::abs(GetBValue(p) - GetBValue(q)) > 40)
                    ++differing;
            }
        return static_cast<double>(differing) / (static_cast<double>(width) * height);
    }

private:
    HBITMAP bm_;
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace ctltest
