// The procedure diagram's document and responsible boxes: small rectangles bound to an item, drawn in
// lighter shades of their border colour with the item's caption in bold in the middle. A selected box
// shows the handles its links start from (two left of a document box, one right of a responsible box)
// unless its item locks its links. With "save at the end" set, a drag shows the box moving and writes
// its place to the item once, when the button comes up.
#pragma once

#include "CReportCells.h"

#include <string>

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
    // Property 210 at a point inside the box's click rectangle answers 33; anything else is the frame's.
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;
    // The item's caption, icon or mode changed: the box takes them anew and draws again.
    void OnLookChanged();

    COLORREF GetBorderColor() const noexcept { return m_border; }
    // The border drawn half way to white, the ground more than that.
    COLORREF GetPenColor() const noexcept;
    COLORREF GetBGColor() const noexcept;
    // Whether the tracker shows the link handles.
    virtual bool ShowsLinkHandles() = 0;

protected:
    CProcedureBoxDo(iSensor_class* pSensorClass, CShapeManager* pManager, COLORREF border);
    // Where property 210 answers: the whole box.
    virtual RECT ClickRect(CDrawArea* pArea);
    virtual CSimpleRectTracker& tracker(bool with_handles) = 0;
    bool SavesAtDragEnd() override { return SensorNumber(PB_SAVE_AT_END) != 0; }
    void OnBound(CFitServer& server) override;
    // What the item shows, as its sensors last reported it: painting reads no sensor.
    void TakeLook();
    const std::string& Caption() const noexcept { return m_caption; }
    long IconId() const noexcept { return m_icon; }
    bool IconMode() const noexcept { return m_iconMode; }
    long SensorNumber(long id);
    // The caption's font: bold Arial of `points` at the area's zoom, never below a pixel.
    static HFONT CreateCaptionFont(double points, const CDrawArea* pArea);

private:
    COLORREF m_border;
    std::string m_caption;
    long m_icon = 0;
    bool m_iconMode = false;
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

// The frame of one sequence of the procedure (draw object 300): a light body under a title band in the
// border colour, with the band's icon (1506) and the title (1500) in a font of 1505 HIMETRIC. Only the
// band catches the mouse, so that clicks on the body reach the boxes drawn on it; in icon mode (771)
// the frame shows as the icon of 770 with the title under it and catches nothing.
class CWorkFlowSequenceDo : public CProcedureBoxDo {
public:
    enum : long { WS_FONT_SIZE = 1505, WS_BAND_ICON = 1506 };
    static constexpr long draw_object_id = 300;
    // The margin around the title, HIMETRIC.
    static constexpr long margin_himetric = 50;

    explicit CWorkFlowSequenceDo(CShapeManager* pManager);
    static iSensor_class& sequence_sensor_class();
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    long HitTest(int x, int y, long nKind, long nPrecision, HitTestInfo* pInfo, CDrawArea* pArea) override;
    CTracker* GetTracker(CDrawArea* pArea) override;
    bool ShowsLinkHandles() override;
    COLORREF GetBGColor() const noexcept { return GetBorderColor(); }
    // The title's font size in pixels as the hit test takes it (no fallback), and as drawing does
    // (18 when it is not above 0).
    long RawFontSize(const CDrawArea* pArea);
    long FontSize(const CDrawArea* pArea);
    long Margin(const CDrawArea* pArea) const;

protected:
    CSimpleRectTracker& tracker(bool with_handles) override;
    RECT ClickRect(CDrawArea* pArea) override;
};

// A free text of the diagram (draw object 313): the report's text cell with one link handle above it,
// saving its place once at the end of a drag when its item says so (1620).
class CWorkFlowTextCellDo : public CTextCellDo {
public:
    enum : long { WT_SAVE_AT_END = 1620 };
    static constexpr long draw_object_id = 313;

    explicit CWorkFlowTextCellDo(CShapeManager* pManager);
    static iSensor_class& work_flow_text_sensor_class();
    CTracker* GetTracker(CDrawArea* pArea) override;

protected:
    bool SavesAtDragEnd() override;
};
