// The calling kernel thread's count of open modal windows, kept as their modal loops begin and end, and
// what a script switches off for the time of the modal window it runs in.
#pragma once

namespace script_types {

// Has every modal loop count itself on its kernel thread (installed once at start-up).
void keep_modal_window_count();

// Stops the calling thread's changes from marking sensors until the innermost open modal window
// closes; then the thread informs sensors as it did before. False, and nothing changes, when no modal
// window is open: the views would otherwise stop following changes for good.
bool stop_sensors_for_modal();

// Internal, for the hook and its tests: a modal loop of the calling thread begins or ends.
void modal_loop_turn(bool entering);

} // namespace script_types
