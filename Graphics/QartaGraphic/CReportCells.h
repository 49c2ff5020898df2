// The report's text cell (its item's text in the frame, in the item's font size and colour), its
// picture cell and its ruler (tick scales every 1, 5 and 10 mm, numbered per centimetre, with one or two
// captions).
#pragma once

#include "CRectFrameDo.h"

#include "figura/CPictureComponent.h"
#include "figura/CTextComponent.h"

#include <memory>

#include <string>
#include <vector>

class CTextCellDo : public CRectFrameDo {
public:
    enum : long { TC_TEXT = 6, TC_SIZE = 7, TC_COLOR = 8 };
    static constexpr long drawer_kind = 123;

    explicit CTextCellDo(CShapeManager* pManager);
    ~CTextCellDo() override;
    static iSensor_class& text_sensor_class();
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    // The shape's own properties first; then 300 the text the cell shows, 301 whether its edges keep
    // one style (no cell here draws them apart: false), 302 to 305 known and empty.
    bool getProperty(long nId, variant& out, const POINT* pPoint, CDrawArea* pArea) override;
    enum : long { prop_text_cell = 300, prop_uniform_edge_style = 301, prop_last_cell_property = 305 };
    // The item's text or look changed: the component takes them and the cell draws again.
    void OnLookChanged();
    CTextComponent* GetComponent() const noexcept { return m_pComponent.get(); }

protected:
    // A cell of a sensor class derived from the text cell's.
    CTextCellDo(iSensor_class* pSensorClass, CShapeManager* pManager);
    void OnBound(CFitServer& server) override;

private:
    std::unique_ptr<CTextComponent> m_pComponent;
};

// The report's picture: the file its item names, fitted into the frame.
class CPictureCellDo : public CRectFrameDo {
public:
    enum : long { PC_SOURCE = 6 };
    static constexpr long tracker_kind = 160;

    explicit CPictureCellDo(CShapeManager* pManager);
    ~CPictureCellDo() override;
    static iSensor_class& picture_sensor_class();

    // The frame redraws where it was before it takes its place anew.
    void ReadData() override;
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    void OnSourceChanged();
    CPictureComponent* GetComponent() const noexcept { return m_pComponent.get(); }

protected:
    void OnBound(CFitServer& server) override;

private:
    std::unique_ptr<CPictureComponent> m_pComponent;
};

class CReportRulerDo : public CRectFrameDo {
public:
    enum : long {
        RR_VERTICAL = 8,
        RR_MAJOR = 9,
        RR_MEDIUM = 10,
        RR_MINOR = 11,
        RR_MEDIUM_COLOR = 13,
        RR_MINOR_COLOR = 14,
        RR_MAJOR_LENGTH = 15,
        RR_MEDIUM_LENGTH = 16,
        RR_MINOR_LENGTH = 17,
        RR_BASE_COLOR = 18,
        RR_CAPTION_1 = 19,
        RR_CAPTION_2 = 20,
    };

    // With no sensor class given, the ruler's own.
    explicit CReportRulerDo(CShapeManager* pManager, iSensor_class* pSensorClass = nullptr);
    static iSensor_class& ruler_sensor_class();
    void Draw(HDC dc, long nFlags, CDrawArea* pArea) override;
    void OnLookChanged() { RedrawShape(); }
    // The font the labels and captions are written in: Arial of 8 points at the screen's resolution,
    // turned upwards on a ruler that was vertical when it was bound.
    const LOGFONTA& GetFont() const noexcept { return m_font; }

    // The data positions of one scale's ticks along a ruler of length L, limited to the window
    // [from, to) of data positions that can be seen (a huge length costs no more than the view).
    static std::vector<long> TickPositions(long step, long length, long from, long to);
    // "%d" of k x (step / 1000) for whole centimetres, "%1.1f" otherwise; empty for k = 0.
    static std::string FormatRulerLabel(long k, long step);
    // The negative length shown instead of the scales: L x 0.001 with two decimals.
    static std::string FormatLength(long length);
    // Where the captions go in a caption area of height H: one line (the first caption, or the
    // second when the first is empty) or two when both are there and fit.
    struct Caption_layout {
        int lines;
        int top1, top2;
    };
    static Caption_layout LayoutCaptions(int H, int h1, int h2, bool has1, bool has2);

protected:
    // Bound to its item: the font follows the ruler's direction, then the shape reads its place.
    void OnBound(CFitServer& server) override;

private:
    // The three scales over the tick band `T` (data units) of a ruler of length `L`.
    void DrawRulerTicks(HDC dc, const RECT& T, long L, CDrawArea* pArea);
    // Data units of the report's layer to device units, a pair at a time.
    void ToDevice(CDrawArea* pArea, double& a, double& b) const;
    RECT ToDevice(CDrawArea* pArea, const RECT& r) const;

    LOGFONTA m_font{};
};
