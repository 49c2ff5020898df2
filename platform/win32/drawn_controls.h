// Controls a window draws itself inside its client area (an in-place cell editor, say) join the
// program's report of its shown windows, each as a line of the same shape: the window that draws it as
// its parent, a class, an id, its rectangle on the screen and its text.
#pragma once

#include "win32/win32_types.h"

#include <functional>
#include <string>
#include <vector>

namespace win32 {
struct Drawn_control {
    HWND parent = nullptr;
    std::string cls;
    int id = 0;
    RECT screen{0, 0, 0, 0};
    std::string text;
};
// Called on the thread that makes the report; adds the controls it draws now. Every reporter set joins
// those set before it, in the order they were set.
using Drawn_controls_report = std::function<void(std::vector<Drawn_control>&)>;
void set_drawn_controls_report(Drawn_controls_report report);
} // namespace win32
