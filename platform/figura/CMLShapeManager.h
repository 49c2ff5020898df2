// The multi-layer shape manager: shapes whose data is in HIMETRIC (layer 2) are drawn and hit in
// logical units (layer 10) computed at the zoom of the moment. A layer is computed again only after
// it was invalidated, so a change of zoom shows once the owner invalidates layer 10.
#pragma once

#include "figura/CShape.h"

#include <map>

// Counts the invalidations of each layer; a shape's cached layer is stale when the count moved.
class CMultiLayerCalcManager {
public:
    static constexpr long layer_himetric = 2;
    static constexpr long layer_logical = 10;

    CMultiLayerCalcManager() = default;
    virtual ~CMultiLayerCalcManager();
    CMultiLayerCalcManager(const CMultiLayerCalcManager&) = delete;
    CMultiLayerCalcManager& operator=(const CMultiLayerCalcManager&) = delete;

    virtual void OnInvalidateLayer(long nLayer);
    unsigned long GetLayerStamp(long nLayer) const noexcept;
    // Forgets every computed layer.
    void ResetMultiLayerData();

private:
    std::map<long, unsigned long> m_stamps;
};

// HIMETRIC (0.01 mm) to pixels at 96 dpi and back, rounded as MulDiv rounds.
long convHimetric2DP(long himetric, float zoom = 1.0f) noexcept;
double convDP2Himetric(long pixels, float zoom = 1.0f) noexcept;

class CMLShapeManager : public CShapeManager, public CMultiLayerCalcManager {
public:
    explicit CMLShapeManager(CGraphicsManager* pGraphicsManager = nullptr) noexcept
        : CShapeManager(pGraphicsManager) {}
    ~CMLShapeManager() override;

    CMultiLayerCalcManager* GetCalcManager() noexcept override { return this; }
    // Invalidating a layer also redraws the areas.
    void OnInvalidateLayer(long nLayer) override;
};
