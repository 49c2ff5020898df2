// Blended and shaded fills: a drawing surface whose result is laid over the target at a given
// transparency, and colour gradients lightened toward white.
#pragma once

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <memory>
#include <vector>

// Draw into it as into the target (same logical coordinates); when it goes, what was drawn is laid
// over the target's rectangle as src * (127 - a) / 127 + dst * a / 127, a in 0 (opaque) to 127
// (nothing shows). It starts as a copy of the target, so parts left undrawn keep their look.
class CBlendDC {
public:
    CBlendDC(HDC target, int nAlpha, const RECT& rect);
    ~CBlendDC();
    CBlendDC(const CBlendDC&) = delete;
    CBlendDC& operator=(const CBlendDC&) = delete;

    HDC GetSafeHdc() const noexcept { return m_dc; }
    operator HDC() const noexcept { return m_dc; }
    // Blends at once; the destructor then does nothing.
    void Finish();

    // One channel-wise blend of two COLORREFs by that rule.
    static COLORREF blend(COLORREF src, COLORREF dst, int nAlpha) noexcept;

private:
    bool read(HDC dc, HBITMAP bitmap, std::vector<unsigned char>& bits) const;

    HDC m_target;
    // What is drawn, until it is blended; m_dc is its DC meanwhile.
    std::unique_ptr<win32::Memory_bitmap> m_picture;
    HDC m_dc = nullptr;
    RECT m_rect;
    int m_nAlpha;
    int m_cx = 0, m_cy = 0;
};

// Colour gradients. `code & 3` is the direction the colour changes along (1 along x, 2 along y), and
// `amount` the percentage by which the colour is lightened toward white at its lightest. Bit 0x20 puts
// the lightest band in the middle (a tube); otherwise the start is lightest. Shading 1 changes
// linearly, 2 in two steps (light half, plain half).
class Gradient_mgr {
public:
    static Gradient_mgr& instance();

    void draw_color_gradient_shaded(HDC dc, COLORREF colour, int amount, const RECT& rect, long code,
                                    long reserved, long shading);

    // The colour at step i of n (0 <= i < n).
    static COLORREF shade_at(COLORREF colour, int amount, long code, long shading, int i, int n) noexcept;
    // The colour lightened toward white by a percentage (0 unchanged, 100 white).
    static COLORREF lighten(COLORREF colour, int percent) noexcept;
};

// The colour with its saturation moved by `delta` on the hue-lightness-saturation scale of 0 to 240
// (negative toward grey, positive toward the pure hue), hue and lightness kept.
COLORREF ChangeS(COLORREF colour, int delta) noexcept;

// A frame along the inside of `rect` in the colour: style 1 is one flat line; 2 is sunken and 3 raised,
// each two lines deep, the edges toward the light (top and left for raised) lightened and the others
// darkened. With button_frame the frame is a button's: raised (34), sunken with button_pressed (36 to
// 38) or as 35 (pressed), one line in the face's shadow as 33; the colour 0xFFFFFFFF stands for the
// button face.
enum : int { button_frame = 0x20, button_pressed = 0x4 };
void DrawFrame(HDC dc, const RECT& rect, int style, COLORREF colour);
