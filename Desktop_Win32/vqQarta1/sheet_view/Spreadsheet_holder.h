// What the window that frames a spreadsheet table answers the Gantt tools that drag across the sheet's
// charts (Autoscroll_tool): where its scroll bands lie and how a pane scrolls. The spreadsheet frame
// implements it; another holder keeps the defaults and nothing scrolls.
#pragma once

class Spreadsheet_holder {
public:
    // Zone codes: 0 none, 1-4 the holder scrolls by itself at the point, 5 the top band of a pane
    // scrolling vertically, 6 its bottom band, 7 the left band of one scrolling horizontally, 8 its
    // right band.
    enum : int { zone_none = 0, zone_up = 5, zone_down = 6, zone_left = 7, zone_right = 8 };

    virtual ~Spreadsheet_holder();
    // The zone at a point of the window's client area, remembering the pane the point is in; none by
    // default.
    virtual int get_autoscroll_zone(long x, long y) {
        (void)x;
        (void)y;
        return zone_none;
    }
    // Zones 1-4: the holder scrolls as it sees fit for the point, in screen coordinates; nothing by
    // default.
    virtual void autoscroll_at(const int& zone, long x, long y) {
        (void)zone;
        (void)x;
        (void)y;
    }
    // Scrolls the pane the last zone query found by a signed amount of its scroll units, positive
    // forwards, kept within what can scroll; nothing by default.
    virtual void autoscroll_by(const int& zone, long amount) {
        (void)zone;
        (void)amount;
    }
};
