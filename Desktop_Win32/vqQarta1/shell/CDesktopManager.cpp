#include "shell/CDesktopManager.h"

CDesktopManager& CDesktopManager::instance() {
    static CDesktopManager manager;
    return manager;
}

void CDesktopManager::SetDesktopCount(int count) noexcept {
    m_nCount = count > 0 ? count : 1;
    if (m_nCurrent >= m_nCount)
        m_nCurrent = m_nCount - 1;
}

void CDesktopManager::Switch(int delta) noexcept {
    m_nCurrent = ((m_nCurrent + delta) % m_nCount + m_nCount) % m_nCount;
}

bool desktop_key_filter(MSG* msg) {
    if (!msg)
        return false;
    CDesktopManager& desktops = CDesktopManager::instance();
    if (msg->message == WM_SYSKEYDOWN && (msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT)) {
        desktops.Switch(msg->wParam == VK_LEFT ? -1 : 1);
        return true;
    }
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
        desktops.Switch(GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
        return true;
    }
    return false;
}
