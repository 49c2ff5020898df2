// The report editor asks the program to show the property sheet of what is selected. The sheet and
// the main frame live in the shell, above this library: the shell installs the step at start-up;
// until then the request does nothing.
#pragma once

// Shows the entity property sheet the desktop's current state names, when the calling thread's main
// window is the main frame; answers whether a sheet was shown.
using Properties_sheet_shower = bool (*)();

// Installs the program's step (null removes it).
void set_properties_sheet_shower(Properties_sheet_shower shower) noexcept;
// Runs the installed step; false when none is installed.
bool show_properties_sheet();
