// Windowless buttons: a shaded face with raised or sunken edges, an optional caption and, for the
// drop-down type, a painted arrow. The host sets the highlighted and pressed bits; the button turns
// them into its look when it paints. The type is the upper byte of the style, fixed at construction.
#pragma once

#include "forms/vcFrame.h"

// The parts both button classes are built from (face frame, caption label, outline frame) and the
// colours of the face; each button owns its parts.
class vcButton_parts {
public:
    enum : unsigned long {
        type_plain = 0x1000000,
        type_outlined = 0x2000000,
        type_light = 0x4000000,
        type_drop_down = 0x8000000,
        type_mask = 0xFF000000,
    };
    enum : LONG { part_label = 1, part_face = 2, part_outline = 3 };

    Virtual_control* find_part(LONG id) const { return m_parts.find(id); }
    COLORREF get_normal_color() const { return m_normal; }
    COLORREF get_highlight_color() const { return m_highlight; }
    int part_count() const { return m_parts.count(); }

protected:
    vcButton_parts() = default;
    vcButton_parts(const vcButton_parts&) = delete;
    vcButton_parts& operator=(const vcButton_parts&) = delete;
    ~vcButton_parts() = default;

    vcFrame* add_face(const RECT& r, COLORREF normal, COLORREF highlight, LONG shade);
    // A caption label of the built parts: empty, centred on one line.
    void add_caption_label(const RECT& r);
    // The caption goes to the label id 1; without one, a label over the bounds is made for it.
    void set_caption_text(const vq_string& caption, const RECT& bounds);
    // Every part keeps its distance to the button's edges.
    void move_parts(const RECT& from, const RECT& to);
    // Edges and fill of the face from the pressed and highlighted bits; keep_fill_while_pressed leaves
    // the fill style as it is while pressed.
    void apply_state_to_face(bool pressed, bool highlighted, bool keep_fill_while_pressed);

    Virtual_control_list m_parts;
    COLORREF m_normal = 0;
    COLORREF m_highlight = 0;
};

class vcButton : public Virtual_control, public vcButton_parts {
public:
    vcButton() noexcept : Virtual_control(kind_button) {}
    vcButton(LONG id, const RECT& bounds, unsigned long style);
    vcButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    void set_rect(const RECT& r) override;

    virtual void set_caption(const vq_string& caption) { set_caption_text(caption, m_bounds); }
    virtual vq_string get_caption() const;
    virtual Virtual_control* find_child(LONG id) const { return find_part(id); }
    virtual void build_parts();
    virtual void refresh_look();
    virtual void apply_state() { apply_state_to_face(is_pressed(), is_highlighted(), false); }
};

class vcPushButton : public Virtual_control, public vcButton_parts {
public:
    vcPushButton() noexcept : Virtual_control(kind_push_button) {}
    vcPushButton(LONG id, const RECT& bounds, unsigned long style);
    vcPushButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style);

    void paint(CDC* dc) override;
    void set_rect(const RECT& r) override;

    virtual void set_caption(const vq_string& caption) { set_caption_text(caption, m_bounds); }
    virtual Virtual_control* find_child(LONG id) const { return find_part(id); }
    virtual void build_parts();
    virtual void apply_state() { apply_state_to_face(is_pressed(), is_highlighted(), true); }
};
