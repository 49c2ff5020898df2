// A drag held near an edge of a Gantt sheet's panes scrolls the sheet: a run of the loop inside a
// tool's mouse move, timed on a clock of the test's own (the loop's sleeps advance it), fed with the
// moves and the release that a user would give at set times after the run began. The frame that
// holds the sheet is a fake one reached the way the tools reach it: the draw area's container, the
// table that holds it, the table's holder.
#include "knobs_gantt_tools/Autoscroll_tool.h"
#include "knobs_gantt_tools/Gantt_pointer_tool.h"

#include "presentation/Spreadsheet_holder.h"
#include "sheet_view/Spreadsheet_table.h"

#include "presented_sheet_fixture.h"

#include "figura/CDrawArea.h"
#include "figura/CGraphicsManager.h"
#include "figura/tests/block_manager.h"
#include "vqcore/h_ptr.h"
#include "win32/input_injection.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// What the user does at a moment of the run (ms after it began): moves the pointer to (x, y) of the
// window, or lets the button go there.
struct Event {
    DWORD at;
    UINT message;
    int y = 50;
    int x = 50;
};

ULONGLONG g_now = 0;
DWORD g_start = 0;
int g_sleeps = 0;
std::vector<Event> g_script;
std::size_t g_next = 0;

// The moments passed are given to the queue as messages.
void flush_due() {
    for (; g_next < g_script.size() && g_script[g_next].at <= static_cast<DWORD>(g_now) - g_start; ++g_next) {
        const Event& e = g_script[g_next];
        PostThreadMessage(GetCurrentThreadId(), e.message, e.message == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                          MAKELPARAM(e.x, e.y));
    }
}

ULONGLONG test_clock() {
    return g_now;
}

// A sleep passes at once on the test's clock (a yield takes a millisecond).
void test_sleep(DWORD ms) {
    ++g_sleeps;
    g_now += std::max<DWORD>(ms, 1);
    flush_due();
}

// A frame 100 pixels high with a band at each end (5 above y 10, 6 below y 90) and a zone of its own
// left of x 10. Each scroll takes `repaint_ms` of the clock, as a repaint would.
class Fake_frame : public Spreadsheet_holder {
public:
    DWORD repaint_ms = 0;
    std::vector<long> steps;
    std::vector<DWORD> step_times;
    int sleeps_at_first_step = 0;
    int at_point = 0;
    int last_zone = 0;
    // At this step the frame goes: the table no longer names it.
    std::size_t gone_at_step = 0;
    Spreadsheet_table* table = nullptr;

    int get_autoscroll_zone(long x, long y) override {
        if (x < 10)
            return 2;
        return y < 10 ? zone_up : y > 90 ? zone_down : zone_none;
    }
    void autoscroll_at(const int& zone, long, long) override {
        last_zone = zone;
        ++at_point;
        g_now += 10;
        flush_due();
    }
    void autoscroll_by(const int& zone, long amount) override {
        if (steps.empty())
            sleeps_at_first_step = g_sleeps;
        last_zone = zone;
        steps.push_back(amount);
        step_times.push_back(static_cast<DWORD>(g_now) - g_start);
        if (steps.size() == gone_at_step && table)
            table->set_spreadsheet_holder(nullptr);
        g_now += repaint_ms;
        flush_due();
    }
};

CShapeManager* make_blocks(CGraphicsManager* graphics) {
    return new figura_test::Block_manager(graphics, RECT{0, 0, 0, 0});
}

class Autoscroll : public Presented_sheet_fixture {
protected:
    void SetUp() override {
        Presented_sheet_fixture::SetUp();
        ASSERT_TRUE(RegisterDOManagerCreator(make_blocks, "AutoscrollBlocks"));
        for (int i = 0; i < 30; ++i)
            new_activity("A", 1);
        new_collector().set_source_collection(activity->GetQAllItemCollection());
        present();
        table.attach(nullptr, presenter);
        record = table.graphics_cells().find_or_create_column(1, 78, &item, "AutoscrollBlocks", "", false,
                                                              false, 2, 10000);
        ASSERT_NE(record, nullptr);
        frame.table = &table;
        table.set_spreadsheet_holder(&frame);
        draw_area.SetShapeManager(record->container->get_shape_manager(), false);
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue
        drain();
        g_now = 100000;
        g_start = static_cast<DWORD>(g_now);
        g_sleeps = 0;
        g_next = 0;
        win32::set_tick_source(test_clock);
        win32::set_sleep_sink(test_sleep);
    }
    void TearDown() override {
        win32::set_sleep_sink(nullptr);
        win32::set_tick_source(nullptr);
        drain();
        table.set_spreadsheet_holder(nullptr);
        draw_area.SetShapeManager(nullptr, false);
        table.detach();
        Presented_sheet_fixture::TearDown();
    }
    // Takes what the run left in the queue; whether a release was among it.
    static bool drain() {
        bool release = false;
        MSG m;
        while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
            release = release || m.message == WM_LBUTTONUP;
        return release;
    }
    // The tool works in the chart's draw area, as a tool of the chart does.
    Autoscroll_tool tool_in_chart() {
        Autoscroll_tool tool;
        tool.area = Autoscroll_tool::container_area(record->container->get_shape_manager());
        return tool;
    }

    h_target item;
    Spreadsheet_table table;
    Graphics_cell_record* record = nullptr;
    CDrawArea draw_area;
    Fake_frame frame;
};

TEST_F(Autoscroll, ARunArmsOnAMoveInsideABandAndStepsAtTheSpeedOfTheRepaint) {
    struct Case {
        std::string name;
        DWORD repaint_ms;
        std::vector<Event> events;
        std::vector<long> steps;
        bool scrolled;
        bool release_left; // the release is still queued for the tool
        int last_zone = 0;
        std::size_t gone_at_step = 0;
    };
    const std::vector<Case> cases = {
        // Arrived in the band and held still: the wait passes without a move inside, nothing scrolls.
        {"held still", 0, {}, {}, false, false},
        // A move inside the band during the wait: at 500 ms the first step of 50, then 160 (40 ms of
        // speed) once more than 40 ms have passed, until the button comes up.
        {"moved then held",
         0,
         {{100, WM_MOUSEMOVE, 96}, {700, WM_LBUTTONUP, 96}},
         {50, 160, 160, 160, 160},
         true,
         true,
         Spreadsheet_holder::zone_down},
        // The top band scrolls backwards, the first step by 50.
        {"backwards",
         0,
         {{100, WM_MOUSEMOVE, 4}, {560, WM_LBUTTONUP, 4}},
         {-50, -160},
         true,
         true,
         Spreadsheet_holder::zone_up},
        // A repaint of 200 ms: each step covers the time the one before took, 800 units, one after the
        // other without a sleep.
        {"slow repaint",
         200,
         {{100, WM_MOUSEMOVE, 96}, {1200, WM_LBUTTONUP, 96}},
         {50, 800, 800, 800},
         true,
         true},
        // Released during the wait: no scroll, and the tool still gets the release.
        {"released while arming", 0, {{100, WM_MOUSEMOVE, 96}, {300, WM_LBUTTONUP, 96}}, {}, false, true},
        // Leaving the band while scrolling stops at once; the button is still down.
        {"left the band", 0, {{100, WM_MOUSEMOVE, 96}, {600, WM_MOUSEMOVE, 50}}, {50, 160, 160}, true, false},
        // A move into the other band keeps the direction the run started with; the zone follows.
        {"other band",
         0,
         {{100, WM_MOUSEMOVE, 96}, {520, WM_MOUSEMOVE, 5}, {600, WM_LBUTTONUP, 5}},
         {50, 160, 160},
         true,
         true,
         Spreadsheet_holder::zone_up},
        // A press during the wait is left alone (and hides what follows it until it is read).
        {"press left alone", 0, {{100, WM_LBUTTONDOWN, 96}, {200, WM_MOUSEMOVE, 96}}, {}, false, false},
        // The frame gone after the second step: the steps stop, and the next move ends the run.
        {"frame gone",
         0,
         {{100, WM_MOUSEMOVE, 96}, {650, WM_MOUSEMOVE, 97}, {900, WM_LBUTTONUP, 97}},
         {50, 160},
         true,
         false,
         0,
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame.steps.clear();
        frame.step_times.clear();
        frame.last_zone = 0;
        frame.repaint_ms = c.repaint_ms;
        frame.gone_at_step = c.gone_at_step;
        table.set_spreadsheet_holder(&frame);
        g_start = static_cast<DWORD>(g_now);
        g_script = c.events;
        g_next = 0;
        g_sleeps = 0;
        Autoscroll_tool tool = tool_in_chart();
        // The move that reached the band starts the run.
        ASSERT_EQ(tool.get_autoscroll_zone(50, 95), Spreadsheet_holder::zone_down);
        EXPECT_EQ(tool.run_autoscroll(true), c.scrolled);
        EXPECT_EQ(frame.steps, c.steps);
        if (!c.steps.empty()) {
            EXPECT_EQ(frame.step_times.front(), Autoscroll_tool::arming_ms)
                << "the first step after the wait";
            for (std::size_t i = 1; i < frame.step_times.size(); ++i)
                EXPECT_GT(frame.step_times[i] - frame.step_times[i - 1], Autoscroll_tool::step_ms) << i;
        }
        if (c.last_zone != 0)
            EXPECT_EQ(frame.last_zone, c.last_zone);
        if (c.repaint_ms >= 200)
            EXPECT_EQ(g_sleeps, frame.sleeps_at_first_step) << "no sleep between slow steps";
        EXPECT_EQ(drain(), c.release_left);
    }
}

TEST_F(Autoscroll, AFramesOwnZoneScrollsAtThePointerWithoutPause) {
    g_script = {{100, WM_MOUSEMOVE, 50, 6}, {600, WM_LBUTTONUP, 50, 6}};
    Autoscroll_tool tool = tool_in_chart();
    ASSERT_EQ(tool.get_autoscroll_zone(5, 50), 2);
    EXPECT_TRUE(tool.run_autoscroll(false));
    EXPECT_EQ(frame.last_zone, 2);
    EXPECT_TRUE(frame.steps.empty());
    // Every 10 ms from 500 ms (each of the frame's scrolls takes 10) until the release at 600.
    EXPECT_EQ(frame.at_point, 10);
    EXPECT_TRUE(drain());
}

// Without a frame, or for a drawing no sheet holds, no zone is found and a run stops at the first move.
TEST_F(Autoscroll, NoFrameNoZone) {
    Autoscroll_tool tool;
    EXPECT_EQ(tool.get_autoscroll_zone(50, 95), 0) << "no area";
    Graphics_container alone;
    tool.area = &alone.get_area();
    EXPECT_EQ(tool.get_autoscroll_zone(50, 95), 0) << "a drawing of no sheet";
    tool = tool_in_chart();
    table.set_spreadsheet_holder(nullptr);
    EXPECT_EQ(tool.get_autoscroll_zone(50, 95), 0) << "a sheet of no frame";
    g_script = {{100, WM_MOUSEMOVE, 96}};
    EXPECT_FALSE(tool.run_autoscroll(true));
    EXPECT_EQ(static_cast<DWORD>(g_now) - g_start, 100u) << "the run ends at the first move it reads";
    EXPECT_TRUE(frame.steps.empty());
}

// The pointer scrolls only while the left button is down: a move in a band with the button up leaves
// the queue as it was and scrolls nothing.
TEST_F(Autoscroll, ThePointerWithTheButtonUpNeverScrolls) {
    ASSERT_GE(GetKeyState(VK_LBUTTON), 0);
    Gantt_pointer_tool pointer;
    pointer.InitContext(SToolInitInfo{nullptr, &draw_area, nullptr, nullptr, nullptr});
    PostThreadMessage(GetCurrentThreadId(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(50, 96));
    pointer.OnMouseMove(50, 95, 1);
    EXPECT_EQ(static_cast<DWORD>(g_now), g_start) << "no run waited";
    EXPECT_TRUE(frame.steps.empty());
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE)) << "the move stays queued";
}

// With the left button down a move of the pointer in a band runs the scrolling: the sheet steps on
// until the button comes up.
TEST_F(Autoscroll, ThePointerWithTheButtonDownScrollsUntilTheRelease) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.lpszClassName = "Autoscroll_test_window";
    ::RegisterClassA(&wc);
    const HWND window = ::CreateWindowExA(0, "Autoscroll_test_window", "", WS_POPUP | WS_VISIBLE, 0, 0, 300,
                                          200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    win32::set_sleep_sink(nullptr);
    win32::set_tick_source(nullptr);
    win32::pump_messages();
    win32::inject_mouse_button(50, 50, win32::Button::left, true);
    win32::pump_messages();
    const bool down = GetKeyState(VK_LBUTTON) < 0;
    win32::set_tick_source(test_clock);
    win32::set_sleep_sink(test_sleep);
    g_start = static_cast<DWORD>(g_now);
    g_script = {{100, WM_MOUSEMOVE, 96}, {600, WM_LBUTTONUP, 96}};
    g_next = 0;
    if (down) {
        Gantt_pointer_tool pointer;
        pointer.InitContext(SToolInitInfo{window, &draw_area, nullptr, nullptr, nullptr});
        pointer.OnMouseMove(50, 95, 1);
        EXPECT_EQ(frame.steps, (std::vector<long>{50, 160, 160})) << "steps at 500, 541 and 582 ms";
    }
    win32::set_sleep_sink(nullptr);
    win32::set_tick_source(nullptr);
    drain();
    win32::inject_mouse_button(50, 50, win32::Button::left, false);
    win32::pump_messages();
    ::DestroyWindow(window);
    win32::pump_messages();
    ASSERT_TRUE(down) << "the press did not reach the thread";
}

} // namespace
