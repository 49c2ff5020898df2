#include "figura/CMultiLayerObject.h"

CMultiLayerObject::CMultiLayerObject(long nDataLayer, CShapeManager* pManager)
    : CShape(pManager), CMultiLayerCalcObject(0, pManager ? pManager->GetCalcManager() : nullptr) {
    SetDataLayer(nDataLayer);
}

CMultiLayerObject::~CMultiLayerObject() = default;
