// The MDI desktops: when switched on (program-wide, off unless asked), the project windows are grouped
// in desktops of which one is on screen; a strip of desktop buttons in the status bar, Alt with an
// arrow key and Ctrl+Tab move between them, and the Window menu lists the desktops.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What the frame reads of the desktops.
struct Desktop_state {
    int enabled = 0;        // desktops switched on
    int count = 0;          // desktops listed
    long history_entry = 0; // the navigation entry the list follows
    long current = 0;       // the id of the desktop on screen (0: none)
};

class CDesktopManager {
public:
    // Window class of the desktop button strip.
    static constexpr const char* button_strip_class = "VQDesktopButtons";

    static CDesktopManager& instance();
    ~CDesktopManager();

    static bool IsEnabled(int = 0) { return instance().m_bEnabled; }
    // Switching desktops off shows every item window again.
    void Enable(bool on);

    // The MDI client that holds the item windows and the bar that carries the buttons; both may be null.
    void Attach(HWND mdi_client, HWND button_bar) noexcept;
    HWND GetButtonStrip() const noexcept { return m_hButtons; }

    // ---- The desktop list
    // Removes the buttons and the list.
    static void DestroyDesktops();
    // A new list: one desktop holding the open item windows, and its buttons while desktops are on.
    static void ResetDesktops();
    // While desktops are on: destroyed and built again.
    static void Rebuild();
    // The buttons laid out again in the bar's desktop pane.
    static void Refresh();
    // Forgets the navigation: one desktop holding every open item window.
    static void ClearHistory(unsigned flags);
    // Closes an item window: -1 the active one of the desktop on screen; false when there is none.
    static bool CloseItem(int index);
    static Desktop_state GetCurrentState();
    // A navigation entry to follow (kind 2: the entry became current).
    void HistoryEntryNotice(int kind, long entry_id);

    // ---- Desktops
    // A new desktop after the others; its id.
    long AddDesktop(const std::string& name);
    // Puts the desktop at that index on screen (its item windows shown, the others' hidden).
    bool SwitchTo(int index);
    // Moves by delta desktops, wrapping round.
    void Switch(int delta);
    int GetCurrentDesktop() const noexcept { return m_nCurrent; }
    int GetDesktopCount() const noexcept { return static_cast<int>(m_desktops.size()); }
    long GetDesktopId(int index) const noexcept;
    std::string GetDesktopName(int index) const;
    // An item window that came up joins the desktop on screen (unless it is in one already).
    void TrackItem(HWND item);
    // The desktop holding that window, -1 when none.
    int DesktopOfItem(HWND item) const;
    // Lists the desktops in the Window menu, their ids in order.
    void FillWindowMenu(std::vector<long>& ids) const;

private:
    struct Desktop {
        long id = 0;
        std::string name;
        std::vector<HWND> items;
    };
    void forget_dead_items();
    void show_current();
    void create_buttons();
    void destroy_buttons();

    bool m_bEnabled = false;
    HWND m_hClient = nullptr;
    HWND m_hBar = nullptr;
    HWND m_hButtons = nullptr;
    std::vector<Desktop> m_desktops;
    int m_nCurrent = 0;
    long m_nNextId = 1;
    long m_nHistoryEntry = 0;
};

// The desktops' keyboard filter: true when it took the key.
bool desktop_key_filter(MSG* msg);
