#include "VorelGantt/CGanttRowGridDo.h"

#include "VorelGantt/CCalendarDo.h"
#include "VorelGantt/CGanttDrawManager.h"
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
    const RECT& e = m_visible;
    const bool across = rows->across;
    CCalendarDo* calendar = manager->calendar_shape();
    const int saved = ::SaveDC(dc);
    bool painted = false, banded = false;
    RECT last{0, 0, 0, 0};
    // The rows come in the tree's order, the hidden ones left out, in chart coordinates.
    for (const Graphics_row& row : rows->rows) {
        const RECT b =
            across ? RECT{row.start, e.top, row.end, e.bottom} : RECT{e.left, row.start, e.right, row.end};
        last = b;
        banded = true;
        if (row.own_line)
            gdi.SetPen(dc, row.line.style, row.line.width, row.line.colour);
        else
            gdi.SetPen(dc, PS_SOLID, 1, default_line_colour);
        if (b.right > b.left && b.bottom > b.top && ::RectVisible(dc, &b)) {
            if (!(row.ground & Graphics_row::transparent)) {
                const RECT fill = across ? RECT{b.left + 1, b.top, b.right, b.bottom}
                                         : RECT{b.left, b.top + 1, b.right, b.bottom};
                if (calendar) {
                    calendar->fill_with_color_where_pattern_is_transparent(dc, fill, row.ground, 0, nullptr);
                } else {
                    win32::fill_solid(dc, fill, row.ground);
                }
            }
            if (across) {
                ::MoveToEx(dc, b.left, e.top, nullptr);
                ::LineTo(dc, b.left, e.bottom);
            } else {
                ::MoveToEx(dc, e.left, b.top, nullptr);
                ::LineTo(dc, e.right, b.top);
            }
            painted = true;
        } else if (painted) {
            break; // the rows further on lie outside what is painted
        }
    }
    if (banded) {
        gdi.SetPen(dc, PS_SOLID, 1, default_line_colour);
        if (across) {
            ::MoveToEx(dc, last.right, e.top, nullptr);
            ::LineTo(dc, last.right, e.bottom);
        } else {
            ::MoveToEx(dc, e.left, last.bottom, nullptr);
            ::LineTo(dc, e.right, last.bottom);
        }
    }
    ::RestoreDC(dc, saved);
}
