// The one Qt application object of the process; included only by this folder's sources.
#pragma once

namespace display::detail {

// Creates the application object on first use (offscreen when there is no display).
void ensure_app();

// The application object, and the system's font configuration read: the application starts reading
// it on a thread of its own, beside the rest of the program's start, and the first font made here
// waits for that rather than reading it again.
void ensure_fonts();

} // namespace display::detail
