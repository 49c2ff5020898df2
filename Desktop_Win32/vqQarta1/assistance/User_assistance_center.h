// The process-wide user-assistance centre: the user-interface thread's end of the assistance queue and
// the owner of the assistant, animator and physics threads. Other threads hand it work by posting; in
// idle time it carries out one message, or else dispatches one due window-update request.
//
// Threads: the windows of the pages and controls the assistance works on (highlighted scroll bars,
// pressed buttons) belong to the user-interface thread; what the animator wants shown there comes back
// as an update message, and a post wakes that thread with 0x36A to the main window. The animator owns
// the hint frames lesson messages show (codes 16 to 18) and waits in their window queue while one is
// shown; a post to it then wakes it with 0x8064 to that frame. It owns the informer's progress frame and
// tray balloon too (codes 34 to 36 and 0xff100 to 0xff800), made on the first request of each. The
// physics thread owns no windows.
#pragma once

#include "assistance/Animation_job.h"
#include "desktop/Progress_bar_frame.h"
#include "desktop/Shown_frames.h"
#include "desktop/Tray_message_frame.h"
#include "figura/User_assistance_center_base.h"
#include "mfc/afx_app.h"
#include "vqcore/asr_message_list.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_value.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class qThread;

namespace User_assistance {

// What the assistance needs of the program's windows; the shell implements it and registers it at
// start-up.
class Assistance_host {
public:
    virtual ~Assistance_host() = default;
    // The window of the control a lesson names, or null.
    virtual HWND find_control(unsigned control_id) = 0;
    // Presses and releases a button the way a click does.
    virtual bool push_button(HWND button) = 0;
    // Runs a script command on the user-interface thread (code 128); false on a script error.
    virtual bool run_command(const std::string& script) = 0;
    // Runs a script's request on the user-interface thread with `self` the given item (none: the
    // project); `unlock_items` lets the text change items that views hold locked, for this run only.
    virtual bool run_command_on(const std::string& script, const kernel::script::Value& self,
                                bool unlock_items) = 0;
    // Shows a text to the user (code 33).
    virtual void show_message(const std::string& text) = 0;
    // Saves the active project the way File Save does; false when there is none.
    virtual bool save_active_document() { return false; }
    // The process statistics watch a thread of the assistance (by its heap index) in a meter slot.
    virtual void monitor_thread(int heap_index, int meter_slot) {
        (void)heap_index;
        (void)meter_slot;
    }
    // The item under a click (a point on the screen) in an explorer tree of the active project window,
    // with its owners: the ids (type code, number) from the outermost owner down to the item. Empty
    // when the window is no such tree or the click is on no item.
    struct Item_id {
        unsigned long type_code = 0;
        unsigned long number = 0;
    };
    virtual std::vector<Item_id> explorer_item_path(HWND window, POINT screen) {
        (void)window;
        (void)screen;
        return {};
    }
};

void set_assistance_host(Assistance_host* host) noexcept;
Assistance_host* assistance_host() noexcept;

// The six lesson settings, read and written by index: 1 how long the pointer waits on a lesson's
// target (ms), 2 how long a hint waits before it shows (ms), 3 to 6 switches.
class Lesson_settings {
public:
    static constexpr int count = 6;
    Lesson_settings() = default;
    Lesson_settings(const Lesson_settings&) = default;
    Lesson_settings& operator=(const Lesson_settings&) = default;
    virtual ~Lesson_settings() = default;

    // Settings 1 and 2 read as integers, 3 to 6 as truth values; any other index reads as empty.
    kernel::script::Value get(int index) const;
    // Integers, truth values, numbers, date spans, items and decimal texts set a setting; anything
    // else sets 0 or false. False for an index outside 1 to 6 (nothing changes).
    bool set(int index, const kernel::script::Value& value);

    int pointer_wait_ms = 2000;
    int hint_delay_ms = 1000;
    bool flags[4] = {true, true, true, true};
};

class User_assistance_center;

// One assistant thread: the main one (receiver 2) or an extra one (receivers 7 and 8). The thread's
// object outlives its runs; a thread that ended can be started again under a name.
class Assistant_thread : public CWinThread {
public:
    Assistant_thread(User_assistance_center& centre, int receiver) noexcept;
    Assistant_thread(const Assistant_thread&) = delete;
    Assistant_thread& operator=(const Assistant_thread&) = delete;
    ~Assistant_thread() override;

    // Counts the thread in and copies the lesson settings.
    BOOL InitInstance() override;
    // Takes and carries out the thread's messages until a stop or the queue's end.
    int Run() override;
    // Counts the thread out.
    int ExitInstance() override;

    User_assistance_center& centre() const noexcept { return m_centre; }
    int receiver() const noexcept { return m_receiver; }
    std::uint32_t thread_bit() const noexcept { return asr::receiver_bit(m_receiver); }
    std::uint32_t sender_bit() const noexcept { return asr::sender_bit(m_receiver); }
    // Empty unless the thread was restarted under a name.
    std::string name() const;
    // The number the ASR test reports carry ("\n thread no:").
    unsigned report_number() const noexcept { return m_reportNumber; }
    // 1 from the thread's creation until its run has ended.
    bool is_active() const noexcept { return m_started.load() == 1; }
    // Created and not yet collected.
    bool joinable() const noexcept { return m_hThread != nullptr; }
    // The thread's exit code is still the one of a running thread.
    bool is_still_running() const noexcept;
    // The centre's lesson settings as the thread copied them when it started.
    Lesson_settings settings() const;

private:
    friend class User_assistance_center;
    // Waits for the thread's end and lets its handle go, so that it can be created again.
    void join() noexcept;

    User_assistance_center& m_centre;
    const int m_receiver;
    unsigned m_reportNumber;
    std::atomic<int> m_started{0};
    mutable std::mutex m_lock;
    std::string m_name;
    Lesson_settings m_settings;
};

// The assistance's animator (receiver 3): the thread that steps the animation jobs and hands the ones
// that move bodies to the physics thread. The centre starts it on first need; the thread's object
// outlives its runs.
class Animator_thread : public CWinThread, public Shown_frames {
public:
    // The process statistics' meter slot of the animator.
    static constexpr int statistics_slot = 3;
    explicit Animator_thread(User_assistance_center& centre) noexcept;
    Animator_thread(const Animator_thread&) = delete;
    Animator_thread& operator=(const Animator_thread&) = delete;
    ~Animator_thread() override;

    // Copies the centre's lesson settings again and counts the thread in.
    BOOL InitInstance() override;
    // The thread's heap and kernel thread, the loop until a stop or the queue's end, then the exit
    // routine, which a closing application skips.
    int Run() override;
    // Counts the thread out.
    int ExitInstance() override;

    // 1 from the thread's creation until its run has ended.
    bool is_active() const noexcept { return m_started.load() == 1; }
    bool joinable() const noexcept { return m_hThread != nullptr; }
    // The kernel thread the animator allocated for itself, while it runs; null otherwise.
    qThread* kernel_thread() const noexcept { return m_kernelThread.load(); }
    // The index of the thread's heap while its run lasts; -1 otherwise.
    int heap_index() const noexcept { return m_heapIndex.load(); }
    Lesson_settings settings() const;

    // The frames the thread shows, bottom first. The top one is the current frame: while no job runs
    // the thread waits in its window queue, and the thread's wakes and window-update requests go to
    // its window. Animator thread only, but for current_frame.
    static constexpr int max_frames = 16;
    // Pushes the frame and answers the new top index; a frame on the stack already stays where it is
    // (its top index is answered), a full stack answers -1 and the frame is not shown.
    int push_frame(HWND frame) override;
    // Takes the frame out (the frames above it move down) and answers the top index; a frame that is
    // not on the stack changes nothing.
    int remove_frame(HWND frame) override;
    int frame_index(HWND frame) const noexcept override;
    // The progress frame on the stack, its window made on this thread first when there is none
    // (unless `flags` bit 0 is set); -1 when it could not be made or the stack is full.
    int push_progress_frame(unsigned flags = 0);
    bool has_frame(HWND frame) const noexcept { return frame_index(frame) >= 0; }
    int top() const noexcept { return m_top; }
    HWND frame_at(int index) const noexcept {
        return index >= 0 && index <= m_top ? m_frames[static_cast<std::size_t>(index)] : nullptr;
    }
    HWND current_frame() const noexcept { return m_currentFrame.load(); }
    // Codes 16 and 17: the job's hint frame on the stack (its window made on this thread when it has
    // none) and shown; code 18: the frame off the stack, hidden, and the job closed.
    void show_hint_job(const Job_ptr& job);
    void close_hint_job(const Job_ptr& job);
    // The hint job codes 16 to 18 work on, only while one of them is handled.
    const Job_ptr& current_hint_job() const noexcept { return m_hintJob; }
    // Codes 34 to 36 on the progress frame: a start pushes it (made on the first one) and starts it,
    // a step and a stop reach it when it exists.
    void carry_out_progress(const Asr_progress_info_message& request);
    // Codes 0xff100 to 0xff800 on the tray balloon, made on the first of them.
    void carry_out_tray(const Asr_tray_notification_message& request);
    // The windows of the progress frame and of the tray balloon while they exist; from any thread.
    HWND progress_window() const noexcept { return m_progressWindow.load(); }
    HWND tray_window() const noexcept { return m_trayWindow.load(); }
    // The browser (codes 37 to 39), made on first use after the thread's kernel thread is made current.
    Browse_info_host& get_browse_info_host();
    // Code 37: the job's request shown in the browser's first window, which goes on the stack when it is
    // not there, and the job among the running ones; 38 and 39 close and focus the browser while its
    // window is on the stack.
    void carry_out_browse(const Asr_browse_info_message& request, std::list<Job_ptr>& jobs);
    // The browser's first window while the browser exists; from any thread.
    HWND browse_info_window() const noexcept { return m_browseWindow.load(); }
    // Animator thread only.
    Browse_info_host* browse_info_host() const noexcept { return m_browseHost.get(); }
    Progress_bar_frame* progress_frame() const noexcept { return m_progressFrame.get(); }
    Tray_message_frame* tray_notifier() const noexcept { return m_trayNotifier.get(); }

private:
    friend class User_assistance_center;
    void join() noexcept;
    void make_current(HWND frame) noexcept;
    // The thread's end: the progress frame and the tray balloon go, and the windows of the frames
    // still on the stack with them.
    void destroy_frames() noexcept;

    User_assistance_center& m_centre;
    std::atomic<int> m_started{0};
    std::atomic<qThread*> m_kernelThread{nullptr};
    std::array<HWND, max_frames> m_frames{};
    int m_top = -1;
    std::atomic<HWND> m_currentFrame{nullptr};
    Job_ptr m_hintJob;
    std::unique_ptr<Progress_bar_frame> m_progressFrame;
    std::unique_ptr<Tray_message_frame> m_trayNotifier;
    std::unique_ptr<Browse_info_host> m_browseHost;
    std::atomic<HWND> m_browseWindow{nullptr};
    std::atomic<HWND> m_progressWindow{nullptr};
    std::atomic<HWND> m_trayWindow{nullptr};
    // The thread's id while its run lasts, the depth of its nested loops and the request to end the
    // innermost one.
    std::atomic<DWORD> m_runThread{0};
    std::atomic<int> m_heapIndex{-1};
    std::atomic<int> m_nesting{0};
    std::atomic<bool> m_breakRequest{false};

    // The thread's own map, with the entries it inherits.
    DECLARE_MESSAGE_MAP()
    mutable std::mutex m_lock;
    Lesson_settings m_settings;
};

class User_assistance_center : public User_assistance_center_base {
public:
    enum : int { wake_idle = 1, wake_animator = 3 };
    static constexpr UINT kick_idle = 0x036A;
    static constexpr UINT animator_tick = 0x8064;
    // How long a thread's start or stop answer is awaited.
    static constexpr std::chrono::milliseconds answer_wait{10000};
    static constexpr int max_extra_threads = 2;

    User_assistance_center();
    ~User_assistance_center() override;
    User_assistance_center(const User_assistance_center&) = delete;
    User_assistance_center& operator=(const User_assistance_center&) = delete;

    // The process-wide centre; null once it was destroyed.
    static User_assistance_center* instance() noexcept;
    static bool exists() noexcept { return instance() != nullptr; }
    // Set from the start of the run, cleared when the process's centre is destroyed: from then on no
    // assistance thread is offered.
    static bool assistance_enabled() noexcept;

    void set_main_window(HWND hwnd) noexcept { m_hMainWnd.store(hwnd); }
    HWND main_window() const noexcept { return m_hMainWnd.load(); }

    // The user-interface thread's reader (receiver 1).
    Asr_queue_reader& reader() noexcept { return m_reader; }
    // Posts through the centre's reader (class bits kept, the user-interface thread's sender bit).
    bool post_message(Asr_message* message, int receiver) override;
    // Queues a call for the user-interface thread and wakes it (code 64).
    bool post_ui_message(std::function<void()> work);
    std::size_t pending_ui_messages() const;

    // Start on first need and wait for the thread's start message; false when it could not start, or
    // while the centre is closing.
    bool ensure_assistant_thread();
    bool ensure_animator_thread();
    // Starts n extra assistant threads (receivers 7 and 8): n, or minus the number already running, or
    // -1 for a count below 0 or above max_extra_threads.
    int start_extra_threads(int n);
    int extra_threads() const noexcept { return static_cast<int>(m_extras.size()); }
    // Starts the main assistant thread again under `name` once its last run has ended: false while it
    // still runs. Links the centre's data-binding part to the application's user-interface server.
    bool restart_assistant_thread(const std::string& name);
    Assistant_thread& assistant_thread() noexcept { return m_assistant; }
    const Assistant_thread* extra_thread(int i) const noexcept {
        return i >= 0 && i < extra_threads() ? m_extras[static_cast<std::size_t>(i)].get() : nullptr;
    }
    CFitServer& data_binding() noexcept { return m_dataBinding; }
    bool assistant_running() const noexcept { return m_assistant.joinable(); }
    bool animator_running() const noexcept { return m_animator.joinable(); }
    Animator_thread& animator_thread() noexcept { return m_animator; }
    bool physics_running() const noexcept { return m_physics.joinable(); }
    // Stops every assistance thread and waits for them; false when one did not answer in time.
    bool stop_threads();
    // After the threads have stopped: the texts they left for the user (a script's answer, a test's
    // report) are told rather than lost with the queue. Answers how many.
    int tell_messages_left();
    // Hands a job to the animator (code 307); false when the animator does not run.
    bool add_job(Job_ptr job);
    // On the animator thread, while its run lasts: its loop again, nested in the one running, until a
    // stop, WM_QUIT or break_animator_loop; answers 0. Elsewhere nothing runs.
    int run_animator_loop(int flag);
    // Asks the innermost nested loop to return; the thread's own outermost loop is never broken.
    void break_animator_loop();
    // The last nested loop to return was ended by break_animator_loop (not by a stop or WM_QUIT).
    bool animator_loop_broken() const noexcept { return m_bLoopBroken; }
    // Makes the browse-info panel's one job the current job and answers it.
    std::shared_ptr<Browse_info_job> select_browse_info_job();
    // The lesson settings as the animator copied them when it started.
    Lesson_settings animator_settings() const;
    // The job the browse-info panel works on, or null.
    std::shared_ptr<Browse_info_job> current_job() const;

    // While an assistance thread handles a message or a script's reply is on its way, the application
    // shows every window message to the playback filter first; while recording is on, to the recording
    // filter. Neither ever handles a message: both answer false, and the message goes on.
    bool is_playing() const noexcept { return m_busy.load() > 0 || m_bReplyPending.load(); }
    bool playback_filter(MSG* msg);
    bool is_recording() const noexcept { return m_bRecording.load(); }
    bool recording_filter(MSG* msg);
    // Recording modes: clicks on the explorer trees' items, or on push buttons.
    enum : int { record_explorer_items = 1, record_push_buttons = 3 };
    // Refuses while recording is blocked or already on. Any other mode records nothing.
    bool start_recording(int mode);
    void block_recording(bool blocked) noexcept { m_bRecordingBlocked = blocked; }
    void stop_recording() noexcept { m_bRecording = false; }
    int recording_mode() const noexcept { return m_recordingMode; }
    // The last push button clicked as a lesson step (mode 3), and the last explorer item clicked as a
    // path of "type:number/" pieces from its outermost owner down (mode 1).
    const std::string& recorded_step() const noexcept { return m_recordedStep; }
    const std::string& recorded_path() const noexcept { return m_recordedPath; }

    // One idle pass: one assistance message, or else the first due window-update request; true while
    // work remains.
    bool on_idle() override;
    // One unit of idle work: the next message for this thread, or else the first due update request.
    bool process_one_request();
    // The calling thread's first due window-update request, carried out; false when none was due.
    static bool serve_due_update_request();
    // Lets the views follow the kernel's item moves, unless items are locked exclusively; answers
    // how many were delivered.
    int work_item_move_messages();
    // Carries out one message on the user-interface thread.
    void carry_out(Asr_message& message);
    // Code 41: lets a thread lock items exclusively once this thread's open edit is committed.
    void lock_items_exclusively(const Asr_lock_items_message& request);
    static constexpr UINT modals_open_string = 62872;
    // Code 128: runs the message's script command on this thread.
    void run_pending_command(const Asr_message& message);
    // Posts the idle kick to the main window for kind wake_idle, the animator's wake (0x8064) to its
    // current frame for kind wake_animator: what the post answers (0 without that window, or for
    // another kind).
    int wake_ui_thread(int kind);

    // The lesson step the user is expected to take (code 0x100000).
    unsigned lesson_target() const noexcept { return m_lessonTarget.load(); }
    unsigned lesson_action() const noexcept { return m_lessonAction.load(); }
    Job_ptr current_lesson_job() const;

    Lesson_settings settings;
    std::atomic<bool> m_bReplyPending{false};
    std::atomic<bool> m_bLessonBusy{false};
    std::atomic<bool> m_bAnimationRunning{false};
    std::atomic<int> m_busy{0};
    std::atomic<int> m_runningThreads{0};
    std::atomic<int> m_runningAssistantThreads{0};
    std::atomic<int> m_runningAnimatorThreads{0};
    // The last script reply of an assistant thread (code 33), for whoever ran it.
    std::string last_reply() const;

private:
    friend class Assistant_thread_body;
    friend class Assistant_thread;
    friend class Animator_thread;
    bool await_start(std::int32_t started_code, const char* end_error);
    bool start_assistant(Assistant_thread& thread);
    void signal_stop();
    void assistant_run(Assistant_thread& thread);
    void animator_run();
    struct Animator_loop_state;
    void animator_loop(Animator_loop_state& state);
    // A window message the animator took while a frame is shown: 0x36A serves the thread's first due
    // update request, 0x8064 only wakes, others go to their window.
    void serve_animator_message(MSG& msg);
    void physics_run(std::promise<void>* attached);
    void run_script_on_this_thread(const std::string& text);

    std::atomic<HWND> m_hMainWnd{nullptr};
    Asr_queue_reader m_reader;
    // The animator's loop state while its run lasts; animator thread only.
    Animator_loop_state* m_animatorLoop = nullptr;
    Assistant_thread m_assistant{*this, asr::assistant};
    Animator_thread m_animator{*this};
    std::thread m_physics;
    std::vector<std::unique_ptr<Assistant_thread>> m_extras;
    // Linked to the application's user-interface server by restart_assistant_thread.
    CFitServer m_dataBinding{1, -1, 0, 0, 0};
    mutable std::mutex m_lock;
    bool m_bStop = false;
    std::atomic<bool> m_bRecordingBlocked{false};
    std::atomic<bool> m_bRecording{false};
    int m_recordingMode = 0;
    std::string m_recordedStep;
    std::string m_recordedPath;
    std::atomic<unsigned> m_lessonTarget{0};
    std::atomic<unsigned> m_lessonAction{0};
    Job_ptr m_currentLessonJob;
    std::shared_ptr<Browse_info_job> m_currentJob;
    std::string m_lastReply;
    bool m_bLoopBroken = false;
    // What the script editors' browser asks of the centre, while this is the process's centre.
    std::unique_ptr<Browse_poster> m_browsePoster;
};

// Posts from whichever thread calls: through its own reader when it has one, else the centre's.
bool post_from_this_thread(Asr_message* message, int receiver);
// The informer's frames' thread: hands a progress or tray request to the animator (receiver 3) and wakes
// it; the request is released when there is no centre.
bool post_to_animator(Asr_message* request);

// For tests: makes the next thread start fail (as when the system refuses a thread).
void fail_next_thread_start_for_test(bool fail) noexcept;

} // namespace User_assistance
