// Work a thread waits for that will change its windows (rows collected on another thread, say). While
// the probe answers true, a thread that goes to sleep is not reported ready to whoever asked whether the
// program has done everything it was given; it is once the work has come in and been shown.
#pragma once

#include <functional>

namespace win32 {
void set_pending_work_probe(std::function<bool()> probe);
} // namespace win32
