// The window that frames a spreadsheet table, as the table, the sheet's presenter and the Gantt tools
// that drag across the sheet's charts (Autoscroll_tool) see it: the parameters its owner gave it, where
// its scroll bands lie and how a pane scrolls. The spreadsheet frame implements it; another holder keeps
// the defaults: no parameters, and nothing scrolls.
#pragma once

#include "vqcore/update_request.h"

struct Spreadsheet_parameters;

// It is the window's assistance interface too: the sheet's refreshes are queued for it.
class Spreadsheet_holder : public User_assistance_interface {
public:
    // Zone codes: 0 none, 1-4 the holder scrolls by itself at the point, 5 the top band of a pane
    // scrolling vertically, 6 its bottom band, 7 the left band of one scrolling horizontally, 8 its
    // right band.
    enum : int { zone_none = 0, zone_up = 5, zone_down = 6, zone_left = 7, zone_right = 8 };

    virtual ~Spreadsheet_holder();
    // The parameters the holder's owner gave it (the sheet's zoom, the scripts of the row keys); none
    // by default.
    virtual Spreadsheet_parameters* get_parameters() { return nullptr; }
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
