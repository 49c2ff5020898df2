// The multi-layer shape manager: shapes whose data is in HIMETRIC (layer 2) are drawn and hit in
// logical units (layer 10) computed at the zoom of the moment. A layer is computed again only after
// it was invalidated, so a change of zoom shows once the owner invalidates layer 10.
#pragma once

#include "figura/CShape.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class vq_date;

// One step of a calculation path: carries a point of one layer onto the next.
class CCalcFunction {
public:
    CCalcFunction(long nFromLayer, long nToLayer) noexcept : m_nFrom(nFromLayer), m_nTo(nToLayer) {}
    virtual ~CCalcFunction();
    CCalcFunction(const CCalcFunction&) = default;
    CCalcFunction& operator=(const CCalcFunction&) = default;

    long GetFromLayer() const noexcept { return m_nFrom; }
    long GetToLayer() const noexcept { return m_nTo; }
    virtual void Calculate(double& x, double& y) const = 0;

private:
    long m_nFrom;
    long m_nTo;
};

// The logical pixels of a drawing (layer 10) to HIMETRIC (layer 2) at the zoom the source gives when
// the step runs; a zoom that is not a positive number counts as 1.
class CDraw2Himetric : public CCalcFunction {
public:
    explicit CDraw2Himetric(std::function<float()> zoom);
    ~CDraw2Himetric() override;
    void Calculate(double& x, double& y) const override;

private:
    std::function<float()> m_zoom;
};

// HIMETRIC (layer 2) to the logical pixels of a drawing (layer 10) at the zoom of the moment: the
// inverse of CDraw2Himetric.
class CHimetric2Draw : public CCalcFunction {
public:
    explicit CHimetric2Draw(std::function<float()> zoom);
    ~CHimetric2Draw() override;
    void Calculate(double& x, double& y) const override;

private:
    std::function<float()> m_zoom;
};

// A step between two layers that leaves the point as it is; the base of the transitions.
class CBaseTransition : public CCalcFunction {
public:
    explicit CBaseTransition(long nFromLayer = 0, long nToLayer = 0) noexcept
        : CCalcFunction(nFromLayer, nToLayer) {}
    void Calculate(double& x, double& y) const override {
        (void)x;
        (void)y;
    }
};

// The transition of two layers with the same units.
class CEmptyTrans : public CBaseTransition {
public:
    explicit CEmptyTrans(long nFromLayer = 0, long nToLayer = 0) noexcept
        : CBaseTransition(nFromLayer, nToLayer) {}
};

// x' = x * scale + offset, each axis on its own.
class CLinearTransition : public CBaseTransition {
public:
    explicit CLinearTransition(long nFromLayer = 0, long nToLayer = 0) noexcept
        : CBaseTransition(nFromLayer, nToLayer) {}
    void SetScale(double sx, double sy) noexcept {
        m_sx = sx;
        m_sy = sy;
    }
    void SetOffset(double ox, double oy) noexcept {
        m_ox = ox;
        m_oy = oy;
    }
    void Calculate(double& x, double& y) const override {
        x = x * m_sx + m_ox;
        y = y * m_sy + m_oy;
    }

private:
    double m_sx = 1.0, m_sy = 1.0, m_ox = 0.0, m_oy = 0.0;
};

// One layer of a multi-layer calculator, by its id.
class CCalcLayer {
public:
    explicit CCalcLayer(long nId = 0) noexcept : m_nId(nId) {}
    long GetId() const noexcept { return m_nId; }

private:
    long m_nId;
};

// The steps from one layer to another, run in order. The path owns its steps.
class CCalculationPath {
public:
    CCalculationPath(long nFromLayer, long nToLayer) noexcept
        : m_nFrom(static_cast<unsigned short>(nFromLayer)), m_nTo(static_cast<unsigned short>(nToLayer)) {}

    unsigned short GetFromLayer() const noexcept { return m_nFrom; }
    unsigned short GetToLayer() const noexcept { return m_nTo; }
    int GetTransCount() const noexcept { return static_cast<int>(m_steps.size()); }
    // Null outside 0 .. count - 1.
    CCalcFunction* GetAt(int nIndex) const noexcept;
    std::vector<CCalcFunction*> GetArray() const;

    // A step that does not start on the layer the path has reached is refused.
    bool Add(std::unique_ptr<CCalcFunction> step);
    // The point on the destination layer; false (the point unchanged) when the steps do not reach it.
    bool Calculate(double& x, double& y) const;

private:
    unsigned short m_nFrom;
    unsigned short m_nTo;
    std::vector<std::unique_ptr<CCalcFunction>> m_steps;
};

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
    // Carries a point of the time-location layer (20) to the logical layer (10) where the manager has
    // its own way of laying time and location out; false (the base) for none.
    virtual bool TimeLoc2Logical(const vq_date& time, double location, long& x, long& y) const {
        (void)time;
        (void)location;
        (void)x;
        (void)y;
        return false;
    }
    // Whether the manager lays time and location out its own way (TimeLoc2Logical, LocLin2Logical)
    // even where it is a time-location chart: the calculation objects then ask it, not the chart's
    // densities and ranges.
    virtual bool HasOwnTimeLocLayout() const noexcept { return false; }
    // The same for a point of a chart by location (41): its location along the chart and its linear
    // position across the rows; false (the base) for none.
    virtual bool LocLin2Logical(double location, double linear, long& x, long& y) const {
        (void)location;
        (void)linear;
        (void)x;
        (void)y;
        return false;
    }
    unsigned long GetLayerStamp(long nLayer) const noexcept;
    // Forgets every computed layer.
    void ResetMultiLayerData();

    // The way from one layer to another; a later path between the same layers replaces the earlier.
    void AddCalculationPath(std::unique_ptr<CCalculationPath> path);
    const CCalculationPath* GetCalculationPath(long nFromLayer, long nToLayer) const noexcept;

private:
    std::map<long, unsigned long> m_stamps;
    std::vector<std::unique_ptr<CCalculationPath>> m_paths;
};

// Carries a point from one layer of the manager to another along its path; false (the point
// unchanged) without a manager or a path that reaches the destination.
bool Linear2Linear(const CMultiLayerCalcManager* pManager, long nFromLayer, long nToLayer, double& x, double& y);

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
