// Styled lines: a polyline drawn as a band of one width with an arrowhead at either end. What every
// such line shares is the factor their widths are scaled by on the device being drawn on; a draw
// manager sets it before it draws an area and puts it back to 1 after.
#pragma once

#include "win32/win32_types.h"

class CSuperLineInfo {
public:
    // Bits of DrawPolyLineLP's `flags`.
    enum : long { draw_line = 1, arrow_begin = 2, arrow_end = 4 };

    // A factor that is not a positive finite number stands for 1.
    static void SetLineWidthFactor(float factor) noexcept;
    static float GetLineWidthFactor() noexcept;
    // A size in the styled lines' scaling units (hundredths of a millimetre) in HIMETRIC.
    static long Scaling2Himetric(long size) noexcept { return size; }

    // Which ends carry an arrowhead: only the end.
    bool IsSuperLineActiveBegin() const noexcept { return m_begin; }
    bool IsSuperLineActiveEnd() const noexcept { return m_end; }
    void SetColor(COLORREF colour) noexcept { m_colour = colour; }
    COLORREF GetColor() const noexcept { return m_colour; }

    // Draws the points (device units) as a band `width` pixels wide, with an arrowhead `begin_size`
    // pixels long at the first point (flag 2) and one `end_size` long at the last (flag 4); `open` 0
    // joins the last point to the first. Segments along the axes are filled bands, so a diagram of
    // straight links draws crisp. Fewer than two points draw nothing.
    void DrawPolyLineLP(HDC dc, const POINT* points, int count, long begin_size, long width, long end_size,
                        int open, long flags, long reserved) const;

private:
    bool m_begin = false;
    bool m_end = true;
    COLORREF m_colour = 0;
};
