#include "VorelGantt/CGanttRowGridDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/gantt_chart.h"

#include "figura/Graphics_container.h"
#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

CGanttRowGridDo::CGanttRowGridDo(CGanttDrawManager* pManager) : CEntityDrawObject(nullptr, 10, pManager) {
    SetZOrder(z_order);
}

CGanttRowGridDo::~CGanttRowGridDo() = default;

void CGanttRowGridDo::Draw(HDC dc, long, CDrawArea*) {
    auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    CGanttChart* chart = manager ? manager->chart() : nullptr;
    if (!chart || !chart->HasRowGridLines())
        return;
    const Graphics_rows* rows = chart->get_container_rows();
    if (!rows)
        return;
    const auto& tree_rows = chart->LaidTreeRows();
    CGanttTree& tree = chart->Tree();
    const RECT& e = m_visible;
    // Rows side by side when they run along x.
    const bool side_by_side = rows->across;
    const bool mode_20 = side_by_side && tree.IsMode20();
    const int saved = ::SaveDC(dc);
    bool painted = false, banded = false;
    RECT b{0, 0, 0, 0};
    // The shown rows in the tree's order, in chart coordinates.
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        const Graphics_row& row = rows->rows[i];
        auto* tree_row = i < tree_rows.size() ? const_cast<CGanttTreeRow*>(tree_rows[i]) : nullptr;
        // The row's presentation gives the pen and the band (none without a tree row: a black line).
        const bool style = tree_row != nullptr && tree_row->HasStyle();
        const COLORREF band = tree_row != nullptr ? tree_row->GetBackColor() : vq_transparent_color;
        b = side_by_side ? RECT{row.start, e.top, row.end, e.bottom}
                         : RECT{e.left, row.start, e.right, row.end};
        banded = true;
        if (tree_row != nullptr)
            tree_row->SelectGridPen(dc, false);
        else
            gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
        if (!(b.right > b.left && b.bottom > b.top && ::RectVisible(dc, &b))) {
            if (painted)
                break; // the rows further on lie outside what is painted
            continue;
        }
        // A row without bars of its own, of a style that gives a band, shows the band.
        const bool no_bars = row.item == 0 && row.hosted.empty();
        const bool has_band = !IsTransparent(band);
        const bool styled_band = style && no_bars && has_band;
        if (!side_by_side) {
            if (styled_band)
                win32::fill_solid(dc, RECT{e.left, b.top + 1, e.right, b.bottom}, band);
            ::MoveToEx(dc, e.left, b.top, nullptr);
            ::LineTo(dc, e.right, b.top);
        } else {
            if (mode_20 && no_bars && has_band)
                win32::fill_solid(dc, RECT{b.left, e.top, b.right - 1, e.bottom}, band);
            if (styled_band)
                win32::fill_solid(dc, RECT{b.left, e.top, b.right - 1, e.bottom}, band);
            ::MoveToEx(dc, b.left, e.top, nullptr);
            ::LineTo(dc, b.left, e.bottom);
            if (!style || i + 1 == rows->rows.size()) {
                ::MoveToEx(dc, b.right, e.top, nullptr);
                ::LineTo(dc, b.right, e.bottom);
            }
        }
        painted = true;
    }
    // The closing line under the last band, in the pen of its row.
    if (banded) {
        ::MoveToEx(dc, e.left, b.bottom, nullptr);
        ::LineTo(dc, e.right, b.bottom);
    }
    ::RestoreDC(dc, saved);
}
