// The multi-layer calculation: points and rectangles of a chart's data layers (time and location, 20;
// location and linear, 41; axis values, 30; HIMETRIC, 2) and the area's logical units (10) they are
// carried to through the calculation manager. Every shape holds one as its calculation part
// (figura/CMultiLayerObject.h).
#pragma once

#include "vqcore/vq_date.h"
#include "win32/win32_types.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

class CGTLRect;
class CGLocLinRect;
class CGRectangle;
class CMultiLayerCalcManager;

// Hands a rectangle back to its class's cache (figura/CGTLRect.h, CGLocLinRect.h, CGRectangle.h).
struct Cached_rect_return {
    void operator()(CGTLRect* pRect) const noexcept;
    void operator()(CGLocLinRect* pRect) const noexcept;
    void operator()(CGRectangle* pRect) const noexcept;
};

// Point primitives by layer.
struct CGPoint { // 10: logical units
    long x = 0, y = 0;
};
struct CTimeLocPoint { // 20: time and location
    vq_date time;
    double location = 0.0;
    const vq_date& GetTime() const noexcept { return time; }
    double GetLocation() const noexcept { return location; }
};
struct CGTLPoint {
    CTimeLocPoint point;
    long number = 0; // the point's number in the object it was added to
    CGTLPoint() = default;
    explicit CGTLPoint(long nNumber) noexcept : number(nNumber) {}
    CGTLPoint(vq_date t, double loc, long nNumber) noexcept : point{t, loc}, number(nNumber) {}
    const CTimeLocPoint& GetPoint() const noexcept { return point; }
    void SetPoint(const vq_date& t, double loc) noexcept { point = CTimeLocPoint{t, loc}; }
};
// The class's own cache of time-location points, shared by every thread under its lock: a point
// taken is a fresh one with its number, and one given back is kept for the next (up to a bound).
class CGTLPoint_cache {
public:
    static CGTLPoint_cache& instance();
    std::unique_ptr<CGTLPoint> take(long number);
    void give_back(std::unique_ptr<CGTLPoint> point);
    std::size_t spare_count() const;
    static constexpr std::size_t max_spare = 256;

private:
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<CGTLPoint>> m_spare;
};
struct CGHighPrecPoint { // 30 (and 2): two doubles in the layer's units
    double x = 0.0, y = 0.0;
};

namespace calc_layer {
enum : long { himetric = 2, logical = 10, time_location = 20, high_precision = 30, location_linear = 41 };
}

// A primitive a container keeps by position beside its points (a histogram's bar, say).
class CGPrimitive {
public:
    virtual ~CGPrimitive() = default;
};

// The points of one layer of a calculation object, in the order they were added, and the primitives
// kept in it by position.
class CGPContainer {
public:
    explicit CGPContainer(long nLayer = calc_layer::logical) noexcept : m_nLayer(nLayer) {}
    // A copy takes the layer and the points; the primitives stay with the container they were put in.
    CGPContainer(const CGPContainer& other) : m_nLayer(other.m_nLayer), m_points(other.m_points) {}
    CGPContainer& operator=(const CGPContainer& other) {
        if (this != &other) {
            m_nLayer = other.m_nLayer;
            m_points = other.m_points;
        }
        return *this;
    }
    CGPContainer(CGPContainer&&) noexcept = default;
    CGPContainer& operator=(CGPContainer&&) noexcept = default;
    ~CGPContainer() = default;
    long GetLayer() const noexcept { return m_nLayer; }
    int GetGPCount() const noexcept { return static_cast<int>(m_points.size()); }
    // Null outside 0 .. count - 1.
    const CGPoint* GetGPByPos(int nPos) const noexcept {
        return nPos >= 0 && nPos < GetGPCount() ? &m_points[static_cast<std::size_t>(nPos)] : nullptr;
    }
    void Add(const CGPoint& p) { m_points.push_back(p); }
    void RemoveAll() noexcept { m_points.clear(); }

    // The primitive at a position, null past the last; Add puts one at a position (-1 or past the
    // last: at the end) and answers where it went; RemovePrimitive drops the one at a position.
    int GetPrimitiveCount() const noexcept { return static_cast<int>(m_primitives.size()); }
    CGPrimitive* GetGP(int nPos) const noexcept {
        return nPos >= 0 && nPos < GetPrimitiveCount() ? m_primitives[static_cast<std::size_t>(nPos)].get()
                                                       : nullptr;
    }
    int Add(std::unique_ptr<CGPrimitive> p, int nPos = -1);
    bool RemovePrimitive(int nPos);

private:
    long m_nLayer;
    std::vector<CGPoint> m_points;
    std::vector<std::unique_ptr<CGPrimitive>> m_primitives;
};

// One point computed on every layer its manager knows, from the primitive it was given; the points
// added one after another are kept in order too, and their logical points are computed together.
class CMultiLayerCalcObject {
public:
    explicit CMultiLayerCalcObject(long nSourceKind = 0, CMultiLayerCalcManager* pManager = nullptr) noexcept
        : m_nKind(nSourceKind), m_pManager(pManager) {}
    virtual ~CMultiLayerCalcObject();
    // A copy holds rectangles of its own, taken from the cache.
    CMultiLayerCalcObject(const CMultiLayerCalcObject& other);
    CMultiLayerCalcObject& operator=(const CMultiLayerCalcObject& other);
    // Asked before the points of a container go to another layer; true takes the transformation over.
    virtual bool on_before_transformation(CGPContainer* pFrom, CGPContainer* pTo) {
        (void)pFrom;
        (void)pTo;
        return false;
    }
    void Add(const CGPoint& p) {
        m_source = p;
        m_points.emplace_back(p);
    }
    void Add(const CGTLPoint& p) {
        m_source = p;
        m_points.emplace_back(p);
    }
    void Add(const CGHighPrecPoint& p) {
        m_source = p;
        m_points.emplace_back(p);
    }
    // Forgets every point added.
    void ResetContent();
    int GetPointCount() const noexcept { return static_cast<int>(m_points.size()); }
    // Computes the logical points of every point added, in order, through the manager (a point the
    // manager cannot carry to the logical layer comes out as 0, 0); `bRedraw` is for the areas that
    // show the object, none here.
    void Invalidate(bool bRedraw = false);
    // The container of the layer's points: the logical layer only (null for another); with `bCalc`
    // computed first when points were added since.
    const CGPContainer* GetCorrectContainer(long nLayer, bool bCalc = true);
    // The point on a layer; a default point without a manager or for a layer it cannot reach.
    CGPoint GetGP10() const;
    CGTLPoint GetGP20() const;
    CGHighPrecPoint GetGP30() const;
    long GetSourceKind() const noexcept { return m_nKind; }

    // ---- rectangles of the data layer (time and location) and their logical rectangles (layer 10)
    // Bits of the object's calculation flags, set or cleared.
    void SetCalcFlags(long nFlags, bool bOn) noexcept {
        m_nCalcFlags = bOn ? m_nCalcFlags | nFlags : m_nCalcFlags & ~nFlags;
    }
    long GetCalcFlags() const noexcept { return m_nCalcFlags; }
    void SetCalcManager(CMultiLayerCalcManager* pManager) noexcept;
    CMultiLayerCalcManager* GetCalcManager() const noexcept { return m_pManager; }
    void SetDataLayer(long nLayer) noexcept { m_nDataLayer = nLayer; }
    long GetDataLayer() const noexcept { return m_nDataLayer; }
    // How GetGP finds a point by its id: its position among the points added (on), or the number a
    // time-location point was added with (off, the default; a point of another layer has its position).
    void ContainersIdEqualToPos(bool bOn) noexcept { m_bIdIsPos = bOn; }
    bool AreContainersIdEqualToPos() const noexcept { return m_bIdIsPos; }
    // The point with that id on a layer (the logical one), computed first when points were added since;
    // null for another layer or an id no point has.
    const CGPoint* GetGP(long nLayer, long nId);
    // Takes the rectangle (one from its class's cache) under its id, in the order added; a primitive
    // held under that id before, of whatever kind, goes back to its cache in its place. Null is ignored.
    void Add(CGTLRect* pRect);
    void Add(CGLocLinRect* pRect);
    void Add(CGRectangle* pRect);
    void Add(std::nullptr_t) noexcept {}
    // The rectangle with that id when it is of that kind; null for none.
    CGTLRect* GetGTLRect(long nId) const noexcept;
    CGLocLinRect* GetLocLinRect(long nId) const noexcept;
    CGRectangle* GetRectangle(long nId) const noexcept;
    int GetRectCount() const noexcept { return static_cast<int>(m_rects.size()); }
    // The primitive at a position in the order held: its kind (20 time-location, 41 location-linear,
    // 2 HIMETRIC; 0 past the last), and the location-linear one there (null for another kind).
    long GetPrimitiveKind(int nPos) const noexcept;
    CGLocLinRect* GetLocLinRectAt(int nPos) const noexcept;
    // The logical rectangle of the rectangle with that id, as the last Invalidate computed it (computed
    // now when none did since it was added); false for no such rectangle. A manager that cannot carry
    // the rectangle to the logical layer gives an empty one.
    bool GetLogicalRect(long nId, RECT& out);
    // A layer of the object's points went stale (Invalidate, or the manager's zoom or scale): the base
    // forgets the logical points and rectangles, which are computed again when asked for.
    virtual void InvalidateLayer(long nLayer);

private:
    CGHighPrecPoint himetric() const;
    bool logical_of(const CTimeLocPoint& point, CGPoint& out) const;
    void compute_rects();

    using Source = std::variant<std::monostate, CGPoint, CGTLPoint, CGHighPrecPoint>;
    CGPoint logical_of(const Source& source) const;

    long m_nKind;
    CMultiLayerCalcManager* m_pManager;
    Source m_source;
    std::vector<Source> m_points;
    CGPContainer m_logical;
    bool m_bComputed = false;
    long m_nCalcFlags = 0;
    long m_nDataLayer = calc_layer::time_location;
    bool m_bIdIsPos = false;
    using Held_primitive = std::variant<std::unique_ptr<CGTLRect, Cached_rect_return>,
                                        std::unique_ptr<CGLocLinRect, Cached_rect_return>,
                                        std::unique_ptr<CGRectangle, Cached_rect_return>>;
    struct Held_rect {
        long id = 0;
        Held_primitive rect;
        RECT logical{0, 0, 0, 0};
    };
    void hold(long nId, Held_primitive primitive);
    const Held_rect* held(long nId) const noexcept;
    bool logical_of(const Held_rect& held, RECT& out) const;
    std::vector<Held_rect> m_rects;
    bool m_bRectsComputed = false;
};
