// The row grid of a Gantt page: behind the bars, each row's band (a group's, the selected row's or, for
// a row without bars of its own, the one its row style gives) and the line along the top of each row
// in its style's pen or the default presentation's, with a closing line under the last row painted. Its draw manager makes one when it lays out
// its first rows (z 1950, bottom layer); it paints only while a Gantt chart is attached to the
// manager and the chart shows lines between its rows. The sheet's Gantt column has a band of its own.
//
// The bands are filled through the chart's calendar shape when there is one, so the days off stay
// shaded inside coloured rows. The grid is never selected and takes no part in hit testing.
#pragma once

#include "figura/CEntityDrawObject.h"

class CGanttDrawManager;

class CGanttRowGridDo : public CEntityDrawObject {
public:
    static constexpr long z_order = 1950;
    // The line between rows when a row's presentation gives none.
    static constexpr COLORREF default_line_colour = RGB(228, 228, 228);

    explicit CGanttRowGridDo(CGanttDrawManager* pManager);
    ~CGanttRowGridDo() override;

    // The part of the chart the rows are painted across.
    void lay_out(const RECT& visible) noexcept { m_visible = visible; }

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetRect(const CDrawArea* = nullptr, long = 0) const override { return RECT{0, 0, 0, 0}; }
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }
    bool CanBeSelected(const CDrawArea*) const override { return false; }

private:
    RECT m_visible{0, 0, 0, 0};
};
