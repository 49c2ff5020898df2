// A hint frame that the animator thread makes and shows on the lesson's show message, while the
// user-interface thread waits for messages in its own window's queue and so serves the display. The
// host's title says whether the hint's job is still open; a click on the frame closes it.
#include "assistance/Lesson_hint_frame.h"
#include "assistance/User_assistance_center.h"
#include "main/tests/x11/demo_window.h"
#include "qvm_os/qvm_tss.h"
#include "vqkernel/qThread.h"
#include "win32/win32_user.h"

#include <memory>
#include <string>

using namespace User_assistance;

namespace {

constexpr UINT_PTR idle_timer = 1;
User_assistance_center* g_centre = nullptr;
std::shared_ptr<Lesson_hint_frame_job> g_job;

LRESULT CALLBACK host_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == idle_timer) {
        while (g_centre->on_idle()) {
        }
        demo::show_title(hwnd, g_job->is_closed() ? "animator | closed" : "animator | open");
        return 0;
    }
    return demo::host_default(hwnd, msg, wp, lp);
}

} // namespace

int main() {
    CWinApp app;
    Qarta_data_record* record = qarta_data.get();
    qThread* thread = Qarta_server::instance().allocate_qthread("animator demo", 2, 0);
    record->kernel_thread = thread;
    WNDCLASSA wc{};
    wc.lpfnWndProc = host_proc;
    wc.hbrBackground = ::GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "AnimatorDemo";
    ::RegisterClassA(&wc);
    HWND host = ::CreateWindowExA(0, "AnimatorDemo", "animator | open", WS_OVERLAPPEDWINDOW, 40, 40, 300, 120,
                                  nullptr, nullptr, nullptr, nullptr);
    if (host == nullptr)
        return 1;
    ::ShowWindow(host, SW_SHOW);
    User_assistance_center centre;
    g_centre = &centre;
    if (!centre.ensure_animator_thread())
        return 1;
    auto frame = std::make_shared<Lesson_hint_frame>(500, 400, 10, 10, "Salva", "Salva il progetto.", 0);
    g_job = std::make_shared<Lesson_hint_frame_job>(frame);
    g_job->frame_turn = frame->set_job(g_job);
    if (!centre.post_message(new Asr_animation_job_message(g_job, asr::hint_show, 0xFFFF), asr::animator))
        return 1;
    ::SetTimer(host, idle_timer, 20, nullptr);
    demo::run_message_loop();
    centre.stop_threads();
    g_job.reset();
    g_centre = nullptr;
    record->kernel_thread = nullptr;
    Qarta_server::instance().free_qthread(thread);
    return 0;
}
