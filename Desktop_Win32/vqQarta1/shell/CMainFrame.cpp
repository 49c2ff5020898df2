#include "shell/CMainFrame.h"

#include "assistance/User_assistance_center.h"
#include "desktop/CSystemTrayNotifier.h"
#include "document/CHistory.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "document/transactions.h"
#include "document/uiFocus_activator.h"
#include "figura/CGraphicsManager.h"
#include "forms/CProcessMonitor.h"
#include "forms/modal_window.h"
#include "script_ide/CISearchEdit.h"
#include "sheet_view/Drag_and_drop_tool.h"
#include "shell/CDesktopManager.h"
#include "shell/CEntityPropertySheet.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/app_open.h"
#include "shell/app_resource.h"
#include "shell/app_startup.h"
#include "shell/instance_requests.h"
#include "shell/instances.h"
#include "shell/product_texts.h"

#include "figura/CZadIvoruDoc.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_app.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_dock.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_window_number.h"
#include "qvm_os/app_state.h"
#include "shell/CEntityPropertySheet.h"
#include "vqcore/err_exeption.h"
#include "vqcore/informer.h"
#include "vqframe/CVQBar.h"
#include "vqframe/CVQPropertySheet.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "win32/win32_controls.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <utility>

bool button_tooltips_enabled = true;
bool text_reports_enabled = false;
bool idle_tick_pending = false;

IMPLEMENT_DYNCREATE(CMainFrame, CVQMDIFrame)

BEGIN_MESSAGE_MAP(CMainFrame, CVQMDIFrame)
ON_MESSAGE(WM_FRAME_HOTKEY, OnHotKey)
ON_MESSAGE(WM_ENTERIDLE, OnEnterIdle)
ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
ON_MESSAGE(WM_FRAME_IDLE_TICK, OnIdleTick)
ON_MESSAGE(WM_FRAME_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_COPYDATA, OnCopyData)
ON_COMMAND(ID_FRAME_CONTEXT_HELP, OnContextHelp)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_COMMAND(ID_DEVELOPER_PANEL, OnDeveloperPanel)
ON_UPDATE_COMMAND_UI(ID_DEVELOPER_PANEL, OnUpdateDeveloperPanel)
ON_MESSAGE(WM_INITMENU, OnInitMenu)
ON_COMMAND(ID_FRAME_IDLE_COMMAND, OnIdleCommand)
ON_UPDATE_COMMAND_UI(ID_FRAME_IDLE_COMMAND, OnUpdateIdleCommand)
ON_COMMAND(ID_SHOW_SYMBOL_LINES, OnShowSymbolLines)
ON_COMMAND(ID_ERROR_INDICATOR, OnErrorIndicator)
ON_UPDATE_COMMAND_UI(ID_ERROR_INDICATOR, OnUpdateErrorIndicator)
ON_UPDATE_COMMAND_UI(ID_SHOW_SYMBOL_LINES, OnUpdateShowSymbolLines)
ON_WM_TIMER()
ON_WM_SIZE()
ON_COMMAND_RANGE(1, CVQMenuManager::max_command_id, OnMenuCommand)
ON_UPDATE_COMMAND_UI_RANGE(1, CVQMenuManager::max_command_id, OnUpdateMenuCommand)
ON_COMMAND_RANGE(Operation_menu::first_command, Operation_menu::last_command, OnOperationCommand)
ON_COMMAND_RANGE(CMainFrame::first_sheet_bar_id, CMainFrame::last_sheet_bar_id, OnToggleSheet)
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
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_MESSAGE(WM_RENDERFORMAT, OnRenderFormat)
ON_MESSAGE(WM_RENDERALLFORMATS, OnRenderAllFormats)
ON_MESSAGE(WM_DESTROYCLIPBOARD, OnDestroyClipboard)
ON_MESSAGE(WM_COMMANDHELP, OnCommandHelp)
ON_COMMAND(ID_HELP, OnHelp)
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
    // The project's database: the computer and user its work is done in the name of, and its path. A
    // project of no database works on none.
    bool current_database(vq_string& first_login, vq_string& second_login,
                          vq_string& database_path) override {
        CRureVevApp* a = app();
        CRureVevDoc* doc = a ? a->GetFirstProjectDocument() : nullptr;
        if (!doc || !doc->get_current_db_syslogin_data(first_login, second_login))
            return false;
        database_path = doc->GetDBPath();
        return true;
    }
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

// The state bit of the kernel server that keeps the idle tick outstanding.
constexpr std::uint8_t kernel_server_busy = 0x4;

// The sheets' pages are refreshed for a project that closes.
constexpr int sheet_refresh_on_close = 0x10000;

// The bit of the interface mode that rebuilds the shared drawing objects on a colour change.
constexpr int ui_mode_rebuild_on_colour_change = 0x4;

// Help topics of non-client hit codes start here; only codes up to this one have a topic.
constexpr DWORD nonclient_topic_base = 0x40000;
constexpr LRESULT last_nonclient_topic_code = 21;
constexpr DWORD no_topic = static_cast<DWORD>(-1);

// The frame keeps itself on the MDI client it watches.
constexpr const char* watched_client_property = "vqMainFrame";

// The status-bar pane that shows the mouse position, as wide as the interface settings say.
int position_pane_width() {
    return User_interface_settings::instance().width_of_position_indicator_at_status_bar();
}

bool any_mouse_button_down() {
    return ::GetKeyState(VK_LBUTTON) < 0 || ::GetKeyState(VK_RBUTTON) < 0 || ::GetKeyState(VK_MBUTTON) < 0;
}

// The text a menu item of the frame's menus shows for the command, without its mnemonic and keys.
std::string menu_text_of(HMENU menu, UINT id) {
    if (!menu)
        return {};
    char text[256] = {};
    if (::GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND) > 0) {
        std::string label;
        for (const char* c = text; *c && *c != '\t'; ++c)
            if (*c != '&' || c[1] == '&')
                label += *c;
        return label;
    }
    return {};
}

// The program's own text controls, which keep an undo of their own.
bool is_text_control(HWND hwnd) {
    return is_edit_control(hwnd != nullptr ? CWnd::FromHandlePermanent(hwnd) : nullptr);
}

// The menu (or one of its popups, at any depth) that holds the first recent-file entry, and its position.
bool find_recent_file_entry(HMENU menu, HMENU& holder, UINT& position, int depth = 0) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        if (::GetMenuItemID(menu, i) == ID_FILE_MRU_FILE1) {
            holder = menu;
            position = static_cast<UINT>(i);
            return true;
        }
        if (HMENU sub = ::GetSubMenu(menu, i);
            sub != nullptr && depth < 8 && find_recent_file_entry(sub, holder, position, depth + 1))
            return true;
    }
    return false;
}

void update_recent_file_entries(CRecentFileList& list, HMENU menu) {
    HMENU holder = nullptr;
    UINT position = 0;
    if (!find_recent_file_entry(menu, holder, position))
        return;
    CMenuCmdUI ui;
    ui.m_pMenu = CMenu::FromHandle(holder);
    ui.m_nID = ID_FILE_MRU_FILE1;
    ui.m_nIndex = position;
    ui.m_nIndexMax = static_cast<UINT>(::GetMenuItemCount(holder));
    list.UpdateMenu(&ui);
}

bool is_edit_window(HWND hwnd) {
    char name[32] = {};
    if (hwnd != nullptr && ::GetClassNameA(hwnd, name, sizeof name) > 0 && ::strcasecmp(name, "Edit") == 0)
        return true;
    return dynamic_cast<CEdit*>(hwnd != nullptr ? CWnd::FromHandlePermanent(hwnd) : nullptr) != nullptr ||
           is_text_control(hwnd);
}

} // namespace

// ---- Construction
// -------------------------------------------------------------------------------------------

CMainFrame::CMainFrame() : m_restart(shell::start_program_again) {
    // The search field in the status bar tells the frame how much room its message needs.
    CISearchEdit::set_status_text_width([this](int width) { SetStatusTextWidth(width); });
}

CMainFrame::~CMainFrame() {
    CISearchEdit::set_status_text_width(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs) {
    if (!CVQMDIFrame::PreCreateWindow(cs))
        return FALSE;
    // With desktops the frame has no caption of its own: the desktop strip takes its place.
    if (g_DesktopManager.IsEnabled())
        cs.style &= ~static_cast<LONG>(WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    cs.style &= ~static_cast<LONG>(WS_CLIPSIBLINGS);
    cs.dwExStyle |= WS_EX_CONTEXTHELP;
    // On a first start (no placement kept yet) the window opens centred over four fifths of the screen,
    // never below 800x600 where the screen has room; a kept placement replaces this once the window is
    // made.
    if (!shell::detail::running_headless()) {
        const int screen_w = ::GetSystemMetrics(SM_CXSCREEN), screen_h = ::GetSystemMetrics(SM_CYSCREEN);
        if (screen_w >= 640 && screen_h >= 480) {
            cs.cx = std::min(screen_w, std::max(800, screen_w * 4 / 5));
            cs.cy = std::min(screen_h, std::max(600, screen_h * 4 / 5));
            cs.x = (screen_w - cs.cx) / 2;
            cs.y = (screen_h - cs.cy) / 2;
        }
    }
    // Other instances find this program's main window by its class.
    WNDCLASSA existing{};
    if (!::GetClassInfoA(AfxGetInstanceHandle(), shell::kMainWindowClass, &existing)) {
        WNDCLASSA base{};
        if (!::GetClassInfoA(AfxGetInstanceHandle(), cs.lpszClass, &base))
            return FALSE;
        base.lpszClassName = shell::kMainWindowClass;
        // The program's icon, where its resources hold one.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
        if (HICON icon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(IDR_MAINFRAME)))
            base.hIcon = icon;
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
    // The bar holds windows of its own (the process monitor, the desktop buttons): its panes are
    // painted around them, never over them.
    if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | CBRS_BOTTOM | CBRS_BORDER_TOP,
                               AFX_IDW_STATUS_BAR))
        return -1;
    if (!shell::reset_status_bar_panes(m_wndStatusBar, CProcessMonitor::instance().IsRunning(),
                                       position_pane_width()))
        return -1;
    // The monitor's pane comes and goes with the monitor; its window sits on the pane.
    CProcessMonitor::instance().attach_status_bar(&m_wndStatusBar, [this] {
        shell::reset_status_bar_panes(m_wndStatusBar, CProcessMonitor::instance().IsRunning(),
                                      position_pane_width());
        RecalcLayout();
        CProcessMonitor::instance().reposition();
    });
    DWORD style = m_wndToolBar.GetBarStyle() | CBRS_FLYBY | CBRS_FLOAT_MULTI | CBRS_SIZE_DYNAMIC;
    if (button_tooltips_enabled)
        style |= CBRS_TOOLTIPS;
    m_wndToolBar.SetBarStyle(style);
    m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
    EnableDocking(CBRS_ALIGN_ANY);
    DockControlBar(&m_wndToolBar);
    create_tooltips();
    if (m_hWndMDIClient) {
        ::SetClassLongPtrA(
            m_hWndMDIClient, GCL_STYLE,
            static_cast<LONG_PTR>(::GetClassLongPtrA(m_hWndMDIClient, GCL_STYLE) | CS_DBLCLKS));
        // The client is watched for a change of its active child.
        ::SetPropA(m_hWndMDIClient, watched_client_property, reinterpret_cast<HANDLE>(this));
        m_pfnClientProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrA(
            m_hWndMDIClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMainFrame::mdi_client_proc)));
    }
    m_positionIndicator.SetOutput([this](const vq_string& text) { SetPositionText(&text); });
    if (Graph_resources* resources = Graph_resources::get_instance())
        m_positionIndicator.SetGraphMan(resources->m_pGraphicsManager);
    RecalcLayout();
    g_DesktopManager.Refresh();
    Clipboard_renderer::instance().set_owner_window(m_hWnd);
    win32::publish_window(m_hWnd);
    return 0;
}

void CMainFrame::create_tooltips() {
    m_hToolTip =
        ::CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0,
                          0, 0, 0, m_hWnd, nullptr, nullptr, nullptr);
    if (!m_hToolTip)
        return;
    // The buttons' tips ask this frame for their text; without the setting the toolbar has none.
    if ((m_wndToolBar.GetBarStyle() & CBRS_TOOLTIPS) && m_wndToolBar.GetSafeHwnd())
        m_wndToolBar.SendMessage(TB_SETTOOLTIPS, reinterpret_cast<WPARAM>(m_hToolTip), 0);
}

LRESULT CALLBACK CMainFrame::mdi_client_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* frame = static_cast<CMainFrame*>(::GetPropA(hwnd, watched_client_property));
    if (!frame || !frame->m_pfnClientProc)
        return ::DefWindowProcA(hwnd, msg, wp, lp);
    WNDPROC original = frame->m_pfnClientProc;
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        ::RemovePropA(hwnd, watched_client_property);
        frame->m_pfnClientProc = nullptr;
        frame->m_hActiveChild = nullptr;
        return ::CallWindowProcA(original, hwnd, msg, wp, lp);
    }
    const LRESULT result = ::CallWindowProcA(original, hwnd, msg, wp, lp);
    switch (msg) {
    case WM_MDICREATE:
    case WM_MDIDESTROY:
    case WM_MDIACTIVATE:
    case WM_MDINEXT:
    case WM_PARENTNOTIFY:
        frame->active_child_changed();
        break;
    default:
        break;
    }
    return result;
}

void CMainFrame::active_child_changed() {
    if (!m_hWndMDIClient || !m_pfnClientProc)
        return;
    HWND now =
        reinterpret_cast<HWND>(::CallWindowProcA(m_pfnClientProc, m_hWndMDIClient, WM_MDIGETACTIVE, 0, 0));
    if (now == m_hActiveChild)
        return;
    HWND leaving = m_hActiveChild;
    m_hActiveChild = now;
    // The one leaving learns first, so that the arriving one is the last to claim the frame.
    for (HWND w : {leaving, now}) {
        if (!w || !::IsWindow(w))
            continue;
        auto* child = dynamic_cast<CRureVevChildFrame*>(CWnd::FromHandlePermanent(w));
        if (CRureVevView* view = child ? child->FindRureVevView() : nullptr)
            view->UpdateTopmostState();
    }
}

void CMainFrame::OnDestroy() {
    win32::unpublish_window(m_hWnd);
    if (m_nHelpMode == help_active)
        ::PostMessageA(m_hWnd, WM_EXITHELPMODE, 0, 0);
    g_DesktopManager.DestroyDesktops();
    CProcessMonitor::instance().attach_status_bar(nullptr, nullptr);
    m_positionIndicator.SetGraphMan(nullptr);
    if (Clipboard_renderer::instance().owner_window() == m_hWnd)
        Clipboard_renderer::instance().set_owner_window(nullptr);
    if (m_hToolTip && ::IsWindow(m_hToolTip))
        ::DestroyWindow(m_hToolTip);
    m_hToolTip = nullptr;
    ::KillTimer(m_hWnd, TIMER_DATABASE_A);
    ::KillTimer(m_hWnd, TIMER_DATABASE_B);
    ::KillTimer(m_hWnd, TIMER_IDLE_TICK);
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    CWinApp* a = AfxGetApp();
    // A window no one saw (a run without a display) has no placement a user chose: the next start on a
    // display keeps its own first size.
    if (a && !shell::detail::running_headless() && GetWindowPlacement(&wp)) {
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
    if ((pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST) || pMsg->message == WM_NCMOUSEMOVE)
        FilterToolTipMessage(pMsg);
    return CVQMDIFrame::PreTranslateMessage(pMsg);
}

BOOL CMainFrame::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    if (CRureVevChildFrame* child = GetActiveChildFrame())
        if (child->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CVQMDIFrame::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
    // A bar class that paints a background would paint it over the toolbar it holds.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_NOTIFY carries the notification's header
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header != nullptr && m_wndToolBar.GetSafeHwnd() != nullptr &&
        header->hwndFrom == m_wndToolBar.GetSafeHwnd())
        if (HWND holder = ::GetParent(header->hwndFrom)) {
            char name[128] = {};
            ::GetClassNameA(holder, name, sizeof name);
            if (std::strstr(name, "AfxControlBar") != nullptr)
                ::SetClassLongPtrA(holder, GCLP_HBRBACKGROUND, 0);
        }
    return CVQMDIFrame::OnNotify(wParam, lParam, pResult);
}

CVQPropertySheet* CMainFrame::CreateUserSheet(Multi_tab_ctrl_info* pInfo) {
    return pInfo != nullptr ? new CVQPropertySheet(*pInfo, TRUE, TRUE) : nullptr;
}

BOOL CMainFrame::DeleteUserBar(CControlBar* pBar, BOOL bFlag) {
    if (m_pDocument != nullptr)
        m_pDocument->RemoveBarLayoutRecord(pBar);
    return CVQMDIFrame::DeleteUserBar(pBar, bFlag);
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
    if (g_DesktopManager.IsEnabled()) {
        title += product;
        if (child) {
            const CString child_title = child->GetTitle();
            if (!child_title.IsEmpty())
                title += "[" + child_title.str() + "]";
        }
    } else {
        // A child in its normal size shows its own title; a maximised one lends it to the frame.
        const bool own_title_shown = bAddToTitle && child && !maximized && m_pDocument;
        const std::string child_title =
            child ? static_cast<CFrameWnd*>(child)->CFrameWnd::GetTitle().str() : std::string();
        if (!own_title_shown && !child_title.empty())
            title += child_title;
        // A window with no title of its own lends the project's instead, as the window list shows it.
        else if (!own_title_shown && child && m_pDocument && !m_pDocument->GetTitle().IsEmpty())
            title += m_pDocument->GetTitle().str() + " - ";
        // The window list of the desktop shows only the main window: its title names the project the
        // child shows in its own caption too.
        else if (own_title_shown && !m_pDocument->GetTitle().IsEmpty())
            title += m_pDocument->GetTitle().str() + " - ";
        title += product;
    }
    // The blank after the product title separates what follows it; at the end it is no part of the name.
    while (!title.empty() && title.back() == ' ')
        title.pop_back();
    AfxSetWindowText(m_hWnd, title.c_str());

    // With the desktops on, the project window shows no caption of its own (it says so itself):
    // giving it the project's title here would flip it back and forth on every idle round.
    // A further window of the project keeps its number after the title.
    if (CRureVevChildFrame* frame = GetActiveChildFrame();
        frame && m_pDocument && !g_DesktopManager.IsEnabled())
        AfxSetWindowText(frame->GetSafeHwnd(), AfxFrameDocumentTitle(frame, m_pDocument->GetTitle()));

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
        if (m_pDocument->ShortcutIsDefined(key, modifiers)) {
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
    m_nPaneWidth = shell::kStatusPaneWidth;
    m_progress.start(m_wndStatusBar, text, lower, upper, step);
}

void CMainFrame::StepProgress(int step, const vq_string& text) {
    m_progress.step(step, text);
}

void CMainFrame::EndProgress() {
    m_progress.end();
}

void CMainFrame::SetPositionText(const vq_string* text) {
    shell::set_position_text(m_wndStatusBar, position_pane_width(), text);
    // The pane may be narrower than the position: its hint shows it whole, and a click copies it.
    m_wndStatusBar.SetPaneHint(2, text != nullptr ? *text : vq_string());
}

void CMainFrame::SetPositionPaneText(const vq_string& text) {
    SetPositionText(&text);
}

// ---- Close and restart
// ------------------------------------------------------------------------------------------

bool CMainFrame::CloseApplication(int flags) {
    global_app_state.set_state(Global_app_state::closing, true);
    CWinApp* a = AfxGetApp();
    // A blank project made here is as much the user's work as one read from a file.
    CRureVevApp* program = app();
    const bool loaded = program != nullptr
                            ? shell::detail::project_in_kernel(*program)
                            : (qarta_archive::instance().m_nDocumentState & qarta_archive::doc_loaded) != 0;
    if (!(flags & close_without_query) && loaded && a && !a->SaveAllModified()) {
        global_app_state.set_state(Global_app_state::closing, false);
        return false;
    }
    // The background services end before the documents they may still read are closed.
    qarta_services.request_services_close();
    if (User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance())
        centre->wake_ui_thread(User_assistance::User_assistance_center::wake_animator);
    qarta_services.wait_for_services_shutdown();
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

BOOL CMainFrame::CanPasteRemoteItems(const COPYDATASTRUCT& data) {
    if (data.lpData == nullptr ||
        row_drag_block_kind(data.lpData, data.cbData) != Row_drag_block_header::kind_can_drop)
        return FALSE;
    return answer_row_drop_request(data.lpData, data.cbData,
                                   [](std::uint32_t t) { return shell::drop_target_window(t); }) != 0;
}

BOOL CMainFrame::PasteItemsFromOtherInstance(const COPYDATASTRUCT& data) {
    if (data.lpData == nullptr ||
        row_drag_block_kind(data.lpData, data.cbData) != Row_drag_block_header::kind_drop)
        return FALSE;
    HWND target = nullptr;
    const bool taken = answer_row_drop_request(
                           data.lpData, data.cbData,
                           [](std::uint32_t t) { return shell::drop_target_window(t); }, &target) != 0;
    // The window that took the drop comes to the front with its top window.
    if (taken)
        shell::bring_window_to_front(target != nullptr ? ::GetAncestor(target, GA_ROOT) : GetSafeHwnd());
    return taken ? TRUE : FALSE;
}

LRESULT CMainFrame::OnCopyData(WPARAM, LPARAM lParam) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    const std::uint8_t kind =
        data && data->lpData ? row_drag_block_kind(data->lpData, data->cbData) : std::uint8_t{0};
    // Dragged rows of another instance: asked about or dropped on a window of this one.
    if (kind == Row_drag_block_header::kind_can_drop)
        return CanPasteRemoteItems(*data);
    if (kind == Row_drag_block_header::kind_drop)
        return PasteItemsFromOtherInstance(*data);
    Frame_request_handler handler(*this);
    return shell::answer_instance_request(data, handler);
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
    // While the kernel server holds its busy state the tick stays outstanding: no further one is posted.
    if ((qarta_server.m_nState & kernel_server_busy) == 0)
        idle_tick_pending = false;
    return 0;
}

LRESULT CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam) {
    // The word names a project's icon by the number its notifier gave it; the animator's wake-up
    // carries nothing and names none.
    if (CSystemTrayNotifier* notifier = CSystemTrayNotifier::FromIconId(static_cast<UINT>(wParam)))
        notifier->OnTrayNotify(static_cast<UINT>(lParam));
    return 0;
}

// ---- Timers
// -----------------------------------------------------------------------------------------------------

void CMainFrame::SwitchEventTimer(bool on, UINT period_ms) {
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
    CRureVevDoc* doc = a ? a->GetFirstProjectDocument() : nullptr;
    if (!doc)
        return;
    if (nIDEvent == TIMER_IDLE_TICK && !idle_tick_pending) {
        idle_tick_pending = true;
        PostMessage(WM_FRAME_IDLE_TICK, 0, 0);
    }
    // The timed database work runs only while the project's thread has work waiting and no save
    // holds it back.
    if (nIDEvent == TIMER_DATABASE_PING) {
        if (Qvm_interpreter* vm = doc->GetBasicInterpreter())
            (void)vm->IsEvalStackEmpty();
        qThread* thread = doc->GetCallingThread();
        if (thread == nullptr || thread->m_nDeferredCommit == 0 ||
            (qarta_archive::instance().m_nSaveQueryMode & qarta_archive::save_query_busy) != 0)
            return;
    }
    Default();
}

void CMainFrame::OnIdleCommand() {}

void CMainFrame::OnUpdateIdleCommand(CCmdUI*) {}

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

void CMainFrame::OnShowSymbolLines() {
    // Any value but 0 counts as on.
    const int current = registry_int(developer_section, symbol_lines_entry, 0);
    write_registry_int(developer_section, symbol_lines_entry, current == 0 ? 1 : 0);
}

void CMainFrame::OnUpdateShowSymbolLines(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(registry_int(developer_section, symbol_lines_entry, 0) != 0 ? 1 : 0);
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
    informer->clear_error_indicator();
}

void CMainFrame::OnUpdateErrorIndicator(CCmdUI* pCmdUI) {
    const bool raised = informer->error_indicator() != 0;
    pCmdUI->Enable(raised ? TRUE : FALSE);
    pCmdUI->SetCheck(raised ? 1 : 0);
}

// ---- Context help
// -------------------------------------------------------------------------------------------------

void CMainFrame::OnHelp() {
    // F1 on a menu command being chosen is help on that command; anywhere else it is the context help
    // of the window with the focus.
    if (m_nIDTracking != 0 && m_nIDTracking != AFX_IDS_IDLEMESSAGE) {
        CVQMDIFrame::OnHelp();
        return;
    }
    if (CRureVevApp* a = app())
        a->ShowContextHelp(nullptr);
}

void CMainFrame::OnContextHelp() {
    if (m_nHelpMode == help_active)
        return;
    MSG pending;
    if (::PeekMessageA(&pending, m_hWnd, WM_EXITHELPMODE, WM_EXITHELPMODE, PM_REMOVE) || !IsWindowEnabled()) {
        m_nHelpMode = help_off;
        return;
    }
    // The command that started the mode finishes first: the mode begins on the next turn of the loop.
    if (m_nHelpMode == help_off) {
        m_nHelpMode = help_entering;
        PostMessage(WM_COMMAND, ID_FRAME_CONTEXT_HELP, 0);
        return;
    }
    m_nHelpMode = help_active;
    const HWND self = m_hWnd;
    ::SetCapture(self);
    ::SetCursor(::LoadCursorA(nullptr, IDC_HELP));
    DWORD topic = 0;
    POINT at{};
    LONG idle = 0;
    for (;;) {
        MSG msg;
        if (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            // The program is ending: the pump takes the quit message.
            if (msg.message == WM_QUIT)
                break;
            ::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
            const bool go_on = process_help_message(msg, topic, at);
            // A message of the loop may have closed the frame: nothing of it is touched then.
            if (!::IsWindow(self))
                return;
            if (!go_on || m_nHelpMode != help_active)
                break;
            idle = 0;
            continue;
        }
        CWinApp* a = AfxGetApp();
        if (!a || !a->OnIdle(idle++)) {
            idle = 0;
            ::WaitMessage();
        }
        if (!::IsWindow(self))
            return;
    }
    if (::GetCapture() == self)
        ::ReleaseCapture();
    m_nHelpMode = help_off;
    if (topic == no_topic) {
        SendMessage(WM_COMMAND, ID_FRAME_DEFAULT_HELP, 0);
    } else if (topic != 0) {
        if (CRureVevApp* a = app())
            a->ShowHelpTopic(static_cast<int>(topic), at, vq_string());
    }
    if (::IsWindow(self))
        ::PostMessageA(self, WM_KICKIDLE, 0, 0);
}

bool CMainFrame::help_topic_of(const MSG& msg, DWORD& topic, POINT& at) {
    if (msg.message != WM_LBUTTONDOWN && msg.message != WM_NCLBUTTONDOWN)
        return false;
    at = msg.pt;
    HWND target = ::WindowFromPoint(at);
    const LRESULT hit = target ? ::SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)) : HTNOWHERE;
    if (hit == HTCLIENT) {
        CString text;
        CRureVevApp* a = app();
        const int provided = a && target ? a->FindFocusedTextProvider(CWnd::FromHandle(target), text) : 0;
        topic = provided > 0 ? static_cast<DWORD>(provided) : no_topic;
    } else if (hit >= 0 && hit <= last_nonclient_topic_code) {
        topic = nonclient_topic_base + static_cast<DWORD>(hit);
    } else {
        topic = no_topic;
    }
    return true;
}

bool CMainFrame::process_help_message(MSG& msg, DWORD& topic, POINT& at) {
    const UINT m = msg.message;
    if (m == WM_EXITHELPMODE)
        return false;
    const bool mouse =
        (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST) || (m >= WM_NCMOUSEMOVE && m <= WM_NCMBUTTONDBLCLK);
    if (mouse) {
        if (m == WM_LBUTTONDOWN || m == WM_NCLBUTTONDOWN) {
            HWND target = ::WindowFromPoint(msg.pt);
            const LRESULT hit =
                target ? ::SendMessageA(target, WM_NCHITTEST, 0, MAKELPARAM(msg.pt.x, msg.pt.y)) : HTNOWHERE;
            // The menus stay usable: the press goes on to them without the help capture.
            if (target && (hit == HTMENU || hit == HTSYSMENU)) {
                const HWND self = m_hWnd;
                ::ReleaseCapture();
                ::SendMessageA(target, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit),
                               MAKELPARAM(msg.pt.x, msg.pt.y));
                if (::IsWindow(self))
                    ::SetCapture(self);
                return true;
            }
            return !help_topic_of(msg, topic, at);
        }
        // Other mouse messages only move the help pointer.
        return true;
    }
    if (m >= WM_KEYFIRST && m <= WM_KEYLAST) {
        if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
            topic = 0;
            return false;
        }
        if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP || m == WM_SYSCHAR) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        } else {
            PreTranslateMessage(&msg);
        }
        return true;
    }
    ::DispatchMessageA(&msg);
    return true;
}

// ---- Idle, colours, size and the clipboard
// ------------------------------------------------------------------------

LRESULT CMainFrame::OnEnterIdle(WPARAM, LPARAM) {
    // A menu or dialog loop runs: the tooltips follow the pointer as if it had moved.
    POINT at{};
    ::GetCursorPos(&at);
    MSG move{};
    move.hwnd = m_hWnd;
    move.message = WM_MOUSEMOVE;
    move.wParam = 0;
    move.lParam = MAKELPARAM(at.x, at.y);
    move.pt = at;
    FilterToolTipMessage(&move);
    if (CWinApp* a = AfxGetApp())
        a->OnIdle(0);
    return 0;
}

LRESULT CMainFrame::OnSysColorChange(WPARAM, LPARAM) {
    if ((GetUIMode() & ui_mode_rebuild_on_colour_change) == 0)
        return 0;
    Default();
    g_GDIObjects.RemoveGDIObjects();
    g_GDIObjects.Init();
    Invalidate();
    return 0;
}

void CMainFrame::OnSize(UINT nType, int cx, int cy) {
    CVQMDIFrame::OnSize(nType, cx, cy);
    if (AfxGetMainWnd())
        g_DesktopManager.Refresh();
    // The status bar was laid out again: the monitor follows its pane.
    CProcessMonitor::instance().reposition();
}

LRESULT CMainFrame::OnRenderFormat(WPARAM wParam, LPARAM) {
    Clipboard_renderer::render_clipboard_data(static_cast<UINT>(wParam));
    return 0;
}

LRESULT CMainFrame::OnRenderAllFormats(WPARAM, LPARAM) {
    // While the application closes the kernel's items are going away: nothing is rendered from them.
    if (!global_app_state.is_closing())
        Clipboard_renderer::render_all_clipboard_data();
    return 0;
}

LRESULT CMainFrame::OnDestroyClipboard(WPARAM, LPARAM) {
    Clipboard_renderer::destroy_clipboard();
    return 0;
}

CISearchEdit& CMainFrame::GetSearchEdit() {
    return CISearchEdit::instance();
}

void CMainFrame::SetStatusTextWidth(int width) {
    m_nPaneWidth = width < 1 ? shell::kStatusPaneWidth : width;
    g_DesktopManager.Refresh();
}

int CMainFrame::ResetPaneWidth() {
    m_nPaneWidth = shell::kStatusPaneWidth;
    return m_nPaneWidth;
}

// ---- Menus
// --------------------------------------------------------------------------------------------------------

HMENU CMainFrame::GetWindowMenuPopup(HMENU hMenuBar) {
    if (!m_pDocument || !hMenuBar)
        return nullptr;
    // A menu bar the project did not define (the program's own, shown until it does) lists the windows
    // in its own Window popup.
    if (HMENU popup = menu_manager.GetWindowMenuPopup(hMenuBar))
        return popup;
    return CVQMDIFrame::GetWindowMenuPopup(hMenuBar);
}

void CMainFrame::SetDocumentMenus() {
    // Until the project defines menus of its own, its template's menu stays.
    HMENU menu = menu_manager.GetDefaultMenu();
    if (!menu || ::GetMenuItemCount(menu) <= 0 || !m_hWndMDIClient)
        return;
    MDISetMenu(menu, GetWindowMenuPopup(menu));
    ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
    ::DrawMenuBar(m_hWnd);
}

void CMainFrame::ForgetDocument(const CDocument* doc) {
    if (doc != nullptr && static_cast<const CDocument*>(m_pDocument) == doc)
        SetActiveDocument(m_pDocument, false);
}

void CMainFrame::SetActiveDocument(CRureVevDoc* pDoc, bool bActivate) {
    if (pDoc && bActivate)
        err_exeption::SetErrDescrSource(&pDoc->GetWordDictionary());
    if (pDoc == m_pDocument) {
        if (!bActivate && m_pDocument) {
            UpdateDocumentSheets(m_pDocument);
            // With a single document the windows inside the client are hidden while the sheets go, so
            // that the client does not repaint through each of them.
            CWinApp* a = AfxGetApp();
            const bool single = a == nullptr || a->GetOpenDocumentCount() < 2;
            if (single)
                show_mdi_children(false, true);
            DeleteAllSheets();
            m_pDocument = nullptr;
            menu_manager.OnDocumentActivated(nullptr, false);
            g_DesktopManager.DestroyDesktops();
            if (single)
                show_mdi_children(true, true);
        }
    } else {
        g_DesktopManager.DestroyDesktops();
        if (bActivate) {
            UpdateDocumentSheets(m_pDocument);
            DeleteAllSheets();
            m_pDocument = pDoc;
            if (pDoc != nullptr && !CVQBar::IsBarsLoading()) {
                CVQBar::SetBarsLoading(true);
                pDoc->OnActivateInFrame();
                CVQBar::SetBarsLoading(false);
            }
            if (pDoc)
                pDoc->OnActivateDocument(true);
            Invalidate();
            RecalcLayout();
            SetDocumentMenus();
            g_DesktopManager.ResetDesktops();
        }
    }
    if (m_pDocument && !m_pDocument->IsDeveloperPanelEnabled() && m_pDeveloperPanel &&
        m_pDeveloperPanel->GetSafeHwnd())
        m_pDeveloperPanel->ShowWindow(SW_HIDE);
}

std::vector<HWND> CMainFrame::other_document_frames() const {
    std::vector<HWND> frames;
    if (m_pDocument == nullptr)
        return frames;
    CMDIChildWnd* active = MDIGetActive();
    const HWND keep = active != nullptr ? active->GetSafeHwnd() : nullptr;
    bool kept = false;
    for (POSITION pos = m_pDocument->GetFirstViewPosition(); pos != nullptr;) {
        CView* view = m_pDocument->GetNextView(pos);
        CFrameWnd* frame = view != nullptr ? view->GetParentFrame() : nullptr;
        const HWND w = frame != nullptr ? frame->GetSafeHwnd() : nullptr;
        kept = kept || (w != nullptr && w == keep);
        if (w != nullptr && w != keep && std::find(frames.begin(), frames.end(), w) == frames.end())
            frames.push_back(w);
    }
    // When no window of the document is the active one its first window stays: the document must not
    // lose its last view (and close itself) while it is being closed.
    if (!kept && !frames.empty())
        frames.erase(frames.begin());
    return frames;
}

void CMainFrame::ResetForProjectClose(unsigned explore_flags) {
    // Nothing of the closing project keeps or takes the focus.
    focus_activator.cancel_activation();
    CRureVevView::set_focus_target(focus_activator, nullptr);
    focus_activator.clear_selection(nullptr);
    focus_activator.set_focus(nullptr, nullptr, uiFocus_activator::focus_activate);
    focus_activator.postpone_activation();
    // Only the active child frame stays.
    if (!g_DesktopManager.IsEnabled())
        for (HWND w : other_document_frames())
            if (::IsWindow(w))
                ::DestroyWindow(w);
    g_DesktopManager.ClearHistory(explore_flags);
    g_DesktopManager.DestroyDesktops();
    for (CControlBar* bar : entity_sheets()) {
        static_cast<CEntityPropertySheet*>(bar)->RefreshPages(sheet_refresh_on_close);
        PanelHide(bar);
    }
    if (m_hWndMDIClient) {
        MDISetMenu(m_hMenuDefault, nullptr);
        ::SendMessageA(m_hWndMDIClient, WM_MDIREFRESHMENU, 0, 0);
        ::DrawMenuBar(m_hWnd);
    }
    if (CFrameWnd* child = GetActiveChildFrame(); child != nullptr && child->GetSafeHwnd() != nullptr)
        child->SetWindowText("");
}

void CMainFrame::PrepareForProjectOpen() {
    g_DesktopManager.ResetDesktops();
    // The sheets take their records again: the current document's, or an empty one that keeps the
    // sheet's id and key, so that the document finds its sheet again.
    for (CControlBar* bar : entity_sheets()) {
        auto* sheet = static_cast<CEntityPropertySheet*>(bar);
        Bar_layout_record record;
        record.id = sheet->GetItemId();
        record.key = static_cast<std::int32_t>(sheet->GetKey());
        if (m_pDocument != nullptr)
            for (const Bar_layout_record& kept : m_pDocument->GetBarLayoutRecords())
                if (kept.id == sheet->GetItemId()) {
                    record = kept;
                    break;
                }
        sheet->ApplyLayoutRecord(record, nullptr, 1);
        sheet->PutPages(0);
    }
    if (CRureVevView* view = get_active_prop_exp_view())
        if (CVQPropertyExplorer* explorer = view->GetExplorer())
            explorer->Rebuild(FALSE);
    // The scripts' document shows its menus (the menu bar is drawn again with them).
    if (qvm_document() != nullptr)
        SetDocumentMenus();
    OnUpdateFrameTitle(TRUE);
}

void CMainFrame::RefreshFrame() {
    Invalidate();
    RecalcLayout();
    if (m_pDocument)
        SetDocumentMenus();
}

void CMainFrame::FillWindowMenu() {
    if (g_DesktopManager.IsEnabled()) {
        g_DesktopManager.FillWindowMenu(m_desktopIds, [](const std::string& text, int index, int icon) {
            HICON icon_large = icon != 0 ? icon_manager.GetIconHandleById(icon, 32, 32, 0, nullptr) : nullptr;
            HICON icon_small = icon != 0 ? icon_manager.GetIconHandleById(icon, 16, 16, 0, nullptr) : nullptr;
            menu_manager.addWindow2WindowMenu(text.c_str(), index, icon_large, icon_small);
        });
        return;
    }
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

void CMainFrame::FillDesktopWindowMenu(HMENU popup) {
    // The entries of the last opening go, with the separator before them.
    bool removed = false;
    for (int pos = ::GetMenuItemCount(popup) - 1; pos >= 0; --pos) {
        const UINT id = ::GetMenuItemID(popup, pos);
        if (id >= CVQMenuManager::first_window_id && id <= CVQMenuManager::more_windows_id) {
            ::DeleteMenu(popup, static_cast<UINT>(pos), MF_BYPOSITION);
            removed = true;
        }
    }
    const int last = ::GetMenuItemCount(popup) - 1;
    if (removed && last >= 0 &&
        (::GetMenuState(popup, static_cast<UINT>(last), MF_BYPOSITION) & MF_SEPARATOR) != 0)
        ::DeleteMenu(popup, static_cast<UINT>(last), MF_BYPOSITION);
    bool first = true;
    g_DesktopManager.FillWindowMenu(m_desktopIds, [&](const std::string& text, int index, int) {
        if (std::exchange(first, false))
            ::AppendMenuA(popup, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuA(popup, MF_STRING, CVQMenuManager::first_window_id + static_cast<UINT>(index),
                      text.c_str());
    });
}

HWND CMainFrame::GetWindowMenuHandle(int index) const {
    return index >= 0 && index < max_window_entries ? m_windowMenuHandles[index] : nullptr;
}

void CMainFrame::OnWindowEntry(UINT nID) {
    const int index = static_cast<int>(nID - CVQMenuManager::first_window_id);
    if (g_DesktopManager.IsEnabled()) {
        // An entry beyond those listed when the menu opened switches to desktop 0.
        const long id = index >= 0 && static_cast<std::size_t>(index) < m_desktopIds.size()
                            ? m_desktopIds[static_cast<std::size_t>(index)]
                            : 0;
        g_DesktopManager.ActivateHistoryEntry(id, true);
        return;
    }
    HWND window = GetWindowMenuHandle(index);
    // An entry the MDI client listed itself (the Window menu was not filled here) is the client's to
    // carry out.
    if (window == nullptr) {
        Default();
        return;
    }
    // A window closed since the menu was filled is not brought back.
    if (::IsWindow(window) && ::GetParent(window) == m_hWndMDIClient) {
        ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED);
        // Brought to the top, the window is the one the user works in, as its check mark says.
        MDIActivate(CWnd::FromHandle(window));
    }
}

void CMainFrame::OnUpdateWindowEntry(CCmdUI* pCmdUI) {
    const int index = static_cast<int>(pCmdUI->m_nID - CVQMenuManager::first_window_id);
    if (g_DesktopManager.IsEnabled()) {
        const bool listed = index >= 0 && static_cast<std::size_t>(index) < m_desktopIds.size();
        pCmdUI->SetCheck(listed && g_DesktopManager.GetHistory() != nullptr &&
                                 static_cast<long>(g_DesktopManager.GetHistory()->GetCurrentEntryId()) ==
                                     m_desktopIds[index]
                             ? 1
                             : 0);
        return;
    }
    HWND window = GetWindowMenuHandle(index);
    // The MDI client checks the active child in the entries it listed itself.
    if (window == nullptr)
        return;
    const HWND top = m_hWndMDIClient ? ::GetWindow(m_hWndMDIClient, GW_CHILD) : nullptr;
    pCmdUI->SetCheck(window == top ? 1 : 0);
}

void CMainFrame::OnCloseOtherWindows() {
    if (!g_DesktopManager.IsEnabled())
        for (HWND w : other_document_frames())
            if (::IsWindow(w))
                ::DestroyWindow(w);
    g_DesktopManager.ClearHistory(0);
}

void CMainFrame::OnMenuCommand(UINT nID) {
    if (m_pDocument)
        m_pDocument->ExecuteMenuAction(nID);
}

void CMainFrame::OnUpdateMenuCommand(CCmdUI*) {}

LRESULT CMainFrame::OnInitMenu(WPARAM wParam, LPARAM) {
    HMENU menu = reinterpret_cast<HMENU>(wParam);
    Default();
    // The recent files are listed in the menu before it opens.
    if (CWinApp* a = AfxGetApp(); a != nullptr && a->m_pRecentFileList != nullptr && menu != nullptr)
        update_recent_file_entries(*a->m_pRecentFileList, menu);
    menu_manager.onInitMenu(menu, 1);
    return 0;
}

void CMainFrame::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu) {
    CVQMDIFrame::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!bSysMenu && pPopupMenu)
        menu_manager.onInitSubMenu(pPopupMenu->m_hMenu, 1);
    // With the desktops the window menu lists the opened items.
    if (!bSysMenu && pPopupMenu && g_DesktopManager.IsEnabled() &&
        ::GetMenuState(pPopupMenu->m_hMenu, ID_WINDOW_NEW, MF_BYCOMMAND) != static_cast<UINT>(-1))
        FillDesktopWindowMenu(pPopupMenu->m_hMenu);
    // Where the settings allow the explorer's item tree, the view menu offers its toggle.
    if (!bSysMenu && pPopupMenu && CVQPropertyExplorer::IsItemTreeAllowed() &&
        ::GetMenuState(pPopupMenu->m_hMenu, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) != static_cast<UINT>(-1) &&
        ::GetMenuState(pPopupMenu->m_hMenu, CVQPropertyExplorer::ID_TOGGLE_TREE, MF_BYCOMMAND) ==
            static_cast<UINT>(-1)) {
        ::AppendMenuA(pPopupMenu->m_hMenu, MF_STRING, CVQPropertyExplorer::ID_TOGGLE_TREE,
                      "&Albero degli elementi");
        CVQMDIFrame::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    }
    // The operations are those of the moment the menu opens.
    if (!bSysMenu && pPopupMenu && m_pDocument &&
        pPopupMenu->m_hMenu == find_operations_popup(::GetMenu(m_hWnd)))
        program_operation_menu().Fill(pPopupMenu->m_hMenu, m_pDocument, nullptr, nullptr);
}

void CMainFrame::OnOperationCommand(UINT nID) {
    program_operation_menu().Run(nID);
}

LRESULT CMainFrame::OnMenuSelect(WPARAM wParam, LPARAM lParam) {
    const UINT id = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    HMENU menu = reinterpret_cast<HMENU>(lParam);
    m_nMenuSelectId = id;
    CVQMDIFrame::OnMenuSelect(wParam, lParam);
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

INT_PTR CMainFrame::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    if (!m_bInMenuLoop)
        return CVQMDIFrame::OnToolHitTest(point, pTI);
    return shell::recent_file_tool_hit(m_hWnd, m_nMenuSelectId, pTI);
}

void CMainFrame::FilterToolTipMessage(MSG* pMsg) {
    if (!pMsg || !m_hToolTip)
        return;
    switch (pMsg->message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        break;
    default:
        return;
    }
    if (any_mouse_button_down())
        return;
    if (!m_bInMenuLoop) {
        if (m_nTrackedTool != 0) {
            TOOLINFOA old{};
            old.cbSize = sizeof old;
            old.hwnd = m_hWnd;
            old.uId = m_nTrackedTool;
            ::SendMessageA(m_hToolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&old));
            m_nTrackedTool = 0;
        }
        ::SendMessageA(m_hToolTip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(pMsg));
        return;
    }
    POINT at{};
    ::GetCursorPos(&at);
    TOOLINFOA info{};
    info.cbSize = sizeof info;
    const bool hit = OnToolHitTest(CPoint(at.x, at.y), &info) >= 0;
    const UINT tool = hit ? static_cast<UINT>(info.uId) : 0;
    if (tool != m_nTrackedTool && m_nTrackedTool != 0) {
        TOOLINFOA old{};
        old.cbSize = sizeof old;
        old.hwnd = m_hWnd;
        old.uId = m_nTrackedTool;
        ::SendMessageA(m_hToolTip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&old));
        ::SendMessageA(m_hToolTip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&old));
        m_nTrackedTool = 0;
    }
    if (!hit)
        return;
    if (tool != m_nTrackedTool) {
        info.uFlags |= TTF_TRACK | TTF_ABSOLUTE;
        ::SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info));
        m_nTrackedTool = tool;
    }
    ::SendMessageA(m_hToolTip, TTM_TRACKPOSITION, 0,
                   MAKELPARAM(at.x + shell::kMenuTipOffsetX, at.y + shell::kMenuTipOffsetY));
    ::SendMessageA(m_hToolTip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
}

BOOL CMainFrame::OnToolTipText(UINT, NMHDR* pNMHDR, LRESULT* pResult) {
    if (!pNMHDR || pNMHDR->code != static_cast<UINT>(TTN_NEEDTEXTA))
        return FALSE;
    auto& info = *reinterpret_cast<NMTTDISPINFOA*>(pNMHDR);
    if (pResult)
        *pResult = 0;
    if (m_bInMenuLoop) {
        ::SendMessageA(pNMHDR->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 200);
        CWinApp* a = AfxGetApp();
        const vq_string text =
            shell::recent_file_tooltip(a ? a->m_pRecentFileList : nullptr, m_nMenuSelectId);
        shell::set_tooltip_text(info, text);
        if (pResult)
            *pResult = 1;
        return TRUE;
    }
    const UINT id = static_cast<UINT>(pNMHDR->idFrom);
    if (id == 0) {
        info.szText[0] = '\0';
        return TRUE;
    }
    // The tip is the part of the command's prompt after its line feed; a command without a prompt
    // shows its menu text.
    std::string tip;
    char prompt[256] = {};
    if (AfxLoadString(id, prompt, sizeof prompt) > 0) {
        const char* feed = std::strchr(prompt, '\n');
        tip = feed ? feed + 1 : "";
    }
    if (tip.empty())
        tip = menu_text_of(::GetMenu(m_hWnd), id);
    if (tip.empty())
        tip = menu_text_of(m_hMenuDefault, id);
    shell::set_tooltip_text(info, vq_string(tip.c_str()));
    return TRUE;
}

// ---- Program-wide
// --------------------------------------------------------------------------------------------------

CMainFrame* get_main_frame() {
    return dynamic_cast<CMainFrame*>(AfxGetMainWnd());
}

CRureVevView* get_active_prop_exp_view() {
    CMainFrame* frame = get_main_frame();
    CRureVevChildFrame* child = frame != nullptr ? frame->GetActiveChildFrame() : nullptr;
    return child != nullptr ? child->FindRureVevView() : nullptr;
}

void show_mdi_children(bool show, bool include_dock_bars) {
    CWnd* main = AfxGetMainWnd();
    if (!main || !main->GetSafeHwnd())
        return;
    // The windows are listed before any is shown: showing one may move it in the order.
    std::vector<HWND> targets;
    for (HWND child = ::GetWindow(main->GetSafeHwnd(), GW_CHILD); child;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        CWnd* wnd = CWnd::FromHandlePermanent(child);
        if (dynamic_cast<CDockBar*>(wnd)) {
            if (include_dock_bars)
                targets.push_back(child);
            continue;
        }
        if (dynamic_cast<CControlBar*>(wnd))
            continue;
        for (HWND inner = ::GetWindow(child, GW_CHILD); inner; inner = ::GetWindow(inner, GW_HWNDNEXT))
            targets.push_back(inner);
    }
    for (HWND w : targets)
        if (::IsWindow(w))
            ::ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}
