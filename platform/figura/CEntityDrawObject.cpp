#include "figura/CEntityDrawObject.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/CSimpleRectTracker.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

CEntityDrawObject::CEntityDrawObject(iSensor_class* pSensorClass, long nDataLayer, CShapeManager* pManager)
    : CMultiLayerObject(nDataLayer, pManager),
      m_pSensorClass(pSensorClass ? pSensorClass : &base_sensor_class()) {}

CEntityDrawObject::~CEntityDrawObject() = default;

iSensor_class& CEntityDrawObject::base_sensor_class() {
    static iSensor_class sensors(nullptr, 0, 0, "CEntityDrawObject", {});
    return sensors;
}

bool CEntityDrawObject::getProperty(long nId, variant& out, const POINT*, CDrawArea*) {
    if (nId == 414) {
        out = variant(false);
        return true;
    }
    return false;
}

CTracker* CEntityDrawObject::GetTracker(CDrawArea*) {
    if (m_pTracker || GetTrackerKind() == 0)
        return m_pTracker;
    // The manager's graphics manager, else the process's.
    CShapeManager* manager = GetShapeManager();
    CGraphicsManager* graphics = manager ? manager->GetGraphManager() : nullptr;
    if (!graphics)
        if (Graph_resources* resources = Graph_resources::get_instance())
            graphics = resources->m_pGraphicsManager;
    return graphics ? graphics->get_tracker(GetTrackerKind()) : nullptr;
}

namespace {
// The shared rectangle tracker of a shape.
CSimpleRectTracker* rect_tracker_of(CEntityDrawObject& shape, CDrawArea* pArea) {
    return dynamic_cast<CSimpleRectTracker*>(shape.GetTracker(pArea));
}
} // namespace

void CEntityDrawObject::DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) {
    CSimpleRectTracker* tracker = rect_tracker_of(*this, pArea);
    if (!tracker) {
        CShape::DrawTracker(dc, nFlags, pArea);
        return;
    }
    // Every shape of a kind shares its tracker: it follows this one while it draws.
    CTrackerUsageContext use(tracker, this);
    tracker->Draw(dc, this, nFlags, pArea);
}

long CEntityDrawObject::HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo,
                                CDrawArea* pArea) {
    const bool handles = nKind == 0 || (nKind & shape_hit::kind_handles) != 0;
    if (!handles || !pArea || !pArea->IsSelected(this) || !CanBeSelected(pArea))
        return CShape::HitTest(x, y, nKind, nPrecision, pInfo, pArea);
    CSimpleRectTracker* tracker = rect_tracker_of(*this, pArea);
    if (!tracker)
        return CShape::HitTest(x, y, nKind, nPrecision, pInfo, pArea);
    // The tracker's handles and extra handles; the body is the shape's own test.
    HitTestInfo info;
    long code = shape_hit::none;
    {
        CTrackerUsageContext use(tracker, this);
        code = tracker->HitTest(x, y, &info, pArea);
    }
    if (code >= shape_hit::top) {
        if (pInfo) {
            *pInfo = info;
            pInfo->shape = this;
            static constexpr long handle_cursors[8] = {32645, 32644, 32645, 32644,
                                                       32642, 32643, 32642, 32643};
            const long first = tracker->GetFirstCode();
            pInfo->cursor = code >= first && code < first + 8 ? handle_cursors[code - first] : 32649;
        }
        return code;
    }
    const long rest = nKind == 0 ? shape_hit::kind_any_body : nKind & ~shape_hit::kind_handles;
    return rest != 0 ? CShape::HitTest(x, y, rest, nPrecision, pInfo, pArea) : shape_hit::none;
}

const variant* CEntityDrawObject::GetBasicVar(const std::string& name) const {
    const auto it = m_vars.find(name);
    return it == m_vars.end() ? nullptr : &it->second;
}

void CEntityDrawObject::RedrawShape(const RECT& before) {
    CShapeManager* manager = GetShapeManager();
    if (!manager)
        return;
    CShapeUpdateInfo info;
    info.Add(before);
    info.Add(this);
    manager->RedrawRects(info);
}

void CEntityDrawObject::RedrawShape() {
    RedrawShape(GetDrawRect());
}

void CEntityDrawObject::OnPositionChanged() {
    const RECT before = GetDrawRect();
    ReadData();
    RedrawShape(before);
}

void CEntityDrawObject::DefaultChangePosRoutine(CFitClient* pClient, long, long, long, void*) {
    if (auto* shape = dynamic_cast<CEntityDrawObject*>(pClient))
        shape->OnPositionChanged();
}
