// The histogram tests' drawing surface: a 32-bit picture on a memory device, read back pixel by pixel.
#pragma once

#include "mfc/afx_gdi.h"
#include "win32/win32_gdi.h"

#include <algorithm>

namespace histograms::test_support {

// A 32-bit picture on a memory device, filled with a colour no painter uses.
class Paint_surface {
public:
    static constexpr COLORREF untouched = 0x123456;
    Paint_surface(int w, int h) {
        HDC screen = GetDC(nullptr);
        dc.Attach(CreateCompatibleDC(screen));
        bitmap_ = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old_ = SelectObject(dc.GetSafeHdc(), bitmap_);
        const RECT all{0, 0, w, h};
        dc.FillSolidRect(&all, untouched);
    }
    ~Paint_surface() {
        SelectObject(dc.GetSafeHdc(), old_);
        DeleteObject(bitmap_);
        DeleteDC(dc.Detach());
    }
    Paint_surface(const Paint_surface&) = delete;
    Paint_surface& operator=(const Paint_surface&) = delete;
    COLORREF at(int x, int y) const { return GetPixel(dc.GetSafeHdc(), x, y); }
    // Whether anything dark (text) shows in [x0, x1) x [y0, y1).
    bool any_dark(int x0, int y0, int x1, int y1) const {
        for (int y = std::max(y0, 0); y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const COLORREF p = at(x, y);
                if (GetRValue(p) < 90 && GetGValue(p) < 90 && GetBValue(p) < 90)
                    return true;
            }
        return false;
    }
    CDC dc;

private:
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
};

} // namespace histograms::test_support
