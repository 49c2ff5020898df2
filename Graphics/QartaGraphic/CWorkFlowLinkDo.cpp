#include "CWorkFlowLinkDo.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/gdi_objects.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

constexpr auto mode_changed = &sensor_calls<&CWorkFlowLinkDo::OnModeChanged>;
constexpr auto sizes_changed = &sensor_calls<&CWorkFlowLinkDo::OnSizesChanged>;
constexpr auto moved = &CEntityDrawObject::DefaultChangePosRoutine;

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
    // The end values are bound by id like the sensors: a change of a box moves the link's end.
    static iSensor_class sensors(&CPolyLineShape::polyline_sensor_class(), 7, 6, "CWorkFlowLinkDo",
                                 {{WL_SUPER_LINE, nullptr, 8, mode_changed},
                                  {WL_FIRST_SIZE, nullptr, 8, sizes_changed},
                                  {WL_SECOND_SIZE, nullptr, 8, sizes_changed},
                                  {WL_START_X, nullptr, 4, moved},
                                  {WL_START_Y, nullptr, 4, moved},
                                  {WL_END_X, nullptr, 4, moved},
                                  {WL_END_Y, nullptr, 4, moved}});
    return sensors;
}

CWorkFlowLinkDo::CWorkFlowLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager)
    : CPolyLineShape(pSensorClass != nullptr ? pSensorClass : &link_sensor_class(), pManager, data_layer) {
    sensor_set_sensor_class(GetSensorClass());
    SetTrackerKind(tracker_kind);
    AddEndPoints();
    SetPointPlaces({POINT{0, 0}, POINT{0, 0}});
}

CWorkFlowLinkDo::~CWorkFlowLinkDo() = default;

long CWorkFlowLinkDo::SensorNumber(long id) {
    return to_long_or_zero(SensorGetValue(id));
}

void CWorkFlowLinkDo::SetModeFlags() {
    const bool on = SensorNumber(WL_SUPER_LINE) != 0;
    SetShapeFlags(shape_flags::plain_polyline, !on);
    SetShapeFlags(shape_flags::super_polyline, on);
}

void CWorkFlowLinkDo::ApplySizes() {
    if (SensorNumber(WL_SUPER_LINE) == 0)
        return;
    SetUserSize(first_user_size,
                SIZE{static_cast<LONG>(CSuperLineInfo::Scaling2Himetric(SensorNumber(WL_FIRST_SIZE))), 0});
    SetUserSize(second_user_size,
                SIZE{static_cast<LONG>(CSuperLineInfo::Scaling2Himetric(SensorNumber(WL_SECOND_SIZE))), 0});
    InvalidateCalc();
}

void CWorkFlowLinkDo::SetDocumentItem(CFitServer& server) {
    CPolyLineShape::SetDocumentItem(server);
    SetModeFlags();
    ApplySizes();
    RedrawShape();
}

void CWorkFlowLinkDo::ReadData() {
    BindItem();
    // Without the mode the link keeps the points it has; a drag keeps the ones it shows.
    if (SensorNumber(WL_SUPER_LINE) == 0 || m_drag.active)
        return;
    SetDataLayerPoint(start_point_id, POINT{L(SensorNumber(WL_START_X)), L(SensorNumber(WL_START_Y))});
    SetDataLayerPoint(end_point_id, POINT{L(SensorNumber(WL_END_X)), L(SensorNumber(WL_END_Y))});
    CPolyLineShape::ReadData();
}

void CWorkFlowLinkDo::OnSizesChanged() {
    ApplySizes();
    RedrawShape();
}

void CWorkFlowLinkDo::OnModeChanged() {
    const RECT before = GetDrawRect();
    SetModeFlags();
    if (!IsSuperLineActive()) {
        RedrawShape(before);
        return;
    }
    ApplySizes();
    ReadData();
    RedrawShape(before);
}

void CWorkFlowLinkDo::Draw(HDC dc, long, CDrawArea* pArea) {
    const win32::Saved_dc saved(dc);
    CGDIState state;
    gdi.SetPen(dc, GetLOGPEN(0), &state);
    bool allocated = false;
    const std::vector<POINT> points = CreateLogPointsArray(pArea, allocated);
    const int count = static_cast<int>(points.size());
    if (IsSuperLineActive()) {
        if (count < 2)
            return;
        CSuperLineInfo& info = GetSuperLineInfo();
        info.SetColor(GetLOGPEN(0).lopnColor);
        const long ends = (info.IsSuperLineActiveBegin() ? 3 : 1) | (info.IsSuperLineActiveEnd() ? 4 : 0);
        info.DrawPolyLineLP(dc, points.data(), count, GetUserSizePix(second_user_size, pArea),
                            GetUserSizePix(first_user_size, pArea), GetUserSizePix(second_user_size, pArea),
                            IsPolyLineClose() ? 0 : 1, ends, 0);
    } else if (count > 0) {
        ::MoveToEx(dc, points[0].x, points[0].y, nullptr);
        for (const POINT& p : points)
            ::LineTo(dc, p.x, p.y);
    }
    if (IsPolyLineClose() && count > 0)
        ::Polygon(dc, points.data(), count);
}

RECT CWorkFlowLinkDo::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = CPolyLineShape::GetDrawRect(pArea);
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
    bool allocated = false;
    const std::vector<POINT> points = CreateLogPointsArray(pArea, allocated);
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
    bool allocated = false;
    const std::vector<POINT> points = CreateLogPointsArray(pArea, allocated);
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
    m_start = GetPointPlaces();
    m_moving = -1;
    m_new_bend = false;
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
            m_new_bend = true;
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
    SetPointPlaces(points);
    RedrawShape(before);
    return true;
}

bool CWorkFlowLinkDo::OnEndTracking(long, CDrawArea*) {
    const bool moved_bend = m_drag.active && m_moving > 0 && m_drag.moved();
    m_drag = Drag_gesture{};
    if (moved_bend) {
        const RECT before = GetDrawRect();
        const POINT place = GetPointPlaces()[static_cast<std::size_t>(m_moving)];
        // The items learn of the bend; what they hold is what the link shows from then on.
        if (m_new_bend)
            InsertPoint(m_moving - 1, place);
        else
            MovePoint(m_moving, place);
        ReadData();
        if (RemoveRedundantPoint(m_moving))
            ReadData();
        RedrawShape(before);
    }
    m_moving = -1;
    m_new_bend = false;
    return true;
}

bool CWorkFlowLinkDo::RemoveRedundantPoint(int i) {
    if (i <= 0 || i >= GetPointNo() - 1)
        return false;
    const POINT P = GetSensoredPoint(i - 1)->GetPoint(), C = GetSensoredPoint(i)->GetPoint(),
                N = GetSensoredPoint(i + 1)->GetPoint();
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
    // The point's item goes; a failing delete is not reported, and the point stays.
    if (CFitServer* server = GetSensoredPoint(i)->GetPointDataServer()) {
        variant ignored;
        try {
            server->Evaluate(ignored, "self.Delete", "", VM_EXECUTE);
        } catch (const basic_exeption&) {
            return false;
        }
    }
    return true;
}
