#include "charts/CRullerRasterData.h"

#include "figura/CShape.h"

namespace {

// Sensors 1 to 4 are watched for whoever reads them; a change of theirs asks for nothing.
void ruler_on_ignored(CFitClient*, long, long, long, void*) {}

[[maybe_unused]] const iSensor_class& ruler_sensor_class_registered = CRullerRasterData::sensor_class();

} // namespace

iSensor_class& CRullerRasterData::sensor_class() {
    static iSensor_class c(
        nullptr, 8, 0, "CRullerRasterData",
        {
            {RRD_SENSOR_1, nullptr, 8, &ruler_on_ignored},
            {RRD_SENSOR_2, nullptr, 8, &ruler_on_ignored},
            {RRD_SENSOR_3, nullptr, 8, &ruler_on_ignored},
            {RRD_SENSOR_4, nullptr, 8, &ruler_on_ignored},
            {RRD_SENSOR_5, nullptr, 8, &sensor_calls<&CRullerRasterData::OnRulerSensorChanged>},
            {RRD_SENSOR_10, nullptr, 8, &sensor_calls<&CRullerRasterData::OnRulerSensorChanged>},
            {RRD_SENSOR_11, nullptr, 8, &sensor_calls<&CRullerRasterData::OnRulerSensorChanged>},
            {RRD_SENSOR_12, nullptr, 8, &sensor_calls<&CRullerRasterData::OnRulerSensorChanged>},
        });
    return c;
}

CRullerRasterData::CRullerRasterData(iSensor_class* derived, CShape* shape)
    : CFitClient(1, -1, 0, 0), m_pShape(shape) {
    sensor_set_sensor_class(&sensor_class(), derived);
}

CRullerRasterData::~CRullerRasterData() = default;

void CRullerRasterData::OnRulerSensorChanged() {
    if (m_pShape == nullptr)
        return;
    CShapeManager* manager = m_pShape->GetShapeManager();
    if (manager == nullptr)
        return;
    const CShapeUpdateInfo info(m_pShape);
    manager->UpdateAllAreas(0, 2, &info);
}
