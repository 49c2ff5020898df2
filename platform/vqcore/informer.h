#pragma once

#include <atomic>

class vq_string;

// How the system reports to the user: message boxes (also from worker threads), progress, the status
// line, tray notifications and tooltips. The program installs its implementation; until then, and
// after it is removed, reports go to the standard error stream.
class User_informer {
public:
    constexpr User_informer() noexcept = default;
    virtual ~User_informer() = default;

    virtual void OnIdle();
    // Called now and then by long work on the thread that shows the progress, so that a progress
    // window that is due shows and moves while that thread cannot serve its messages.
    virtual void keep_progress_shown() {}
    virtual void PostRefreshTrayMsgBox(void* notifier);
    virtual void PostSetTrayMessage(long kind, const vq_string& text, void* notifier);
    virtual void StartProgress(const vq_string& title, const vq_string& text, int min, int max, long delay_ms,
                               long bar_colour, long x, long y) = 0;
    virtual void StepProgress(int step, const vq_string& text) = 0;
    virtual void StopProgress() = 0;
    virtual void SetStatusLineText(long string_id) = 0;
    virtual void SetStatusLineText(const vq_string& text) = 0;
    virtual long MessageBoxA(const char* text, long type) = 0;
    virtual void show_system_notifications(int kinds, int mask, unsigned char level, short word) = 0;
    virtual int show_login_msg_box(vq_string& user, vq_string& password) = 0;
    // Shows the box for the calling thread and waits for the answer.
    virtual long show_message_box_in_different_thread(const char* text, long type);
    virtual void show_tray_notifications(long seconds) = 0;
    virtual void hide_tray_notifications() = 0;
    // Answers the notification's id, which remove_tray_notification takes (0: not kept).
    virtual long add_tray_notification(vq_string& title, vq_string& body, vq_string& expression, long number,
                                       long seconds, long hue) = 0;
    virtual void set_temporary_tray_notification(vq_string& title, vq_string& body, vq_string& expression,
                                                 long number, long seconds, long hue) = 0;
    virtual void set_tray_close_action_expr(vq_string& expression) = 0;
    virtual void set_tray_menu_action_expr(vq_string& expression) = 0;
    virtual void remove_all_tray_notifications() = 0;
    virtual void remove_tray_notification(long id) = 0;
    virtual long thread_message_box(const char* text, long type) = 0;
    virtual void show_tooltip(int id, int delay_ms, int x, int y, vq_string& text) = 0;
    virtual void close_tooltip(int id) = 0;
    // Closes every tooltip; nothing where no tooltip list is installed.
    virtual void hide_all_tooltips() {}
    virtual void activate_progress() = 0;
    virtual void deactivate_progress() = 0;
    virtual long show_message_box_in_user_thread(const char* text, long type) = 0;

    // The error indicator: set (from any thread) when a message worth looking at was collected,
    // cleared when the user looked at them.
    void raise_error_indicator() noexcept { m_nErrorIndicator.store(1, std::memory_order_relaxed); }
    void clear_error_indicator() noexcept { m_nErrorIndicator.store(0, std::memory_order_relaxed); }
    long error_indicator() const noexcept { return m_nErrorIndicator.load(std::memory_order_relaxed); }

private:
    std::atomic<long> m_nErrorIndicator{0};
};

// The informer used before the program installs its own: writes every report to stderr and answers
// message boxes with OK (1).
class Stderr_informer : public User_informer {
public:
    constexpr Stderr_informer() noexcept = default;

    void StartProgress(const vq_string& title, const vq_string& text, int min, int max, long delay_ms,
                       long bar_colour, long x, long y) override;
    void StepProgress(int step, const vq_string& text) override;
    void StopProgress() override;
    void SetStatusLineText(long string_id) override;
    void SetStatusLineText(const vq_string& text) override;
    long MessageBoxA(const char* text, long type) override;
    void show_system_notifications(int kinds, int mask, unsigned char level, short word) override;
    int show_login_msg_box(vq_string& user, vq_string& password) override;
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
    long thread_message_box(const char* text, long type) override;
    void show_tooltip(int id, int delay_ms, int x, int y, vq_string& text) override;
    void close_tooltip(int id) override;
    void activate_progress() override;
    void deactivate_progress() override;
    long show_message_box_in_user_thread(const char* text, long type) override;
};

// The one informer every part of the system reports through; never null.
extern User_informer* informer;

// Installs the program's informer (null puts the standard-error informer back); answers the previous.
User_informer* set_informer(User_informer* implementation);
