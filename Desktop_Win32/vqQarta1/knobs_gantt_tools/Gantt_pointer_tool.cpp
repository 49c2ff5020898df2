#include "knobs_gantt_tools/Gantt_pointer_tool.h"

#include "figura/CDrawArea.h"
#include "figura/CShape.h"
#include "win32/win32_user.h"

Tool_choosing_manager::~Tool_choosing_manager() = default;

Gantt_pointer_tool::Gantt_pointer_tool(long id) noexcept : CPointerTool(id) {
    SetToolFlags(GetToolFlags() | option_gantt);
}

Gantt_pointer_tool::~Gantt_pointer_tool() = default;

int Gantt_pointer_tool::OnLButtonDown(int x, int y, int physical) {
    area = container_area(GetContext().area ? GetContext().area->GetShapeManager() : nullptr);
    return CPointerTool::OnLButtonDown(x, y, physical);
}

int Gantt_pointer_tool::OnMouseMove(int x, int y, int flag) {
    const int r = CPointerTool::OnMouseMove(x, y, flag);
    if (GetKeyState(VK_LBUTTON) >= 0)
        return r;
    // A drag handed to a tool that scrolls by itself has scrolled already.
    if (dynamic_cast<Autoscroll_tool*>(GetDraggingTool()))
        return r;
    area = container_area(GetContext().area ? GetContext().area->GetShapeManager() : nullptr);
    if (get_autoscroll_zone(x, y) != 0)
        run_autoscroll(flag != 0);
    return r;
}

int Gantt_pointer_tool::RunToolRight(int x, int y, CTool* tool, CTracker* tracker, CShape* shape) {
    if (!tool)
        return 2;
    SToolInitInfo context = GetContext();
    context.tracker = tracker;
    context.shape = shape;
    tool->InitContext(context);
    return tool->OnRButtonDown(x, y, 0);
}

int Gantt_pointer_tool::TryRightButtonTool(int x, int y, CDrawArea* area, bool only_plain) {
    if (!area)
        return 2;
    HitTestInfo hit;
    CShape* shape = area->HitTest(x, y, 0, 2, &hit);
    if (!shape || !hit.code || !hit.tool)
        return 2;
    if (only_plain && ((hit.tool->GetToolFlags() & flag_not_plain) || hit.code == hit_not_plain))
        return 2;
    CTool* tool = hit.tool;
    if (auto* chooser = dynamic_cast<Tool_choosing_manager*>(area->GetShapeManager());
        chooser && chooser->ChoosesTools())
        tool = chooser->ChooseTool(tool, area);
    const int r = RunToolRight(x, y, tool, hit.tracker, shape);
    switch (r) {
    case 0:
        tool->RunMessageLoop();
        return 0;
    case 1:
        return 1;
    case 2:
        return 0;
    default:
        return 2;
    }
}

int Gantt_pointer_tool::OnRButtonDown(int x, int y, int physical) {
    CDrawArea* area = GetContext().area;
    if (!area)
        return 0;
    area->SetFocused(true);
    const POINT p = Convert(x, y, physical);
    const int r = TryRightButtonTool(p.x, p.y, area, false);
    if (r == 0 || r == 1)
        return r;
    // A shape the press selects may hand the press to its tool now.
    if (CShape* shape = area->HitTest(p.x, p.y, shape_hit::kind_any_body, 2, nullptr);
        shape && area->SelectShape(shape, true, false))
        return TryRightButtonTool(p.x, p.y, area, false) == 1 ? 1 : 0;
    area->UnselectAll();
    area->SetLinks();
    return RunMessageLoop() == tool_result::loop_ended ? 0 : 1;
}
