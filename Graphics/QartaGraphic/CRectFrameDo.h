// The report's rectangle: bound to a report item whose values X, Y, CX and CY (HIMETRIC, watched by
// sensors 1 to 4) place it. A drag does not move the frame: it hands the new place to the item as
// g_nFigurePos_X, _Y, _CX, _CY and g_bTopOrLeftEdge and runs the item's move script (sensor 5); the
// frame follows when the watched values change. The base of every report object.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqkernel/fit_binding.h"

#include "shape_support.h"

class CRectFrameDo : public CEntityDrawObject, public CFitClient {
public:
    enum : long { RF_X = 1, RF_Y = 2, RF_CX = 3, RF_CY = 4, RF_MOVE = 5 };
    static constexpr std::uint32_t template_key = 262144001;
    static constexpr long data_layer = 2;

    // A null sensor class takes the frame's own.
    CRectFrameDo(iSensor_class* pSensorClass, long nDataLayer, CShapeManager* pManager);
    ~CRectFrameDo() override;
    CRectFrameDo(const CRectFrameDo&) = delete;
    CRectFrameDo& operator=(const CRectFrameDo&) = delete;

    static iSensor_class& frame_sensor_class();

    // Binds the frame to its document item on first use (the template's expressions, the item's
    // server), then places it from sensors 1 to 4.
    void ReadData() override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;

    // Hands a rectangle (logical units) to the item as if dragged there, without an edge.
    void SetRect(const RECT& rect, CDrawArea* pArea = nullptr, long nLayer = 10) override;
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;

    // The place a drag of the whole gesture so far (HIMETRIC) gives from a start rectangle: hit 1
    // moves, 16-23 move an edge or corner; 37 moves the top and 38 the left edge alone.
    struct Placement {
        long x, y, cx, cy;
        bool top_or_left_edge;
    };
    static Placement PlaceByHit(const RECT& start, long dx, long dy, long nHitCode) noexcept;

    // Writes the placement into the item's script variables and runs the move script on the item;
    // false without an item or a script, or when the script fails.
    bool RunMoveScript(const Placement& place, bool from_mouse);

protected:
    // With true a drag moves the frame on screen only and hands its place to the item once, when the
    // button comes up (one script run, one undo step); the base hands each step over.
    virtual bool SavesAtDragEnd() { return false; }
    // Called once the frame is bound to a new item, before it reads its place.
    virtual void OnBound(CFitServer& server) { (void)server; }
    bool IsBound() const noexcept { return m_server.GetServerItem() != nullptr; }
    long SensorLong(long id);

private:
    CFitServer m_server;
    RECT m_trackStart{0, 0, 0, 0};
    Drag_gesture m_drag;
    bool m_deferred = false;
};
