// The labelled rectangle that marks a sheet's area on a drawing: filled with its colour, framed and
// captioned in a darker shade of it. It cannot be dragged or sized.
#pragma once

#include "figura/CShape.h"

#include "win32/win32_types.h"

#include <string>

class Spredsheet_rect_do : public CShape {
public:
    static constexpr short object_kind = 2;
    static constexpr int z_order = 1000;
    // What a repaint of the shape covers beyond its rectangle on every side.
    static constexpr int draw_margin = 20;
    // How much darker than the fill the frame and the caption are.
    static constexpr int shade = 80;

    explicit Spredsheet_rect_do(CShapeManager* manager);

    const std::string& caption() const noexcept { return m_caption; }
    void set_caption(std::string caption) { m_caption = std::move(caption); }
    COLORREF fill_color() const noexcept { return m_fill; }
    void set_fill_color(COLORREF colour) noexcept { m_fill = colour; }
    // The rectangle in device units.
    void set_rect(const RECT& rect) noexcept;

    RECT GetRect() const noexcept { return m_rect; }
    RECT GetDrawRect() const noexcept;
    int GetZOrder() const noexcept { return z_order; }
    // Fills, captions at the top left (clipped to the rectangle) and frames the rectangle.
    void Draw(HDC dc) const;

private:
    std::string m_caption;
    COLORREF m_fill = RGB(255, 255, 255);
    RECT m_rect{0, 0, 0, 0};
};
