// The default tool of a Gantt chart drawn in an area of its own (tool 60508): the library's pointer,
// which selects shapes and hands a press on a shape to the tool that the shape names, with the
// right button as well: a right press on a task bar runs the bar's tool with the right button (the
// task mover, which drags the task's row when the gesture goes across the rows). A right press on
// nothing the tools take clears the selection. While the left button is down (a band drawn, a shape
// dragged), a move near an edge of the hosting sheet's panes scrolls the sheet on.
#pragma once

#include "knobs_gantt_tools/Autoscroll_tool.h"

#include "figura/CTrackTool.h"

class CDrawArea;

// A shape manager that chooses the tool a press on its shapes runs: when it asks to, the tool a hit
// named goes through its choice first.
class Tool_choosing_manager {
public:
    virtual ~Tool_choosing_manager();
    virtual bool ChoosesTools() const noexcept = 0;
    virtual CTool* ChooseTool(CTool* tool, CDrawArea* area) = 0;
};

class Gantt_pointer_tool : public CPointerTool, public Autoscroll_tool {
public:
    static constexpr long tool_id = 60508;
    // The tool option the pointer sets at construction.
    static constexpr std::uint32_t option_gantt = 0x2;
    // Tool flag of a tool that a plain right press does not run.
    static constexpr std::uint32_t flag_not_plain = 0x10;
    // The hit code a plain right press passes over.
    static constexpr long hit_not_plain = 32;

    explicit Gantt_pointer_tool(long id = tool_id) noexcept;
    ~Gantt_pointer_tool() override;

    int OnLButtonDown(int x, int y, int physical) override;
    // While the left button is down, a move near an edge of the sheet's panes scrolls the sheet on.
    int OnMouseMove(int x, int y, int flag) override;
    int OnRButtonDown(int x, int y, int physical) override;
    // The hit tool at the point, run with the right button: 0 it ran its loop, 1 it did the work
    // (a row dragged), 2 nothing there for it (or a tool that refused).
    int TryRightButtonTool(int x, int y, CDrawArea* area, bool only_plain);
    // The other tool's right press, with this tool's context for the shape and its tracker.
    int RunToolRight(int x, int y, CTool* tool, CTracker* tracker, CShape* shape);
};
