// The Gantt chart's pointer (tool 60000): a press selects the bar under it and starts the drag of what
// is selected, except that with Alt held it only selects. It offers no context menu of its own.
#pragma once

#include "figura/CTrackTool.h"

class CShape;

class CPointerToolGantt : public CPointerTool {
public:
    CPointerToolGantt() noexcept : CPointerTool(60000) {}
    ~CPointerToolGantt() override;

    // Always answers 1: the press is the pointer's.
    int OnLButtonDown(int x, int y, int convert) override;
    int BuildContextMenu(int x, int y, CMenu* pMenu, long nFlags) override;

protected:
    // The chart the pointer works on supplies the three steps of a press (points in its own units):
    // A press on what is selected already: starts that drag and answers true; else false.
    // `just_selected`: the same press has just selected what lies under it.
    virtual bool press_selection(POINT p, bool just_selected) = 0;
    // Selects what lies under the press, mode 0 toggling it (Ctrl held), mode 1 selecting it.
    // Answers whether something was there.
    virtual bool select_at(POINT p, int mode) = 0;
    // The press found nothing: the selection goes unless `key` (Ctrl) is held.
    virtual void hit_nothing(POINT p, bool key, int mode) = 0;
};

// Orders of selected shapes for qsort (the elements are CShape pointers): 1 when the first shape's top
// (left) edge is at or below (right of) the second's, else -1. Neither answers 0: shapes with equal
// edges keep no defined order.
int compare_shapes_by_top(const void* first, const void* second);
int compare_shapes_by_left(const void* first, const void* second);
