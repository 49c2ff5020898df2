// Draws a new activity into a Gantt column (tool 60500): pressed on the chart's ground and dragged
// along time, it shows the new bar; let go, it adds an activity over the whole days the drag covered
// to the collection the rows show, as one undo step. A drag shorter than a day, Escape, or a chart
// without a collection makes nothing.
#pragma once

#include "figura/CTool.h"
#include "vqcore/vq_date.h"

#include <string>

class Gantt_chart_ground;
class qCollection;
class qItem;

class Gantt_insert_activity_tool : public CTool {
public:
    static constexpr long tool_id = 60500;

    Gantt_insert_activity_tool() noexcept : CTool(tool_id) {}
    ~Gantt_insert_activity_tool() override;

    int OnLButtonDown(int x, int y, int convert) override;
    int OnMouseMove(int x, int y, int flag) override;
    int OnLButtonUp(int x, int y, int convert) override;
    int OnKeyDown(UINT nKey, UINT nRepeat) override;

    bool is_drawing() const noexcept { return m_ground != nullptr; }

    // Adds an activity from `start` to `end` (whole days, in order) to the collection; null (and
    // nothing kept) when the kernel refuses.
    static qItem* make_activity(qCollection* activities, vq_date start, vq_date end,
                                std::string* error = nullptr);

private:
    void stop();

    Gantt_chart_ground* m_ground = nullptr;
    POINT m_from{0, 0}, m_to{0, 0};
};
