// Content that scrolls inside a part of its host's window with scroll bars it draws itself: the
// owner's interface (its whole and visible rectangles, its window and its scroll), the clamped scroll
// the bars and the wheel use, and the bars. All coordinates are client pixels of the owner's window.
//
// The bars do not block: a press on an arrow or a page area scrolls once and arms a repeat that the
// window's timer drives (first after half a second, then every 40 ms) while the button is really down
// and the window holds the capture; a thumb drag follows the moves the window hands on until the
// release, Escape or the loss of the capture. The capture taken for either is released on every way out.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CInternalScrollers;

// Rectangles and points from whole numbers of any width (pixels fit a LONG).
inline RECT make_rect(long l, long t, long r, long b) noexcept {
    return RECT{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
}
inline POINT make_point(long x, long y) noexcept {
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

class IInternalScroll {
public:
    IInternalScroll() = default;
    virtual ~IInternalScroll();
    IInternalScroll(const IInternalScroll&) = delete;
    IInternalScroll& operator=(const IInternalScroll&) = delete;

    // Moves the content by (dx, dy), or to (dx, dy) from its start when absolute.
    virtual long DoScroll(long dx, long dy, bool absolute, long reserved) = 0;
    virtual RECT GetWholeRect() const = 0;
    virtual RECT GetVisibleRect() const = 0;
    virtual HWND GetHwnd() const = 0;
    virtual long Scroll(long dx, long dy, bool absolute, long reserved) {
        return DoScroll(dx, dy, absolute, reserved);
    }

    // A relative scroll kept from going past either end of the content (an absolute one goes as it is);
    // 0 without scrolling when nothing is left to move.
    long ScrollClamped(long dx, long dy, bool absolute, long reserved);
    // The amounts ScrollClamped would scroll by.
    static void ClampAmounts(const RECT& visible, const RECT& whole, long& dx, long& dy) noexcept;

    CInternalScrollers* GetScrollers() const noexcept { return m_scrollers.get(); }
    void SetScrollers(std::unique_ptr<CInternalScrollers> scrollers);

protected:
    std::unique_ptr<CInternalScrollers> m_scrollers;
};

// An owner whose scrolls the repository follows: after each scroll the two scripts run with
// "UserInput" bound to the horizontal and then the vertical position (both scripts, or neither); and
// it starts at an initial position.
class IInternalScrollFit : public IInternalScroll {
public:
    // Runs a script with the value bound to "UserInput"; the owner's evaluator.
    using Script_runner = std::function<void(const std::string& script, long user_input)>;
    void SetScrollScripts(std::string horizontal, std::string vertical, Script_runner runner);
    long Scroll(long dx, long dy, bool absolute, long reserved) override;
    // Scrolls to the position, a negative coordinate taken as 0; script errors leave the position.
    void ApplyInitialScroll(long x, long y);
    // The position the scripts are told: how far the visible rectangle stands inside the whole one.
    static POINT ScrollPosition(const RECT& visible, const RECT& whole) noexcept;

private:
    bool m_scripts_enabled = true;
    std::string m_horizontal, m_vertical;
    Script_runner m_runner;
};

// One bar, horizontal (0) or vertical (1).
class CInternalScroll {
public:
    enum Part : long {
        none = 0,
        first_arrow = 1,
        page_before = 2,
        thumb = 3,
        page_after = 4,
        second_arrow = 5
    };
    static constexpr long inset = 3;
    // Auto-repeat: the first repeat after this long, then at this step (ms).
    static constexpr unsigned repeat_delay = 500;
    static constexpr unsigned repeat_step = 40;
    static constexpr UINT_PTR timer_id = 0x5C01;

    CInternalScroll(IInternalScroll& owner, long orientation, long thickness, long placement);

    long orientation() const noexcept { return m_orientation; }
    long placement() const noexcept { return m_placement; }
    void SetOtherBar(bool present) noexcept { m_other = present; }
    long pressed() const noexcept { return m_pressed; }

    // Geometry from the owner's rectangles (read afresh; a change repaints the bar).
    long ViewExtent() const;
    long TotalExtent() const;
    bool CanScroll() const { return TotalExtent() > ViewExtent(); }
    long TrackLength() const;
    long ThumbOffset() const;
    long ThumbLength() const;
    RECT BarRect() const;
    RECT TrackRect() const;
    RECT FirstArrowRect() const;
    RECT SecondArrowRect() const;
    RECT ThumbRect() const;
    RECT PageBeforeRect() const;
    RECT PageAfterRect() const;
    long HitTest(POINT p) const;

    void Draw(HDC dc) const;
    void Invalidate(bool update_now) const;

    void ScrollBy(long amount);
    void ScrollByTrackPixels(long pixels);
    // A press: scrolls at once and arms the repeat, or starts the thumb drag. True when the bar took it.
    bool OnLButtonDown(unsigned flags, POINT point);
    // Wheel: the vertical bar without Shift, the horizontal one with it; 120 moves the thumb 5 pixels.
    bool OnMouseWheel(unsigned keys, short delta, POINT point);
    // What the window hands on while the bar holds a press.
    bool OnMouseMove(POINT point);
    void OnLButtonUp();
    void OnTimer(unsigned long now);
    void Cancel(); // Escape or the capture lost: the press ends where it stands
    bool IsTracking() const noexcept { return m_pressed != none; }

    // The timing of the repeat, for a caller that has no window (tests): whether a step is due at now.
    bool RepeatDue(unsigned long now) const noexcept;

private:
    void end_press();
    void read_rects() const;
    long along(const RECT& r, bool end) const noexcept;

    IInternalScroll& m_owner;
    long m_orientation;
    long m_thickness;
    long m_placement;
    bool m_other = false;
    long m_pressed = none;
    long m_repeat_amount = 0;
    unsigned long m_repeat_t0 = 0;
    bool m_repeating = false; // past the first delay
    POINT m_grab{0, 0};
    mutable RECT m_visible{0, 0, 0, 0}, m_whole{0, 0, 0, 0};
};

// An owner's two bars and the square between them.
class CInternalScrollers {
public:
    CInternalScrollers(IInternalScroll& owner, long thickness) : m_owner(owner), m_thickness(thickness) {}
    void SetBar(long orientation, bool show, long placement);
    CInternalScroll* Bar(long orientation) const noexcept {
        return orientation == 0 ? m_horizontal.get() : orientation == 1 ? m_vertical.get() : nullptr;
    }
    long Thickness() const noexcept { return m_thickness; }
    void Draw(HDC dc) const;
    bool OnLButtonDown(unsigned flags, POINT point);
    bool OnMouseWheel(unsigned keys, short delta, POINT point);
    bool IsOverBar(POINT point) const;
    bool OnLButtonDblClk(unsigned, POINT point) const { return IsOverBar(point); }
    // The bar holding a press (arrow, page or thumb), null when none.
    CInternalScroll* Tracking() const noexcept;

private:
    CInternalScroll* bar_at(POINT point) const;

    IInternalScroll& m_owner;
    long m_thickness;
    std::unique_ptr<CInternalScroll> m_horizontal, m_vertical;
};
