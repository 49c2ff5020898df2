// The data a ruler shape is bound through: a client of the kernel's data binding that watches eight
// expressions for the shape and, when the ruler's raster ones change (5, 10, 11 and 12), has every area
// that shows the shape drawn again. Whoever attaches one to a ruler shape owns it; it owns nothing.
#pragma once

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

#include <cstdint>

class CShape;

class CRullerRasterData : public CFitClient {
public:
    // Sensor ids of the class "CRullerRasterData".
    enum : long {
        RRD_SENSOR_1 = 1,
        RRD_SENSOR_2 = 2,
        RRD_SENSOR_3 = 3,
        RRD_SENSOR_4 = 4,
        RRD_SENSOR_5 = 5,
        RRD_SENSOR_10 = 10,
        RRD_SENSOR_11 = 11,
        RRD_SENSOR_12 = 12,
    };

    // `derived`: the sensor class of a further derived class, or null; the shape may be null.
    CRullerRasterData(iSensor_class* derived, CShape* shape);
    ~CRullerRasterData() override;

    static iSensor_class& sensor_class();

    void SetParam(std::int32_t param) noexcept { m_nParam = param; }
    std::int32_t GetParam() const noexcept { return m_nParam; }
    CShape* GetShape() const noexcept { return m_pShape; }

    // Sensors 5, 10, 11 and 12: the shape's manager draws every area again where the shape stands.
    void OnRulerSensorChanged();

private:
    std::int32_t m_nParam = 0;
    CShape* m_pShape = nullptr; // not owned
};
