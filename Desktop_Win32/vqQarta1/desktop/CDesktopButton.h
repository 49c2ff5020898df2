// One tab-like button of the desktops in the main window's status bar: it stands for one opened item
// (one entry of the project window's navigation history) or, when the row is crowded, for all opened
// items of one entity type (a group, marked with a small triangle). The desktop manager creates, places
// and deletes the buttons and tells them what they show; a click and the context menu go back to it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

class CDesktopButton {
public:
    static constexpr const char* window_class = "VQDesktopButton";
    // The tooltip that shows a cut caption whole, while the mouse rests on the button.
    static constexpr int caption_tooltip_id = 487516;
    static constexpr int caption_tooltip_delay_ms = 500;
    // The context menu's commands as the desktop list receives them (the low 16 bits of 80000, 80001).
    enum : UINT { ID_CLOSE_GROUP = 14464, ID_CLOSE_ITEM = 14465 };

    struct Host {
        std::function<void(CDesktopButton&)> clicked;
        std::function<void(CDesktopButton&, POINT)> context_menu; // screen point
        // The group's popup list above the button, with command n for its n-th entry, the preselected
        // entry chosen once the list shows; returns when the list closes.
        std::function<void(CDesktopButton&, long preselected)> track_group;
        // A command of the group's list: the entry to bring back.
        std::function<void(long)> activate;
    };

    explicit CDesktopButton(long first_id);
    ~CDesktopButton();
    CDesktopButton(const CDesktopButton&) = delete;
    CDesktopButton& operator=(const CDesktopButton&) = delete;

    bool Create(HWND status_bar, const Host& host);
    HWND GetSafeHwnd() const noexcept { return m_hWnd; }
    static CDesktopButton* FromHandle(HWND hwnd);

    // ---- The entries
    const std::vector<long>& GetIds() const noexcept { return m_ids; }
    void SetIds(std::vector<long> ids) { m_ids = std::move(ids); }
    void AddId(long id) { m_ids.push_back(id); }
    int GetCount() const noexcept { return static_cast<int>(m_ids.size()); }
    int IndexOf(long id) const noexcept;
    bool Holds(long id) const noexcept { return IndexOf(id) >= 0; }
    long GetFirstId() const noexcept { return m_ids.empty() ? -1 : m_ids.front(); }
    long GetLastId() const noexcept { return m_ids.empty() ? -1 : m_ids.back(); }
    bool IsGroup() const noexcept { return m_ids.size() > 1; }

    // ---- What it shows
    void SetCaption(std::string caption, int icon_id);
    const std::string& GetCaption() const noexcept { return m_caption; }
    void SetCheck(bool checked);
    bool GetCheck() const noexcept { return m_checked; }
    // The switch loop's highlight, on the entry it stands on. On a group it opens the group's popup
    // list, where the switching keys go on working (see desktop_switch), and returns when it closes.
    void SetHighlight(bool on, long id);
    bool IsGroupListOpen() const noexcept { return m_groupList; }
    // A command of the group's popup list: n below the count brings the n-th entry back; any other
    // is swallowed. True: handled.
    bool OnCommand(UINT id);
    bool IsHighlighted() const noexcept { return m_highlighted; }
    long GetHighlightedId() const noexcept { return m_highlightedId; }
    // Set by every paint: the caption did not fit (its tooltip then shows it whole).
    bool IsCaptionTruncated() const noexcept { return m_truncated; }
    void RepaintNow();

    // Paints on any device context over the rectangle (also what WM_PAINT does).
    void Draw(HDC dc, const RECT& rect);

    int GetIconId() const noexcept { return m_iconId; }

private:
    // The tab shape of the flat interface (user-interface mode 4).
    void DrawTab(HDC dc, const RECT& client, bool sunken) const;
    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    HWND m_hWnd = nullptr;
    Host m_host;
    std::vector<long> m_ids;
    std::string m_caption;
    int m_iconId = 0;
    bool m_checked = false;
    bool m_highlighted = false;
    long m_highlightedId = -1;
    bool m_truncated = false;
    bool m_pressed = false;
    bool m_groupList = false; // the group's popup list was opened by the highlight, until it goes
};

// While the switch loop's highlight stands on a group, its popup list is a menu loop of its own: a
// message hook turns the switching keys pressed there into commands that the switch loop reads from
// the queue, posted to the main window once the list is closed by an Escape posted before them.
namespace desktop_switch {

enum : UINT {
    msg_previous_button = 0x80FA,  // Left: the button before, on its first entry
    msg_next_button = 0x80FB,      // Right: the button after, on its last entry
    msg_previous_visited = 0x80FC, // Ctrl+Tab: the entry used before
    msg_next_visited = 0x80FD,     // Ctrl+Shift+Tab: the entry used after
    msg_commit = 0x80FE            // Ctrl or Alt released; wParam: the entry the list selected
};

struct Menu_hook_state {
    HHOOK hook = nullptr;
    long selected = -1;   // the entry the list has selected
    UINT pending_key = 0; // pressed for the user when the list first paints, `repeat` times
    int repeat = 0;
};
Menu_hook_state& menu_hook();
// A WH_GETMESSAGE hook of the user-interface thread, only while a group's list is tracked.
LRESULT CALLBACK desktop_menu_hook_proc(int code, WPARAM wp, LPARAM lp);

} // namespace desktop_switch
