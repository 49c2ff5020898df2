// Activation and focus are each thread's own; the foreground moves between threads without one thread
// ever waiting for another to handle it.
#include "window_fixture.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <thread>
#include <tuple>

using namespace wtest;

namespace {

// A thread with a top-level window and a child in it, which runs the jobs given to it one at a time
// and reads its queue only when a job does: between jobs it sits still, as a thread busy elsewhere.
class Worker {
public:
    Worker() {
        std::promise<void> made;
        thread_ = std::thread([this, &made] {
            tid = GetCurrentThreadId();
            top = CreateWindowExA(0, "WTest", "worker", WS_OVERLAPPEDWINDOW, 400, 100, 200, 150, nullptr,
                                  nullptr, nullptr, nullptr);
            kid = CreateWindowExA(0, "WTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top,
                                  reinterpret_cast<HMENU>(1), nullptr, nullptr);
            ShowWindow(top, SW_SHOWNA); // shown, not activated
            made.set_value();
            loop();
            DestroyWindow(top);
        });
        made.get_future().wait();
    }
    ~Worker() {
        {
            std::lock_guard<std::mutex> lk(m_);
            quit_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    template <class F> auto run(F f) -> std::future<decltype(f())> {
        auto task = std::make_shared<std::packaged_task<decltype(f())()>>(std::move(f));
        auto result = task->get_future();
        {
            std::lock_guard<std::mutex> lk(m_);
            jobs_.emplace_back([task] { (*task)(); });
        }
        cv_.notify_all();
        return result;
    }
    // Runs f on the worker and answers its result, failing the test when the worker does not finish
    // within a few seconds (the calling thread reads no messages meanwhile).
    template <class F> auto done(F f) {
        auto r = run(std::move(f));
        EXPECT_EQ(r.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the worker waits";
        return r.get();
    }

    DWORD tid = 0;
    HWND top = nullptr;
    HWND kid = nullptr;

private:
    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lk(m_);
                cv_.wait(lk, [this] { return quit_ || !jobs_.empty(); });
                if (jobs_.empty())
                    return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    }
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool quit_ = false;
};

// Which thread heard each activation, focus and capture message.
struct Heard {
    std::mutex m;
    std::vector<std::tuple<HWND, UINT, WPARAM, DWORD>> log;
    bool has(HWND h, UINT msg, DWORD tid, WPARAM low_word = ~WPARAM{0}) {
        std::lock_guard<std::mutex> lk(m);
        for (const auto& [hw, ms, wp, t] : log)
            if (hw == h && ms == msg && t == tid && (low_word == ~WPARAM{0} || LOWORD(wp) == low_word))
                return true;
        return false;
    }
    bool any(HWND h, UINT msg) {
        std::lock_guard<std::mutex> lk(m);
        for (const auto& e : log)
            if (std::get<0>(e) == h && std::get<1>(e) == msg)
                return true;
        return false;
    }
    void clear() {
        std::lock_guard<std::mutex> lk(m);
        log.clear();
    }
};

class ThreadActivationTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        recorder().handler = [this](HWND h, UINT msg, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            if (msg == WM_ACTIVATE || msg == WM_SETFOCUS || msg == WM_KILLFOCUS || msg == WM_CAPTURECHANGED ||
                msg == WM_KEYDOWN) {
                std::lock_guard<std::mutex> lk(heard.m);
                heard.log.emplace_back(h, msg, wp, GetCurrentThreadId());
            }
            return std::nullopt;
        };
        main = top(100, 100, 200, 150);
        edit = child(main, 1, 10, 10, 50, 40);
        SetFocus(edit);
        win32::pump_messages();
        heard.clear();
    }
    Heard heard;
    HWND main = nullptr, edit = nullptr;
};

} // namespace

TEST_F(ThreadActivationTest, AThreadsFocusNeverWaitsForAnotherThreadThatIsBusy) {
    ASSERT_EQ(GetActiveWindow(), main);
    ASSERT_EQ(GetFocus(), edit);
    Worker w;
    // This thread reads no messages while the worker takes the focus: nothing is sent to its windows.
    const auto [active, focus] = w.done([&] {
        SetFocus(w.kid);
        return std::make_pair(GetActiveWindow(), GetFocus());
    });
    EXPECT_EQ(active, w.top);
    EXPECT_EQ(focus, w.kid);
    EXPECT_EQ(GetForegroundWindow(), w.top);
    EXPECT_TRUE(heard.has(w.top, WM_ACTIVATE, w.tid, WA_ACTIVE));
    EXPECT_TRUE(heard.has(w.kid, WM_SETFOCUS, w.tid));
    EXPECT_FALSE(heard.any(main, WM_ACTIVATE));
    EXPECT_FALSE(heard.any(edit, WM_KILLFOCUS));

    // This thread hears of it when it reads its queue, on its own thread.
    EXPECT_EQ(GetActiveWindow(), main) << "not read yet";
    win32::pump_messages();
    EXPECT_TRUE(heard.has(main, WM_ACTIVATE, GetCurrentThreadId(), WA_INACTIVE));
    EXPECT_TRUE(heard.has(edit, WM_KILLFOCUS, GetCurrentThreadId()));
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_EQ(w.done([] { return GetFocus(); }), w.kid) << "the worker keeps its own";

    // The keyboard goes to the foreground thread's focus.
    heard.clear();
    win32::inject_key('K', true);
    win32::inject_key('K', false);
    win32::pump_messages();
    w.done([] { win32::pump_messages(); });
    EXPECT_TRUE(heard.has(w.kid, WM_KEYDOWN, w.tid));
    EXPECT_FALSE(heard.any(edit, WM_KEYDOWN));
}

TEST_F(ThreadActivationTest, AnotherThreadsWindowIsNotTheCallersToActivateOrFocus) {
    Worker w;
    w.done([&] { SetFocus(w.kid); });
    win32::pump_messages();
    heard.clear();
    struct Case {
        const char* what;
        std::function<HWND()> call;
    };
    const Case cases[] = {
        {"SetFocus", [&] { return SetFocus(w.kid); }},
        {"SetActiveWindow", [&] { return SetActiveWindow(w.top); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), nullptr) << c.what;
        EXPECT_EQ(GetFocus(), nullptr) << c.what;
        EXPECT_EQ(GetActiveWindow(), nullptr) << c.what;
    }
    w.done([] { win32::pump_messages(); });
    EXPECT_EQ(w.done([] { return GetFocus(); }), w.kid);
    EXPECT_FALSE(heard.any(w.kid, WM_KILLFOCUS));
    EXPECT_FALSE(heard.any(w.kid, WM_SETFOCUS));
}

TEST_F(ThreadActivationTest, TheForegroundGoesToAnotherThreadWithoutWaitingForIt) {
    ASSERT_EQ(GetActiveWindow(), main);
    Worker w;
    // The worker sits still: the call comes back at once, and this thread's window is let go now.
    EXPECT_TRUE(SetForegroundWindow(w.top));
    EXPECT_EQ(GetForegroundWindow(), w.top);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_TRUE(heard.has(main, WM_ACTIVATE, GetCurrentThreadId(), WA_INACTIVE));
    EXPECT_FALSE(heard.any(w.top, WM_ACTIVATE));

    // The worker activates its window when it reads its queue, and the window's default focuses it.
    const auto [active, focus] = w.done([] {
        win32::pump_messages();
        return std::make_pair(GetActiveWindow(), GetFocus());
    });
    EXPECT_EQ(active, w.top);
    EXPECT_EQ(focus, w.top);
    EXPECT_TRUE(heard.has(w.top, WM_ACTIVATE, w.tid, WA_ACTIVE));

    // Back again from the worker: the worker lets its window go at once, this thread follows when it
    // reads its queue.
    heard.clear();
    EXPECT_TRUE(w.done([&] { return SetForegroundWindow(main); }));
    EXPECT_TRUE(heard.has(w.top, WM_ACTIVATE, w.tid, WA_INACTIVE));
    EXPECT_FALSE(heard.any(main, WM_ACTIVATE));
    win32::pump_messages();
    EXPECT_TRUE(heard.has(main, WM_ACTIVATE, GetCurrentThreadId(), WA_ACTIVE));
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_EQ(GetForegroundWindow(), main);
}

TEST_F(ThreadActivationTest, TheCaptureTakenFromAnotherThreadIsToldWithoutWaiting) {
    Worker w;
    w.done([&] { SetCapture(w.kid); });
    SetCapture(edit);
    EXPECT_EQ(GetCapture(), edit);
    EXPECT_FALSE(heard.any(w.kid, WM_CAPTURECHANGED)) << "not read yet";
    w.done([] { win32::pump_messages(); });
    EXPECT_TRUE(heard.has(w.kid, WM_CAPTURECHANGED, w.tid));
    ReleaseCapture();
}

TEST_F(ThreadActivationTest, AHiddenWindowHandsTheForegroundToItsOwnerOfAnotherThread) {
    Worker w;
    const HWND box = w.done([&] {
        HWND b = CreateWindowExA(0, "WTest", "box", WS_POPUP | WS_CAPTION | WS_VISIBLE, 150, 150, 100, 80,
                                 main, nullptr, nullptr, nullptr);
        SetActiveWindow(b);
        return b;
    });
    win32::pump_messages();
    EXPECT_EQ(GetForegroundWindow(), box);
    EXPECT_EQ(GetActiveWindow(), nullptr);
    heard.clear();
    w.done([&] { DestroyWindow(box); });
    EXPECT_EQ(GetForegroundWindow(), main);
    win32::pump_messages();
    EXPECT_EQ(GetActiveWindow(), main);
    EXPECT_TRUE(heard.has(main, WM_ACTIVATE, GetCurrentThreadId(), WA_ACTIVE));
}
