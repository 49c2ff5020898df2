// The process-wide user-assistance centre: the threads that play and record lessons, the filters that
// see every message while a lesson plays or is recorded, and its share of the user-interface thread's
// idle time (queued assistance messages, then due window-update requests).
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace User_assistance {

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

    // Start the thread on first need and wait until it runs; false when it could not be started.
    bool ensure_assistant_thread();
    bool ensure_animator_thread();
    bool assistant_running() const noexcept { return m_assistant.joinable(); }
    bool animator_running() const noexcept { return m_animator.joinable(); }
    // Ends both threads (the program is ending).
    void stop_threads();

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
    bool start_thread(std::thread& thread, const char* name);

    HWND m_hMainWnd = nullptr;
    std::thread m_assistant;
    std::thread m_animator;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_bStop = false;
    std::deque<std::function<void()>> m_uiMessages;
};

// For tests: makes the next thread start fail (as when the system refuses a thread).
void fail_next_thread_start_for_test(bool fail) noexcept;

} // namespace User_assistance
