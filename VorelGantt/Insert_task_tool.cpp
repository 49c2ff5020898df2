#include "VorelGantt/Insert_task_tool.h"

Insert_task_tool::Insert_task_tool(long tool_id, long template_id) noexcept : CInsertFigureTool(tool_id) {
    SetTemplate(template_id);
}

Insert_task_tool::~Insert_task_tool() = default;

int Insert_task_tool::OnBeginTracking(int x, int y, int flags) {
    return CInsertFigureTool::OnBeginTracking(x, y, flags);
}

CShape* Insert_task_tool::OnEndTracking() {
    return CInsertFigureTool::OnEndTracking();
}

int Insert_task_tool::ResetTracking() {
    return CInsertFigureTool::ResetTracking();
}

void Insert_task_tool::OnCancelTracking() {
    CInsertFigureTool::OnCancelTracking();
    insertion_cancelled();
}
