// Where floating panels reappear on one or two screens, and the extents panels dock with.
#include "shell/panel_placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// The screens the fake screen functions answer for: the monitor rectangle and its work area.
struct Screen {
    RECT monitor;
    RECT work;
};
std::vector<Screen> g_screens;

long distance_to(const RECT& r, POINT p) {
    const long dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - r.right + 1 : 0;
    const long dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

HMONITOR screen_from_point(POINT p, DWORD flags) {
    long best = LONG_MAX;
    std::size_t found = 0;
    for (std::size_t i = 0; i < g_screens.size(); ++i)
        if (const long d = distance_to(g_screens[i].monitor, p); d < best) {
            best = d;
            found = i + 1;
        }
    if (found == 0 || (best != 0 && flags == MONITOR_DEFAULTTONULL))
        return nullptr;
    return reinterpret_cast<HMONITOR>(found);
}

BOOL screen_info(HMONITOR monitor, LPMONITORINFO info) {
    const auto i = reinterpret_cast<std::size_t>(monitor);
    if (i == 0 || i > g_screens.size())
        return FALSE;
    info->rcMonitor = g_screens[i - 1].monitor;
    info->rcWork = g_screens[i - 1].work;
    return TRUE;
}

const Screen primary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const Screen right_of_it{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}};

TEST(PanelPlacement, FloatingPanelsStayOnAScreenThatExists) {
    const shell::Monitor_functions fake{&screen_from_point, &screen_info};
    struct Case {
        const char* what;
        std::vector<Screen> screens;
        POINT at;
        SIZE size;
        POINT expected;
    };
    const Case cases[] = {
        {"inside the primary screen: unchanged", {primary}, {100, 100}, {300, 200}, {100, 100}},
        {"on the second screen: unchanged", {primary, right_of_it}, {2500, 300}, {300, 200}, {2500, 300}},
        {"across both screens: unchanged", {primary, right_of_it}, {1800, 300}, {300, 200}, {1800, 300}},
        {"the second screen is gone: back on the primary", {primary}, {2500, 300}, {300, 200}, {1620, 300}},
        {"below the work area's bottom", {primary}, {100, 1000}, {300, 200}, {100, 840}},
        {"left of every screen", {primary, right_of_it}, {-400, 100}, {300, 200}, {0, 100}},
        {"above the second screen", {primary, right_of_it}, {2500, -500}, {300, 200}, {2500, 0}},
        {"below the shorter second screen", {primary, right_of_it}, {2500, 1030}, {300, 200}, {2500, 824}},
    };
    for (const Case& c : cases) {
        g_screens = c.screens;
        const POINT got = shell::place_floating_panel(c.at, c.size, fake, {1920, 1080});
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
    }
    g_screens.clear();
}

TEST(PanelPlacement, WithoutScreenFunctionsThePrimaryScreenHoldsThePanel) {
    struct Case {
        const char* what;
        POINT at;
        POINT expected;
    };
    const Case cases[] = {
        {"300 wide at x -50", {-50, 10}, {0, 10}},
        {"past the right edge", {1800, 10}, {1620, 10}},
        {"past the bottom", {10, 1000}, {10, 880}},
        {"inside", {10, 10}, {10, 10}},
    };
    for (const Case& c : cases) {
        const POINT got =
            shell::place_floating_panel(c.at, {300, 200}, shell::Monitor_functions{}, {1920, 1080});
        EXPECT_EQ(got.x, c.expected.x) << c.what;
        EXPECT_EQ(got.y, c.expected.y) << c.what;
    }
}

TEST(PanelPlacement, DockedExtents) {
    struct Lone {
        const char* what;
        int last;
        bool was_docked;
        int expected;
    };
    // Default 250 on a frame 1200 wide: two thirds is 792.
    const Lone lone[] = {
        {"remembered width used", 300, false, 300},
        {"wider than two thirds: default", 900, false, 250},
        {"under 20: default", 10, false, 250},
        {"under 20 after docking once: 20", 10, true, 20},
        {"docked before: kept even when wide", 900, true, 900},
    };
    for (const Lone& c : lone)
        EXPECT_EQ(shell::lone_panel_extent(c.last, c.was_docked, 250, 1200), c.expected) << c.what;

    struct Beside {
        const char* what;
        int last;
        bool was_beside;
        int area;
        int expected;
    };
    const Beside beside[] = {
        {"its place beside a neighbour before", 30, true, 800, 30},
        {"remembered and room for both", 300, false, 800, 300},
        {"under 40: half the area", 30, false, 800, 400},
        {"leaves under 40: half the area", 780, false, 800, 400},
        {"a small area leaves the neighbour 200", 30, false, 300, 100},
    };
    for (const Beside& c : beside)
        EXPECT_EQ(shell::neighbour_panel_extent(c.last, c.was_beside, c.area, 0.5), c.expected) << c.what;
}

} // namespace

namespace {

TEST(PanelPlacement, FirstFloatSizes) {
    const RECT client{0, 0, 1000, 700};
    struct Case {
        const char* what;
        SIZE last;
        bool vertical;
        bool user_floated;
        SIZE expected;
    };
    const Case cases[] = {
        {"remembered size kept", {300, 250}, true, false, {300, 250}},
        {"wider than the virtual screen", {5000, 250}, true, false, {1916, 250}},
        {"tiny vertical: docked width, down to the frame's bottom", {10, 10}, true, false, {180, 600}},
        {"tiny horizontal: up to the frame's right, docked height", {10, 10}, false, false, {900, 120}},
        {"floated by the user, tiny and square: 200 x 200", {10, 10}, true, true, {200, 200}},
        {"floated by the user, wide and low: horizontal", {300, 20}, true, true, {300, 120}},
    };
    for (const Case& c : cases) {
        const SIZE got = shell::first_float_size(c.last, {100, 100}, c.vertical, c.user_floated, {1920, 1080},
                                                 client, {180, 120});
        EXPECT_EQ(got.cx, c.expected.cx) << c.what;
        EXPECT_EQ(got.cy, c.expected.cy) << c.what;
    }
}

} // namespace
