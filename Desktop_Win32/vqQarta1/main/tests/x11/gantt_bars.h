// The bars of the activities sheet's Gantt column as the screen shows them.
#pragma once

#include "x_session.h"
#include "x_windows.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace x11test {

constexpr unsigned long gantt_bar_pixel = 0x4678C8;      // RGB(70, 120, 200)
constexpr unsigned long gantt_progress_pixel = 0x14286E; // RGB(20, 40, 110), the chart's progress

// Whether a pixel is of a bar's progress strip (along its top, from its start to where the work
// stands): the progress colour, lightened towards the strip's middle row by up to 70 per cent.
inline bool is_progress_strip_pixel(unsigned long p) {
    static const std::vector<unsigned long> shades = [] {
        std::vector<unsigned long> out;
        for (int percent = 0; percent <= 70; ++percent) {
            unsigned long c = 0;
            for (const int shift : {0, 8, 16}) {
                const auto v = static_cast<int>((gantt_progress_pixel >> shift) & 0xFF);
                c |= static_cast<unsigned long>(v + (255 - v) * percent / 100) << shift;
            }
            out.push_back(c);
        }
        return out;
    }();
    return std::find(shades.begin(), shades.end(), p) != shades.end();
}

// Whether a pixel is of a bar's face: its fill, or the progress strip drawn over the fill's top rows.
inline bool is_bar_face_pixel(unsigned long p) {
    return p == gantt_bar_pixel || is_progress_strip_pixel(p);
}

// A script making `n` activities A1..An ("Activity 1"...), each four days long, three days apart.
inline std::string staggered_activities(int n) {
    return "dim i, a\n"
           "for i = 1 to " + std::to_string(n) + "\n"
           "  a = self.Activities.CreateNewElement()\n"
           "  a.Code = \"A\" & i\n"
           "  a.Name = \"Activity \" & i\n"
           "  a.Start = #2027-03-01# + i * 3 * 1440\n"
           "  a.End = a.Start + 4 * 1440\n"
           "next";
}

// The inside of each bar's top row, from the top of the box down: where a run of a bar's face (its
// fill, or the progress strip along its top) starts under a row without any near it (one per row).
inline std::vector<std::pair<int, int>> bar_tops(Display* d, const Box& box) {
    const std::vector<unsigned long> px = screen_pixels(d, box);
    std::vector<std::pair<int, int>> tops;
    const auto bar = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < box.w && y < box.h &&
               is_bar_face_pixel(px[static_cast<std::size_t>(y) * static_cast<std::size_t>(box.w) +
                                    static_cast<std::size_t>(x)]);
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

// The run of a bar's face (or of the colours `also`, drawn over a bar) on the box's row y through x:
// its left and right ends; {-1, -1} when x is on none of them.
inline std::pair<int, int> bar_run_at(Display* d, const Box& box, int x, int y,
                                      std::initializer_list<unsigned long> also = {}) {
    const std::vector<unsigned long> px = screen_pixels(d, Box{box.x, box.y + y, box.w, 1});
    const auto bar = [&](int at) {
        if (at < 0 || at >= box.w || px.empty())
            return false;
        const unsigned long p = px[static_cast<std::size_t>(at)];
        return is_bar_face_pixel(p) || std::find(also.begin(), also.end(), p) != also.end();
    };
    if (!bar(x))
        return {-1, -1};
    int left = x, right = x;
    while (bar(left - 1))
        --left;
    while (bar(right + 1))
        ++right;
    return {left, right};
}

// The round link handle a selected bar shows past its finish, half way down the bar: for the bar
// whose columns are `run` (first and last, in the box) and whose top row is `top`; none while the box
// shows no handle's frame under the bar's first quarter.
inline std::optional<std::pair<int, int>> link_handle_beside(Display* d, const Box& box,
                                                             std::pair<int, int> run, int top) {
    const int down_x = run.first + (run.second - run.first) / 4;
    const std::vector<unsigned long> down = screen_pixels(d, Box{box.x + down_x, box.y + top, 1, 30});
    for (int j = 1; j < static_cast<int>(down.size()); ++j)
        if (down[static_cast<std::size_t>(j)] == 0x1E325Au) // the handle's frame
            return std::pair{run.second + 14, (top - 1 + top + j) / 2};
    return std::nullopt;
}

// Waits until at least `at_least` bars show and stand still over three looks in a row; `tops` holds
// where they stand.
inline bool wait_bars_still(Display* d, const Box& box, std::size_t at_least,
                            std::vector<std::pair<int, int>>& tops) {
    int still = 0;
    return wait_until([&] {
        const auto now = bar_tops(d, box);
        still = now == tops ? still + 1 : 0;
        tops = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        return tops.size() >= at_least && still >= 3;
    });
}

// The colour most of a short strip of the row's Name cell has, right of its text (its ground): the strip
// from the screen's x on the row at y in the client.
inline unsigned long row_ground(Display* d, int x, const Box& client, int y) {
    const std::vector<unsigned long> px = screen_pixels(d, Box{x, client.y + y, 20, 1});
    std::map<unsigned long, int> counts;
    for (const unsigned long p : px)
        ++counts[p];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? 0 : most->first;
}

// Black square handles on a bar's top row: a selected bar carries them.
inline bool has_handles(Display* d, const Box& client, int y, int from, int to) {
    const std::vector<unsigned long> px =
        screen_pixels(d, Box{client.x + std::max(0, from), client.y + y, std::max(1, to - from), 1});
    int run = 0;
    for (const unsigned long p : px) {
        run = p == 0x000000u ? run + 1 : 0;
        if (run >= 5)
            return true;
    }
    return false;
}

// The span of the square handles a selected bar shows along its top row y (client pixels), from the
// first to the last: runs of at least five black pixels, looked for from 40 pixels before the bar to
// `after` pixels past its end; {-1, -1} when there are none. (The round link handles beside its ends
// are no squares: their outline crosses the row in short runs.)
inline std::pair<int, int> square_handles_span(Display* d, const Box& client, std::pair<int, int> bar, int y,
                                               int after) {
    const int from = std::max(0, bar.first - 40), to = std::min(client.w, bar.second + after);
    const std::vector<unsigned long> px = screen_pixels(d, Box{client.x + from, client.y + y, to - from, 1});
    std::pair<int, int> span{-1, -1};
    for (int i = 0, run = 0; i <= static_cast<int>(px.size()); ++i) {
        if (i < static_cast<int>(px.size()) && px[static_cast<std::size_t>(i)] == 0x000000u) {
            ++run;
            continue;
        }
        if (run >= 5) {
            if (span.first < 0)
                span.first = from + i - run;
            span.second = from + i - 1;
        }
        run = 0;
    }
    return span;
}

} // namespace x11test
