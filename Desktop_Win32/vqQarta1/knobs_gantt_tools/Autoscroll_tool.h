// Scrolls the sheet that hosts a Gantt chart while a mouse tool drags near the edge of one of its
// panes. The tools that track the mouse across such a chart (the link tool, the pointer, the task
// mover and sizer) inherit it last and call it from their mouse-move handlers. It owns no window and
// no timer: a run is a short loop on the thread's queue inside that handler, and the frame that holds
// the sheet's table says where its scroll bands lie and how a pane scrolls (Spreadsheet_holder).
//
// A run first waits half a second: the pointer must move inside a band meanwhile, so that a pointer
// merely passing over an edge does not scroll. Then the pane scrolls at 4000 of its units a second in
// the direction of the band the run armed in: a first step of 50, then a step at most every 40 ms,
// each as long as the speed carries in the time the step before took, so that a slow repaint gives
// fewer, longer steps at the same speed. No message is dispatched meanwhile: moves are taken from the
// queue, and a release of the left button ends the run and stays queued for the tool.
#pragma once

#include "win32/win32_types.h"

class CGraphItemArea;
class CShapeManager;
class Spreadsheet_holder;

class Autoscroll_tool {
public:
    static constexpr DWORD arming_ms = 500;
    static constexpr DWORD arming_poll_ms = 50;
    static constexpr DWORD step_ms = 40; // the shortest time between two steps
    static constexpr long speed = 4000;  // pane units a second
    static constexpr long first_step = 50;

    // The holder's zone at a point of the mouse message the tool handles; 0 without a holder.
    int get_autoscroll_zone(long x, long y);
    // The loop of a run; returns once the left button comes up or the pointer leaves the bands. True
    // when the run scrolled. The flag is the tool's mouse-move flag; the run does not read it.
    bool run_autoscroll(bool flag);
    // The holder's own scrolling for zones 1 to 4 at a screen point, and a step of a pane by an amount
    // of its units (positive forwards); nothing without a holder.
    void scroll_at(int zone, POINT point);
    void scroll_by(int zone, long amount);

    // The frame of the sheet whose table holds the area's container, found anew at each use: null
    // without an area, for a container no sheet holds, or for a sheet no frame holds.
    Spreadsheet_holder* holder() const;
    // The area of the graphics container that shows a manager's drawing (the manager of the shape a
    // tool drags, or of its draw area); null when no container shows it.
    static CGraphItemArea* container_area(const CShapeManager* manager);

    // The draw area the tool works in now, not owned: the tool sets it before each call.
    CGraphItemArea* area = nullptr;
};
