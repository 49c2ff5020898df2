#include "CRectFrameDo.h"

#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "figura/CSimpleRectTracker.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <cmath>

namespace {

iSensor_class& make_frame_class() {
    static iSensor_class sensors(
        &CEntityDrawObject::base_sensor_class(), 5, 0, "CRectFrameDo",
        {{CRectFrameDo::RF_X, nullptr, 4, &CEntityDrawObject::DefaultChangePosRoutine},
         {CRectFrameDo::RF_Y, nullptr, 4, &CEntityDrawObject::DefaultChangePosRoutine},
         {CRectFrameDo::RF_CX, nullptr, 4, &CEntityDrawObject::DefaultChangePosRoutine},
         {CRectFrameDo::RF_CY, nullptr, 4, &CEntityDrawObject::DefaultChangePosRoutine},
         {CRectFrameDo::RF_MOVE, nullptr, 129, nullptr}});
    return sensors;
}

// Made when the library is loaded; every frame, and every report object built on one, shows it.
CSimpleRectTracker frame_tracker(16);

} // namespace

iSensor_class& CRectFrameDo::frame_sensor_class() {
    return make_frame_class();
}

CRectFrameDo::CRectFrameDo(iSensor_class* pSensorClass, long nDataLayer, CShapeManager* pManager)
    : CEntityDrawObject(pSensorClass != nullptr ? pSensorClass : &frame_sensor_class(), nDataLayer,
                        pManager) {
    sensor_set_sensor_class(GetSensorClass());
    SetTemplateKey(template_key);
    SetOwnTracker(&frame_tracker);
}

CRectFrameDo::~CRectFrameDo() {
    link(nullptr, 0);
}

long CRectFrameDo::SensorLong(long id) {
    return to_long_or_zero(SensorGetValue(id));
}

void CRectFrameDo::ReadData() {
    qItem* item = GetDocumentItem();
    if (item == nullptr)
        return;
    if (bind_to_item(*this, m_server, item, GetTemplateKey()))
        OnBound(m_server);
    const long x = SensorLong(RF_X), y = SensorLong(RF_Y);
    const long cx = SensorLong(RF_CX), cy = SensorLong(RF_CY);
    SetHimetricRect(RECT{static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + cx),
                         static_cast<LONG>(y + cy)});
}

void CRectFrameDo::Draw(HDC dc, long, CDrawArea* pArea) {
    const RECT r = GetRect(pArea);
    ::MoveToEx(dc, r.left, r.bottom, nullptr);
    ::LineTo(dc, r.left, r.top);
    ::LineTo(dc, r.right, r.top);
    ::LineTo(dc, r.right, r.bottom);
    ::LineTo(dc, r.left, r.bottom);
}

RECT CRectFrameDo::GetDrawRect(const CDrawArea* pArea) const {
    RECT r = GetRect(pArea);
    ::InflateRect(&r, 20, 20);
    return r;
}

CRectFrameDo::Placement CRectFrameDo::PlaceByHit(const RECT& start, long dx, long dy,
                                                 long nHitCode) noexcept {
    const long left = std::min(start.left, start.right), right = std::max(start.left, start.right);
    const long top = std::min(start.top, start.bottom), bottom = std::max(start.top, start.bottom);
    Placement p{left, top, right - left, bottom - top, false};
    switch (nHitCode) {
    case 1:
    case 2:
        p.x = left + dx;
        p.y = top + dy;
        break;
    default:
        break;
    }
    // Codes 37 and 38 drag one edge: the top (37) or the left (38); the opposite edge stays.
    if (nHitCode == 17 || nHitCode == 20 || nHitCode == 23 || nHitCode == 38) {
        p.x = left + dx;
        p.cx = right - left - dx;
    }
    if (nHitCode == 19 || nHitCode == 21 || nHitCode == 22)
        p.cx = right - left + dx;
    if (nHitCode == 16 || nHitCode == 20 || nHitCode == 21 || nHitCode == 37) {
        p.y = top + dy;
        p.cy = bottom - top - dy;
    }
    if (nHitCode == 18 || nHitCode == 22 || nHitCode == 23)
        p.cy = bottom - top + dy;
    switch (nHitCode) {
    case 16:
    case 17:
    case 20:
    case 21:
    case 23:
    case 37:
    case 38:
        p.top_or_left_edge = true;
        break;
    default:
        break;
    }
    return p;
}

bool CRectFrameDo::RunMoveScript(const Placement& place, bool from_mouse) {
    std::vector<Script_value> values{{"g_nFigurePos_X", variant(place.x)},
                                     {"g_nFigurePos_Y", variant(place.y)},
                                     {"g_nFigurePos_CX", variant(place.cx)},
                                     {"g_nFigurePos_CY", variant(place.cy)}};
    if (from_mouse)
        values.push_back({"g_bTopOrLeftEdge", variant(place.top_or_left_edge)});
    return run_item_script(m_server.GetServerItem(), SensorGetExpression(RF_MOVE), values);
}

void CRectFrameDo::SetRect(const RECT& rect, CDrawArea* pArea, long nLayer) {
    RECT data = rect;
    if (nLayer != data_layer) {
        const float zoom = pArea != nullptr ? pArea->GetZoom() : 1.0f;
        auto h = [zoom](LONG v) { return static_cast<LONG>(std::lround(convDP2Himetric(v, zoom))); };
        data = RECT{h(rect.left), h(rect.top), h(rect.right), h(rect.bottom)};
    }
    RunMoveScript(Placement{data.left, data.top, data.right - data.left, data.bottom - data.top, false},
                  false);
}

bool CRectFrameDo::OnBeginTracking(long, CDrawArea*) {
    m_trackStart = GetHimetricRect();
    m_drag.begin();
    m_deferred = SavesAtDragEnd();
    return true;
}

bool CRectFrameDo::Track(long dx, long dy, long nHitCode, CDrawArea* pArea) {
    if (!m_drag.active)
        OnBeginTracking(0, pArea);
    // The whole gesture's way from where it began: the item may not have moved the frame yet.
    m_drag.add(dx, dy, nHitCode);
    const POINT way = m_drag.himetric(pArea);
    const Placement p = PlaceByHit(m_trackStart, way.x, way.y, nHitCode);
    if (m_deferred) {
        // The frame follows the mouse on screen; its item learns the place when the drag ends.
        const RECT before = GetDrawRect(pArea);
        SetHimetricRect(RECT{static_cast<LONG>(p.x), static_cast<LONG>(p.y), static_cast<LONG>(p.x + p.cx),
                             static_cast<LONG>(p.y + p.cy)});
        RedrawShape(before);
        return true;
    }
    if (SensorGetEvaluator() != nullptr || IsBound())
        RunMoveScript(p, true);
    if (CShapeManager* manager = GetShapeManager())
        manager->UpdateAllAreas(0, 2, nullptr);
    return true;
}

bool CRectFrameDo::OnEndTracking(long, CDrawArea* pArea) {
    if (m_drag.active && m_deferred && m_drag.hit != 0) {
        const POINT way = m_drag.himetric(pArea);
        RunMoveScript(PlaceByHit(m_trackStart, way.x, way.y, m_drag.hit), true);
    }
    m_drag = Drag_gesture{};
    m_deferred = false;
    return true;
}
