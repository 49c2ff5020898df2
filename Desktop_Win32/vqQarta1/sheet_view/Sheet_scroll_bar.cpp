#include "sheet_view/Sheet_scroll_bar.h"

#include "win32/ctl_common.h"
#include "win32/win32_gdi.h"

#include <algorithm>

namespace {

bool inside(const RECT& r, POINT p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

bool Sheet_scroll_bar::is_enabled() const {
    return m_holder.get_page(m_id) < 10000;
}

RECT Sheet_scroll_bar::track_rect() const {
    RECT t = m_rect;
    // The arrows are square, and share a bar too short for both.
    const int length = end_of(m_rect) - start_of(m_rect);
    const int arrow = std::min(thickness, length / 2);
    if (m_orientation == vertical) {
        t.top += arrow;
        t.bottom -= arrow;
    } else {
        t.left += arrow;
        t.right -= arrow;
    }
    return t;
}

RECT Sheet_scroll_bar::thumb_rect() const {
    const RECT track = track_rect();
    const int length = end_of(track) - start_of(track);
    if (!is_enabled() || length < minimum_thumb)
        return RECT{0, 0, 0, 0};
    const std::int64_t page = std::clamp(m_holder.get_page(m_id), 0, 10000);
    const std::int64_t position = std::clamp(m_holder.get_position(m_id), 0, 10000);
    const int size = std::clamp(static_cast<int>(length * page / 10000), minimum_thumb, length);
    // The positions run from 0 to 10000 - page as the thumb runs over the room it leaves.
    const int room = length - size;
    const std::int64_t span = 10000 - page;
    const int from =
        span > 0 ? static_cast<int>(std::clamp<std::int64_t>(room * position / span, 0, room)) : 0;
    RECT r = track;
    if (m_orientation == vertical) {
        r.top = track.top + from;
        r.bottom = r.top + size;
    } else {
        r.left = track.left + from;
        r.right = r.left + size;
    }
    return r;
}

Sheet_scroll_bar::Zone Sheet_scroll_bar::hit(POINT p) const {
    if (!m_visible || !inside(m_rect, p))
        return none;
    const RECT track = track_rect();
    if (along(p) < start_of(track))
        return arrow_back;
    if (along(p) >= end_of(track))
        return arrow_forward;
    const RECT t = thumb_rect();
    if (t.right <= t.left)
        return none;
    if (along(p) < start_of(t))
        return page_back;
    if (along(p) >= end_of(t))
        return page_forward;
    return thumb;
}

bool Sheet_scroll_bar::on_button_down(POINT p, std::int32_t line, std::int32_t page) {
    const Zone zone = hit(p);
    if (!m_visible || !inside(m_rect, p))
        return false;
    if (!is_enabled())
        return true; // the press lands on the bar and does nothing
    m_pressed = zone;
    switch (zone) {
    case arrow_back:
        m_holder.scroll_bar_by(m_id, 0, -line);
        break;
    case arrow_forward:
        m_holder.scroll_bar_by(m_id, 0, line);
        break;
    case page_back:
        m_holder.scroll_bar_by(m_id, 0, -page);
        break;
    case page_forward:
        m_holder.scroll_bar_by(m_id, 0, page);
        break;
    case thumb:
        m_grab = along(p) - start_of(thumb_rect());
        break;
    case none:
        break;
    }
    m_holder.invalidate_bar(m_id);
    return true;
}

void Sheet_scroll_bar::on_mouse_move(POINT p) {
    if (m_pressed != thumb)
        return;
    const RECT track = track_rect();
    const RECT t = thumb_rect();
    const int room = (end_of(track) - start_of(track)) - (end_of(t) - start_of(t));
    if (room <= 0)
        return;
    const int from = std::clamp(along(p) - m_grab - start_of(track), 0, room);
    // The thumb's start over the track is the position; its far end reaches 10000 - page.
    const std::int64_t page = std::clamp(m_holder.get_page(m_id), 0, 10000);
    m_holder.scroll_bar_by(m_id, 1, static_cast<std::int32_t>(from * (10000 - page) / room));
    m_holder.invalidate_bar(m_id);
}

void Sheet_scroll_bar::on_button_up() {
    if (m_pressed == none)
        return;
    m_pressed = none;
    m_holder.invalidate_bar(m_id);
}

void Sheet_scroll_bar::draw(HDC dc) const {
    if (!m_visible || m_rect.right <= m_rect.left || m_rect.bottom <= m_rect.top)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The track a little lighter than the buttons.
    HBRUSH track_brush = CreateSolidBrush(
        RGB((GetRValue(face) + 255) / 2, (GetGValue(face) + 255) / 2, (GetBValue(face) + 255) / 2));
    const RECT track = track_rect();
    FillRect(dc, &track, track_brush);
    DeleteObject(track_brush);
    RECT back = m_rect, forward = m_rect;
    if (m_orientation == vertical) {
        back.bottom = track.top;
        forward.top = track.bottom;
    } else {
        back.right = track.left;
        forward.left = track.right;
    }
    const bool enabled = is_enabled();
    win32::detail::draw_button_face(dc, back, m_pressed == arrow_back, false);
    win32::detail::draw_arrow(dc, back, m_orientation == vertical ? 0 : 2, enabled);
    win32::detail::draw_button_face(dc, forward, m_pressed == arrow_forward, false);
    win32::detail::draw_arrow(dc, forward, m_orientation == vertical ? 1 : 3, enabled);
    const RECT t = thumb_rect();
    if (t.right > t.left && t.bottom > t.top)
        win32::detail::draw_button_face(dc, t, false, false);
}

int Sheet_scroll_bar::autoscroll_zone(const Sheet_scroll_bar& v, const Sheet_scroll_bar& h, POINT p) {
    const auto near = [](int distance) { return distance >= 0 && distance < autoscroll_margin; };
    const auto can_go_back = [](const Sheet_scroll_bar& b) { return b.m_holder.get_position(b.m_id) > 0; };
    const auto can_go_on = [](const Sheet_scroll_bar& b) {
        return b.is_enabled() && b.m_holder.get_position(b.m_id) + b.m_holder.get_page(b.m_id) < 10000;
    };
    if (v.m_visible) {
        if (near(p.y - v.m_rect.top))
            return can_go_back(v) ? scroll_up : scroll_none;
        if (near(v.m_rect.bottom - p.y))
            return can_go_on(v) ? scroll_down : scroll_none;
    }
    if (h.m_visible) {
        if (near(p.x - h.m_rect.left))
            return can_go_back(h) ? scroll_left : scroll_none;
        if (near(h.m_rect.right - p.x))
            return can_go_on(h) ? scroll_right : scroll_none;
    }
    return scroll_none;
}
