// Pixels of a saved PNG, read back through a memory DC, for tests that check what a picture shows.
#pragma once

#include "win32/win32_gdi.h"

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

private:
    HBITMAP bm_;
    HDC dc_;
    HGDIOBJ old_;
};

} // namespace ctltest
