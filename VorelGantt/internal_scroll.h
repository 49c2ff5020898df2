// Content that scrolls inside a part of its host's window with scroll bars it draws itself: the
// owner's interface (its whole and visible rectangles, its window and its scroll), the clamped scroll
// the bars and the wheel use, and the bars. All coordinates are client pixels of the owner's window.
//
// A press on a bar holds the caller until the button comes up: the bar scrolls on its own meanwhile.
#pragma once

#include "vqkernel/fit_binding.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CInternalScrollers;

// The next message of a loop that runs while the mouse is captured; false when the loop must end: the
// program is quitting (the quit is posted again, so the loop outside ends too) or the queue failed.
bool next_capture_message(MSG& msg);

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

// An owner whose scrolls the repository follows through its sensors: it starts at the position
// sensors 99910 and 99920 give, and after each scroll the expressions of sensors 99930 and 99940 run
// with "UserInput" bound to the horizontal and then the vertical position (both expressions, or
// neither). Deleting it through its data-binding part deletes the whole owner.
class IInternalScrollFit : public IInternalScroll, public CFitServer {
public:
    enum : long { initial_x = 99910, initial_y = 99920, script_x = 99930, script_y = 99940 };
    // The sensor class of the most derived owner (none: this class's own).
    explicit IInternalScrollFit(iSensor_class* derived = nullptr);
    ~IInternalScrollFit() override;
    static iSensor_class& sensor_class();

    long Scroll(long dx, long dy, bool absolute, long reserved) override;
    // Scrolls to the position of sensors 99910 and 99920, a negative coordinate taken as 0; whatever
    // fails on the way leaves the content where it got to.
    void ApplyInitialScroll();
    // The position the scripts are told: how far the visible rectangle stands inside the whole one.
    static POINT ScrollPosition(const RECT& visible, const RECT& whole) noexcept;
    // A sensor value as a whole number: a number's integer part, a decimal text's value, else 0.
    static long WholeNumber(const variant& value) noexcept;

protected:
    // The expression of one of the scroll sensors; an owner whose expressions may come from elsewhere
    // answers them.
    virtual std::string ScrollSensorText(long id);
    // A scroll script failed: the scroll stands.
    virtual void OnScrollScriptError(const std::string& why);

private:
    long initial_position(long id);

    bool m_scripts_enabled = true;
};

class CInternalScroll;

// A kinetic wheel scroller of one bar: each notch adds an impulse to the speed, which friction takes
// away again, so that a quick turn glides on. Nothing starts a glide yet; the bars scroll by notches.
class CWheelGlider {
public:
    explicit CWheelGlider(CInternalScroll& bar) : CWheelGlider(bar, 10000, 6, 6000) {}
    CWheelGlider(CInternalScroll& bar, long impulse, long mass, long friction)
        : m_bar(bar), m_impulse(impulse), m_mass(mass), m_friction(friction) {}
    // A glide step takes at least this long (ms), so that friction always slows it down.
    static constexpr unsigned long min_step = 25;

    // One wheel turn: scrolls by step, then glides on with the speed while more turns come or the
    // last one is recent. Answers 1.
    int OnWheel(long step, long speed);
    long impulse() const noexcept { return m_impulse; }
    long mass() const noexcept { return m_mass; }
    long friction() const noexcept { return m_friction; }
    unsigned long last_wheel_tick() const noexcept { return m_last_wheel; }

private:
    void glide(long speed, long dt, long notches);
    void scroll(long step);
    // The wheel turned the other way than d: the glide stops, and the turns waiting go.
    bool reversed(const MSG& message, long d);
    bool interrupted(long d);
    long drop_wheel_messages();

    CInternalScroll& m_bar;
    long m_impulse, m_mass, m_friction;
    unsigned long m_last_wheel = 0;
};

// One bar, horizontal (0) or vertical (1). A press on an arrow or a page area scrolls at once and
// goes on scrolling, after half a second every 40 ms, until the button comes up; a press on the thumb
// drags it until the button comes up or Escape. Both hold the owner's window's capture meanwhile, so
// that a release anywhere ends them, and end when the capture is taken away.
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
    static constexpr unsigned long repeat_delay = 500;
    static constexpr unsigned long repeat_step = 40;
    static constexpr unsigned long repeat_wait = 80;

    CInternalScroll(IInternalScroll& owner, long orientation, long thickness, long placement);
    virtual ~CInternalScroll();
    CInternalScroll(const CInternalScroll&) = delete;
    CInternalScroll& operator=(const CInternalScroll&) = delete;

    long orientation() const noexcept { return m_orientation; }
    long placement() const noexcept { return m_placement; }
    void SetOtherBar(bool present) noexcept { m_other = present; }
    long pressed() const noexcept { return m_pressed; }
    IInternalScroll& owner() const noexcept { return m_owner; }
    CWheelGlider& glider() noexcept { return *m_glider; }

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

    virtual void Draw(HDC dc, long unused = 0) const;
    void Invalidate(bool update_now) const;

    void ScrollBy(long amount);
    void ScrollByTrackPixels(long pixels);
    // Scrolls by the share of the view, again and again while the button is held.
    void ScrollByPercent(long percent);
    // A press: scrolls (and repeats) or drags the thumb until the button comes up.
    virtual void OnLButtonDown(unsigned flags, POINT point);
    // The thumb follows the mouse from p0, where the button went down.
    virtual void DragThumb(POINT p0);
    // Wheel: the vertical bar without Shift, the horizontal one with it; 120 moves the thumb 5 pixels.
    virtual void OnMouseWheel(unsigned keys, short delta, POINT point);
    virtual void OnLButtonDblClk(unsigned, POINT) {}

private:
    void read_rects() const;
    long along(const RECT& r, bool end) const noexcept;
    // Takes the owner's window's capture for a press (none without a window).
    HWND capture();
    // Whether the press is over: the release waiting (taken from the queue) or the capture lost.
    bool released(HWND hwnd);

    IInternalScroll& m_owner;
    long m_orientation;
    long m_thickness;
    long m_placement;
    bool m_other = false;
    long m_pressed = none;
    std::unique_ptr<CWheelGlider> m_glider;
    mutable RECT m_visible{0, 0, 0, 0}, m_whole{0, 0, 0, 0};
};

// An owner's two bars and the square between them.
class CInternalScrollers {
public:
    CInternalScrollers(IInternalScroll& owner, long thickness) : m_owner(owner), m_thickness(thickness) {}
    virtual ~CInternalScrollers() = default;
    CInternalScrollers(const CInternalScrollers&) = delete;
    CInternalScrollers& operator=(const CInternalScrollers&) = delete;
    void SetBar(long orientation, bool show, long placement);
    CInternalScroll* Bar(long orientation) const noexcept {
        return orientation == 0 ? m_horizontal.get() : orientation == 1 ? m_vertical.get() : nullptr;
    }
    long Thickness() const noexcept { return m_thickness; }
    void Draw(HDC dc, long unused = 0) const;
    bool OnLButtonDown(unsigned flags, POINT point);
    void OnMouseWheel(unsigned keys, short delta, POINT point);
    bool IsOverBar(POINT point) const;
    bool OnLButtonDblClk(unsigned flags, POINT point);

private:
    CInternalScroll* bar_at(POINT point) const;

    IInternalScroll& m_owner;
    long m_thickness;
    std::unique_ptr<CInternalScroll> m_horizontal, m_vertical;
};
