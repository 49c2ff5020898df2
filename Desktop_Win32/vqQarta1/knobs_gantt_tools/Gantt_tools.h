// The Gantt tools the program installs at start-up.
#pragma once

// The pacing of a sheet's scrolling while a drawing is dragged near the edge of its rows, and the
// choice a drag on a task bar makes between moving the task in time and dragging its row.
void install_gantt_tools();

// Registers the knob makers of "Gantt", "Sample" and "SpeedProfile" sheets and the default knob's (part of
// install_gantt_tools).
void register_data_spreadsheet_knobs();
