// Keeping and giving back the keyboard focus: a scope that puts the focus back where it was, and the
// main view's last focus window, which panels hand the focus back to.
#pragma once

#include "win32/win32_types.h"

// While raised, the frame library gives no focus back (a focus state's scope, the main view's focus
// state): the desktops switch the windows under it and leave the focus where the switch put it. One
// count for the program, raised and lowered in pairs by the scope.
class Lock_focus_restoring {
public:
    Lock_focus_restoring() noexcept { ++lock_focus_resoring_semaphore; }
    ~Lock_focus_restoring() { --lock_focus_resoring_semaphore; }
    Lock_focus_restoring(const Lock_focus_restoring&) = delete;
    Lock_focus_restoring& operator=(const Lock_focus_restoring&) = delete;
    static bool IsLocked() noexcept { return lock_focus_resoring_semaphore > 0; }

    static inline int lock_focus_resoring_semaphore = 0;
};

class CFocusState {
public:
    // Remembers the window that has the focus now; with bRestore it gets the focus back when the
    // scope ends, provided it still exists.
    explicit CFocusState(bool bRestore = true);
    ~CFocusState();
    CFocusState(const CFocusState&) = delete;
    CFocusState& operator=(const CFocusState&) = delete;

    HWND GetSavedWnd() const noexcept { return m_hWnd; }
    // Gives the focus back now; FALSE when the window is gone or focus restoring is locked.
    BOOL Restore();
    // Keeps the focus where it will be when the scope ends.
    void Forget() noexcept { m_bRestore = false; }

private:
    HWND m_hWnd;
    bool m_bRestore;
};

class QartaMainViewFocusState {
public:
    // The window of the main view that had the focus last.
    static void Remember(HWND hWnd) noexcept;
    static HWND GetRemembered() noexcept;
    // Gives it the focus again; FALSE when none is remembered, it is gone or focus restoring is locked.
    static BOOL Restore();
};

// The window that really lost the focus while a host window forwards the focus to an inner window (none
// for no window): the inner window's set-focus handling takes it in place of the host. One for the
// program, none when it starts.
void remember_focus_window(HWND window) noexcept;
// The recorded window while it exists, else none.
HWND get_remembered_focus_window();

// A window losing the focus: the main view's focus state keeps it, and panels give the focus back to
// it. The second argument is unused.
inline void remember_main_view_focus(HWND window, int /*unused*/ = 0) noexcept {
    QartaMainViewFocusState::Remember(window);
}
