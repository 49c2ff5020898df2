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

// Makes the program's informer, made on the calling (user-interface) thread, the informer of the
// whole system: with a screen its boxes are windows answered by the user, from any thread.
void install_screen_informer();
// At the end of the run, on the user-interface thread: the informer's windows go with the others; it
// reports on standard error from then on.
void release_screen_informer_windows();

} // namespace shell
