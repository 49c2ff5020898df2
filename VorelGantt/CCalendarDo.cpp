#include "VorelGantt/CCalendarDo.h"

#include "figura/gdi_objects.h"
#include "win32/gdi_scoped.h"

#include <algorithm>

using vorel_gantt::minutes_per_day;

namespace {

std::int64_t floor_div(std::int64_t a, std::int64_t b) noexcept {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

} // namespace

CCalendarDo::CCalendarDo(CShapeManager* pManager) : CShape(pManager) {
    set_shape_kind(Calendar_shape::shape_kind);
    SetZOrder(z_order);
    SetShapeFlags(shape_flags::not_selectable | shape_flags::not_deletable | shape_flags::not_trackable,
                  true);
    m_calendar.Init(Calendar_definition{});
}

CCalendarDo::~CCalendarDo() = default;

void CCalendarDo::set_project(qItem* project) {
    CCalendarCalculator read(false);
    const variant calendar = project ? vorel_gantt::item_property(project, "Calendar") : variant();
    if (!read.InitCalendarCalculatorFromOldCalendar(calendar.GetItem()))
        read.Init(Calendar_definition{});
    set_calendar(read.definition());
}

void CCalendarDo::set_calendar(const Calendar_definition& definition) {
    CCalendarCalculator fresh(false);
    fresh.Init(definition);
    const Calendar_definition& a = fresh.definition();
    const Calendar_definition& b = m_calendar.definition();
    if (a.working_days == b.working_days && a.days_off == b.days_off)
        return;
    m_calendar = std::move(fresh);
    notify_changed();
}

void CCalendarDo::lay_out(const vorel_gantt::Time_axis& axis, const RECT& visible) {
    m_axis = axis;
    m_visible = visible;
}

RECT CCalendarDo::GetRect(const CDrawArea*, long) const {
    return m_visible;
}

void CCalendarDo::SetRect(const RECT& rect, CDrawArea*, long) {
    m_visible = rect;
}

std::vector<std::pair<std::int32_t, std::int32_t>> CCalendarDo::days_off_between(std::int32_t lo,
                                                                                 std::int32_t hi) const {
    std::vector<std::pair<std::int32_t, std::int32_t>> spans;
    const std::int64_t pixels = static_cast<std::int64_t>(m_axis.hi) - m_axis.lo;
    if (hi <= lo || pixels <= 0 || m_axis.length <= 0 ||
        pixels * minutes_per_day < static_cast<std::int64_t>(min_day_pixels) * m_axis.length)
        return spans;
    const auto pixel_at = [&](std::int64_t minute) {
        return static_cast<std::int32_t>(m_axis.lo +
                                         floor_div((minute - m_axis.first) * pixels, m_axis.length));
    };
    const auto minute_at = [&](std::int32_t pixel) {
        return m_axis.first +
               floor_div((static_cast<std::int64_t>(pixel) - m_axis.lo) * m_axis.length, pixels);
    };
    const std::int64_t first_day = floor_div(minute_at(lo), minutes_per_day);
    const std::int64_t last_day = floor_div(minute_at(hi), minutes_per_day);
    for (std::int64_t day = first_day; day <= last_day; ++day) {
        if (m_calendar.IsWorkingDay(static_cast<std::int32_t>(day)))
            continue;
        const std::int32_t a = std::max(lo, pixel_at(day * minutes_per_day));
        const std::int32_t b = std::min(hi, pixel_at((day + 1) * minutes_per_day));
        if (b <= a)
            continue;
        if (!spans.empty() && spans.back().second >= a)
            spans.back().second = std::max(spans.back().second, b);
        else
            spans.emplace_back(a, b);
    }
    return spans;
}

RECT CCalendarDo::band_rect(const RECT& within, std::int32_t a, std::int32_t b) const {
    return m_axis.across ? RECT{within.left, a, within.right, b} : RECT{a, within.top, b, within.bottom};
}

void CCalendarDo::Draw(HDC dc, long, CDrawArea*) {
    if (::IsRectEmpty(&m_visible))
        return;
    // Only the days off the paint reaches: the page's chart spans its whole range, its view a few weeks
    // of it. The hatch keeps to the brush's origin, so a day cut at the clip's edge looks the same.
    RECT reach = m_visible;
    if (RECT clip{}; ::GetClipBox(dc, &clip) > NULLREGION && !::IntersectRect(&reach, &m_visible, &clip))
        return;
    const auto spans =
        m_axis.across ? days_off_between(reach.top, reach.bottom) : days_off_between(reach.left, reach.right);
    if (spans.empty())
        return;
    const win32::Brush ground{::CreateSolidBrush(ground_colour)};
    const win32::Brush hatch{::CreateHatchBrush(HS_BDIAGONAL, hatch_colour)};
    const win32::Saved_dc saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    for (const auto& [a, b] : spans) {
        const RECT r = band_rect(m_visible, a, b);
        ::FillRect(dc, &r, ground.get());
        ::FillRect(dc, &r, hatch.get());
    }
}

void CCalendarDo::fill_with_color_where_pattern_is_transparent(HDC dc, const RECT& rect, COLORREF colour, int,
                                                               CDrawArea*) {
    if (::IsRectEmpty(&rect))
        return;
    const std::int32_t lo = m_axis.across ? rect.top : rect.left;
    const std::int32_t hi = m_axis.across ? rect.bottom : rect.right;
    const win32::Brush brush_object{::CreateSolidBrush(colour)};
    HBRUSH brush = brush_object.get();
    std::int32_t from = lo;
    for (const auto& [a, b] : days_off_between(lo, hi)) {
        if (a > from) {
            const RECT r = band_rect(rect, from, a);
            ::FillRect(dc, &r, brush);
        }
        from = b;
    }
    if (hi > from) {
        const RECT r = band_rect(rect, from, hi);
        ::FillRect(dc, &r, brush);
    }
}
