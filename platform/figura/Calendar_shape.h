// A chart's calendar shape (shape kind 12): it shades the days off of a working calendar across the
// chart, and lets a shape painted over it fill a rectangle with a colour everywhere but where its
// pattern shows, so the days off stay visible through what is laid on them.
//
// Shapes that paint through it observe it. It tells them when its calendar changed and, before it
// goes, that it goes: an observer that kept it forgets it then.
#pragma once

#include "win32/win32_gdi.h"

#include <vector>

class CDrawArea;
class Calendar_shape;

class Calendar_shape_observer {
public:
    virtual ~Calendar_shape_observer();
    // The calendar's days off changed.
    virtual void on_calendar_changed(Calendar_shape& calendar) = 0;
    // The calendar shape is being destroyed; it no longer holds the observer after this.
    virtual void on_calendar_gone(Calendar_shape& calendar) = 0;
};

class Calendar_shape {
public:
    static constexpr short shape_kind = 12;

    Calendar_shape() = default;
    Calendar_shape(const Calendar_shape&) = delete;
    Calendar_shape& operator=(const Calendar_shape&) = delete;
    virtual ~Calendar_shape();

    // Paints the rectangle with the colour wherever the calendar's pattern leaves it clear; `mode` is
    // kept for callers that pass one (0).
    virtual void fill_with_color_where_pattern_is_transparent(HDC dc, const RECT& rect, COLORREF colour,
                                                              int mode, CDrawArea* area) = 0;

    // Appended at the end; an observer already there is not added twice.
    void add_observer(Calendar_shape_observer* observer);
    // Removes the first entry equal to it; later ones move up.
    void remove_observer(Calendar_shape_observer* observer) noexcept;
    const std::vector<Calendar_shape_observer*>& observers() const noexcept { return m_observers; }

protected:
    // Tells every observer that the days off changed.
    void notify_changed();

private:
    std::vector<Calendar_shape_observer*> m_observers;
};
