// A track tool bound to a Gantt chart: a press that it takes over is no longer the hosting cell's
// own press, and the mouse's moves are not its to follow. The number given at construction is
// handed to it and used for nothing.
#pragma once

#include "figura/CTrackTool.h"

class CGanttChart;

class CGanttTaskTool : public CTrackTool {
public:
    static constexpr long tool_id = 60001;

    CGanttTaskTool(long number, CGanttChart* chart) noexcept;
    ~CGanttTaskTool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnRButtonDown(int x, int y, int convert) override;
    void NofifyObjectsOnBeginTracking() override;
    void NofifyObjectsOnEndTracking() override;

    long number() const noexcept { return m_number; }
    CGanttChart* chart() const noexcept { return m_chart; }

private:
    long m_number;
    CGanttChart* m_chart; // not owned
};
