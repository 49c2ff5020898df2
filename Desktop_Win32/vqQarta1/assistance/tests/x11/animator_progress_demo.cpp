// The informer's progress frame on the animator thread while the user-interface thread, which serves the
// display, stays busy for a few seconds: it only steps the progress and keeps it shown between pieces
// of its work, as it does while it opens a large project.
#include "assistance/User_assistance_center.h"
#include "desktop/User_informer_win32.h"
#include "qvm_os/qvm_tss.h"
#include "vqkernel/qThread.h"
#include "win32/win32_user.h"

#include <chrono>
#include <thread>

using namespace User_assistance;

int main() {
    CWinApp app;
    Qarta_data_record* record = qarta_data.get();
    qThread* thread = Qarta_server::instance().allocate_qthread("animator progress demo", 2, 0);
    record->kernel_thread = thread;
    int result = 0;
    {
        User_assistance_center centre;
        User_informer_win32 screen(true);
        screen.set_frames_thread(&post_to_animator);
        screen.set_assistance_check([&centre] { return centre.ensure_animator_thread(); });
        screen.StartProgress(vq_string("Apertura del progetto"), vq_string("ponte.qvp"), 0, 1000, 300,
                             0x00C07830, 100, 100);
        using clock = std::chrono::steady_clock;
        const auto end = clock::now() + std::chrono::seconds(6);
        while (clock::now() < end) {
            // A piece of the work, then the frame is kept up to date.
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            screen.StepProgress(1, vq_string("ponte.qvp"));
            screen.keep_progress_shown();
        }
        screen.StopProgress();
        if (!centre.stop_threads())
            result = 1;
    }
    record->kernel_thread = nullptr;
    Qarta_server::instance().free_qthread(thread);
    return result;
}
