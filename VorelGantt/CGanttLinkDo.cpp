#include "VorelGantt/CGanttLinkDo.h"

#include "VorelGantt/CGanttDrawManager.h"

#include "figura/gdi_objects.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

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

std::vector<POINT> CGanttLinkDo::route(Kind kind, const RECT& from_, const RECT& to_, bool across) {
    const RECT from = turned(from_, across), to = turned(to_, across);
    const bool leaves_finish = kind == finish_start || kind == finish_finish;
    const bool enters_start = kind == finish_start || kind == start_start;
    const POINT a{leaves_finish ? from.right : from.left, from.top + (from.bottom - from.top) / 2};
    const POINT b{enters_start ? to.left : to.right, to.top + (to.bottom - to.top) / 2};
    const LONG out_a = leaves_finish ? a.x + route_step : a.x - route_step;
    const LONG in_b = enters_start ? b.x - route_step : b.x + route_step;
    std::vector<POINT> p{a};
    if (kind == start_start) {
        const LONG x = std::min(a.x, b.x) - route_step;
        p.insert(p.end(), {POINT{x, a.y}, POINT{x, b.y}});
    } else if (kind == finish_finish) {
        const LONG x = std::max(a.x, b.x) + route_step;
        p.insert(p.end(), {POINT{x, a.y}, POINT{x, b.y}});
    } else if ((kind == finish_start && out_a <= in_b) || (kind == start_finish && out_a >= in_b)) {
        // Room between the two ends: down (or up) at the middle of the gap.
        const LONG x =
            kind == finish_start ? std::max(out_a, (a.x + b.x) / 2) : std::min(out_a, (a.x + b.x) / 2);
        p.insert(p.end(), {POINT{x, a.y}, POINT{x, b.y}});
    } else {
        // The successor's end lies behind: out of the predecessor, along the gap between the rows,
        // and into the successor from its own side.
        const LONG gap = b.y >= a.y ? std::max(from.bottom, a.y) + (std::min(to.top, b.y) - from.bottom) / 2
                                    : std::min(from.top, a.y) - (from.top - std::max(to.bottom, b.y)) / 2;
        p.insert(p.end(), {POINT{out_a, a.y}, POINT{out_a, gap}, POINT{in_b, gap}, POINT{in_b, b.y}});
    }
    p.push_back(b);
    for (POINT& q : p)
        q = turned(q, across);
    return p;
}

void CGanttLinkDo::set_ends(std::uint32_t nFrom, std::uint32_t nTo, Kind kind) noexcept {
    m_nFrom = nFrom;
    m_nTo = nTo;
    m_kind = kind;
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
