#include "VorelGantt/CGanttLinkDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CLocationGanttLinkAdapter.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CXBreaksNew.h"
#include "VorelGantt/gantt_axis.h"

#include "figura/Vorel_resources.h"
#include "figura/gantt_codes.h"
#include "figura/gdi_objects.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <new>
#include <span>
#include <utility>

namespace {

// The route is worked out along x (time) and y (rows); a transposed column swaps them.
POINT turned(POINT p, bool across) noexcept {
    return across ? POINT{p.y, p.x} : p;
}
RECT turned(const RECT& r, bool across) noexcept {
    return across ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

// The middle of a bar's leading edge, or of its trailing one (halves truncated from the far side).
POINT on_edge(const RECT& r, bool leading) noexcept {
    return leading ? POINT{r.left, r.top + (r.bottom - r.top) / 2}
                   : POINT{r.right, r.bottom - (r.bottom - r.top) / 2};
}

// A and B moved across to the facing edges of bars `ta` and `tb` thick: to the predecessor's lower
// edge and the successor's upper one when the successor lies further down, the other way round when
// it lies further up; on one row (at most a pixel apart) B takes A's line so the route runs straight.
void to_facing_edges(POINT& a, POINT& b, LONG ta, LONG tb) noexcept {
    if (b.y - a.y > 1) {
        a.y += ta / 2;
        b.y -= tb / 2;
    } else if (b.y - a.y < -1) {
        a.y -= ta / 2;
        b.y += tb / 2;
    } else
        b.y = a.y;
}

} // namespace

CGanttLinkDo::CGanttLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass, 20, pManager),
      m_adapter(std::make_unique<CTimeGanttLinkAdapter>(*this)) {
    set_shape_kind(static_cast<short>(object_kind));
}

CGanttLinkDo::~CGanttLinkDo() {
    if (!m_record)
        return;
    if (m_record->start_connector)
        DetachFromConnector(*m_record->start_connector);
    if (m_record->end_connector)
        DetachFromConnector(*m_record->end_connector);
    if (m_record->link == this)
        m_record->link = nullptr;
}

void CGanttLinkDo::AttachToConnector(Link_connector& connector, long flags) {
    OnEvent(gantt_event::link_connector, reinterpret_cast<long>(&connector), flags);
}

void CGanttLinkDo::DetachFromConnectors(long flags) {
    OnEvent(gantt_event::link_connector, 0, flags);
}

void CGanttLinkDo::DetachFromConnector(Link_connector& connector) {
    if (!m_record)
        return;
    connector.remove(m_record);
    if (m_record->start_connector == &connector) {
        m_record->start_connector = nullptr;
        m_record->flags &= ~Link_info_pair::flag_start_shown;
    } else if (m_record->end_connector == &connector) {
        m_record->end_connector = nullptr;
        m_record->flags &= ~Link_info_pair::flag_end_shown;
    }
}

void CGanttLinkDo::ReplacePositionAdapter(std::unique_ptr<IActivityLinkPositionAdapter> adapter) noexcept {
    if (adapter)
        m_adapter = std::move(adapter);
}

void CGanttLinkDo::install_adapter_for_mode() {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    std::unique_ptr<IActivityLinkPositionAdapter> adapter;
    if (m && m->IsLocationMode())
        adapter.reset(new (std::nothrow) CLocationGanttLinkAdapter(*this));
    else
        adapter.reset(new (std::nothrow) CTimeGanttLinkAdapter(*this));
    ReplacePositionAdapter(std::move(adapter));
}

CGanttLinkDo::Kind CGanttLinkDo::kind_of(std::string_view text) noexcept {
    const long type = gantt_link_type::of_kind(text);
    return type == 0 ? finish_start : static_cast<Kind>(type);
}

CGanttLinkDo::Ends CGanttLinkDo::ends(Kind kind, const RECT& from_, bool from_milestone, const RECT& to_,
                                      bool to_milestone, bool across) noexcept {
    const RECT from = turned(from_, across), to = turned(to_, across);
    POINT a = on_edge(from, leaves_start(kind)), b = on_edge(to, enters_start(kind));
    to_facing_edges(a, b, from_milestone ? 0 : from.bottom - from.top, to_milestone ? 0 : to.bottom - to.top);
    return Ends{turned(a, across), turned(b, across), turned(a, across)};
}

vq_date CGanttLinkDo::lag_date(Kind kind, vq_date from_start, vq_date from_end, vq_date to_start,
                               vq_date to_end, std::int32_t lag, const CCalendarCalculator* calendar,
                               long mode) noexcept {
    const vq_date leaving = leaves_start(kind) ? from_start : from_end;
    if (lag == 0 || leaving.IsNull() || mode == 8 || mode == 9)
        return leaving;
    vq_date lagged;
    if (calendar && CXBreaksNew(*calendar).HasWorkingTime()) {
        const CXBreaksNew breaks(*calendar);
        lagged = lag > 0 ? breaks.GetAreaEnd(leaving, lag)
                         : breaks.GetAreaBegin(leaving, -static_cast<std::int64_t>(lag));
    } else
        lagged = vq_date::FromData(static_cast<std::int32_t>(
            std::clamp<std::int64_t>(static_cast<std::int64_t>(leaving.GetData()) + lag, 0, 0x7FFFFFFF)));
    if (mode == 5 && lagged == (enters_start(kind) ? to_start : to_end))
        return leaving;
    return lagged;
}

std::vector<POINT> CGanttLinkDo::route(const Ends& e_, bool from_start, bool across) {
    const Ends e{turned(e_.a, across), turned(e_.b, across), turned(e_.c, across)};
    // Without a lag the route still leaves the bar's end before it turns, clear of the bar.
    const LONG turn = e.c.x != e.a.x ? e.c.x : e.a.x + (from_start ? -route_step : route_step);
    // The leg along time runs a little before B's edge, in the margin of B's row, so that it stays
    // clear of the successor's bar when that bar reaches back under it.
    const LONG dy = e.b.y - e.a.y;
    const LONG lead = std::min<LONG>(std::abs(dy) / 2, approach);
    const LONG g = e.b.y - (dy > 0 ? lead : dy < 0 ? -lead : 0);
    std::vector<POINT> p;
    const POINT straight[] = {e.a, e.c, e.b};
    const POINT turning[] = {e.a, POINT{turn, e.a.y}, POINT{turn, g}, POINT{e.b.x, g}, e.b};
    const std::span<const POINT> legs =
        dy == 0 ? std::span<const POINT>(straight) : std::span<const POINT>(turning);
    for (const POINT q : legs)
        if (p.empty() || p.back().x != q.x || p.back().y != q.y)
            p.push_back(q);
    if (p.size() == 1)
        p.push_back(p.back()); // both ends at one point: still a route of one leg
    for (POINT& q : p)
        q = turned(q, across);
    return p;
}

void CGanttLinkDo::set_item(std::uint32_t nItem) {
    m_nItem = nItem;
    qItem* item = nItem ? qItem::from_handle(nItem) : nullptr;
    SetDocumentItem(item && !item->is_deleted() ? item : nullptr);
}

void CGanttLinkDo::SetDocumentItem(qItem* pItem) {
    CEntityDrawObject::SetDocumentItem(pItem);
    SetZOrder(2000); // kept for the link's copies; it lies over the bars by its own order
}

void CGanttLinkDo::set_ends(std::uint32_t nFrom, std::uint32_t nTo, Kind kind) noexcept {
    m_nFrom = nFrom;
    m_nTo = nTo;
    m_kind = kind;
}

void CGanttLinkDo::set_lag(std::int32_t minutes, long mode) noexcept {
    m_lag = minutes;
    m_mode = mode;
}

vq_date CGanttLinkDo::lag_at(vq_date from_start, vq_date from_end, vq_date to_start, vq_date to_end,
                             const CCalendarCalculator* calendar) {
    // The lagged date is worked out again only when the data or what it depends on changed.
    const Lag_memo key{kernel::current_change_stamp(),
                       from_start,
                       from_end,
                       to_start,
                       to_end,
                       m_lag,
                       m_mode,
                       m_kind,
                       calendar,
                       {}};
    if (!m_memo || !m_memo->same_inputs(key)) {
        m_memo = key;
        m_memo->at = lag_date(m_kind, from_start, from_end, to_start, to_end, m_lag, calendar, m_mode);
    }
    return m_memo->at;
}

void CGanttLinkDo::place(const CGanttTaskDo& from, const CGanttTaskDo& to, const vorel_gantt::Time_axis& axis,
                         const CCalendarCalculator* calendar) {
    place(&from, &to, m_from_side, m_to_side, m_band, axis, calendar);
}

LONG CGanttLinkDo::extrapolate(LONG other, long index, long other_index, const Band& band) noexcept {
    const std::int64_t extent = static_cast<std::int64_t>(band.hi) - band.lo;
    std::int64_t v = other;
    if (band.rows > 0)
        v += (static_cast<std::int64_t>(index) - other_index) * extent / band.rows;
    v = std::clamp<std::int64_t>(v, INT_MIN / 2, INT_MAX / 2);
    if (band.lo <= band.hi && v >= band.lo && v <= band.hi) {
        const std::int64_t step = index > other_index ? out_of_view_step : -out_of_view_step;
        // Whole steps that take it past the band's far side, as stepping one at a time would.
        const std::int64_t room = step > 0 ? band.hi - v : v - band.lo;
        v += step * (room / out_of_view_step + 1);
    }
    return static_cast<LONG>(v);
}

LONG CGanttLinkDo::place_hidden(Side& side, bool start_side, LONG other, long other_index, const Band& band,
                                bool tracking, LONG& across) noexcept {
    if (side.captured) {
        const LONG m = side.first + (side.last - side.first) / 2;
        if (!band.holds(m)) {
            // The start's last seen place is kept only when it lies on the side its row does.
            const bool against_order =
                (side.index > other_index && m < other) || (side.index < other_index && m > other);
            if (!start_side || tracking || !against_order) {
                across = m;
                return side.last - side.first;
            }
        }
        side.captured = false;
    }
    across = extrapolate(other, side.index, other_index, band);
    return 0;
}

void CGanttLinkDo::place(const CGanttTaskDo* from, const CGanttTaskDo* to, const Side& from_side,
                         const Side& to_side, const Band& band, const vorel_gantt::Time_axis& axis,
                         const CCalendarCalculator* calendar) {
    m_route_valid = true;
    const bool across = axis.across;
    const long moved = dragged_end();
    // What the manager knows of each side; the span last seen stays the link's own.
    const auto take = [](Side& mine, const Side& given) {
        mine.start = given.start;
        mine.end = given.end;
        mine.start_location = given.start_location;
        mine.end_location = given.end_location;
        mine.index = given.index;
    };
    if (&from_side != &m_from_side)
        take(m_from_side, from_side);
    if (&to_side != &m_to_side)
        take(m_to_side, to_side);
    if (&band != &m_band)
        m_band = band;
    if (!from && !to && !moved) {
        m_hidden = true;
        m_route.clear();
        SetRect(RECT{0, 0, 0, 0});
        return;
    }
    m_hidden = false;
    // Worked out along x (time) and y (rows); a transposed column swaps them.
    const auto seen = [&](Side& side, const CGanttTaskDo& task) {
        const RECT r = turned(task.GetRect(), across);
        // The rows the bar covers, as the bar tells them (device units: the rows are laid in pixels).
        variant first, last;
        auto& asked = const_cast<CGanttTaskDo&>(task);
        side.first = asked.getProperty(gantt_property::row_top, first, nullptr, nullptr)
                         ? static_cast<LONG>(first.ToLong())
                         : r.top;
        side.last = asked.getProperty(gantt_property::row_bottom, last, nullptr, nullptr)
                        ? static_cast<LONG>(last.ToLong())
                        : r.bottom;
        side.captured = true;
        side.start = task.data().start;
        side.end = task.data().end;
        side.start_location = task.data().start_location;
        side.end_location = task.data().end_location;
        return r;
    };
    POINT a{0, 0}, b{0, 0};
    LONG ta = 0, tb = 0;
    if (from) {
        const RECT r = seen(m_from_side, *from);
        a = on_edge(r, leaves_start(m_kind));
        ta = from->IsMilestone() ? 0 : r.bottom - r.top;
    }
    if (to) {
        const RECT r = seen(m_to_side, *to);
        b = on_edge(r, enters_start(m_kind));
        tb = to->IsMilestone() ? 0 : r.bottom - r.top;
    }
    if (moved == CTimeGanttLinkAdapter::start_handle)
        a = turned(m_adapter->GetPoint(CTimeGanttLinkAdapter::start_point), across);
    if (moved == CTimeGanttLinkAdapter::end_handle)
        b = turned(m_adapter->GetPoint(CTimeGanttLinkAdapter::end_point), across);
    // An end whose task is not shown stands at its date, across as its side tells.
    // By location an end stands at its side's chainage (the end of the bar the kind names).
    const auto along = [&](vq_date d, LONG fallback) {
        return d.IsNull() ? fallback : device_along(d, across);
    };
    const auto along_side = [&](const Side& side, bool at_start, LONG fallback) {
        if (axis.by_location)
            return static_cast<LONG>(axis.at_location(at_start ? std::min(side.start_location, side.end_location)
                                                               : std::max(side.start_location, side.end_location)));
        return along(at_start ? side.start : side.end, fallback);
    };
    if (!from && moved != CTimeGanttLinkAdapter::start_handle) {
        a.x = along_side(m_from_side, leaves_start(m_kind), b.x);
        ta = place_hidden(m_from_side, true, b.y, m_to_side.index, band, moved != 0, a.y);
    }
    if (!to && moved != CTimeGanttLinkAdapter::end_handle) {
        b.x = along_side(m_to_side, enters_start(m_kind), a.x);
        tb = place_hidden(m_to_side, false, a.y, m_from_side.index, band, moved != 0, b.y);
    }
    if (!moved) {
        to_facing_edges(a, b, ta, tb);
        // Which end stands where its task's data put it (not on a bar).
        m_route_flags &= ~(start_from_data | end_from_data);
        if (!from)
            m_route_flags |= start_from_data;
        if (!to)
            m_route_flags |= end_from_data;
    }
    POINT c = a;
    if (m_lag != 0 && !axis.by_location) { // a lag is time: none along chainages
        const vq_date at =
            lag_at(m_from_side.start, m_from_side.end, m_to_side.start, m_to_side.end, calendar);
        if (!at.IsNull())
            c.x = device_along(at, across);
    }
    m_ends = Ends{turned(a, across), turned(b, across), turned(c, across)};
    m_adapter->SetStandardPosition(m_ends.a, m_ends.c, m_ends.b);
    set_route(route(m_ends, leaves_start(m_kind), across));
}

LONG CGanttLinkDo::device_along(vq_date date, bool across) const {
    // A point of the link's own calculation, taken for the moment: the date as the chart places it.
    CMultiLayerCalcManager* manager = GetCalcManager();
    if (!manager)
        manager = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    CMultiLayerCalcObject point(GetSourceKind(), manager);
    point.SetDataLayer(GetDataLayer());
    point.SetCalcFlags(~0L, false);
    point.SetCalcFlags(GetCalcFlags(), true);
    std::unique_ptr<CGTLPoint> at = CGTLPoint_cache::instance().take(0);
    at->SetPoint(date, 0.0);
    point.Add(*at);
    CGTLPoint_cache::instance().give_back(std::move(at));
    point.Invalidate();
    const CGPContainer* device = point.GetCorrectContainer(calc_layer::logical);
    const CGPoint* p = device ? device->GetGPByPos(0) : nullptr;
    return p ? static_cast<LONG>(across ? p->y : p->x) : 0;
}

namespace {
// The task a side's connector leads to, while the side is attached and a chart holds the task.
CGanttTaskDo* task_on(const Link_info_pair* record, bool start) noexcept {
    if (!record ||
        !(record->flags & (start ? Link_info_pair::flag_start_shown : Link_info_pair::flag_end_shown)))
        return nullptr;
    const Link_connector* connector = start ? record->start_connector : record->end_connector;
    auto* task = connector ? dynamic_cast<CGanttTaskDo*>(connector->shape()) : nullptr;
    return task && task->GetShapeManager() ? task : nullptr;
}
} // namespace

CGanttTaskDo* CGanttLinkDo::GetStartTask() const noexcept {
    return task_on(m_record, true);
}

CGanttTaskDo* CGanttLinkDo::GetEndTask() const noexcept {
    return task_on(m_record, false);
}

void CGanttLinkDo::take_ends_from_record() {
    for (const bool start : {true, false}) {
        const std::uint32_t bit = start ? Link_info_pair::flag_start_shown : Link_info_pair::flag_end_shown;
        Link_connector* connector = start ? m_record->start_connector : m_record->end_connector;
        Link_info_pair::Recorded& recorded = start ? m_record->start_side : m_record->end_side;
        if (m_record->flags & bit) {
            auto* task = connector ? dynamic_cast<CGanttTaskDo*>(connector->shape()) : nullptr;
            if (task && task->GetShapeManager())
                recorded = Link_info_pair::Recorded{task->data().start, task->data().end,
                                                    task->data().start_location, task->data().end_location};
            else
                m_record->flags &= ~bit; // placed from what the record keeps from now on
        }
        Side& side = start ? m_from_side : m_to_side;
        side.start = recorded.start_date;
        side.end = recorded.end_date;
        side.start_location = recorded.start_location;
        side.end_location = recorded.end_location;
        side.index = start ? m_record->get_start_index_pos() : m_record->get_end_index_pos();
    }
}

long CGanttLinkDo::dragged_end() const noexcept {
    if (!m_record)
        return m_adapter->tracked();
    if (!m_tracking)
        return 0;
    if (m_record->flags & Link_info_pair::flag_start_dragged)
        return CTimeGanttLinkAdapter::start_handle;
    if (m_record->flags & Link_info_pair::flag_end_dragged)
        return CTimeGanttLinkAdapter::end_handle;
    return 0;
}

double CGanttLinkDo::GetStartRowPos() const {
    CGanttTaskDo* from = GetStartTask();
    if (!from)
        return 0.0;
    const long ps = from->GetRowPos(), xs = from->GetRowExtent();
    CGanttTaskDo* to = GetEndTask();
    if (GetDrawerKind() == centred_drawer_kind) {
        if (m_kind != start_start_at_rows) {
            const long middle = ps + xs / 2; // halves truncated, as the rows are laid
            return static_cast<double>(middle);
        }
        return static_cast<double>(to && ps < to->GetRowPos() ? ps + xs : ps);
    }
    if (!to)
        return static_cast<double>(ps);
    return static_cast<double>(ps <= to->GetRowPos() ? ps + xs : ps);
}

double CGanttLinkDo::GetEndRowPos() const {
    CGanttTaskDo* to = GetEndTask();
    if (!to)
        return 0.0;
    const long pe = to->GetRowPos(), xe = to->GetRowExtent();
    CGanttTaskDo* from = GetStartTask();
    if (GetDrawerKind() == centred_drawer_kind) {
        if (m_kind != start_start_at_rows) {
            const long middle = pe + xe / 2;
            return static_cast<double>(middle);
        }
        return static_cast<double>(from && from->GetRowPos() >= pe ? pe + xe : pe);
    }
    if (!from)
        return static_cast<double>(pe);
    return static_cast<double>(from->GetRowPos() >= pe ? pe + xe : pe);
}

namespace {
// The location of a bar's end: its start the lower of its two, its finish the higher, as the route
// stands on them.
double location_of(const CGanttLinkDo::Side& side, bool at_start) noexcept {
    return at_start ? std::min(side.start_location, side.end_location)
                    : std::max(side.start_location, side.end_location);
}
} // namespace

double CGanttLinkDo::GetStartLoc() const noexcept {
    return location_of(m_from_side, leaves_start(m_kind));
}

double CGanttLinkDo::GetEndLoc() const noexcept {
    return location_of(m_to_side, enters_start(m_kind));
}

void CGanttLinkDo::GetLocationValues(variant& start, variant& end) const {
    start = variant(vq_number(GetStartLoc(), 2));
    end = variant(vq_number(GetEndLoc(), 2));
}

void CGanttLinkDo::FillRoutePolygon(std::vector<POINT>& points) const {
    const Ends& e = route_ends();
    points.assign({e.a, e.a, e.b, e.b});
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    const LONG h = static_cast<LONG>(m ? m->convHimetric2DP(125.0) : ::convHimetric2DP(125L));
    const bool along_x = !m || !m->axis().across;
    (along_x ? points[1].x : points[1].y) -= h;
    (along_x ? points[2].x : points[2].y) += h;
}

void CGanttLinkDo::set_route(std::vector<POINT> points) {
    m_route = std::move(points);
    if (m_route.empty()) {
        SetRect(RECT{0, 0, 0, 0});
        return;
    }
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const POINT& q : m_route) {
        r.left = std::min(r.left, q.x);
        r.top = std::min(r.top, q.y);
        r.right = std::max(r.right, q.x + 1);
        r.bottom = std::max(r.bottom, q.y + 1);
    }
    SetRect(r);
}

void CGanttLinkDo::Draw(HDC dc, long, CDrawArea*) {
    if (m_route.size() < 2)
        return;
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    const COLORREF colour = m ? m->settings().link_colour : Gantt_settings{}.link_colour;
    gdi.SetPen(dc, PS_SOLID, 1, colour);
    ::Polyline(dc, m_route.data(), static_cast<int>(m_route.size()));
    // The arrow head at the successor, pointing the way the last leg runs.
    const POINT tip = m_route.back(), from = m_route[m_route.size() - 2];
    const int dx = tip.x > from.x ? -1 : tip.x < from.x ? 1 : 0;
    const int dy = tip.y > from.y ? -1 : tip.y < from.y ? 1 : 0;
    const POINT head[3] = {tip, POINT{tip.x + dx * 4 - dy * 3, tip.y + dy * 4 - dx * 3},
                           POINT{tip.x + dx * 4 + dy * 3, tip.y + dy * 4 + dx * 3}};
    gdi.SetBrush(dc, colour);
    ::Polygon(dc, head, 3);
}

void CGanttLinkDo::DrawHandles(HDC dc) const {
    if (!m_selected || m_route.size() < 2)
        return;
    gdi.SetPen(dc, PS_SOLID, 1, RGB(0, 0, 0));
    gdi.SetBrush(dc, RGB(255, 255, 255));
    for (const int id : {CTimeGanttLinkAdapter::start_point, CTimeGanttLinkAdapter::end_point}) {
        const POINT p = m_adapter->GetPoint(id);
        ::Rectangle(dc, p.x - handle_size / 2, p.y - handle_size / 2, p.x + handle_size / 2 + 1,
                    p.y + handle_size / 2 + 1);
    }
}

long CGanttLinkDo::handle_at(POINT point) const noexcept {
    if (!m_selected || m_route.size() < 2)
        return 0;
    const auto near = [&](POINT p) {
        return std::abs(point.x - p.x) <= handle_size / 2 + 1 &&
               std::abs(point.y - p.y) <= handle_size / 2 + 1;
    };
    // The end first: it is the one a planner moves most.
    if (near(m_adapter->GetPoint(CTimeGanttLinkAdapter::end_point)))
        return CTimeGanttLinkAdapter::end_handle;
    if (near(m_adapter->GetPoint(CTimeGanttLinkAdapter::start_point)))
        return CTimeGanttLinkAdapter::start_handle;
    return 0;
}

void CGanttLinkDo::tell_manager() {
    if (auto* m = dynamic_cast<CGanttDrawManager*>(GetShapeManager()))
        m->link_moved();
}

std::vector<POINT> CGanttLinkDo::get_link_drag_points() const {
    const Ends& e = route_ends();
    return {e.a, e.c, e.b};
}

Graphics_pen CGanttLinkDo::get_link_drag_pen() const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return Graphics_pen{m ? m->settings().link_colour : Gantt_settings{}.link_colour, 1, PS_SOLID};
}

void CGanttLinkDo::ReadData() {
    InvalidateRoute();
}

void CGanttLinkDo::RecalcRoute(const CDrawArea*) {
    m_route_valid = true; // also without a record or a manager to route it: the last points stand
    if (!m_record) {
        m_hidden = true;
        return;
    }
    auto* m = dynamic_cast<CGanttDrawManager*>(GetShapeManager());
    if (m)
        m->attach_link_ends(*this); // each end on its task's connector while the chart shows the task
    take_ends_from_record();
    m_route_valid = true;
    if (m)
        m->route_link(*this);
}

void CGanttLinkDo::ensure_route() const {
    // The route is a cache of what the bars say; working it out changes nothing a caller sees.
    if (!m_route_valid)
        const_cast<CGanttLinkDo*>(this)->RecalcRoute(nullptr);
}

RECT CGanttLinkDo::GetRect(const CDrawArea* pArea, long nFlag) const {
    ensure_route();
    // An end placed from its task's data that has come into the rows in view is placed again.
    const auto across_of = [&](POINT p) { return axis_across() ? p.x : p.y; };
    for (const auto& [flag, end] : {std::pair{start_from_data, &Ends::a}, std::pair{end_from_data, &Ends::b}})
        if ((m_route_flags & flag) && !m_hidden && m_band.holds(across_of(m_ends.*end))) {
            const_cast<CGanttLinkDo*>(this)->InvalidateRoute();
            ensure_route();
        }
    return CEntityDrawObject::GetRect(pArea, nFlag);
}

bool CGanttLinkDo::axis_across() const noexcept {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return m && m->axis().across;
}

bool CGanttLinkDo::CanBeDrawn(const CDrawArea* pArea) const {
    ensure_route();
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    const bool shown = !m_hidden && (!m || m->settings().links);
    return (shown || m_tracking || m_adapter->tracked() != 0) && CEntityDrawObject::CanBeDrawn(pArea);
}

void CGanttLinkDo::SetVisibilityFlag(bool bVisible) {
    CEntityDrawObject::SetVisibilityFlag(bVisible);
    SetShapeFlags(shape_flags::hidden, true);
}

bool CGanttLinkDo::OnEvent(long nCode, long a, long b) {
    switch (nCode) {
    case gantt_event::link_follow:
    case shape_event::view_moved: {
        // The place it leaves is taken before the route is worked out again, so both are drawn.
        CShapeUpdateInfo update(this, true, true);
        InvalidateRoute();
        update.Update(false);
        InvalidateRoute();
        return true;
    }
    case placed_event:
        m_tracking = true;
        m_tool_placed = true;
        return true;
    case read_data_event:
    case gantt_event::wake: // a link binds no values of its own: woken, it reads its data again
        ReadData();
        return true;
    case gantt_event::sleep: {
        // Its place is drawn again without it; a line of the sheet's keeper leaves the chart's links.
        CShapeUpdateInfo update(this, true, true);
        update.Update(false);
        if (auto* chart = dynamic_cast<CGanttDrawManager*>(GetShapeManager()))
            chart->link_slept(*this);
        return true;
    }
    case gantt_event::link_pair:
        if (m_record && m_record->link == this)
            m_record->link = nullptr;
        m_record = gantt_event::record_of<Link_info_pair>(a);
        if (m_record)
            m_record->link = this;
        InvalidateRoute();
        return true;
    case gantt_event::link_connector:
        if (m_record) {
            if (auto* connector = gantt_event::record_of<Link_connector>(a)) {
                const bool start = (b & 1) != 0;
                // A side attached elsewhere leaves that connector first, so no list names it twice.
                if (Link_connector* had = start ? m_record->start_connector : m_record->end_connector)
                    DetachFromConnector(*had);
                connector->append(m_record);
                if (start) {
                    m_record->start_connector = connector;
                    m_record->flags |= Link_info_pair::flag_start_shown;
                    m_record->set_start_collapsed(false);
                } else {
                    m_record->end_connector = connector;
                    m_record->flags |= Link_info_pair::flag_end_shown;
                    m_record->set_end_collapsed(false);
                }
            } else {
                if ((b & 1) && m_record->start_connector)
                    DetachFromConnector(*m_record->start_connector);
                if ((b & 2) && m_record->end_connector)
                    DetachFromConnector(*m_record->end_connector);
            }
        }
        InvalidateRoute();
        CEntityDrawObject::OnEvent(nCode, a, b);
        return true;
    default:
        break;
    }
    return CEntityDrawObject::OnEvent(nCode, a, b);
}

bool CGanttLinkDo::OnBeginTracking(long nKind, CDrawArea* pArea) {
    CEntityDrawObject::OnBeginTracking(nKind, pArea);
    m_tracking = true;
    const bool end = nKind == CTimeGanttLinkAdapter::end_handle;
    if (!m_record || (nKind != CTimeGanttLinkAdapter::start_handle && !end))
        return false;
    const bool placed = std::exchange(m_tool_placed, false);
    // The end's place as the route stands, taken before the end leaves its task.
    const Ends before = route_ends();
    if (Link_connector* connector = end ? m_record->end_connector : m_record->start_connector) {
        DetachFromConnector(*connector);
        InvalidateRoute();
    }
    m_record->flags |= end ? Link_info_pair::flag_end_dragged : Link_info_pair::flag_start_dragged;
    if (placed) // the tool that made the link put the end where the drag begins
        m_adapter->begin_tracking_where_placed(nKind);
    else if (end)
        m_adapter->set_initial_tracking_position_for_link_end(before.b);
    else
        m_adapter->set_initial_tracking_position_for_link_start(before.a);
    InvalidateRoute();
    return true;
}

bool CGanttLinkDo::Track(long dx, long dy, long nHitCode, CDrawArea*) {
    if (!m_adapter->tracked() || nHitCode != m_adapter->tracked())
        return false;
    m_adapter->MoveOnDistance(nHitCode, dx, dy);
    InvalidateRoute();
    tell_manager();
    return true;
}

bool CGanttLinkDo::OnEndTracking(long nKind, CDrawArea* pArea) {
    if (m_record)
        m_record->flags &= ~(Link_info_pair::flag_start_dragged | Link_info_pair::flag_end_dragged);
    m_tracking = false;
    const bool dragged = m_adapter->tracked() != 0;
    if (dragged) {
        m_adapter->end_tracking();
        InvalidateRoute(); // the ends go back onto their bars
        tell_manager();
    }
    CEntityDrawObject::OnEndTracking(nKind, pArea);
    return dragged;
}

const char* CGanttLinkDo::kind_name(Kind kind) noexcept {
    return kind == start_start_at_rows ? "5" : gantt_link_type::kind_of(kind);
}

CGanttLinkDo::Kind CGanttLinkDo::kind_with(Kind kind, bool start_moved, bool at_start) noexcept {
    const bool from_start = start_moved ? at_start : leaves_start(kind);
    const bool to_start = start_moved ? enters_start(kind) : at_start;
    return from_start ? (to_start ? start_start : start_finish) : (to_start ? finish_start : finish_finish);
}

std::string CGanttLinkDo::type_target() const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    return m ? m->link_type_target() : std::string("self.Kind");
}

bool CGanttLinkDo::getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) {
    const auto item = [&](std::uint32_t handle) {
        qItem* i = handle ? qItem::from_handle(handle) : nullptr;
        out = i && !i->is_deleted() ? variant(i) : variant();
        return true;
    };
    switch (nId) {
    case gantt_property::link_start_item:
        return item(m_nFrom);
    case gantt_property::link_end_item:
        return item(m_nTo);
    case gantt_property::link_shape:
        out = variant(1L);
        return true;
    case gantt_property::link_tracked:
        out = variant(static_cast<long>(m_tracking));
        return true;
    case gantt_property::link_start_moved:
        out = variant(static_cast<long>(m_adapter->tracked() == CTimeGanttLinkAdapter::start_handle));
        return true;
    case gantt_property::link_type:
        out = variant(static_cast<long>(m_kind));
        return true;
    case gantt_property::link_type_target:
        out = variant(type_target().c_str());
        return true;
    default:
        return CEntityDrawObject::getProperty(nId, out, pPoint, pArea);
    }
}

std::string CGanttLinkDo::GetTip() const {
    qItem* link = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    const std::string expression = Vorel_resources::instance().GetLinkTipExpr();
    if (expression.empty() || !link || link->is_deleted())
        return {};
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(
            expression, kernel::script::Value::from_object(kernel::binding::item_object(link)));
        return kernel::binding::to_variant(v).ToString().str();
    } catch (const basic_exeption&) {
        return {}; // a tip that cannot be worked out is no tip
    }
}

long CGanttLinkDo::HitTest(int x, int y, long, long nPrecision, HitTestInfo* pInfo, CDrawArea*) {
    const LONG slack = static_cast<LONG>(std::clamp<long>(nPrecision, 2, 64));
    for (std::size_t i = 1; i < m_route.size(); ++i) {
        const POINT a = m_route[i - 1], b = m_route[i];
        const RECT seg{std::min(a.x, b.x) - slack, std::min(a.y, b.y) - slack, std::max(a.x, b.x) + slack + 1,
                       std::max(a.y, b.y) + slack + 1};
        if (::PtInRect(&seg, POINT{x, y})) {
            if (pInfo) {
                pInfo->shape = this;
                pInfo->code = 1;
            }
            return 1;
        }
    }
    return 0;
}
