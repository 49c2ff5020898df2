// The program-wide list of live graphics containers: the drawings shown inside other windows (a sheet's
// drawing columns, a Gantt page's chart), in the order they were made. Containers enter it as they are
// made and leave it as they go; the list belongs to the user-interface thread.
#pragma once

#include "win32/win32_types.h"

#include <vector>

class CShapeManager;
class Graphics_container;

const std::vector<Graphics_container*>& live_graphics_containers() noexcept;

// Whether `container` is still one of the live containers (a pointer kept across messages).
bool is_live_graphics_container(const Graphics_container* container) noexcept;
// The live container that shows `manager`'s drawing; null when none does.
Graphics_container* graphics_container_of(const CShapeManager* manager) noexcept;
// The drawing of a window other than `own` under the screen point `screen`: a live container with a
// manager whose window is the window under the point (or holds it) and whose rectangle holds the point,
// given back in that window's client pixels in `there`. Null when there is none.
Graphics_container* graphics_container_in_other_window(HWND own, POINT screen, POINT& there);
