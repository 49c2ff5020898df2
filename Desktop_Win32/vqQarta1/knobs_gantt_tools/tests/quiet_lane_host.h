// A chart's lane answers for a test chart that only notes what it is asked to keep: no bars selected,
// no rows, no header and nothing to draw again.
#pragma once

#include "figura/Gantt_lanes.h"

#include <cstdint>
#include <vector>

class Quiet_lane_host : public Gantt_lane_host {
public:
    Gantt_bar_layout bar_layout() const override { return Gantt_bar_layout{}; }
    std::vector<CShape*> selected_bars() const override { return {}; }
    bool row_of(const CShape*, Gantt_lane_row&) const override { return false; }
    void set_row_height(const Gantt_lane_row&, std::int32_t) override {}
    bool row_top_bottom(const CShape*, std::int32_t&, std::int32_t&) const override { return false; }
    std::int32_t header_height() const override { return 0; }
    std::int32_t rows_extent() const override { return 0; }
    void update_area() override {}
};
