#include "script_types/Modal_windows.h"

#include "mfc/modal_loops.h"
#include "vqkernel/qThread.h"

#include <vector>

namespace script_types {

namespace {

// A switch made for one modal window: the depth it was made at and whether sensors were informed then.
struct Sensor_switch {
    int depth;
    bool informed_before;
};

thread_local std::vector<Sensor_switch> sensor_switches;

} // namespace

void modal_loop_turn(bool entering) {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread == nullptr)
        return;
    if (entering) {
        ++thread->m_nModalDepth;
        return;
    }
    // The switches made in this window, or in windows above it that went without their end, end with it.
    while (!sensor_switches.empty() && sensor_switches.back().depth >= thread->m_nModalDepth) {
        thread->do_not_inform_sensors(!sensor_switches.back().informed_before);
        sensor_switches.pop_back();
    }
    if (thread->m_nModalDepth > 0)
        --thread->m_nModalDepth;
}

void keep_modal_window_count() {
    AfxSetModalLoopHook(&modal_loop_turn);
}

bool stop_sensors_for_modal() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread == nullptr || thread->m_nModalDepth <= 0)
        return false;
    const int depth = thread->m_nModalDepth;
    if (sensor_switches.empty() || sensor_switches.back().depth != depth)
        sensor_switches.push_back({depth, thread->informs_sensors()});
    thread->do_not_inform_sensors(true);
    return true;
}

} // namespace script_types
