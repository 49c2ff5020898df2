// The bars of the activities sheet's Gantt column as the screen shows them.
#pragma once

#include "x_windows.h"

#include <utility>
#include <vector>

namespace x11test {

constexpr unsigned long gantt_bar_pixel = 0x4678C8; // RGB(70, 120, 200)

// The inside of each bar's top row, from the top of the box down: where a run of bar colour starts
// under a row without any near it (one per row: the progress band inside a bar is no new bar).
inline std::vector<std::pair<int, int>> bar_tops(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<std::pair<int, int>> tops;
    const auto bar = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h &&
               px[static_cast<std::size_t>(y * box.w + x)] == gantt_bar_pixel;
    };
    for (int y = 1; y + 1 < box.h && !px.empty(); ++y)
        for (int x = 1; x + 1 < box.w; ++x)
            if (bar(x, y) && bar(x - 1, y) && bar(x + 1, y) && bar(x, y + 1) && !bar(x, y - 1) &&
                !bar(x, y - 2)) {
                if (tops.empty() || y - tops.back().second >= 10)
                    tops.emplace_back(x, y);
                break;
            }
    return tops;
}

} // namespace x11test
