// The report grid's pointer: one tool for every cell of the grid. A press on a shape selects it
// (Ctrl unselects a selected one, Shift adds) and a press on the selection drags it; a press on an
// empty place starts a rubber band that selects, when let go, the shapes inside it in every cell it
// crosses. Points are the grid's client pixels.
#pragma once

#include "figura/CTool.h"

class CDrawArea;
class CReportGrid;

class CReportPointerTool : public CTool {
public:
    static constexpr long tool_id = 10000;

    explicit CReportPointerTool(CReportGrid& grid);
    ~CReportPointerTool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;

    bool IsBanding() const noexcept { return m_bBanding; }
    // The band's corners as the user gives them (not normalised).
    POINT GetBandStart() const noexcept { return m_bandStart; }
    POINT GetBandEnd() const noexcept { return m_bandEnd; }

private:
    // Selects the shape under the point; false when there is none.
    bool select_at(int x, int y, bool toggle, bool exclusive);
    // Drags the selection when the press is on it; false when it is not. Right after a selection only
    // a part that can be tracked starts the drag, and the tracking tool's answer is the result.
    bool start_drag(int x, int y, bool after_select);
    // The cursor for the point of the area: a handle's own, a cross over a shape, else the arrow.
    void set_cursor_at(CDrawArea& area, POINT logical);
    // Draws the band's outline inverted (drawing it twice takes it away); nothing when degenerate.
    void draw_band() const;

    CReportGrid& m_grid;
    bool m_bBanding = false;
    POINT m_bandStart{0, 0};
    POINT m_bandEnd{0, 0};
};
