// The task arranger of a Gantt chart (custom tool 111): it follows the chart's tracking tools. While
// a bar is dragged it tells where the bar's row lies; when a drag ends, every selected bar that now
// overlaps another bar of its row has the row's bars laid out again in lanes, and the row grows when
// the lanes need more height than it has.
#pragma once

#include "figura/Gantt_lanes.h"

#include <cstdint>

class Gantt_task_arranger : public Tool_action_observer {
public:
    static constexpr long tool_id = 111;

    void on_begin_tracking(long x, long y, CGraphItemArea* area) override;
    void on_end_tracking(CGraphItemArea* area) override;
    bool get_row_top_bottom(const CShape* shape, long& top, long& bottom) override;
    long get_data_window_pos_range(CGraphItemArea* area) override;
    long get_header_height(CGraphItemArea* area) override;
    // The row of the bar's own chart (not of the last drag), turned to HIMETRIC by that chart's scale.
    bool get_task_row_band(const CShape* task, long& start, long& end) override;
    long get_band_index_span(CShapeManager* manager) override;
    long get_band_offset(CShapeManager* manager) override;

    // The height the row's lanes need, its bars and then its baselines laid from the row's first lane
    // (at least the bar triple's sum and the layout's minimum); the shapes take their lanes.
    static std::int32_t row_lanes(const Gantt_lane_row& row, const Gantt_bar_layout& layout);

private:
    CGraphItemArea* m_area = nullptr; // of the current or last drag, not owned
    Gantt_bar_layout m_layout;
};
