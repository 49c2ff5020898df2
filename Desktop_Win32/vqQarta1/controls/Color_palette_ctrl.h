// The free colour picker of the colour popup: a hue and saturation field at middle lightness, a
// lightness bar for the current hue and saturation, markers, the swatch, a back button and the
// confirm button. The colour popup paints it into its own face while in RGB mode and passes it its
// clicks and drags; the picker writes the picked colour into the popup.
#pragma once

#include "mfc/afx_frame.h"
#include "win32/gdi_scoped.h"

#include <memory>

class Color_ctrl;

class Color_palette_ctrl : public CFrameWnd {
public:
    struct Color_palette_layout {
        int width = 373, height = 306;
        int corner_radius = 4;
        RECT back{284, 269, 349, 289};
        RECT field{15, 10, 255, 250};
        int font_size = 9;
        int bar_top = 255, bar_left = 15, bar_height = 15;
        int marker_gap = 3;
        RECT swatch{284, 10, 284 + 74, 10 + 120};
        RECT bar() const { return RECT{bar_left, bar_top, bar_left + 240, bar_top + bar_height}; }
    };

    explicit Color_palette_ctrl(Color_ctrl& owner);
    ~Color_palette_ctrl() override;

    // The picker's own window, an owned popup of the colour popup. The popup paints the picker into
    // its own face, so nothing of the program shows this window; showing and hiding are for a caller
    // that wants the picker on its own.
    BOOL create();
    void show_at(POINT position);
    void hide();
    int get_width() const { return m_layout.width; }
    int get_height() const { return m_layout.height; }
    const Color_palette_layout& layout() const { return m_layout; }
    RECT bar_rect() const { return m_layout.bar(); }
    // A click or a drag at a point of the colour popup's client area.
    void on_click(UINT flags, POINT point);
    void paint_face(HDC dc, const RECT& face);
    bool is_image_ready() const { return m_image != nullptr; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

private:
    Color_palette_layout m_layout;
    Color_ctrl& m_owner;
    std::unique_ptr<win32::Memory_bitmap> m_image; // the hue-saturation field, drawn once
};
