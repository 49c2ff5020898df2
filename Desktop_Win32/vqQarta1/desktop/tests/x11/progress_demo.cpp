// The progress frame shown by a thread that stays busy: the frame is attached to the main thread, which
// then works for a few seconds without serving its messages, as it does while it opens a large
// project, and only takes the frame's requests and paints it between pieces of the work.
#include "desktop/Progress_bar_frame.h"

#include "win32/win32_user.h"

#include <chrono>
#include <thread>

int main() {
    CWinApp app;
    Progress_bar_frame frame;
    if (!frame.attach_to_this_thread())
        return 1;
    auto* start = new Asr_progress_info_message(asr::progress_start);
    start->title = "Apertura del progetto";
    start->text = "ponte.qvp";
    start->min = 0;
    start->max = 1000;
    start->delay_ms = 300;
    start->bar_colour = 0x00C07830;
    frame.post(start);
    using clock = std::chrono::steady_clock;
    const auto end = clock::now() + std::chrono::seconds(6);
    while (clock::now() < end) {
        // A piece of the work, then the frame is kept up to date.
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        auto* step = new Asr_progress_info_message(asr::progress_step);
        step->step = 1;
        step->text = "ponte.qvp";
        frame.post(step);
        frame.keep_shown();
    }
    frame.post(new Asr_progress_info_message(asr::progress_stop));
    frame.keep_shown();
    frame.release_window();
    return 0;
}
