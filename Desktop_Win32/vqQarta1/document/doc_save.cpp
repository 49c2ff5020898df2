// Saving projects and templates, the backups made before a save, the workspace side file, and closing.
#include "charts/Time_location_binding.h"
#include "controls/Save_file_dialog.h"
#include "desktop/User_informer_win32.h"
#include "document/CRureVevDoc.h"
#include "document/database_commands.h"
#include "document/doc_detail.h"
#include "document/pending_edits.h"
#include "document/uiFocus_activator.h"
#include "script_ide/Ascii_editor.h"
#include "script_ide/Document_debugger.h"
#include "script_ide/Script_module_window.h"
#include "script_ide/edit_workspace.h"

#include "document/CAppStartupSettings.h"
#include "document/Document_host.h"

#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "qvm_os/app_state.h"
#include "vqcore/asr_message_list.h"
#include "vqcore/informer.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "win32/save_files.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;
using vqdoc::detail::ends_with_no_case;
using vqdoc::detail::load_text;
using vqdoc::detail::Save_command_mark;
using vqdoc::detail::Wait_cursor;

vq_string document_name_for_save_as;

namespace vqdoc::detail {

namespace {

// Sets or clears the save mark; answers whether it was set before.
bool set_save_mark(bool on) {
    std::uint32_t& state = qarta_archive::instance().m_nDocumentState;
    const bool was = (state & qarta_archive::doc_saving) != 0;
    state = on ? (state | qarta_archive::doc_saving) : (state & ~qarta_archive::doc_saving);
    return was;
}

} // namespace

Save_command_mark::Save_command_mark() : m_bWasMarked(set_save_mark(true)) {}

Save_command_mark::~Save_command_mark() {
    set_save_mark(m_bWasMarked);
}

Save_command_mark::Writing::Writing() : m_bWasMarked(set_save_mark(false)) {}

Save_command_mark::Writing::~Writing() {
    set_save_mark(m_bWasMarked);
}

} // namespace vqdoc::detail

namespace {

// Document-state bit: the project is closing without saving; an option bit allows that.
constexpr std::uint32_t doc_closing_without_saving = 0x40;
constexpr std::uint32_t option_close_without_saving = 0x2;
// Kernel document flags.
constexpr std::uint32_t flag_write_workspace = 0x1000;
constexpr std::uint32_t flag_closed_without_saving = 0x8000000;
// What the main frame clears of its navigation when a project closes.
constexpr unsigned project_close_explore_flags = 0x10000;
// The kind of flush a closing project asks of the editors.
constexpr int edit_flush_on_close = 4;
// And the one File Save asks before the idle step writes.
constexpr int edit_flush_on_save = 2;
constexpr std::uint32_t flag_plain_document = 0x200000;

constexpr unsigned workspace_version = 1007;

HWND main_window() {
    CWnd* main = AfxGetMainWnd();
    return main != nullptr ? main->GetSafeHwnd() : nullptr;
}

// The filter of the project save dialogs.
std::string project_filter_for_saving(bool zipped) {
    CString filter;
    if (AfxLoadString(14, filter) && !filter.IsEmpty())
        return filter.str();
    return zipped
               ? load_text(IDS_FILTER_PROJECT_ZIPPED,
                           "Files Progetto (*.qvpzip)|*.qvpzip|Files Modello (*.qvt)|*.qvt||")
                     .str()
               : load_text(IDS_FILTER_PROJECT, "Files Progetto (*.qvp)|*.qvp|Files Modello (*.qvt)|*.qvt||")
                     .str();
}

std::string default_project_folder(CAppStartupSettings* settings) {
    return settings != nullptr ? settings->GetDefaultProjectPath().str() : std::string();
}

// A project made from a template has a name of its own once the planner gave one: later saves write
// to it without asking again.
void forget_template_origin() {
    qarta_archive::instance().m_nDocumentState &= ~qarta_archive::doc_from_template;
}

void write_recent_files(CRecentFileList* list, const std::string* add = nullptr) {
    if (list == nullptr)
        return;
    if (add != nullptr)
        list->Add(add->c_str());
    list->WriteList();
}

} // namespace

// ---- Helpers -------------------------------------------------------------------------------------------

std::string apply_project_extension_rule(const std::string& name, bool zipped) {
    if (ends_with_no_case(name, "qvr") || ends_with_no_case(name, zipped ? "qvpzip" : "qvp"))
        return name;
    if (ends_with_no_case(name, "zip"))
        return name.substr(0, name.size() - 3);
    return name + "zip";
}

bool copy_file_atomically(const std::string& from, const std::string& to) {
    return win32::save_files::copy_replacing(from, to) == 0;
}

void report_save_result(int code, CRureVevDoc* doc, const char* path, const char* previousPath) {
    if (doc == nullptr)
        return;
    switch (code) {
    case qarta_archive::result_loaded:
        // The main window's title names the project under its new name, and so do its windows.
        if (auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
            main != nullptr && main->GetSafeHwnd() != nullptr)
            main->OnUpdateFrameTitle(TRUE);
        doc->UpdateFrameCounts();
        return;
    case qarta_archive::result_locked: {
        const CString text =
            load_text(IDS_FILE_CANNOT_BE_SAVED, "Il file non puo'  essere salvato ") +
            CString(file_title_of_path(path).c_str()) +
            load_text(IDS_FILE_OPEN_IN_OTHER_PROCESS, "perche' e' gia' aperto da un altro processo.");
        informer->MessageBoxA(text, MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    default: {
        // Every failure is told, with the archive's reason.
        std::string text = "Save document failed!";
        if (!doc->GetLastErrorText().empty())
            text += "\n" + doc->GetLastErrorText();
        informer->MessageBoxA(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    }
    // The document goes on under the name it had.
    if (previousPath != nullptr && *previousPath != '\0' && doc->GetPathName() != previousPath)
        doc->SetPathName(previousPath, TRUE);
}

int CRureVevDoc::GetSaveMode() const {
    return m_nForcedSaveMode >= 0 ? m_nForcedSaveMode : CZadIvoruDoc::GetSaveMode();
}

int CRureVevDoc::WriteProject(const std::string& path, int mode) {
    struct Mode_scope {
        int& slot;
        int previous;
        Mode_scope(int& s, int m) : slot(s), previous(s) { slot = m; }
        ~Mode_scope() { slot = previous; }
    } scope(m_nForcedSaveMode, mode);
    Save_command_mark::Writing writing;
    // Through the document's own save, so that the workspace side file goes with the project.
    OnSaveDocument(path.c_str());
    return GetLastSaveResult();
}

void CRureVevDoc::ArmSaveTimer(const std::string& name, int mode, bool dueNow) {
    auto& timer = qarta_archive_auto_save_timer;
    timer.m_pDocument = this;
    timer.m_strName = name;
    timer.m_nMode = mode;
    timer.m_bPending = true;
    if (dueNow)
        timer.m_nDue = 0;
}

// ---- Saving through the framework ----------------------------------------------------------------------

BOOL CRureVevDoc::OnSaveDocument(LPCTSTR lpszPathName) {
    // The registered trees keep the state they are saved in, to go back to it later.
    for (CVQDocPort* port : GetDocPorts())
        if (auto* tree = dynamic_cast<CSuperDocPort*>(port))
            tree->StoreState();
    // The dates the open charts were scrolled to are kept with the project; a scroll alone writes none.
    charts::store_view_dates(this);
    qThread* thread = GetCallingThread();
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(1, 0, 0);
    // While the project is written, what the save touches runs no item programs; the thread's mode comes
    // back however the save ends.
    struct Run_mode_scope {
        qThread* thread;
        int previous;
        explicit Run_mode_scope(qThread* t) : thread(t), previous(t != nullptr ? t->m_nRunMode : 0) {
            if (thread != nullptr)
                thread->m_nRunMode = qThread::run_saving;
        }
        ~Run_mode_scope() {
            if (thread != nullptr)
                thread->m_nRunMode = previous;
        }
        Run_mode_scope(const Run_mode_scope&) = delete;
        Run_mode_scope& operator=(const Run_mode_scope&) = delete;
    } run_mode(thread);
    // A text editor's input not yet taken belongs in the file.
    Ascii_editor::commit_modified_editor();
    // The sheet bars' present state goes into the toolbars preset that is saved with the project.
    if (Document_host* host = Document_host::get())
        host->update_document_sheets(*this);
    BOOL saved = FALSE;
    {
        Wait_cursor wait(this);
        SetStatusText(load_text(IDS_SAVING_PROJECT_FILE, "Saving project file").str());
        Progress_scope progress("Salvataggio del progetto",
                                file_title_of_path(lpszPathName != nullptr ? lpszPathName : "").c_str());
        // The document stays modified unless the archive wrote it.
        saved = CZadIvoruDoc::OnSaveDocument(lpszPathName);
        if (saved && IsFlagSet(flag_write_workspace) && !(m_nSaveOptions & save_option_no_workspace))
            SaveWorkspace(GetWorkspacePath(vq_string(lpszPathName != nullptr ? lpszPathName : "")));
        SetStatusText(load_text(IDS_READY, "Pronto").str());
    }
    if (saved)
        m_nSavedTypeCount = static_cast<int>(qEngine_resources::instance().get_types().size());
    // A data database is where the project is kept: a file saved without it stays to be saved.
    if (saved && m_pDatabaseSession && !vqdoc::DatabaseAfterFileSave(*m_pDatabaseSession, GetDatabaseUi()))
        SetModifiedFlag(TRUE);
    return saved;
}

BOOL CRureVevDoc::DoSave(LPCTSTR lpszPathName, BOOL bReplace) {
    CString name = lpszPathName;
    // A plain document is never written over the foreign file it was opened from.
    if (IsFlagSet(flag_plain_document) && !name.IsEmpty() && name == GetPathName())
        name.Empty();
    if (name.IsEmpty()) {
        const CString initial = IsFlagSet(flag_plain_document) ? CString() : GetPathName();
        if (!prompt_project_file_name(initial, GetTitle(), name, bReplace != FALSE))
            return FALSE;
    }
    int code = 0;
    {
        Wait_cursor wait(this);
        code = WriteProject(name.str(), qarta_archive::save_normal);
    }
    // The archive writes beside the file and renames over it: a failed save has touched no file, so
    // nothing is removed here.
    if (code != qarta_archive::result_loaded) {
        std::string text = "Save document failed!";
        if (!GetLastErrorText().empty())
            text += "\n" + GetLastErrorText();
        ShowMessageBox(text, MB_OK);
        return FALSE;
    }
    if (bReplace) {
        SetPathName(name, TRUE);
        SetFlag(flag_plain_document, false);
        forget_template_origin();
    }
    return TRUE;
}

// ---- The document's save commands ---------------------------------------------------------------------

void CRureVevDoc::MakeSaveBackups() {
    const std::string path = GetPathName().str();
    if (!copy_file_atomically(path, path + "_bak"))
        ShowMessageBox("Can't make backup", MB_OK);
}

void CRureVevDoc::OnFileSave() {
    Save_command_mark mark;
    const bool zipped = vqdoc::detail::saving_zipped();
    CAppStartupSettings* settings = StartupSettings();
    std::string path = GetPathName().str();
    if (path.empty() || IsFlagSet(flag_plain_document)) {
        // A new file is offered the project filter of the present mode, whatever the program's own
        // filter text says.
        const std::string filter =
            zipped
                ? load_text(IDS_FILTER_PROJECT_ZIPPED,
                            "Files Progetto (*.qvpzip)|*.qvpzip|Files Modello (*.qvt)|*.qvt||")
                      .str()
                : load_text(IDS_FILTER_PROJECT, "Files Progetto (*.qvp)|*.qvp|Files Modello (*.qvt)|*.qvt||")
                      .str();
        Save_file_dialog dialog(
            "", filter.c_str(),
            vqdoc::detail::folder_and_name(default_project_folder(settings), "*.qvp").c_str(), "",
            main_window());
        if (dialog.run() != File_dialog::confirmed)
            return;
        path = dialog.get_file_name();
        SetPathName(path.c_str(), TRUE);
        SetFlag(flag_plain_document, false);
        forget_template_origin();
        path = GetPathName().str();
    } else if (settings != nullptr && settings->GetMakeBackup()) {
        MakeSaveBackups();
    }
    // What is typed in place and not yet taken belongs in the file the idle step writes.
    flush_all_edited_data(edit_flush_on_save);
    const int mode = (qarta_archive::instance().m_nStartupFlags & qarta_archive::startup_save_mode_1)
                         ? qarta_archive::save_mode_1
                         : qarta_archive::save_normal;
    if (!ends_with_no_case(path, "qvr")) {
        const std::string wanted = apply_project_extension_rule(path, zipped);
        if (wanted != path) {
            path = wanted;
            SetPathName(path.c_str(), FALSE);
        }
    }
    // File Save does not write here: it arms the archive's save timer due now, and the application's
    // next idle step writes the file (Save As and Save As Template write at once). The write so waits
    // for the command to end, with its edits committed and the sheets' state taken into the project.
    // The idle save writes only a changed project; a file that does not exist yet is always written.
    std::error_code ec;
    if (!fs::exists(path, ec))
        CDocument::SetModifiedFlag(TRUE);
    ArmSaveTimer(path, mode, true);
    qarta_archive& archive = qarta_archive::instance();
    if (archive.m_nStartupFlags & qarta_archive::startup_add_recent_once) {
        archive.m_nStartupFlags &= ~qarta_archive::startup_add_recent_once;
        write_recent_files(RecentFileList(), &path);
    }
}

void CRureVevDoc::OnFileSaveAs() {
    Save_command_mark mark;
    const bool zipped = vqdoc::detail::saving_zipped();
    std::string initial = GetPathName().str();
    if (initial.empty())
        initial = vqdoc::detail::folder_and_name(default_project_folder(StartupSettings()),
                                                 zipped ? "*.qvpzip" : "*.qvp");
    std::string extension;
    std::string filter;
    if (ends_with_no_case(initial, "qvr")) {
        extension = "qvr";
        filter = load_text(IDS_FILTER_ARCHIVE, "Files Archivio (*.qvr) |*.qvr||").str();
    } else {
        extension = zipped ? "qvpzip" : "qvp";
        initial = apply_project_extension_rule(initial, zipped);
        filter = project_filter_for_saving(zipped);
    }
    std::string name;
    if (!document_name_for_save_as.IsEmpty()) {
        name = document_name_for_save_as.str();
        document_name_for_save_as = vq_string();
    } else {
        Save_file_dialog dialog(extension.c_str(), filter.c_str(), initial.c_str(), "", main_window());
        if (dialog.run() != File_dialog::confirmed)
            return;
        name = dialog.get_file_name();
    }
    const std::string previous = GetPathName().str();
    const int code = WriteProject(name, qarta_archive::save_normal);
    if (code != qarta_archive::result_loaded) {
        // The document keeps its name: nothing was written under the new one.
        report_save_result(code, this, name.c_str(), previous.c_str());
        return;
    }
    SetPathName(name.c_str(), TRUE);
    SetFlag(flag_plain_document, false);
    forget_template_origin();
    ArmSaveTimer(GetPathName().str(), qarta_archive::save_copy, false);
    write_recent_files(RecentFileList());
}

void CRureVevDoc::OnFileSaveAsTemplate() {
    CAppStartupSettings* settings = StartupSettings();
    const std::string folder = settings != nullptr ? settings->GetDefaultTemplatePath().str() : std::string();
    Save_file_dialog dialog("qvt", load_text(IDS_FILTER_TEMPLATE, "Files Modello (*.qvt) |*.qvt||"),
                            vqdoc::detail::folder_and_name(folder, "*.qvt").c_str(), "", main_window());
    if (dialog.run() != File_dialog::confirmed)
        return;
    const std::string chosen = dialog.get_file_name().str();
    const std::string previous = GetPathName().str();
    const int code = WriteProject(chosen, qarta_archive::save_copy);
    if (code == qarta_archive::result_loaded)
        SetPathName(chosen.c_str(), TRUE);
    write_recent_files(RecentFileList());
    auto& timer = qarta_archive_auto_save_timer;
    timer.m_nDue = ::GetTickCount() + timer.m_nInterval;
    timer.m_nMode = qarta_archive::save_mode_2;
    timer.m_strName.clear();
    report_save_result(code, this, chosen.c_str(), previous.c_str());
}

void CRureVevDoc::OnUpdateFileSaveAsTemplate(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!qarta_archive::instance().IsDocTypeSet(qarta_archive::type_database_project));
}

// ---- Workspace side file -------------------------------------------------------------------------------

vq_string CRureVevDoc::GetWorkspacePath(const vq_string& projectPath) const {
    if (projectPath.IsEmpty())
        return vq_string();
    return vq_string(fs::path(projectPath.str()).replace_extension(".qvw").string());
}

namespace {

// More project windows than this in a workspace file are not of this program's making.
constexpr unsigned max_workspace_views = 64;

// The project view whose state the workspace keeps: the active view of the topmost window of the MDI
// client, when that is a project window of this document.
CView* workspace_view(CDocument& doc) {
    POSITION pos = doc.GetFirstViewPosition();
    CView* first = pos != nullptr ? doc.GetNextView(pos) : nullptr;
    CFrameWnd* frame = first != nullptr ? first->GetParentFrame() : nullptr;
    HWND client = frame != nullptr ? ::GetParent(frame->GetSafeHwnd()) : nullptr;
    HWND top = client != nullptr ? ::GetWindow(client, GW_CHILD) : nullptr;
    Document_host* host = Document_host::get();
    CView* view = host != nullptr ? host->project_view_of(CWnd::FromHandlePermanent(top)) : nullptr;
    return view != nullptr && view->GetDocument() == &doc ? view : nullptr;
}

} // namespace

void CRureVevDoc::SaveWorkspace(const vq_string& workspacePath) {
    const std::string target = workspacePath.str();
    if (target.empty())
        return;
    CFile file;
    if (!file.OpenBeside(target.c_str(), "saving"))
        return;
    const std::string temp = file.GetFilePath().str();
    try {
        CArchive ar(&file, CArchive::store, 4096);
        ar << workspace_version << 1u;
        if (CView* view = workspace_view(*this))
            view->Serialize(ar);
        if (std::shared_ptr<CEditWorkspace> edits = document_edit_workspace(this))
            edits->SaveWorkspace(ar, workspace_version);
        ar.Close();
        file.Close();
        win32::save_files::set_final_mode(temp, target);
        std::error_code ec;
        fs::rename(temp, target, ec);
        if (ec)
            fs::remove(temp, ec);
    } catch (...) {
        file.Abort();
        std::error_code ec;
        fs::remove(temp, ec);
    }
    win32::save_files::forget_beside(temp);
}

bool CRureVevDoc::LoadWorkspace(const vq_string& workspacePath) {
    CFile file;
    if (workspacePath.IsEmpty() || !file.Open(workspacePath.c_str(), CFile::modeRead))
        return false;
    CDocTemplate* tmpl = GetDocTemplate();
    try {
        CArchive ar(&file, CArchive::load, 4096);
        unsigned version = 0;
        unsigned views = 1;
        ar >> version;
        if (version >= 1000)
            ar >> views;
        m_nWorkspaceViews = static_cast<int>(views);
        // Further windows the project had, made hidden; their state follows.
        std::vector<CFrameWnd*> made;
        if (tmpl != nullptr && GetFirstViewPosition() != nullptr)
            for (unsigned i = 1; i < std::min(views, max_workspace_views); ++i)
                if (CFrameWnd* frame = tmpl->CreateNewFrame(this, nullptr)) {
                    frame->ShowWindow(SW_HIDE);
                    made.push_back(frame);
                }
        std::vector<CView*> all;
        for (POSITION pos = GetFirstViewPosition(); pos != nullptr;)
            all.push_back(GetNextView(pos));
        Document_host* host = Document_host::get();
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            CFrameWnd* frame = (*it)->GetParentFrame();
            // The frame shows itself once the set-up applies the deferred activations.
            if (host == nullptr || !host->defer_activation(frame, true))
                continue;
            if (tmpl != nullptr)
                tmpl->InitialUpdateFrame(frame, this, TRUE);
            (*it)->Serialize(ar);
        }
        ar.Close();
        file.Close();
        return true;
    } catch (...) {
        file.Abort();
        POSITION pos = GetFirstViewPosition();
        CView* first = pos != nullptr ? GetNextView(pos) : nullptr;
        if (first != nullptr && tmpl != nullptr)
            if (CFrameWnd* frame = first->GetParentFrame())
                tmpl->InitialUpdateFrame(frame, this, TRUE);
        return false;
    }
}

// ---- Closing -------------------------------------------------------------------------------------------

BOOL CRureVevDoc::CanCloseFrame(CFrameWnd* pFrame) {
    // The items' own changes count as the document's.
    UpdateModifiedFlag();
    qarta_archive& archive = qarta_archive::instance();
    if ((archive.m_nOptions & option_close_without_saving) &&
        (archive.m_nDocumentState & doc_closing_without_saving)) {
        SetModifiedFlag(FALSE);
        SetFlag(flag_closed_without_saving);
    }
    return CZadIvoruDoc::CanCloseFrame(pFrame);
}

BOOL CRureVevDoc::SaveModified() {
    // Each module window with changes asks first; a Cancel there keeps the project open.
    if (m_pScriptDebugger && !m_pScriptDebugger->module_windows().close_all())
        return FALSE;
    UpdateModifiedFlag();
    if (!IsModified())
        return TRUE;
    CString name = GetPathName().IsEmpty() ? GetTitle() : CString(file_title_of_path(GetPathName()).c_str());
    if (name.IsEmpty())
        name = "Untitled";
    const CString prompt = AfxFormatText(load_text(AFX_IDP_ASK_TO_SAVE, "Salvare le modifiche a %1?"), name);
    // Only a clear answer decides: no answer (an unattended run) keeps the project open and unsaved.
    switch (ShowMessageBox(prompt.str(), MB_YESNOCANCEL)) {
    case IDYES:
        return DoFileSave();
    case IDNO:
        return TRUE;
    default:
        return FALSE;
    }
}

void CRureVevDoc::OnCloseDocument() {
    qarta_archive& archive = qarta_archive::instance();
    const bool closing = global_app_state.is_closing();
    if (!closing && (archive.m_nStartupFlags & qarta_archive::startup_kernel_started) &&
        !(archive.m_nDocumentState & qarta_archive::doc_loaded))
        return;
    qThread* thread = GetCallingThread();
    Document_host* host = Document_host::get();
    // The main frame keeps one project window and no desktop of the project that goes.
    if (!closing)
        ResetMainFrame(project_close_explore_flags);
    m_goToQueue.clear();
    vqdoc::focus_activator.reset();
    m_explored.release();
    // What editors, grids and sheets hold unsaved goes into the items before they are unloaded.
    flush_all_edited_data(edit_flush_on_close);
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    RunOnCloseProgram();
    if (!closing)
        if (kernel::script::Value* dac = Qarta_vm_access().get_variable_ptr("gDAC"))
            *dac = kernel::script::Value::null();
    // Taken away before the framework may delete the document.
    std::optional<Wait_cursor> wait;
    wait.emplace(this);
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    // The background services must not go on reading the project's items: they end with the
    // application, or drop the work they hold for this project.
    if (closing) {
        qarta_services.request_services_close();
        qarta_services.wait_for_services_shutdown();
    } else {
        PostServicesReset();
        // The project's items go only once every service has dropped what it held of them. What a
        // service sends this thread meanwhile is answered, and one that never answers holds the close
        // only to the bound.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!qarta_services.wait_for_services_reset(std::chrono::milliseconds(10)) &&
               std::chrono::steady_clock::now() < until) {
            MSG sent{};
            ::PeekMessageA(&sent, nullptr, 0, 0, PM_NOREMOVE);
        }
    }
    Ascii_editor::register_modified_editor(nullptr);
    m_externalDocs.clear();
    // The next project read into this document brings its own identity, or none.
    if (host != nullptr)
        host->forget_document_identity(this);
    vqdoc::forget_database_binding(*this);
    // The project's database session ends with it; the next project logs in anew.
    if (m_pDatabaseSession) {
        m_pDatabaseSession->close();
        SetDatabaseState(false, false);
    }
    superlines::Superlines_archive::release(m_superLines);
    LoadAllSuperLineParts();
    // The kernel document lets the project's rights go with it.
    m_pDataAccessRights = nullptr;
    archive.m_nStartupFlags &= 0x00FFFFFFu;
    archive.m_nDocumentState &= ~doc_closing_without_saving;
    SetTitle("");
    if (closing) {
        wait.reset();
        // The framework destroys the frames and the document.
        CZadIvoruDoc::OnCloseDocument();
        return;
    }
    // The application goes on: the project is unloaded (the base tells the data service, drops the
    // item communicators and lets the archive detach the document, which marks it closed), the
    // document object stays.
    const BOOL autoDelete = m_bAutoDelete;
    m_bAutoDelete = FALSE;
    CZadIvoruDoc::OnCloseDocument();
    m_bAutoDelete = autoDelete;
    archive.m_nDocumentState =
        (archive.m_nDocumentState & ~qarta_archive::doc_loaded) | qarta_archive::doc_closed;
    m_strPathName.Empty();
    SetTitle("");
}

void CRureVevDoc::ResetMainFrame(unsigned flags) {
    if (Document_host* host = Document_host::get())
        host->reset_main_frame_for_project_close(flags);
}

int CRureVevDoc::PostServicesReset() {
    // The closing message reaches every reader of the assistance queue at once; the registry then
    // tells the services that read other queues.
    const int readers = Asr_message_list::post_and_wake(
        assistance_messages(), new Asr_message(asr::services_reset, asr::class_bits));
    qarta_services.request_services_reset();
    return readers;
}

void CRureVevDoc::RunOnCloseProgram() {
    const std::string program = GetOnCloseDocProgram();
    Qvm_interpreter* vm = GetBasicInterpreter();
    if (program.empty() || vm == nullptr)
        return;
    qThread* thread = GetCallingThread();
    const int runMode = thread != nullptr ? thread->m_nRunMode : qThread::run_normal;
    if (thread != nullptr)
        thread->m_nRunMode = qThread::run_saving;
    // A failing program must not keep the project from closing.
    try {
        kernel::script::Value result;
        vm->Evaluate(result, program, 0, 1);
    } catch (...) {
    }
    if (thread != nullptr)
        thread->m_nRunMode = runMode;
}

void CRureVevDoc::OnFileClose() {
    if (AfxGetMainWnd() != nullptr && main_window() != nullptr) {
        PostToMainWindow(WM_VQ_RESTART_APPLICATION);
        return;
    }
    // Without a main window there is nothing to restart: ask and close here.
    if (SaveModified())
        OnCloseDocument();
}

void CRureVevDoc::RequestApplicationRestart(BYTE flags) {
    PostToMainWindow((flags & 1) ? WM_VQ_RESTART_WITHOUT_QUERY : WM_VQ_RESTART_APPLICATION);
}

void CRureVevDoc::SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU) {
    // A project opened through a symbolic link goes by the file the link leads to, the one the archive
    // read and locked, so that the save in place writes that file.
    std::string name = lpszPathName != nullptr ? lpszPathName : "";
    if (const std::string opened = qarta_archive::instance().opened_file();
        !opened.empty() && name != opened && win32::save_files::link_target(name) == opened)
        name = opened;
    CZadIvoruDoc::SetPathName(name.c_str(), bAddToMRU);
    if (m_strPathChangeExpression.view().empty())
        return;
    // The script learns of the new name after the document holds it; a failing expression is told,
    // the name stays.
    kernel::script::Value result;
    if (!NoncontextEvaluate(result, m_strPathChangeExpression.str()))
        ReportError(GetLastErrorText());
}
