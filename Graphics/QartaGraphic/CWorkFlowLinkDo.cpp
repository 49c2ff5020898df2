#include "CWorkFlowLinkDo.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/gdi_objects.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr auto mode_changed = &sensor_calls<&CWorkFlowLinkDo::OnModeChanged>;
constexpr auto sizes_changed = &sensor_calls<&CWorkFlowLinkDo::OnSizesChanged>;
constexpr auto moved = &CEntityDrawObject::DefaultChangePosRoutine;

constexpr COLORREF link_colour = RGB(60, 60, 60);

// The distance from a point to a segment, squared.
double distance2(POINT p, POINT a, POINT b) {
    const double vx = b.x - a.x, vy = b.y - a.y;
    const double len2 = vx * vx + vy * vy;
    double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double dx = a.x + t * vx - p.x, dy = a.y + t * vy - p.y;
    return dx * dx + dy * dy;
}

POINT middle(POINT a, POINT b) {
    return POINT{a.x + (b.x - a.x) / 2, a.y + (b.y - a.y) / 2};
}

LONG L(long v) {
    return static_cast<LONG>(v);
}

RECT square(POINT p, int half) {
    return RECT{p.x - half, p.y - half, p.x + half + 1, p.y + half + 1};
}

} // namespace

iSensor_class& CWorkFlowLinkDo::link_sensor_class() {
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 9, 0, "CWorkFlowLinkDo",
                                 {{WL_SUPER_LINE, nullptr, 8, mode_changed},
                                  {WL_FIRST_SIZE, nullptr, 8, sizes_changed},
                                  {WL_SECOND_SIZE, nullptr, 8, sizes_changed},
                                  {WL_START_X, nullptr, 4, moved},
                                  {WL_START_Y, nullptr, 4, moved},
                                  {WL_END_X, nullptr, 4, moved},
                                  {WL_END_Y, nullptr, 4, moved},
                                  {WL_BENDS, nullptr, 4, moved},
                                  {WL_SAVE_BENDS, nullptr, 129, nullptr}});
    return sensors;
}

CWorkFlowLinkDo::CWorkFlowLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass != nullptr ? pSensorClass : &link_sensor_class(), data_layer, pManager) {
    sensor_set_sensor_class(GetSensorClass());
    SetTrackerKind(tracker_kind);
    m_points = {POINT{0, 0}, POINT{0, 0}};
}

CWorkFlowLinkDo::~CWorkFlowLinkDo() {
    link(nullptr, 0);
}

long CWorkFlowLinkDo::SensorNumber(long id) {
    return sensor_long(SensorGetValue(id));
}

void CWorkFlowLinkDo::ReadData() {
    bind_to_item(*this, m_server, GetDocumentItem(), GetTemplateKey());
    TakeLook();
    // Without the mode the link keeps the points it has.
    if (!SuperLine() || m_drag.active)
        return;
    std::vector<POINT> points;
    points.push_back(POINT{L(SensorNumber(WL_START_X)), L(SensorNumber(WL_START_Y))});
    const variant bends = SensorGetValue(WL_BENDS);
    if (!bends.IsEmpty())
        for (const POINT& p : ParseBends(bends.ToString().str()))
            points.push_back(p);
    points.push_back(POINT{L(SensorNumber(WL_END_X)), L(SensorNumber(WL_END_Y))});
    SetPoints(std::move(points));
}

void CWorkFlowLinkDo::SetPoints(std::vector<POINT> points) {
    m_points = std::move(points);
    if (m_points.size() < 2)
        m_points.resize(2, m_points.empty() ? POINT{0, 0} : m_points.front());
    UpdateBounds();
}

void CWorkFlowLinkDo::UpdateBounds() {
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const POINT& p : m_points) {
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    SetHimetricRect(r);
}

void CWorkFlowLinkDo::TakeLook() {
    m_superLine = SensorNumber(WL_SUPER_LINE) != 0;
    m_firstSize = SensorNumber(WL_FIRST_SIZE);
    m_secondSize = SensorNumber(WL_SECOND_SIZE);
}

void CWorkFlowLinkDo::OnSizesChanged() {
    TakeLook();
    RedrawShape();
}

void CWorkFlowLinkDo::OnModeChanged() {
    const RECT before = GetDrawRect();
    TakeLook();
    if (SuperLine())
        ReadData();
    RedrawShape(before);
}

std::vector<POINT> CWorkFlowLinkDo::LogicalPoints(const CDrawArea* pArea) const {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    std::vector<POINT> out;
    out.reserve(m_points.size());
    for (const POINT& p : m_points)
        out.push_back(POINT{L(convHimetric2DP(p.x, zoom)), L(convHimetric2DP(p.y, zoom))});
    return out;
}

void CWorkFlowLinkDo::Draw(HDC dc, long, CDrawArea* pArea) {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    POINT local[8];
    std::vector<POINT> many;
    POINT* points = local;
    const std::size_t count = m_points.size();
    if (count < 2)
        return;
    if (count > 8) {
        many.resize(count);
        points = many.data();
    }
    bool square = true;
    for (std::size_t i = 0; i < count; ++i) {
        points[i] = POINT{L(convHimetric2DP(m_points[i].x, zoom)), L(convHimetric2DP(m_points[i].y, zoom))};
        if (i > 0 && points[i].x != points[i - 1].x && points[i].y != points[i - 1].y)
            square = false;
    }
    const bool super_line = SuperLine();
    const int width = super_line ? static_cast<int>(std::max(1L, convHimetric2DP(m_firstSize, zoom))) : 1;
    // The program's shared pens and brushes: a diagram of thousands of links creates none.
    CGDIState state;
    if (square) {
        // Links mostly run across and down: their segments are bands of the line's width, filled.
        LOGBRUSH lb{BS_SOLID, link_colour, 0};
        HBRUSH brush = gdi.GetBrush(lb);
        const int before = (width - 1) / 2, after = width - before;
        for (std::size_t i = 1; i < count; ++i) {
            const POINT a = points[i - 1], b = points[i];
            const RECT band{std::min(a.x, b.x) - before, std::min(a.y, b.y) - before,
                            std::max(a.x, b.x) + after, std::max(a.y, b.y) + after};
            ::FillRect(dc, &band, brush);
        }
    } else {
        gdi.SetPen(dc, PS_SOLID, width, link_colour, &state);
        ::Polyline(dc, points, static_cast<int>(count));
    }
    if (!super_line)
        return;
    // The arrow at the end, as long as the second size, along the last segment.
    const POINT tip = points[count - 1], from = points[count - 2];
    const double dx = tip.x - from.x, dy = tip.y - from.y, len = std::hypot(dx, dy);
    if (len <= 0)
        return;
    const double arrow = static_cast<double>(std::max(4L, convHimetric2DP(m_secondSize, zoom)));
    const double ux = dx / len, uy = dy / len;
    if (square) {
        // Along an axis the head is a stack of bands, each a pixel deep and narrowing to the tip.
        LOGBRUSH lb{BS_SOLID, link_colour, 0};
        HBRUSH brush = gdi.GetBrush(lb);
        const int depth = static_cast<int>(arrow);
        for (int k = 0; k < depth; ++k) {
            const LONG half = static_cast<LONG>(k * 0.4);
            const LONG x = tip.x - static_cast<LONG>(ux) * k, y = tip.y - static_cast<LONG>(uy) * k;
            const RECT band =
                ux != 0 ? RECT{x, y - half, x + 1, y + half + 1} : RECT{x - half, y, x + half + 1, y + 1};
            ::FillRect(dc, &band, brush);
        }
        return;
    }
    const POINT head[3] = {
        tip,
        POINT{L(std::lround(tip.x - arrow * ux + arrow * 0.4 * uy)),
              L(std::lround(tip.y - arrow * uy - arrow * 0.4 * ux))},
        POINT{L(std::lround(tip.x - arrow * ux - arrow * 0.4 * uy)),
              L(std::lround(tip.y - arrow * uy + arrow * 0.4 * ux))},
    };
    gdi.SetPen(dc, PS_SOLID, 1, link_colour, &state);
    gdi.SetBrush(dc, link_colour, 0, 3, &state);
    ::Polygon(dc, head, 3);
}

RECT CWorkFlowLinkDo::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    // The arrow and the handles stand out of the points' box.
    ::InflateRect(&r, 10, 10);
    return r;
}

bool CWorkFlowLinkDo::CanBeTracked(const CDrawArea* pArea) const {
    return pArea == nullptr || pArea->GetSelectionCount() < 2;
}

long CWorkFlowLinkDo::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo,
                              CDrawArea* pArea) {
    const POINT p{x, y};
    const std::vector<POINT> points = LogicalPoints(pArea);
    const bool handles = nKind == 0 || (nKind & shape_hit::kind_handles) != 0;
    const bool selected = pArea != nullptr && pArea->IsSelected(this);
    long code = shape_hit::none;
    if (handles && selected && CanBeTracked(pArea)) {
        const int half = CShape::handle_size / 2 + static_cast<int>(std::max(0L, nPrecision));
        for (std::size_t i = 1; i + 1 < points.size() && code == shape_hit::none; ++i) {
            const RECT box = square(points[i], half);
            if (::PtInRect(&box, p))
                code = first_bend_code + static_cast<long>(i) - 1;
        }
        for (std::size_t i = 0; i + 1 < points.size() && code == shape_hit::none; ++i) {
            const RECT box = square(middle(points[i], points[i + 1]), half);
            if (::PtInRect(&box, p) && static_cast<long>(i) < max_codes)
                code = first_middle_code + static_cast<long>(i);
        }
    }
    const bool bodies = nKind == 0 || (nKind & shape_hit::kind_any_body) != 0 ||
                        ((nKind & shape_hit::kind_selected_body) != 0 && selected);
    if (code == shape_hit::none && bodies) {
        const double slack = 3.0 + static_cast<double>(std::max(0L, nPrecision));
        for (std::size_t i = 0; i + 1 < points.size() && code == shape_hit::none; ++i)
            if (distance2(p, points[i], points[i + 1]) <= slack * slack)
                code = shape_hit::body;
    }
    if (code != shape_hit::none && pInfo != nullptr) {
        pInfo->shape = this;
        pInfo->code = code;
        pInfo->cursor = code >= shape_hit::top ? 32646 : 0;
    }
    return code;
}

void CWorkFlowLinkDo::DrawTracker(HDC dc, long, CDrawArea* pArea) {
    const std::vector<POINT> points = LogicalPoints(pArea);
    const int half = CShape::handle_size / 2;
    for (std::size_t i = 1; i + 1 < points.size(); ++i)
        win32::fill_solid(dc, square(points[i], half), RGB(0, 0, 0));
    const win32::Pen pen{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
    const win32::Brush white{::CreateSolidBrush(RGB(255, 255, 255))};
    const win32::Saved_dc saved(dc);
    ::SelectObject(dc, pen.get());
    ::SelectObject(dc, white.get());
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const RECT box = square(middle(points[i], points[i + 1]), half);
        ::Ellipse(dc, box.left, box.top, box.right, box.bottom);
    }
}

bool CWorkFlowLinkDo::OnBeginTracking(long, CDrawArea*) {
    m_start = m_points;
    m_moving = -1;
    m_drag.begin();
    return true;
}

bool CWorkFlowLinkDo::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    if (!m_drag.active)
        OnBeginTracking(0, pArea);
    const int bends = static_cast<int>(m_start.size()) - 2;
    if (m_moving < 0) {
        if (nHitCode >= first_bend_code && nHitCode < first_bend_code + bends) {
            m_moving = static_cast<int>(nHitCode - first_bend_code) + 1;
        } else if (nHitCode >= first_middle_code && nHitCode < first_middle_code + bends + 1) {
            // A new bend in the segment's middle, which the drag then moves.
            const int segment = static_cast<int>(nHitCode - first_middle_code);
            m_start.insert(m_start.begin() + segment + 1,
                           middle(m_start[static_cast<std::size_t>(segment)],
                                  m_start[static_cast<std::size_t>(segment) + 1]));
            m_moving = segment + 1;
        } else {
            // The body: the ends belong to the boxes, so the link stays.
            return false;
        }
    }
    m_drag.add(dx, dy, nHitCode);
    const POINT way = m_drag.himetric(pArea);
    std::vector<POINT> points = m_start;
    POINT& bend = points[static_cast<std::size_t>(m_moving)];
    bend.x += way.x;
    bend.y += way.y;
    const RECT before = GetDrawRect(pArea);
    SetPoints(std::move(points));
    RedrawShape(before);
    return true;
}

bool CWorkFlowLinkDo::OnEndTracking(long, CDrawArea*) {
    const bool moved_bend = m_drag.active && m_moving > 0 && m_drag.moved();
    m_drag = Drag_gesture{};
    if (moved_bend) {
        const RECT before = GetDrawRect();
        RemoveRedundantPoint(m_moving);
        SaveBends();
        RedrawShape(before);
    }
    m_moving = -1;
    return true;
}

bool CWorkFlowLinkDo::RemoveRedundantPoint(int i) {
    if (i <= 0 || i >= GetPointNo() - 1)
        return false;
    const POINT P = m_points[static_cast<std::size_t>(i) - 1], C = m_points[static_cast<std::size_t>(i)],
                N = m_points[static_cast<std::size_t>(i) + 1];
    const auto near = [](POINT a, POINT b) {
        return std::labs(a.x - b.x) < 200 && std::labs(a.y - b.y) < 200;
    };
    const auto between = [](long v, long a, long b) { return (v > a && v < b) || (v > b && v < a); };
    double ratio = 2.0;
    if (std::labs(N.x - P.x) < 40 && (std::labs(C.x - P.x) < 40 || std::labs(C.x - N.x) < 40) &&
        between(C.y, P.y, N.y)) {
        ratio = 1.0;
    } else if (std::labs(N.y - P.y) < 40 && (std::labs(C.y - P.y) < 40 || std::labs(C.y - N.y) < 40) &&
               between(C.x, P.x, N.x)) {
        ratio = 1.0;
    } else if (N.x != P.x && C.x != P.x && N.y != P.y && C.y != P.y) {
        // No division by zero: every difference was checked above.
        ratio =
            (static_cast<double>(N.x - P.x) / (C.x - P.x)) / (static_cast<double>(N.y - P.y) / (C.y - P.y));
    }
    const bool redundant =
        near(C, P) || near(C, N) || (P.x != N.x && P.y != N.y && ratio > 0.8 && ratio < 1.2);
    if (!redundant)
        return false;
    std::vector<POINT> points = m_points;
    points.erase(points.begin() + i);
    SetPoints(std::move(points));
    return true;
}

std::string CWorkFlowLinkDo::FormatBends(const std::vector<POINT>& points) {
    std::string text;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        if (!text.empty())
            text += ';';
        text += std::to_string(points[i].x) + ' ' + std::to_string(points[i].y);
    }
    return text;
}

std::vector<POINT> CWorkFlowLinkDo::ParseBends(const std::string& text) {
    std::vector<POINT> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(';', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        long x = 0, y = 0;
        char rest = 0;
        if (std::sscanf(pair.c_str(), " %ld %ld %c", &x, &y, &rest) == 2)
            out.push_back(POINT{L(x), L(y)});
        at = end + 1;
    }
    return out;
}

bool CWorkFlowLinkDo::SaveBends() {
    return run_item_script(m_server.GetServerItem(), SensorGetExpression(WL_SAVE_BENDS),
                           {{"g_sLinkBends", variant(vq_string(FormatBends(m_points).c_str()))}});
}
