// The Gantt tools the program installs at start-up.
#pragma once

// The tools of a sheet's Gantt column (which scroll the sheet while they drag near its edges), the rows'
// band behind the bars, the knobs, and the choice a drag on a task bar makes between moving the task
// in time and dragging its row.
void install_gantt_tools();

// Registers the knob makers of "Gantt", "Sample" and "SpeedProfile" sheets and the default knob's (part of
// install_gantt_tools).
void register_data_spreadsheet_knobs();
