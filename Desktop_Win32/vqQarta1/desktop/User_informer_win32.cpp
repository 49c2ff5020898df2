#include "desktop/User_informer_win32.h"

#include "desktop/CSystemTrayNotifier.h"
#include "desktop/status_bar.h"

#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_wnd.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_kernel.h"

#include <algorithm>
#include <exception>

User_informer_win32::User_informer_win32(bool screen)
    : m_bScreen(screen), m_nUiThread(::GetCurrentThreadId()) {}

User_informer_win32::~User_informer_win32() = default;

void User_informer_win32::attach_windows() {
    if (!m_bScreen)
        return;
    m_box.attach_to_this_thread();
    m_login.attach_to_this_thread();
    m_progress.attach_to_this_thread();
    m_tray.attach_to_this_thread();
}

void User_informer_win32::release_windows() {
    if (!m_bScreen || !is_main_thread())
        return;
    m_bWindowsGone.store(true);
    m_box.release_window();
    m_login.release_window();
    m_progress.release_window();
    m_tray.release_window();
}

void User_informer_win32::set_caption(const std::string& caption) {
    m_strCaption = caption;
    m_box.set_caption(caption);
}

bool User_informer_win32::is_main_thread() const {
    return ::GetCurrentThreadId() == m_nUiThread;
}

void User_informer_win32::show_tooltip(int id, int delay_ms, int x, int y, vq_string& text) {
    if (!m_bScreen || !is_main_thread() || text.IsEmpty() || !m_tips.show)
        return;
    m_tips.show(id, text.str(), POINT{x, y}, static_cast<DWORD>(std::max(0, delay_ms)));
}

void User_informer_win32::close_tooltip(int id) {
    if (m_bScreen && is_main_thread() && m_tips.close)
        m_tips.close(id);
}

void User_informer_win32::hide_all_tooltips() {
    if (m_bScreen && is_main_thread() && m_tips.hide_all)
        m_tips.hide_all();
}

long User_informer_win32::box(const char* text, long type) {
    if (!m_bScreen || m_bWindowsGone.load())
        return Stderr_informer::MessageBoxA(text, type);
    if (is_main_thread()) {
        HWND owner = nullptr;
        if (CWnd* main = AfxGetMainWnd();
            main != nullptr && ::IsWindow(main->m_hWnd) && main->IsWindowVisible())
            owner = main->m_hWnd;
        else
            owner = ::GetActiveWindow();
        return ::MessageBoxA(owner, text != nullptr ? text : "", m_strCaption.c_str(),
                             static_cast<UINT>(type));
    }
    // Another thread may not touch the user-interface thread's windows: the box's own thread shows
    // it, and this thread waits for the click.
    const long answer = m_box.ask(text != nullptr ? text : "", type);
    if (answer < 0)
        return Stderr_informer::MessageBoxA(text, type);
    return answer;
}

int User_informer_win32::show_login_msg_box(vq_string& user, vq_string& password) {
    if (!m_bScreen || m_bWindowsGone.load())
        return Stderr_informer::show_login_msg_box(user, password);
    std::string name = user.str();
    std::string secret;
    if (!m_login.ask(name, secret))
        return 5;
    user = vq_string(name);
    password = vq_string(secret);
    secret.assign(secret.size(), '\0');
    return 0;
}

long User_informer_win32::MessageBoxA(const char* text, long type) {
    return box(text, type);
}

long User_informer_win32::thread_message_box(const char* text, long type) {
    return box(text, type);
}

long User_informer_win32::show_message_box_in_user_thread(const char* text, long type) {
    return box(text, type);
}

void User_informer_win32::StartProgress(const vq_string& title, const vq_string& text, int min, int max,
                                        long delay_ms, long bar_colour, long x, long y) {
    if (!m_bProgressActive.load() || !assistance_ready("StartProgress FAILED"))
        return;
    if (!m_bScreen) {
        Stderr_informer::StartProgress(title, text, min, max, delay_ms, bar_colour, x, y);
        return;
    }
    auto* r = new Asr_progress_info_message(asr::progress_start);
    r->title = title.str();
    r->text = text.str();
    r->min = min;
    r->max = max;
    r->delay_ms = static_cast<std::int32_t>(delay_ms);
    r->bar_colour = static_cast<std::int32_t>(bar_colour);
    r->x = static_cast<std::int32_t>(x);
    r->y = static_cast<std::int32_t>(y);
    if (const CWinThread* thread = AfxGetThread(); thread != nullptr && thread->m_pMainWnd != nullptr)
        r->owner_window = thread->m_pMainWnd->GetSafeHwnd();
    if (progress(r))
        m_bProgressStarted.store(true);
}

bool User_informer_win32::progress(Asr_progress_info_message* request) {
    if (m_framesThread)
        return m_framesThread(request);
    return m_progress.post(request);
}

void User_informer_win32::StepProgress(int step, const vq_string& text) {
    if (!m_bProgressActive.load() || !m_bProgressStarted.load())
        return;
    auto* r = new Asr_progress_info_message(asr::progress_step);
    r->step = step;
    r->text = text.str();
    progress(r);
}

void User_informer_win32::StopProgress() {
    // A stop without a start posts nothing.
    if (!m_bProgressActive.load() || !m_bProgressStarted.exchange(false))
        return;
    progress(new Asr_progress_info_message(asr::progress_stop));
}

void User_informer_win32::keep_progress_shown() {
    if (!m_bScreen || !m_bProgressStarted.load() || !is_main_thread())
        return;
    // The frames' own thread paints the frame; what it painted is put on the display now, since this
    // thread serves the display and is busy.
    if (m_framesThread)
        ::GdiFlush();
    else
        m_progress.keep_shown();
}

void User_informer_win32::show_system_notifications(int kinds, int mask, unsigned char level, short word) {
    // The output is a window of the user-interface thread, like the others the program opens there.
    if (m_bWindowsGone.load() || !m_notifications || !is_main_thread()) {
        Stderr_informer::show_system_notifications(kinds, mask, level, word);
        return;
    }
    try {
        m_notifications(kinds, mask, level, word);
    } catch (const std::exception&) {
        // A failure on the way ends the showing.
    }
}

void User_informer_win32::SetStatusLineText(long string_id) {
    if (!m_bScreen || !is_main_thread()) {
        Stderr_informer::SetStatusLineText(string_id);
        return;
    }
    if (auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd()))
        frame->SetMessageText(static_cast<UINT>(string_id));
}

void User_informer_win32::SetStatusLineText(const vq_string& text) {
    if (!m_bScreen || !is_main_thread()) {
        Stderr_informer::SetStatusLineText(text);
        return;
    }
    set_status_line_text(text);
}

namespace {
Tray_message_frame::Request tray_request(long code, std::string title = {}, std::string body = {},
                                         std::string expression = {}, long number = -1, long seconds = -1,
                                         long hue = -1) {
    Tray_message_frame::Request r;
    r.code = code;
    r.title = std::move(title);
    r.body = std::move(body);
    r.expression = std::move(expression);
    r.number = number;
    r.seconds = seconds;
    r.hue = hue;
    return r;
}
} // namespace

bool User_informer_win32::assistance_ready(const char* failure) {
    if (!m_assistanceReady || m_assistanceReady())
        return true;
    MessageBoxA(failure, MB_OK);
    return false;
}

long User_informer_win32::tray(Tray_message_frame::Request r) {
    if (!m_bScreen || m_bWindowsGone.load())
        return 0;
    if (r.code == Tray_message_frame::add || r.code == Tray_message_frame::set_temporary)
        r.id = m_nNextTrayId++;
    if (!m_framesThread)
        return m_tray.post(std::move(r));
    auto* m = new Asr_tray_notification_message(static_cast<std::int32_t>(r.code));
    m->title = std::move(r.title);
    m->body = std::move(r.body);
    m->expression = std::move(r.expression);
    m->number = static_cast<std::int32_t>(r.number);
    m->seconds = static_cast<std::int32_t>(r.seconds);
    m->hue = static_cast<std::int32_t>(r.hue);
    m->id = r.id;
    return m_framesThread(m) ? r.id : 0;
}

void User_informer_win32::PostRefreshTrayMsgBox(void* notifier) {
    if (!CSystemTrayNotifier::IsLive(notifier))
        return;
    CTrayMessageWnd* window = static_cast<CSystemTrayNotifier*>(notifier)->Window();
    if (window != nullptr && window->GetSafeHwnd() != nullptr)
        ::PostMessageA(window->m_hWnd, CTrayMessageWnd::refresh_message, 0, 0);
}

void User_informer_win32::show_tray_notifications(long seconds) {
    if (!assistance_ready("show_tray_notifications FAILED"))
        return;
    tray(tray_request(Tray_message_frame::show, {}, {}, {}, -1, seconds));
}

void User_informer_win32::hide_tray_notifications() {
    if (!assistance_ready("hide_tray_notifications FAILED"))
        return;
    tray(tray_request(Tray_message_frame::hide));
}

long User_informer_win32::add_tray_notification(vq_string& title, vq_string& body, vq_string& expression,
                                                long number, long seconds, long hue) {
    if (!assistance_ready("add_tray_notification FAILED"))
        return 0;
    if (!m_bScreen)
        return Stderr_informer::add_tray_notification(title, body, expression, number, seconds, hue);
    return tray(tray_request(Tray_message_frame::add, title.str(), body.str(), expression.str(), number,
                             seconds, hue));
}

void User_informer_win32::set_temporary_tray_notification(vq_string& title, vq_string& body,
                                                          vq_string& expression, long number, long seconds,
                                                          long hue) {
    if (!assistance_ready("set_temporary_tray_notification FAILED"))
        return;
    if (!m_bScreen) {
        Stderr_informer::set_temporary_tray_notification(title, body, expression, number, seconds, hue);
        return;
    }
    tray(tray_request(Tray_message_frame::set_temporary, title.str(), body.str(), expression.str(), number,
                      seconds, hue));
}

void User_informer_win32::set_tray_close_action_expr(vq_string& expression) {
    if (!assistance_ready("set_tray_close_action_expr FAILED"))
        return;
    tray(tray_request(Tray_message_frame::set_close_expression, expression.str()));
}

void User_informer_win32::set_tray_menu_action_expr(vq_string& expression) {
    if (!assistance_ready("set_tray_menu_action_expr FAILED"))
        return;
    tray(tray_request(Tray_message_frame::set_menu_expression, expression.str()));
}

void User_informer_win32::remove_all_tray_notifications() {
    if (!assistance_ready("remove_all_tray_messages FAILED"))
        return;
    tray(tray_request(Tray_message_frame::remove_all));
}

void User_informer_win32::remove_tray_notification(long id) {
    if (!assistance_ready("remove_tray_notification FAILED"))
        return;
    tray(tray_request(Tray_message_frame::remove, {}, {}, {}, id));
}

Progress_scope::Progress_scope(const char* title, const char* text) {
    informer->StartProgress(vq_string(title), vq_string(text), -1, -1, show_after_ms, 0xD77800,
                            Progress_bar_state::keep_position, Progress_bar_state::keep_position);
}

Progress_scope::~Progress_scope() {
    informer->StopProgress();
}
