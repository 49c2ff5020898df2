// The library's scroll bar, drawn by its holder inside the holder's own window: two arrow buttons, the
// track and the thumb, with the position and the visible proportion in ten-thousandths as the holder
// gives them. Every scroll the bar asks for is absolute (mode 1, ten-thousandths): an arrow moves a
// twentieth of the page, a press on the track a page towards the press, and the thumb follows the
// mouse while it is dragged. Each scroll ends by asking the holder to invalidate the bar.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>

class Scrollbar;

// What a bar asks of the window that carries it; the slot order is binding.
class IScrollbar_holder {
public:
    virtual ~IScrollbar_holder();
    // The first visible part, 0 to 10000.
    virtual long GetScrollPosition(long nId) = 0;
    // The visible proportion, 0 to 10000 (10000: nothing to scroll).
    virtual long GetScrollPage(long nId) = 0;
    // Mode 1 scrolls to a position in ten-thousandths; other modes are the holder's own.
    virtual long Scroll(long nId, long nMode, long nAmount) = 0;
    virtual void RedrawScrollbar(long nId, bool bNow) = 0;
    // The rectangle the bars of the holder share (client pixels).
    virtual void GetScrollbarFrame(RECT& rect, long nId) = 0;
    virtual void InvalidateScrollbar(long nId) = 0;
    virtual Scrollbar* ScrollbarAtScreenPoint(POINT) { return nullptr; }
    virtual void SetScrollbarsState(std::uint8_t, bool) {}
    virtual void InvalidateScrollbars() {}
    // The user let go of the bar after a scroll (the button came up).
    virtual void end_scroll(long) {}
};

namespace scroll_mode {
// Animated: the holder glides by the amount (its own units) instead of jumping.
enum : long { relative = 0, absolute = 1, animated = 2 };
}

class Scrollbar {
public:
    enum Orientation { horizontal = 0, vertical = 1 };
    enum Zone { none, arrow_back, arrow_forward, page_back, page_forward, thumb };
    static constexpr int thickness = 17;
    static constexpr int minimum_thumb = 8;
    // The state byte of a bar in its normal look.
    static constexpr std::uint8_t normal_state = 127;

    Scrollbar(IScrollbar_holder* pHolder, long nId, Orientation orientation) noexcept
        : m_pHolder(pHolder), m_nId(nId), m_orientation(orientation) {}
    Scrollbar(IScrollbar_holder* pHolder, long nId, bool bVertical) noexcept
        : Scrollbar(pHolder, nId, bVertical ? vertical : horizontal) {}

    long get_id() const noexcept { return m_nId; }
    Orientation orientation() const noexcept { return m_orientation; }
    // A bar beside a drawing turns with the drawing.
    void set_orientation(Orientation orientation) noexcept { m_orientation = orientation; }
    IScrollbar_holder* get_holder() const noexcept { return m_pHolder; }

    // The bar's rectangle: the one set, else its edge of the holder's frame (the vertical bar at the
    // right, the horizontal one at the bottom, leaving the corner between them).
    RECT get_rect() const;
    void set_rect(const RECT& rect) noexcept;
    bool is_visible() const noexcept { return m_bVisible; }
    void set_visible(bool bVisible) noexcept { m_bVisible = bVisible; }
    // Something to scroll.
    bool IsEnabled() const;
    bool is_pressed() const noexcept { return m_pressed != none; }

    // The track between the arrows (less the slider margins) and the thumb on it.
    RECT get_slider_area_rect() const;
    RECT thumb_rect() const;
    void set_slider_margins(int nStart, int nEnd) noexcept;
    Zone hit(POINT point) const;

    // A press on the bar: false when not on it (a disabled bar takes the press and does nothing).
    bool OnLButtonDown(UINT nFlags, int x, int y);
    void OnMouseMove(UINT nFlags, int x, int y);
    void OnLButtonUp(UINT nFlags, int x, int y);

    void draw(HDC dc) const;
    // Asks the holder to draw the bar again.
    void invalidate(long nFlags = 0);
    // A frame around the bar that the user-assistance animation shows.
    void set_drawing_with_outline(bool bOn) noexcept { m_bOutline = bOn; }
    bool is_drawing_with_outline() const noexcept { return m_bOutline; }
    void set_state(std::uint8_t state) noexcept { m_state = state; }
    std::uint8_t get_state() const noexcept { return m_state; }

    // While something is dragged over the holder, the edges that scroll it: within `autoscroll_margin`
    // pixels of the vertical bar's top (5: up) or bottom (6: down), else of the horizontal bar's left
    // (7) or right (8) end, where there is something to scroll that way; 0 elsewhere.
    static constexpr int autoscroll_margin = 21;
    enum : int { scroll_none = 0, scroll_up = 5, scroll_down = 6, scroll_left = 7, scroll_right = 8 };
    static int autoscroll_zone(const Scrollbar& vertical_bar, const Scrollbar& horizontal_bar, POINT point);

private:
    int along(POINT p) const noexcept { return m_orientation == vertical ? p.y : p.x; }
    int start_of(const RECT& r) const noexcept { return m_orientation == vertical ? r.top : r.left; }
    int end_of(const RECT& r) const noexcept { return m_orientation == vertical ? r.bottom : r.right; }
    long position() const;
    long page() const;
    void scroll_to(long position);

    IScrollbar_holder* m_pHolder;
    long m_nId;
    Orientation m_orientation;
    RECT m_rect{0, 0, 0, 0};
    bool m_bOwnRect = false;
    bool m_bVisible = true;
    bool m_bOutline = false;
    std::uint8_t m_state = normal_state;
    int m_nMarginStart = 0, m_nMarginEnd = 0;
    Zone m_pressed = none;
    int m_nGrab = 0; // where the thumb was taken, from its start
};
