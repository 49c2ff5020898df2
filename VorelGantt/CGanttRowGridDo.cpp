#include "VorelGantt/CGanttRowGridDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttRowPresentation.h"
#include "VorelGantt/gantt_chart.h"

#include "figura/Graphics_container.h"
#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>

CGanttRowGridDo::CGanttRowGridDo(CGanttDrawManager* pManager) : CEntityDrawObject(nullptr, 10, pManager) {
    SetZOrder(z_order);
}

CGanttRowGridDo::~CGanttRowGridDo() = default;

void CGanttRowGridDo::Draw(HDC dc, long, CDrawArea* pArea) {
    auto* manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    CGanttChart* chart = manager ? manager->chart() : nullptr;
    if (!chart || !chart->HasRowGridLines())
        return;
    const CDrawArea* area = pArea != nullptr ? pArea : chart->GetDrawArea();
    if (area == nullptr)
        return;
    CGanttTree& tree = chart->Tree();
    const auto& list = tree.Rows();
    // The DC is in the area's logical units: the whole visible part of the chart is painted across.
    const RECT e = area->GetVisibleLogRect();
    // Rows side by side when the tree lays them along x (the time axis runs down).
    const bool side_by_side = tree.VerticalLayout();
    const bool mode_20 = side_by_side && tree.IsMode20();
    // The tree scrolls with the chart: its own offset is taken back to place a row within the tree.
    const long scrolled = tree.VerticalOffset();
    const int saved = ::SaveDC(dc);
    bool painted = false, banded = false;
    RECT b{0, 0, 0, 0};
    // The rows lie in order along the row axis: the ones ending before the visible part paint nothing.
    auto it = std::upper_bound(list.begin(), list.end(), side_by_side ? e.left : e.top,
                               [](long v, const CGanttTreeRow* r) { return v < r->GetBottomDP(); });
    for (; it != list.end(); ++it) {
        CGanttTreeRow* row = *it;
        if (!row->IsRowVisible())
            continue;
        // The row's rectangle in the tree, brought into the chart's coordinates.
        RECT r = row->GetRowRect();
        if (side_by_side)
            ::OffsetRect(&r, scrolled, 0);
        else
            ::OffsetRect(&r, 0, scrolled);
        const POINT from = chart->ToTreeRelative(r.left, r.top);
        const POINT to = chart->ToTreeRelative(r.right, r.bottom);
        const bool last = it + 1 == list.end();
        // The row's presentation gives the pen and the band.
        const bool style = row->HasStyle();
        const COLORREF band = row->GetBackColor();
        b = side_by_side ? RECT{from.x, e.top, to.x, e.bottom} : RECT{e.left, from.y, e.right, to.y};
        banded = true;
        row->SelectGridPen(dc, false);
        if (!(b.right > b.left && b.bottom > b.top && ::RectVisible(dc, &b))) {
            if (painted)
                break; // the rows further on lie outside what is painted
            continue;
        }
        // A row that carries no bars, of a style that gives a band, shows the band.
        const bool no_bars = row->IsGroup() || !chart->RowShowsBar(*row) || row->item() == 0;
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
            if (!style || last) {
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
