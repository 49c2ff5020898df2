#include "entity_grids/grid_focus_report.h"

namespace {

Grid_focus_report& installed() {
    static Grid_focus_report report;
    return report;
}

} // namespace

Grid_focus_report set_grid_focus_report(const Grid_focus_report& report) noexcept {
    const Grid_focus_report before = installed();
    installed() = report;
    return before;
}

const Grid_focus_report& get_grid_focus_report() noexcept {
    return installed();
}
