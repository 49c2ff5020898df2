// The rows of a sheet's Gantt column behind its bars (draw object 63): each row's ground in its group's
// or its own colour, and the line along each row's leading edge, in the row's own pen (a group's
// border, a row's line) or else the band's; a closing line runs under the last row. The band covers
// the visible chart, is never selected, answers no mouse and stands behind everything else of the
// chart (z 1950, set again whenever it is given its item). Drawn in an area, it takes the rows from the
// holder of its chart's graphics container; the Gantt column's manager hands it the rows it laid out
// (Graphics_rows_painter).
//
// Its three bound values only repaint it; the second, when not 0, has the rows' grounds painted by the
// chart's calendar shape (shape kind 12) where its pattern leaves them clear, so the days off stay
// shaded inside coloured rows. The band looks for that shape once, at the first paint that asks for
// it, and forgets it when the calendar goes; without one the grounds are filled plainly. The third is
// handed to the draw object with the band's item (CEntityDrawObject::SetItemValue).
#pragma once

#include "figura/CEntityDrawObject.h"
#include "figura/Calendar_shape.h"
#include "figura/Graphics_container.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>

class Between_rows_shape : public CEntityDrawObject, public CFitClient, public Graphics_rows_painter,
                          public Calendar_shape_observer {
public:
    static constexpr long object_id = 63;
    static constexpr long z_order = 1950;

    explicit Between_rows_shape(CShapeManager* pManager);
    ~Between_rows_shape() override;

    static iSensor_class& sensor_class();
    // Registers draw object 63 with the graphics library.
    static void register_creator();

    // The item, the third bound value into the draw object, and the band's place behind the rest.
    void SetDocumentItem(qItem* pItem) override;
    // The visible chart it covers: an area's visible logical rectangle, else the one its manager laid
    // out (the Gantt column's manager draws in its container's area, which is no CDrawArea).
    void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10) override;
    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    // The rows of the host of the chart's graphics container, clipped to GetRect (nothing without a
    // host that shows rows).
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }
    bool CanBeSelected(const CDrawArea*) const override { return false; }
    // 10607: the line between rows from the Gantt_separator_style at address a (gantt_event::
    // row_separator_style); anything else to the base.
    bool OnEvent(long nCode, long a, long b) override;
    // Display flag 4: the plain lines between rows show.
    static constexpr std::uint32_t lines_shown = 4;
    // The rows' grounds, then the lines between them, clipped to the visible chart.
    void paint_rows(HDC dc, const Graphics_rows& rows, const RECT& visible) override;

    // A change of the calendar is nothing to the band (the calendar's own repaint covers it).
    void on_calendar_changed(Calendar_shape& calendar) override;
    void on_calendar_gone(Calendar_shape& calendar) override;
    // The calendar shape the grounds are painted through (none until a paint asked for it).
    Calendar_shape* calendar_shape() const noexcept { return m_calendar; }

    const Graphics_pen& separator_pen() const noexcept { return m_separator; }
    bool separators_hidden() const noexcept { return !(GetDOFlags() & lines_shown); }

private:
    Graphics_pen m_separator;
    RECT m_visible{0, 0, 0, 0};
    Calendar_shape* m_calendar = nullptr; // observed, not owned
    bool m_observing = false;             // the calendar shape was looked for
    // The calendar shape to paint the grounds through, when bound value 2 asks for it.
    Calendar_shape* ground_painter();
    // The whole number a bound value holds (0 for none, or for a value without a number).
    long sensor_number(long id);
    void paint(HDC dc, const Graphics_rows& rows, const RECT& area, CDrawArea* pArea);
};
