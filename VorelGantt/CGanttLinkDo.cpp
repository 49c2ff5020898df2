#include "VorelGantt/CGanttLinkDo.h"

#include "VorelGantt/CGanttDrawManager.h"
#include "VorelGantt/CGanttTaskDo.h"
#include "VorelGantt/CXBreaksNew.h"
#include "VorelGantt/gantt_axis.h"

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
#include <span>

namespace {

// The route is worked out along x (time) and y (rows); a transposed column swaps them.
POINT turned(POINT p, bool across) noexcept {
    return across ? POINT{p.y, p.x} : p;
}
RECT turned(const RECT& r, bool across) noexcept {
    return across ? RECT{r.top, r.left, r.bottom, r.right} : r;
}

} // namespace

CGanttLinkDo::CGanttLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass, 20, pManager) {
    set_shape_kind(static_cast<short>(object_kind));
    SetZOrder(2000);
}

CGanttLinkDo::~CGanttLinkDo() = default;

CGanttLinkDo::Kind CGanttLinkDo::kind_of(std::string_view text) noexcept {
    if (text.size() != 2)
        return finish_start;
    const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
    if (a == 'S' && b == 'S')
        return start_start;
    if (a == 'F' && b == 'F')
        return finish_finish;
    if (a == 'S' && b == 'F')
        return start_finish;
    return finish_start;
}

CGanttLinkDo::Ends CGanttLinkDo::ends(Kind kind, const RECT& from_, bool from_milestone, const RECT& to_,
                                      bool to_milestone, bool across) noexcept {
    const RECT from = turned(from_, across), to = turned(to_, across);
    // The leading edge's middle, or the trailing edge's (halves truncated from the far side).
    const auto on_edge = [](const RECT& r, bool leading) {
        return leading ? POINT{r.left, r.top + (r.bottom - r.top) / 2}
                       : POINT{r.right, r.bottom - (r.bottom - r.top) / 2};
    };
    Ends e{on_edge(from, leaves_start(kind)), on_edge(to, enters_start(kind)), {}};
    const LONG ts = from_milestone ? 0 : from.bottom - from.top;
    const LONG te = to_milestone ? 0 : to.bottom - to.top;
    if (e.b.y - e.a.y > 1) {
        e.a.y += ts / 2;
        e.b.y -= te / 2;
    } else if (e.b.y - e.a.y < -1) {
        e.a.y -= ts / 2;
        e.b.y += te / 2;
    } else
        e.b.y = e.a.y;
    e.c = e.a;
    e.a = turned(e.a, across);
    e.b = turned(e.b, across);
    e.c = turned(e.c, across);
    return e;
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

void CGanttLinkDo::set_ends(std::uint32_t nFrom, std::uint32_t nTo, Kind kind) noexcept {
    m_nFrom = nFrom;
    m_nTo = nTo;
    m_kind = kind;
}

void CGanttLinkDo::set_lag(std::int32_t minutes, long mode) noexcept {
    m_lag = minutes;
    m_mode = mode;
}

void CGanttLinkDo::place(const CGanttTaskDo& from, const CGanttTaskDo& to, const vorel_gantt::Time_axis& axis,
                         const CCalendarCalculator* calendar) {
    m_ends = ends(m_kind, from.GetRect(), from.IsMilestone(), to.GetRect(), to.IsMilestone(), axis.across);
    if (m_lag != 0) {
        // The lagged date is worked out again only when the data or what it depends on changed.
        const Lag_memo key{kernel::current_change_stamp(),
                           from.data().start,
                           from.data().end,
                           to.data().start,
                           to.data().end,
                           m_lag,
                           m_mode,
                           m_kind,
                           calendar,
                           {}};
        if (!m_memo || !m_memo->same_inputs(key)) {
            m_memo = key;
            m_memo->at = lag_date(m_kind, key.from_start, key.from_end, key.to_start, key.to_end, m_lag,
                                  calendar, m_mode);
        }
        const vq_date at = m_memo->at;
        if (!at.IsNull()) {
            const LONG t = axis.at(at);
            (axis.across ? m_ends.c.y : m_ends.c.x) = t;
        }
    }
    set_route(route(m_ends, leaves_start(m_kind), axis.across));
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

std::string CGanttLinkDo::GetTip() const {
    const auto* m = dynamic_cast<const CGanttDrawManager*>(GetShapeManager());
    qItem* link = m_nItem ? qItem::from_handle(m_nItem) : nullptr;
    if (!m || m->link_tip().empty() || !link || link->is_deleted())
        return {};
    try {
        Qarta_vm_commander vm;
        const kernel::script::Value v = vm.evaluate_ui(
            m->link_tip(), kernel::script::Value::from_object(kernel::binding::item_object(link)));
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
