// The program's main window: the MDI frame with its menu, toolbar and status bar; it shows the current
// project's menus and Window menu, keeps the frame's settings toggles and timers, answers the requests
// of other instances, and closes the application (and starts it again after a project was closed).
#pragma once

#include "desktop/status_bar.h"
#include "forms/CPositionIndicator.h"
#include "forms/CVQStatusBar.h"
#include "mfc/afx_bars.h"
#include "vqframe/CVQMDIFrame.h"
#include "win32/win32_system.h"

class CVQBar;

#include <functional>
#include <string>
#include <vector>

class CCmdUI;
class CISearchEdit;
class CRureVevChildFrame;
class CRureVevView;
class CRureVevDoc;
class CVQSuperDoc;
class CEntityPropertySheet;
struct NMHDR;
struct TOOLINFOA;

// Messages of the main frame.
enum : UINT {
    WM_FRAME_HOTKEY = 0x0312,           // a registered hot key was pressed
    WM_FRAME_IDLE_TICK = 0x8005,        // posted to itself by the idle timer
    WM_FRAME_TRAY_NOTIFY = 0x8064,      // a project's tray icon (word: the project, long: the mouse message)
    WM_FRAME_CLOSE_RESTART = 0x8066,    // close the application and start it again
    WM_FRAME_RESTART_NO_QUERY = 0x8067, // the same without the save question
};

// Commands of the main frame itself.
enum : UINT {
    ID_DEVELOPER_PANEL = 33052,     // shows or hides the developer panel
    ID_FRAME_IDLE_COMMAND = 33059,  // does nothing and stays enabled
    ID_ERROR_INDICATOR = 33069,     // shows the messages collected since the last look
    ID_FRAME_CONTEXT_HELP = 57669,  // the pointer asks for help on what it is clicked on
    ID_FRAME_DEFAULT_HELP = 0xE147, // help when no topic was found
};

// Timers of the main window.
enum : UINT_PTR {
    TIMER_IDLE_TICK = 130,
    TIMER_DATABASE_A = 131,
    TIMER_DATABASE_B = 132,
    TIMER_DATABASE_PING = 133,
    TIMER_DATABASE_C = 134,
};

// Settings the frame keeps for the whole run.
extern bool button_tooltips_enabled;
extern bool text_reports_enabled;
// True while a 0x8005 of the idle timer waits in the queue.
extern bool idle_tick_pending;

class CMainFrame : public CVQMDIFrame, public shell::Progress_frame {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // What starts the program again with the arguments kept for a restart (the program name excluded).
    using Restarter = std::function<bool(const std::vector<std::string>& arguments)>;

    // Close flags.
    enum : int { close_restart = 0x1, close_without_query = 0x2 };
    // Entries of the Window menu.
    static constexpr int max_window_entries = 64;

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Commands go to the project window first.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // The project's application name, the product title and the project window's title.
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    // Undo and redo, the project's shortcuts and the menus' keys come before the accelerators.
    bool WantKeyMessage(MSG* pMsg) override;
    HMENU GetWindowMenuPopup(HMENU hMenuBar) override;
    // A sheet the frame library makes for the user: owning its pages, with one server.
    CVQPropertySheet* CreateUserSheet(Multi_tab_ctrl_info* pInfo) override;
    // A bar deleted on its own takes its layout record out of the current document; the frame's own
    // deletions by id (its sheets made again) keep the records.
    BOOL DeleteUserBar(CControlBar* pBar, BOOL bFlag) override;
    using CVQMDIFrame::DeleteUserBar;

    CToolBar& GetToolBar() noexcept { return m_wndToolBar; }
    CStatusBar& GetStatusBar() noexcept { return m_wndStatusBar; }
    // The incremental search field of the editors (one for the program).
    static CISearchEdit& GetSearchEdit();
    CRureVevDoc* GetProjectDocument() const noexcept { return m_pDocument; }
    // The document the frame works for now: the project it holds.
    CRureVevDoc* GetCurrentDocument() const noexcept { return m_pDocument; }
    // The active project window, else the first window of the MDI client when it is one; may be null.
    CRureVevChildFrame* GetActiveChildFrame() const;

    // ---- Progress in the status bar
    void StartProgress(const vq_string& text, int lower, int upper, int step) override;
    void StepProgress(int step, const vq_string& text) override;
    void EndProgress() override;
    shell::Status_progress& GetProgress() noexcept { return m_progress; }
    // The position pane's text; a null text empties it.
    void SetPositionText(const vq_string* text);
    void SetPositionPaneText(const vq_string& text);

    // ---- Close and restart
    // Bit 0 starts the program again, bit 1 leaves out the save question. False when the user kept the
    // project open.
    bool CloseApplication(int flags);
    void SetRestarter(Restarter restarter) { m_restart = std::move(restarter); }

    // ---- Documents and menus
    void SetActiveDocument(CRureVevDoc* pDoc, bool bActivate);
    // Drops the document as the active one when it is; called while it is destroyed.
    void ForgetDocument(const CDocument* doc);
    void ResetForProjectClose(unsigned explore_flags);
    // Before a project opens: new desktops, the project's menus and the title.
    void PrepareForProjectOpen();
    void RefreshFrame();
    // Lists the MDI children (at most 64, by handle) in the Window menu.
    void FillWindowMenu();
    // The window menu's popup with the desktops on: its entries are the opened items.
    void FillDesktopWindowMenu(HMENU popup);
    HWND GetWindowMenuHandle(int index) const;

    // ---- Timers and bars
    void SwitchEventTimer(bool on, UINT period_ms);
    void KillDatabaseTimers(int a, int b, int c);
    void HideToolBar();

    // ---- Developer panel (the frame does not own it)
    void SetDeveloperPanel(CWnd* panel) noexcept { m_pDeveloperPanel = panel; }
    CWnd* GetDeveloperPanel() const noexcept { return m_pDeveloperPanel; }
    // Without a project the panel is hidden whatever is asked.
    void ShowDeveloperPanel(bool show);

    // Inside the menu loop the tool under the mouse is the selected recent-file entry.
    INT_PTR OnToolHitTest(CPoint point, TOOLINFOA* pTI) const override;
    // Mouse messages move the tooltips: inside the menu loop the recent-file tip follows the pointer.
    void FilterToolTipMessage(MSG* pMsg);
    HWND GetToolTipWindow() const noexcept { return m_hToolTip; }
    bool IsInMenuLoop() const noexcept { return m_bInMenuLoop; }

    // ---- Status-bar pane shared by the desktop buttons and the position indicator
    void SetStatusTextWidth(int width);
    int ResetPaneWidth();
    int GetPaneWidth() const noexcept { return m_nPaneWidth; }

    // ---- Docking panels: the project's sheet bars (ids 60000 to 60999) while the interface is in its
    // panel mode; other bars, and every bar outside that mode, are left to the frame library.
    static constexpr UINT first_sheet_bar_id = 60000;
    static constexpr UINT last_sheet_bar_id = 60999;
    CControlBar* GetPanelToReplace(CControlBar* pBar, DWORD dwStyle, int nArea) override;
    CControlBar* GetPanel(DWORD dwStyle, int nArea) override;
    BOOL HasNeighbourPanel(CControlBar* pBar) override;
    CSize GetDockingAreaSize(CWnd* pDockBar) override;
    void PanelDock(CControlBar* pBar, DWORD dwStyle, int nArea) override;
    // Options: 1 keeps the floating focus trace on, 2 takes the place of the sheet docked where the bar
    // belongs, 4 switches the trace off.
    void PanelFloat(CControlBar* pBar, int nOptions) override;
    void PanelHide(CControlBar* pBar) override;
    void PanelPin(CControlBar* pBar, BOOL bPin) override;
    void PanelRedock(CControlBar* pBar) override;
    void PanelShow(CControlBar* pBar) override;
    BOOL ToggleDockBar(CControlBar* pBar, int nStyle) override;
    // The same for the sheet panel kept under a key; nothing for a key no panel has, and nothing
    // outside the panel mode.
    void PanelDock(long nKey, DWORD dwStyle, int nArea) override;
    void PanelFloat(long nKey, int nOptions) override;
    void PanelHide(long nKey) override;
    void PanelPin(long nKey, BOOL bPin) override;
    void PanelShow(long nKey) override;
    // Key 0 does nothing.
    BOOL ToggleDockBar(long nKey, int nStyle) override;
    // The two panels of each side edge share its height again; with the bottom edge's height taken off
    // for activity 1, and the second one docked again when asked.
    void AdjustVerticalBarsSizes(int nActivity, BOOL bFlag) override;
    // Where a floating panel goes: on a screen that exists, nearest to where it was.
    CPoint AdjustBarPosition(CControlBar* pBar) override;
    void FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle = CBRS_ALIGN_TOP,
                         BOOL bFlag = FALSE) override;

    // ---- The current document's windows and requests
    // The first child frame of the document comes to the top, and its view notes it.
    void ShowDocumentFrame(CVQSuperDoc* pDoc);
    // The current document carries out its queued go-to requests.
    void ProcessDocumentGoToRequests();
    // The status bar's panes set up again (with the process monitor's pane while it runs).
    void ResetStatusBarPanes();

    // ---- The project's entity property sheets (the sheet bars)
    CEntityPropertySheet* FindEntityPropertySheet(long key);
    // Brings the live sheet bar of that key into view while the interface shows docking panels;
    // false (nothing shown) otherwise or when no sheet has the key.
    virtual bool ShowSheetForEdit(long key);
    // The same ways in by key, each only while the interface shows docking panels and only for a live
    // sheet bar of the key: shown (or hidden with bShow false), the answer whether one was found; the
    // sheet of the desktop on screen shown; the sheet brought forward as a panel (1 when one was).
    virtual BOOL ShowEntityPropertySheet(long key, BOOL bShow = TRUE);
    virtual BOOL ShowSheetById(long key, BOOL bShow);
    void ShowDesktopBar(long desktop_id);
    virtual int ActivatePanelById(long key);
    // A docking bar shown at its docked or floating place (a sheet whose pages wait for it makes them
    // first), or hidden. TRUE for a live bar.
    virtual BOOL ShowDockingBar(CControlBar* pBar, BOOL bShow);
    // Only while the interface shows docking panels: the bar keeps its docked size, leaves its dock and
    // is hidden. TRUE when it was.
    virtual BOOL HideDockingBar(CControlBar* pBar);
    // Docks the bar on the side the alignment names (CBRS_ALIGN_LEFT, _TOP, _RIGHT, _BOTTOM): as a
    // panel in area nMode while the interface shows docking panels, else on the first (mode 1) or second
    // half of the edge. TRUE for a live bar.
    virtual BOOL DockBar(CControlBar* pBar, DWORD dwAlignment, int nMode);
    // Every sheet bar's present state into its layout record; before the project is saved.
    void UpdateDocumentSheets(CRureVevDoc* pDoc);
    // Deletes the sheet bars no layout record of the current document has a key for, and those the
    // user floated by command.
    void RemoveObsoleteSheets();
    void DeleteAllSheets();
    // The current document's sheets deleted and made again by its activation.
    void RebuildSheets();
    // Obsolete sheets removed, then the current document's sheets brought in line with its records.
    void RefreshSheets();
    // Commands 60000 to 60999: the sheet bar of the command shown or hidden.
    void OnToggleSheet(UINT nID);
    // The page tabs of every sheet bar made again from their pages, the page in front kept; answers how
    // many bars had a page in front.
    int RefreshSheetPageTabs();

    // ---- Context help
    bool IsInHelpMode() const noexcept { return m_nHelpMode == help_active; }

    // ---- Desktops listed in the Window menu (valid until the next fill)
    const std::vector<long>& GetDesktopIds() const noexcept { return m_desktopIds; }

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnClose();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnCloseAndRestart(WPARAM, LPARAM);
    afx_msg LRESULT OnRestartWithoutQuery(WPARAM, LPARAM);
    afx_msg LRESULT OnIdleTick(WPARAM, LPARAM);
    afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM);
    afx_msg LRESULT OnCopyData(WPARAM, LPARAM);
    // Rows another instance drags (block kind 3): whether the window under the cursor, or the one the
    // block's token names, would take them. Dropped (kind 4): pasted there, and that window's top window
    // comes to the front. FALSE for any other block and for a block that is not well formed.
    BOOL CanPasteRemoteItems(const COPYDATASTRUCT& data);
    BOOL PasteItemsFromOtherInstance(const COPYDATASTRUCT& data);
    afx_msg LRESULT OnHotKey(WPARAM, LPARAM);
    afx_msg LRESULT OnKickIdle(WPARAM, LPARAM);
    afx_msg LRESULT OnInitMenu(WPARAM, LPARAM);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnMenuSelect(WPARAM, LPARAM);
    afx_msg LRESULT OnEnterMenuLoop(WPARAM, LPARAM);
    afx_msg LRESULT OnExitMenuLoop(WPARAM, LPARAM);
    afx_msg LRESULT OnMeasureItem(WPARAM, LPARAM);
    afx_msg LRESULT OnDrawItem(WPARAM, LPARAM);
    afx_msg LRESULT OnMenuChar(WPARAM, LPARAM);
    afx_msg LRESULT OnCommandHelp(WPARAM, LPARAM);
    afx_msg BOOL OnToolTipText(UINT nID, NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnToggleButtonTooltips();
    afx_msg void OnUpdateToggleButtonTooltips(CCmdUI* pCmdUI);
    afx_msg void OnToggleTextReports();
    afx_msg void OnUpdateToggleTextReports(CCmdUI* pCmdUI);
    afx_msg void OnShowSymbolLines();
    afx_msg void OnUpdateShowSymbolLines(CCmdUI* pCmdUI);
    afx_msg void OnUpdateAlwaysDisabled(CCmdUI* pCmdUI);
    afx_msg void OnIdleCommand();
    afx_msg void OnUpdateIdleCommand(CCmdUI* pCmdUI);
    afx_msg void OnDeveloperPanel();
    afx_msg void OnUpdateDeveloperPanel(CCmdUI* pCmdUI);
    afx_msg void OnErrorIndicator();
    afx_msg void OnUpdateErrorIndicator(CCmdUI* pCmdUI);
    afx_msg void OnContextHelp();
    // F1.
    afx_msg void OnHelp();
    afx_msg LRESULT OnEnterIdle(WPARAM, LPARAM);
    afx_msg LRESULT OnSysColorChange(WPARAM, LPARAM);
    afx_msg LRESULT OnRenderFormat(WPARAM, LPARAM);
    afx_msg LRESULT OnRenderAllFormats(WPARAM, LPARAM);
    afx_msg LRESULT OnDestroyClipboard(WPARAM, LPARAM);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnWindowEntry(UINT nID);
    afx_msg void OnUpdateWindowEntry(CCmdUI* pCmdUI);
    afx_msg void OnCloseOtherWindows();
    afx_msg void OnMenuCommand(UINT nID);
    afx_msg void OnOperationCommand(UINT nID);
    afx_msg void OnUpdateMenuCommand(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    enum : int { help_off, help_entering, help_active };

    void SetDocumentMenus();
    // The frames of the current document's views, the active child frame left out.
    std::vector<HWND> other_document_frames() const;
    // The live entity property sheets among the frame's bars, in the bars' order.
    std::vector<CControlBar*> entity_sheets();
    // The bar as a panel this frame arranges, else null.
    CVQBar* as_panel(CControlBar* pBar) const;
    // The live sheet of that key while the panel mode is on, else null.
    CVQBar* panel_of_key(long nKey);
    // A panel was put away: the keyboard goes back to the active window's view.
    void restore_main_view_focus();
    // Gives the bar its extent in the area of size `area` and its neighbour, if any, the rest.
    void set_neighbour_docked_sizes(CVQBar* pBar, DWORD dwStyle, int nArea, CSize area, int cx, int cy);
    bool developer_panel_shown() const;
    // The help topic of a left press (client: the window's text provider, non-client: its hit code);
    // -1 when there is none. False when the message does not decide the topic.
    bool help_topic_of(const MSG& msg, DWORD& topic, POINT& at);
    // Carries one message of the help loop; false when the loop ends.
    bool process_help_message(MSG& msg, DWORD& topic, POINT& at);
    void create_tooltips();
    static LRESULT CALLBACK mdi_client_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // The MDI client changed its active child: the views of both learn whether they are on top.
    void active_child_changed();

    CRureVevDoc* m_pDocument = nullptr;
    CWnd* m_pDeveloperPanel = nullptr;
    CVQStatusBar m_wndStatusBar;
    CToolBar m_wndToolBar;
    shell::Status_progress m_progress; // after the status bar: it goes first
    // Writes where the mouse is over a chart into the position pane.
    CPositionIndicator m_positionIndicator;
    int m_nPaneWidth = shell::kStatusPaneWidth;
    bool m_bInMenuLoop = false;
    UINT m_nMenuSelectId = 0;
    HWND m_windowMenuHandles[max_window_entries] = {};
    std::vector<long> m_desktopIds;
    Restarter m_restart;
    int m_nHelpMode = help_off;
    HWND m_hToolTip = nullptr;
    UINT m_nTrackedTool = 0; // the recent-file tip on screen, 0 when none
    WNDPROC m_pfnClientProc = nullptr;
    HWND m_hActiveChild = nullptr;
};

// The main window when it is the program's main frame, else null.
CMainFrame* get_main_frame();
// The project view of the main frame's active project window, null when none.
CRureVevView* get_active_prop_exp_view();

// Shows or hides the windows inside the MDI client, and the dock bars when asked.
void show_mdi_children(bool show, bool include_dock_bars);
