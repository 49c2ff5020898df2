// A shape whose geometry is computed over the calculation layers: its calculation part holds its
// primitives by layer and id, in its data layer (2 HIMETRIC, 10 logical, 20 time and location, 30 axis
// values, 41 location and linear), and carries them to the logical layer through the shape manager's
// calculation manager.
#pragma once

#include "figura/CMultiLayerCalcObject.h"
#include "figura/CShape.h"

class CMultiLayerObject : public CShape, public CMultiLayerCalcObject {
public:
    // The calculation part computes through the manager's calculation manager (none without one).
    CMultiLayerObject(long nDataLayer, CShapeManager* pManager);
    ~CMultiLayerObject() override;
    CMultiLayerObject(const CMultiLayerObject&) = default;
    CMultiLayerObject& operator=(const CMultiLayerObject&) = default;

    // The shape's calculation part.
    CMultiLayerCalcObject& calculation() noexcept { return *this; }
    const CMultiLayerCalcObject& calculation() const noexcept { return *this; }
};
