// Measures of text that callers need only as far as a width: a line of megabytes (a project's name in
// a cell, say) is never laid out whole to learn that it does not fit.
#pragma once

#include "win32/win32_gdi.h"

namespace win32 {

// Whether a line of `length` bytes drawn in the DC's font is wider than `width` logical units: the answer
// of GetTextExtentPoint32's width compared with it, found by measuring only as much of a long line as
// it takes to pass the width.
bool text_wider_than(HDC hdc, LPCSTR text, int length, int width);

} // namespace win32
