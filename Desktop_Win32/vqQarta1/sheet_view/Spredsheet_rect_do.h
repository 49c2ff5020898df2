// The labelled rectangle that marks a sheet's area on a drawing: filled with its colour, framed and
// captioned in a darker shade of it. Its rectangle is kept in HIMETRIC on the data layer and drawn in
// the area's units at the zoom of the moment. It cannot be dragged or sized.
#pragma once

#include "figura/CEntityDrawObject.h"

#include "vqcore/vq_string.h"
#include "win32/win32_types.h"

class CTracker;

class Spredsheet_rect_do : public CEntityDrawObject {
public:
    static constexpr short object_kind = 2;
    static constexpr long data_layer = 2;
    static constexpr std::uint32_t do_flag = 2; // set at construction
    static constexpr long z_order = 1000;
    // What a repaint of the shape covers beyond its rectangle on every side.
    static constexpr int draw_margin = 20;
    // How much darker than the fill the frame and the caption are.
    static constexpr int shade = 80;
    static constexpr int caption_points = 8;
    static constexpr int caption_indent = 5;

    explicit Spredsheet_rect_do(CShapeManager* manager);
    ~Spredsheet_rect_do() override;
    Spredsheet_rect_do(const Spredsheet_rect_do&) = delete;
    Spredsheet_rect_do& operator=(const Spredsheet_rect_do&) = delete;

    const vq_string& caption() const noexcept { return m_caption; }
    void set_caption(const vq_string& caption) { m_caption = caption; }
    COLORREF fill_color() const noexcept { return m_fill; }
    void set_fill_color(COLORREF colour) noexcept { m_fill = colour; }
    // The rectangle on the data layer (HIMETRIC): its top-left corner and its size.
    void set_position(LONG left, LONG top);
    void set_size(LONG width, LONG height);
    // The data layer changed: the manager computes the drawn rectangles again.
    void invalidate_layer() const;

    CTracker* GetTracker(CDrawArea*) override { return nullptr; }
    RECT GetDrawRect(const CDrawArea* area = nullptr) const override;
    // Fills, captions at the top left (clipped to the rectangle) and frames the rectangle.
    void Draw(HDC dc, long flags, CDrawArea* area) override;

private:
    vq_string m_caption;
    COLORREF m_fill = RGB(255, 255, 255);
};
