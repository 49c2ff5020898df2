#include "forms/vcButton.h"

#include "figura/gdi_objects.h"
#include "mfc/afx_gdi.h"

namespace {

constexpr unsigned long face_style = 0x701; // visible, border, fill, gradient
constexpr unsigned long caption_format = 0x25; // DT_CENTER | DT_VCENTER | DT_SINGLELINE
constexpr COLORREF light_edge = 0xFEFEFE;
constexpr COLORREF dark_edge = 0xA0A0A0;

RECT shrunk(const RECT& r) {
    return RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
}

} // namespace

// ---- the parts ----------------------------------------------------------------------------------------

vcFrame* vcButton_parts::add_face(const RECT& r, COLORREF normal, COLORREF highlight, LONG shade) {
    m_normal = normal;
    m_highlight = highlight;
    vcFrame* face = m_parts.add(new vcFrame(part_face, r, face_style));
    face->set_background(0xFEFEFE);
    face->set_shade(shade);
    return face;
}

void vcButton_parts::add_caption_label(const RECT& r) {
    m_parts.add(new vcLabel(part_label, vq_string(), r, Virtual_control::style_visible))
        ->set_format(caption_format);
}

void vcButton_parts::set_caption_text(const vq_string& caption, const RECT& bounds) {
    if (auto* label = static_cast<vcLabel*>(m_parts.find(part_label))) {
        label->set_text(caption);
        return;
    }
    m_parts.add(new vcLabel(part_label, caption, bounds, Virtual_control::style_visible));
}

void vcButton_parts::move_parts(const RECT& from, const RECT& to) {
    for (Virtual_control* part : m_parts) {
        const RECT p = *part->get_rect();
        part->set_rect(RECT{p.left + (to.left - from.left), p.top + (to.top - from.top),
                            p.right + (to.right - from.right), p.bottom + (to.bottom - from.bottom)});
    }
}

void vcButton_parts::apply_state_to_face(bool pressed, bool highlighted, bool keep_fill_while_pressed) {
    auto* face = static_cast<vcFrame*>(m_parts.find(part_face));
    if (face == nullptr)
        return;
    face->set_left_color(pressed ? dark_edge : light_edge);
    face->set_top_color(pressed ? dark_edge : light_edge);
    face->set_right_color(pressed ? light_edge : dark_edge);
    face->set_bottom_color(pressed ? light_edge : dark_edge);
    const bool keep_fill = keep_fill_while_pressed && pressed;
    if (highlighted) {
        if (!keep_fill) {
            face->remove_style(vcFrame::style_fill | vcFrame::style_gradient);
            face->add_style(vcFrame::style_fill);
        }
        face->set_background(m_highlight);
    } else {
        if (!keep_fill) {
            face->remove_style(vcFrame::style_fill);
            face->add_style(vcFrame::style_fill | vcFrame::style_gradient);
        }
        face->set_background(m_normal);
    }
}

// ---- vcButton -------------------------------------------------------------------------------------------

vcButton::vcButton(LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_button, id, bounds, style) {
    vcButton::build_parts();
}

vcButton::vcButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style)
    : vcButton(id, bounds, style) {
    vcButton::set_caption(caption);
}

void vcButton::build_parts() {
    switch (m_nStyle & type_mask) {
    case type_plain:
        add_face(m_bounds, 0xFEFEFE, 0xB9DAD6, 50);
        add_caption_label(m_bounds);
        break;
    case type_outlined: {
        const RECT inner = shrunk(m_bounds);
        add_face(inner, 0xFEFEFE, 0xB9DAD6, 50);
        vcFrame* outline = m_parts.add(new vcFrame(part_outline, inner, 0x101));
        outline->set_border_color(0x010101);
        add_caption_label(inner);
        break;
    }
    case type_light:
        add_face(m_bounds, 0xFEFEFE, 0xCCE2E0, 34);
        add_caption_label(m_bounds);
        break;
    case type_drop_down:
        add_face(m_bounds, 0xFEFEFE, 0xCCE2E0, 34);
        break;
    default:
        // No type, or more than one: the button has no parts and paints nothing of its own.
        break;
    }
}

vq_string vcButton::get_caption() const {
    auto* label = static_cast<vcLabel*>(m_parts.find(part_label));
    return label != nullptr ? label->get_text() : vq_string();
}

void vcButton::set_rect(const RECT& r) {
    move_parts(m_bounds, r);
    m_bounds = r;
}

void vcButton::refresh_look() {
    const unsigned long type = m_nStyle & type_mask;
    if (type == type_plain || type == type_outlined || type == type_light || type == type_drop_down)
        apply_state();
}

void vcButton::paint(CDC* dc) {
    if (!is_visible())
        return;
    if (m_nStyle > 0xFFFFFF)
        refresh_look();
    m_parts.paint(dc);
    if (m_nStyle & type_drop_down) {
        const LONG hw = get_width() / 2;
        const LONG hh = get_height() / 2;
        const LONG cx = m_bounds.right - hw;
        const POINT corners[3] = {
            {cx - 3, m_bounds.top + hh - 1}, {cx + 3, m_bounds.top + hh - 1}, {cx, m_bounds.bottom - hh + 1}};
        CGDIState state;
        gdi.SetPen(dc->m_hDC, PS_SOLID, 1, 0x6E6E6E, &state);
        gdi.SetBrush(dc->m_hDC, 0x6E6E6E, 0, 3, &state);
        ::Polygon(dc->m_hDC, corners, 3);
    }
}

// ---- vcPushButton ---------------------------------------------------------------------------------------

vcPushButton::vcPushButton(LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_push_button, id, bounds, style) {
    vcPushButton::build_parts();
}

vcPushButton::vcPushButton(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style)
    : vcPushButton(id, bounds, style) {
    vcPushButton::set_caption(caption);
}

void vcPushButton::build_parts() {
    if ((m_nStyle & type_mask) != type_light)
        return;
    add_face(m_bounds, 0xFAFAFA, 0xCCE2E0, 34);
    add_caption_label(m_bounds);
}

void vcPushButton::set_rect(const RECT& r) {
    move_parts(m_bounds, r);
    m_bounds = r;
}

void vcPushButton::paint(CDC* dc) {
    if (!is_visible())
        return;
    if (m_nStyle & type_mask)
        apply_state();
    m_parts.paint(dc);
}
