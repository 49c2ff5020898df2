#include "figura/Gantt_lanes.h"

namespace {
Gantt_row_engine* installed_engine = nullptr;
} // namespace

Gantt_row_engine::~Gantt_row_engine() = default;
Gantt_lane_host::~Gantt_lane_host() = default;

Gantt_row_engine* gantt_row_engine() noexcept {
    return installed_engine;
}

void set_gantt_row_engine(Gantt_row_engine* engine) noexcept {
    installed_engine = engine;
}
