#include "sheet_grids/Browse_info_grid.h"

// The window goes with the control part; the grid holds nothing of its own to let go.
Browse_info_grid::~Browse_info_grid() = default;
