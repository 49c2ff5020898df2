// Synthetic input at screen coordinates, as a user at the mouse and keyboard would give it. The
// events are queued for the thread that owns the window they reach and decided there (hit-testing,
// capture, focus) when that thread reads its queue, exactly like input from the display.
#pragma once

#include "win32/win32_types.h"

namespace display {
class NativeWindow;
}

namespace win32 {

// The native window that shows a top-level window; null for a child. A test or an automation
// plays the window system through it (NativeWindow::deliver). Valid while the window lives.
display::NativeWindow* native_window_of(HWND hwnd);

enum class Button { left, right, middle };

void inject_mouse_move(int x, int y);
void inject_mouse_button(int x, int y, Button button, bool down);
// Button down then up at the same point.
void inject_click(int x, int y, Button button = Button::left);
// `delta` in WHEEL_DELTA units (120 per notch, positive away from the user).
void inject_mouse_wheel(int x, int y, int delta);
void inject_key(UINT virtualKey, bool down, bool repeat = false);

// For long work on a thread that reads no messages meanwhile (a script running): takes the display's
// pending events and answers whether Esc or Ctrl+Break (Break, Pause) was pressed in one of the
// thread's windows since; that key press is taken from the queue, nothing else is.
bool take_interrupt_key();
// A key press whose keyboard says what it types (UTF-8, may be empty): TranslateMessage makes
// exactly those characters from it. The plain inject_key types a US keyboard's characters.
// lock_keys, when known (display::lock_* bits), are the lock states the keyboard had before the key.
void inject_typed_key(UINT virtualKey, bool repeat, const char* utf8, int lock_keys = -1);
// Each character of the UTF-8 text becomes a WM_CHAR for the focus window.
void inject_text(const char* utf8);

// Reads and dispatches the calling thread's messages (translating keys) until none is left that
// is ready now; returns how many were dispatched. Stops at WM_QUIT, leaving it unread.
int pump_messages(int limit = 100000);

} // namespace win32
