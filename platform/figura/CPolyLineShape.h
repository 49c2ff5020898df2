// A polyline whose points its item gives: the first and the last stand where the shape places them
// (its ends), those between (its bends) are items of their own in a collection of the shape's item,
// each read through the sensors of the shape's template. Every point keeps the server of its item,
// through which scripts move it or take it away. Drawn as a plain line of its pen, or, with the styled
// mode on, as a band of one width with arrowheads.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "figura/CSuperLineInfo.h"
#include "vqkernel/fit_binding.h"
#include "win32/win32_gdi.h"

#include <map>
#include <memory>
#include <vector>

// A point of a polyline, in data units, with the server of the item behind it.
class CSensoredPoint {
public:
    CSensoredPoint() = default;
    explicit CSensoredPoint(POINT point) noexcept : m_point(point) {}
    // A point of an item: its server is bound to the item.
    CSensoredPoint(POINT point, qItem* item);

    POINT GetPoint() const noexcept { return m_point; }
    void SetPoint(POINT point) noexcept { m_point = point; }
    // The server of the point's item; null for a point the shape places itself.
    CFitServer* GetPointDataServer() const noexcept { return m_server.get(); }

private:
    POINT m_point{0, 0};
    std::shared_ptr<CFitServer> m_server;
};

class CPolyLineShape : public CEntityDrawObject, public CFitClient {
public:
    enum : long {
        PL_POINTS = 1600,  // the name of the item's collection that holds the bends, in order
        PL_POINT_X = 1601, // a bend's x and y, read on its item
        PL_POINT_Y = 1602,
        PL_NEW_POINT = 1603,  // a script on the shape's item that makes a bend: g_nPointIndex (its
                              // place among the bends), g_nPointX, g_nPointY
        PL_MOVE_POINT = 1604, // a script on a bend's item that moves it to g_nPointX, g_nPointY
        PL_CLOSED = 1605,     // non-zero: the last point joins the first
    };
    // The ids of the end points among the data layer's point primitives.
    enum : long { start_point_id = 210, end_point_id = 211 };

    // A null sensor class takes the polyline's own.
    CPolyLineShape(iSensor_class* pSensorClass, CShapeManager* pManager, long nDataLayer);
    ~CPolyLineShape() override;
    CPolyLineShape(const CPolyLineShape&) = delete;
    CPolyLineShape& operator=(const CPolyLineShape&) = delete;

    static iSensor_class& polyline_sensor_class();

    using CShape::SetDocumentItem;
    // The shape takes the server of its item (the first time it reads its data, and whenever the item
    // changed): its sensors link to it.
    virtual void SetDocumentItem(CFitServer& server);
    // Reads the bends from the item and puts the ends where the data layer's end points stand.
    void ReadData() override;
    // The box of the points.
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;

    int GetPointNo() const noexcept { return static_cast<int>(m_points.size()); }
    // Null outside 0 .. count - 1.
    const CSensoredPoint* GetSensoredPoint(int i) const noexcept;
    // Takes out an inner point that adds nothing to the line; the base keeps every point.
    virtual bool RemoveRedundantPoint(int i);

    // The end points, kept as the data layer's point primitives 210 and 211 (from 0, 0).
    void AddEndPoints();
    void SetDataLayerPoint(long id, POINT point) noexcept;

    // The points in device units of the area (its zoom; 1 without one). `allocated` says whether the
    // array was made for the call, which it always is here.
    std::vector<POINT> CreateLogPointsArray(const CDrawArea* pArea, bool& allocated) const;
    // The pen of a part of the line (0: the line): a dark grey one pixel wide.
    LOGPEN GetLOGPEN(int part) const noexcept;
    bool IsPolyLineClose() const noexcept { return m_closed; }
    bool IsSuperLineActive() const noexcept { return (GetShapeFlags() & shape_flags::super_polyline) != 0; }
    CSuperLineInfo& GetSuperLineInfo() noexcept { return m_superLine; }
    const CSuperLineInfo& GetSuperLineInfo() const noexcept { return m_superLine; }

    // Sizes of the display calculator, in HIMETRIC, by number; and one in pixels of the area with the
    // styled lines' width factor.
    void SetUserSize(long id, SIZE himetric) { m_userSizes[id] = himetric; }
    SIZE GetUserSize(long id) const;
    long GetUserSizePix(long id, const CDrawArea* pArea) const;
    // The calculator's figures are stale: the box of the points is worked out again.
    void InvalidateCalc();

    // Changes made through the items: a new bend at `index` among the bends, a bend moved. False when
    // the template has no script for it or the script fails.
    bool InsertPoint(int index, POINT point);
    bool MovePoint(int i, POINT point);

    // The points where they stand now, in data units: a drag shows them so before the items learn of
    // them, and a shape of no item is placed so.
    void SetPointPlaces(const std::vector<POINT>& places);
    std::vector<POINT> GetPointPlaces() const;

protected:
    // Binds to the shape's item when it changed (SetDocumentItem then runs).
    void BindItem();
    // Evaluates a sensor's expression on an item's server; empty when it fails.
    static variant EvaluateOn(CFitClient& on, const std::string& expression);

    CFitServer m_server;

private:
    std::vector<CSensoredPoint> m_points;
    POINT m_ends[2] = {{0, 0}, {0, 0}};
    bool m_hasEnds = false;
    bool m_closed = false;
    std::map<long, SIZE> m_userSizes;
    CSuperLineInfo m_superLine;
};
