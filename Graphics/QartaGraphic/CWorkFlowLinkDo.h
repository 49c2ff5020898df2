// A link of a procedure diagram: a polyline from one box to another. With its item's super-line mode
// on (sensor 1700) its ends follow the item's values 31/32 (start) and 41/42 (end), which the template
// binds to the boxes it joins, and it is drawn in the two widths of sensors 1710 and 1711 with an arrow
// at its end. The points between the ends (its bends) are the item's text of sensor 1720, "x y" pairs
// in HIMETRIC separated by ";". Selected, the link shows a square on every bend and a circle in the
// middle of every segment: dragging a square moves that bend, dragging a circle makes a new one there;
// the item learns the bends once, when the button comes up, after a bend that adds nothing (near a
// neighbour, or nearly on the line between them) is taken out.
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqkernel/fit_binding.h"

#include "shape_support.h"

#include <string>
#include <vector>

class CWorkFlowLinkDo : public CEntityDrawObject, public CFitClient {
public:
    enum : long {
        WL_START_X = 31,
        WL_START_Y = 32,
        WL_END_X = 41,
        WL_END_Y = 42,
        WL_SUPER_LINE = 1700,
        WL_FIRST_SIZE = 1710,
        WL_SECOND_SIZE = 1711,
        WL_BENDS = 1720,
        WL_SAVE_BENDS = 1721,
    };
    static constexpr long draw_object_id = 314;
    static constexpr long data_layer = 2;
    static constexpr long tracker_kind = 112;
    // Hit codes of a selected link: a bend (first + its index among the bends), a segment's middle
    // (first + the segment's index).
    static constexpr long first_bend_code = 100, first_middle_code = 300, max_codes = 200;

    // A null sensor class takes the link's own.
    CWorkFlowLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CWorkFlowLinkDo() override;
    CWorkFlowLinkDo(const CWorkFlowLinkDo&) = delete;
    CWorkFlowLinkDo& operator=(const CWorkFlowLinkDo&) = delete;

    static iSensor_class& link_sensor_class();

    // Binds the link to its item on first use, then takes its ends and bends from it (nothing while the
    // super-line mode is off).
    void ReadData() override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    // Only alone: a link dragged with its boxes would bend at random.
    bool CanBeTracked(const CDrawArea* pArea) const override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override;
    CTracker* GetTracker(CDrawArea*) override { return nullptr; }
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;

    // Every point, ends included, in HIMETRIC.
    const std::vector<POINT>& GetPoints() const noexcept { return m_points; }
    void SetPoints(std::vector<POINT> points);
    int GetPointNo() const noexcept { return static_cast<int>(m_points.size()); }
    // Takes out the inner point `i` when it lies within 200 of a neighbour in both directions, or when
    // the slopes from the point before to it and to the point after nearly agree (ratio 0.8-1.2).
    // Answers whether it went; the ends never go.
    bool RemoveRedundantPoint(int i);

    // The bends as the item keeps them, and back; pairs that do not read are skipped.
    static std::string FormatBends(const std::vector<POINT>& points);
    static std::vector<POINT> ParseBends(const std::string& text);

    void OnModeChanged();
    void OnSizesChanged();

protected:
    // Writes the bends to the item through the save script (sensor 1721); false without one.
    bool SaveBends();

private:
    long SensorNumber(long id);
    // The mode and the two sizes as the sensors last reported them: painting reads no sensor.
    void TakeLook();
    bool SuperLine() const noexcept { return m_superLine; }
    std::vector<POINT> LogicalPoints(const CDrawArea* pArea) const;
    void UpdateBounds();

    CFitServer m_server;
    std::vector<POINT> m_points;
    bool m_superLine = false;
    long m_firstSize = 0, m_secondSize = 0;
    // A drag: the points when it began, the bend it moves and the whole way so far.
    std::vector<POINT> m_start;
    int m_moving = -1;
    Drag_gesture m_drag;
};

// Links of other draw-object numbers: the same link under another class.
template <long Kind> class CWorkFlowLinkKindDo : public CWorkFlowLinkDo {
public:
    explicit CWorkFlowLinkKindDo(CShapeManager* pManager) : CWorkFlowLinkDo(nullptr, pManager) {}
};
using CWorkFlowLink305Do = CWorkFlowLinkKindDo<305>;
using CWorkFlowLink306Do = CWorkFlowLinkKindDo<306>;
using CWorkFlowLink309Do = CWorkFlowLinkKindDo<309>;
using CWorkFlowLink310Do = CWorkFlowLinkKindDo<310>;
