// The program's informer: how every part of the system tells the user something, from any thread.
// Message boxes of the user-interface thread show at once; a thread that may not touch the
// user-interface thread's windows asks through the program's own box on the dialog thread and waits
// for the user's answer, whatever buttons the question has. Progress and tray requests go to the thread
// that owns the progress frame and the tray balloon: the user assistance's animator, which the
// application installs as the frames' thread.
#pragma once

#include "desktop/CLoginDlg.h"
#include "desktop/Progress_bar_frame.h"
#include "desktop/Qarta_dialog.h"
#include "desktop/Tray_message_frame.h"

#include "vqcore/informer.h"
#include "win32/win32_types.h"

#include <atomic>
#include <functional>
#include <string>

class User_informer_win32 : public Stderr_informer {
public:
    // Made on the user-interface thread. Without a screen (`screen` false: no display, or a batch
    // run) boxes and progress go to standard error, as before the program had windows, and boxes
    // answer by themselves.
    explicit User_informer_win32(bool screen);
    ~User_informer_win32() override;

    // Attaches the box and the progress frame to the calling (user-interface) thread, whose windows
    // the display shows; a worker's question then waits for the click there.
    void attach_windows();
    // Takes the box and the progress frame down on the thread they were attached to: at the end of the
    // run, with the thread's other windows. Boxes asked later go to standard error.
    void release_windows();
    // The caption of the program's boxes.
    void set_caption(const std::string& caption);

    long MessageBoxA(const char* text, long type) override;
    long thread_message_box(const char* text, long type) override;
    // Waits for the answer too: a question asked from a worker must not answer itself.
    long show_message_box_in_user_thread(const char* text, long type) override;
    // The login prompt with `user` filled in, from any thread: 0 with both handed back on OK, 5 with
    // both left as they were otherwise (also without a screen).
    int show_login_msg_box(vq_string& user, vq_string& password) override;

    // Min = max = -1 runs the bar without a range; a positive delay shows the frame only if the work
    // lasts that long; x or y INT_MIN keep the frame's last place.
    void StartProgress(const vq_string& title, const vq_string& text, int min, int max, long delay_ms,
                       long bar_colour, long x, long y) override;
    void StepProgress(int step, const vq_string& text) override;
    void StopProgress() override;
    // On the user-interface thread while it works: the frame shows once due, and its bar moves.
    void keep_progress_shown() override;
    void activate_progress() override { m_bProgressActive.store(true); }
    void deactivate_progress() override { m_bProgressActive.store(false); }

    // Tips are shown by the program's tooltip list, which the application hands over; without one,
    // or off the user-interface thread, a tip is dropped.
    struct Tip_list {
        std::function<void(int id, const std::string& text, POINT at, DWORD delay_ms)> show;
        std::function<void(int id)> close;
        std::function<void()> hide_all;
    };
    void set_tip_list(Tip_list list) { m_tips = std::move(list); }
    void show_tooltip(int id, int delay_ms, int x, int y, vq_string& text) override;
    void close_tooltip(int id) override;
    void hide_all_tooltips() override;

    // Notifications go to the balloon at the notification-area icon, from any thread; without a screen
    // they go to standard error.
    // A project's tray window changed by a script is refreshed once the script is over: the request
    // waits in the window's queue. A notifier that is gone meanwhile is passed over.
    void PostRefreshTrayMsgBox(void* notifier) override;
    void show_tray_notifications(long seconds) override;
    void hide_tray_notifications() override;
    long add_tray_notification(vq_string& title, vq_string& body, vq_string& expression, long number,
                               long seconds, long hue) override;
    void set_temporary_tray_notification(vq_string& title, vq_string& body, vq_string& expression,
                                         long number, long seconds, long hue) override;
    void set_tray_close_action_expr(vq_string& expression) override;
    void set_tray_menu_action_expr(vq_string& expression) override;
    void remove_all_tray_notifications() override;
    void remove_tray_notification(long id) override;

    // The collected notifications go to the project's output window, which the application hands over
    // (the informer knows no project), on the user-interface thread; without one, or from another
    // thread, they go to standard error.
    // Asked before a progress starts and before each tray request: false when the user assistance can
    // offer no thread for them, and the request is then refused with a box naming it.
    void set_assistance_check(std::function<bool()> check) { m_assistanceReady = std::move(check); }
    // The thread that owns the progress frame and the tray balloon: `post` hands it a request (which
    // it owns from then on, also when it answers false) and wakes it. Without one, as in a program
    // without user assistance, the informer's own frames carry the requests out on the thread that
    // attached them.
    using Frames_thread = std::function<bool(Asr_message* request)>;
    void set_frames_thread(Frames_thread post) { m_framesThread = std::move(post); }
    bool has_frames_thread() const noexcept { return static_cast<bool>(m_framesThread); }

    using Notifications_view = std::function<void(int kinds, int mask, unsigned char level, short word)>;
    void set_notifications_view(Notifications_view view) { m_notifications = std::move(view); }
    void show_system_notifications(int kinds, int mask, unsigned char level, short word) override;

    void SetStatusLineText(long string_id) override;
    void SetStatusLineText(const vq_string& text) override;

    // For the on-screen checks: the frame and the box.
    Progress_bar_frame& progress_frame() noexcept { return m_progress; }
    Qarta_msg_box& message_box() noexcept { return m_box; }
    CLoginDlg& login_dialog() noexcept { return m_login; }
    Tray_message_frame& tray_frame() noexcept { return m_tray; }

private:
    bool is_main_thread() const;
    long box(const char* text, long type);
    long tray(Tray_message_frame::Request r);
    bool progress(Asr_progress_info_message* request);
    bool assistance_ready(const char* failure);

    const bool m_bScreen;
    const DWORD m_nUiThread;
    std::string m_strCaption;
    std::atomic<bool> m_bProgressActive{true};
    std::atomic<bool> m_bProgressStarted{false};
    std::atomic<bool> m_bWindowsGone{false};
    Qarta_msg_box m_box;
    CLoginDlg m_login; // one for the whole run: it keeps the last user between prompts
    Progress_bar_frame m_progress;
    Tray_message_frame m_tray;
    Tip_list m_tips;
    Notifications_view m_notifications;
    std::function<bool()> m_assistanceReady;
    Frames_thread m_framesThread;
    // The ids answered for tray messages, whichever thread carries them out.
    std::atomic<long> m_nNextTrayId{1};
};

// A piece of work of unknown length, told through the informer: the frame's bar runs by itself and
// shows only when the work lasts longer than half a second, and goes when the scope ends.
class Progress_scope {
public:
    static constexpr long show_after_ms = 500;
    Progress_scope(const char* title, const char* text);
    ~Progress_scope();
    Progress_scope(const Progress_scope&) = delete;
    Progress_scope& operator=(const Progress_scope&) = delete;
};
