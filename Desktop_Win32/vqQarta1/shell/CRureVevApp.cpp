#include "shell/CRureVevApp.h"
#include "shell/CCallStackPage.h"
#include "shell/CWatchPage.h"
#include "shell/Entity_sheet_page_holder.h"
#include "shell/app_idle.h"
#include "shell/plugin_libraries.h"

#include "controls/CBasicButton.h"
#include "controls/CCalendarViewContainer.h"
#include "entity_grids/CFitDlgControl.h"

#include "assistance/Calendar_animator.h"
#include "assistance/User_assistance_center.h"
#include "assistance/User_assistant.h"
#include "charts/CEntityDrawingCtrl.h"
#include "charts/chart_registrations.h"
#include "column_editor/Column_editor.h"
#include "controls/CFontManager.h"
#include "controls/CVQEditBoxCtrl.h"
#include "controls/Debugger_source_ctrl.h"
#include "controls/pending_edits_hook.h"
#include "desktop/CReportGrid.h"
#include "desktop/Desk_os_win32.h"
#include "document/CRureVevDoc.h"
#include "document/Drag_object.h"
#include "document/assignment_operations.h"
#include "document/calendar_fields.h"
#include "document/context_operations.h"
#include "document/document_tools.h"
#include "document/focus_items.h"
#include "document/operation_menus.h"
#include "document/pending_edits.h"
#include "document/planning_operations.h"
#include "document/schedule.h"
#include "entity_grids/CFitEntityGrid.h"
#include "forms/CButtonCmbDlg.h"
#include "forms/CCloseQueue.h"
#include "forms/CDateCmbDlg.h"
#include "forms/CDynPropertyPage.h"
#include "forms/CGridToolForGridItem.h"
#include "forms/CInfoBarCtrl.h"
#include "forms/CPaletteCmbDlg.h"
#include "forms/CProcessMonitor.h"
#include "forms/CUserDialog.h"
#include "histograms/Histogram_xy_cell.h"
#include "histograms/resource_allocation.h"
#include "knobs_gantt_tools/Gantt_tools.h"
#include "print/CMFCPrintingDevice.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/CBreakpointsPage.h"
#include "script_ide/CEditViewer.h"
#include "script_ide/Script_outline.h"
#include "script_ide/Watch_frame.h"
#include "script_types/Script_types.h"
#include "sheet_grids/CSpreadsheetGrid.h"
#include "sheet_grids/Sheet_text_export_commands.h"
#include "sheet_grids/Spreadsheet_win_interface.h"
#include "sheet_view/Register_qarta_projectors.h"
#include "sheet_view/Row_number_animation.h"
#include "sheet_view/Spreadsheet_frame.h"
#include "sheet_view/Spreadsheet_xy_sheet_cell.h"
#include "shell/Application_document_host.h"
#include "shell/CDesktopManager.h"
#include "shell/CMainFrame.h"
#include "shell/CPageDesignDlg.h"
#include "shell/CRureVevChildFrame.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/Page_refresh.h"
#include "shell/Program_assistance_host.h"
#include "shell/about_box.h"
#include "shell/app_command_line.h"
#include "shell/app_resource.h"
#include "shell/app_startup.h"
#include "shell/application_script_members.h"
#include "shell/context_menu_operation.h"
#include "shell/explorer_script_members.h"
#include "shell/file_commands.h"
#include "shell/frame_sheet_operations.h"
#include "shell/instances.h"
#include "shell/kernel_bridges.h"
#include "shell/kick_idle.h"
#include "shell/locale_formats.h"
#include "shell/message_boxes.h"
#include "shell/printer_commander.h"
#include "shell/product_texts.h"
#include "shell/recent_files.h"
#include "vqgrid/CVQGrid.h"
#include "vqgrid/CVQTextObject.h"
#include "vqkernel/clipboard_renderer.h"
#include "vqkernel/dataset/data_set_worker.h"

#include "figura/CGraphicsManager.h"
#include "figura/CZadIvoruDoc.h"
#include "figura/gdi_objects.h"
#include "figura/menu_manager.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_olebase.h"
#include "mfc/afx_resource.h"
#include "qvm_os/app_state.h"
#include "qvm_os/profiler.h"
#include "qvm_os/qvm_tss.h"
#include "qvm_os/thread_heap.h"
#include "vqcore/activity_register.h"
#include "vqcore/informer.h"
#include "vqcore/qvm_plugin.h"
#include "vqcore/string_collate.h"
#include "vqcore/update_request.h"
#include "vqframe/CVQDialog.h"
#include "vqkernel/Data_service.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_machine.h"
#include "win32/input_injection.h"
#include "win32/pending_work.h"
#include "win32/win32_clipboard.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <vector>

int in_message_box = 0;
bool saving_in_idle = false;
POINT last_mouse_position{0, 0};

namespace {

constexpr const char* product_title = "Vorel 11.1 MR2";
constexpr const char* registry_key = "Mirelon";
constexpr const char* default_repository_file = "Vorel20.qvr";

qarta_archive& archive() {
    return qarta_archive::instance();
}

// Takes the file out of the recent-file list, named as given or as the list keeps it (a full path),
// and writes the list at once.
void forget_recent_file(CRecentFileList* list, const CString& name) {
    if (list == nullptr || name.IsEmpty())
        return;
    std::error_code ec;
    const auto wanted = std::filesystem::weakly_canonical(shell::detail::native_path_of(vq_string(name)), ec);
    bool removed = false;
    for (int i = list->GetSize() - 1; i >= 0; --i) {
        const CString& entry = (*list)[i];
        if (entry.IsEmpty())
            continue;
        std::error_code ignored;
        if (entry == name || std::filesystem::weakly_canonical(
                                 shell::detail::native_path_of(vq_string(entry)), ignored) == wanted) {
            list->Remove(i);
            removed = true;
        }
    }
    if (removed)
        list->WriteList();
}

// The properties entry of a grid's, a drawing's or the debugger's grid's menu: the property sheet of
// the desktop on screen, each by the frame's way in that its menu takes.
long current_desktop_sheet() {
    return static_cast<long>(g_DesktopManager.GetCurrentState().sheet_id);
}

} // namespace

// ---- Program-wide helpers ---------------------------------------------------------------------------------

CRureVevApp* GetRureVevApp() {
    return dynamic_cast<CRureVevApp*>(AfxGetApp());
}

bool is_project_or_template_path(const char* path) {
    if (!path)
        return false;
    std::string_view p(path);
    const std::size_t slash = p.find_last_of("\\/");
    const std::string_view name = slash == std::string_view::npos ? p : p.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos)
        return false;
    std::string ext(name.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".QVP" || ext == ".QVT";
}

CString project_file_filter(bool for_saving) {
    CString text;
    AfxLoadString(IDS_PROJECT_FILTER, text);
    if (!text.IsEmpty())
        return text;
    if (!for_saving) {
        AfxLoadString(IDS_PROJECT_FILTER_OPEN_OLD, text);
        return text;
    }
    const bool zipped = (archive().m_nStartupFlags & qarta_archive::startup_save_zipped) != 0;
    AfxLoadString(zipped ? IDS_PROJECT_FILTER_SAVE_ZIPPED : IDS_PROJECT_FILTER_SAVE, text);
    return text;
}

// ---- Construction -----------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CRureVevApp, CVQApp)

BEGIN_MESSAGE_MAP(CRureVevApp, CVQApp)
ON_COMMAND(ID_HISTORY_BACK, OnHistoryBack)
ON_UPDATE_COMMAND_UI(ID_HISTORY_BACK, OnUpdateHistoryBack)
ON_COMMAND(ID_HISTORY_FORWARD, OnHistoryForward)
ON_UPDATE_COMMAND_UI(ID_HISTORY_FORWARD, OnUpdateHistoryForward)
ON_COMMAND(ID_CONNECT_TO_SERVER, OnConnectToServer)
ON_COMMAND(ID_TOGGLE_PROCESS_MONITOR, ToggleProcessMonitor)
ON_UPDATE_COMMAND_UI(ID_TOGGLE_PROCESS_MONITOR, OnUpdateToggleProcessMonitor)
ON_COMMAND(ID_FILE_NEW, OnFileNewSheet)
ON_COMMAND(ID_FILE_OPEN, OnFileOpenSheet)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
ON_COMMAND(ID_START_ONLINE_SUPPORT, OnStartOnlineSupport)
ON_COMMAND(ID_HELP_CONTENTS, OnHelpContents)
ON_COMMAND(ID_DESIGN_PAGE, OnDesignPage)
ON_UPDATE_COMMAND_UI(ID_DESIGN_PAGE, OnUpdateDesignPage)
END_MESSAGE_MAP()

CRureVevApp::CRureVevApp()
    : CVQApp(product_title), m_pPrintingDevice(std::make_unique<CMFCPrintingDevice>()) {
    install_kernel_bridges();
    // The documents ask the application for its windows, bars and presets through this.
    install_document_host();
    // The debugger's watch sheets show the watched variables in spreadsheet pages.
    install_watch_pages();
    install_call_stack_page();
    // Its source shows in the multi-line text control.
    install_debugger_source_control();
    // The text editors' caret position goes to the status bar's position pane.
    CEditSyntaxViewer::position_pane = [](const std::string& text) {
        if (CMainFrame* frame = get_main_frame())
            frame->SetPositionPaneText(vq_string(text));
    };
    install_views_reloader();
    SetMultiDataServers(0, 1);
    m_nDataClipboardFormat = RegisterClipboardFormatA("Nalqarta Data");
    m_nRootItemClipboardFormat = RegisterClipboardFormatA("Nalqarta Root Item");
    // The installed fonts are listed once, when first looked at.
    m_pFontManager = std::make_unique<CFontManager>();
    CFontManager::SetProgramManager(m_pFontManager.get());
    shell::Help_service::Sources sources;
    sources.has_project_document = [this] { return GetFirstProjectDocument() != nullptr; };
    sources.project_help_file = [this] {
        const CRureVevDoc* doc = GetFirstProjectDocument();
        return doc ? doc->GetHelpFileName() : vq_string();
    };
    sources.menu_topic = [](UINT id) { return static_cast<int>(menu_manager.GetMenuCommandHelpTopicId(id)); };
    sources.current_document_help_file = [] {
        // The kernel's current document.
        const CRureVevDoc* doc = dynamic_cast<const CRureVevDoc*>(qvm_document());
        return doc ? doc->GetHelpFileName() : vq_string();
    };
    // A form control declares the topic its help expressions give; a control without one leaves it to the
    // window around it. A dialog's own topic ends the search, also when it has none.
    sources.window_topic = [](HWND hwnd) {
        shell::Help_service::Window_help_topic answer;
        CWnd* window = CWnd::FromHandlePermanent(hwnd);
        if (auto* dialog = dynamic_cast<CVQDialog*>(window)) {
            // Only a form's dialog computes a topic; the program's own dialogs have none.
            auto* form = dynamic_cast<CUserDialog*>(dialog);
            answer.decided = true;
            answer.topic = form != nullptr ? static_cast<int>(form->getHelpTopicId()) : 0;
            return answer;
        }
        if (auto* page = dynamic_cast<CDynPropertyPage*>(window)) {
            // A run-time page's topic comes from its definition's topic expression.
            answer.decided = true;
            answer.topic = static_cast<int>(page->getHelpTopicId());
            if (answer.topic != 0)
                answer.popup_file = vq_string(page->GetPopupTopicTextFile());
            return answer;
        }
        if (auto* control = dynamic_cast<CFitDlgControl*>(window)) {
            std::string popup_file;
            if (const long topic = control->GetHelpTopicId(popup_file); topic != 0) {
                answer.decided = true;
                answer.topic = static_cast<int>(topic);
                answer.popup_file = vq_string(popup_file);
            }
        }
        return answer;
    };
    m_help.set_sources(std::move(sources));
}

CRureVevApp::~CRureVevApp() {
    destroy_close_queue();
}

// ---- Accessors --------------------------------------------------------------------------------------------

void CRureVevApp::SetQuietMode(bool on) {
    if (!m_bQuietMode && on) {
        if (CWnd* main = m_pMainWnd; main && main->GetSafeHwnd())
            main->PostMessage(WM_COMMAND, ID_QUIET_MODE_NOTICE, 0);
    }
    m_bQuietMode = on;
}

std::vector<CRureVevDoc*> CRureVevApp::GetProjectDocuments() const {
    std::vector<CRureVevDoc*> projects;
    for (POSITION pos = GetFirstDocTemplatePosition(); pos != nullptr;)
        if (CDocTemplate* made_by = GetNextDocTemplate(pos))
            for (POSITION docPos = made_by->GetFirstDocPosition(); docPos != nullptr;)
                if (auto* doc = dynamic_cast<CRureVevDoc*>(made_by->GetNextDoc(docPos)))
                    projects.push_back(doc);
    return projects;
}

CRureVevDoc* CRureVevApp::GetFirstProjectDocument() const {
    const std::vector<CRureVevDoc*> projects = GetProjectDocuments();
    return projects.empty() ? nullptr : projects.front();
}

int CRureVevApp::FindFocusedTextProvider(CWnd* pWnd, CString& text) {
    HWND start = pWnd != nullptr ? pWnd->GetSafeHwnd() : ::GetFocus();
    for (HWND w = start; w != nullptr; w = ::GetParent(w)) {
        CWnd* window = CWnd::FromHandlePermanent(w);
        // A data-bound control is asked whether it gives the text, then for it.
        if (auto* control = dynamic_cast<CFitDlgControl*>(window)) {
            CString probe;
            if (control->ProvideFocusedText(probe) != 0)
                return control->ProvideFocusedText(text);
        }
        // The first dialog on the way answers, whatever its answer.
        if (auto* dialog = dynamic_cast<CVQDialog*>(window))
            return dialog->ProvideFocusedText(text);
    }
    return 0;
}

bool CRureVevApp::CheckKernelLayout() {
    return true;
}

CMFCPrintingDevice* CRureVevApp::GetPrintingDevice(LPCTSTR) {
    return m_pPrintingDevice.get();
}

HGLOBAL CRureVevApp::GetDevMode() {
    return m_hDevMode;
}

void CRureVevApp::StartOnlineSupport() {
    shell::start_online_support(GetProgramFolder());
}

void CRureVevApp::ProcessPendingCloses() {
    if (dynamic_cast<CMainFrame*>(m_pMainWnd)) {
        const std::vector<CRureVevDoc*> projects = GetProjectDocuments();
        for (CRureVevDoc* doc : projects)
            doc->ProcessGoToRequests();
    }
    close_queue_on_idle();
}

void CRureVevApp::LoadStdProfileSettings(UINT nMaxMRU) {
    shell::load_recent_file_list(*this, nMaxMRU);
}

void CRureVevApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    // The recent projects are the user's: files a command line works on unattended are not among them.
    if (m_bUnattended)
        return;
    CVQApp::AddToRecentFileList(lpszPathName);
}

int CRureVevApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) {
    // Unattended runs without a display have nobody to answer: the text goes to the error output and
    // the box answers as in quiet mode.
    if (!m_bQuietMode && shell::detail::running_headless()) {
        std::cerr << product_title << ": " << (lpszPrompt ? lpszPrompt : "") << std::endl;
        return 0;
    }
    if (m_bQuietMode)
        return 0;
    ++in_message_box;
    const int answer = shell::app_message_box(*this, lpszPrompt, nType, nIDPrompt, false);
    --in_message_box;
    return answer;
}

BOOL CRureVevApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CDocTemplate* pTemplate) {
    // Without a display nobody can choose a file: the prompt fails instead of waiting for ever.
    if (shell::detail::running_headless()) {
        std::cerr << product_title << ": a file name is needed, and there is nobody to ask for it"
                  << std::endl;
        return FALSE;
    }
    return CVQApp::DoPromptFileName(fileName, nIDSTitle, lFlags, bOpenFileDialog, pTemplate);
}

void CRureVevApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    m_help.WinHelp(dwData, nCmd);
}

void CRureVevApp::ShowHelpTopic(int topic, POINT at, const vq_string& popup_file) {
    m_help.ShowHelpTopic(topic, at, popup_file);
}

void CRureVevApp::ShowContextHelp(const HELPINFO* info) {
    if (info == nullptr) {
        m_help.ShowContextHelp(nullptr);
        return;
    }
    shell::Help_info help;
    help.hItemHandle = static_cast<HWND>(info->hItemHandle);
    help.MousePos = info->MousePos;
    m_help.ShowContextHelp(&help);
}

bool CRureVevApp::StartHelpViewer(const vq_string& file, int topic) {
    return m_help.StartHelpViewer(file, topic);
}

void CRureVevApp::CloseHelpViewer() {
    m_help.CloseHelpViewer();
}

// ---- Other running instances ------------------------------------------------------------------------------

bool CRureVevApp::SendDocumentToRunningInstance(const vq_string& path) {
    return shell::send_document_to_running_instance(GetDefaultRepositoryPath(), path, HasNoSwitches(),
                                                    m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
}

bool CRureVevApp::SendRequestToRunningInstance(const vq_string& first_login, const vq_string& second_login,
                                               const vq_string& database_path) {
    return shell::send_request_to_running_instance(first_login, second_login, database_path,
                                                   m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : nullptr);
}

bool CRureVevApp::StartProgramAgain() {
    return shell::start_program_again(m_runArguments);
}

// ---- Commands ---------------------------------------------------------------------------------------------

void CRureVevApp::OnHistoryBack() {
    run_history_command(GetAppClient(), history_back_data_id);
}
void CRureVevApp::OnUpdateHistoryBack(CCmdUI* pCmdUI) {
    pCmdUI->Enable(is_history_command_enabled(GetAppClient(), history_back_data_id));
}
void CRureVevApp::OnHistoryForward() {
    run_history_command(GetAppClient(), history_forward_data_id);
}
void CRureVevApp::OnUpdateHistoryForward(CCmdUI* pCmdUI) {
    pCmdUI->Enable(is_history_command_enabled(GetAppClient(), history_forward_data_id));
}
void CRureVevApp::OnConnectToServer() {}

void CRureVevApp::ToggleProcessMonitor() {
    CProcessMonitor& monitor = CProcessMonitor::instance();
    if (monitor.IsRunning())
        monitor.Stop();
    else
        monitor.Start();
}

void CRureVevApp::OnUpdateToggleProcessMonitor(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(CProcessMonitor::instance().IsRunning() ? 1 : 0);
}

void CRureVevApp::OnToggleGt() {
    WriteProfileInt("gt", "gt", GetProfileInt("gt", "gt", 0) != 0 ? 0 : 1);
}

void CRureVevApp::OnUpdateToggleGt(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(GetProfileInt("gt", "gt", 0) != 0 ? 1 : 0);
}

CFontManager* CRureVevApp::GetFontManager() {
    return m_pFontManager.get();
}

bool CRureVevApp::IsDataOnClipboard() const {
    // Registering a name again answers the id it already has.
    const UINT format =
        m_nDataClipboardFormat != 0 ? m_nDataClipboardFormat : RegisterClipboardFormatA("Nalqarta Data");
    if (format == 0)
        return false;
    if (IsClipboardFormatAvailable(format))
        return true;
    const Clipboard_renderer& clipboard = Clipboard_renderer::instance();
    return clipboard.is_promised(format) || !clipboard.rendered(format).empty();
}

CGraphicsManager* CRureVevApp::SetupGraphicTools() {
    if (!m_pGraphicToolSet) {
        m_pGraphicToolSet = std::make_unique<CGraphicsManager>();
        install_document_tools(m_pGraphicToolSet.get());
    }
    return m_pGraphicToolSet.get();
}

void CRureVevApp::OnFileNewSheet() {
    ShowStartSheet(1, 1);
}

void CRureVevApp::OnFileOpenSheet() {
    ShowStartSheet(8, 1); // the recent projects first
}

BOOL CRureVevApp::OnOpenRecentFile(UINT nID) {
    return shell::open_recent_file(*this, nID);
}

void CRureVevApp::OnAppAbout() {
    shell::show_about_box(about_box_open);
}

namespace {

// The project the frame shows, else the first one open.
CRureVevDoc* designed_project(const CRureVevApp& app) {
    if (auto* frame = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
        frame != nullptr && frame->GetProjectDocument())
        return frame->GetProjectDocument();
    return app.GetFirstProjectDocument();
}

} // namespace

void CRureVevApp::OnDesignPage() {
    if (CRureVevDoc* project = designed_project(*this)) {
        CPageDesignDlg dialog(*project, m_pMainWnd);
        dialog.DoModal();
    }
}

void CRureVevApp::OnUpdateDesignPage(CCmdUI* pCmdUI) {
    pCmdUI->Enable(designed_project(*this) != nullptr);
}

void CRureVevApp::OnHelpContents() {
    m_help.OnHelpContents(GetDefaultRepositoryPath());
}

// ---- Start-up ---------------------------------------------------------------------------------------------

BOOL CRureVevApp::FailStartup(Startup_failure why, const std::string& text, int exit_code) {
    m_nStartupFailure = why;
    m_strStartupFailure = text;
    m_nStartupExitCode = exit_code;
    if (!text.empty()) {
        Activity_register(8, 5) << "Start-up failed: " << text.c_str();
        if (m_bQuietMode || shell::detail::running_headless())
            std::cerr << product_title << ": " << text << std::endl;
        else
            informer->MessageBoxA(text.c_str(), 0);
    }
    return FALSE;
}

void CRureVevApp::ApplyWindowPlacement() {
    HKEY key = GetAppRegistryKey();
    if (!key)
        return;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof(wp);
    DWORD size = sizeof(wp);
    DWORD type = 0;
    // A value of any other size is not a placement this program wrote.
    if (RegQueryValueExA(key, "Application state", nullptr, &type, reinterpret_cast<LPBYTE>(&wp), &size) ==
            ERROR_SUCCESS &&
        size == sizeof(wp)) {
        // The main window never starts hidden or minimised, where it could not be found again; the
        // rectangle is fitted to the screen by SetWindowPlacement.
        if (wp.showCmd != SW_SHOWMAXIMIZED)
            wp.showCmd = SW_SHOWNORMAL;
        m_pMainWnd->SetWindowPlacement(&wp);
    }
    RegCloseKey(key);
}

bool CRureVevApp::StartKernel() {
    qarta_archive& arc = archive();
    arc.m_nStartupFlags |= qarta_archive::startup_kernel_started;
    if (!qvm_data_service)
        new Data_service(); // the kernel's data service for the whole run
    qThread* thread = Qarta_server::instance().allocate_qthread("", 2, 0);
    if (!thread)
        return FailStartup(Startup_failure::kernel_thread,
                           "The kernel thread of the program could not be made.");
    thread->m_nStateFlags = 0;
    if (Qarta_data_record* record = qarta_data.get())
        record->kernel_thread = thread;
    // The calling thread's heap record names its kernel thread too.
    thread_heap()->kernel_thread = thread;
    Qarta_server::instance().set_system_main_thread(thread);
    Qarta_server::set_current_calling_thread(thread);
    planning::register_planning_operations();
    planning::register_schedule_operations();
    planning::register_assignment_operations();
    planning::register_calendar_operations();
    histograms::register_allocation_operations();

    // The lessons' script types come before the repository's modules, which handle their events.
    register_assistance_script_types(*kernel::script::Script_namespace::default_namespace());
    User_assistance::User_assistance_center* centre = User_assistance::User_assistance_center::instance();
    if (!centre || !centre->ensure_assistant_thread() || !centre->ensure_animator_thread())
        return FailStartup(Startup_failure::assistance, " FAILED");

    vq_string folder = GetDefaultRepositoryPath();
    if (folder.IsEmpty())
        folder = GetProgramFolder();
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != '/' && folder[folder.GetLength() - 1] != '\\')
        folder += "/";
    const vq_string file = folder + default_repository_file;
    const int code =
        arc.open_repository(thread, shell::detail::native_path_of(file),
                            shell::detail::native_path_of(folder), qarta_archive::repository_default);
    if (code != qarta_archive::result_loaded) {
        string_builder text;
        text << "The default repository " << file << " could not be opened: " << arc.last_error().c_str();
        return FailStartup(Startup_failure::default_repository, std::string(text.str().c_str()));
    }
    return true;
}

std::optional<BOOL> CRureVevApp::AnswerCommandLineAlone(const App_command_line& cmd) {
    if (cmd.wants_help() || cmd.wants_version()) {
        const std::string text =
            cmd.wants_help() ? shell::detail::usage_text(m_pszExeName) : shell::detail::version_text();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        m_nStartupFailure = Startup_failure::quit_requested;
        return FALSE;
    }
    if (const std::string error = cmd.usage_error(); !error.empty())
        return FailStartup(Startup_failure::bad_switch, error, 2);
    return std::nullopt;
}

void CRureVevApp::InstallRunServices(const App_command_line& cmd) {
    // A script that runs away can be stopped: by a time limit in unattended runs, by Esc or
    // Ctrl+Break in the program's windows.
    kernel::script::set_script_time_limit(cmd.script_time_limit_ms());
    kernel::script::set_script_interrupt_poll([] { return win32::take_interrupt_key(); });
    m_bUnattended = cmd.m_bQuit || shell::detail::has_batch_work(cmd);
    unattended_run = m_bUnattended;
    nobody_to_ask = m_bUnattended && shell::detail::running_headless();
    shell::install_screen_informer();
    // The platform's libraries fetch URLs and run programs through the program's own services.
    Desk_os_win32::install();
    Drag_object::RegisterWindowClass();
    CCalendarViewContainer::RegisterWindowClasses();
    CBasicButton::RegisterWindowClasses();
    CInfoBarCtrl::RegisterWindowClass();

    std::setlocale(LC_COLLATE, "");
    CoInitialize(nullptr);
    // The printer commander registers itself as a plug-in, and so do the eight chart tools. Their
    // addresses are stored where the compiler must keep the store: the linker then takes their objects
    // into the program, however the sources are grouped into objects.
    {
        const void* volatile kept = &mfc_printer_commander_registration;
        for (const Qvm_plugin* chart_tool :
             {static_cast<const Qvm_plugin*>(&Timeloc_collection_tool_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Hi_hi_collection_tool_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Time_hi_collection_tool_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Loc_hi_collection_tool_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Timeloc_selector_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Hi_hi_selector_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Time_hi_selector_Creator_register_dynamic_helper_object),
              static_cast<const Qvm_plugin*>(&Loc_hi_selector_Creator_register_dynamic_helper_object)})
            kept = chart_tool;
        static_cast<void>(kept);
    }
    // The plug-in libraries register their creators as they load: when a chart page, a report or a
    // diagram first asks for one, not at start-up, which none of them needs.
    shell::defer_plugin_libraries(Qvm_service::program_folder());
    qvm_service.activate_plugins(0);
    // The kernel's projector modules learn which presenter shows the spreadsheet presentations.
    register_qarta_projectors();
}

void CRureVevApp::SetUpProgramFolders() {
    // The executable path and the environment configuration of its folder.
    if (m_strExePathForRun.IsEmpty())
        m_strExePathForRun = shell::detail::running_program_path();
    InitEnvironment(m_strExePathForRun);
    CVQApp::SetDefaultRepositoryPath(GetProgramFolder());
    m_help.set_program_folder(GetProgramFolder());
    // The installed repositories are the program's, shared by every user: what a user changes in them
    // is kept in the user's data folder and read over them.
    if (const vq_string user_data = shell::detail::default_user_data_folder(); !user_data.IsEmpty())
        qarta_archive::instance().set_repository_edits_folders(
            shell::detail::native_path_of(GetProgramFolder()),
            shell::detail::native_path_of(user_data) + "repositories");
}

bool CRureVevApp::HandToRunningInstance(const App_command_line& cmd) {
    if (m_bUnattended || !cmd.HasNoSwitches() || cmd.m_bNew || cmd.m_strFileName.IsEmpty() ||
        !is_project_or_template_path(cmd.m_strFileName))
        return false;
    std::error_code ec;
    const std::filesystem::path full =
        std::filesystem::absolute(shell::detail::native_path_of(vq_string(cmd.m_strFileName)), ec);
    return !ec && shell::send_document_to_running_instance(GetDefaultRepositoryPath(),
                                                           vq_string(full.string().c_str()), true, nullptr);
}

BOOL CRureVevApp::InstallFramework() {
    // The application's name is the product title, and so is the profile under the maker's key.
    std::free(const_cast<char*>(m_pszAppName));
    m_pszAppName = get_product_title();
    SetRegistryKey(registry_key);
    // What the installation puts under the application's key, on the first start of a user's store.
    CVQPropertyExplorer::InstallItemTreeSetting(*this);
    g_GDIObjects.Init();

    if (!AfxOleInit())
        return FailStartup(Startup_failure::ole, "OLE Itialization Error !");
    Enable3dControls();
    LoadStdProfileSettings(10);
    ResetApplicationTypeMarker();
    if (!CVQApp::InitInstance())
        return FailStartup(Startup_failure::framework, "The application framework could not be initialised.");
    install_sheet_grids();
    register_column_editor_window_class();
    Script_outline::register_script_members();
    // The script types first: the XY cells' members join the "GUI" type they declare.
    if (!script_types::install_script_types())
        return FailStartup(Startup_failure::framework, "The script object \"system\" could not be made.");
    install_spreadsheet_xy_cells();
    histograms::install_histogram_cells();
    install_gantt_tools();
    install_page_refresh();
    register_user_dialog_script_members();
    shell::install_frame_sheet_operations(kernel::script::Script_machine::current().ns().system());
    shell::install_application_script_members(kernel::script::Script_machine::current().ns().system());
    shell::install_explorer_script_members(kernel::script::Script_machine::current().ns().system());
    shell::install_context_menu_operation(kernel::script::Script_machine::current().ns().system());
    install_operation_menu_script_members(kernel::script::Script_machine::current().ns().system());
    Event_handler_set::InstallScriptOperations();
    CRureVevDoc::InstallStatisticsScriptOperations();
    InstallEditFlushers();
    // A sheet's tab control without a holder of its own builds its document's user pages.
    set_document_page_holder_maker([](CRureVevDoc& document) -> std::unique_ptr<Dynamic_page_holder> {
        return std::make_unique<Entity_sheet_page_holder>(&document);
    });
    AddDocumentTemplates();
    return TRUE;
}

void CRureVevApp::InstallEditFlushers() {
    set_edit_flusher(Edit_flush_stage::active_grid_edit, [](int) { CVQEdtTextObject::FlushActiveEdit(); });
    set_edit_flusher(Edit_flush_stage::grid_text_objects, [](int) { CVQTextObject::FlushEditedData(); });
    set_edit_flusher(Edit_flush_stage::spreadsheet_cell_edit, commit_active_editing_grid);
    set_edit_flusher(Edit_flush_stage::text_editor, [](int) { Ascii_editor::commit_modified_editor(); });
    set_edit_flusher(Edit_flush_stage::window_spreadsheet,
                     [](int flag) { window_spreadsheet_flush(flag != 0); });
    set_pending_edits_committer(&flush_all_edited_data);
    Ascii_editor::set_pending_edits_flusher(&flush_all_edited_data);
    CBaseGrid::SetPropertiesHandler([](CBaseGrid* grid) {
        CMainFrame* frame = get_main_frame();
        if (frame == nullptr)
            return;
        // The report editor shows the selected shapes' properties on the sheet the desktop names.
        if (dynamic_cast<CReportGrid*>(grid) != nullptr)
            frame->ShowSheetForEdit(current_desktop_sheet());
        else
            frame->ActivatePanelById(current_desktop_sheet());
    });
    CEntityDrawingCtrl::SetPropertiesHandler([](CEntityDrawingCtrl&) {
        if (CMainFrame* frame = get_main_frame())
            frame->ShowEntityPropertySheet(current_desktop_sheet(), TRUE);
    });
    CVQMenuManager::SetPopupContextFiller([](HMENU popup, long, long) {
        CMainFrame* frame = get_main_frame();
        CRureVevDoc* doc = frame != nullptr ? frame->GetProjectDocument() : nullptr;
        return doc != nullptr ? program_operation_menu().Fill(popup, doc, get_cursor_focus_item(doc), nullptr)
                              : 0;
    });
    // A command of the program's operation menus that a window runs as its menu action (a sheet's)
    // is carried out in that window's context: the manager hands the window the operation.
    CVQMenuManager::SetOperationCommandLookup([](unsigned id, User_operation_info& out) {
        const User_operation_info* operation = program_operation_menu().GetOperation(id);
        if (operation == nullptr)
            return false;
        out = *operation;
        return true;
    });
    CEntityDrawingCtrl::SetExplorerFocusHandler([](CWnd* window) {
        CFitClient* explorer = ask_frame_property_explorer(window);
        if (explorer == nullptr)
            return false;
        focus_data_object_item(explorer);
        return true;
    });
    Debugger_grid_menu::show_properties = [] {
        if (CMainFrame* frame = get_main_frame())
            frame->ShowDesktopBar(current_desktop_sheet());
    };
    Spreadsheet_frame::show_properties = [] {
        if (CMainFrame* frame = get_main_frame())
            frame->ShowDesktopBar(current_desktop_sheet());
    };
    CBreakpointsGrid::show_properties = [] {
        if (CMainFrame* frame = get_main_frame())
            frame->PanelShow(current_desktop_sheet());
    };
}

void CRureVevApp::AddDocumentTemplates() {
    AddDocTemplate(new CMultiDocTemplate(IDR_PROJECT_TYPE, RUNTIME_CLASS(CRureVevDoc),
                                         RUNTIME_CLASS(CRureVevChildFrame), RUNTIME_CLASS(CRureVevView)));
    // A template is a project being prepared, and a project made from one starts as its copy: both are
    // worked on with the project's menu.
    auto* templates = new CMultiDocTemplate(IDR_TEMPLATE_TYPE, RUNTIME_CLASS(CRureVevDoc),
                                            RUNTIME_CLASS(CRureVevChildFrame), RUNTIME_CLASS(CRureVevView));
    CMenu project_menu;
    if (project_menu.LoadMenu(IDR_PROJECT_TYPE))
        templates->m_hMenuShared = project_menu.Detach();
    AddDocTemplate(templates);
}

BOOL CRureVevApp::CreateMainWindow() {
    // The user's choices from the last session, before the toolbar is made with or without tips.
    button_tooltips_enabled = GetProfileInt("Settings", "ButtonToolTips", 1) != 0;
    text_reports_enabled = GetProfileInt("Settings", "TxtReports", 0) != 0;
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE)) {
        delete frame;
        return FailStartup(Startup_failure::main_frame, "The main window could not be created.");
    }
    m_pMainWnd = frame;

    if (!User_assistance::User_assistance_center::instance())
        m_pAssistanceCenter = std::make_unique<User_assistance::User_assistance_center>();
    if (auto* centre = User_assistance::User_assistance_center::instance())
        centre->set_main_window(frame->GetSafeHwnd());
    User_assistance::set_assistance_host(&Program_assistance_host::instance());
    // A sheet's row numbers, counted on the data-set worker, come back through the animator.
    install_row_number_animation();
    // Calendars that open animated slide in through the animator.
    User_assistance::install_calendar_animator();
    install_kick_idle_waker();
    attach_update_requests(frame->GetSafeHwnd());
    // A collection finished on the data-set worker is taken over in the next idle pass; the animator,
    // which watches the sheets' loading jobs, looks at them at once instead of at its next pass.
    data_set_worker.set_idle_kick([main = frame->GetSafeHwnd()] {
        PostMessageA(main, kick_idle_message, 0, 0);
        User_assistance::post_from_this_thread(new Asr_message(asr::animator_wake, 1), asr::animator);
    });
    // Sheets whose rows are still being collected, or that are still to be drawn afresh after a scroll,
    // keep the program from being ready.
    win32::set_pending_work_probe(
        [] { return Spreadsheet_frame::any_loading() || Spreadsheet_frame::any_settling(); });

    const int show = m_nCmdShow;
    if (show == SW_SHOWNORMAL)
        ApplyWindowPlacement();
    frame->ShowWindow(show == SW_SHOWNORMAL ? SW_SHOW : show);
    frame->UpdateWindow();
    frame->OnUpdateFrameTitle(FALSE);
    return TRUE;
}

BOOL CRureVevApp::ReadRunSettings(App_command_line& cmd) {
    CProcessMonitor::instance().Start();
    UnregisterShellFileTypes();
    shell::detail::set_system_warning_level(static_cast<int>(GetProfileInt("Settings", "WarningLevel", 1)));

    if (cmd.m_nShellCommand == CCommandLineInfo::FileNew)
        cmd.m_nShellCommand = CCommandLineInfo::FileNothing;
    if (!ApplyCommandLine(cmd))
        return FailStartup(Startup_failure::framework, "");

    InitErrorLog();
    PrepareUserConfiguration();
    ReadPathSettings();
    ReadWindowsMode();
    ReadCharset();
    ReadShowTopicId();
    m_help.set_show_topic_id(GetShowTopicId());
    m_help.ForgetHelpViewer();
    shell::detail::copy_folders_to_frame_app(*this);

    shell::detail::start_profiling_from_environment();
    shell::detail::apply_info_mask_from_environment();

    m_cmdLine = cmd;
    m_runArguments = cmd.arguments();
    set_locale_formats(cmd.m_bWriteSettings, GetUserConfigFolder());

    create_close_queue();
    CButtonCmbDlg::InstallButtonOpener();
    CDateCmbDlg::InstallCellOpener();
    CPaletteCmbDlg::InstallCellOpener();
    CGridToolForGridItem::InstallListCellOpener();
    if (!CheckKernelLayout())
        return FailStartup(Startup_failure::kernel_layout, "The kernel layout check failed.");
    if (CMainFrame* main = dynamic_cast<CMainFrame*>(m_pMainWnd))
        main->OnUpdateFrameTitle(FALSE);
    {
        CString edit;
        AfxLoadString(IDS_GRID_EDIT_MENU, edit);
        CVQGrid::SetMenuEditStr(edit);
    }
    return TRUE;
}

BOOL CRureVevApp::OpenCommandLineFiles(App_command_line& cmd) {
    const bool kernel = cmd.m_strFileName.IsEmpty() || is_project_or_template_path(cmd.m_strFileName);
    if (kernel && !StartKernel())
        return FALSE;

    if (!ProcessShellCommand(cmd)) {
        // The locked-file message said why already: a second message would only repeat it.
        if (m_bOpenFailureReported)
            return FailStartup(Startup_failure::shell_command, "");
        string_builder text;
        text << "The file \"" << static_cast<const char*>(cmd.m_strFileName) << "\" could not be opened";
        const std::string& why = archive().last_error();
        if (!why.empty())
            text << ": " << why.c_str();
        return FailStartup(Startup_failure::shell_command, std::string(text.str().c_str()));
    }

    // A project file the archive did not take is damaged: going on would work on an empty document.
    if (kernel && !cmd.m_strFileName.IsEmpty() && !(archive().m_nDocumentState & qarta_archive::doc_loaded)) {
        CloseAllDocuments(TRUE);
        // A file that is no project does not belong among the recent projects.
        forget_recent_file(m_pRecentFileList, cmd.m_strFileName);
        std::string text = "The file \"" + std::string(static_cast<const char*>(cmd.m_strFileName)) +
                           "\" could not be opened as a project";
        const std::string& why = archive().last_error();
        if (!why.empty())
            text += ": " + why;
        return FailStartup(Startup_failure::shell_command, text);
    }

    // The further files of the command line: this instance holds the first, each other one opens in an
    // instance of its own (or brings forward the one that shows it). An unattended run opens none.
    if (kernel && !cmd.m_bQuit)
        for (const vq_string& further : cmd.m_strMoreFiles)
            OpenDocumentFile(further.c_str());

    // Unattended switches work on a project: without one named, a new project is made for them. So
    // does "-new" alone, which another instance passes on when its user asked for a blank project.
    const bool blank_asked = cmd.m_bNew && cmd.m_strFileName.IsEmpty();
    if (!GetFirstProjectDocument() && (shell::detail::has_batch_work(cmd) || blank_asked) && kernel)
        shell::detail::create_new_project(*this);
    return TRUE;
}

BOOL CRureVevApp::InitInstance() {
    m_nStartupFailure = Startup_failure::none;
    m_strStartupFailure.clear();
    m_nStartupExitCode = 0;

    // The command line decides first: a request for the usage or the version, or a mistake in the
    // switches, ends the run before anything is started or shown.
    App_command_line cmd;
    ParseCommandLine(cmd);
    if (const std::optional<BOOL> answered = AnswerCommandLineAlone(cmd))
        return *answered;
    InstallRunServices(cmd);
    SetUpProgramFolders();

    // A project that another instance shows already is handed to it: that instance comes forward and
    // this one ends before it shows anything.
    if (HandToRunningInstance(cmd)) {
        m_nStartupFailure = Startup_failure::quit_requested;
        return FALSE;
    }

    // What runs killed before they finished left behind (unfinished saves, unpacked zipped projects)
    // goes now; what other running instances hold stays.
    qarta_archive::remove_files_of_ended_runs();

    if (!InstallFramework() || !CreateMainWindow() || !ReadRunSettings(cmd) || !OpenCommandLineFiles(cmd))
        return FALSE;
    if (!RunStartupActions(cmd)) {
        m_nStartupFailure = Startup_failure::quit_requested;
        return FALSE;
    }
    // A project made by the command line's switches is as much a document as one opened: no start sheet
    // then, or it would hide the project and take the keys meant for it.
    if (!(archive().m_nDocumentState & qarta_archive::doc_loaded) && !GetFirstProjectDocument())
        ShowStartSheet(0, 0);

    shell::detail::install_unhandled_exception_filter();
    return TRUE;
}

int CRureVevApp::Run() {
    if (!shell::detail::running_headless())
        return CVQApp::Run();
    for (int round = 0; round < 8; ++round) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
            if (!PumpMessage())
                return ExitInstance();
        OnIdle(round);
    }
    // Rows still being collected for a sheet are taken over by an idle pass once the worker is done
    // with them: the picture waits for them, a while at most, so that it shows the sheets filled.
    const DWORD waited_from = ::GetTickCount();
    while (Spreadsheet_frame::any_loading() && ::GetTickCount() - waited_from < 20000) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        for (int pass = 0; pass < 2; ++pass) {
            // The messages that came, then the idle pass, then what it posted and painted.
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE))
                if (!PumpMessage())
                    return ExitInstance();
            if (pass == 0)
                OnIdle(0);
        }
    }
    // The picture only when one is asked for.
    const std::string png = shell::detail::picture_path("vqQARTA1-main-window.png");
    CWnd* main = m_pMainWnd;
    if (!png.empty()) {
        if (main && win32::save_screen_png(png.c_str(), main->GetSafeHwnd()))
            std::printf("The main window is drawn in %s\n", png.c_str());
        else
            std::fprintf(stderr, "The main window could not be written to %s\n", png.c_str());
    }
    // The run ends by itself, not by a quit message: the last message pumped says nothing of how it went.
    m_msgCur = MSG{};
    return ExitInstance();
}

int CRureVevApp::ExitInstance() {
    // Documents still open are saved or dropped by now; what closing them would free goes with the
    // process.
    if (m_bProcessEndsWithRun)
        qarta_archive::instance().set_process_ending(true);
    // A start that ended early (a failure, or "q") still closes its documents and windows cleanly.
    if (m_pMainWnd && m_pMainWnd->GetSafeHwnd()) {
        CloseAllDocuments(TRUE);
        m_pMainWnd->DestroyWindow();
    }
    m_pMainWnd = nullptr;
    // Wake-ups must not go to a main window that is going away.
    attach_update_requests(nullptr);
    data_set_worker.stop();
    data_set_worker.set_idle_kick({});
    win32::set_pending_work_probe({});
    if (auto* centre = User_assistance::User_assistance_center::instance())
        centre->set_main_window(nullptr);
    destroy_close_queue();
    CProcessMonitor::instance().Stop();
    // The lesson's bubble is a window of this thread: it goes before the threads that show it.
    User_assistance::release_lesson_hint_frame();
    shell::release_screen_informer_windows();
    if (auto* centre = User_assistance::User_assistance_center::instance()) {
        centre->stop_threads();
        // A script an assistant thread ran just before the end still has its answer told.
        centre->tell_messages_left();
    }
    User_assistance::set_assistance_host(nullptr);
    // The run's kernel thread no longer serves this thread: its message boxes show directly again.
    if (Qarta_data_record* record = qarta_data.get())
        record->kernel_thread = nullptr;
    if (thread_heap()->kernel_thread == Qarta_server::instance().system_main_thread())
        thread_heap()->kernel_thread = nullptr;
    CoUninitialize();
    qvm_os_stop();
    const int framework = CVQApp::ExitInstance();
    // The settings of the run reach their file before the program ends.
    RegFlushKey(HKEY_CURRENT_USER);
    return m_nStartupExitCode != 0 ? m_nStartupExitCode : framework;
}
