// A scroll bar the sheet draws inside its own rectangle: two arrow buttons, the track and the thumb,
// with the position and the visible proportion in ten-thousandths as the bar's holder gives them. A
// press on an arrow scrolls a line, on the track a page towards the press, and the thumb follows the
// mouse while it is dragged.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>

// What a bar asks of the one it scrolls.
class Scrollbar_holder {
public:
    virtual ~Scrollbar_holder() = default;
    // The first visible part, 0 to 10000.
    virtual std::int32_t get_position(int bar) const = 0;
    // The visible proportion; 10000 when there is nothing to scroll.
    virtual std::int32_t get_page(int bar) const = 0;
    // Action 0 scrolls by pixels, any other to a position in ten-thousandths.
    virtual void scroll_bar_by(int bar, int action, std::int32_t value) = 0;
    // The bar's look changed: it is drawn again with the next paint.
    virtual void invalidate_bar(int bar) = 0;
};

class Sheet_scroll_bar {
public:
    enum Orientation { horizontal = 0, vertical = 1 };
    enum Zone { none, arrow_back, arrow_forward, page_back, page_forward, thumb };
    static constexpr int thickness = 17;
    static constexpr int minimum_thumb = 8;

    Sheet_scroll_bar(Scrollbar_holder& holder, int id, Orientation orientation) noexcept
        : m_holder(holder), m_id(id), m_orientation(orientation) {}

    int id() const noexcept { return m_id; }
    Orientation orientation() const noexcept { return m_orientation; }
    const RECT& rect() const noexcept { return m_rect; }
    void set_rect(const RECT& rect) noexcept { m_rect = rect; }
    bool is_visible() const noexcept { return m_visible; }
    void set_visible(bool visible) noexcept { m_visible = visible; }
    // Something to scroll.
    bool is_enabled() const;
    bool is_pressed() const noexcept { return m_pressed != none; }

    // The track between the arrows and the thumb on it, in the holder's window.
    RECT track_rect() const;
    RECT thumb_rect() const;
    Zone hit(POINT point) const;

    // A press on the bar (false: not on it); `line` and `page` are the steps in pixels.
    bool on_button_down(POINT point, std::int32_t line, std::int32_t page);
    void on_mouse_move(POINT point);
    void on_button_up();

    void draw(HDC dc) const;

    // While rows are dragged over the sheet, the edges that scroll it: within `autoscroll_margin`
    // pixels of the vertical bar's top (5: up) or bottom (6: down), else of the horizontal bar's left
    // (7) or right (8) end, where there is something to scroll that way; 0 elsewhere.
    static constexpr int autoscroll_margin = 21;
    enum : int { scroll_none = 0, scroll_up = 5, scroll_down = 6, scroll_left = 7, scroll_right = 8 };
    static int autoscroll_zone(const Sheet_scroll_bar& vertical_bar, const Sheet_scroll_bar& horizontal_bar,
                               POINT point);

private:
    // Along the bar: the coordinate of a point, and the ends of a rectangle.
    int along(POINT p) const noexcept { return m_orientation == vertical ? p.y : p.x; }
    int start_of(const RECT& r) const noexcept { return m_orientation == vertical ? r.top : r.left; }
    int end_of(const RECT& r) const noexcept { return m_orientation == vertical ? r.bottom : r.right; }

    Scrollbar_holder& m_holder;
    int m_id;
    Orientation m_orientation;
    RECT m_rect{0, 0, 0, 0};
    bool m_visible = true;
    Zone m_pressed = none;
    int m_grab = 0; // where the thumb was taken, from its start
};
