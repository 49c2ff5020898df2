// Where the desktop buttons stand in the status bar and which opened items share one: one button per
// opened item while the row has room for buttons 100 pixels wide, else the most frequent entity types
// are folded into one button each until it has; and the order in which Alt with an arrow key walks the
// items of the buttons.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace desktop_layout {

// A navigation entry that gets a button, in history order.
struct Entry {
    long id = 0;
    std::string type; // the entity type's name; empty for an item without one
    long visit = 0;   // the history's visit number: a group shows its most recent entry first
};

constexpr int band_left = 150; // the buttons take the band from here to the first pane's right edge
constexpr int min_width = 16;
constexpr int max_width = 100;

// The buttons, left to right, each with its entry ids (a group's ordered by visit, most recent first).
std::vector<std::vector<long>> plan_buttons(const std::vector<Entry>& entries, int avail);

struct Row {
    int width = 0;           // of each button
    int first_visible = 0;   // the buttons before this one (the oldest) are hidden
    std::vector<RECT> rects; // one per button, in the status bar's client coordinates
};

// n buttons right-aligned so that the last ends at pane_right, height high; with gaps, the tab look:
// one pixel between buttons and one above.
Row lay_out(int n, int pane_right, int height, bool gaps);

// The walk of Alt+Left and Alt+Right over the buttons' ids; -1 when there is nowhere to go.
long previous_in_button_order(const std::vector<std::vector<long>>& buttons, long id);
long next_in_button_order(const std::vector<std::vector<long>>& buttons, long id);
// The button holding the id, -1 when none.
int button_of(const std::vector<std::vector<long>>& buttons, long id);

// The zoom between a button and the page area, frame by frame: mode 1 from the button to the pages
// (steps 1 to 9 of 10), mode 0 from the pages back to the button (10 down to 2), any other from a box at
// the desktop's centre to the pages (0 to 9). Each frame is as high as the pages.
std::vector<RECT> transition_frames(int mode, const RECT& from, const RECT& to);

} // namespace desktop_layout
