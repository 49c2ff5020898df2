#include "figura/Histogram_tool.h"

#include "figura/CGraphicsManager.h"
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
bool drawable(int pattern, COLORREF color) {
    // 0xFFFFFFFF is the histograms' "no colour".
    return pattern >= 1 && pattern <= 6 && color != 0xFFFFFFFFu;
}
} // namespace

void Histogram_tool::hatch_rect(HDC dc, const RECT& rect, int pattern, COLORREF color) {
    if (dc == nullptr || !drawable(pattern, color))
        return;
    const win32::Brush hatch(CreateHatchBrush(pattern - 1, color));
    const int mode = SetBkMode(dc, TRANSPARENT);
    FillRect(dc, &rect, hatch.get());
    SetBkMode(dc, mode);
}

void Histogram_tool::hatch_polygon(HDC dc, const POINT* points, int count, int pattern, COLORREF color) {
    if (dc == nullptr || points == nullptr || count < 3 || !drawable(pattern, color))
        return;
    const win32::Brush hatch(CreateHatchBrush(pattern - 1, color));
    const int mode = SetBkMode(dc, TRANSPARENT);
    {
        // Outlined with the pen the caller chose.
        const win32::Selection selected(dc, hatch.get());
        Polygon(dc, points, count);
    }
    SetBkMode(dc, mode);
}

void Histogram_tool::draw_pattern_in_rect(HDC dc, const RECT& rect, int pattern, COLORREF color) {
    hatch_rect(dc, rect, pattern, color);
}

void Histogram_tool::draw_pattern_in_polygon(HDC dc, const POINT* points, int count, int pattern,
                                             COLORREF color) {
    hatch_polygon(dc, points, count, pattern, color);
}
