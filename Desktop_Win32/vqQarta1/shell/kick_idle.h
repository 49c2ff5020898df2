// Update requests wake the user-interface thread with the kick-idle message to its main window.
#pragma once

#include <windows.h>

inline constexpr UINT kick_idle_message = 0x036A;

// Makes every update-request list post the kick-idle message (both parameters 0) to its window.
void install_kick_idle_waker();

// The calling thread's update-request list sends its wake-ups to this window (the main window, at
// start-up).
void attach_update_requests(HWND main_window);
