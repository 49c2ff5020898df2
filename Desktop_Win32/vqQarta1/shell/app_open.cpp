#include "shell/app_open.h"

#include "desktop/status_bar.h"
#include "document/CRureVevDoc.h"
#include "document/build_commands.h"
#include "document/database_commands.h"
#include "document/repositories.h"
#include "shell/CMainFrame.h"
#include "shell/CRureVevApp.h"
#include "shell/app_resource.h"
#include "shell/app_startup.h"
#include "shell/file_commands.h"
#include "shell/instance_requests.h"
#include "shell/instances.h"

#include "mfc/afx_doc.h"
#include "mfc/afx_resource.h"
#include "qvm_os/app_state.h"
#include "vqcore/informer.h"
#include "vqcore/vq_date.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"
#include "win32/file_dialog_folder.h"
#include "win32/win32_system.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {
qarta_archive& archive() {
    return qarta_archive::instance();
}

bool shift_key_down() {
    return GetKeyState(VK_SHIFT) < 0 && !shell::detail::running_headless();
}

shell::detail::Shift_probe shift_probe = shift_key_down;

// The file is read into the document only for its list of archives: no window, no set-up.
std::vector<vqdoc::Repository_entry> archives_of_project(CRureVevDoc& doc, const char* path) {
    std::vector<vqdoc::Repository_entry> list;
    const int mode = doc.GetOpenMode();
    // This reading is not the application's opening of the project.
    const std::uint32_t opened = archive().m_nDocumentState & qarta_archive::doc_opened_by_application;
    doc.SetOpenMode(CRureVevDoc::open_mode_background);
    if (doc.CZadIvoruDoc::OnOpenDocument(path) &&
        doc.GetLastOpenResult() != qarta_archive::result_nothing_to_do) {
        doc.SetPathName(path, FALSE);
        list = vqdoc::project_repository_list(doc);
        doc.OnCloseDocument();
    }
    doc.SetOpenMode(mode);
    archive().m_nDocumentState =
        (archive().m_nDocumentState & ~qarta_archive::doc_opened_by_application) | opened;
    return list;
}

// A file that cannot be read is no project to open: the user is told why, the program's way.
// The application's message box writes it to the error output when nobody can read a box.
void report_open_refused(const std::string& reason) {
    CString text;
    if (!AfxLoadString(IDS_FILE_NOT_OPENED, text) || text.IsEmpty())
        text = "Il file non puo'  essere aperto ";
    const std::string shown = std::string(static_cast<LPCTSTR>(text)) + "\n" + reason;
    AfxMessageBox(shown.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

// Opens the project into the document that stays from the closed one, with a window when it has none.
CDocument* reopen_into(CRureVevDoc& doc, const char* path) {
    CDocTemplate* tmpl = doc.GetDocTemplate();
    CFrameWnd* frame = nullptr;
    if (doc.GetFirstViewPosition() == nullptr && tmpl != nullptr)
        frame = tmpl->CreateNewFrame(&doc, nullptr);
    if (!doc.OnOpenDocument(path)) {
        // The window goes; the document stays for its owner to keep or delete.
        const BOOL autoDelete = doc.m_bAutoDelete;
        doc.m_bAutoDelete = FALSE;
        if (frame != nullptr)
            frame->DestroyWindow();
        doc.m_bAutoDelete = autoDelete;
        return nullptr;
    }
    doc.SetPathName(path);
    archive().m_nDocumentState |= qarta_archive::doc_opened_by_application;
    if (frame != nullptr)
        tmpl->InitialUpdateFrame(frame, &doc, TRUE);
    if (CMainFrame* main = get_main_frame())
        main->OnUpdateFrameTitle(TRUE);
    return &doc;
}

} // namespace

namespace shell::detail {

Open_action decide_open(bool shift_down, std::uint32_t startup, std::uint32_t state,
                        bool has_project) noexcept {
    if (shift_down)
        return Open_action::upgrade_and_open;
    if (!(startup & qarta_archive::startup_kernel_started))
        return (state & qarta_archive::doc_opened_by_application) ? Open_action::refuse
                                                                  : Open_action::open_first;
    if ((state & qarta_archive::doc_loaded) || (startup & qarta_archive::startup_restarting))
        return Open_action::new_instance;
    if ((state & qarta_archive::doc_opened_by_application) && has_project)
        return Open_action::load_into_existing;
    return Open_action::open_first_with_kernel;
}

std::uint32_t state_for_open(std::uint32_t document_state, bool project_in_kernel) noexcept {
    return project_in_kernel ? document_state | qarta_archive::doc_loaded : document_state;
}

bool project_in_kernel(CRureVevApp& app) {
    if (archive().m_nDocumentState & qarta_archive::doc_loaded)
        return true;
    const CRureVevDoc* doc = app.GetFirstProjectDocument();
    return doc != nullptr && doc->GetProjectItem() != nullptr;
}

int archive_open_test(const std::string& path, std::string& message, bool shared) {
    const std::string native = win32::detail::native_path(path);
    // Only a regular file is a project: a pipe or device under the name is neither read nor waited on.
    std::error_code ec;
    if (const auto kind = std::filesystem::status(native, ec).type();
        kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::not_found) {
        message = path + ": not a regular file (a folder, pipe or device); it is not read";
        return qarta_archive::result_refused;
    }
    std::ifstream probe(native, std::ios::binary);
    if (!probe) {
        message = path + ": the file does not exist or cannot be read";
        return qarta_archive::result_refused;
    }
    if (!shared && kernel::storage::is_locked_elsewhere(native)) {
        message = path + ": the file is in use by another process";
        return qarta_archive::result_locked;
    }
    return qarta_archive::result_loaded;
}

Shift_probe set_shift_probe(Shift_probe probe) noexcept {
    const Shift_probe previous = shift_probe;
    shift_probe = probe != nullptr ? probe : shift_key_down;
    return previous;
}

bool shift_held_for_open() {
    return shift_probe();
}

CDocument* upgrade_repositories_and_open(CRureVevApp& app, const char* path) {
    if (path == nullptr || *path == '\0')
        return nullptr;
    // The archives are rewritten under an exclusive lock, so an open project is closed first; the
    // user decides about its changes and may keep it, and then nothing is done.
    CRureVevDoc* doc = app.GetFirstProjectDocument();
    if (doc != nullptr && (archive().m_nDocumentState & qarta_archive::doc_loaded)) {
        if (!vqdoc::may_close_for_upgrade(doc))
            return nullptr;
        doc->OnCloseDocument();
    }
    // Without a project document the project template makes the one that reads the file and then
    // opens the project.
    CDocTemplate* made_by = nullptr;
    if (doc == nullptr) {
        POSITION pos = app.GetFirstDocTemplatePosition();
        made_by = pos != nullptr ? app.GetNextDocTemplate(pos) : nullptr;
        doc = made_by != nullptr ? dynamic_cast<CRureVevDoc*>(made_by->CreateNewDocument()) : nullptr;
        if (doc == nullptr)
            return nullptr;
    }
    const std::vector<vqdoc::Repository_entry> list = archives_of_project(*doc, path);
    // A file that does not read as a project is simply opened, without the question.
    if (!list.empty()) {
        const vqdoc::Progress progress{[](const std::string& text, int lower, int upper, int step) {
                                           start_progress(vq_string(text), lower, upper, step);
                                       },
                                       [] { step_progress(-1, vq_string()); }, [] { end_progress(); }};
        vqdoc::upgrade_repositories_on_open(
            list, progress,
            [](const std::string& text, unsigned type) { return AfxMessageBox(text.c_str(), type); },
            [doc](const std::string& file, std::string& error, const std::function<void()>& step) {
                return doc->RewriteRepository(file, error, step);
            });
    }
    app.ClearUpgradeRequest();
    CDocument* opened = reopen_into(*doc, path);
    if (opened == nullptr && made_by != nullptr) {
        made_by->RemoveDocument(doc);
        delete doc;
    }
    return opened;
}

std::string file_locked_text(const char* path) {
    CString first, second;
    AfxLoadString(IDS_FILE_NOT_OPENED, first);
    AfxLoadString(IDS_FILE_IN_OTHER_PROCESS, second);
    std::string p = path ? path : "";
    const std::size_t cut = p.find_last_of("\\/");
    // The name stands quoted between the two texts, so that it never runs into either.
    return tidy_message_text(static_cast<LPCTSTR>(first)) + " \"" +
           (cut == std::string::npos ? p : p.substr(cut + 1)) + "\" " +
           tidy_message_text(static_cast<LPCTSTR>(second));
}

std::string tidy_message_text(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' || (!out.empty() && out.back() != ' '))
            out += c;
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace shell::detail

CDocument* CRureVevApp::UpgradeRepositoriesAndOpen(LPCTSTR lpszPathName) {
    return shell::detail::upgrade_repositories_and_open(*this, lpszPathName);
}

void CRureVevApp::ReportFileLocked(LPCTSTR lpszPathName) {
    m_bOpenFailureReported = true;
    const std::string text = shell::detail::file_locked_text(lpszPathName);
    if (m_bQuietMode || shell::detail::running_headless())
        std::cerr << text << std::endl;
    else
        informer->MessageBoxA(text.c_str(), 0);
}

CDocument* CRureVevApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    using shell::detail::Open_action;
    qarta_archive& arc = archive();
    qThread* main = Qarta_server::instance().system_main_thread();
    CVQSuperDoc* existing = main ? main->m_pDocument : nullptr;
    if (!existing)
        existing = GetFirstProjectDocument();
    // The kernel holds one project: a second one read into it would clash with the first one's items.
    const Open_action action = shell::detail::decide_open(
        shell::detail::shift_held_for_open(), arc.m_nStartupFlags,
        shell::detail::state_for_open(arc.m_nDocumentState, shell::detail::project_in_kernel(*this)),
        existing != nullptr);
    const std::string path = lpszFileName ? lpszFileName : "";
    // An instance started to make a new project from a file reads it as a template: shared with whoever
    // else has it open (another instance making a project from it, or editing it), never written back.
    const bool as_template = m_cmdLine.m_bNew && !path.empty();
    if (as_template && (action == Open_action::open_first || action == Open_action::open_first_with_kernel))
        arc.m_nDocumentState |= qarta_archive::doc_from_template;
    switch (action) {
    case Open_action::refuse:
        return nullptr;
    case Open_action::open_first: {
        CDocument* doc = CVQApp::OpenDocumentFile(lpszFileName);
        if (m_pRecentFileList)
            m_pRecentFileList->WriteList();
        if (doc)
            arc.m_nDocumentState |= qarta_archive::doc_opened_by_application;
        return doc;
    }
    case Open_action::new_instance:
        // The project this instance shows is not opened a second time: its window comes forward.
        if (existing && !m_bNewDocument &&
            shell::detail::same_file(static_cast<const char*>(existing->GetPathName()), path)) {
            if (CMainFrame* frame = get_main_frame())
                shell::bring_window_to_front(frame->GetSafeHwnd());
            return existing;
        }
        // Another instance that shows it already comes forward instead of a further one starting.
        if (!m_bNewDocument && SendDocumentToRunningInstance(vq_string(path.c_str())))
            return existing;
        shell::start_new_instance(vq_string(path.c_str()), m_bNewDocument);
        return nullptr;
    case Open_action::load_into_existing: {
        arc.m_nDocumentState |= qarta_archive::doc_loaded_into_existing;
        std::string message;
        const int code = shell::detail::archive_open_test(path, message);
        if (code == qarta_archive::result_loaded) {
            if (CMainFrame* frame = get_main_frame())
                frame->PrepareForProjectOpen();
            if (existing->OnOpenDocument(lpszFileName)) {
                existing->SetPathName(lpszFileName);
                if (CMainFrame* frame = get_main_frame()) {
                    frame->RefreshFrame();
                    frame->OnUpdateFrameTitle(TRUE);
                }
            }
        } else if (code == qarta_archive::result_locked) {
            ReportFileLocked(lpszFileName);
        } else {
            report_open_refused(message);
        }
        return existing;
    }
    case Open_action::upgrade_and_open:
        return UpgradeRepositoriesAndOpen(lpszFileName);
    case Open_action::open_first_with_kernel:
        break;
    }
    std::string message;
    const int code = shell::detail::archive_open_test(path, message, as_template);
    if (code == qarta_archive::result_locked) {
        ReportFileLocked(lpszFileName);
        return nullptr;
    }
    if (code != qarta_archive::result_loaded) {
        report_open_refused(message);
        return nullptr;
    }
    if (CMainFrame* frame = get_main_frame())
        frame->PrepareForProjectOpen();
    // A template's folder is not where the planner keeps projects (an installed one is not even the
    // user's): the file dialogs start where they did before it was read.
    const std::string dialogs_folder = win32::last_file_folder();
    CDocument* doc = CVQApp::OpenDocumentFile(lpszFileName);
    if (m_pRecentFileList)
        m_pRecentFileList->WriteList();
    if (as_template)
        win32::set_last_file_folder(dialogs_folder);
    if (m_cmdLine.m_bNew)
        prepare_document_from_template(doc);
    arc.m_nDocumentState |= qarta_archive::doc_opened_by_application;
    return doc;
}

namespace {

// Runs a batch text as the project's own programs run; an error is reported, and the run goes on. A
// text that fails leaves the project as it was before it.
bool evaluate_batch_text(CRureVevDoc& doc, const std::string& text, const char* what) {
    std::string error;
    const bool ok = doc.RunProjectText(text, error);
    if (!ok)
        std::cerr << what << ": " << (error.empty() ? std::string("the script failed") : error)
                  << " (the project is left as it was before the script)" << std::endl;
    return ok;
}

bool read_script_file(const std::string& name, std::string& text) {
    std::ifstream in(win32::detail::native_path(name), std::ios::binary);
    if (!in)
        return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

} // namespace

namespace shell::detail {

std::string batch_save_name(const std::string& name, bool zipped) {
    if (name.empty() || std::filesystem::path(name).has_extension())
        return name;
    return name + (zipped ? ".qvpzip" : ".qvp");
}

} // namespace shell::detail

bool CRureVevApp::RunStartupActions(CVQCommandLineInfo& cmd) {
    CRureVevDoc* doc = GetFirstProjectDocument();
    if (!doc) {
        // "q" ends the run whether or not there was a project to work on.
        if (!cmd.m_bQuit)
            return true;
        global_app_state.set_state(Global_app_state::closing, true);
        return false;
    }
    bool failed = false;

    if (cmd.m_bBuild) {
        // Every script module of the project, rebuilt for the document's kernel thread.
        Qarta_vm_builder builder(doc->GetCallingThread(), {});
        if (builder.rebuild_all()) {
            std::cout << "-b: " << builder.report().summary() << std::endl;
        } else {
            std::cerr << "-b:\n" << builder.report().text() << std::flush;
            failed = true;
        }
    }
    if (cmd.m_bBuildUI) {
        if (!doc->RebuildUserInterface()) {
            std::cerr << "-bui:\n" << doc->GetLastErrorText() << std::flush;
            failed = true;
        }
        // The rebuilt sheets take the project's saved toolbar layout again.
        doc->ApplyToolbarPreset(false);
    }
    // The first script of the run that failed or did not run: a save after it would write a project
    // that is not what the run was asked to make.
    std::string script_failed;
    auto note_script = [&](bool ok, const char* what) {
        if (!ok) {
            failed = true;
            if (script_failed.empty())
                script_failed = what;
        }
    };
    if (cmd.m_bEval && !cmd.m_strCode.IsEmpty())
        note_script(evaluate_batch_text(*doc, cmd.m_strCode.c_str(), "-e"), "-e");
    for (const vq_string& code : cmd.m_strMoreCodes)
        if (cmd.m_bEval && !code.IsEmpty())
            note_script(evaluate_batch_text(*doc, code.c_str(), "-e"), "-e");
    if (cmd.m_bEvalFile && !cmd.m_strEvalFile.IsEmpty()) {
        std::string text;
        if (read_script_file(cmd.m_strEvalFile.c_str(), text)) {
            note_script(evaluate_batch_text(*doc, text, "-ef"), "-ef");
        } else {
            std::cerr << "-ef: " << cmd.m_strEvalFile.c_str() << ": the script file cannot be read"
                      << std::endl;
            note_script(false, "-ef");
        }
    }
    if (cmd.m_bScan)
        (void)v_system.scan_broken_string_properties(1, true);
    if (cmd.m_bPrecompile && !vqdoc::RequestBuild(*doc, cmd.m_strTarget.c_str())) {
        std::cerr << "-precompile:\n" << doc->GetLastErrorText() << std::flush;
        failed = true;
    }
    if (cmd.m_bRelease)
        vqdoc::ReleaseProject(false, {});
    if (cmd.m_bPre && !cmd.m_strPreCode.IsEmpty())
        note_script(evaluate_batch_text(*doc, cmd.m_strPreCode.c_str(), "-pre"), "-pre");
    if (cmd.m_bReleaseDate && !vqdoc::ApplyReleaseDate(*doc, cmd.m_strReleaseDate.c_str())) {
        std::cerr << "-rd: " << cmd.m_strReleaseDate.c_str() << " is not a date" << std::endl;
        failed = true;
    }
    if ((cmd.m_bSaveAs || cmd.m_bSave) && !script_failed.empty()) {
        std::cerr << (cmd.m_bSaveAs ? "-sa" : "-s") << ": nothing was saved, because the script of "
                  << script_failed << " did not run to its end" << std::endl;
    } else if (cmd.m_bSaveAs) {
        // A name without an extension gets the project's, as the save dialog gives it.
        const std::string target = shell::detail::batch_save_name(
            cmd.m_strTarget.c_str(), (archive().m_nStartupFlags & qarta_archive::startup_save_zipped) != 0);
        const BOOL saved = target.empty() ? doc->DoSave(nullptr, TRUE) : doc->DoSave(target.c_str(), TRUE);
        if (!saved) {
            std::cerr << "-sa: the project could not be saved" << (target.empty() ? "" : " as ") << target
                      << std::endl;
            failed = true;
        }
    } else if (cmd.m_bSave) {
        if (!doc->DoFileSave()) {
            std::cerr << "-s: the project could not be saved" << std::endl;
            failed = true;
        }
    }
    if (cmd.m_bDebug)
        doc->SetDebugMode(true);
    if (failed)
        m_nStartupExitCode = 1;
    if (cmd.m_bQuit) {
        global_app_state.set_state(Global_app_state::closing, true);
        return false;
    }
    return true;
}

void CRureVevApp::ShowStartSheet(int nFirstPage, int nForce) {
    qarta_archive& arc = archive();
    if (arc.m_nDocumentState & qarta_archive::doc_loaded) {
        const bool kernel = (arc.m_nStartupFlags & qarta_archive::startup_kernel_started) != 0;
        const bool opened = (arc.m_nDocumentState & qarta_archive::doc_opened_by_application) != 0;
        if (!(nForce & 1) || !(kernel || !opened))
            return;
    }
    run_start_sheet(*this, nFirstPage);
}
