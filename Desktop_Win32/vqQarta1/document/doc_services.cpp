// The document's services behind its commands: idle work, the deferred go-to, shortcuts, late idle,
// undo and the transaction commands, repositories, check-out and member pages.
#include "controls/Open_file_dialog.h"
#include "desktop/CSSAskDialog.h"
#include "desktop/CSelectRepositoryDialog.h"
#include "desktop/User_informer_win32.h"
#include "document/CDPSensorManager.h"
#include "document/CRureVevDoc.h"
#include "document/check_out.h"
#include "document/database_commands.h"
#include "document/doc_detail.h"
#include "document/goto_item.h"
#include "document/repositories.h"
#include "document/schedule.h"
#include "document/uiFocus_activator.h"

#include "document/Document_host.h"
#include "document/pending_edits.h"

#include "desktop/Desktops.h"
#include "desktop/status_bar.h"

#include "figura/CEntityDocItem.h"
#include "figura/CGraphicsManager.h"
#include "figura/CursorItem.h"
#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_frame.h"
#include "vqcore/vq_memory.h"
#include "vqframe/CFitDlgTabCtrl.h"
#include "vqkernel/dataset/spreadsheet.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Commit kinds of the pending-edit flush.
constexpr int flush_before_shortcut = 9;
constexpr int flush_editor_input = 1;
// Document-type bit: the project uses a database (repository commands are then the database's).
constexpr std::uint32_t type_uses_database = 0x10;

qItem* item_of(h_target* target) {
    if (auto* item = dynamic_cast<qItem*>(target))
        return item;
    if (auto* docItem = dynamic_cast<Doc_item*>(target))
        return docItem->GetQItem();
    return nullptr;
}

CFrameWnd* main_frame_window() {
    auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    return frame != nullptr && frame->GetSafeHwnd() != nullptr ? frame : nullptr;
}

} // namespace

// ---- Idle work --------------------------------------------------------------------------------------

void CRureVevDoc::OnIdle() {
    // A project that asks for it is scheduled again after every change, before the sheets and charts
    // show the change.
    planning::schedule_project_when_due(GetProjectItem());
    vqdoc::Document_idle_hooks hooks;
    // The kernel document's idle turn ends with its late-idle work.
    hooks.base_idle = [this] {
        CZadIvoruDoc::OnIdle();
        OnLateIdle();
    };
    // The shape managers of the charts take their turn through the process's graphics manager.
    hooks.graphics_idle = [] {
        if (Graph_resources* resources = Graph_resources::get_instance();
            resources != nullptr && resources->m_pGraphicsManager != nullptr)
            resources->m_pGraphicsManager->OnIdle();
    };
    hooks.event_handlers_idle = [this] {
        m_eventHandlers.Dispatch();
        m_operationStatistics.OnIdle();
    };
    hooks.deferred.forms_request = [this] {
        if (vqdoc::forms_request_handler)
            vqdoc::forms_request_handler(*this);
    };
    hooks.deferred.refresh_interface = [this] {
        RefreshUserInterface(0, 1, 1);
        if (CFrameWnd* frame = main_frame_window())
            frame->RecalcLayout();
    };
    vqdoc::run_document_idle(*this, hooks);
    if (IsHangingAsServer())
        if (Document_host* host = Document_host::get())
            host->document_server_idle();
}

void CRureVevDoc::ProcessCursorIdle() {
    if ((qarta_server.m_nState & 0x4) == 0)
        CursorItem::ProcessOnIdle(this);
}

void CRureVevDoc::SetCursorChangeExpressions(const vq_string& leave, const vq_string& reach) {
    CursorItem::SetCursorChangeExpr(this, leave, reach);
}

vq_string CRureVevDoc::GetCursorLeaveExpression() const {
    return CursorItem::GetCursorLeaveExpr(this);
}

vq_string CRureVevDoc::GetCursorReachExpression() const {
    return CursorItem::GetCursorReachExpr(this);
}

void CRureVevDoc::OnLateIdle() {
    vqdoc::Late_idle_hooks hooks;
    hooks.post_close = [] { PostToMainWindow(WM_CLOSE); };
    hooks.run_file_daemons = [this] { ExecuteFileDeamonHandlers(); };
    hooks.save_project = [this] { DoFileSave(); };
    hooks.commit_editor_input = [this] { CommitEditorInput(); };
    // The grids' repaints collected since the last pass go out together.
    hooks.invalidate_spreadsheets = [] {
        if (spreadsheet_interface != nullptr)
            spreadsheet_interface->flush_invalid_rects();
    };
    hooks.base_late_idle = [this] { CZadIvoruDoc::OnLateIdle(); };
    hooks.message_box = [this](const std::string& text, unsigned type) { return ShowMessageBox(text, type); };
    m_lateIdle.run(*this, hooks);
}

// ---- The deferred go-to -----------------------------------------------------------------------------

void CRureVevDoc::RequestGoToItem(h_target* pItem, bool bAppend) {
    m_goToQueue.request(pItem, bAppend);
}

void CRureVevDoc::ProcessGoToRequests() {
    vqdoc::Goto_queue::Context context;
    context.thread = GetCallingThread();
    context.interpreter = GetBasicInterpreter();
    context.activator = &vqdoc::focus_activator;
    context.desktops_enabled = desktops::enabled();
    context.tell_desktop = [this](h_target* target) {
        if (Document_host* host = Document_host::get())
            host->tell_desktop_of_item(GetActiveProjectView(), item_of(target));
    };
    context.show_in_explorer = [this](h_target* target) { ExploreItem(target); };
    context.open_location = [this](std::uint32_t page, int line) { OpenScriptLocation(page, line); };
    m_goToQueue.process(context);
}

h_target* CRureVevDoc::GetLastGoToTarget() const {
    return vqdoc::focus_activator.last_requested();
}

int CRureVevDoc::ShowItemInExplorer(qItem* pItem) {
    if (pItem == nullptr)
        return 0;
    h_target* target = CEntityDocItem::CreateItemCommunicator(pItem);
    vqdoc::focus_and_show(target, vqdoc::focus_activator, [this](h_target* t) { ExploreItem(t); });
    return 0;
}

void CRureVevDoc::ExploreItem(h_target* pTarget) {
    // A hidden frame of the active view is shown first, so the user sees where the go-to went.
    if (CView* view = GetActiveProjectView()) {
        CFrameWnd* frame = view->GetParentFrame();
        if (frame != nullptr && frame->GetSafeHwnd() != nullptr && !frame->IsWindowVisible()) {
            // A frame that held its activation back while the project opened shows now.
            if (Document_host* host = Document_host::get())
                host->defer_activation(frame, false);
            frame->ActivateFrame(-1);
        }
        if (Document_host* host = Document_host::get())
            host->explore_item(view, item_of(pTarget));
    }
    m_explored = pTarget;
    // Where a go-to takes the user is the context of the operations offered from then on.
    vqdoc::focus_activator.set_context_doc_item(pTarget != nullptr ? pTarget : GetProjectItem());
}

void CRureVevDoc::OpenScriptLocation(std::uint32_t page, int line) {
    // The script's page is one of the explorer's pages of the project view the go-to just showed.
    CView* view = GetActiveProjectView();
    Document_host* host = Document_host::get();
    if (view != nullptr && host != nullptr)
        host->open_script_location(view, MakePageIdentifier(0, static_cast<std::int32_t>(page)), line);
}

bool CRureVevDoc::GotoItem(h_target* pTarget, bool bActivatePage, bool bAppend, bool bSkipHook) {
    vqdoc::Goto_item_options options;
    options.activate_page = bActivatePage;
    options.append = bAppend;
    options.skip_hook = bSkipHook;
    options.new_window = (::GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0 && !desktops::enabled();
    options.open_new_window = [this] {
        CDocTemplate* docTemplate = GetDocTemplate();
        if (docTemplate == nullptr)
            return;
        if (CFrameWnd* frame = docTemplate->CreateNewFrame(this, nullptr))
            docTemplate->InitialUpdateFrame(frame, this, TRUE);
    };
    options.activate_explorer_page = [this] {
        if (Document_host* host = Document_host::get())
            host->activate_first_explorer_page(GetActiveProjectView());
    };
    return vqdoc::goto_item(*this, m_goToQueue, pTarget, item_of(pTarget), options);
}

int CRureVevDoc::InsertOleObject(variant&) {
    // A run nobody watches has no one to choose an object.
    if (nobody_to_ask)
        return 2;
    // New objects are offered first. No object server runs on this system: the dialog says so and
    // ends as cancelled, and the value stays as it was.
    COleInsertDialog dialog(2, nullptr);
    if (dialog.DoModal() != IDOK)
        return 2;
    // Nothing here can create the object the dialog was closed on.
    return 2;
}

namespace {

CRureVevDoc::Modal_user_dialog_runner& modal_user_dialog_runner() {
    static CRureVevDoc::Modal_user_dialog_runner runner;
    return runner;
}

} // namespace

void CRureVevDoc::SetModalUserDialogRunner(Modal_user_dialog_runner runner) {
    modal_user_dialog_runner() = std::move(runner);
}

int CRureVevDoc::RunModalUserDialog(const vq_string& name, const vq_string& caption, qItem* context,
                                    bool resizable, bool maximized, long placement) {
    constexpr int failed = 2;
    ::ReleaseCapture();
    qThread* thread = GetCallingThread();
    // Everything the dialog changes after this mark is its own: kept or taken back together.
    const std::size_t mark = thread != nullptr ? thread->open_changes() : 0;
    const HWND focus = ::GetFocus();
    CursorItem::OnEnterModalDialog();
    int result = failed;
    try {
        const Modal_user_dialog_runner& runner = modal_user_dialog_runner();
        if (runner)
            result = runner(*this, name.str(), caption.str(), context, resizable, maximized, placement,
                            context == nullptr);
    } catch (const vq_exception& e) {
        if (e.code() == 252) {
            CursorItem::OnExitModalDialog();
            throw;
        }
        result = failed;
    }
    if (focus != nullptr && ::IsWindow(focus))
        ::SetFocus(focus);
    // A wait cursor shown before the dialog comes back with its end.
    if (CWinApp* app = AfxGetApp())
        app->RestoreWaitCursor();
    if (thread != nullptr) {
        if (result == failed)
            thread->rollback_to(mark);
        else if (mark == 0 && thread->has_open_transaction())
            thread->commit_transaction();
    }
    CursorItem::OnExitModalDialog();
    return result;
}

bool CRureVevDoc::RunShortcut(WORD key, WORD modifiers) {
    return vqdoc::run_shortcut(*this, m_shortcuts, key, modifiers,
                               [] { flush_all_edited_data(flush_before_shortcut); });
}

// ---- Undo, transactions and the server mode ---------------------------------------------------------

void CRureVevDoc::OnEditUndo() {
    vqdoc::undo_calling_thread();
}

void CRureVevDoc::OnEditRedo() {
    vqdoc::redo_calling_thread();
}

void CRureVevDoc::OnUpdateLeaveAsIs(CCmdUI*) {
    // Whether there is anything to undo is the kernel's concern; the command stays as it is.
}

void CRureVevDoc::CommitEditorInput() {
    flush_all_edited_data(flush_editor_input);
}

bool CRureVevDoc::CommitSyncItems() {
    CommitEditorInput();
    const bool committed = vqdoc::CommitSyncItems(GetDatabaseSession(), GetDatabaseUi());
    SetDatabaseState(GetDatabaseSession().is_bound(), GetDatabaseSession().is_connected());
    return committed;
}

void CRureVevDoc::OnCommitSyncItems() {
    bool committed = false;
    {
        Progress_scope progress("Database", "Conferma modifiche...");
        committed = CommitSyncItems();
    }
    if (!committed)
        return;
    SetStatusText("Modifiche confermate nel database");
    // Left in the notification area: the user may have turned to other work meanwhile.
    vq_string title("Database");
    vq_string body(("Modifiche confermate: " + std::string(GetTitle())).c_str());
    vq_string expression;
    informer->add_tray_notification(title, body, expression, 0, 5, -1);
}

void CRureVevDoc::OnGetLatestVersion() {
    vqdoc::get_latest_version(
        GetCallingThread(), [this] { CommitEditorInput(); },
        [this] { vqdoc::GetLatestVersion(GetDatabaseSession(), GetDatabaseUi()); });
}

void CRureVevDoc::OnRollbackSyncItems() {
    vqdoc::RollbackSyncItems(GetDatabaseSession(), GetDatabaseUi());
}

void CRureVevDoc::OnUpdateDisconnect(CCmdUI* pCmdUI) {
    pCmdUI->Enable(
        vqdoc::can_disconnect(vqdoc::Database_state::current(IsDatabaseReady(), HasDatabaseConnection())));
}

void CRureVevDoc::OnUpdateCommit(CCmdUI* pCmdUI) {
    pCmdUI->Enable(
        vqdoc::can_commit(vqdoc::Database_state::current(IsDatabaseReady(), HasDatabaseConnection())));
}

void CRureVevDoc::OnUpdateRollback(CCmdUI* pCmdUI) {
    pCmdUI->Enable(
        vqdoc::can_rollback(vqdoc::Database_state::current(IsDatabaseReady(), HasDatabaseConnection())));
}

void CRureVevDoc::OnUpdateCommand33136(CCmdUI* pCmdUI) {
    pCmdUI->Enable(
        vqdoc::can_run_33136(vqdoc::Database_state::current(IsDatabaseReady(), HasDatabaseConnection())));
}

void CRureVevDoc::OnToggleServerMode() {
    if (Document_host* host = Document_host::get()) {
        m_serverMode.toggle(
            IsHangingAsServer(), [this, host] { return host->start_serving_document(*this); },
            [this, host] { host->stop_serving_document(*this); });
        return;
    }
    m_serverMode.toggle(IsHangingAsServer(), [this](const std::string& text, unsigned type) {
        return ShowMessageBox(text, type);
    });
}

void CRureVevDoc::OnUpdateServerMode(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(IsHangingAsServer() ? 1 : 0);
}

void CRureVevDoc::OnUpdateEnabled(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
}

// ---- Repositories -----------------------------------------------------------------------------------

std::string CRureVevDoc::ChooseRepositoryFile(const std::string& initialPattern) {
    const std::string filter =
        vqdoc::detail::load_text(IDS_FILTER_ARCHIVE, "Files Archivio (*.qvr) |*.qvr||").str();
    const std::string folder = fs::path(initialPattern).parent_path().string();
    CWnd* main = AfxGetMainWnd();
    Open_file_dialog dialog("qvr", filter.c_str(), "", folder.c_str(),
                            main != nullptr ? main->GetSafeHwnd() : nullptr);
    if (dialog.run() != File_dialog::confirmed)
        return {};
    return dialog.get_file_name().str();
}

void CRureVevDoc::OnAddRepository() {
    const vqdoc::Add_repository_ui ui{
        [this](const std::string& text, unsigned type) { return ShowMessageBox(text, type); },
        [this](const std::string& pattern) { return ChooseRepositoryFile(pattern); },
        [this](bool on) {
            if (on)
                BeginWaitCursor();
            else
                EndWaitCursor();
        }};
    const vqdoc::Add_repository_ops ops{
        [this](const std::string& repository) { OnRepositoryTypesLoaded(repository); },
        [this] { return DoFileSave() != FALSE; },
        [this](bool on) {
            m_nLoadState = on ? (m_nLoadState | load_in_progress) : (m_nLoadState & ~load_in_progress);
        }};
    vqdoc::add_repository(*this, GetDefaultRepositoryPath().str(), ui, ops);
}

int CRureVevDoc::SelectRepositoryToRemove() {
    // The project's repositories by file name, in the order they were loaded: a line's origin is the
    // line's number plus one.
    std::vector<std::string> names;
    for (const std::string& path : qarta_archive::instance().repositories())
        names.push_back(fs::path(path).filename().string());
    if (names.empty())
        return 0;
    CSelectRepositoryDialog dialog(names, AfxGetMainWnd());
    if (dialog.DoModal() != IDOK)
        return 0;
    // The first is the base the project's model builds on: it stays, and the user hears why.
    if (dialog.m_nSelected == 0) {
        ShowMessageBox("The repository \"" + names.front() +
                           "\" is the base of the project's model: its data stays.",
                       MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    return vqdoc::repository_origin_of_line(dialog.m_nSelected, names.size());
}

void CRureVevDoc::OnRemoveRepository() {
    const int origin = SelectRepositoryToRemove();
    const std::vector<std::string>& loaded = qarta_archive::instance().repositories();
    if (origin <= 0 || static_cast<std::size_t>(origin) > loaded.size())
        return;
    // Every item the repository brought leaves the project, as one step the user can undo.
    vqdoc::remove_repository_data(*this, origin);
}

void CRureVevDoc::UpdateAllRepositories() {
    const vqdoc::Progress progress{[](const std::string& text, int lower, int upper, int step) {
                                       start_progress(vq_string(text), lower, upper, step);
                                   },
                                   [] { step_progress(-1, vq_string()); }, [] { end_progress(); }};
    vqdoc::update_all_repositories(
        vqdoc::project_repository_list(*this), progress,
        [this](const std::string& text, unsigned type) { return ShowMessageBox(text, type); },
        [this](const std::string& path, std::string& error, const std::function<void()>& step) {
            return RewriteRepository(path, error, step);
        });
}

bool CRureVevDoc::RewriteRepository(const std::string& path, std::string& error,
                                    const std::function<void()>& step) {
    const auto stage_done = [&step] {
        if (step)
            step();
    };
    vqdoc::Repository_document* doc = OpenExternalRepository(vq_string(path), open_mode_background);
    if (doc == nullptr) {
        error = GetLastErrorText();
        return false;
    }
    stage_done();
    const bool saved = doc->DoFileSave() != FALSE;
    if (!saved)
        error = doc->GetLastErrorText();
    stage_done();
    doc->CloseServerDocs();
    CloseExtDocument(doc, 0);
    stage_done();
    return saved;
}

vqdoc::Repository_document* CRureVevDoc::OpenExternalRepository(const vq_string& path, int mode) {
    if (path.IsEmpty())
        return nullptr;
    const std::string key = vqdoc::repository_key(path.str());
    for (const auto& doc : m_externalDocs)
        if (vqdoc::repository_key(doc->GetRepositoryPath()) == key)
            return doc.get();
    // Only a file that one of the application's document templates would take.
    CWinApp* app = AfxGetApp();
    CDocTemplate::Confidence best = CDocTemplate::noAttempt;
    for (POSITION pos = app != nullptr ? app->GetFirstDocTemplatePosition() : nullptr; pos != nullptr;) {
        CDocument* open = nullptr;
        const CDocTemplate::Confidence confidence =
            app->GetNextDocTemplate(pos)->MatchDocType(key.c_str(), open);
        best = std::max(best, confidence);
    }
    if (best == CDocTemplate::noAttempt)
        return nullptr;
    auto doc = std::make_unique<vqdoc::Repository_document>(this, key, mode);
    if (!doc->OnOpenDocument(key.c_str())) {
        ReportError(doc->GetLastErrorText());
        return nullptr;
    }
    m_externalDocs.push_back(std::move(doc));
    return m_externalDocs.back().get();
}

void CRureVevDoc::CloseExtDocument(CDocument* doc, int) {
    const auto it = std::find_if(m_externalDocs.begin(), m_externalDocs.end(),
                                 [doc](const auto& d) { return d.get() == doc; });
    if (it == m_externalDocs.end())
        return;
    std::unique_ptr<vqdoc::Repository_document> closing = std::move(*it);
    m_externalDocs.erase(it);
    closing->OnCloseDocument();
}

void CRureVevDoc::CloseServerDocs() {
    while (!m_externalDocs.empty())
        CloseExtDocument(m_externalDocs.back().get(), 0);
}

void CRureVevDoc::OnUpdateRepositoryDocumentCommand(CCmdUI* pCmdUI) {
    pCmdUI->Enable(!qarta_archive::instance().IsDocTypeSet(type_uses_database));
}

// ---- Check-out and member pages ---------------------------------------------------------------------

bool CRureVevDoc::AskCheckOut(const qItem& item) {
    return vqdoc::ask_check_out(*this, item, [this](const std::string& question, bool& applyToAll) {
        return RunCheckOutDialog(question, applyToAll);
    });
}

int CRureVevDoc::RunCheckOutDialog(const std::string& question, bool& applyToAll) {
    CSSAskDialog dialog(AfxGetMainWnd());
    return dialog.Ask(question, applyToAll);
}

void CRureVevDoc::CollectMemberPages(qType& type, vqdoc::Member_page_list& pages, const std::string& member) {
    // A reference member shows the pages of the type its items are of, when its record names one.
    const vqdoc::Referenced_type referenced = [](const qMember& record) -> qType* {
        return record.referenced_type != 0 ? qEngine_resources::instance().get_qtype(record.referenced_type)
                                           : nullptr;
    };
    const vqdoc::Member_pages found =
        vqdoc::collect_member_pages(type, member, IsOldTypePagesVisible(), referenced);
    for (int kind : found.builtin)
        pages.add_page(kind, nullptr);
    if (found.type_item != nullptr)
        ForwardPageVisibility(found.type_item, pages, type.GetTypeQItem(), 0, vq_string(), 0);
    if (vqdoc::wants_page_identifier(pages.page_count()))
        pages.set_page_identifier(0, -1);
}

void CRureVevDoc::ForwardPageVisibility(qItem* typeItem, vqdoc::Member_page_list& pages, qItem* ownTypeItem,
                                        long value, const vq_string& text, long last) {
    if (vqdoc::page_visibility_observer)
        vqdoc::page_visibility_observer(typeItem, pages, ownTypeItem, value, text.str(), last, 0);
}

void CRureVevDoc::SaveOperationStatistics(vq_memory& out) const {
    const std::vector<std::uint8_t> blob = m_operationStatistics.Save();
    out.SetData(blob.data(), blob.size());
}

bool CRureVevDoc::LoadOperationStatistics(const vq_memory& blob, std::string* error) {
    if (blob.IsEmpty())
        return true;
    return m_operationStatistics.Load(blob.GetData(), blob.GetSize(), error);
}

bool CRureVevDoc::SaveOperationStatistics(qItem* item, const std::string& property) {
    if (item == nullptr)
        return false;
    vq_memory blob;
    SaveOperationStatistics(blob);
    return item->SetProperty(GetCallingThread(), property, variant(blob));
}

bool CRureVevDoc::LoadOperationStatistics(qItem* item, const std::string& property, std::string* error) {
    variant value;
    if (item == nullptr || !item->GetProperty(GetCallingThread(), property, value)) {
        if (error != nullptr)
            *error = "CRureVevDoc::LoadOperationStatistics - no such item property";
        return false;
    }
    const vq_memory* memory = value.GetMemory();
    return memory == nullptr || LoadOperationStatistics(*memory, error);
}

namespace {

CRureVevDoc* calling_project_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

// The item and the memory-block property of a statistics operation; null without an item.
qItem* statistics_holder(kernel::script::Args args, std::string& property, bool& holds_block) {
    qItem* item = args.size() > 0 ? kernel::binding::object_item(args[0].object()) : nullptr;
    property = args.size() > 1 ? kernel::script::to_text(args[1]) : std::string();
    holds_block = false;
    variant value;
    CRureVevDoc* doc = calling_project_document();
    if (item != nullptr && doc != nullptr && item->GetProperty(doc->GetCallingThread(), property, value))
        holds_block = value.GetMemory() != nullptr;
    return item;
}

kernel::script::Value load_operation_statistics(kernel::script::Script_machine&, kernel::script::Args args) {
    std::string property, error;
    bool holds_block = false;
    qItem* item = statistics_holder(args, property, holds_block);
    CRureVevDoc* doc = calling_project_document();
    if (doc != nullptr && item != nullptr && holds_block &&
        !doc->LoadOperationStatistics(item, property, &error))
        throw_basic_exeption(kernel::script::err_generic, "system.LoadOperationStatistics - " + error);
    return kernel::script::Value::null();
}

kernel::script::Value save_operation_statistics(kernel::script::Script_machine&, kernel::script::Args args) {
    std::string property;
    bool holds_block = false;
    qItem* item = statistics_holder(args, property, holds_block);
    // Only a property that holds statistics is written: a script cannot overwrite another value.
    if (CRureVevDoc* doc = calling_project_document(); doc != nullptr && item != nullptr && holds_block)
        doc->SaveOperationStatistics(item, property);
    return kernel::script::Value::null();
}

} // namespace

void CRureVevDoc::InstallStatisticsScriptOperations() {
    auto& system = kernel::script::Script_machine::current().ns().system();
    system.set_function("LoadOperationStatistics", load_operation_statistics, 2, 2);
    system.set_function("SaveOperationStatistics", save_operation_statistics, 2, 2);
}

qItem* CRureVevDoc::CreateNewToolbar() {
    if (!vqdoc::Toolbar_layout::model_has_toolbars()) {
        ShowMessageBox("Creating new toolbar impossible", MB_OK | MB_ICONSTOP);
        return nullptr;
    }
    qItem* toolbar = m_toolbarLayout.create_toolbar(GetCallingThread());
    if (toolbar == nullptr)
        return nullptr;
    if (Document_host* host = Document_host::get()) {
        if (const Bar_layout_record* record = m_toolbarLayout.find(toolbar->GetId())) {
            // A copy: applying the record may make the sheet write to the records.
            const Bar_layout_record made = *record;
            host->float_new_toolbar_bar(*this, made, TakeNextPropertySheetBarId());
        }
    }
    return toolbar;
}

void CRureVevDoc::RemoveBarLayoutRecord(CControlBar* pBar) {
    Document_host* host = Document_host::get();
    std::uint64_t toolbar_id = 0;
    if (host != nullptr && host->toolbar_of_sheet_bar(pBar, toolbar_id))
        m_toolbarLayout.remove(toolbar_id);
}

void CRureVevDoc::SaveToolbarStatistics(vq_memory& out) const {
    const std::vector<std::uint8_t> blob = m_toolbarStatistics.save();
    out.SetData(blob.data(), blob.size());
}

bool CRureVevDoc::LoadToolbarStatistics(const vq_memory& blob, std::string* error) {
    return m_toolbarStatistics.load(blob.GetData(), blob.GetSize(), error);
}

CCollectionSensorManager* CRureVevDoc::CreateSensorManager() {
    return new CDPSensorManager();
}
