// Decides what a drag that starts on a task bar does: along the time axis it moves the task in time;
// across the rows it hands the gesture to the sheet, which drags the task's row. The first pixels of
// movement decide once per gesture: up to 2 pixels along time and 4 across the rows leave it open;
// 3 along time, or 5 across with less along time, settle it (a diagonal counts as time). Where the
// rows run along x (a transposed sheet) the two axes change places.
//
// As the program's mover (tool 60505) it moves the pressed bar along time once the gesture is known
// to go that way; a gesture across the rows leaves the bar where it was (the sheet drags the row).
#pragma once

#include "knobs_gantt_tools/Task_track_tool.h"
#include "sheet_view/Drawing_drag_latch.h"

class Mover_task_tool : public Task_track_tool, public Drawing_drag_latch {
public:
    static constexpr long tool_id = 60505;
    static constexpr int time_threshold = 3;
    static constexpr int rows_threshold = 5;

    Mover_task_tool() noexcept : Task_track_tool(tool_id) {}

    // Bits of the buttons a gesture began with.
    enum : unsigned { button_left = 1, button_right = 2 };

    void press(POINT at, bool rows_across) override;
    int OnLButtonDown(int x, int y, int convert) override;
    // A right press on the bar: the gesture is latched from here, and the host's moves with the right
    // button decide it (across the rows the sheet drags the row; along time nothing moves). Answers 2:
    // nothing done yet.
    int OnRButtonDown(int x, int y, int convert) override;
    void OnInitContext() override;
    unsigned buttons() const noexcept { return m_buttons; }
    Direction move(POINT at) override;
    Direction direction() const noexcept { return m_direction; }

protected:
    long press_code(int x, int y) override;
    bool takes_move(POINT at) override { return move(at) == along_time; }

private:
    POINT m_press{0, 0};
    bool m_rows_across = false;
    Direction m_direction = undecided;
    unsigned m_buttons = 0;
    // Whether the pressed bar lies across the sheet (time along y).
    bool shape_across() const;
};
