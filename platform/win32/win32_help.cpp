#include "win32/win32_help.h"

#include "display/help_window.h"

namespace win32 {

bool show_help_window(const std::string& html_file) {
    return display::show_help_page(html_file);
}

} // namespace win32
