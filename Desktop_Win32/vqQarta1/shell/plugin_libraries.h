// The program's two plug-in libraries, loaded from its own folder before the plug-ins activate.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The libraries, in load order: the Gantt chart, then the report and diagram shapes.
const std::vector<std::string>& plugin_library_names();

// Loads every plug-in library found in `folder` (ending with '/'); a library that is not there is
// skipped, so the program runs without that plug-in's charts. Answers one message per library that
// is there but cannot be loaded.
std::vector<std::string> load_plugin_libraries(const std::string& folder);

} // namespace shell
