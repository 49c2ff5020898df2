#include "vqframe/CFocusState.h"

#include "win32/win32_user.h"

namespace {
HWND g_mainViewFocus = nullptr;
HWND g_rememberedFocusWindow = nullptr;

BOOL give_focus(HWND hWnd) {
    if (hWnd == nullptr || !::IsWindow(hWnd) || Lock_focus_restoring::IsLocked())
        return FALSE;
    ::SetFocus(hWnd);
    return TRUE;
}
} // namespace

CFocusState::CFocusState(bool bRestore) : m_hWnd(::GetFocus()), m_bRestore(bRestore) {}

CFocusState::~CFocusState() {
    if (m_bRestore)
        give_focus(m_hWnd);
}

BOOL CFocusState::Restore() {
    return give_focus(m_hWnd);
}

void remember_focus_window(HWND window) noexcept {
    g_rememberedFocusWindow = window;
}

HWND get_remembered_focus_window() {
    return g_rememberedFocusWindow != nullptr && ::IsWindow(g_rememberedFocusWindow) ? g_rememberedFocusWindow
                                                                                     : nullptr;
}

void QartaMainViewFocusState::Remember(HWND hWnd) noexcept {
    g_mainViewFocus = hWnd;
}

HWND QartaMainViewFocusState::GetRemembered() noexcept {
    return g_mainViewFocus;
}

BOOL QartaMainViewFocusState::Restore() {
    if (g_mainViewFocus != nullptr && !::IsWindow(g_mainViewFocus))
        g_mainViewFocus = nullptr;
    return give_focus(g_mainViewFocus);
}
