// The row grid of a Gantt page: behind the bars, across the visible part of the chart, the line along
// the top of each shown row (in the pen of the row's presentation, the chart's default one for a row
// that names no style) and, for a row of a style that gives a band and carries no bars, that band;
// a closing line under the last row painted. With the rows side by side each row gets its line on
// its leading side (and its far side too for a row of no style and the last row), and in the tree's
// mode 20 every row without bars takes its band. It paints in its draw area's logical units: a row's
// place in the tree, counted from the tree's start, is its place in the chart. Its draw manager makes one
// when it lays out its first rows (z 1950, bottom layer); it paints only while a Gantt chart is attached to
// the manager and the chart shows lines between its rows. The grid is never selected and takes no part in hit
// testing.
#pragma once

#include "figura/CEntityDrawObject.h"

class CGanttDrawManager;

class CGanttRowGridDo : public CEntityDrawObject {
public:
    static constexpr long z_order = 1950;

    explicit CGanttRowGridDo(CGanttDrawManager* pManager);
    ~CGanttRowGridDo() override;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetRect(const CDrawArea* = nullptr, long = 0) const override { return RECT{0, 0, 0, 0}; }
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }
    bool CanBeSelected(const CDrawArea*) const override { return false; }
};
