// The drag of a task bar's part by a tool of the program: the press names the shape (the draw manager
// fills the tool's context), each move hands the shape the step since the last one, the release keeps
// what the drag did and Escape takes it back. The shape does the work (the Gantt plug-in runs its date
// scripts); the tool only paces it. The drag runs on the host's messages: no loop of its own.
//
// The shape may go while the button is down (its row scrolled away and the drawing was laid out
// again): the tool asks its manager before each step and stops quietly when it is gone.
#pragma once

#include "knobs_gantt_tools/Autoscroll_tool.h"

#include "figura/CTool.h"

class CShape;
class CShapeManager;

class Task_track_tool : public CTool, public Autoscroll_tool {
public:
    explicit Task_track_tool(long nToolId) noexcept : CTool(nToolId) {}
    ~Task_track_tool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

    bool is_tracking() const noexcept { return m_tracking; }
    long hit_code() const noexcept { return m_code; }

protected:
    // The part the press took (a hit code of the shape's tracker); 0 refuses the press.
    virtual long press_code(int x, int y) = 0;
    // Whether a move goes to the shape yet (a tool may wait until the gesture is known).
    virtual bool takes_move(POINT) { return true; }
    bool shape_alive() const noexcept;
    CShape* shape() const noexcept { return m_shape; }

private:
    // Whether the shape took the move (the drag goes on along time).
    bool step(int x, int y);
    void finish(bool keep);

    CShapeManager* m_manager = nullptr;
    CShape* m_shape = nullptr;
    long m_code = 0;
    POINT m_last{0, 0};
    bool m_tracking = false;
    bool m_moved = false;
};

// Stretches a task bar by one of its ends (tool 60510): the part is the tracker's handle under the
// press (17 the start end, 19 the finish end).
class Sizer_task_tool : public Task_track_tool {
public:
    static constexpr long tool_id = 60510;
    Sizer_task_tool() noexcept : Task_track_tool(tool_id) {}

protected:
    long press_code(int x, int y) override;
};
