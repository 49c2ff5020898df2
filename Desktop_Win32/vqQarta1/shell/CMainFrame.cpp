#include "shell/CMainFrame.h"

#include "document/CRureVevDoc.h"
#include "document/transactions.h"
#include "shell/CDesktopManager.h"
#include "shell/CProcessMonitor.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/app_resource.h"
#include "shell/instance_requests.h"
#include "shell/instances.h"
#include "shell/product_texts.h"

#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_menu.h"
#include "qvm_os/app_state.h"
#include "vqcore/informer.h"
#include "vqkernel/qarta_archive.h"
#include "win32/win32_controls.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

bool button_tooltips_enabled = true;
bool text_reports_enabled = false;
bool idle_tick_pending = false;

IMPLEMENT_DYNCREATE(CMainFrame, CVQMDIFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CVQMDIFrame)
ON_MESSAGE(WM_FRAME_HOTKEY, OnHotKey)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(WM_FRAME_IDLE_TICK, OnIdleTick)
ON_MESSAGE(WM_FRAME_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_COPYDATA, OnCopyData)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND(ID_DEVELOPER_PANEL, OnDeveloperPanel)
ON_UPDATE_COMMAND_UI(ID_DEVELOPER_PANEL, OnUpdateDeveloperPanel)
ON_MESSAGE(WM_INITMENU, OnInitMenu)
ON_COMMAND(ID_SHOW_SYMBOL_LINES, OnToggleSymbolLines)
ON_COMMAND(ID_ERROR_INDICATOR, OnErrorIndicator)
ON_UPDATE_COMMAND_UI(ID_SHOW_SYMBOL_LINES, OnUpdateToggleSymbolLines)
ON_WM_TIMER()
ON_COMMAND_RANGE(1, CVQMenuManager::max_command_id, OnMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(1, CVQMenuManager::max_command_id, OnUpdateMenuCommand)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelect)
ON_MESSAGE(WM_ENTERMENULOOP, OnEnterMenuLoop)
ON_MESSAGE(WM_EXITMENULOOP, OnExitMenuLoop)
ON_COMMAND(ID_TOGGLE_BUTTON_TOOLTIPS, OnToggleButtonTooltips)
ON_UPDATE_COMMAND_UI(ID_TOGGLE_BUTTON_TOOLTIPS, OnUpdateToggleButtonTooltips)
ON_COMMAND_RANGE(CVQMenuManager::first_window_id, CVQMenuManager::more_windows_id, OnWindowEntry)
ON_UPDATE_COMMAND_UI_RANGE(CVQMenuManager::first_window_id, CVQMenuManager::more_windows_id,
                           OnUpdateWindowEntry)
ON_UPDATE_COMMAND_UI(ID_ALWAYS_DISABLED, OnUpdateAlwaysDisabled)
ON_COMMAND(ID_TOGGLE_TEXT_REPORTS, OnToggleTextReports)
ON_UPDATE_COMMAND_UI(ID_TOGGLE_TEXT_REPORTS, OnUpdateToggleTextReports)
ON_COMMAND(ID_CLOSE_OTHER_WINDOWS, OnCloseOtherWindows)
ON_MESSAGE(WM_FRAME_CLOSE_RESTART, OnCloseAndRestart)
ON_MESSAGE(WM_FRAME_RESTART_NO_QUERY, OnRestartWithoutQuery)
ON_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
ON_MESSAGE(WM_DRAWITEM, OnDrawItem)
ON_MESSAGE(WM_MENUCHAR, OnMenuChar)
ON_WM_INITMENUPOPUP()
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXTA, 0, 0xFFFF, OnToolTipText)
ON_WM_DESTROY()
END_MESSAGE_MAP()

namespace {

CRureVevApp* app() {
    return GetRureVevApp();
}

// What this instance answers other instances, from the project it shows.
class Frame_request_handler : public shell::Instance_request_handler {
public:
    explicit Frame_request_handler(CMainFrame& frame) : m_frame(frame) {}

    bool current_project(vq_string& repositories_path, vq_string& project_path,
                         bool& has_no_switches) override {
        CRureVevApp* a = app();
        CRureVevDoc* doc = a ? a->GetFirstProjectDocument() : nullptr;
        if (!doc)
            return false;
        repositories_path = a->GetDefaultRepositoryPath();
        project_path = vq_string(static_cast<const char*>(doc->GetPathName()));
        has_no_switches = a->HasNoSwitches();
        return true;
    }
    // The project's database login is not kept by this build: no database request is taken.
    bool current_database(vq_string&, vq_string&, vq_string&) override { return false; }
    HWND main_window() override { return m_frame.GetSafeHwnd(); }

private:
    CMainFrame& m_frame;
};

// The MDI client's children in window order, at most `limit` + 1 so that "more" can be seen.
std::vector<HWND> mdi_children(HWND client, std::size_t limit) {
    std::vector<HWND> children;
    for (HWND w = client ? ::GetWindow(client, GW_CHILD) : nullptr; w && children.size() <= limit;
         w = ::GetWindow(w, GW_HWNDNEXT))
        children.push_back(w);
    return children;
}

int registry_int(const char* section, const char* entry, int fallback) {
    CWinApp* a = AfxGetApp();
    return a ? static_cast<int>(a->GetProfileInt(section, entry, fallback)) : fallback;
}

void write_registry_int(const char* section, const char* entry, int value) {
    if (CWinApp* a = AfxGetApp())
        a->WriteProfileInt(section, entry, value);
}

// The Ctrl modifier of a hot key.
constexpr UINT hot_key_control = 0x0002;
constexpr const char* settings_section = "Settings";
constexpr const char* developer_section = "Developer settings";
constexpr const char* symbol_lines_entry = "Show symbol lines";

// Modifier bits of the project's shortcuts and the menus' keys.
constexpr WORD key_alt = 1;
constexpr WORD key_ctrl = 2;
constexpr WORD key_shift = 4;

// Icon kinds of WM_SETICON.
constexpr WPARAM icon_small = 0;
constexpr WPARAM icon_big = 1;

// The kinds of message the error indicator shows: all of them, from the error collection.
constexpr int all_notification_kinds = -1;
constexpr int collected_errors_mask = 1 << 27;

WORD current_modifiers() {
    WORD modifiers = 0;
    if (::GetKeyState(VK_CONTROL) < 0)
        modifiers |= key_ctrl;
    if (::GetKeyState(VK_SHIFT) < 0)
        modifiers |= key_shift;
    if (::GetKeyState(VK_MENU) < 0)
        modifiers |= key_alt;
    return modifiers;
}

bool is_edit_window(HWND hwnd) {
    char name[32] = {};
    return hwnd && ::GetClassNameA(hwnd, name, sizeof name) > 0 && ::strcasecmp(name, "Edit") == 0;
}

} // namespace

// ---- Construction
// -------------------------------------------------------------------------------------------

CMainFrame::CMainFrame() : m_restart(shell::start_program_again) {}

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CVQMDIFrame::PreCreateWindow(cs))
        return FALSE;
    cs.style &= ~static_cast<LONG>(WS_CLIPSIBLINGS);
    cs.dwExStyle |= WS_EX_CONTEXTHELP;
    // Other instances find this program's main window by its class.
    WNDCLASSA existing{};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), shell::kMainWindowClass, &existing)) {
        WNDCLASSA base{};
        if (!::GetClassInfoA(AfxGetInstanceHandle(), cs.lpszClass, &base))
            return FALSE;
        base.lpszClassName = shell::kMainWindowClass;
        if (::RegisterClassA(&base) == 0)
            return FALSE;
    }
    cs.lpszClass = shell::kMainWindowClass;
    return TRUE;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
    if (CVQMDIFrame::OnCreate(lpcs) == -1)
        return -1;
    if (!m_wndToolBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM, AFX_IDW_TOOLBAR) ||
        !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
        return -1;
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP,
                               AFX_IDW_STATUS_BAR))
        return -1;
    if (!shell::reset_status_bar_panes(m_wndStatusBar, CProcessMonitor::instance().IsRunning(), m_nPaneWidth))
        return -1;
    DWORD style = m_wndToolBar.GetBarStyle() | CBRS_FLYBY | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC;
    if (button_tooltips_enabled)
        style |= CBRS_TOOLTIPS;
    m_wndToolBar.SetBarStyle(style);
    RecalcLayout();
    win32::publish_window(m_hWnd);
    return 0;
}

void CMainFrame::OnDestroy() {
    win32::unpublish_window(m_hWnd);
    ::KillTimer(m_hWnd, TIMER_DATABASE_A);
    ::KillTimer(m_hWnd, TIMER_DATABASE_B);
    ::KillTimer(m_hWnd, TIMER_IDLE_TICK);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    CWinApp* a = AfxGetApp();
    if (a && GetWindowPlacement(&wp)) {
        if (HKEY key = a->GetAppRegistryKey()) {
            RegSetValueExA(key, "Application state", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&wp),
                           sizeof(wp));
            RegCloseKey(key);
        }
    }
    m_pDocument = nullptr;
    CVQMDIFrame::OnDestroy();
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->message == WM_SETTINGCHANGE || pMsg->message == WM_DEVICECHANGE)
        return TRUE;
    return CVQMDIFrame::PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CRureVevChildFrame* child = GetActiveChildFrame())
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CVQMDIFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CRureVevChildFrame* CMainFrame::GetActiveChildFrame() const {
    if (auto* active = dynamic_cast<CRureVevChildFrame*>(MDIGetActive()))
        return active;
    HWND first = m_hWndMDIClient ? ::GetWindow(m_hWndMDIClient, GW_CHILD) : nullptr;
    return first ? dynamic_cast<CRureVevChildFrame*>(CWnd::FromHandlePermanent(first)) : nullptr;
}

void CMainFrame::OnUpdateFrameTitle(BOOL bAddToTitle) {
    if ((GetStyle() & FWS_ADDTOTITLE) == 0)
        return;
    BOOL maximized = FALSE;
    auto* child = dynamic_cast<CRureVevChildFrame*>(MDIGetActive(&maximized));
    std::string title;
    if (m_pDocument && !m_pDocument->GetApplicationName().IsEmpty())
        title = m_pDocument->GetApplicationName().str() + " ";
    g_main_title_prefix = get_main_title_prefix();
    const std::string product = g_main_title_prefix.c_str();
    if (CDesktopManager::IsEnabled()) {
        title += product;
        if (child) {
            const CString child_title = child->GetTitle();
            if (!child_title.IsEmpty())
                title += "[" + child_title.str() + "]";
        }
    } else {
        // A child in its normal size shows its own title; a maximised one lends it to the frame.
        const bool own_title_shown = bAddToTitle && child && !maximized && m_pDocument;
        if (!own_title_shown && child)
            title += static_cast<CFrameWnd*>(child)->CFrameWnd::GetTitle().str();
        title += product;
    }
    SetWindowText(title.c_str());

    if (CRureVevChildFrame* frame = GetActiveChildFrame(); frame && m_pDocument)
        frame->SetWindowText(m_pDocument->GetTitle());

    HICON icon = m_pDocument ? m_pDocument->GetApplicationIcon() : nullptr;
    SendMessage(WM_SETICON, icon_big, reinterpret_cast<LPARAM>(icon));
    SendMessage(WM_SETICON, icon_small, reinterpret_cast<LPARAM>(icon));
}

bool CMainFrame::WantKeyMessage(MSG* pMsg) {
    if (!pMsg || (pMsg->message != WM_KEYDOWN && pMsg->message != WM_SYSKEYDOWN))
        return CVQMDIFrame::WantKeyMessage(pMsg);
    const WORD key = static_cast<WORD>(pMsg->wParam);
    const WORD modifiers = current_modifiers();
    if (m_pDocument) {
        const bool undo = key == 'Z' && modifiers == key_ctrl;
        const bool redo =
            (key == 'Y' && modifiers == key_ctrl) || (key == 'Z' && modifiers == (key_ctrl | key_shift));
        if (undo || redo) {
            // An edit control takes back its own typing, not the project's last step.
            if (is_edit_window(pMsg->hwnd) &&
                ::SendMessageA(pMsg->hwnd, pMsg->message, pMsg->wParam, pMsg->lParam) == 0)
                return true;
            if (undo)
                vqdoc::undo_calling_thread();
            else
                vqdoc::redo_calling_thread();
            return true;
        }
        if (m_pDocument->GetShortcutMap().find(key, modifiers)) {
            // A failing script is reported by the document; the key is spent either way.
            m_pDocument->RunShortcut(key, modifiers);
            return true;
        }
        if (menu_manager.whantMessageKey(key, modifiers))
            return true;
    }
    if ((key == VK_BACK && modifiers == key_alt && is_edit_window(pMsg->hwnd)) || key == VK_RETURN)
        return CVQMDIFrame::WantKeyMessage(pMsg);
    if (IsWindowEnabled() && m_hAccelTable && ::TranslateAcceleratorA(m_hWnd, m_hAccelTable, pMsg))
        return true;
    return CVQMDIFrame::WantKeyMessage(pMsg);
}

// ---- Progress
// -------------------------------------------------------------------------------------------------

void CMainFrame::StartProgress(const vq_string& text, int lower, int upper, int step) {
    m_progress.start(m_wndStatusBar, text, lower, upper, step);
}

void CMainFrame::StepProgress(int step, const vq_string& text) {
    m_progress.step(step, text);
}

void CMainFrame::EndProgress() {
    m_progress.end();
}

void CMainFrame::SetPositionText(const vq_string* text) {
    shell::set_position_text(m_wndStatusBar, m_nPaneWidth, text);
}

// ---- Close and restart
// ------------------------------------------------------------------------------------------

bool CMainFrame::CloseApplication(int flags) {
    global_app_state.set_state(Global_app_state::closing, true);
    CWinApp* a = AfxGetApp();
    const bool loaded = (qarta_archive::instance().m_nDocumentState & qarta_archive::doc_loaded) != 0;
    if (!(flags & close_without_query) && loaded && a && !a->SaveAllModified()) {
        global_app_state.set_state(Global_app_state::closing, false);
        return false;
    }
    if (a) {
        try {
            a->CloseAllDocuments(FALSE);
        } catch (...) {
            // A document that fails to close must not keep the application open.
        }
    }
    m_pDocument = nullptr;
    CProcessMonitor::instance().Stop();
    ::KillTimer(m_hWnd, TIMER_DATABASE_A);
    ::KillTimer(m_hWnd, TIMER_DATABASE_B);
    if (!(flags & close_restart))
        return true;
    // The arguments travel as an array: nothing is joined, quoted or split again.
    CRureVevApp* rv = app();
    if (m_restart)
        m_restart(shell::restart_arguments(rv ? rv->GetRunArguments() : std::vector<std::string>{}));
    return true;
}

void CMainFrame::OnClose() {
    if (CloseApplication(0))
        CVQMDIFrame::OnClose();
}

LRESULT CMainFrame::OnCloseAndRestart(WPARAM, LPARAM) {
    if (CloseApplication(close_restart))
        CVQMDIFrame::OnClose();
    return 0;
}

LRESULT CMainFrame::OnRestartWithoutQuery(WPARAM, LPARAM) {
    if (CloseApplication(close_restart | close_without_query))
        CVQMDIFrame::OnClose();
    return 0;
}

// ---- Messages of the application and of other instances
// -----------------------------------------------------

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    Frame_request_handler handler(*this);
    return shell::answer_instance_request(reinterpret_cast<const COPYDATASTRUCT*>(lParam), handler);
}

LRESULT CMainFrame::OnHotKey(WPARAM, LPARAM lParam) {
    CRureVevApp* a = app();
    if (!a || LOWORD(lParam) != hot_key_control)
        return 0;
    switch (HIWORD(lParam)) {
    case 'B':
        a->OnHistoryBack();
        return 1;
    case 'F':
        a->OnHistoryForward();
        return 1;
    default:
        return 0;
    }
}

LRESULT CMainFrame::OnKickIdle(WPARAM, LPARAM) {
    if (CWinApp* a = AfxGetApp())
        a->OnIdle(0);
    return 0;
}

LRESULT CMainFrame::OnIdleTick(WPARAM, LPARAM) {
    idle_tick_pending = false;
    return 0;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM) {
    // The word names a project only when it is this instance's own current one; the animator posts
    // the message with nothing in it.
    CRureVevApp* a = app();
    const CRureVevDoc* doc = a ? a->GetFirstProjectDocument() : nullptr;
    if (wParam == 0 || !doc || wParam != reinterpret_cast<WPARAM>(doc))
        return 0;
    return 0;
}

// ---- Timers
// -----------------------------------------------------------------------------------------------------

void CMainFrame::SetIdleTimer(bool on, UINT period_ms) {
    if (on)
        ::SetTimer(m_hWnd, TIMER_IDLE_TICK, period_ms, nullptr);
    else
        ::KillTimer(m_hWnd, TIMER_IDLE_TICK);
}

void CMainFrame::KillDatabaseTimers(int a, int b, int c) {
    if (a > 0)
        ::KillTimer(m_hWnd, TIMER_DATABASE_A);
    if (b > 0)
        ::KillTimer(m_hWnd, TIMER_DATABASE_PING);
    if (c > 0)
        ::KillTimer(m_hWnd, TIMER_DATABASE_C);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
    CRureVevApp* a = app();
    if (!a || !a->GetFirstProjectDocument())
        return;
    if (nIDEvent == TIMER_IDLE_TICK && !idle_tick_pending) {
        idle_tick_pending = true;
        PostMessage(WM_FRAME_IDLE_TICK, 0, 0);
    }
    Default();
}

void CMainFrame::HideToolBar() {
    if (m_wndToolBar.GetSafeHwnd())
        ShowControlBar(&m_wndToolBar, FALSE, FALSE);
}

// ---- Settings toggles
// ---------------------------------------------------------------------------------------------

void CMainFrame::OnToggleButtonTooltips() {
    button_tooltips_enabled = !button_tooltips_enabled;
    write_registry_int(settings_section, "ButtonToolTips", button_tooltips_enabled ? 1 : 0);
    write_registry_int(settings_section, "GridToolTips", button_tooltips_enabled ? 1 : 0);
}

void CMainFrame::OnUpdateToggleButtonTooltips(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(button_tooltips_enabled ? 1 : 0);
}

void CMainFrame::OnToggleTextReports() {
    text_reports_enabled = !text_reports_enabled;
    write_registry_int(settings_section, "TxtReports", text_reports_enabled ? 1 : 0);
}

void CMainFrame::OnUpdateToggleTextReports(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(text_reports_enabled ? 1 : 0);
}

void CMainFrame::OnToggleSymbolLines() {
    const int current = registry_int(developer_section, symbol_lines_entry, 0);
    write_registry_int(developer_section, symbol_lines_entry, current > 0 ? 0 : 1);
}

void CMainFrame::OnUpdateToggleSymbolLines(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(registry_int(developer_section, symbol_lines_entry, 0) > 0 ? 1 : 0);
}

void CMainFrame::OnUpdateAlwaysDisabled(CCmdUI* pCmdUI) {
    pCmdUI->Enable(FALSE);
}

// ---- Developer panel and error indicator
// ---------------------------------------------------------------------------

void CMainFrame::ShowDeveloperPanel(bool show) {
    if (!m_pDeveloperPanel || !m_pDeveloperPanel->GetSafeHwnd())
        return;
    m_pDeveloperPanel->ShowWindow(show && m_pDocument ? SW_SHOW : SW_HIDE);
}

// The panel's own state, whether or not the frame around it is on screen.
bool CMainFrame::developer_panel_shown() const {
    return m_pDeveloperPanel && (m_pDeveloperPanel->GetStyle() & WS_VISIBLE) != 0;
}

void CMainFrame::OnDeveloperPanel() {
    // A project that does not offer the panel never gets it shown.
    if (!m_pDocument || !m_pDeveloperPanel || !m_pDeveloperPanel->GetSafeHwnd() ||
        !m_pDocument->IsDeveloperPanelEnabled())
        return;
    m_pDeveloperPanel->ShowWindow(developer_panel_shown() ? SW_HIDE : SW_SHOW);
}

void CMainFrame::OnUpdateDeveloperPanel(CCmdUI* pCmdUI) {
    if (!m_pDocument) {
        pCmdUI->Enable(FALSE);
        return;
    }
    const bool panel = m_pDeveloperPanel && m_pDeveloperPanel->GetSafeHwnd();
    pCmdUI->Enable(panel && m_pDocument->IsDeveloperPanelEnabled() ? TRUE : FALSE);
    pCmdUI->SetCheck(panel && developer_panel_shown() ? 1 : 0);
}

void CMainFrame::OnErrorIndicator() {
    informer->show_system_notifications(all_notification_kinds, collected_errors_mask, 1, 0);
}

// ---- Menus
// --------------------------------------------------------------------------------------------------------

HMENU CMainFrame::GetWindowMenuPopup(HMENU hMenuBar) {
    if (!m_pDocument || !hMenuBar)
        return nullptr;
    return menu_manager.GetWindowMenuPopup(hMenuBar);
}

void CMainFrame::SetDocumentMenus() {
    // Until the project defines menus of its own, its template's menu stays.
    HMENU menu = menu_manager.GetDefaultMenu();
    if (!menu || ::GetMenuItemCount(menu) <= 0 || !m_hWndMDIClient)
        return;
    MDISetMenu(menu, menu_manager.GetWindowMenuPopup(menu));
    ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    ::DrawMenuBar(m_hWnd);
}

void CMainFrame::SetActiveDocument(CRureVevDoc* pDoc, bool bActivate) {
    if (pDoc == m_pDocument) {
        if (!bActivate && m_pDocument) {
            m_pDocument = nullptr;
            menu_manager.OnDocumentActivated(nullptr, false);
        }
        return;
    }
    if (!bActivate)
        return;
    m_pDocument = pDoc;
    if (pDoc)
        pDoc->OnActivateDocument(true);
    Invalidate();
    RecalcLayout();
    SetDocumentMenus();
}

void CMainFrame::ResetForProjectClose(unsigned) {
    if (!CDesktopManager::IsEnabled()) {
        // Only the active child frame stays.
        CMDIChildWnd* active = MDIGetActive();
        for (HWND w : mdi_children(m_hWndMDIClient, SIZE_MAX))
            if (!active || w != active->GetSafeHwnd())
                ::DestroyWindow(w);
    }
    if (m_hWndMDIClient) {
        MDISetMenu(m_hMenuDefault, nullptr);
        ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
        ::DrawMenuBar(m_hWnd);
    }
    if (CMDIChildWnd* active = MDIGetActive())
        active->SetWindowText("");
}

void CMainFrame::RefreshFrame() {
    Invalidate();
    RecalcLayout();
    if (m_pDocument)
        SetDocumentMenus();
}

void CMainFrame::FillWindowMenu() {
    std::fill(std::begin(m_windowMenuHandles), std::end(m_windowMenuHandles), nullptr);
    std::vector<HWND> children = mdi_children(m_hWndMDIClient, max_window_entries);
    const bool more = children.size() > static_cast<std::size_t>(max_window_entries);
    if (more)
        children.resize(max_window_entries);
    std::sort(children.begin(), children.end(),
              [](HWND a, HWND b) { return reinterpret_cast<UINT_PTR>(a) < reinterpret_cast<UINT_PTR>(b); });
    for (std::size_t i = 0; i < children.size(); ++i) {
        char text[256] = {};
        ::GetWindowTextA(children[i], text, sizeof text);
        menu_manager.addWindow2WindowMenu(text, static_cast<int>(i), nullptr, nullptr);
        m_windowMenuHandles[i] = children[i];
    }
    if (more)
        menu_manager.addMoreeWindowsPos();
}

HWND CMainFrame::GetWindowMenuHandle(int index) const {
    return index >= 0 && index < max_window_entries ? m_windowMenuHandles[index] : nullptr;
}

void CMainFrame::OnWindowEntry(UINT nID) {
    const int index = static_cast<int>(nID - CVQMenuManager::first_window_id);
    HWND window = GetWindowMenuHandle(index);
    // A window closed since the menu was filled is not brought back.
    if (window && ::IsWindow(window) && ::GetParent(window) == m_hWndMDIClient)
        ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
}

void CMainFrame::OnUpdateWindowEntry(CCmdUI* pCmdUI) {
    const int index = static_cast<int>(pCmdUI->m_nID - CVQMenuManager::first_window_id);
    HWND window = GetWindowMenuHandle(index);
    const HWND top = m_hWndMDIClient ? ::GetWindow(m_hWndMDIClient, GW_CHILD) : nullptr;
    pCmdUI->SetCheck(window && window == top ? 1 : 0);
}

void CMainFrame::OnCloseOtherWindows() {
    if (CDesktopManager::IsEnabled())
        return;
    CMDIChildWnd* active = MDIGetActive();
    for (HWND w : mdi_children(m_hWndMDIClient, SIZE_MAX))
        if (!active || w != active->GetSafeHwnd())
            ::DestroyWindow(w);
}

void CMainFrame::OnMenuCommand(UINT nID) {
    if (m_pDocument)
        menu_manager.ExecuteAction(nID, 2);
}

void CMainFrame::OnUpdateMenuCommand(CCmdUI*) {}

LRESULT CMainFrame::OnInitMenu(WPARAM wParam, LPARAM) {
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    menu_manager.onInitMenu(menu, 1);
    return 0;
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CVQMDIFrame::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!bSysMenu && pPopupMenu)
        menu_manager.onInitSubMenu(pPopupMenu->m_hMenu, 1);
}

LRESULT CMainFrame::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    m_nMenuSelectId = id;
    Default();
    if (!menu)
        return 0;
    UINT position = id;
    if (id >= 1 && id <= CVQMenuManager::max_command_id) {
        const std::string hint =
            flags == (MF_MOUSESELECT | MF_POPUP) ? std::string() : menu_manager.GetHintString(id);
        set_status_line_text(vq_string(hint.c_str()));
        BOOL maximized = FALSE;
        if (menu_manager.isMainMenu(menu) && MDIGetActive(&maximized) && maximized && m_pDocument)
            position = id - 1;
    }
    menu_manager.onInitMenuAssocjatedWith(position, menu, flags & MF_POPUP);
    return 0;
}

LRESULT CMainFrame::OnEnterMenuLoop(WPARAM, LPARAM) {
    m_bInMenuLoop = true;
    menu_manager.OnEnterMenuLoop(true);
    return 0;
}

LRESULT CMainFrame::OnExitMenuLoop(WPARAM wParam, LPARAM) {
    m_bInMenuLoop = false;
    menu_manager.OnExitMenuLoop(wParam == 0);
    return 0;
}

LRESULT CMainFrame::OnMeasureItem(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    if (item && item->CtlType == ODT_MENU && menu_manager.MeasureItem(item))
        return TRUE;
    return Default();
}

LRESULT CMainFrame::OnDrawItem(WPARAM, LPARAM lParam) {
    auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    if (item && item->CtlType == ODT_MENU && menu_manager.DrawItem(item))
        return TRUE;
    return Default();
}

LRESULT CMainFrame::OnMenuChar(WPARAM wParam, LPARAM lParam) {
    unsigned item = 0;
    const int code =
        menu_manager.OnMenuChar(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam), 1, item);
    return static_cast<LRESULT>((static_cast<DWORD>(code & 0xFFFF) << 16) | (item & 0xFFFF));
}

LRESULT CMainFrame::OnCommandHelp(WPARAM wParam, LPARAM lParam) {
    if (menu_manager.ExecuteAction(static_cast<unsigned>(wParam), 1))
        return 1;
    return OnCommand(wParam, lParam);
}

INT_PTR CMainFrame::OnToolHitTest(CPoint, TOOLINFOA* pTI) const {
    if (!m_bInMenuLoop)
        return -1;
    return shell::recent_file_tool_hit(m_hWnd, m_nMenuSelectId, pTI);
}

BOOL CMainFrame::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (!m_bInMenuLoop || !pNMHDR || pNMHDR->code != static_cast<UINT>(TTN_NEEDTEXTA))
        return FALSE;
    CWinApp* a = AfxGetApp();
    const vq_string text = shell::recent_file_tooltip(a ? a->m_pRecentFileList : nullptr, m_nMenuSelectId);
    shell::set_tooltip_text(*reinterpret_cast<NMTTDISPINFOA*>(pNMHDR), text);
    if (pResult)
        *pResult = 0;
    return TRUE;
}

// ---- Program-wide
// --------------------------------------------------------------------------------------------------

CMainFrame* get_main_frame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

void show_mdi_children(bool show, bool include_dock_bars) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return;
    for (HWND child = ::GetWindow(main->GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = CWnd::FromHandlePermanent(child);
        if (dynamic_cast<CDockBar*>(wnd)) {
            if (include_dock_bars)
                ::ShowWindow(child, show ? SW_SHOW : SW_HIDE);
            continue;
        }
        if (dynamic_cast<CControlBar*>(wnd))
            continue;
        for (HWND inner = ::GetWindow(child, GW_CHILD); inner; inner = ::GetWindow(inner, GW_HWNDNEXT))
            ::ShowWindow(inner, show ? SW_SHOW : SW_HIDE);
    }
}
