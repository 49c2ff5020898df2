// The two drawing primitives of the windowless controls: a frame with a solid or shaded fill and a
// one-pixel border whose sides may each have their own colour, and a label that paints a text or a
// sample (a super line, an icon, a pen line, a hatch). Neither takes the mouse.
#pragma once

#include "forms/Virtual_control.h"

#include "figura/CSuperLineInfo.h"
#include "vqcore/vq_string.h"
#include "win32/win32_gdi.h"

class vcFrame : public Virtual_control {
public:
    enum : unsigned long {
        style_border = 0x100,
        style_fill = 0x200,
        style_gradient = 0x400,
        style_left_colour = 0x1000000,
        style_top_colour = 0x2000000,
        style_right_colour = 0x4000000,
        style_bottom_colour = 0x8000000,
    };

    vcFrame() noexcept : Virtual_control(kind_frame) {}
    vcFrame(LONG id, const RECT& bounds, unsigned long style) noexcept
        : Virtual_control(kind_frame, id, bounds, style) {}

    void paint(CDC* dc) override;
    bool hit_test(LONG, LONG) const override { return false; }
    bool hit_test(const POINT&) const override { return false; }

    virtual LONG get_shade() const { return m_nShade; }
    virtual void set_shade(LONG shade) { m_nShade = shade; }
    virtual void set_background(COLORREF c) { m_background = c; }
    virtual COLORREF* get_background() { return &m_background; }
    virtual void set_border_color(COLORREF c) { m_border = c; }
    virtual COLORREF* get_border_color() { return &m_border; }
    virtual void set_left_color(COLORREF c);
    virtual COLORREF* get_left_color() { return &m_left; }
    virtual void set_top_color(COLORREF c);
    virtual COLORREF* get_top_color() { return &m_top; }
    virtual void set_right_color(COLORREF c);
    virtual COLORREF* get_right_color() { return &m_right; }
    virtual void set_bottom_color(COLORREF c);
    // The white field of a combo, sunken: grey top and left sides, near-white right and bottom ones.
    static vcFrame* make_sunken_field(LONG id, unsigned long style);
    virtual COLORREF* get_bottom_color() { return &m_bottom; }
    virtual void draw_border(CDC* dc);
    virtual void fill_face(CDC* dc);
    virtual void fill_solid(CDC* dc);
    // The graphics library's shaded gradient from the background colour, lightened by
    // `gradient_amount` per cent, with the shade as its code.
    static constexpr int gradient_amount = 60;
    virtual void fill_gradient(CDC* dc);

private:
    COLORREF m_background = 0;
    COLORREF m_border = 0;
    COLORREF m_left = 0, m_top = 0, m_right = 0, m_bottom = 0;
    LONG m_nShade = 0;
};

class vcLabel : public Virtual_control {
public:
    enum Mode : LONG { mode_text = 1, mode_super_line = 2, mode_icon = 3, mode_line = 4, mode_hatch = 5 };
    static constexpr unsigned long style_opaque = 0x200;

    vcLabel(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    bool hit_test(LONG, LONG) const override { return false; }

    virtual void set_font(const LOGFONT& font) { m_font = font; }
    virtual LOGFONT* get_font() { return &m_font; }
    virtual void set_text(const vq_string& text);
    virtual vq_string get_text() const { return m_text; }
    virtual void set_format(unsigned format) { m_nFormat = format; }
    virtual unsigned get_format() const { return m_nFormat; }
    virtual void reset_font();
    void set_image(LONG image) { m_nImage = image; }
    LONG get_image() const { return m_nImage; }
    void set_mode(LONG mode);
    LONG get_mode() const { return m_nMode; }
    void set_color(COLORREF c) { m_colour = c; }
    COLORREF get_color() const { return m_colour; }
    // The start, line and end parts of a super-line description ("start, line, end"), parsed on first
    // use after the text or mode changed and bound to the calling thread's document; a text that names
    // no three parts gives 0 for each.
    const LONG* get_super_line_parts();
    const CSuperLineInfo& get_super_line() const noexcept { return m_superLine; }

private:
    void paint_text(CDC* dc);
    void paint_super_line(CDC* dc);
    void paint_icon(CDC* dc);
    void paint_line(CDC* dc);
    void paint_hatch(CDC* dc);

    LOGFONT m_font;
    vq_string m_text;
    LONG m_nImage = 0;
    unsigned m_nFormat = 0x800; // DT_NOPREFIX
    COLORREF m_colour = 0;
    LONG m_nMode = mode_text;
    LONG m_parts[3] = {0, 0, 0};
    bool m_bPartsParsed = false;
    CSuperLineInfo m_superLine{0, 0, 0, 0, 0, 0, 1000, 1000, 1000, 1000, 1000, 1000, 1, 100, 100};
};
