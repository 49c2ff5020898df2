#include "figura/Histogram_tool.h"

#include "figura/CGraphicsManager.h"
#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"

Histogram_tool::Histogram_tool() noexcept = default;

// The tool lives as long as the process; deactivation takes it off the graphics manager.
Histogram_tool::~Histogram_tool() = default;

int Histogram_tool::activate() {
    Graph_resources::get_instance()->m_pGraphicsManager->set_histogram_tool(this);
    return Qvm_plugin::activate();
}

void Histogram_tool::deactivate() {
    CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
    if (gm->get_histogram_tool() == this)
        gm->set_histogram_tool(nullptr);
    Qvm_plugin::deactivate();
}

namespace {
// The library's transparent colours, and any value above the 24 bits of a colour (the histograms' "no
// colour"), paint nothing.
bool no_colour(COLORREF color) noexcept {
    return IsTransparent(color) || (color >> 24) != 0;
}

bool drawable(int pattern, COLORREF color) {
    return pattern >= 1 && pattern <= 6 && !no_colour(color);
}

// The gaps of a hatch: in the under-colour, or left as they are without one.
class Hatch_ground {
public:
    Hatch_ground(HDC dc, COLORREF under)
        : m_dc(dc), m_coloured(!no_colour(under)), m_colour(m_coloured ? SetBkColor(dc, under) : 0),
          m_mode(SetBkMode(dc, m_coloured ? OPAQUE : TRANSPARENT)) {}
    ~Hatch_ground() {
        SetBkMode(m_dc, m_mode);
        if (m_coloured)
            SetBkColor(m_dc, m_colour);
    }
    Hatch_ground(const Hatch_ground&) = delete;
    Hatch_ground& operator=(const Hatch_ground&) = delete;

private:
    HDC m_dc;
    bool m_coloured;
    COLORREF m_colour;
    int m_mode;
};
} // namespace

void Histogram_tool::hatch_rect(HDC dc, const RECT& rect, int pattern, COLORREF pattern_color,
                                COLORREF color) {
    if (dc == nullptr || !drawable(pattern, pattern_color))
        return;
    const win32::Brush hatch(CreateHatchBrush(pattern - 1, pattern_color));
    const Hatch_ground ground(dc, color);
    FillRect(dc, &rect, hatch.get());
}

void Histogram_tool::hatch_polygon(HDC dc, const POINT* points, int count, const RECT& rect, int pattern,
                                   COLORREF pattern_color, COLORREF color) {
    if (dc == nullptr || points == nullptr || count < 3 || !drawable(pattern, pattern_color) ||
        rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const win32::Brush hatch(CreateHatchBrush(pattern - 1, pattern_color));
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
    {
        const Hatch_ground ground(dc, color);
        // Outlined with the pen the caller chose.
        const win32::Selection selected(dc, hatch.get());
        Polygon(dc, points, count);
    }
    RestoreDC(dc, saved);
}

// The draw area is the plug-ins': the program's own hatch needs no more than the device context.
void Histogram_tool::draw_pattern_in_rect(HDC dc, CDrawArea* /*area*/, const RECT& rect, int pattern,
                                          COLORREF pattern_color, COLORREF color) {
    hatch_rect(dc, rect, pattern, pattern_color, color);
}

void Histogram_tool::draw_pattern_in_polygon(HDC dc, CDrawArea* /*area*/, const POINT* points, int count,
                                             const RECT& rect, int pattern, COLORREF pattern_color,
                                             COLORREF color) {
    hatch_polygon(dc, points, count, rect, pattern, pattern_color, color);
}
