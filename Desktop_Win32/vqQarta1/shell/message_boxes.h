// Every framework message box of the program passes through here: quiet mode, the product title as
// caption, and boxes of script threads routed through the informer.
#pragma once

#include "vqcore/informer.h"
#include "win32/win32_types.h"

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
class Screen_informer : public Stderr_informer {
public:
    Screen_informer();
    long MessageBoxA(const char* text, long type) override;
    long thread_message_box(const char* text, long type) override;
    long show_message_box_in_user_thread(const char* text, long type) override;

private:
    bool can_show() const;
    long show(const char* text, long type) const;
    DWORD m_nUiThread;
};

// Makes a Screen_informer, made on the calling (user-interface) thread, the program's informer.
void install_screen_informer();

} // namespace shell
