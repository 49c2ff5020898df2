// How a background picture is fitted into a rectangle: the controls that paint one take a small mode
// number and draw the picture stretched into the rectangle this gives.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>

// Modes: 0 picture size, 1 proportional inside the rectangle, 2 stretch, 3 fit width, 4 fit height, 5 and above
// stretch. The top-left corner stays; only the width and height change.
void apply_image_stretch_mode(RECT& rect, std::int32_t imageWidth, std::int32_t imageHeight,
                              std::uint32_t mode);
