// Styled lines: a polyline drawn as a band of one width with an arrowhead at either end. What every
// such line shares is the factor their widths are scaled by on the device being drawn on; a draw
// manager sets it before it draws an area and puts it back to 1 after.
#pragma once

#include "win32/win32_types.h"

class FigPartDef;

class CSuperLineInfo {
public:
    // Bits of DrawPolyLineLP's `flags`.
    enum : long { draw_line = 1, arrow_begin = 2, arrow_end = 4 };

    CSuperLineInfo() = default;
    // A line of parts: the ids of its start, line and end parts and three words kept for the program;
    // their scales in per mille (length and width of each); whether the line shows (0: only its ends);
    // its length in percent and its width in percent (kept for the program).
    CSuperLineInfo(long start_id, long line_id, long end_id, long reserved1, long reserved2, long reserved3,
                   long start_length, long start_width, long line_length, long line_width, long end_length,
                   long end_width, long visible, long length_percent, long width_percent);

    // A factor that is not a positive finite number stands for 1.
    static void SetLineWidthFactor(float factor) noexcept;
    static float GetLineWidthFactor() noexcept;
    // A size in the styled lines' scaling units (hundredths of a millimetre) in HIMETRIC.
    static long Scaling2Himetric(long size) noexcept { return size; }

    // Which ends carry an arrowhead: only the end.
    bool IsSuperLineActiveBegin() const noexcept { return m_begin; }
    bool IsSuperLineActiveEnd() const noexcept { return m_end; }
    // The parts UpdateSuperLine found, with whether the document defines each.
    void SetParts(long start_id, long line_id, long end_id, bool start_known, bool line_known,
                  bool end_known) noexcept;
    long GetStartPart() const noexcept { return m_parts[0]; }
    long GetLinePart() const noexcept { return m_parts[1]; }
    long GetEndPart() const noexcept { return m_parts[2]; }
    // One group of a line's parts: the part's figure pattern (null: an empty pattern), its length and
    // width scales in per mille, and the part's id.
    struct Pattern_group {
        const FigPartDef* pattern = nullptr;
        long scale1 = 1000;
        long scale2 = 1000;
        long id = 0;
    };
    // Sets the start, line and end groups: their ids, patterns and scales; a head is drawn at the start
    // and at the end where their patterns are not empty.
    void SetLinePatterns(const Pattern_group& start, const Pattern_group& line,
                         const Pattern_group& end) noexcept;
    Pattern_group GetStartGroup() const noexcept { return group(0); }
    Pattern_group GetLineGroup() const noexcept { return group(1); }
    Pattern_group GetEndGroup() const noexcept { return group(2); }
    const FigPartDef* GetStartPattern() const noexcept { return m_patterns[0]; }
    const FigPartDef* GetLinePattern() const noexcept { return m_patterns[1]; }
    const FigPartDef* GetEndPattern() const noexcept { return m_patterns[2]; }
    void SetColor(COLORREF colour) noexcept { m_colour = colour; }
    COLORREF GetColor() const noexcept { return m_colour; }

    // Draws the points (device units) as a band `width` pixels wide, with an arrowhead `begin_size`
    // pixels long at the first point (flag 2) and one `end_size` long at the last (flag 4); `open` 0
    // joins the last point to the first. Segments along the axes are filled bands, so a diagram of
    // straight links draws crisp. Fewer than two points draw nothing.
    void DrawPolyLineLP(HDC dc, const POINT* points, int count, long begin_size, long width, long end_size,
                        int open, long flags, long reserved) const;

    // Draws the line from `from` to `to` (device units) with the pen the context has: its line part
    // (drawn plain, as this library keeps no figures of parts) under flag 1, and a head in the pen's
    // colour at the start (flag 2) and the end (flag 4) where the document defines those parts. A
    // head is `begin_size` or `end_size` per mille of 8 pixels long, scaled by its part's length scale
    // and the line's length percentage, and 3 pixels at least; `width`, `open` and `reserved` are kept
    // for the program.
    void DrawSuperLine(HDC dc, POINT from, POINT to, long begin_size, long width, long end_size, long flags,
                       long open, long reserved) const;

private:
    Pattern_group group(int k) const noexcept {
        return Pattern_group{m_patterns[k], m_scales[2 * k], m_scales[2 * k + 1], m_parts[k]};
    }

    const FigPartDef* m_patterns[3] = {nullptr, nullptr, nullptr};
    long m_parts[3] = {0, 0, 0};
    long m_scales[6] = {1000, 1000, 1000, 1000, 1000, 1000};
    long m_visible = 1;
    long m_length_percent = 100;
    bool m_begin = false;
    bool m_end = true;
    COLORREF m_colour = 0;
};
