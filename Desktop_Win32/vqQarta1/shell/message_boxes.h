// Every framework message box of the program passes through here: quiet mode, the product title as
// caption, and boxes of script threads routed through the informer.
#pragma once

#include "vqcore/informer.h"
#include "win32/win32_types.h"

#include <memory>
#include <mutex>

class CProgressDlg;
class CWinApp;

namespace shell {

// The application's DoMessageBox: with `quiet` nothing is shown and the answer is 0 (no button), so
// callers take their "no" path. Otherwise the box is shown with the product title as caption (the
// application's name is put back afterwards) and the focus is restored once it is closed.
int app_message_box(CWinApp& app, LPCTSTR prompt, UINT type, UINT help_id, bool quiet);

// The informer of a program with a screen: its message boxes are modal windows over the main window,
// with the product title as caption, answered by the user. Without a display (or on the offscreen
// platform), and on threads other than the one that installed it, which may not show windows, the
// text goes to standard error and the box answers by itself, as before the program had a screen.
// Its progress is a window of its own that any thread may start, step and stop.
class Screen_informer : public Stderr_informer {
public:
    Screen_informer();
    ~Screen_informer() override;
    long MessageBoxA(const char* text, long type) override;
    long thread_message_box(const char* text, long type) override;
    long show_message_box_in_user_thread(const char* text, long type) override;
    // The title is the window's caption, the text stands above the bar; a second start replaces the
    // window. The colour and place are left to the window.
    void StartProgress(const vq_string& title, const vq_string& text, int min, int max, long delay_ms,
                       long bar_colour, long x, long y) override;
    void StepProgress(int step, const vq_string& text) override;
    void StopProgress() override;
    // The progress window while one is shown, from any thread.
    HWND progress_window() const;
    // Tips wait in the program's tooltip list for their delay; the next real mouse move closes them.
    void show_tooltip(int id, int delay_ms, int x, int y, vq_string& text) override;
    void close_tooltip(int id) override;

private:
    bool can_show() const;
    long show(const char* text, long type) const;
    DWORD m_nUiThread;
    mutable std::mutex m_progressMutex;
    std::unique_ptr<CProgressDlg> m_pProgress;
};

// Makes a Screen_informer, made on the calling (user-interface) thread, the program's informer.
void install_screen_informer();

} // namespace shell
