#include "figura/CEntityDrawObject.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

CEntityDrawObject::CEntityDrawObject(iSensor_class* pSensorClass, long nDataLayer, CShapeManager* pManager)
    : CShape(pManager), m_pSensorClass(pSensorClass ? pSensorClass : &base_sensor_class()),
      m_nDataLayer(nDataLayer) {}

CEntityDrawObject::~CEntityDrawObject() = default;

iSensor_class& CEntityDrawObject::base_sensor_class() {
    static iSensor_class sensors("CEntityDrawObject", nullptr, {});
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
    return m_pTracker;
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
