#include "VorelGantt/CGanttTaskTool.h"

#include "VorelGantt/CGanttGridItem.h"
#include "VorelGantt/gantt_chart.h"

CGanttTaskTool::CGanttTaskTool(long number, CGanttChart* chart) noexcept
    : CTrackTool(tool_id), m_number(number), m_chart(chart) {}

CGanttTaskTool::~CGanttTaskTool() = default;

int CGanttTaskTool::OnLButtonDown(int x, int y, int convert) {
    if (CGanttGridItem* host = m_chart ? m_chart->HostItem() : nullptr)
        host->SetPressed(false);
    return CTrackTool::OnLButtonDown(x, y, convert);
}

int CGanttTaskTool::OnMouseMove(int, int, int) {
    return 0;
}

int CGanttTaskTool::OnRButtonDown(int x, int y, int convert) {
    return CTrackTool::OnRButtonDown(x, y, convert);
}

void CGanttTaskTool::NofifyObjectsOnBeginTracking() {
    CTrackTool::NofifyObjectsOnBeginTracking();
}

void CGanttTaskTool::NofifyObjectsOnEndTracking() {
    CTrackTool::NofifyObjectsOnEndTracking();
}
