// While a drawing of the sheet holds the left button (a Gantt bar dragged) near an edge of the rows,
// the sheet scrolls on by itself. The frame says where its bands lie and scrolls; how the scrolling is
// paced belongs to the drawing tools, which install their maker at start-up. Without one, nothing
// scrolls.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>
#include <memory>

// What the pacing asks of the frame that holds the sheet's table and scrolls it: its auto-scroll
// operations, the point's conversion to the screen, and whether the button is still held.
class Spreadsheet_holder {
public:
    // Zone codes: 0 none, 1-4 the holder scrolls by itself at the point, 5 up, 6 down, 7 left, 8 right.
    enum : int { zone_none = 0, zone_up = 5, zone_down = 6, zone_left = 7, zone_right = 8 };

    virtual ~Spreadsheet_holder();
    // The three operations of auto-scroll, in this order. The zone at a point of the window's client
    // area; none (0) by default.
    virtual int get_autoscroll_zone(POINT client) {
        (void)client;
        return zone_none;
    }
    // Zones 1-4: the holder scrolls as it sees fit for the point, in screen coordinates; nothing by
    // default.
    virtual void autoscroll_at(const int& zone, POINT screen) {
        (void)zone;
        (void)screen;
    }
    // Zones 5-8: scrolls that way by sheet units (hundredths of a millimetre), positive forwards, kept
    // within what can scroll; nothing by default.
    virtual void autoscroll_by(const int& zone, std::int32_t amount) {
        (void)zone;
        (void)amount;
    }
    // A point of the window's client area on the screen.
    virtual POINT client_to_screen(POINT client) = 0;
    // Whether the left button is still down on the window (a release elsewhere or a lost capture ends
    // the scrolling).
    virtual bool button_held() = 0;
};

// One window's scrolling while something is dragged in it.
class Drawing_autoscroll {
public:
    virtual ~Drawing_autoscroll();
    // A move with the left button down, at a client point.
    virtual void mouse_move(POINT client) = 0;
    // The button came up or the capture went.
    virtual void stop() = 0;
    // The timer's turn; false once no run is going on (the timer may stop).
    virtual bool tick() = 0;
    virtual bool running() const = 0;
};

using Drawing_autoscroll_maker = std::unique_ptr<Drawing_autoscroll> (*)(Spreadsheet_holder& holder);
void install_drawing_autoscroll(Drawing_autoscroll_maker maker);
Drawing_autoscroll_maker drawing_autoscroll_maker();
