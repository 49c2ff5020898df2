// The lines a list box holds, in its order, as tests of dialogs read them back.
#pragma once

#include "win32/win32_controls.h"
#include "win32/win32_user.h"

#include <string>
#include <vector>

namespace ctltest {

inline std::vector<std::string> list_box_lines(HWND list) {
    std::vector<std::string> lines;
    const auto count = ::SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[128] = {};
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        lines.emplace_back(text);
    }
    return lines;
}

} // namespace ctltest
