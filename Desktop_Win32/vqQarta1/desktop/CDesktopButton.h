// One tab-like button of the desktops in the main window's status bar: it stands for one opened item
// (one entry of the project window's navigation history) or, when the row is crowded, for all opened
// items of one entity type (a group, marked with a small triangle). The desktop manager creates, places
// and deletes the buttons and tells them what they show; a click and the context menu go back to it.
#pragma once

#include "controls/CBasicButton.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVQMenu;
class qItem;

// A button of the button base: its caption and icon are the base's sensors, evaluated on the entry's
// item that its data-client part is linked to; it is never disabled by a state expression.
class CDesktopButton : public CBasicButton {
public:
    // The context menu's commands as the desktop list receives them (the low 16 bits of 80000, 80001).
    enum : UINT { ID_CLOSE_GROUP = 14464, ID_CLOSE_ITEM = 14465 };

    struct Host {
        std::function<void(CDesktopButton&)> clicked;
        std::function<void(CDesktopButton&, POINT)> context_menu; // screen point
        // The group's popup list above the button in the menu, with command n for its n-th entry, the
        // preselected entry chosen once the list shows; returns when the list closes.
        std::function<void(CDesktopButton&, CVQMenu&, long preselected)> track_group;
        // A command of the group's list: the entry to bring back.
        std::function<void(long)> activate;
    };

    explicit CDesktopButton(long first_id);
    ~CDesktopButton() override;
    CDesktopButton(const CDesktopButton&) = delete;
    CDesktopButton& operator=(const CDesktopButton&) = delete;

    // The window, a child of the status bar with an empty name at (0, 0, 5, 5) and id 1, with the
    // base's description of a desktop button and its tooltips on.
    bool Create(HWND status_bar, const Host& host);
    static CDesktopButton* FromHandle(HWND hwnd);

    // ---- The entries
    const std::vector<long>& GetIds() const noexcept { return m_ids; }
    void SetIds(std::vector<long> ids) { m_ids = std::move(ids); }
    void AddId(long id) { m_ids.push_back(id); }
    int GetCount() const noexcept { return static_cast<int>(m_ids.size()); }
    long GetIdAt(int index) const noexcept {
        return index >= 0 && index < GetCount() ? m_ids[static_cast<std::size_t>(index)] : -1;
    }
    int IndexOf(long id) const noexcept;
    bool Holds(long id) const noexcept { return IndexOf(id) >= 0; }
    long GetFirstId() const noexcept { return m_ids.empty() ? -1 : m_ids.front(); }
    long GetLastId() const noexcept { return m_ids.empty() ? -1 : m_ids.back(); }
    // The id before and after one (-1 at the ends); after an id not held comes the first.
    long GetPreviousId(long id) const noexcept;
    long GetNextId(long id) const noexcept;
    bool IsGroup() const noexcept { return m_ids.size() > 1; }

    // ---- What it shows
    // The entry's item (its data-client part is linked to the item's communicator; none unlinks) and
    // the expressions the base evaluates on it for the icon and the caption. Repaints at once.
    void ShowItem(qItem* item, const std::string& icon_expression, const std::string& caption_expression);
    // The switch loop's highlight, on the entry it stands on. On a group it opens the group's popup
    // list, where the switching keys go on working (see desktop_switch), and returns when it closes.
    void SetHighlight(bool on, long id);
    bool IsGroupListOpen() const noexcept { return m_groupMenu != nullptr; }
    // The group's popup list the highlight opened; it stays until the highlight goes.
    CVQMenu* GetGroupMenu() const noexcept { return m_groupMenu.get(); }
    // A command of the group's popup list (the low word; the high one is ignored): n below the count
    // brings the n-th entry back; any other is swallowed. True: handled. The frame library's
    // questions to a dialog's controls stay the push button's.
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    bool IsHighlighted() const noexcept { return m_highlighted; }
    long GetHighlightedId() const noexcept { return m_highlightedId; }
    // Set by every paint: the caption did not fit (its tooltip then shows it whole).
    bool IsCaptionTruncated() const noexcept { return m_truncated; }
    void RepaintNow();

    // Paints on any device context over the rectangle (the base's paint does it on the client).
    void DrawButton(HDC dc, const RECT& rect);

    // ---- The button base
    void Draw(CDC* dc) override;
    void OnClicked() override;
    // The tip shows only when the caption was cut, and then shows it whole.
    bool HasToolTip() const override { return m_truncated; }
    std::string GetToolTipText() const override { return m_truncated ? GetCaptionText() : std::string(); }
    // Always the normal state: a desktop button has no state expression to evaluate.
    bool UpdateState(bool) override { return false; }
    // The window is the desktop manager's to make and destroy: the button base's giving up of its
    // window with an inactive page is skipped.
    void Deactivate(bool keep_updating) override {
        CFitDlgControl::Deactivate(keep_updating); // NOLINT(bugprone-parent-virtual-call)
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The tab shape of the flat interface (user-interface mode 4).
    void DrawTab(HDC dc, const RECT& client, bool sunken) const;

    Host m_host;
    std::vector<long> m_ids;
    bool m_highlighted = false;
    long m_highlightedId = -1;
    bool m_truncated = false;
    std::unique_ptr<CVQMenu> m_groupMenu; // the list the highlight opened, until it goes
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
