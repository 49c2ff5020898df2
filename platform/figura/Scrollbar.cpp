#include "figura/Scrollbar.h"

#include "win32/ctl_common.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"

#include <algorithm>

namespace {

bool scrollbar_contains(const RECT& r, POINT p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

} // namespace

IScrollbar_holder::~IScrollbar_holder() = default;

long Scrollbar::position() const {
    return m_pHolder ? std::clamp(m_pHolder->GetScrollPosition(m_nId), 0L, 10000L) : 0;
}

long Scrollbar::page() const {
    return m_pHolder ? std::clamp(m_pHolder->GetScrollPage(m_nId), 0L, 10000L) : 10000;
}

void Scrollbar::scroll_to(long to) {
    if (!m_pHolder)
        return;
    m_pHolder->Scroll(m_nId, scroll_mode::absolute, std::clamp(to, 0L, std::max(0L, 10000 - page())));
    m_pHolder->InvalidateScrollbar(m_nId);
}

RECT Scrollbar::get_rect() const {
    if (m_bOwnRect || !m_pHolder)
        return m_rect;
    RECT frame{0, 0, 0, 0};
    m_pHolder->GetScrollbarFrame(frame, m_nId);
    RECT r = frame;
    if (m_orientation == vertical) {
        r.left = std::max(frame.left, frame.right - thickness);
        r.bottom = std::max(frame.top, frame.bottom - thickness);
    } else {
        r.top = std::max(frame.top, frame.bottom - thickness);
        r.right = std::max(frame.left, frame.right - thickness);
    }
    return r;
}

void Scrollbar::set_rect(const RECT& rect) noexcept {
    m_rect = rect;
    m_bOwnRect = true;
}

void Scrollbar::set_slider_margins(int nStart, int nEnd) noexcept {
    m_nMarginStart = std::max(0, nStart);
    m_nMarginEnd = std::max(0, nEnd);
}

bool Scrollbar::IsEnabled() const {
    return page() < 10000;
}

RECT Scrollbar::get_slider_area_rect() const {
    const RECT bar = get_rect();
    RECT t = bar;
    // The arrows are square, and share a bar too short for both.
    const int length = end_of(bar) - start_of(bar);
    const int arrow = std::min(thickness, length / 2);
    const int from = arrow + m_nMarginStart;
    const int to = arrow + m_nMarginEnd;
    if (m_orientation == vertical) {
        t.top += from;
        t.bottom = std::max(t.top, t.bottom - to);
    } else {
        t.left += from;
        t.right = std::max(t.left, t.right - to);
    }
    return t;
}

RECT Scrollbar::thumb_rect() const {
    const RECT track = get_slider_area_rect();
    const int length = end_of(track) - start_of(track);
    if (!IsEnabled() || length < minimum_thumb)
        return RECT{0, 0, 0, 0};
    const std::int64_t pg = page();
    const std::int64_t pos = position();
    const int size = std::clamp(static_cast<int>(length * pg / 10000), minimum_thumb, length);
    // The positions run from 0 to 10000 - page as the thumb runs over the room it leaves.
    const int room = length - size;
    const std::int64_t span = 10000 - pg;
    const int from = span > 0 ? static_cast<int>(std::clamp<std::int64_t>(room * pos / span, 0, room)) : 0;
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

Scrollbar::Zone Scrollbar::hit(POINT p) const {
    const RECT bar = get_rect();
    if (!m_bVisible || !scrollbar_contains(bar, p))
        return none;
    const RECT track = get_slider_area_rect();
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

bool Scrollbar::OnLButtonDown(UINT, int x, int y) {
    const POINT p{x, y};
    if (!m_bVisible || !scrollbar_contains(get_rect(), p))
        return false;
    if (!IsEnabled())
        return true; // the press lands on the bar and does nothing
    const Zone zone = hit(p);
    m_pressed = zone;
    const long pg = page();
    const long line = std::max(1L, pg / 20);
    switch (zone) {
    case arrow_back:
        scroll_to(position() - line);
        break;
    case arrow_forward:
        scroll_to(position() + line);
        break;
    case page_back:
        scroll_to(position() - pg);
        break;
    case page_forward:
        scroll_to(position() + pg);
        break;
    case thumb:
        m_nGrab = along(p) - start_of(thumb_rect());
        invalidate();
        break;
    case none:
        break;
    }
    return true;
}

void Scrollbar::OnMouseMove(UINT, int x, int y) {
    if (m_pressed != thumb)
        return;
    const RECT track = get_slider_area_rect();
    const RECT t = thumb_rect();
    const int room = (end_of(track) - start_of(track)) - (end_of(t) - start_of(t));
    if (room <= 0)
        return;
    const int from = std::clamp(along(POINT{x, y}) - m_nGrab - start_of(track), 0, room);
    // The thumb's start over the track is the position; its far end reaches 10000 - page.
    const std::int64_t pg = page();
    scroll_to(static_cast<long>(from * (10000 - pg) / room));
}

void Scrollbar::OnLButtonUp(UINT, int, int) {
    if (m_pressed == none)
        return;
    m_pressed = none;
    if (m_pHolder)
        m_pHolder->end_scroll(m_nId);
    invalidate();
}

void Scrollbar::invalidate(long) {
    if (m_pHolder)
        m_pHolder->InvalidateScrollbar(m_nId);
}

void Scrollbar::draw(HDC dc) const {
    const RECT bar = get_rect();
    if (!m_bVisible || bar.right <= bar.left || bar.bottom <= bar.top)
        return;
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // The track a little lighter than the buttons.
    const COLORREF track_colour =
        RGB((GetRValue(face) + 255) / 2, (GetGValue(face) + 255) / 2, (GetBValue(face) + 255) / 2);
    RECT back = bar, forward = bar;
    const int length = end_of(bar) - start_of(bar);
    const int arrow = std::min(thickness, length / 2);
    RECT track = bar;
    if (m_orientation == vertical) {
        back.bottom = bar.top + arrow;
        forward.top = bar.bottom - arrow;
        track.top = back.bottom;
        track.bottom = forward.top;
    } else {
        back.right = bar.left + arrow;
        forward.left = bar.right - arrow;
        track.left = back.right;
        track.right = forward.left;
    }
    win32::fill_solid(dc, track, track_colour);
    const bool enabled = IsEnabled();
    win32::detail::draw_button_face(dc, back, m_pressed == arrow_back, false);
    win32::detail::draw_arrow(dc, back, m_orientation == vertical ? 0 : 2, enabled);
    win32::detail::draw_button_face(dc, forward, m_pressed == arrow_forward, false);
    win32::detail::draw_arrow(dc, forward, m_orientation == vertical ? 1 : 3, enabled);
    const RECT t = thumb_rect();
    if (t.right > t.left && t.bottom > t.top) {
        win32::detail::draw_button_face(dc, t, m_pressed == thumb, false);
        // A lit bar (state below the normal 127): the thumb takes on the highlight colour, the more
        // the lower the state.
        if (m_state < normal_state) {
            const int k = normal_state - m_state; // 1..127
            const auto mix = [k](int from, int to) { return from + (to - from) * k / normal_state; };
            RECT inner = t;
            InflateRect(&inner, -2, -2);
            if (inner.right > inner.left && inner.bottom > inner.top) {
                win32::fill_solid(
                    dc, inner,
                    RGB(mix(GetRValue(face), 70), mix(GetGValue(face), 130), mix(GetBValue(face), 220)));
            }
        }
    }
    if (m_bOutline) {
        win32::frame_solid(dc, bar, RGB(0, 0, 0));
    }
}

int Scrollbar::autoscroll_zone(const Scrollbar& v, const Scrollbar& h, POINT p) {
    const auto near = [](int distance) { return distance >= 0 && distance < autoscroll_margin; };
    const auto can_go_back = [](const Scrollbar& b) { return b.position() > 0; };
    const auto can_go_on = [](const Scrollbar& b) {
        return b.IsEnabled() && b.position() + b.page() < 10000;
    };
    if (v.m_bVisible) {
        const RECT r = v.get_rect();
        if (near(p.y - r.top))
            return can_go_back(v) ? scroll_up : scroll_none;
        if (near(r.bottom - p.y))
            return can_go_on(v) ? scroll_down : scroll_none;
    }
    if (h.m_bVisible) {
        const RECT r = h.get_rect();
        if (near(p.x - r.left))
            return can_go_back(h) ? scroll_left : scroll_none;
        if (near(r.right - p.x))
            return can_go_on(h) ? scroll_right : scroll_none;
    }
    return scroll_none;
}
