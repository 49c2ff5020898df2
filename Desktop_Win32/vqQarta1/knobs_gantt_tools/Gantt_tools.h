// The Gantt tools the program installs at start-up.
#pragma once

// The pacing of a sheet's scrolling while a drawing is dragged near the edge of its rows.
void install_gantt_tools();
