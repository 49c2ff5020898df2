// How many script frames are under way on the calling thread, of every machine; 0 when no script runs
// here. Work that a script's call would disturb (a window the call came from) waits while it is not 0.
#pragma once

namespace kernel::script {

int script_frames_on_this_thread() noexcept;

} // namespace kernel::script
