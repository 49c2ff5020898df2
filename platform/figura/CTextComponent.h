// A line of text drawn inside its owner shape's rectangle: left-aligned, centred across, cut with an
// ellipsis where it does not fit, in a point size scaled by the area's zoom.
#pragma once

#include "win32/win32_gdi.h"

#include <string>

class CDrawArea;
class CShape;
class iSensor_class;

// What a text cell shows: the text and its look.
struct CXTextCell {
    std::string text;
    long points = 8; // 0 or less: 8
    COLORREF colour = 0;
};

class CTextComponent {
public:
    CTextComponent(iSensor_class* pSensorClass, CShape* pOwner) noexcept : m_pOwner(pOwner) {
        (void)pSensorClass;
    }
    CTextComponent(const CTextComponent&) = delete;
    CTextComponent& operator=(const CTextComponent&) = delete;

    // The look, then the text, as the owner reads them from its item.
    void ActualizeCellGraphics(long points, COLORREF colour) noexcept {
        m_cell.points = points;
        m_cell.colour = colour;
    }
    void ActualizeCellText(std::string text) { m_cell.text = std::move(text); }
    const CXTextCell& GetTextCell() const noexcept { return m_cell; }

    // Draws into the owner's rectangle in the area.
    void Draw(HDC dc, long nFlags, CDrawArea* pArea);
    // Draws into a rectangle of the device context at a zoom.
    void DrawIn(HDC dc, const RECT& rect, float zoom);

private:
    CShape* m_pOwner;
    CXTextCell m_cell;
};
