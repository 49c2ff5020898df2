// The procedure diagram's document and responsible boxes: small rectangles bound to an item, drawn in
// lighter shades of their border colour with the item's caption in bold in the middle. A selected box
// shows the handles its links start from (two left of a document box, one right of a responsible box)
// unless its item locks its links. With "save at the end" set, a drag shows the box moving and writes
// its place to the item once, when the button comes up.
#pragma once

#include "CRectFrameDo.h"

class CSimpleRectTracker;

class CProcedureBoxDo : public CRectFrameDo {
public:
    enum : long {
        PB_ICON = 770,
        PB_ICON_MODE = 771,
        PB_CAPTION = 1500,
        PB_LINKS_ALLOWED = 1501,
        PB_LINKS_LOCKED = 1510,
        PB_SAVE_AT_END = 1620,
    };
    static constexpr long drawer_kind = 106;
    static constexpr long caption_points = 9;

    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    CTracker* GetTracker(CDrawArea* pArea) override;
    bool OnBeginTracking(long nKind, CDrawArea* pArea) override;
    bool Track(long dx, long dy, long nHitCode, CDrawArea* pArea) override;
    bool OnEndTracking(long nKind, CDrawArea* pArea) override;
    void OnLookChanged() { RedrawShape(); }

    COLORREF GetBorderColor() const noexcept { return m_border; }
    // The border drawn half way to white, the ground more than that.
    COLORREF GetPenColor() const noexcept;
    COLORREF GetBGColor() const noexcept;
    // Whether the tracker shows the link handles.
    virtual bool ShowsLinkHandles() = 0;

protected:
    CProcedureBoxDo(iSensor_class* pSensorClass, CShapeManager* pManager, COLORREF border);
    virtual CSimpleRectTracker& tracker(bool with_handles) = 0;
    long SensorNumber(long id);

private:
    COLORREF m_border;
    bool m_deferred = false;
    RECT m_start{0, 0, 0, 0};
    long m_dx = 0, m_dy = 0, m_hit = 0;
};

// A document of the procedure (draw object 312): two link handles when its item allows links.
class CProcedureDocumentBoxDo : public CProcedureBoxDo {
public:
    static constexpr long draw_object_id = 312;
    explicit CProcedureDocumentBoxDo(CShapeManager* pManager);
    static iSensor_class& document_sensor_class();
    bool ShowsLinkHandles() override;

protected:
    CSimpleRectTracker& tracker(bool with_handles) override;
};

// Whoever is responsible for a part of the procedure (draw object 311): one link handle.
class CProcedureResponsibleBoxDo : public CProcedureBoxDo {
public:
    static constexpr long draw_object_id = 311;
    explicit CProcedureResponsibleBoxDo(CShapeManager* pManager);
    static iSensor_class& responsible_sensor_class();
    bool ShowsLinkHandles() override;

protected:
    CSimpleRectTracker& tracker(bool with_handles) override;
};
