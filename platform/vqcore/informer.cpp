#include "vqcore/informer.h"

#include "vqcore/vq_string.h"

#include <cstdio>

namespace {
constinit Stderr_informer g_stderr_informer;

void report(const char* what, const char* text) {
    std::fprintf(stderr, "%s: %s\n", what, text ? text : "");
}

void report(const char* what, const vq_string& text) {
    report(what, text.c_str());
}
} // namespace

constinit User_informer* informer = &g_stderr_informer;

User_informer* set_informer(User_informer* implementation) {
    User_informer* previous = informer;
    informer = implementation ? implementation : &g_stderr_informer;
    return previous;
}

void User_informer::OnIdle() {}

void User_informer::PostRefreshTrayMsgBox(void*) {}

void User_informer::PostSetTrayMessage(long, const vq_string&, void*) {}

long User_informer::show_message_box_in_different_thread(const char* text, long type) {
    return thread_message_box(text, type);
}

void Stderr_informer::StartProgress(const vq_string& title, const vq_string& text, int min, int max, long,
                                    long, long, long) {
    std::fprintf(stderr, "progress: %s: %s (%d..%d)\n", title.c_str(), text.c_str(), min, max);
}

void Stderr_informer::StepProgress(int step, const vq_string& text) {
    std::fprintf(stderr, "progress: %d %s\n", step, text.c_str());
}

void Stderr_informer::StopProgress() {}

void Stderr_informer::SetStatusLineText(long string_id) {
    std::fprintf(stderr, "status: string %ld\n", string_id);
}

void Stderr_informer::SetStatusLineText(const vq_string& text) {
    report("status", text);
}

long Stderr_informer::MessageBoxA(const char* text, long) {
    report("message", text);
    return 1;
}

void Stderr_informer::show_system_notifications(int, int, unsigned char, short) {}

int Stderr_informer::show_login_msg_box(vq_string&, vq_string&) {
    return 5; // nobody can answer: not confirmed
}

void Stderr_informer::show_tray_notifications(long) {}

void Stderr_informer::hide_tray_notifications() {}

long Stderr_informer::add_tray_notification(vq_string& title, vq_string& body, vq_string&, long, long, long) {
    std::fprintf(stderr, "notification: %s: %s\n", title.c_str(), body.c_str());
    return 0;
}

void Stderr_informer::set_temporary_tray_notification(vq_string& title, vq_string& body, vq_string&, long,
                                                      long, long) {
    std::fprintf(stderr, "notification: %s: %s\n", title.c_str(), body.c_str());
}

void Stderr_informer::set_tray_close_action_expr(vq_string&) {}

void Stderr_informer::set_tray_menu_action_expr(vq_string&) {}

void Stderr_informer::remove_all_tray_notifications() {}

void Stderr_informer::remove_tray_notification(long) {}

long Stderr_informer::thread_message_box(const char* text, long) {
    report("message", text);
    return 1;
}

void Stderr_informer::show_tooltip(int, int, int, int, vq_string&) {}

void Stderr_informer::close_tooltip(int) {}

void Stderr_informer::activate_progress() {}

void Stderr_informer::deactivate_progress() {}

long Stderr_informer::show_message_box_in_user_thread(const char* text, long) {
    report("message", text);
    return 0;
}
