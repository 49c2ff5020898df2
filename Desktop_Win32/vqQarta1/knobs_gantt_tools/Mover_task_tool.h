// Decides what a drag that starts on a task bar does: along the time axis it moves the task in time;
// across the rows it hands the gesture to the sheet, which drags the task's row. The first pixels of
// movement decide once per gesture: up to 2 pixels along time and 4 across the rows leave it open;
// 3 along time, or 5 across with less along time, settle it (a diagonal counts as time). Where the
// rows run along x (a transposed sheet) the two axes change places.
#pragma once

#include "sheet_view/Drawing_drag_latch.h"

class Mover_task_tool : public Drawing_drag_latch {
public:
    static constexpr int time_threshold = 3;
    static constexpr int rows_threshold = 5;

    void press(POINT at, bool rows_across) override;
    Direction move(POINT at) override;
    Direction direction() const noexcept { return m_direction; }

private:
    POINT m_press{0, 0};
    bool m_rows_across = false;
    Direction m_direction = undecided;
};
