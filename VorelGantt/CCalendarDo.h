// The calendar of a Gantt chart (shape kind 12): the days off of the project's working calendar
// shaded as hatched bands across the chart, under the rows' grounds and the bars. A shape painted over
// it (the rows' band) fills its grounds through it, so the days off stay shaded inside coloured rows.
//
// Days narrower than a few pixels are not shaded: at that scale the bands would only grey the chart.
#pragma once

#include "VorelGantt/gantt_axis.h"

#include "figura/CShape.h"
#include "figura/Calendar_shape.h"
#include "vqkernel/CCalendarCalculator.h"

#include <cstdint>
#include <utility>
#include <vector>

class qItem;

class CCalendarDo : public CShape, public Calendar_shape {
public:
    static constexpr long z_order = 2000;
    // The narrowest day, in pixels, that is still shaded.
    static constexpr std::int32_t min_day_pixels = 3;
    static constexpr COLORREF ground_colour = RGB(236, 236, 236);
    static constexpr COLORREF hatch_colour = RGB(200, 200, 200);

    explicit CCalendarDo(CShapeManager* pManager);
    ~CCalendarDo() override;

    // The calendar of the project: its own "Calendar", else Monday to Friday. Observers are told when
    // the days off changed.
    void set_project(qItem* project);
    void set_calendar(const Calendar_definition& definition);
    const CCalendarCalculator& calendar() const noexcept { return m_calendar; }
    // The time axis and the part of the chart that it shades.
    void lay_out(const vorel_gantt::Time_axis& axis, const RECT& visible);

    // The days off that meet [lo, hi) along the time axis, in pixels, neighbours merged; none when a day
    // is narrower than `min_day_pixels`.
    std::vector<std::pair<std::int32_t, std::int32_t>> days_off_between(std::int32_t lo, std::int32_t hi) const;

    RECT GetRect(const CDrawArea* pArea = nullptr, long nFlag = 0) const override;
    void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10) override;
    long HitTest(int, int, long, long, HitTestInfo*, CDrawArea*) override { return 0; }
    bool CanBeSelected(const CDrawArea*) const override { return false; }
    // The hatched bands over the days off.
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // The colour over the rectangle but for its days off.
    void fill_with_color_where_pattern_is_transparent(HDC dc, const RECT& rect, COLORREF colour, int mode,
                                                      CDrawArea* area) override;

private:
    RECT band_rect(const RECT& within, std::int32_t a, std::int32_t b) const;

    CCalendarCalculator m_calendar;
    vorel_gantt::Time_axis m_axis;
    RECT m_visible{0, 0, 0, 0};
};
