#include "figura/CPolyLineShape.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/item_binding.h"
#include "vqcore/vq_exception.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr auto moved = &CEntityDrawObject::DefaultChangePosRoutine;
constexpr COLORREF line_colour = RGB(60, 60, 60);

LONG L(long v) {
    return static_cast<LONG>(v);
}

} // namespace

CSensoredPoint::CSensoredPoint(POINT point, qItem* item) : m_point(point) {
    if (item != nullptr) {
        m_server = std::make_shared<CFitServer>();
        m_server->SetServerItem(item);
    }
}

iSensor_class& CPolyLineShape::polyline_sensor_class() {
    static iSensor_class sensors(&CEntityDrawObject::base_sensor_class(), 6, 0, "CPolyLineShape",
                                 {{PL_POINTS, nullptr, 8, moved},
                                  {PL_POINT_X, nullptr, 129, nullptr},
                                  {PL_POINT_Y, nullptr, 129, nullptr},
                                  {PL_NEW_POINT, nullptr, 129, nullptr},
                                  {PL_MOVE_POINT, nullptr, 129, nullptr},
                                  {PL_CLOSED, nullptr, 8, moved}});
    return sensors;
}

CPolyLineShape::CPolyLineShape(iSensor_class* pSensorClass, CShapeManager* pManager, long nDataLayer)
    : CEntityDrawObject(pSensorClass != nullptr ? pSensorClass : &polyline_sensor_class(), nDataLayer,
                        pManager) {
    sensor_set_sensor_class(GetSensorClass());
}

CPolyLineShape::~CPolyLineShape() {
    link(nullptr, 0);
}

void CPolyLineShape::SetDocumentItem(CFitServer& server) {
    link(&server, 0);
}

void CPolyLineShape::BindItem() {
    if (bind_to_item(*this, m_server, GetDocumentItem(), GetTemplateKey()))
        SetDocumentItem(m_server);
}

variant CPolyLineShape::EvaluateOn(CFitClient& on, const std::string& expression) {
    variant out;
    if (expression.empty())
        return out;
    try {
        on.Evaluate(out, expression, "", VM_EVALUATE);
    } catch (const basic_exeption&) {
        return variant();
    }
    return out;
}

void CPolyLineShape::ReadData() {
    BindItem();
    m_closed = to_long_or_zero(SensorGetValue(PL_CLOSED)) != 0;
    std::vector<CSensoredPoint> points;
    if (m_hasEnds)
        points.emplace_back(m_ends[0]);
    qItem* item = m_server.GetServerItem();
    const variant name = SensorGetValue(PL_POINTS);
    qCollection* bends =
        item != nullptr && !name.IsEmpty() ? item->get_collection(name.ToString().view()) : nullptr;
    const std::string x_expression = SensorGetExpression(PL_POINT_X);
    const std::string y_expression = SensorGetExpression(PL_POINT_Y);
    for (int i = 0; bends != nullptr && i < bends->GetElementsNo(); ++i) {
        qItem* bend = bends->GetAt(i);
        if (bend == nullptr || bend->is_deleted())
            continue;
        CSensoredPoint point(POINT{0, 0}, bend);
        CFitServer& server = *point.GetPointDataServer();
        point.SetPoint(POINT{L(to_long_or_zero(EvaluateOn(server, x_expression))),
                             L(to_long_or_zero(EvaluateOn(server, y_expression)))});
        points.push_back(std::move(point));
    }
    if (m_hasEnds)
        points.emplace_back(m_ends[1]);
    m_points = std::move(points);
    InvalidateCalc();
}

const CSensoredPoint* CPolyLineShape::GetSensoredPoint(int i) const noexcept {
    return i >= 0 && i < GetPointNo() ? &m_points[static_cast<std::size_t>(i)] : nullptr;
}

bool CPolyLineShape::RemoveRedundantPoint(int) {
    return false;
}

void CPolyLineShape::AddEndPoints() {
    m_hasEnds = true;
    m_ends[0] = m_ends[1] = POINT{0, 0};
}

void CPolyLineShape::SetDataLayerPoint(long id, POINT point) noexcept {
    if (id == start_point_id || id == end_point_id)
        m_ends[id == start_point_id ? 0 : 1] = point;
}

void CPolyLineShape::SetPointPlaces(const std::vector<POINT>& places) {
    std::vector<CSensoredPoint> points;
    points.reserve(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        // A place beside a point keeps that point's item; one more (a bend being made) has none yet.
        CSensoredPoint point =
            i < m_points.size() && places.size() == m_points.size() ? m_points[i] : CSensoredPoint();
        point.SetPoint(places[i]);
        points.push_back(std::move(point));
    }
    m_points = std::move(points);
    InvalidateCalc();
}

std::vector<POINT> CPolyLineShape::GetPointPlaces() const {
    std::vector<POINT> out;
    out.reserve(m_points.size());
    for (const CSensoredPoint& p : m_points)
        out.push_back(p.GetPoint());
    return out;
}

std::vector<POINT> CPolyLineShape::CreateLogPointsArray(const CDrawArea* pArea, bool& allocated) const {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    std::vector<POINT> out;
    out.reserve(m_points.size());
    for (const CSensoredPoint& p : m_points)
        out.push_back(
            POINT{L(convHimetric2DP(p.GetPoint().x, zoom)), L(convHimetric2DP(p.GetPoint().y, zoom))});
    allocated = true;
    return out;
}

LOGPEN CPolyLineShape::GetLOGPEN(int) const noexcept {
    return LOGPEN{PS_SOLID, POINT{1, 0}, line_colour};
}

SIZE CPolyLineShape::GetUserSize(long id) const {
    const auto found = m_userSizes.find(id);
    return found != m_userSizes.end() ? found->second : SIZE{0, 0};
}

long CPolyLineShape::GetUserSizePix(long id, const CDrawArea* pArea) const {
    const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
    return std::lround(static_cast<double>(convHimetric2DP(GetUserSize(id).cx, zoom)) *
                       CSuperLineInfo::GetLineWidthFactor());
}

void CPolyLineShape::InvalidateCalc() {
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const CSensoredPoint& each : m_points) {
        const POINT p = each.GetPoint();
        r.left = std::min(r.left, p.x);
        r.top = std::min(r.top, p.y);
        r.right = std::max(r.right, p.x);
        r.bottom = std::max(r.bottom, p.y);
    }
    if (m_points.empty())
        r = RECT{0, 0, 0, 0};
    SetHimetricRect(r);
}

RECT CPolyLineShape::GetDrawRect(const CDrawArea* pArea) const {
    return GetRect(pArea);
}

bool CPolyLineShape::InsertPoint(int index, POINT point) {
    const std::string script = SensorGetExpression(PL_NEW_POINT);
    if (script.empty() || m_server.GetServerItem() == nullptr)
        return false;
    SetValue(variant(static_cast<long>(index)), "g_nPointIndex");
    SetValue(variant(static_cast<long>(point.x)), "g_nPointX");
    SetValue(variant(static_cast<long>(point.y)), "g_nPointY");
    variant ignored;
    try {
        Evaluate(ignored, script, "", VM_EXECUTE);
    } catch (const basic_exeption&) {
        return false;
    }
    return true;
}

bool CPolyLineShape::MovePoint(int i, POINT point) {
    const CSensoredPoint* moving = GetSensoredPoint(i);
    CFitServer* server = moving != nullptr ? moving->GetPointDataServer() : nullptr;
    const std::string script = SensorGetExpression(PL_MOVE_POINT);
    if (server == nullptr || script.empty())
        return false;
    SetValue(variant(static_cast<long>(point.x)), "g_nPointX");
    SetValue(variant(static_cast<long>(point.y)), "g_nPointY");
    variant ignored;
    try {
        server->Evaluate(ignored, script, "", VM_EXECUTE);
    } catch (const basic_exeption&) {
        return false;
    }
    return true;
}
