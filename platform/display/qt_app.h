// The one Qt application object of the process; included only by this folder's sources.
#pragma once

namespace display::detail {

// Creates the application object on first use (offscreen when there is no display).
void ensure_app();

} // namespace display::detail
