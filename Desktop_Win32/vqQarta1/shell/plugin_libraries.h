// The program's two plug-in libraries, found in its own folder at start-up and loaded when the program
// first needs what they register.
#pragma once

#include <string>
#include <vector>

namespace shell {

// The libraries, in load order: the Gantt chart, then the report and diagram shapes.
const std::vector<std::string>& plugin_library_names();

// Hands every plug-in library found in `folder` (ending with '/') to the plug-in service, which loads
// one, in that order, whenever a registry is asked for a creator it does not hold (a Gantt column or
// page loads the Gantt chart's; a report or a diagram the shapes' too). A library that is not there is
// skipped, so the program runs without that plug-in's charts; one that is there but cannot be loaded
// is reported on stderr when it is needed. Answers how many were handed over.
int defer_plugin_libraries(const std::string& folder);

} // namespace shell
