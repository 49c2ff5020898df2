#include "controls/Clock_ctrl.h"

#include "controls/control_window.h"

#include "controls/Calendar_ctrl.h"
#include "controls/popup_skin.h"

#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <cmath>
#include <string>

using Clock_layout = Clock_ctrl::Clock_layout;

namespace {

constexpr const char* class_name = "Clock_ctrl";
// The dial's angles are computed with this value of pi, so its points are the same everywhere.
constexpr double pi = 3.1415927;

void register_class() {
    controls::register_control_class(class_name, CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | 0x20000, 15);
}

int s(int v) {
    return Calendar_layout::scale_value(v);
}
POINT s(POINT p) {
    return POINT{s(p.x), s(p.y)};
}
RECT s(const RECT& r) {
    return RECT{s(r.left), s(r.top), s(r.right), s(r.bottom)};
}

void text_at(HDC dc, int x, int y, const std::string& text) {
    ::TextOut(dc, x, y, text.c_str(), static_cast<int>(text.size()));
}

} // namespace

POINT Clock_layout::turn(POINT p, POINT c, double a) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    return POINT{static_cast<LONG>(std::lround(c.x + dx * std::cos(a) - dy * std::sin(a))),
                 static_cast<LONG>(std::lround(c.y + dx * std::sin(a) + dy * std::cos(a)))};
}

Clock_layout Clock_layout::build(int time_mode) {
    const bool in_place = time_mode != 1;
    const int W = in_place ? 373 : 276, H = 306;
    const POINT c{in_place ? W / 2 + 1 : W / 2 - 5, H / 2 + 14};
    constexpr int R1 = 97, R2 = 53, w = 4, h = 5;
    Clock_layout l;
    l.width = s(W);
    l.height = s(H);
    l.small_font = s(9);
    l.highlight_font = s(15);
    l.big_font = s(26);
    l.close = s(in_place ? RECT{342, 6, 362, 26} : RECT{248, 6, 268, 26});
    l.half = s(in_place ? RECT{165, 21, 215, 56} : RECT{111, 21, 161, 56});
    l.confirm = s(RECT{27, 31, 92, 56});
    l.date = s(RECT{227, 267, 347, 292});
    l.centre = s(c);
    auto top_marker = [&](int R) {
        return Octagon{POINT{c.x - w, c.y - R - h + 1}, POINT{c.x - w + 1, c.y - R - h},
                       POINT{c.x + w - 1, c.y - R - h}, POINT{c.x + w, c.y - R - h + 1},
                       POINT{c.x + w, c.y - R + h - 1}, POINT{c.x + w - 1, c.y - R + h},
                       POINT{c.x - w + 1, c.y - R + h}, POINT{c.x - w, c.y - R + h - 1}};
    };
    const Octagon outer = top_marker(R1), inner = top_marker(R2);
    for (int k = 0; k < 12; ++k) {
        const double a = k * pi / 6;
        Octagon& o = l.outer_markers[static_cast<std::size_t>(k)];
        Octagon& i = l.inner_markers[static_cast<std::size_t>(k)];
        Octagon base_inner{};
        for (std::size_t n = 0; n < 8; ++n) {
            o[n] = s(turn(outer[n], c, a));
            base_inner[n] = turn(inner[n], c, a);
            i[n] = s(base_inner[n]);
        }
        l.hour_positions[static_cast<std::size_t>(k)] =
            s(POINT{base_inner[0].x + (base_inner[4].x - base_inner[0].x) / 2,
                    base_inner[0].y + (base_inner[4].y - base_inner[0].y) / 2});
    }
    for (int j = 0; j < 60; ++j)
        l.minute_positions[static_cast<std::size_t>(j)] = s(turn(POINT{c.x, c.y - R1}, c, j * pi / 30));
    const std::array<POINT, 4> minute{POINT{c.x - 6, c.y - 96}, POINT{c.x + 6, c.y - 96},
                                      POINT{c.x + 6, c.y - 4}, POINT{c.x - 6, c.y - 4}};
    const std::array<POINT, 4> hour{POINT{c.x - 9, c.y - 68}, POINT{c.x + 9, c.y - 68},
                                    POINT{c.x + 9, c.y + 2}, POINT{c.x - 9, c.y + 2}};
    for (std::size_t n = 0; n < 4; ++n) {
        l.minute_hand[n] = s(minute[n]);
        l.hour_hand[n] = s(hour[n]);
    }
    l.hit_radius = s(7);
    return l;
}

BEGIN_MESSAGE_MAP(Clock_ctrl, CFrameWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

Clock_ctrl::Clock_ctrl(Calendar_ctrl& owner) : m_owner(owner) {
    register_class();
    m_timeMode = owner.get_time_mode();
    m_layout = Clock_layout::build(m_timeMode);
    set_half_from_hour(owner.get_date().GetHour());
}

Clock_ctrl::~Clock_ctrl() {
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

BOOL Clock_ctrl::create() {
    if (!Create(class_name, "clock_ctrl", WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), &m_owner))
        return FALSE;
    // After the frame's own creation (which a window of this class sees only once it is made): the
    // rounded window region.
    ::SetWindowRgn(m_hWnd, make_popup_region(get_width(), get_height(), m_layout.corner_radius), FALSE);
    return TRUE;
}

void Clock_ctrl::set_time_mode(int mode) {
    m_timeMode = mode;
    m_layout = Clock_layout::build(mode);
    if (GetSafeHwnd() != nullptr)
        ::SetWindowRgn(m_hWnd, make_popup_region(get_width(), get_height(), m_layout.corner_radius), FALSE);
}

void Clock_ctrl::show_at(POINT screen) {
    set_half_from_hour(m_owner.get_date().GetHour());
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, screen.x, screen.y, get_width(), get_height(),
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

void Clock_ctrl::hide() {
    if (GetSafeHwnd() != nullptr)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                       SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
}

void Clock_ctrl::on_click(POINT p) {
    if (m_timeMode == 2 && ::PtInRect(&m_layout.date, p)) {
        m_owner.toggle_clock();
        return;
    }
    if (m_timeMode == 1 && ::PtInRect(&m_layout.close, p)) {
        hide();
        return;
    }
    if (::PtInRect(&m_layout.half, p)) {
        toggle_half();
        return;
    }
    if (!::PtInRect(&m_layout.confirm, p)) {
        pick_time(p);
        return;
    }
    m_owner.end_popup(0);
}

void Clock_ctrl::toggle_half() {
    const int was_night = m_nightHalf;
    m_nightHalf = was_night ? 0 : 1;
    const int hour = m_owner.get_date().GetHour();
    const bool back = (!was_night && hour >= 12) || (was_night && hour >= 13);
    m_owner.set_hour(back ? hour - 12 : hour + 12);
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

void Clock_ctrl::pick_time(POINT p) {
    const int r2 = m_layout.hit_radius * m_layout.hit_radius;
    auto near = [&](POINT q) {
        const int dx = q.x - p.x, dy = q.y - p.y;
        return dx * dx + dy * dy <= r2;
    };
    for (int k = 0; k < 12; ++k)
        if (near(m_layout.hour_positions[static_cast<std::size_t>(k)])) {
            const int hour = m_nightHalf ? (k < 6 ? k : k + 12) : (k < 6 ? k + 12 : k);
            m_owner.set_hour(hour);
            break;
        }
    for (int j = 0; j < 60; ++j)
        if (near(m_layout.minute_positions[static_cast<std::size_t>(j)])) {
            m_owner.set_minute(j);
            break;
        }
    if (GetSafeHwnd() != nullptr)
        Invalidate(FALSE);
}

LRESULT Clock_ctrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0;
    case WM_LBUTTONDOWN:
        on_click(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    default:
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
}

BOOL Clock_ctrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Clock_ctrl::OnPaint() {
    paint_double_buffered(m_hWnd, [this](HDC dc, const RECT& face) { paint_face(dc, face); });
}

void Clock_ctrl::paint_face(HDC dc, const RECT& face) {
    paint_popup_skin(dc, face, m_layout.corner_radius);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, controls::popup_text_color);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    auto with_font = [dc](int points, int weight, auto draw) {
        const win32::Font font = make_popup_font(dc, points, weight);
        const win32::Selection selected(dc, font.get());
        draw();
    };
    with_font(m_layout.small_font, FW_NORMAL,
              [&] { text_at(dc, m_layout.close.left + 1, m_layout.close.top + 1, "[X]"); });
    with_font(m_layout.big_font, FW_NORMAL,
              [&] { text_at(dc, m_layout.half.left + 1, m_layout.half.top + 1, m_nightHalf ? "00" : "12"); });

    const win32::Pen marker_pen{::CreatePen(PS_SOLID, 1, RGB(128, 128, 128))};
    const win32::Pen hand_pen{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
    const win32::Brush black{::CreateSolidBrush(RGB(0, 0, 0))};
    const win32::Selection pen(dc, marker_pen.get());
    const win32::Selection brush(dc, black.get());
    for (std::size_t k = 0; k < 12; ++k) {
        ::Polygon(dc, m_layout.outer_markers[k].data(), 8);
        ::Polygon(dc, m_layout.inner_markers[k].data(), 8);
    }
    const vq_date date = m_owner.get_date();
    const int H = date.IsNull() ? 0 : date.GetHour(), M = date.IsNull() ? 0 : date.GetMinute();
    pen.select(hand_pen.get());
    auto hand = [&](const std::array<POINT, 4>& pts, double angle) {
        std::array<POINT, 4> turned{};
        for (std::size_t n = 0; n < 4; ++n)
            turned[n] = Clock_layout::turn(pts[n], m_layout.centre, angle);
        ::Polygon(dc, turned.data(), 4);
    };
    hand(m_layout.minute_hand, M * pi / 30);
    hand(m_layout.hour_hand, H * pi / 6 + M * pi / 360);

    if (m_timeMode != 2 || date.IsNull())
        return;
    const std::string time = std::to_string(H) + ":" + (M < 10 ? "0" : "") + std::to_string(M);
    with_font(m_layout.highlight_font, FW_BOLD, [&] {
        text_at(dc, m_layout.confirm.left + 1, m_layout.confirm.top + 1, time);
        text_at(dc, m_layout.date.left + 1, m_layout.date.top + 1, date.GetFormattedDate(9).c_str());
    });
}
