#include "shell/app_idle.h"

#include "assistance/User_assistance_center.h"
#include "desktop/CSystemTrayNotifier.h"
#include "document/CRureVevDoc.h"
#include "document/uiFocus_activator.h"
#include "histograms/Histogram_xy_cell.h"
#include "script_ide/CDebuggerWnd.h"
#include "shell/CRureVevApp.h"
#include "shell/CRureVevView.h"
#include "shell/CVQPropertyExplorer.h"
#include "shell/Tooltip_list.h"

#include "figura/draw_areas.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_frame.h"
#include "qvm_os/process_point.h"
#include "qvm_os/qvm_tss.h"
#include "vqkernel/dataset/data_set_worker.h"
#include "vqkernel/http_commit.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_debugger.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <filesystem>
#include <vector>

bool about_box_open = false;

namespace {

enum : int { point_idle = 39, point_idle_step = 23 };
enum : std::uint32_t {
    startup_auto_save_a = 0x80,
    startup_auto_save_b = 0x20000000,
};

qarta_archive& archive() {
    return qarta_archive::instance();
}

qThread* calling_kernel_thread() {
    Qarta_data_record* record = qarta_data.get();
    return record ? static_cast<qThread*>(record->kernel_thread) : nullptr;
}

bool debugger_holds_machine() {
    kernel::script::Script_machine& machine = kernel::script::Script_machine::current();
    return machine.debugger && machine.debugger->is_locked();
}

// An activation armed for later must run once its delay passes even when no message comes meanwhile
// (the idle handler sleeps once the timers want no more idle time): a thread timer wakes it then, and
// goes once nothing is armed.
void keep_pending_activation_awake() {
    static UINT_PTR wake_timer = 0;
    const vqdoc::uiFocus_activator& activator = vqdoc::focus_activator;
    const bool armed =
        activator.activation_pending() || activator.focused_object() != activator.last_activated();
    if (armed) {
        // Due once the tick count is past the due time; an activation is never armed further ahead
        // than its delay.
        const auto tick = static_cast<std::uint32_t>(GetTickCount());
        const std::int32_t left = static_cast<std::int32_t>(activator.activation_due() - tick) + 1;
        constexpr auto longest = static_cast<std::int32_t>(vqdoc::uiFocus_activator::activation_delay_ms) + 1;
        const auto delay = static_cast<UINT>(std::clamp<std::int32_t>(left, 1, longest));
        wake_timer = SetTimer(nullptr, wake_timer, delay, nullptr);
    } else if (wake_timer != 0) {
        KillTimer(nullptr, wake_timer);
        wake_timer = 0;
    }
}

// Runs the work on every open project document; one that a document's work closed meanwhile is passed
// over.
template <typename Work> void for_each_project_document(const CRureVevApp& app, Work work) {
    const std::vector<CRureVevDoc*> snapshot = app.GetProjectDocuments();
    for (CRureVevDoc* doc : snapshot) {
        const std::vector<CRureVevDoc*> open = app.GetProjectDocuments();
        if (std::find(open.begin(), open.end(), doc) != open.end())
            work(*doc);
    }
}

} // namespace

void install_views_reloader() {
    v_system.set_views_reloader([] {
        auto* app = dynamic_cast<CRureVevApp*>(AfxGetApp());
        if (app == nullptr)
            return;
        for_each_project_document(*app, [](CRureVevDoc& doc) {
            for (POSITION pos = doc.GetFirstViewPosition(); pos != nullptr;)
                if (CView* view = doc.GetNextView(pos); view != nullptr && view->GetSafeHwnd() != nullptr &&
                                                        ::IsWindowVisible(view->GetSafeHwnd()))
                    view->OnUpdate(nullptr, 0, nullptr);
        });
    });
}

// ---- Focus activation ----------------------------------------------------------------------------------

void CRureVevApp::ActivatePendingFocus(int nForce) {
    vqdoc::focus_activator.activate_pending(static_cast<unsigned>(nForce));
}

// ---- Reload file moves ---------------------------------------------------------------------------------

namespace shell::detail {

std::string make_backup_path(const std::string& path) {
    const std::string stem = path.size() > 4 ? path.substr(0, path.size() - 4) : path;
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = stem + std::to_string(n) + ".qvb";
        std::error_code ec;
        if (!std::filesystem::exists(win32::detail::native_path(candidate), ec))
            return candidate;
    }
    return stem + ".qvb";
}

bool replace_document_file(const std::string& path, const std::string& overwrite, bool keep_backup,
                           std::string* backup_out) {
    std::string backup;
    if (keep_backup) {
        backup = make_backup_path(path);
        if (!MoveFileA(path.c_str(), backup.c_str()))
            return false; // the old file stays where it is, untouched
    }
    if (MoveFileExA(overwrite.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (backup_out)
            *backup_out = backup;
        return true;
    }
    if (!backup.empty())
        MoveFileA(backup.c_str(), path.c_str());
    return false;
}

} // namespace shell::detail

// ---- The idle pass ---------------------------------------------------------------------------------------

BOOL CRureVevApp::OnIdle(LONG lCount) {
    Process_point idle(point_idle);
    // No idle work while a debugger's command loop waits for the user, nor while a debugger holds
    // the machine.
    if (debugger_loop_active != 0 || debugger_holds_machine())
        return FALSE;

    BOOL result = FALSE;
    // Histogram cells whose project's data changed since they computed ask to be refreshed; the
    // centre below serves the requests.
    if (histograms::request_histogram_cell_updates() > 0)
        result = TRUE;
    if (auto* centre = User_assistance::User_assistance_center::instance())
        result = (centre->on_idle() || result) ? TRUE : FALSE;
    // Tray icon changes asked by other threads are carried out here, in their order.
    CShellIconNotifyThread::instance().Drain();

    // An HTTP import or export that waited for the modal dialogs to close goes on once they are.
    if (run_http_xml_import_export_after_modals_are_closed != 0)
        if (qThread* thread = calling_kernel_thread(); thread && thread->m_nModalDepth == 0)
            kernel::commit_for_http_import_export(*thread);

    if (in_message_box > 0)
        return result;

    if (CVQSuperDoc* doc = g_pDocument2SaveAs) {
        saving_in_idle = true;
        g_pDocument2SaveAs = nullptr;
        if (auto* project = dynamic_cast<CRureVevDoc*>(doc))
            project->OnFileSaveAs();
        else
            doc->DoSave(nullptr);
        saving_in_idle = false;
    }
    if (CVQSuperDoc* doc = g_pDocument2Save) {
        saving_in_idle = true;
        g_pDocument2Save = nullptr;
        if (auto* project = dynamic_cast<CRureVevDoc*>(doc))
            project->OnFileSave();
        else
            doc->DoFileSave();
        saving_in_idle = false;
    }

    if (CRureVevDoc* project = GetFirstProjectDocument()) {
        Qvm_interpreter* vm = project->GetBasicInterpreter();
        if (!vm || !vm->IsDebugModeLocked())
            DispatchOnIdle2DrawAreas();
    }

    if (RunIdleStep(lCount))
        result = TRUE;

    if (CVQSuperDoc* doc = g_pDocument2Close; doc && !saving_in_idle) {
        g_pDocument2Close = nullptr;
        const int options = g_nDocument2CloseOptions;
        if (auto* project = dynamic_cast<CRureVevDoc*>(doc))
            project->RequestApplicationRestart(static_cast<BYTE>(options));
        else
            doc->OnCloseDocument();
    }

    if (CVQSuperDoc* doc = g_pDocument2Reload; doc && !saving_in_idle) {
        g_pDocument2Reload = nullptr;
        const std::string path = static_cast<LPCTSTR>(doc->GetPathName());
        const std::string overwrite = g_strDocument2ReloadOverwritePath;
        const bool backup = g_bDocument2ReloadOverwriteBackup;
        g_strDocument2ReloadOverwritePath.clear();
        g_bDocument2ReloadOverwriteBackup = false;
        // The document is reloaded in place: closed without the restart request and opened again in
        // this instance, so that a reload never leaves a second process behind.
        doc->OnCloseDocument();
        if (!overwrite.empty() && !path.empty())
            shell::detail::replace_document_file(path, overwrite, backup);
        if (!path.empty())
            OpenDocumentFile(path.c_str());
    }
    // Once the idle work is done, the settings changed since the last pass go to their file together.
    if (!result)
        RegFlushKey(HKEY_CURRENT_USER);
    return result;
}

bool CRureVevApp::RunIdleStep(LONG lCount) {
    Process_point step(point_idle_step);
    SetInIdle(TRUE);
    bool answer = true;

    Tooltip_list::instance().process();

    qThread* thread = calling_kernel_thread();
    if (thread && thread->m_nModalDepth == 0 && !about_box_open && thread->m_nDeferredCommit == 1) {
        thread->commit_transaction(0, 0, 0);
        thread->m_nDeferredCommit = 0;
        v_system.reload_visible_views();
    }

    qarta_archive& arc = archive();
    Qarta_archive_auto_save_timer& timer = qarta_archive_auto_save_timer;
    const bool automatic = (arc.m_nStartupFlags & (startup_auto_save_a | startup_auto_save_b)) &&
                           (arc.m_nDocumentState & qarta_archive::doc_loaded);
    if ((timer.m_bPending || automatic) && thread && thread->m_nModalDepth == 0 && !about_box_open) {
        const DWORD now = GetTickCount();
        const bool due = timer.m_bPending || (timer.m_nInterval != 0 && now >= timer.m_nDue);
        if (due) {
            Qarta_archive_save_gate& gate = qarta_archive_save_gate;
            bool go = false;
            {
                Sync_list_lock_guard guard(gate.m_lock);
                go = gate.m_nSaved >= gate.m_nRequested;
                gate.m_nState =
                    go ? Qarta_archive_save_gate::state_saving : Qarta_archive_save_gate::state_wanted;
            }
            if (!go) {
                // Tried again in a later pass.
                timer.m_bPending = true;
            } else {
                // A save command that runs now writes the project itself: this turn writes nothing.
                CVQSuperDoc* doc = timer.m_pDocument;
                if (!(arc.m_nDocumentState & qarta_archive::doc_saving)) {
                    if (doc == nullptr)
                        doc = timer.m_pDocument = thread->m_pDocument;
                    if (doc && (arc.m_nDocumentState & qarta_archive::doc_from_template) &&
                        !(timer.m_nMode & qarta_archive::save_copy)) {
                        g_pDocument2SaveAs = doc;
                    } else if (doc) {
                        const std::string name = timer.m_strName.empty()
                                                     ? std::string(static_cast<LPCTSTR>(doc->GetPathName()))
                                                     : timer.m_strName;
                        if (!name.empty())
                            doc->OnSaveDocument(name.c_str());
                    }
                }
                timer.setup(doc, timer.m_strName, timer.m_nMode, timer.m_nInterval, now);
                timer.m_bPending = false;
                gate.document_saved();
                Sync_list_lock_guard guard(gate.m_lock);
                gate.m_nState = Qarta_archive_save_gate::state_idle;
            }
        }
    }

    if (thread) {
        if (arc.m_nDocumentState & qarta_archive::doc_loaded)
            ProcessPendingCloses();
        ActivatePendingFocus(0);
        keep_pending_activation_awake();
        for_each_project_document(*this, [](CRureVevDoc& doc) { doc.ProcessCursorIdle(); });
        if (g_pTimerManager)
            answer = g_pTimerManager->OnIdle();
        qvm_sensor_controller.on_idle();
        // The explorers' trees follow items added or removed behind them.
        for_each_project_document(*this, [](CRureVevDoc& doc) {
            for (POSITION pos = doc.GetFirstViewPosition(); pos != nullptr;)
                if (CVQPropertyExplorer* explorer = property_explorer_of_window(doc.GetNextView(pos)))
                    explorer->FollowTreeChanges();
        });
        if (data_set_worker.process_main_thread_idle_actions() > 0)
            answer = true;
        // Quiet time: the documents' late work runs once the timers want no more idle time.
        if (!answer)
            for_each_project_document(*this, [](CRureVevDoc& doc) { doc.OnLateIdle(); });
    } else {
        answer = false;
    }

    if (lCount == 0 || lCount == 1)
        CWinThread::OnIdle(lCount);
    ProcessDocumentsOnIdle(lCount);
    SetInIdle(FALSE);
    return lCount < 1 || answer;
}
