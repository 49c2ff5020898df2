// The histogram tool the program gives the library: it knows the presentation a histogram shows, opens
// its setup and fills bar patterns for the library's histograms and the program's painters. The one
// tool of the process registers itself with the graphics manager when the plug-in service activates it.
#pragma once

#include "vqcore/qvm_plugin.h"
#include "win32/win32_gdi.h"

#include <cstdint>
#include <vector>

class CDrawArea;
class Presentation_contract;

class Histogram_tool : public Qvm_plugin {
public:
    Histogram_tool() noexcept;
    ~Histogram_tool() override;

    // Registers the tool with the graphics manager (the last one activated is the one found).
    int activate() override;
    void deactivate() override;

    virtual long tool_kind() const = 0;
    // Lets the user set the contract's presentation up; answers whether anything changed.
    virtual int setup(Presentation_contract* pContract) = 0;
    // Points a contract at the presentation the tool's histograms show.
    virtual void prepare_contract(Presentation_contract* pContract) = 0;
    // Fills the tool's value series from what the program accumulated.
    virtual void load_series() = 0;

    // Hatch patterns 1 to 6 (horizontal, vertical, the two diagonals, cross, diagonal cross) in the
    // pattern colour, the gaps between its lines in `color` (left as they are where `color` is
    // transparent); any other pattern, or a transparent pattern colour, draws nothing.
    // `area` is the draw area the shape is drawn in (null for a grid cell or a print); the polygon's
    // hatch stays inside `rect`.
    virtual void draw_pattern_in_rect(HDC dc, CDrawArea* area, const RECT& rect, int pattern,
                                      COLORREF pattern_color, COLORREF color);
    virtual void draw_pattern_in_polygon(HDC dc, CDrawArea* area, const POINT* points, int count,
                                         const RECT& rect, int pattern, COLORREF pattern_color,
                                         COLORREF color);

    // What the overridable operations do, for a caller with no tool registered.
    static void hatch_rect(HDC dc, const RECT& rect, int pattern, COLORREF pattern_color, COLORREF color);
    static void hatch_polygon(HDC dc, const POINT* points, int count, const RECT& rect, int pattern,
                              COLORREF pattern_color, COLORREF color);

    // First field after the plug-in base: 1 once made.
    std::int32_t m_nValid = 1;
};
