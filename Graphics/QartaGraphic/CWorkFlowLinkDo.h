// A link of a procedure diagram: a polyline from one box to another. With its item's super-line mode
// on (sensor 1700) its ends follow the item's values 31/32 (start) and 41/42 (end), which the template
// binds to the boxes it joins, and it is drawn in the two widths of sensors 1710 and 1711 with an arrow
// at its end. The points between the ends (its bends) are items of the link's item, as the polyline
// reads them. Selected, the link shows a square on every bend and a circle in the middle of every
// segment: dragging a square moves that bend, dragging a circle makes a new one there; the items learn
// of the bend when the button comes up, and a bend that adds nothing (near a neighbour, or nearly on
// the line between them) is then taken out.
#pragma once

#include "figura/CPolyLineShape.h"

#include "shape_support.h"

#include <vector>

class CWorkFlowLinkDo : public CPolyLineShape {
public:
    enum : long {
        WL_START_X = 31,
        WL_START_Y = 32,
        WL_END_X = 41,
        WL_END_Y = 42,
        WL_SUPER_LINE = 1700,
        WL_FIRST_SIZE = 1710,
        WL_SECOND_SIZE = 1711,
    };
    static constexpr long draw_object_id = 314;
    static constexpr long data_layer = 2;
    static constexpr long tracker_kind = 112;
    // The display calculator's sizes of the line's two widths.
    static constexpr long first_user_size = 10, second_user_size = 11;
    // Hit codes of a selected link: a bend (first + its index among the bends), a segment's middle
    // (first + the segment's index).
    static constexpr long first_bend_code = 100, first_middle_code = 300, max_codes = 200;

    // A null sensor class takes the link's own.
    CWorkFlowLinkDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CWorkFlowLinkDo() override;
    CWorkFlowLinkDo(const CWorkFlowLinkDo&) = delete;
    CWorkFlowLinkDo& operator=(const CWorkFlowLinkDo&) = delete;

    static iSensor_class& link_sensor_class();

    using CPolyLineShape::SetDocumentItem;
    // The polyline's binding, then the shape flags and sizes of the super-line mode, and a redraw.
    void SetDocumentItem(CFitServer& server) override;
    // Nothing while the super-line mode is off; else the ends from the item's values, then the bends.
    void ReadData() override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // The points' box with room for the arrow and the handles.
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    // Only alone: a link dragged with its boxes would bend at random.
    bool CanBeTracked(const CDrawArea* pArea) const override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override;
    CTracker* GetTracker(CDrawArea*) override { return nullptr; }
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;

    // Takes out the inner point `i` when it lies within 200 of a neighbour in both directions, or when
    // the slopes from the point before to it and to the point after nearly agree (ratio 0.8-1.2):
    // its item is deleted ("self.Delete"). Answers whether it was asked to go; the ends never go.
    bool RemoveRedundantPoint(int i) override;

    void OnModeChanged();
    void OnSizesChanged();

private:
    long SensorNumber(long id);
    void SetModeFlags();
    void ApplySizes();

    // A drag: the points when it began, the point it moves, whether it is a new bend, and the whole way
    // so far.
    std::vector<POINT> m_start;
    int m_moving = -1;
    bool m_new_bend = false;
    Drag_gesture m_drag;
};

// Links of other draw-object numbers: the same link under another class.
template <long Kind> class CWorkFlowLinkKindDo : public CWorkFlowLinkDo {
public:
    explicit CWorkFlowLinkKindDo(CShapeManager* pManager) : CWorkFlowLinkDo(nullptr, pManager) {
        SetTrackerKind(tracker_kind);
    }
    void DrawTracker(HDC dc, long nFlags, CDrawArea* pArea) override {
        CWorkFlowLinkDo::DrawTracker(dc, nFlags, pArea);
    }
};
using CWorkFlowLink305Do = CWorkFlowLinkKindDo<305>;
using CWorkFlowLink306Do = CWorkFlowLinkKindDo<306>;
using CWorkFlowLink309Do = CWorkFlowLinkKindDo<309>;
using CWorkFlowLink310Do = CWorkFlowLinkKindDo<310>;
