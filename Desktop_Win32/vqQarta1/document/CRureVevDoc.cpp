#include "document/CRureVevDoc.h"
#include "controls/CColorManager.h"
#include "desktop/CSystemTrayNotifier.h"
#include "desktop/Desktops.h"
#include "document/build_commands.h"
#include "document/build_output.h"
#include "document/database_commands.h"
#include "document/document_data_part.h"
#include "document/grid_focus.h"
#include "document/script_commands.h"

#include "document/CAppStartupSettings.h"
#include "document/Document_host.h"
#include "document/document_tools.h"
#include "document/uiFocus_activator.h"
#include "mfc/afx_resource.h"
#include "script_ide/CDebuggerWnd.h"
#include "script_ide/Document_debugger.h"

#include "figura/CGraphicsManager.h"
#include "mfc/afx_app.h"
#include "vqcore/vq_memory.h"
#include "vqgrid/cursor_focus.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/ports/CVQDocPort.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"

#include <filesystem>
#include <unistd.h>

namespace {

// The document-type bit the command ID_DOCUMENT_TYPE_MARK shows.
constexpr std::uint32_t document_type_mark_bit = 0x100000;

// The toolbars' usage statistics travel with the project as a content of its archive.
constexpr std::int32_t toolbar_statistics_content_id = 14;

std::vector<std::uint8_t> write_toolbar_statistics(CVQSuperDoc* doc) {
    auto* project = dynamic_cast<CRureVevDoc*>(doc);
    if (project == nullptr)
        return {};
    vq_memory blob;
    project->SaveToolbarStatistics(blob);
    const auto* bytes = static_cast<const std::uint8_t*>(blob.GetData());
    return std::vector<std::uint8_t>(bytes, bytes + blob.GetSize());
}

bool read_toolbar_statistics(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    auto* project = dynamic_cast<CRureVevDoc*>(doc);
    if (project == nullptr || data.empty())
        return true;
    return project->LoadToolbarStatistics(vq_memory(data.data(), data.size()), &error);
}

void register_toolbar_statistics_content() {
    Content_descriptor d;
    d.id = toolbar_statistics_content_id;
    d.tag = "TBST";
    d.version = 2;
    d.write = write_toolbar_statistics;
    d.read = read_toolbar_statistics;
    Content_archive::register_content_once(d);
}

superlines::Superline_array* super_lines_of(CVQSuperDoc* doc) {
    auto* project = dynamic_cast<CRureVevDoc*>(doc);
    return project != nullptr ? &project->GetSuperLines() : nullptr;
}

void super_lines_read(CVQSuperDoc* doc) {
    if (auto* project = dynamic_cast<CRureVevDoc*>(doc))
        project->LoadAllSuperLineParts();
}

} // namespace

IMPLEMENT_DYNCREATE(CRureVevDoc, CZadIvoruDoc)

BEGIN_MESSAGE_MAP(CRureVevDoc, CZadIvoruDoc)
ON_COMMAND(ID_FILE_CLOSE, OnFileClose)
ON_COMMAND(ID_DOC_NOTHING, OnDoNothing)
ON_COMMAND(ID_EXPORT_TOOLBARS, OnExportToolbars)
ON_COMMAND(ID_FILE_SAVE_AS_TEMPLATE, OnFileSaveAsTemplate)
ON_UPDATE_COMMAND_UI(ID_FILE_SAVE_AS_TEMPLATE, OnUpdateFileSaveAsTemplate)
ON_COMMAND(ID_FILE_SAVE_AS_SECOND, OnFileSaveAs)
ON_COMMAND(ID_FILE_SAVE, OnFileSave)
ON_COMMAND(ID_DOC_OPTION_1, OnToggleOption1)
ON_UPDATE_COMMAND_UI(ID_DOC_OPTION_1, OnUpdateOption1)
ON_COMMAND(ID_DOC_OPTION_2, OnToggleOption2)
ON_UPDATE_COMMAND_UI(ID_DOC_OPTION_2, OnUpdateOption2)
ON_COMMAND(ID_SWITCH_DEBUG_MODE, OnSwitchDebugMode)
ON_UPDATE_COMMAND_UI(ID_SWITCH_DEBUG_MODE, OnUpdateSwitchDebugMode)
ON_COMMAND(ID_ADD_REPOSITORY, OnAddRepository)
ON_COMMAND(ID_REMOVE_REPOSITORY, OnRemoveRepository)
ON_COMMAND(ID_SAVE_AS_REPOSITORY, OnDoNothing)
ON_UPDATE_COMMAND_UI(ID_SAVE_AS_REPOSITORY, OnUpdateRepositoryDocumentCommand)
ON_COMMAND(ID_BIND_REPOSITORY, OnDoNothing)
ON_UPDATE_COMMAND_UI(ID_BIND_REPOSITORY, OnUpdateRepositoryDocumentCommand)
ON_COMMAND(ID_UPDATE_ALL_REPOSITORIES, UpdateAllRepositories)
ON_UPDATE_COMMAND_UI(ID_UPDATE_ALL_REPOSITORIES, OnUpdateEnabled)
ON_COMMAND(vqdoc::ID_BUILD_PROJECT, OnBuildProject)
ON_COMMAND(vqdoc::ID_BUILD_SETTING_0, OnToggleBuildSetting0)
ON_COMMAND(vqdoc::ID_BUILD_SETTING_1, OnToggleBuildSetting1)
ON_COMMAND(vqdoc::ID_BUILD_SETTING_3, OnToggleBuildSetting3)
ON_UPDATE_COMMAND_UI(vqdoc::ID_BUILD_SETTING_0, OnUpdateBuildSetting0)
ON_UPDATE_COMMAND_UI(vqdoc::ID_BUILD_SETTING_1, OnUpdateBuildSetting1)
ON_UPDATE_COMMAND_UI(vqdoc::ID_BUILD_SETTING_3, OnUpdateBuildSetting3)
ON_COMMAND(vqdoc::ID_FULL_BUILD_SWITCH, OnToggleFullBuild)
ON_UPDATE_COMMAND_UI(vqdoc::ID_FULL_BUILD_SWITCH, OnUpdateFullBuild)
ON_COMMAND(vqdoc::ID_SHOW_LINK_ERRORS, OnShowLinkErrors)
ON_UPDATE_COMMAND_UI(vqdoc::ID_SHOW_LINK_ERRORS, OnUpdateShowLinkErrors)
ON_COMMAND(vqdoc::ID_SHOW_SCAN_OUTPUT, OnShowScanOutput)
ON_UPDATE_COMMAND_UI(vqdoc::ID_SHOW_SCAN_OUTPUT, OnUpdateEnabledUnchecked)
ON_COMMAND(vqdoc::ID_SHOW_BUILD_OUTPUT, OnShowBuildOutput)
ON_COMMAND(vqdoc::ID_SHOW_SYSTEM_NOTIFICATIONS, OnShowSystemNotifications)
ON_COMMAND(vqdoc::ID_APPLY_PROJECT_CHANGES, OnApplyProjectChanges)
ON_COMMAND(vqdoc::ID_HIDE_ERROR_MESSAGES, OnToggleHideErrorMessages)
ON_UPDATE_COMMAND_UI(vqdoc::ID_HIDE_ERROR_MESSAGES, OnUpdateHideErrorMessages)
ON_UPDATE_COMMAND_UI(33119, OnUpdateEnabledUnchecked)
ON_UPDATE_COMMAND_UI(33121, OnUpdateDeveloperState4)
ON_COMMAND(33167, OnDoNothing)
ON_UPDATE_COMMAND_UI(33167, OnUpdateWithoutDeveloperState4)
ON_COMMAND(33168, OnDoNothing)
ON_COMMAND(vqdoc::ID_BASE_SWITCH, OnToggleBaseSwitch)
ON_UPDATE_COMMAND_UI(vqdoc::ID_BASE_SWITCH, OnUpdateBaseSwitch)
ON_COMMAND(vqdoc::ID_NEW_TOOLBAR, OnNewToolbar)
ON_COMMAND(33036, OnDoNothing)
ON_COMMAND(vqdoc::ID_APPLICATION_SETTINGS, OnApplicationSettings)
ON_COMMAND(vqdoc::ID_SHOW_DEBUGGER, OnShowDebugger)
ON_UPDATE_COMMAND_UI(vqdoc::ID_SHOW_DEBUGGER, OnUpdateShowDebugger)
ON_COMMAND(vqdoc::ID_FIND_IN_BASIC_FILES, OnFindInBasicFiles)
ON_COMMAND(vqdoc::ID_TOGGLE_EXCEPTION_DEBUGGING, OnToggleExceptionDebugging)
ON_UPDATE_COMMAND_UI(vqdoc::ID_TOGGLE_EXCEPTION_DEBUGGING, OnUpdateExceptionDebugging)
ON_COMMAND(vqdoc::ID_EDIT_SCRIPT_MODULE, OnEditScriptModule)
ON_COMMAND(vqdoc::ID_DB_CREATE_DATA_DATABASE, OnCreateDataDatabase)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_CREATE_DATA_DATABASE, OnUpdateCreateDatabase)
ON_COMMAND(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE, OnCreateDeveloperDatabase)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE, OnUpdateCreateDatabase)
ON_COMMAND(vqdoc::ID_DB_DISCONNECT, OnDisconnectFromDatabase)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_DISCONNECT, OnUpdateDisconnect)
ON_COMMAND(vqdoc::ID_DB_ONLINE, OnToggleOnline)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_ONLINE, OnUpdateToggleOnline)
ON_COMMAND(vqdoc::ID_DB_RELOGIN, OnRelogin)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_RELOGIN, OnUpdateRelogin)
ON_COMMAND(vqdoc::ID_DB_SETTINGS, OnDatabaseSettings)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_SETTINGS, OnUpdateDatabaseSettings)
ON_COMMAND(vqdoc::ID_DB_RELEASE_PROJECT, OnReleaseProject)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_RELEASE_PROJECT, OnUpdateEnabled)
ON_COMMAND(vqdoc::ID_DB_COMMIT, OnCommitSyncItems)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_COMMIT, OnUpdateCommit)
ON_COMMAND(vqdoc::ID_DB_GET_LATEST_VERSION, OnGetLatestVersion)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_GET_LATEST_VERSION, OnUpdateCommit)
ON_COMMAND(33124, OnDoNothing)
ON_COMMAND(vqdoc::ID_DB_ROLLBACK, OnRollbackSyncItems)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_ROLLBACK, OnUpdateRollback)
ON_COMMAND(vqdoc::ID_DB_COMMAND_33136, OnDoNothing)
ON_UPDATE_COMMAND_UI(vqdoc::ID_DB_COMMAND_33136, OnUpdateCommand33136)
ON_COMMAND(ID_EDIT_UNDO, OnEditUndo)
ON_UPDATE_COMMAND_UI(ID_EDIT_UNDO, OnUpdateLeaveAsIs)
ON_COMMAND(ID_EDIT_REDO, OnEditRedo)
ON_UPDATE_COMMAND_UI(ID_EDIT_REDO, OnUpdateLeaveAsIs)
ON_COMMAND(vqdoc::ID_SERVER_MODE, OnToggleServerMode)
ON_UPDATE_COMMAND_UI(vqdoc::ID_SERVER_MODE, OnUpdateServerMode)
ON_COMMAND(33123, OnDoNothing)
ON_COMMAND(33190, OnDoNothing)
ON_COMMAND(33191, OnDoNothing)
ON_COMMAND(33192, OnDoNothing)
ON_COMMAND(33203, OnDoNothing)
ON_COMMAND(33197, OnDoNothing)
ON_UPDATE_COMMAND_UI(33197, OnUpdateLeaveAsIs)
ON_COMMAND(ID_FILE_SAVE_AS, OnFileSaveAs)
ON_COMMAND_EX(ID_APP_ABOUT, OnAbout)
ON_COMMAND(ID_LOG_SETTINGS, OnDoNothing)
ON_UPDATE_COMMAND_UI(ID_DOCUMENT_TYPE_MARK, OnUpdateDocumentTypeMark)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdatePasteMenu)
ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE_LINK, OnUpdatePasteLinkMenu)
ON_COMMAND(ID_OLE_EDIT_CONVERT, OnEditConvert)
ON_UPDATE_COMMAND_UI(ID_OLE_EDIT_CONVERT, OnUpdateObjectVerbMenu)
ON_COMMAND(ID_OLE_EDIT_LINKS, OnEditLinks)
ON_UPDATE_COMMAND_UI(ID_OLE_EDIT_LINKS, OnUpdateEditLinksMenu)
ON_UPDATE_COMMAND_UI(ID_OLE_VERB_FIRST, OnUpdateObjectVerbMenu)
END_MESSAGE_MAP()

CRureVevDoc::CRureVevDoc() {
    install_grid_focus_hooks();
    m_pAppTypeLink = std::make_unique<Document_data_part>(*this);
    // The document's kernel thread: the calling thread's, or a new one that becomes the program's main
    // kernel thread.
    Qarta_server& server = Qarta_server::instance();
    if (Qarta_server::get_current_calling_thread() == nullptr) {
        m_pOwnThread = server.allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(m_pOwnThread);
    }
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (server.system_main_thread() == nullptr)
        server.set_system_main_thread(thread);
    thread->m_pDocument = this;
    // Every project archive carries the document's super-line definitions.
    superlines::Superlines_archive::register_content(super_lines_of, super_lines_read);
    register_toolbar_statistics_content();
    // ... and its database binding, when it has one.
    vqdoc::register_database_binding_content();
    // The user toolbars' layout is the current toolbars preset of the project, read back with it.
    if (Document_host* host = Document_host::get())
        m_toolbarLayout.set_source(
            [host]() -> Bar_layout_records& { return host->toolbar_layout_records(); });
    // The graphics manager works for the newest project; every new project sets the editing tools of
    // its views up again.
    if (Graph_resources* resources = Graph_resources::get_instance()) {
        if (resources->m_pGraphicsManager != nullptr)
            resources->m_pGraphicsManager->SetOwner(this);
        install_document_tools(resources->m_pGraphicsManager);
    }
    // An automation client may hold the document: the application stays while any document lives.
    AfxOleLockApp();
    m_pColorManager = std::make_unique<CColorManager>();
    m_strErrorReportHeader = error_report_header(vq_date::Now());
    m_debugReporter.set_output(error_log_name, m_strErrorReportHeader.c_str(), 1);
    m_debugReporter.set_document(this);
    m_fileReporter.set_output(error_log_name, nullptr, 1);
    if (Qvm_interpreter* vm = GetBasicInterpreter())
        m_pScriptDebugger = std::make_unique<Document_script_debugger>(this, vm->machine(), m_debugReporter);
    vqdoc::InstallModuleSourceOpener();
    // The project's type folders, empty until a project window lists the ones its repository keeps.
    if (Document_host* host = Document_host::get())
        m_pTypeFolders = host->make_type_folder_server(*this);
    // The application's hooks for projects: its toolbar presets, its hot keys.
    if (Document_host* host = Document_host::get())
        host->document_made(*this);
}

CRureVevDoc::~CRureVevDoc() {
    // The modeless user dialogs of the project go before anything they show.
    if (Document_host* host = Document_host::get())
        host->close_document_dialogs(*this);
    // The project's tray window, icon and messages go first: a click must not reach a closed project.
    CSystemTrayNotifier::ForgetDocument(static_cast<void*>(this));
    // Nor its grids' cursor focus.
    forget_cursor_focus_info(this);
    // A later project at the same address starts without this one's desktop.
    desktops::set_texts(this, {});
    // Errors shown from now on keep their own texts rather than read a dictionary that is gone.
    err_exeption::ResetErrDescrSource(&m_dictionary);
    // The debugger window goes while the document it shows is still whole.
    m_pScriptDebugger.reset();
    m_pTypeFolders.reset();
    m_goToQueue.clear();
    // A later document at the same address must not inherit this one's identity.
    if (Document_host* host = Document_host::get())
        host->forget_document_identity(this);
    // Nor may a script's request for the idle processing name a document that is gone.
    if (vqdoc::deferred_document_request.document == this)
        vqdoc::deferred_document_request = {};
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread != nullptr) {
        thread->m_nRunMode = qThread::run_saving;
        if (thread->m_pDocument == this)
            thread->m_pDocument = nullptr;
    }
    AfxOleUnlockApp();
    // The graphics manager must not go on naming a document that is gone.
    if (Graph_resources* resources = Graph_resources::get_instance();
        resources != nullptr && resources->m_pGraphicsManager != nullptr &&
        resources->m_pGraphicsManager->GetOwner() == this)
        resources->m_pGraphicsManager->SetOwner(nullptr);
    // The self-deleting view ports the document made and that no client ever took go with it; one a
    // client still shows goes with its last client.
    for (std::uint32_t handle : m_viewPorts) {
        auto* port = dynamic_cast<CVQDocPort*>(CFitFace::from_fit_handle(handle));
        if (port == nullptr)
            continue;
        if (port->get_clients().empty())
            delete port;
        else
            port->DetachDocument();
    }
    m_viewPorts.clear();
    // A port that outlives the document (a view's, a grid's) must not reach it.
    for (CVQDocPort* port : m_docPorts.get_ports())
        port->DetachDocument();
    // An application started without a project ends with its document.
    if (!(qarta_archive::instance().m_nStartupFlags & qarta_archive::startup_kernel_started))
        PostToMainWindow(WM_CLOSE);
    if (m_pOwnThread != nullptr) {
        Qarta_server& server = Qarta_server::instance();
        if (Qarta_server::get_current_calling_thread() == m_pOwnThread)
            Qarta_server::set_current_calling_thread(nullptr);
        if (server.system_main_thread() == m_pOwnThread)
            server.set_system_main_thread(nullptr);
        server.free_qthread(m_pOwnThread);
    } else if (thread != nullptr) {
        thread->m_nRunMode = qThread::run_normal;
    }
}

// ---- Application access ------------------------------------------------------------------------------

CAppStartupSettings* CRureVevDoc::StartupSettings() {
    return dynamic_cast<CAppStartupSettings*>(AfxGetApp());
}

CRecentFileList* CRureVevDoc::RecentFileList() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_pRecentFileList : nullptr;
}

void CRureVevDoc::PostToMainWindow(UINT message) {
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        main->PostMessage(message, 0, 0);
}

int CRureVevDoc::ShowMessageBox(const std::string& text, UINT nType) {
    return AfxMessageBox(text.c_str(), nType);
}

void CRureVevDoc::ReportError(const std::string& text) {
    CZadIvoruDoc::ReportError(text);
    m_fileReporter.report_text(text.c_str());
    // Kept for the build output and the system notifications.
    vqdoc::add_system_notification(User_informer_entry::error, text);
}

void CRureVevDoc::ReportBuildNotice(int kind, const std::string& text) {
    vqdoc::add_system_notification(kind, text);
}

CBasicDebugger* CRureVevDoc::GetDebugger() {
    return m_pScriptDebugger ? &m_pScriptDebugger->debugger() : nullptr;
}

void CRureVevDoc::WriteDebuggerOutput(const vq_string& text, int a, int b, int c, int d) {
    if (!m_pScriptDebugger)
        return;
    if (CDebuggerWnd* window = m_pScriptDebugger->manager().window(); window && window->is_window())
        window->TakeOutput(text, a, b, c, d);
}

vq_string& CRureVevDoc::LoadResourceString(vq_string& out, UINT id) {
    CString text;
    out = AfxLoadString(id, text) ? vq_string(static_cast<const char*>(text)) : vq_string();
    return out;
}

void CRureVevDoc::LoadAllSuperLineParts() {
    CSuperLineManager* manager = get_superline_manager();
    if (manager == nullptr)
        return;
    // A definition's first word is its id, its third and fourth the two scales of its figure.
    std::vector<FigPartDef> parts;
    parts.reserve(m_superLines.size());
    for (const superlines::Definition_record& d : m_superLines)
        parts.emplace_back(static_cast<std::int32_t>(d.value0), static_cast<std::int32_t>(d.value8),
                           static_cast<std::int32_t>(d.value12), d.parts.size(),
                           d.name.value_or(std::string()));
    manager->SetSuperLineParts(std::move(parts));
    manager->LoadAllSuperLineParts();
}

CFitServer* CRureVevDoc::GetDataServerPart() const noexcept {
    return m_pAppTypeLink.get();
}

int CRureVevDoc::CallDataServer(long code, long id, void* arg, void** out, long stamp) {
    return m_pAppTypeLink->CallServer(code, id, arg, out, stamp, 0, 0);
}

// ---- Small commands ----------------------------------------------------------------------------------

BOOL CRureVevDoc::OnAbout(UINT) {
    if (CWinApp* app = AfxGetApp()) {
        app->BeginWaitCursor();
        app->EndWaitCursor();
    }
    // Not taken: the command goes on to the application, whose about box would otherwise never open
    // while a project is open.
    return FALSE;
}

void CRureVevDoc::OnUpdateDocumentTypeMark(CCmdUI* pCmdUI) {
    const bool on = qarta_archive::instance().IsDocTypeSet(document_type_mark_bit);
    pCmdUI->Enable(on ? TRUE : FALSE);
    pCmdUI->SetCheck(on ? 1 : 0);
}

void CRureVevDoc::OnToggleOption1() {
    m_bOption1 = !m_bOption1;
}

void CRureVevDoc::OnUpdateOption1(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bOption1 ? 1 : 0);
}

void CRureVevDoc::OnToggleOption2() {
    m_bOption2 = !m_bOption2;
}

void CRureVevDoc::OnUpdateOption2(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bOption2 ? 1 : 0);
}

CString CRureVevDoc::GetConstraintDebugFileName(LPCTSTR lpszName) const {
    CString name = lpszName != nullptr && *lpszName != '\0' ? CString(lpszName) : GetTitle();
    const int point = name.Find('.');
    if (point >= 0)
        name = name.Left(point);
    return name + "_ConstraintDbg.bas";
}

bool CRureVevDoc::GetDictionaryText(long id, vq_string& text) const {
    std::string word;
    if (!m_dictionary.GetErrDescription(id, word))
        return false;
    text = word.c_str();
    return true;
}
