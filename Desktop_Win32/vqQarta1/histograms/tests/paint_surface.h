// The histogram tests' drawing surface: a 32-bit picture on a memory device, read back pixel by pixel.
#pragma once

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>

namespace histograms::test_support {

// A 32-bit picture on a memory device, filled with a colour no painter uses.
class Paint_surface {
public:
    static constexpr COLORREF untouched = 0x123456;
    Paint_surface(int w, int h) : page_(win32::Window_dc{nullptr}.get(), w, h) {
        dc.Attach(page_.dc());
        const RECT all{0, 0, w, h};
        dc.FillSolidRect(&all, untouched);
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

private:
    win32::Memory_bitmap page_;

public:
    CDC dc; // after the picture it draws on, so it lets go of it first
};

} // namespace histograms::test_support
