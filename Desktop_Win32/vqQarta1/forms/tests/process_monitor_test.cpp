// The process monitor: message expiry, texts and colours by level, blinking, the meters' segments
// painted from the sampled shares, the scanner and window starting and stopping cleanly, an idle
// scanner sleeping until a watched thread's point moves, and an idle window with no timer.
#include "forms/CProcessMonitor.h"

#include "mfc/afx_bars.h"
#include "qvm_os/process_point.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using CProcessMonitorCtrl = CProcessMonitor::CProcessMonitorCtrl;

namespace {

TEST(ProcessMonitor, MessagesExpireByLevel) {
    struct Case {
        const char* name;
        int level;
        DWORD age;
        bool expired;
    } const cases[] = {
        {"level 20 at 20 s", 20, 20000, false},  {"level 20 after 20 s", 20, 20001, true},
        {"level 10 stays", 10, 10000000, false}, {"level 50 after 5 s", 50, 5001, true},
        {"level 0 within 5 s", 0, 4999, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CProcessMonitorCtrl::message_expired(c.level, 1000, 1000 + c.age), c.expired) << c.name;
    // The tick count wraps: the age still counts from the stamp.
    EXPECT_FALSE(CProcessMonitorCtrl::message_expired(50, 0xFFFFFF00u, 100));
}

TEST(ProcessMonitor, TextsAndColoursFollowTheMessage) {
    struct Case {
        const char* name;
        int kind, level, code;
        const char* text;
        COLORREF background;
        int blink;
    } const cases[] = {
        {"request with code 15", 10, 0, 15, "R:Saved:f", 0xA2FCE3, 0},
        {"negative code byte shows none", 0, 20, 200, "Saved", 0x86FFD6, 0},
        {"code 122 is shown", 0, 10, 122, "Saved:7a", 0x86C9FF, 0},
        {"code 123 is not", 0, 10, 123, "Saved", 0x86C9FF, 0},
        {"slow blink", 0, 50, 200, "Saved", 0x29E0F2, 1000},
        {"fast blink", 0, 90, 200, "Saved", 0x1A39FC, 250},
        {"level 100", 0, 100, 200, "Saved", 0x3400CB, 250},
    };
    for (const auto& c : cases) {
        Process_monitor_message m{c.kind, c.level, c.code, vq_string("Saved")};
        const auto look = CProcessMonitorCtrl::look_of(&m, vq_string());
        EXPECT_STREQ(look.text.c_str(), c.text) << c.name;
        EXPECT_EQ(look.background, c.background) << c.name;
        EXPECT_EQ(look.blink_ms, c.blink) << c.name;
    }
    const auto idle = CProcessMonitorCtrl::look_of(nullptr, vq_string("12 b/s"));
    EXPECT_STREQ(idle.text.c_str(), "12 b/s");
    EXPECT_EQ(idle.background, ::GetSysColor(COLOR_BTNFACE));

    Process_monitor_message fast{0, 90, 0, vq_string("x")};
    const auto look = CProcessMonitorCtrl::look_of(&fast, vq_string());
    EXPECT_EQ(CProcessMonitorCtrl::fill_at(look, 1000), 0x1A39FCu);
    EXPECT_EQ(CProcessMonitorCtrl::fill_at(look, 1250), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(CProcessMonitorCtrl::fill_at(look, 1500), 0x1A39FCu);

    EXPECT_EQ(CProcessMonitorCtrl::tool_area_at(1, 0, 400), 0);
    EXPECT_EQ(CProcessMonitorCtrl::tool_area_at(395, 0, 400), 39);
    EXPECT_EQ(CProcessMonitorCtrl::tool_area_at(0, 0, 400), -1);
}

class MonitorStatistics : public ::testing::Test {
protected:
    void SetUp() override { Process_statistic::instance().reset(); }
    void TearDown() override {
        Process_statistic::instance().reset();
        Process_point::reset_thread(thread);
    }
    static constexpr std::uint16_t thread = 4000;
};

TEST_F(MonitorStatistics, SharesArePerMilleOfRecentSamplesAndPaintTheMeter) {
    auto& stats = Process_statistic::instance();
    stats.monitor_thread(thread, 0);
    Process_point::reset_thread(thread);
    {
        Process_point in_one(thread, 1);
        for (int i = 0; i < 16; ++i)
            stats.scan_process_points(static_cast<DWORD>(i));
    }
    {
        Process_point in_four(thread, 4);
        for (int i = 0; i < 24; ++i)
            stats.scan_process_points(static_cast<DWORD>(i));
    }
    EXPECT_EQ(stats.get_percentage_statistic(1, 0), 400);
    EXPECT_EQ(stats.get_percentage_statistic(4, 0), 600);
    EXPECT_EQ(stats.get_percentage_statistic(40, 0), 0);
    EXPECT_EQ(stats.get_percentage_statistic(1, 5), 0);

    const win32::Memory_bitmap page{win32::Window_dc{nullptr}.get(), 146, 20};
    HDC dc = page.dc();
    CProcessMonitorCtrl ctrl;
    stats.post_process_monitor_message({0, 50, 0x0A, vq_string("Saving")});
    ctrl.paint_monitor(dc, RECT{0, 0, 146, 20}, 4000);
    const char* out = std::getenv("VQ_PNG_OUT");
    const auto path =
        (out ? std::filesystem::path(out) : std::filesystem::temp_directory_path()) / "process_monitor.png";
    EXPECT_TRUE(win32::detail::save_dc_png(dc, path.string().c_str()));

    EXPECT_STREQ(ctrl.current_look().text.c_str(), "Saving:a");
    // Slot 0 spans x 126..145; the meter's inside runs from x 128 to 143, 20 pixels high: 8 pixels
    // (40 %) of colour 1 at the bottom, 12 (60 %) of colour 4 above.
    EXPECT_EQ(::GetPixel(dc, 135, 17) & 0xFFFFFF, CProcessMonitorCtrl::meter_color(1));
    EXPECT_EQ(::GetPixel(dc, 135, 8) & 0xFFFFFF, CProcessMonitorCtrl::meter_color(4));
    EXPECT_EQ(::GetPixel(dc, 5, 15) & 0xFFFFFF, 0x29E0F2u) << "a level-50 message in its first second";
    EXPECT_EQ(::GetPixel(dc, 3, 2) & 0xFFFFFF, 0x009B86u) << "the heartbeat";
    ctrl.paint_monitor(dc, RECT{0, 0, 146, 20}, 5000);
    EXPECT_EQ(::GetPixel(dc, 5, 15) & 0xFFFFFF, ::GetSysColor(COLOR_BTNFACE)) << "blinking";
    ctrl.paint_monitor(dc, RECT{0, 0, 146, 20}, 4000 + 5001);
    EXPECT_STRNE(ctrl.current_look().text.c_str(), "Saving:a") << "expired after 5 s";
    // An idle monitor asks for no repaint; a message, a new heartbeat phase or a new share does.
    EXPECT_FALSE(ctrl.update(4000 + 5001));
    EXPECT_FALSE(ctrl.update(4000 + 5200));
    EXPECT_TRUE(ctrl.update(12000)) << "the heartbeat";
    ctrl.paint_monitor(dc, RECT{0, 0, 146, 20}, 12000);
    stats.post_process_monitor_message({0, 0, 0, vq_string("Ready")});
    EXPECT_TRUE(ctrl.update(12100));
    ctrl.paint_monitor(dc, RECT{0, 0, 146, 20}, 12100);
    EXPECT_FALSE(ctrl.update(12200));
    stats.scan_process_points(12300);
    EXPECT_TRUE(ctrl.update(12300)) << "the meter moved";
}

TEST(ProcessMonitor, EveryMeterSlotStartsWithAnEmptyListAndNoLoad) {
    CProcessMonitor monitor;
    EXPECT_EQ(CProcessMonitor::meter_count(), 40);
    for (int i : {-1, 0, 39, 40})
        EXPECT_DOUBLE_EQ(monitor.meter_load(i), 0.0) << i;
}

// A popup 600 x 30 with a status bar of six panes for the monitor's window; both go with it.
struct Status_bar_host {
    Status_bar_host() {
        parent.Attach(
            ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 600, 30, nullptr, nullptr, nullptr, nullptr));
        made = bar.Create(&parent) != FALSE;
        static const UINT ids[] = {0, 1, 2, 3, 4, 5};
        if (made)
            bar.SetIndicators(ids, 6);
    }
    ~Status_bar_host() {
        bar.DestroyWindow();
        ::DestroyWindow(parent.Detach());
    }
    Status_bar_host(const Status_bar_host&) = delete;
    Status_bar_host& operator=(const Status_bar_host&) = delete;

    CWnd parent;
    CStatusBar bar;
    bool made = false;
};

TEST(ProcessMonitorRun, ScannerAndWindowStartAndStopCleanly) {
    Status_bar_host host;
    ASSERT_TRUE(host.made);
    CStatusBar& bar = host.bar;
    int resets = 0;
    CProcessMonitor monitor;
    monitor.attach_status_bar(&bar, [&] { ++resets; });

    monitor.Stop(); // stopping a stopped monitor does nothing
    EXPECT_EQ(resets, 0);
    monitor.Start();
    monitor.Start(); // a second start changes nothing
    EXPECT_TRUE(monitor.IsRunning());
    EXPECT_EQ(resets, 1);
    ASSERT_NE(monitor.get_window(), nullptr);
    HWND window = monitor.get_window()->GetSafeHwnd();
    EXPECT_TRUE(::IsWindow(window));
    EXPECT_EQ(::GetParent(window), bar.GetSafeHwnd());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (monitor.scans() < 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
    EXPECT_GE(monitor.scans(), 2);

    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(resets, 2);
    const long scans = monitor.scans();
    std::this_thread::yield();
    EXPECT_EQ(monitor.scans(), scans);

    // Without a status bar only the scanner runs, and Stop still ends it.
    monitor.attach_status_bar(nullptr, nullptr);
    monitor.Start();
    EXPECT_TRUE(monitor.IsRunning());
    EXPECT_EQ(monitor.get_window(), nullptr);
    monitor.Stop();
    EXPECT_FALSE(monitor.IsRunning());
}

// Waits up to five seconds for a condition of another thread.
template <class Done> bool wait_until(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ProcessMonitorRun, AnIdleScannerSleepsUntilAWatchedPointMoves) {
    Process_statistic::instance().reset();
    CProcessMonitor monitor;
    monitor.Start(); // watches this thread
    ASSERT_TRUE(wait_until([&] { return monitor.is_asleep(); })) << "a steady second puts it to sleep";
    const long asleep = monitor.scans();
    EXPECT_GE(asleep, Process_statistic::sample_window);
    {
        // Points of threads it does not watch leave it asleep.
        Process_point elsewhere(4001, 7);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(monitor.scans(), asleep) << "no wake-up while nothing it watches moves";
    EXPECT_TRUE(monitor.is_asleep());

    {
        Process_point moved(7);
        EXPECT_TRUE(wait_until([&] { return monitor.scans() > asleep; })) << "a watched point wakes it";
        EXPECT_TRUE(
            wait_until([&] { return Process_statistic::instance().get_percentage_statistic(7, 0) > 0; }));
    }
    ASSERT_TRUE(wait_until([&] { return monitor.is_asleep(); }));
    const auto stop_started = std::chrono::steady_clock::now();
    monitor.Stop(); // a sleeping scanner ends at once
    EXPECT_FALSE(monitor.IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - stop_started, std::chrono::seconds(1));
    Process_statistic::instance().reset();
    Process_point::reset_thread(4001);
}

// Handles this thread's messages (the window's timer and wake-ups) until the condition holds, for up
// to ten seconds; false when it never did.
template <class Done> bool pump_until(Done done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    MSG msg;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(ProcessMonitorRun, TheTimerTicksEvery200msOnlyWhileAWatchedThreadMovesOrAMessageShows) {
    Process_statistic::instance().reset();
    Status_bar_host host;
    ASSERT_TRUE(host.made);
    CStatusBar& bar = host.bar;
    CProcessMonitor monitor;
    monitor.attach_status_bar(&bar, [] {});
    monitor.Start();
    ASSERT_NE(monitor.get_window(), nullptr);
    const CProcessMonitorCtrl& window = *monitor.get_window();
    EXPECT_EQ(window.timer_period(), 200u) << "it repaints every 200 ms from its start";
    ASSERT_TRUE(pump_until([&] { return window.timer_period() == 0 && monitor.is_asleep(); }))
        << "nothing moves: neither the timer nor the scanner ticks";
    const long scans = monitor.scans();
    const auto rested = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    pump_until([&] { return std::chrono::steady_clock::now() > rested; });
    EXPECT_EQ(window.timer_period(), 0u);
    EXPECT_EQ(monitor.scans(), scans) << "no wake-up at rest";

    // A watched thread entering a process point starts the 200 ms timer; it stops again once the thread
    // has stayed in one point long enough that nothing shown changes.
    {
        Process_point working(7);
        ASSERT_TRUE(pump_until([&] { return window.timer_period() != 0; })) << "the point woke it";
        EXPECT_EQ(window.timer_period(), 200u);
        ASSERT_TRUE(pump_until([&] { return window.timer_period() == 0 && monitor.is_asleep(); }))
            << "a thread that stays in one point comes to rest";
    }
    ASSERT_TRUE(pump_until([&] { return window.timer_period() == 0 && monitor.is_asleep(); }));

    // A message wakes the scanner, the scanner the window, which shows it and ticks while it is shown:
    // every 200 ms for a slow blink, every 125 ms for a fast one, so that each 250 ms phase shows.
    struct Case {
        int level;
        UINT period;
    };
    for (const Case c : {Case{50, 200u}, Case{90, 125u}}) {
        Process_statistic::instance().post_process_monitor_message({0, c.level, 0, vq_string("Calcolo")});
        ASSERT_TRUE(pump_until([&] { return window.timer_period() == c.period; }))
            << "level " << c.level << " ticks at " << window.timer_period();
    }
    ASSERT_NE(monitor.get_thread(), nullptr);
    monitor.Stop();
    EXPECT_EQ(monitor.get_thread(), nullptr);
    Process_statistic::instance().reset();
}

} // namespace
