// The program's own help window, for a desktop without a browser to show a help page in.
#pragma once

#include <string>

namespace win32 {

// Shows the help page (HTML) in the program's help window; false without a display or when the page
// cannot be read.
bool show_help_window(const std::string& html_file);

} // namespace win32
