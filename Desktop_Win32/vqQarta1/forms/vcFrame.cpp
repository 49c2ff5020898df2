#include "forms/vcFrame.h"

#include "figura/Super_line_toolkit.h"
#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cstring>

void vcFrame::set_left_color(COLORREF c) {
    m_left = c;
    add_style(style_left_colour);
}
void vcFrame::set_top_color(COLORREF c) {
    m_top = c;
    add_style(style_top_colour);
}
void vcFrame::set_right_color(COLORREF c) {
    m_right = c;
    add_style(style_right_colour);
}
void vcFrame::set_bottom_color(COLORREF c) {
    m_bottom = c;
    add_style(style_bottom_colour);
}

vcFrame* vcFrame::make_sunken_field(LONG id, unsigned long style) {
    auto* field = new vcFrame(id, RECT{0, 0, 0, 0}, style);
    field->set_background(0xFFFFFF);
    field->set_left_color(0xA0A0A0);
    field->set_top_color(0xA0A0A0);
    field->set_right_color(0xFEFEFE);
    field->set_bottom_color(0xFEFEFE);
    return field;
}

void vcFrame::paint(CDC* dc) {
    if (!is_visible())
        return;
    if (m_nStyle & style_fill)
        fill_face(dc);
    if (m_nStyle & style_border)
        draw_border(dc);
}

void vcFrame::draw_border(CDC* dc) {
    const RECT& r = m_bounds;
    CGDIState state;
    auto side = [&](unsigned long bit, COLORREF own) {
        gdi.SetPen(dc->m_hDC, PS_SOLID, 1, (m_nStyle & bit) ? own : m_border, &state);
    };
    ::MoveToEx(dc->m_hDC, r.left, r.bottom - 1, nullptr);
    side(style_left_colour, m_left);
    ::LineTo(dc->m_hDC, r.left, r.top);
    side(style_top_colour, m_top);
    ::LineTo(dc->m_hDC, r.right - 1, r.top);
    side(style_right_colour, m_right);
    ::LineTo(dc->m_hDC, r.right - 1, r.bottom - 1);
    side(style_bottom_colour, m_bottom);
    ::LineTo(dc->m_hDC, r.left - 1, r.bottom - 1);
}

void vcFrame::fill_face(CDC* dc) {
    if (m_nStyle & style_gradient)
        fill_gradient(dc);
    else
        fill_solid(dc);
}

void vcFrame::fill_solid(CDC* dc) {
    dc->FillSolidRect(&m_bounds, m_background);
}

void vcFrame::fill_gradient(CDC* dc) {
    // The shade is the gradient painter's code: its direction and whether the light band lies inside.
    Gradient_mgr::instance().draw_color_gradient_shaded(dc->m_hDC, m_background, gradient_amount, m_bounds,
                                                        m_nShade, 0, 1);
}

vcLabel::vcLabel(LONG id, const vq_string& caption, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_label, id, bounds, style), m_text(caption) {
    vcLabel::reset_font();
}

void vcLabel::reset_font() {
    std::memset(&m_font, 0, sizeof m_font);
    std::strcpy(m_font.lfFaceName, "Arial");
    m_font.lfWeight = 500;
    m_font.lfCharSet = 1;
    m_nMode = mode_text;
    m_colour = 0;
    std::fill(std::begin(m_parts), std::end(m_parts), 0);
    m_bPartsParsed = false;
}

void vcLabel::set_text(const vq_string& text) {
    m_text = text;
    m_bPartsParsed = false;
}

void vcLabel::set_mode(LONG mode) {
    m_nMode = mode;
    m_bPartsParsed = false;
}

const LONG* vcLabel::get_super_line_parts() {
    if (!m_bPartsParsed) {
        Super_line_parts parts;
        Super_line_toolkit::parse_parts(m_text.c_str(), parts);
        m_parts[0] = parts.start;
        m_parts[1] = parts.line;
        m_parts[2] = parts.end;
        UpdateSuperLine(m_superLine, parts, Super_line_toolkit::thread_document());
        m_bPartsParsed = true;
    }
    return m_parts;
}

void vcLabel::paint(CDC* dc) {
    if (!is_visible())
        return;
    switch (m_nMode) {
    case mode_text:
        paint_text(dc);
        break;
    case mode_super_line:
        paint_super_line(dc);
        break;
    case mode_icon:
        paint_icon(dc);
        break;
    case mode_line:
        paint_line(dc);
        break;
    case mode_hatch:
        paint_hatch(dc);
        break;
    default:
        break;
    }
}

void vcLabel::paint_text(CDC* dc) {
    m_font.lfHeight = -::MulDiv(8, dc->GetDeviceCaps(LOGPIXELSY), 72);
    const int mode = dc->SetBkMode((m_nStyle & style_opaque) ? OPAQUE : TRANSPARENT);
    const COLORREF text = dc->SetTextColor(m_colour);
    CGDIState state;
    gdi.SetFont(dc->m_hDC, m_font, &state);
    // SetFont may change the colour and mode with its own defaults: the label's win.
    dc->SetTextColor(m_colour);
    dc->SetBkMode((m_nStyle & style_opaque) ? OPAQUE : TRANSPARENT);
    RECT r = m_bounds;
    ::DrawText(dc->m_hDC, m_text.c_str(), -1, &r, m_nFormat);
    dc->SetTextColor(text);
    dc->SetBkMode(mode);
}

void vcLabel::paint_super_line(CDC* dc) {
    get_super_line_parts();
    const LONG mid = m_bounds.top + (m_bounds.bottom - m_bounds.top) / 2;
    CGDIState state;
    gdi.SetPen(dc->m_hDC, PS_SOLID, 2, m_colour, &state);
    m_superLine.DrawSuperLine(dc->m_hDC, POINT{m_bounds.left, mid}, POINT{m_bounds.right, mid}, 500, 500, 500,
                              7, 0, 0);
}

void vcLabel::paint_icon(CDC* dc) {
    SIZE size{0, 0};
    HICON icon = icon_manager.GetIconHandleById(m_nImage, get_width(), get_height(), 32, &size, 0);
    if (icon == nullptr)
        return;
    const LONG x = m_bounds.left + (get_width() - size.cx) / 2;
    const LONG y = m_bounds.top + (get_height() - size.cy) / 2;
    ::DrawIconEx(dc->m_hDC, x, y, icon, size.cx, size.cy, 0, nullptr, DI_NORMAL);
}

void vcLabel::paint_line(CDC* dc) {
    const LONG mid = m_bounds.top + (m_bounds.bottom - m_bounds.top) / 2;
    CGDIState state;
    gdi.SetPen(dc->m_hDC, static_cast<int>(m_nImage), 1, m_colour, &state);
    ::MoveToEx(dc->m_hDC, m_bounds.left, mid, nullptr);
    ::LineTo(dc->m_hDC, m_bounds.right, mid);
}

void vcLabel::paint_hatch(CDC* dc) {
    LOGBRUSH lb{BS_HATCHED, ::GetTextColor(dc->m_hDC), static_cast<ULONG_PTR>(m_nImage - 1)};
    const win32::Brush hatch{::CreateBrushIndirect(&lb)};
    const COLORREF back = ::SetBkColor(dc->m_hDC, 0xFFFFFF);
    RECT r{m_bounds.left + 1, m_bounds.top + 1, m_bounds.right - 1, m_bounds.bottom - 2};
    ::FillRect(dc->m_hDC, &r, hatch.get());
    ::SetBkColor(dc->m_hDC, back);
}
