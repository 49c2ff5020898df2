// How a script editor reaches its browser, whose windows live on the user assistance's animator
// thread: the editor hands an owned copy of what it found to the panel's job and posts; the animator
// shows it, and what the user picks comes back to the editor's thread as a message.
#pragma once

#include "script_ide/Browse_request.h"
#include "win32/win32_user.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class Browse_symbols;
class Browse_info_window;
class CBasicEditor;

// What the panel shows for one request, computed on the editor's thread from the script machine as it
// stood: the animator never reads the machine itself.
struct Browse_snapshot {
    Browse_request request;
    // The completion's names (mode 0).
    std::vector<std::string> rows;
    // The symbols the other modes list, and the routine at the caret for the data views.
    std::shared_ptr<Browse_symbols> symbols;
    std::string routine;
    // The caret's box on the screen: the popup goes below it. The window the editor shows in gets the
    // keyboard back when the popup that took it closes.
    RECT anchor{};
    HWND owner = nullptr;
};

// The editor's side of the panel's job. The editor writes the request and asks for commands (a refresh
// of the rows, the keyboard for the list); each raises the request counter and waits in the job's
// queue, in the order asked, until the animator serves it. The served counter says how far the queue
// has been served; the animator writes the best name and ends the panel once the job is done.
class Browse_job_state {
public:
    // `show` is the request the editor posts code 37 for: the commands after it wait until the animator
    // has shown it.
    enum Command : std::uint8_t { no_command = 0, refresh = 1, focus = 2, show = 3 };
    // A command waiting in the queue; `number` is the request counter it raised.
    struct Asked {
        Command command = no_command;
        std::uint8_t number = 0;
        std::uint64_t id = 0;
    };
    Browse_job_state() = default;
    Browse_job_state(const Browse_job_state&) = delete;
    Browse_job_state& operator=(const Browse_job_state&) = delete;
    virtual ~Browse_job_state() = default;

    // The done flag: set, the animator ends the panel.
    virtual bool is_done() const = 0;
    virtual void mark_done() = 0;
    virtual void clear_done() = 0;

    void set_request(std::shared_ptr<const Browse_snapshot> request);
    // Marks the job done while the request is still the one given: a fill that found nothing for an
    // older request must not end the editor's newer one.
    void mark_done_for(const Browse_snapshot* request);
    std::shared_ptr<const Browse_snapshot> request() const;
    void set_best_name(std::string name);
    std::string best_name() const;
    // Command, counters, queue and word back to none.
    void reset_counters() noexcept;

    // ---- On the editor's thread.
    // A request that opens the panel (code 37 follows).
    void ask_show(std::shared_ptr<const Browse_snapshot> request);
    // A new request whose rows replace the shown ones: the request and its refresh together.
    void ask_refresh(std::shared_ptr<const Browse_snapshot> request);
    // A command for the request as it stands (the keyboard for the list).
    void ask(Command command);

    // ---- On the animator thread.
    // The oldest command not yet served (no_command when none, or while the show it follows waits).
    Asked next_command() const;
    bool has_commands() const { return next_command().command != no_command; }
    // The command given has been served: it leaves the queue. A command the editor's reset dropped
    // meanwhile changes nothing.
    void command_served(const Asked& asked);
    // The request to show now; the show and the refreshes asked so far are served by showing it, the
    // other commands stay in the queue, in order.
    std::shared_ptr<const Browse_snapshot> take_request_for_show();

    // The panel shows the editor's last request.
    bool shows_current() const noexcept {
        const std::uint8_t asked = request_counter.load();
        return asked == served.load() && asked == previous_served.load();
    }

    std::atomic<std::uint8_t> request_counter{0};
    std::atomic<std::uint8_t> served{0};
    std::atomic<std::uint8_t> previous_served{0};
    std::atomic<std::int32_t> word{0};
    // The editor that asked: dereferenced on the editor's thread only.
    std::atomic<CBasicEditor*> editor{nullptr};
    // The panel's first window while it serves the job; animator thread only.
    Browse_info_window* window = nullptr;
    // That window's handle, for any thread.
    std::atomic<HWND> panel{nullptr};

private:
    void push_locked(Command command);
    // Served is the counter of the last command before the oldest one waiting, or the request
    // counter when none waits.
    void update_served_locked() noexcept;

    mutable std::mutex m_lock;
    std::shared_ptr<const Browse_snapshot> m_request;
    std::string m_bestName;
    std::deque<Asked> m_asked;
    std::uint64_t m_nextId = 1;
};

// What the assistance offers the browser; installed while the assistance centre lives.
class Browse_poster {
public:
    virtual ~Browse_poster() = default;
    // The assistance threads run, started when needed; false when they cannot start.
    virtual bool start_threads() = 0;
    // The job the panel works on: the current one, else the one job made current.
    virtual std::shared_ptr<Browse_job_state> take_job() = 0;
    // The current job, or null.
    virtual std::shared_ptr<Browse_job_state> job() const = 0;
    // Code 37 with the job, 38 (close) and 39 (focus), to the animator, which is woken.
    virtual bool post_show(const std::shared_ptr<Browse_job_state>& job) = 0;
    virtual bool post_close() = 0;
    virtual bool post_focus() = 0;
    virtual void wake() = 0;

    // ---- On the animator thread.
    // Its loop again, nested, until break_loop: true when that ended it, false when the thread ends
    // (or not on the animator thread).
    virtual bool run_loop() = 0;
    virtual void break_loop() = 0;
    // Code 336 with the job and the chosen name, to the editor's thread.
    virtual bool answer(const std::shared_ptr<Browse_job_state>& job, const std::string& name) = 0;
    // A call for the editor's thread.
    virtual bool to_editor_thread(std::function<void()> call) = 0;
    // The application's main window, within which the popup goes.
    virtual HWND main_window() const = 0;
};

void install_browse_poster(Browse_poster* poster) noexcept;
// The installed poster, or null (no assistance: the browser cannot open).
Browse_poster* browse_poster() noexcept;
