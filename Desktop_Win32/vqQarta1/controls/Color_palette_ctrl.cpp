#include "controls/Color_palette_ctrl.h"

#include "controls/Color_ctrl.h"
#include "controls/control_window.h"
#include "controls/hsl_color.h"
#include "controls/popup_skin.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <optional>

using Color_palette_layout = Color_palette_ctrl::Color_palette_layout;

namespace {

constexpr const char* class_name = "Color_palette_ctrl";

int modulo_256(int v) {
    return ((v % 256) + 256) % 256;
}

void text_at(HDC dc, int x, int y, UINT id) {
    const std::string text = controls::resource_string(id);
    ::TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

Color_palette_ctrl::Color_palette_ctrl(Color_ctrl& owner) : m_owner(owner) {
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | 0x20000, 15);
}

Color_palette_ctrl::~Color_palette_ctrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Color_palette_ctrl::create() {
    if (!Create(class_name, "color_palette_ctrl", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), &m_owner))
        return FALSE;
    ::SetWindowRgn(m_hWnd, make_popup_region(m_layout.width, m_layout.height, m_layout.corner_radius), FALSE);
    return TRUE;
}

void Color_palette_ctrl::show_at(POINT position) {
    if (GetSafeHwnd() == nullptr)
        return;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system's name for the place below the topmost windows
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, position.x, position.y, get_width(), get_height(), SWP_SHOWWINDOW);
    SetFocus();
}

void Color_palette_ctrl::hide() {
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Color_palette_ctrl::on_click(UINT, POINT p) {
    const Color_ctrl_layout& owner = m_owner.layout();
    const RECT bar = m_layout.bar();
    if (::PtInRect(&m_layout.back, p)) {
        m_owner.toggle_rgb_mode();
    } else if (::PtInRect(&owner.confirm, p)) {
        m_owner.accept_and_end();
    } else if (::PtInRect(&m_layout.field, p)) {
        const controls::Hsl hsl{modulo_256(p.x - m_layout.field.left),
                                modulo_256(m_layout.field.top - p.y - 16), 120};
        m_owner.take_picked_colour(controls::rgb_of_hsl(hsl));
    } else if (::PtInRect(&bar, p)) {
        controls::Hsl hsl = controls::hsl_of_rgb(m_owner.get_color() & 0xFFFFFF);
        hsl.lightness = modulo_256(p.x - m_layout.bar_left);
        m_owner.take_picked_colour(controls::rgb_of_hsl(hsl));
    }
}

LRESULT Color_palette_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (const std::optional<LRESULT> own = controls::owner_driven_popup_answer(message))
        return *own;
    switch (message) {
    case WM_PAINT:
        paint_double_buffered(m_hWnd, [this](HDC dc, const RECT& face) { paint_face(dc, face); });
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

void Color_palette_ctrl::paint_face(HDC dc, const RECT& face) {
    const Color_ctrl_layout& owner = m_owner.layout();
    paint_popup_skin(dc, face, m_layout.corner_radius);
    {
        const Popup_text text_style(dc, m_layout.font_size);
        text_at(dc, m_layout.back.left + 1, m_layout.back.top + 1, Color_ctrl::less_label_id);
        text_at(dc, owner.confirm.left + 1, owner.confirm.top + 1, Color_ctrl::confirm_label_id);
    }

    // The field is computed once, pixel by pixel, and copied on every painting.
    const int fw = m_layout.field.right - m_layout.field.left + 1,
              fh = m_layout.field.bottom - m_layout.field.top + 1;
    if (!m_image) {
        m_image = std::make_unique<win32::Memory_bitmap>(dc, fw, fh);
        for (int r = 0; r < fh; ++r)
            for (int c = 0; c < fw; ++c)
                ::SetPixel(m_image->dc(), c, r, controls::rgb_of_hsl({c, 240 - r, 120}));
    }
    ::BitBlt(dc, m_layout.field.left, m_layout.field.top, fw, fh, m_image->dc(), 0, 0, SRCCOPY);

    const COLORREF colour = m_owner.get_color() & 0xFFFFFF;
    controls::Hsl hsl = controls::hsl_of_rgb(colour);
    for (int l = 0; l < 240; ++l)
        controls::fill(dc,
                       RECT{m_layout.bar_left + l, m_layout.bar_top, m_layout.bar_left + l + 1,
                            m_layout.bar_top + m_layout.bar_height},
                       controls::rgb_of_hsl({hsl.hue, hsl.saturation, l}));
    controls::fill(dc, m_layout.swatch, colour);

    hsl.saturation = std::min(hsl.saturation, 240);
    {
        const win32::Selection brush(dc, ::GetStockObject(BLACK_BRUSH));
        const int ax = m_layout.bar_left + hsl.lightness,
                  ay = m_layout.bar_top + m_layout.bar_height + m_layout.marker_gap;
        const POINT triangle[] = {{ax, ay}, {ax - 5, ay + 15}, {ax + 5, ay + 15}};
        ::Polygon(dc, triangle, 3);
    }

    const int cx = m_layout.field.left + hsl.hue, cy = m_layout.field.top + 240 - hsl.saturation;
    const COLORREF black = RGB(0, 0, 0);
    controls::fill(dc, RECT{cx - 12, cy, cx - 2, cy + 1}, black);
    controls::fill(dc, RECT{cx + 3, cy, cx + 13, cy + 1}, black);
    controls::fill(dc, RECT{cx, cy - 12, cx + 1, cy - 2}, black);
    controls::fill(dc, RECT{cx, cy + 3, cx + 1, cy + 13}, black);
    m_owner.paint_field_labels(dc);
}
