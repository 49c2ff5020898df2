// Processes of an on-display test: a child process that is always ended with its group, and an X session
// (Xvfb on a free display number, optionally the openbox window manager) that starts and stops with a test.
#pragma once

#include <chrono>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

using Display = struct _XDisplay;

namespace x11test {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The one deadline every wait of the suite uses: CI machines are loaded (a sanitizer build on two busy
// cores), and a wait that holds ends as soon as its condition does.
constexpr auto wait_limit = 60s;

// Polls pred every few milliseconds until it holds or the limit has passed; the last answer.
template <class Pred> bool wait_until(Pred pred, std::chrono::milliseconds limit = wait_limit) {
    const auto end = Clock::now() + limit;
    for (;;) {
        if (pred())
            return true;
        if (Clock::now() >= end)
            return false;
        struct timespec ts {
            0, 20'000'000
        };
        nanosleep(&ts, nullptr);
    }
}

// The full path of an installed program found on PATH; empty when there is none.
std::string find_on_path(const std::string& name);

// The sanitizer settings a program started under the X platform runs with: the test's own, except that
// the keyboard library there hands strndup a buffer without a terminating zero, which the strict string
// checks report although only the given length is read. An entry that is not ASAN_OPTIONS stays as it is.
std::string child_environment_entry(const std::string& entry);

// A process of its own group that dies with the test program and is ended, group and all, when this
// object goes.
class Child_process {
public:
    Child_process() = default;
    ~Child_process() { stop(); }
    Child_process(const Child_process&) = delete;
    Child_process& operator=(const Child_process&) = delete;

    // Runs argv[0] (a full path) with exactly env in the folder cwd (when given); standard output and
    // error are appended to log. keep_fd, when not -1, stays open in the child under its number. False when
    // the process could not be made.
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& log, int keep_fd = -1, const std::filesystem::path& cwd = {});
    pid_t pid() const noexcept { return m_pid; }
    bool running();
    // The exit code (128 + signal for a killed process) once it has ended within the limit.
    std::optional<int> wait_for_exit(std::chrono::milliseconds limit = wait_limit);
    // Ends the process and whatever else runs in its group: TERM, then KILL after a grace period.
    void stop();

private:
    bool ended_unreaped();
    void reap();

    pid_t m_pid = -1;
    bool m_reaped = true;
    std::optional<int> m_exit;
};

// An X server of the test's own, with or without a window manager.
class X_session {
public:
    X_session(const std::filesystem::path& scratch, bool with_window_manager);
    ~X_session();
    X_session(const X_session&) = delete;
    X_session& operator=(const X_session&) = delete;

    // Why the session is not usable: empty when it runs. missing() tells that a program is not
    // installed (the test is then skipped rather than failed).
    const std::string& error() const noexcept { return m_error; }
    bool missing() const noexcept { return m_missing; }

    Display* display() const noexcept { return m_display; }
    const std::string& name() const noexcept { return m_name; } // ":N"
    bool has_window_manager() const noexcept { return m_wm.pid() > 0; }
    int width() const noexcept;
    int height() const noexcept;

    static constexpr int screen_width = 1600;
    static constexpr int screen_height = 1000;

private:
    bool start_server(const std::filesystem::path& scratch);
    bool start_window_manager(const std::filesystem::path& scratch);
    void fail(std::string why, bool missing = false);

    Child_process m_server;
    Child_process m_wm;
    Display* m_display = nullptr;
    std::string m_name;
    std::string m_error;
    bool m_missing = false;
};

} // namespace x11test
