#include "knobs_gantt_tools/Autoscroll_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A window 100 pixels high with a band at each end (5 above y 10, 6 below y 90) and a zone of its own
// left of x 10. Each scroll takes `repaint_ms` of the clock, as a repaint would.
class Fake_holder : public Spreadsheet_holder {
public:
    std::uint32_t now = 1000;
    std::uint32_t repaint_ms = 0;
    bool held = true;
    std::vector<std::int32_t> steps;
    std::vector<std::uint32_t> step_times;
    int at_point = 0;
    int last_zone = 0;

    POINT last_at{0, 0};

    int get_autoscroll_zone(POINT p) override {
        if (p.x < 10)
            return 2;
        return p.y < 10 ? zone_up : p.y > 90 ? zone_down : zone_none;
    }
    void autoscroll_at(const int& zone, POINT screen) override {
        last_zone = zone;
        last_at = screen;
        ++at_point;
    }
    void autoscroll_by(const int& zone, std::int32_t amount) override {
        last_zone = zone;
        steps.push_back(amount);
        step_times.push_back(now);
        now += repaint_ms;
    }
    bool button_held() override { return held; }
    // The window stands at (300, 200) on the screen.
    POINT client_to_screen(POINT client) override { return POINT{client.x + 300, client.y + 200}; }
};

// What happens at a moment of a run: the pointer moves to y (x 50, or x 5 for the holder's own zone),
// the button comes up, or the button is found up without a message (released elsewhere).
struct Event {
    std::uint32_t at;
    enum { move, release, button_lost } what;
    int y = 50;
    int x = 50;
};

struct Case {
    std::string name;
    std::uint32_t repaint_ms;
    std::vector<Event> events;
    std::uint32_t until; // ms after the start
    std::vector<std::int32_t> first_steps;
    std::size_t step_count; // all steps, or 0 for "at least the first ones"
    bool running_at_end;
};

// Runs the script with the window's timer firing every 10 ms; events fall between ticks.
void run(const Case& c, Fake_holder& h, Autoscroll_tool& tool) {
    const std::uint32_t start = h.now;
    std::size_t next = 0;
    for (std::uint32_t t = 0; t <= c.until; t += 10) {
        if (h.now < start + t)
            h.now = start + t;
        for (; next < c.events.size() && c.events[next].at <= t; ++next) {
            const Event& e = c.events[next];
            if (e.what == Event::move)
                tool.mouse_move(POINT{e.x, e.y});
            else if (e.what == Event::release)
                tool.stop();
            else
                h.held = false;
        }
        tool.tick();
    }
}

TEST(Autoscroll_tool, ArmsOnAMoveInsideABandAndStepsAtTheSpeedOfTheRepaint) {
    const std::vector<Case> cases = {
        // Arrived in the band and held still: the wait passes without a move inside, nothing scrolls.
        {"held still", 0, {{0, Event::move, 95}}, 1000, {}, 0, false},
        // A move inside the band during the wait: at 500 ms the first step of 50, then 160 (40 ms of
        // speed) each time more than 40 ms have passed.
        {"moved then held",
         0,
         {{0, Event::move, 95}, {100, Event::move, 96}},
         700,
         {50, 160, 160, 160, 160},
         5,
         true},
        // The top band scrolls backwards, first by 50.
        {"backwards", 0, {{0, Event::move, 5}, {100, Event::move, 4}}, 560, {-50, -160}, 2, true},
        // A repaint of 200 ms: each step covers the time the one before took, 800 units.
        {"slow repaint", 200, {{0, Event::move, 95}, {100, Event::move, 96}}, 1200, {50, 800, 800}, 0, true},
        // Released during the wait: no scroll.
        {"released while arming",
         0,
         {{0, Event::move, 95}, {100, Event::move, 96}, {300, Event::release}},
         1000,
         {},
         0,
         false},
        // Leaving the band while scrolling stops at once; the drag itself goes on.
        {"left the band",
         0,
         {{0, Event::move, 95}, {100, Event::move, 96}, {600, Event::move, 50}},
         1000,
         {50, 160},
         2,
         false},
        // The button came up where the window heard nothing (or the capture went): the run ends.
        {"button lost",
         0,
         {{0, Event::move, 95}, {100, Event::move, 96}, {600, Event::button_lost}},
         1000,
         {50, 160},
         2,
         false},
        // A move into the other band keeps the direction the run started with.
        {"other band",
         0,
         {{0, Event::move, 95}, {100, Event::move, 96}, {520, Event::move, 5}},
         600,
         {50, 160, 160},
         3,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake_holder h;
        h.repaint_ms = c.repaint_ms;
        Autoscroll_tool tool(h, [&h] { return h.now; });
        run(c, h, tool);
        ASSERT_GE(h.steps.size(), c.first_steps.size());
        for (std::size_t i = 0; i < c.first_steps.size(); ++i)
            EXPECT_EQ(h.steps[i], c.first_steps[i]) << "step " << i;
        if (c.step_count != 0 || c.first_steps.empty()) {
            EXPECT_EQ(h.steps.size(), c.step_count);
        }
        EXPECT_EQ(tool.running(), c.running_at_end);
        for (std::size_t i = 1; i < h.step_times.size(); ++i)
            EXPECT_GT(h.step_times[i] - h.step_times[i - 1], Autoscroll_tool::step_ms) << "step " << i;
    }
}

TEST(Autoscroll_tool, AHoldersOwnZoneScrollsAtThePointWithoutSpinning) {
    Fake_holder h;
    Autoscroll_tool tool(h, [&h] { return h.now; });
    const Case c{"own zone", 0, {{0, Event::move, 50, 5}, {100, Event::move, 50, 6}}, 1000, {}, 0, true};
    run(c, h, tool);
    EXPECT_EQ(h.last_zone, 2);
    EXPECT_TRUE(h.steps.empty());
    // From 500 ms to 1000 ms at most one scroll every 50 ms, not one per tick.
    EXPECT_GE(h.at_point, 9);
    EXPECT_LE(h.at_point, 11);
    // The holder is told the point on the screen.
    EXPECT_EQ(h.last_at.x, 6 + 300);
    EXPECT_EQ(h.last_at.y, 50 + 200);
}

} // namespace
