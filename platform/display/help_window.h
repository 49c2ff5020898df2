// The program's own window for its help pages, for a desktop that has no browser to show them: the
// page (HTML) laid out as a browser would, scrolled with the wheel, the arrows and the page keys, its
// links followed within the page, its title the page's own.
#pragma once

#include <string>

namespace display {

// Shows the page in the help window (made on first use, raised when it is there already); false
// without a display or when the file cannot be read. Main thread only.
bool show_help_page(const std::string& html_file);

} // namespace display
