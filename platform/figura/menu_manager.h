// The menu manager: builds the document's menus from its menu entries, answers the main frame's menu
// messages, keeps the Window menu and runs the actions of menu commands.
#pragma once

#include "win32/win32_controls.h"
#include "win32/win32_menus.h"

#include <string>
#include <utility>
#include <vector>

class CMenu;
class CVQSuperDoc;
struct User_operation_info;

// One entry of a document's menus, in menu order; `level` nests entries under the popup before them.
struct Menu_entry {
    enum Kind : int { command = 0, popup = 1, separator = 2 };

    int kind = command;
    int level = 0;
    std::string caption;
    std::string hint;
    long icon_id = 0;
    // Script run on the document's interpreter when the command is chosen.
    std::string action;
    long help_topic = 0;
    // Marks the popup that lists the open windows.
    bool window_menu = false;
};

class CVQMenuManager {
public:
    // Commands of the document's menus are numbered from 1 up to this in entry order.
    static constexpr unsigned max_command_id = 254;
    // Entry i of the Window menu has id first_window_id + i; the entry for more windows comes last.
    static constexpr unsigned first_window_id = 0xFF00;
    static constexpr int max_window_entries = 64;
    static constexpr unsigned more_windows_id = first_window_id + max_window_entries;

    CVQMenuManager() = default;
    ~CVQMenuManager();
    CVQMenuManager(const CVQMenuManager&) = delete;
    CVQMenuManager& operator=(const CVQMenuManager&) = delete;

    // The entries the next create_menus builds.
    void SetMenuEntries(std::vector<Menu_entry> entries);
    // Builds the menu bar afresh; entries beyond the command range are left out. Answers the number
    // of commands.
    int create_menus();
    // Builds again from the entries held.
    void forceBuildBinData() { create_menus(); }
    // The document's menus again: it becomes the document whose interpreter runs the actions and the
    // menu bar is built afresh. Answers the number of commands.
    int ReloadMenus(CVQSuperDoc* pDoc);
    // A popup of the commands that carry an icon (those a toolbar can show), under their menu ids, in
    // menu order; null when there are none. The manager keeps it until the menus are built again.
    HMENU getToolbarMenu();
    // Fills the tray icon's popup from its definition: the commands and separators straight under the
    // popup of the document's menus whose caption (without its '&') is the definition, under their menu
    // ids, so a choice reaches the main window as the menu bar's would. A definition that names no such
    // popup lists entries of its own, one a line or separated by ';' outside quotes: "caption=script"
    // a command whose script runs in the document, "-" a separator. Those commands take the highest
    // command ids the menus leave free (counting down from max_command_id) until the next call.
    // Answers the commands added; an empty definition, or one that reads as no entry, adds nothing.
    int prepareTrayMenu(HMENU hPopup, const std::string& definition);
    HMENU GetDefaultMenu() const noexcept { return m_hMainMenu; }
    // The Window popup of the menu bar (the current one for null); null when it has none.
    HMENU GetWindowMenuPopup(HMENU hMenuBar = nullptr) const;
    bool isMainMenu(HMENU hMenu) const noexcept { return hMenu && hMenu == m_hMainMenu; }

    // The document whose interpreter runs the actions.
    void OnDocumentActivated(CVQSuperDoc* pDoc, bool bActivate);
    CVQSuperDoc* GetActiveDocument() const noexcept { return m_pDocument; }
    // Runs the action of a menu command; false when the id names no command. Mode 1 comes from a
    // window, 2 from the document's command range. A command of the program's operation menus is
    // the manager's only while a window gave it a record: the action leaves the operation there for
    // the window to carry out in its own context.
    bool ExecuteAction(unsigned nId, int nMode);
    // The record a window's command leaves its user operation in; null when no window asks. Setting
    // it forgets whether an operation was left.
    void SetUserOperationRecord(User_operation_info* record) noexcept {
        m_pOperationRecord = record;
        m_bOperationLeft = false;
    }
    User_operation_info* GetUserOperationRecord() const noexcept { return m_pOperationRecord; }
    // Whether the last action left an operation in the record.
    bool HasUserOperation() const noexcept { return m_bOperationLeft; }
    // Finds the operation of a command of the program's operation menus (the program installs it);
    // false for an id that names none.
    using Operation_command_lookup = bool (*)(unsigned id, User_operation_info& out);
    static void SetOperationCommandLookup(Operation_command_lookup lookup) noexcept;
    // The command's hint, empty for unknown ids.
    std::string GetHintString(unsigned nId) const;
    // The command's help topic; 0 for none.
    long GetMenuCommandHelpTopicId(unsigned nId) const;

    // Main-frame menu messages.
    void onInitMenu(HMENU hMenu, int nMode);
    void onInitSubMenu(HMENU hPopup, int nMode);
    // Owner-drawn items are the manager's only when it drew them; false leaves them to the window.
    bool MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct);
    bool DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // The mnemonic of an entry of the menu: MNC_EXECUTE with its position, else MNC_IGNORE.
    int OnMenuChar(unsigned nChar, unsigned nFlags, HMENU hMenu, int nMode, unsigned& nItem);
    void OnEnterMenuLoop(bool bOn) noexcept { m_bInMenuLoop = bOn; }
    void OnExitMenuLoop(bool bNotTrackPopup) noexcept;
    bool IsInMenuLoop() const noexcept { return m_bInMenuLoop; }
    // The desktops are on: a maximised project window shows no caption buttons in the menu bar.
    void SetDesktopsOn(bool bOn) noexcept { m_bDesktopsOn = bOn; }
    bool IsDesktopsOn() const noexcept { return m_bDesktopsOn; }
    void onInitMenuAssocjatedWith(unsigned nPosOrId, HMENU hMenu, unsigned nPopupFlag);
    unsigned GetSelectedId() const noexcept { return m_nSelectedId; }
    // Whether the manager takes the key away from the window: never without shortcuts of its own.
    bool whantMessageKey(unsigned nKey, unsigned nModifiers) const;

    // The context menu about to be built: the menu context number of the window it is for and the
    // lock status of that window's context menu. Reset before each context menu is built.
    void ResetPopupContextMenus() noexcept {
        m_nContextNo = 0;
        m_nMenuLockStatus = 0;
    }
    // A context menu for what the planner has selected, filled by what the program installs (its
    // operations on the item that has the cursor focus); nothing without one. Answers the entries added.
    using Popup_context_filler = int (*)(HMENU popup, long a, long b);
    static void SetPopupContextFiller(Popup_context_filler filler) noexcept;
    int BuildPopupContextMenu(HMENU popup, long a, long b);
    void setContextNo(long context) noexcept { m_nContextNo = context; }
    long getContextNo() const noexcept { return m_nContextNo; }
    void setMenuLockStatus(long status) noexcept { m_nMenuLockStatus = status; }
    long getMenuLockStatus() const noexcept { return m_nMenuLockStatus; }

    // Loads the system menu `id` (a menu resource of the program or a library; its first popup when it
    // has one) into `menu`, which is made a popup first when it has no handle yet. False when no such
    // menu exists; `menu` is then left as it was.
    bool loadSysMenu(CMenu& menu, unsigned id);

    // Window menu: entry i shows the text; entry 0 starts the list anew.
    void addWindow2WindowMenu(const char* pszText, int nIndex, HICON hIcon, HICON hIconSmall);
    void addMoreeWindowsPos();
    int GetWindowEntryCount() const noexcept { return m_nWindowEntries; }

private:
    const Menu_entry* EntryOfCommand(unsigned nId) const;
    int prepare_own_tray_menu(HMENU hPopup, const std::string& definition);
    void DestroyMenus();
    void ClearWindowEntries(HMENU hWindowMenu);

    std::vector<Menu_entry> m_entries;
    // Command id (1-based) → index in m_entries.
    std::vector<std::size_t> m_commands;
    // The tray menu's own commands: id → entry.
    std::vector<std::pair<unsigned, Menu_entry>> m_trayCommands;
    HMENU m_hMainMenu = nullptr;
    HMENU m_hWindowMenu = nullptr;
    HMENU m_hToolbarMenu = nullptr;
    CVQSuperDoc* m_pDocument = nullptr;
    bool m_bInMenuLoop = false;
    bool m_bDesktopsOn = false;
    unsigned m_nSelectedId = 0;
    int m_nWindowEntries = 0;
    bool m_bMoreWindows = false;
    long m_nContextNo = 0;
    long m_nMenuLockStatus = 0;
    User_operation_info* m_pOperationRecord = nullptr;
    bool m_bOperationLeft = false;
};

extern CVQMenuManager menu_manager;
