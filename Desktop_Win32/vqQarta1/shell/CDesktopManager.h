// The MDI desktops: when switched on, Alt with an arrow key and Ctrl+Tab move between desktops.
#pragma once

#include <windows.h>

class CDesktopManager {
public:
    static CDesktopManager& instance();

    static bool IsEnabled(int = 0) { return instance().m_bEnabled; }
    void Enable(bool on) noexcept { m_bEnabled = on; }

    int GetCurrentDesktop() const noexcept { return m_nCurrent; }
    int GetDesktopCount() const noexcept { return m_nCount; }
    void SetDesktopCount(int count) noexcept;
    // Moves by delta desktops, wrapping round.
    void Switch(int delta) noexcept;

private:
    bool m_bEnabled = false;
    int m_nCurrent = 0;
    int m_nCount = 1;
};

// The desktops' keyboard filter: true when it took the key.
bool desktop_key_filter(MSG* msg);
