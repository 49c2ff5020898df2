// A step of a procedure diagram (draw object 301): a box in its item's colour with a title row (an icon
// and the statement's text) and up to three rows under it, or, in icon mode, a large icon with the text
// beneath. Its place is a pin, an offset from the pin to the box and a size: a drag changes the offset
// and the size, never the pin, and the box hands them to its item only through the three save
// expressions of its template (sensors 350, 352, 354), with the geometry in six script variables.
// Templates may also replace how it is deleted (7450) and whether it may be (7451).
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqkernel/fit_binding.h"

#include "shape_support.h"

#include <string>

class CSimpleRectTracker;

class CWorkFlowStatementDo : public CEntityDrawObject, public CFitClient {
public:
    enum : long {
        WS_TEXT = 1550,
        WS_FONT_SIZE = 1555,
        WS_ROW1_TEXT = 1581,
        WS_ROW2_TEXT = 1591,
        WS_ROW3_TEXT = 1593,
        WS_PIN_X = 300,
        WS_OFFSET_X = 301,
        WS_PIN_Y = 302,
        WS_OFFSET_Y = 303,
        WS_WIDTH = 320,
        WS_HEIGHT = 321,
        WS_SAVE_1 = 350,
        WS_SAVE_2 = 352,
        WS_SAVE_3 = 354,
        WS_COLOUR = 5,
        WS_LINE_WIDTH = 10,
        WS_Z_ORDER = 7400,
        WS_ROW1 = 1600,
        WS_ROW2 = 1601,
        WS_ROW3 = 1602,
        WS_BOUND = 1603,
        WS_ICON = 770,
        WS_ICON_MODE = 771,
        WS_ROW1_ICON = 1610,
        WS_ROW2_ICON = 1611,
        WS_ROW3_ICON = 1612,
        WS_TITLE_ICON = 1614,
        WS_LINKS_LOCKED = 1510,
        WS_DELETE = 7450,
        WS_SAVE_AT_END = 1620,
        WS_DELETE_BLOCKED = 7451,
    };
    static constexpr long draw_object_id = 301;
    static constexpr long data_layer = 2;
    static constexpr long drawer_kind = 106;
    // HIMETRIC: the margin around texts and icons, and the inset of the rows' band.
    static constexpr long margin_himetric = 50, row_inset_himetric = 120;
    // The reason of a save that really writes (the end of a drag); others only redraw while the item
    // saves at the end.
    static constexpr long final_save = 300;

    // A null sensor class takes the box's own.
    CWorkFlowStatementDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    ~CWorkFlowStatementDo() override;
    CWorkFlowStatementDo(const CWorkFlowStatementDo&) = delete;
    CWorkFlowStatementDo& operator=(const CWorkFlowStatementDo&) = delete;

    static iSensor_class& statement_sensor_class();

    // Binds the box to its item on first use, then takes its pin, offset and size (nothing while the
    // box is not bound to its data, sensor 1603).
    void ReadData() override;
    // Hands the geometry to the item through the save script; with "save at the end" set only the
    // final save (reason 300) does, the others redraw.
    bool SaveData(long nReason);
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    RECT GetDrawRect(const CDrawArea* pArea = nullptr) const override;
    CTracker* GetTracker(CDrawArea* pArea) override;
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;
    // Not together with a sequence frame: the frame's steps would move twice.
    bool CanBeTracked(const CDrawArea* pArea) const override;
    bool CanUserDelete() const override;
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;

    // Runs the template's delete expression on the box; false when there is none (the item is then
    // deleted the usual way).
    bool RunDeleteExpression();
    // The save script as the template gives it: the three parts joined by "; ".
    std::string SaveScript() const;

    struct Geometry {
        long pin_x = 0, pin_y = 0, offset_x = 0, offset_y = 0, width = 0, height = 0;
    };
    const Geometry& GetGeometry() const noexcept { return m_geometry; }
    void SetGeometry(const Geometry& g);
    // The geometry a drag of (dx, dy) HIMETRIC by a hit code makes of a start: 1 or 2 move the box
    // (its offset), the handles 16-23 move its edges and corners, 37 its top and 38 its left edge.
    static Geometry ApplyDrag(const Geometry& start, long dx, long dy, long nHitCode) noexcept;
    // How many of the three rows show.
    int RowCount();
    // The title's font size in pixels (user size 1555 HIMETRIC), at least 6.
    long FontSize(const CDrawArea* pArea);

    void OnLookChanged() { RedrawShape(); }
    void OnBindingChanged();
    // The box stands at the z-order its item gives (sensor 7400), once it is bound to its data.
    void OnZOrderChanged();

private:
    long SensorNumber(long id) const;
    bool Bound() const { return SensorNumber(WS_BOUND) != 0; }
    bool Evaluate(const std::string& script, variant* result);

    CFitServer m_server;
    Geometry m_geometry;
    Geometry m_start;
    Drag_gesture m_drag;
};
