// The process-wide user-assistance centre: the threads that play and record lessons, the filters that
// see every message while a lesson plays or is recorded, and its share of the user-interface thread's
// idle time (queued assistance messages, then due window-update requests).
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace User_assistance {

// Work of the animator thread: it looks again every interval until the job says it is finished. The
// job is shared by whoever waits for it and the animator (the last holder deletes it).
class Animation_job {
public:
    explicit Animation_job(int interval_ms = 500) noexcept : m_nInterval(interval_ms > 0 ? interval_ms : 1) {}
    virtual ~Animation_job() = default;
    Animation_job(const Animation_job&) = delete;
    Animation_job& operator=(const Animation_job&) = delete;

    // One look (on the animator thread); false once the job has its result.
    virtual bool step() = 0;
    int interval_ms() const noexcept { return m_nInterval; }
    bool is_done() const noexcept { return m_bDone.load(std::memory_order_acquire); }
    long result() const noexcept { return m_nResult.load(std::memory_order_acquire); }
    void finish(long result) noexcept {
        m_nResult.store(result, std::memory_order_release);
        m_bDone.store(true, std::memory_order_release);
    }

private:
    const int m_nInterval;
    std::atomic<long> m_nResult{0};
    std::atomic<bool> m_bDone{false};
};

class User_assistance_center {
public:
    // Kinds of wake_ui_thread.
    enum : int { wake_idle = 1, wake_animator = 3 };
    // Messages that wake the user-interface thread or the animator's frame.
    static constexpr UINT kick_idle = 0x036A;
    static constexpr UINT animator_tick = 0x8064;

    User_assistance_center();
    ~User_assistance_center();
    User_assistance_center(const User_assistance_center&) = delete;
    User_assistance_center& operator=(const User_assistance_center&) = delete;

    // The process-wide centre; null once it was destroyed.
    static User_assistance_center* instance() noexcept;
    static bool exists() noexcept { return instance() != nullptr; }

    void set_main_window(HWND hwnd) noexcept { m_hMainWnd = hwnd; }
    HWND main_window() const noexcept { return m_hMainWnd; }

    // Start the thread on first need and wait until it runs; false when it could not be started, or
    // while the centre is closing.
    bool ensure_assistant_thread();
    bool ensure_animator_thread();
    bool assistant_running() const noexcept { return m_assistant.joinable(); }
    bool animator_running() const noexcept { return m_animator.joinable(); }
    // Ends both threads (the program is ending); jobs not finished end with the result 0.
    void stop_threads();
    // Hands a job to the animator thread; false (and nothing queued) when the animator does not run.
    bool post_animation_job(std::shared_ptr<Animation_job> job);

    // While a lesson plays (or a lesson's button press is pending) every message is seen here first;
    // non-zero when the message was consumed.
    bool is_playing() const noexcept { return m_nPlayback > 0 || m_bButtonPressPending; }
    int filter_playback_message(MSG* msg);
    bool is_recording() const noexcept { return m_bRecording; }
    int filter_recording_message(MSG* msg);

    // The user-interface thread's idle share: one queued assistance message, or else the first due
    // window-update request. True when it carried something out.
    bool idle_step();
    // Queues work for the user-interface thread and wakes it.
    void post_ui_message(std::function<void()> work);
    std::size_t pending_ui_messages() const;

    void wake_ui_thread(int kind);

    // Playback and recording state, driven by the lesson engine.
    std::atomic<int> m_nPlayback{0};
    std::atomic<bool> m_bButtonPressPending{false};
    std::atomic<bool> m_bRecording{false};
    // Steps recorded while recording (button presses).
    std::atomic<int> m_nRecordedSteps{0};

private:
    // The thread runs as the named service of the program's registry while its body runs.
    bool start_thread(std::thread& thread, void (User_assistance_center::*body)(), const char* service);
    // Both threads leave their loops; nobody waits for them here.
    void signal_stop();
    void wait_for_stop();
    void run_animator();

    HWND m_hMainWnd = nullptr;
    std::thread m_assistant;
    std::thread m_animator;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::deque<std::function<void()>> m_uiMessages;
    std::vector<std::shared_ptr<Animation_job>> m_jobs;
};

// For tests: makes the next thread start fail (as when the system refuses a thread).
void fail_next_thread_start_for_test(bool fail) noexcept;

} // namespace User_assistance
