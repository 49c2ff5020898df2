// Where the focus changes of entity and super grids go: the document's cursor-focus tracking installs
// its handlers here, so the grids report to it without depending on the document. Without handlers a
// grid reports nothing.
#pragma once

#include "win32/win32_types.h"

class CBaseGrid;
class CDocument;

struct Grid_focus_report {
    // The grid took the keyboard focus from `lost`; records the grid's focused item as the cursor
    // focus.
    bool (*enter)(CBaseGrid* grid, HWND lost, int flag) = nullptr;
    // The grid's focused item became none: the document hands its focus tracking on.
    bool (*leave)(CBaseGrid* grid, CDocument* document) = nullptr;
};

// Installs the handlers (empty ones remove them); answers those installed before.
Grid_focus_report set_grid_focus_report(const Grid_focus_report& report) noexcept;
const Grid_focus_report& get_grid_focus_report() noexcept;
