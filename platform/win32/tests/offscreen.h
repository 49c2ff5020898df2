// An off-screen picture for tests that paint and then read pixels back: a memory DC made without a
// window, with a bitmap of its own selected. Both are freed, and the bitmap leaves the DC first, when it
// goes out of scope.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

namespace win32_test {

class Offscreen {
public:
    // `white`: the picture starts white; otherwise it holds what a new bitmap holds.
    Offscreen(int width, int height, bool white = false)
        : m_bitmap(::CreateCompatibleBitmap(m_dc.get(), width, height)),
          m_selected(m_dc.get(), m_bitmap.get()) {
        if (white) {
            const RECT all{0, 0, width, height};
            ::FillRect(m_dc.get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        }
    }
    [[nodiscard]] HDC dc() const noexcept { return m_dc.get(); }
    [[nodiscard]] HBITMAP bitmap() const noexcept { return m_bitmap.get(); }

private:
    win32::Memory_dc m_dc{nullptr};
    win32::Bitmap m_bitmap;
    win32::Selection m_selected;
};

} // namespace win32_test
