// The program-wide list of live graphics containers: the drawings shown inside other windows (a sheet's
// drawing columns, a Gantt page's chart), in the order they were made. Containers enter it as they are
// made and leave it as they go; the list belongs to the user-interface thread.
#pragma once

#include <vector>

class Graphics_container;

const std::vector<Graphics_container*>& live_graphics_containers() noexcept;
