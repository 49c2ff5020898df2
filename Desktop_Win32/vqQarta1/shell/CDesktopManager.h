// The MDI desktops. With a project whose model defines a desktop (a desktop source or presentation),
// every item the project window opens is an entry of its explorer's navigation history and gets a
// tab-like button in the status bar, like a task bar: one per item, or one per entity type when the row
// is crowded. A click brings the item back (or, on the current item, puts it away), Ctrl+Tab walks the
// items by last use and Alt with Left or Right by button order, the Window menu lists them; when no item
// is left to show, the project window is hidden and the bare desktop shows. The manager keeps nothing
// of its own: the buttons mirror the history of the moment.
#pragma once

#include "desktop/CDesktopButton.h"
#include "desktop/Desktops.h"
#include "vqcore/vq_string.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CBasicButton;
class CHistory;
class CMDIDesktopList;
class CVQMenu;
class CRureVevDoc;
class CVQPropertyExplorer;

// The sheet button's description, as a script sets it.
struct SDesktopState {
    bool visible = true;
    int icon_id = -1;
    vq_string caption;
    int sheet_id = -1;
    int width = 20;
    bool valid = false;
};

class CDesktopManager {
public:
    // Commands that the switch loop takes from the queue (posted by a group's popup list).
    enum : UINT {
        msg_previous_button = desktop_switch::msg_previous_button,
        msg_next_button = desktop_switch::msg_next_button,
        msg_previous_visited = desktop_switch::msg_previous_visited,
        msg_next_visited = desktop_switch::msg_next_visited,
        msg_commit = desktop_switch::msg_commit
    };
    static constexpr int max_window_menu_entries = 65;
    // The texts of a button's context menu.
    static constexpr UINT close_group_string = 62447, close_item_string = 62448;

    CDesktopManager();
    virtual ~CDesktopManager();
    CDesktopManager(const CDesktopManager&) = delete;
    CDesktopManager& operator=(const CDesktopManager&) = delete;

    bool IsEnabled(int = 0) const noexcept { return desktops::enabled(); }
    // On when the main frame's project defines a desktop source or presentation.
    void ResetDesktops();
    void DestroyDesktops();
    void Rebuild();
    void Refresh();
    void RebuildButtons(bool mark_by_ids);
    void LayoutButtons(bool redraw);
    // Shows the project windows whose history holds entries, hides the others (all of them when asked).
    void UpdateChildWindows(bool hide_all);

    // ---- The items
    void ActivateHistoryEntry(long id, bool count_visit);
    // -1: the current entry.
    void CloseItem(long id);
    void MinimizeCurrentItem();
    void MinimizeAll();
    void ClearHistory(unsigned explore_flags);
    void OnItemExplored();
    void OnHistoryChanged();
    // The zoom between the entry's button and the page area: mode 1 from the button, 0 back to it, any
    // other from the centre of the desktop; about 150 ms. Nothing without the button (modes 0 and 1).
    void AnimateTransition(int mode, long id);
    // Closes every entry of the button (its context menu's "Close group").
    void CloseGroup(CDesktopButton& button);

    CDesktopButton* FindButtonByEntry(long id) const;
    bool HasButtons() const noexcept { return !m_buttons.empty(); }
    const std::vector<std::unique_ptr<CDesktopButton>>& GetButtons() const noexcept { return m_buttons; }
    CMDIDesktopList* GetDesktopList() const noexcept { return m_pDesktopList.get(); }
    // The entry ids of the buttons, left to right.
    std::vector<std::vector<long>> GetButtonIds() const;
    // The Window menu: the buttons' entries by id, at most 65, each handed to add with its index and its
    // item's icon number (0 without an item); their ids in menu order.
    void FillWindowMenu(std::vector<long>& ids, const std::function<void(const std::string&, int, int)>& add);
    vq_string GetEntryDisplayText(long id) const;
    // What the button of an entry shows, evaluated by the button on the entry's item: its display text,
    // and the icon its entity type gives it (empty without an item).
    vq_string GetCaptionExpression(long id) const;
    vq_string GetIconExpression(long id) const;

    // ---- The sheet button
    void SetSheetButton(bool visible, int icon_id, const vq_string& caption, int sheet_id, int width);
    SDesktopState GetCurrentState() const { return m_state; }
    HWND GetSheetButton() const noexcept;

    // ---- The switching keys
    // True when the message started the switch loop (and was used up by it).
    bool PreTranslateKey(const MSG* msg);
    void RunSwitchLoop(bool forward, bool by_ctrl_tab);
    long GetPreviousInButtonOrder(long id) const;
    long GetNextInButtonOrder(long id) const;

    // The navigation history the desktops follow: the one of the active project window's explorer.
    CHistory* GetHistory() const;
    CVQPropertyExplorer* GetExplorer() const;

private:
    long MoveHighlight(long new_id, long old_id);
    void ClearHighlight(long id);
    void MarkCurrent();
    // A group shows its most recently visited entry first.
    void RefreshGroup(CDesktopButton& button);
    // The group's popup list in the menu, above the button; the chosen entry's command reaches the
    // button. Returns when the list closes.
    void TrackGroupMenu(CDesktopButton& button, CVQMenu& menu, long preselected);
    // The switch loop's walk to the neighbouring button, on its first (Left) or last (Right) entry.
    long MoveToNeighbourButton(long sel, bool right);
    CDesktopButton::Host ButtonHost();
    void CreateSheetButton();
    void ApplySheetButton();
    void ShowStateSheet();
    void OnButtonClicked(CDesktopButton& button);
    void OnButtonContextMenu(CDesktopButton& button, POINT at);
    void CommitSwitch(long sel);
    bool StatusBarGeometry(RECT& client, RECT& pane) const;
    qItem* ItemOf(long id) const;
    int IconOf(long id) const;
    // Links the button to its first entry's item with that entry's expressions.
    void ShowFirstEntry(CDesktopButton& button) const;

    // When not empty, they replace the expressions every button shows (nothing sets them yet).
    vq_string m_strCaptionExpression;
    vq_string m_strIconExpression;
    std::vector<std::unique_ptr<CDesktopButton>> m_buttons;
    std::unique_ptr<CMDIDesktopList> m_pDesktopList;
    class Sheet_button;
    std::unique_ptr<CBasicButton> m_sheetButton;
    SDesktopState m_state;
};

extern CDesktopManager g_DesktopManager;
