#include "knobs_gantt_tools/Gantt_tools.h"

#include "knobs_gantt_tools/Autoscroll_tool.h"
#include "knobs_gantt_tools/Mover_task_tool.h"

#include "win32/win32_kernel.h"

namespace {

std::unique_ptr<Drawing_autoscroll> make_autoscroll(Autoscroll_holder& holder) {
    return std::make_unique<Autoscroll_tool>(holder,
                                             [] { return static_cast<std::uint32_t>(GetTickCount()); });
}

std::unique_ptr<Drawing_drag_latch> make_mover() {
    return std::make_unique<Mover_task_tool>();
}

} // namespace

void install_gantt_tools() {
    install_drawing_autoscroll(&make_autoscroll);
    install_drawing_drag_latch(&make_mover);
}
