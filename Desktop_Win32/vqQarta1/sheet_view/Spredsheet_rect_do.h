// A labelled rectangle a sheet's knob puts on a drawing to mark a stretch of the sheet: filled with its
// colour, its caption in the top-left corner and a frame, both in a darker shade of the colour. It
// cannot be dragged or sized. Its rectangle is kept in the drawing's data units (HIMETRIC).
#pragma once

#include "figura/CEntityDrawObject.h"
#include "vqcore/vq_string.h"

#include <cstdint>

class Spredsheet_rect_do : public CEntityDrawObject {
public:
    static constexpr long data_layer = 2;
    // How much the area to draw again reaches past the rectangle, in logical units.
    static constexpr int draw_margin = 20;
    static constexpr int caption_points = 8;
    static constexpr int darker_by = 80;

    explicit Spredsheet_rect_do(CShapeManager* manager);
    ~Spredsheet_rect_do() override;

    void set_caption(const vq_string& caption) { m_caption = caption; }
    const vq_string& caption() const noexcept { return m_caption; }
    void set_fill_colour(COLORREF colour) noexcept { m_fill = colour; }
    COLORREF fill_colour() const noexcept { return m_fill; }
    // The rectangle's size with its top-left kept, and its top with its size kept (data units).
    void set_size(long width, long height);
    void set_top(long top);
    void set_left(long left);

    void Draw(HDC dc, long flags, CDrawArea* area) override;
    CTracker* GetTracker(CDrawArea*) override { return nullptr; }
    RECT GetDrawRect(const CDrawArea* area = nullptr) const override;

private:
    vq_string m_caption;
    COLORREF m_fill = 0;
};
