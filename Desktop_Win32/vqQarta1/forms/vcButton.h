// Windowless buttons: a shaded face with raised or sunken edges, an optional caption and, for the
// drop-down type, a painted arrow. The host sets the highlighted and pressed bits; the button turns
// them into its look when it paints. The type is the upper byte of the style, fixed at construction.
#pragma once

#include "forms/vcFrame.h"

class vcButton : public Virtual_control {
public:
    enum : unsigned long {
        type_plain = 0x1000000,
        type_outlined = 0x2000000,
        type_light = 0x4000000,
        type_drop_down = 0x8000000,
        type_mask = 0xFF000000,
    };
    enum : LONG { part_label = 1, part_face = 2, part_outline = 3 };

    vcButton() noexcept : Virtual_control(kind_button) {}
    vcButton(LONG id, const RECT& bounds, unsigned long style);
    vcButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    void set_rect(const RECT& r) override;

    void set_caption(const vq_string& caption);
    vq_string get_caption() const;
    Virtual_control* find_child(LONG id) const { return m_parts.find(id); }
    void build_parts();
    void refresh_look();
    void apply_state();

    COLORREF get_normal_color() const { return m_normal; }
    COLORREF get_highlight_color() const { return m_highlight; }
    int part_count() const { return m_parts.count(); }

protected:
    vcButton(LONG kind, LONG id, const RECT& bounds, unsigned long style) noexcept
        : Virtual_control(kind, id, bounds, style) {}
    vcFrame* add_face(const RECT& r, COLORREF normal, COLORREF highlight, LONG shade);
    // Edges and fill from the pressed and highlighted bits; keep_fill_while_pressed leaves the fill
    // style as it is while pressed.
    void apply_state_to_face(bool keep_fill_while_pressed);

    Virtual_control_list m_parts;
    COLORREF m_normal = 0;
    COLORREF m_highlight = 0;
};

class vcPushButton : public vcButton {
public:
    vcPushButton() noexcept : vcButton(kind_push_button, 0, RECT{0, 0, 0, 0}, 0) {}
    vcPushButton(LONG id, const RECT& bounds, unsigned long style);
    vcPushButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    void build_parts();
    void apply_state();
};
