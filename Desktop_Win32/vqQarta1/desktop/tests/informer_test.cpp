// The program's informer: questions asked from worker threads wait for the user's answer on the
// dialog thread, and the progress frame's bar keeps to its range whatever the numbers.
#include "desktop/Progress_bar_frame.h"
#include "desktop/Qarta_dialog.h"
#include "desktop/User_informer_win32.h"

#include "desktop/tests/desktop_test_support.h"
#include "vqcore/vq_string.h"
#include "win32/win32_controls.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_user.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The ids of the buttons the box shows, left to right.
std::vector<int> shown_buttons(HWND box) {
    std::vector<std::pair<long, int>> placed;
    for (int id : {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO})
        if (HWND b = ::GetDlgItem(box, id); b != nullptr && (::GetWindowLongA(b, GWL_STYLE) & WS_VISIBLE)) {
            RECT r{};
            ::GetWindowRect(b, &r);
            placed.emplace_back(r.left, id);
        }
    std::sort(placed.begin(), placed.end());
    std::vector<int> ids;
    for (const auto& p : placed)
        ids.push_back(p.second);
    return ids;
}

void wait_shown(Qarta_msg_box& box, const std::string& text) {
    ASSERT_TRUE(eventually([&] {
        HWND w = box.window();
        return w != nullptr && ::IsWindowVisible(w) &&
               text_of(::GetDlgItem(w, Qarta_msg_box::text_id)) == text;
    })) << text;
}

// Waits until the box shows the text, then presses the button the way a click does.
void answer(Qarta_msg_box& box, const std::string& text, int button) {
    wait_shown(box, text);
    if (button == IDCANCEL)
        ::PostMessageA(box.window(), WM_CLOSE, 0, 0);
    else
        ::PostMessageA(::GetDlgItem(box.window(), button), BM_CLICK, 0, 0);
}

TEST(Qarta_msg_box, AWorkerWaitsForTheButtonItsQuestionOffers) {
    struct Case {
        const char* text;
        long type;
        std::vector<int> buttons;
        int press; // IDCANCEL: the close box
        int answer;
    };
    const Case cases[] = {
        {"Saved.", MB_OK, {IDOK}, IDOK, IDOK},
        {"Overwrite the file?", MB_YESNO | MB_ICONQUESTION, {IDYES, IDNO}, IDNO, IDNO},
        {"Overwrite the file?", MB_YESNO, {IDYES, IDNO}, IDYES, IDYES},
        {"Closed without an answer", MB_YESNO, {IDYES, IDNO}, IDCANCEL, IDNO},
        {"Save first?", MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDCANCEL, IDCANCEL},
        {"Try again?", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY, IDRETRY},
    };
    Qarta_msg_box box;
    for (const Case& c : cases) {
        auto asked = std::async(std::launch::async, [&] { return box.ask(c.text, c.type); });
        wait_shown(box, c.text);
        EXPECT_EQ(shown_buttons(box.window()), c.buttons) << c.text;
        answer(box, c.text, c.press);
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready) << c.text;
        EXPECT_EQ(asked.get(), c.answer) << c.text;
        EXPECT_TRUE(eventually([&] { return !::IsWindowVisible(box.window()); })) << c.text;
    }
}

// The hook of a made window runs once, on the thread that made it, with the window already there and
// before the first request is served; later requests reuse the window without running it again.
TEST(Qarta_dialog, TheCreatedHookRunsOnceOnTheThreadThatMadeTheWindow) {
    struct Recording_box : Qarta_msg_box {
        void on_dialog_created() override {
            std::lock_guard lock(mutex);
            threads.push_back(std::this_thread::get_id());
            had_window.push_back(GetSafeHwnd() != nullptr && !::IsWindowVisible(GetSafeHwnd()));
        }
        std::mutex mutex;
        std::vector<std::thread::id> threads;
        std::vector<bool> had_window;
    };
    {
        Recording_box box;
        ASSERT_NE(box.ensure_window(), nullptr);
        auto asked = std::async(std::launch::async, [&] { return box.ask("Once?", MB_OK); });
        answer(box, "Once?", IDOK);
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
        EXPECT_EQ(asked.get(), IDOK);
        std::lock_guard lock(box.mutex);
        ASSERT_EQ(box.threads.size(), 1u);
        EXPECT_NE(box.threads[0], std::this_thread::get_id()) << "made on the dialog thread";
        EXPECT_TRUE(box.had_window[0]) << "the window exists, not shown yet";
    }
    {
        Recording_box box;
        ASSERT_TRUE(box.attach_to_this_thread());
        std::lock_guard lock(box.mutex);
        ASSERT_EQ(box.threads.size(), 1u);
        EXPECT_EQ(box.threads[0], std::this_thread::get_id()) << "made on the attaching thread";
        box.release_window();
    }
}

// Two threads asking at once get one box after the other, each with its own text and its own answer.
TEST(Qarta_msg_box, QuestionsOfTwoThreadsAreAskedOneAfterTheOther) {
    Qarta_msg_box box;
    std::promise<void> go;
    std::shared_future<void> start = go.get_future().share();
    auto first = std::async(std::launch::async, [&] {
        start.wait();
        return box.ask("first", MB_YESNO);
    });
    auto second = std::async(std::launch::async, [&] {
        start.wait();
        return box.ask("second", MB_YESNO);
    });
    go.set_value();
    // Whichever came first is answered Yes, the other No.
    std::string shown;
    ASSERT_TRUE(eventually([&] {
        HWND w = box.window();
        shown = w != nullptr && ::IsWindowVisible(w) ? text_of(::GetDlgItem(w, Qarta_msg_box::text_id)) : "";
        return !shown.empty();
    }));
    const std::string other = shown == "first" ? "second" : "first";
    answer(box, shown, IDYES);
    answer(box, other, IDNO);
    EXPECT_EQ((shown == "first" ? first : second).get(), IDYES);
    EXPECT_EQ((shown == "first" ? second : first).get(), IDNO);
}

// A question asked through the informer from a worker thread is the user's to answer: the worker
// waits for the click, and hears which button it was.
TEST(User_informer, AWorkersYesNoQuestionWaitsForTheClick) {
    User_informer_win32 screen(true);
    auto asked = std::async(std::launch::async, [&] {
        return screen.MessageBoxA("Delete the activity?", MB_YESNO | MB_ICONWARNING);
    });
    EXPECT_EQ(asked.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    answer(screen.message_box(), "Delete the activity?", IDYES);
    ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(asked.get(), IDYES);

    // Without a screen nobody could answer: the box answers by itself at once.
    User_informer_win32 batch(false);
    EXPECT_EQ(std::async(std::launch::async, [&] { return batch.MessageBoxA("batch", MB_OK); }).get(), IDOK);
}

TEST(Progress_bar_state, TheBarKeepsToItsRange) {
    struct Case {
        const char* what;
        int min, max;
        std::vector<int> steps;
        int fraction;
    };
    const Case cases[] = {
        {"half of a small range", 0, 10, {5}, 5000},
        {"an empty range is full", 7, 7, {}, 10000},
        {"max below min is empty", 10, 0, {3}, 0},
        {"steps of 0 or less move by 1", 0, 100, {0, -5, 1}, 300},
        {"beyond max stays full", 0, 10, {50}, 10000},
        {"a range beyond 32 bits", 0, 2000000000, {1000000000}, 5000},
        {"a range across zero", -2000000000, 2000000000, {2000000000}, 5000},
        {"steps never wrap past the integer's end", 0, INT_MAX, {INT_MAX, INT_MAX}, 10000},
    };
    for (const Case& c : cases) {
        Progress_bar_state s;
        s.start("", "t", c.min, c.max, 0, 0, 0);
        EXPECT_FALSE(s.asks_for_marquee()) << c.what;
        for (int step : c.steps)
            EXPECT_TRUE(s.step(step, "t")) << c.what;
        EXPECT_EQ(s.fraction(), c.fraction) << c.what;
        EXPECT_GE(s.position(), c.min) << c.what;
    }
}

TEST(Progress_bar_state, WithoutARangeTheBarCyclesAndIgnoresSteps) {
    Progress_bar_state s;
    s.place(10, 20);
    s.start("Title", "text", -1, -1, 0, Progress_bar_state::keep_position, 40);
    ASSERT_TRUE(s.asks_for_marquee());
    s.begin_marquee();
    EXPECT_EQ(s.x(), 10);
    EXPECT_EQ(s.y(), 40);
    EXPECT_EQ(s.height(), 52);
    EXPECT_FALSE(s.step(5, "other"));
    EXPECT_EQ(s.text(), "text");
    for (int i = 0; i < 100; ++i)
        s.tick();
    EXPECT_EQ(s.fraction(), 10000); // full for one tick
    s.tick();
    EXPECT_EQ(s.fraction(), 0); // and again from empty
    s.stop();
    EXPECT_TRUE(s.step(1, "after"));
}

// The frame: a stop with no start posts nothing, a start while progress is switched off neither, and
// work that ends before the delay never shows the frame.
TEST(User_informer, TheProgressFrameShowsOnlyForWorkThatLasts) {
    User_informer_win32 screen(true);
    screen.StopProgress();
    screen.StepProgress(1, vq_string("x"));
    EXPECT_EQ(screen.progress_frame().window(), nullptr);
    screen.deactivate_progress();
    screen.StartProgress(vq_string("Opening"), vq_string("a.qrt"), 0, 10, 0, 0xD77800, 0, 0);
    EXPECT_EQ(screen.progress_frame().window(), nullptr);
    screen.activate_progress();

    // Quick work: started with a delay and stopped before it; the frame never shows.
    std::thread([&] {
        screen.StartProgress(vq_string("Opening"), vq_string("quick"), -1, -1, 300, 0xD77800, 5, 5);
        screen.StopProgress();
    }).join();
    ASSERT_TRUE(eventually([&] { return screen.progress_frame().window() != nullptr; }));
    HWND frame = screen.progress_frame().window();
    EXPECT_FALSE(
        eventually([&] { return ::IsWindowVisible(frame) != FALSE; }, std::chrono::milliseconds(500)));

    // Longer work shows after the delay, at its place and with its title's height, and steps move it.
    std::thread([&] {
        screen.StartProgress(vq_string("Saving"), vq_string("big.qrt"), 0, 4, 100, 0xD77800, 30, 40);
        screen.StepProgress(1, vq_string("one"));
    }).join();
    ASSERT_TRUE(eventually([&] { return ::IsWindowVisible(frame) != FALSE; }));
    RECT r{};
    ::GetWindowRect(frame, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(r.bottom - r.top, 52);
    EXPECT_TRUE(eventually([&] { return screen.progress_frame().snapshot().fraction() == 2500; }));
    screen.StopProgress();
    EXPECT_TRUE(eventually([&] { return ::IsWindowVisible(frame) == FALSE; }));
}

// The frame as it shows: all client, a tool window that came to the top without staying there, and a
// start while it shows neither moves it nor sets a range-less bar cycling.
TEST(Progress_bar_frame, AShownFrameKeepsItsPlaceAndRangeUntilShownAgain) {
    Progress_bar_frame frame;
    const auto start = [&](const char* title, int min, int max, int x, int y) {
        auto* m = new Asr_progress_info_message(asr::progress_start);
        m->title = title;
        m->text = "t";
        m->min = min;
        m->max = max;
        m->x = x;
        m->y = y;
        return frame.post(m);
    };
    ASSERT_TRUE(start("", 0, 10, 30, 40));
    ASSERT_TRUE(eventually([&] { return frame.window() != nullptr && ::IsWindowVisible(frame.window()); }));
    HWND w = frame.window();
    RECT r{}, c{};
    ::GetWindowRect(w, &r);
    ::GetClientRect(w, &c);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
    EXPECT_EQ(c.right, 400) << "the border took client room";
    EXPECT_EQ(c.bottom, 35);
    EXPECT_EQ(::GetWindowLongA(w, GWL_EXSTYLE) & (WS_EX_TOOLWINDOW | WS_EX_TOPMOST), WS_EX_TOOLWINDOW);
    EXPECT_EQ(::GetClassLongA(w, GCL_STYLE) & CS_DROPSHADOW, static_cast<DWORD>(CS_DROPSHADOW));

    ASSERT_TRUE(start("With a title", -1, -1, 90, 90));
    ASSERT_TRUE(eventually([&] { return frame.snapshot().title() == "With a title"; }));
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.bottom - r.top, 35) << "the height changed before the frame was shown again";
    EXPECT_FALSE(frame.snapshot().marquee());
    EXPECT_EQ(frame.snapshot().fraction(), 10000) << "min = max draws a full bar";

    frame.post(new Asr_progress_info_message(asr::progress_stop));
    ASSERT_TRUE(eventually([&] { return !::IsWindowVisible(w); }));
    ASSERT_TRUE(
        start("With a title", -1, -1, Progress_bar_state::keep_position, Progress_bar_state::keep_position));
    ASSERT_TRUE(eventually([&] { return ::IsWindowVisible(w) != FALSE; }));
    ::GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 90) << "the place of the start while shown comes with the next show";
    EXPECT_EQ(r.bottom - r.top, 52);
    EXPECT_TRUE(frame.snapshot().marquee());
}

// On a display only the user-interface thread's windows show: the program attaches its box to that
// thread, which shows a worker's question while it goes on serving its messages.
TEST(User_informer, AWorkersQuestionShowsOnTheThreadTheBoxIsAttachedTo) {
    User_informer_win32 screen(true);
    screen.attach_windows();
    HWND box = screen.message_box().window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(::GetWindowThreadProcessId(box, nullptr), ::GetCurrentThreadId());
    auto asked = std::async(std::launch::async, [&] { return screen.MessageBoxA("Keep going?", MB_YESNO); });
    EXPECT_FALSE(::IsWindowVisible(box));
    ASSERT_TRUE(pump_until([&] {
        return ::IsWindowVisible(box) != FALSE &&
               text_of(::GetDlgItem(box, Qarta_msg_box::text_id)) == "Keep going?";
    }));
    EXPECT_EQ(shown_buttons(box), (std::vector<int>{IDYES, IDNO}));
    ::PostMessageA(::GetDlgItem(box, IDNO), BM_CLICK, 0, 0);
    ASSERT_TRUE(pump_until(
        [&] { return asked.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(asked.get(), IDNO);
    EXPECT_FALSE(::IsWindowVisible(box));
}

} // namespace

// Without the user assistance every progress start and tray request is refused with a box naming it,
// and nothing reaches the frames; once the assistance can serve them they go through again.
TEST(User_informer, RequestsTheAssistanceCannotServeAreRefusedByName) {
    User_informer_win32 screen(true);
    bool ready = false;
    screen.set_assistance_check([&] { return ready; });
    vq_string title("Titolo"), body("Testo"), expression("1");
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"StartProgress FAILED", [&] { screen.StartProgress(title, body, 0, 10, 0, 0xD77800, 0, 0); }},
        {"show_tray_notifications FAILED", [&] { screen.show_tray_notifications(5); }},
        {"hide_tray_notifications FAILED", [&] { screen.hide_tray_notifications(); }},
        {"add_tray_notification FAILED",
         [&] { EXPECT_EQ(screen.add_tray_notification(title, body, expression, 1, 5, 0), 0); }},
        {"set_temporary_tray_notification FAILED",
         [&] { screen.set_temporary_tray_notification(title, body, expression, 1, 5, 0); }},
        {"set_tray_close_action_expr FAILED", [&] { screen.set_tray_close_action_expr(expression); }},
        {"set_tray_menu_action_expr FAILED", [&] { screen.set_tray_menu_action_expr(expression); }},
        {"remove_all_tray_messages FAILED", [&] { screen.remove_all_tray_notifications(); }},
        {"remove_tray_notification FAILED", [&] { screen.remove_tray_notification(1); }},
    };
    for (const auto& [failure, request] : cases) {
        auto asked = std::async(std::launch::async, request);
        answer(screen.message_box(), failure, IDOK);
        ASSERT_EQ(asked.wait_for(std::chrono::seconds(5)), std::future_status::ready) << failure;
    }
    // A stop of a refused start has nothing to stop.
    screen.StopProgress();
    EXPECT_EQ(screen.progress_frame().window(), nullptr);
    EXPECT_EQ(screen.tray_frame().window(), nullptr);

    ready = true;
    std::thread([&] {
        screen.StartProgress(title, body, 0, 10, 0, 0xD77800, 0, 0);
        screen.StopProgress();
    }).join();
    EXPECT_TRUE(eventually([&] { return screen.progress_frame().window() != nullptr; }));
}
