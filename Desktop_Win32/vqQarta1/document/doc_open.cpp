// Creating a project on the system repository and opening project files.
#include "desktop/User_informer_win32.h"
#include "document/CRureVevDoc.h"
#include "document/database_commands.h"
#include "document/doc_detail.h"
#include "document/document_data_part.h"
#include "document/script_commands.h"
#include "script_ide/Document_debugger.h"
#include "vqkernel/ports/View_port.h"

#include "document/CAppStartupSettings.h"
#include "document/CVQCommandLineInfo.h"
#include "document/Document_host.h"
#include "document/uiFocus_activator.h"

#include "desktop/Desktops.h"

#include "figura/CEntityDocItem.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_resource.h"
#include "qvm_os/app_state.h"
#include "qvm_os/memory_debug.h"
#include "qvm_os/process_point.h"
#include "vqcore/activity_register.h"
#include "vqcore/informer.h"
#include "vqcore/ini_settings.h"
#include "vqcore/process_heap.h"
#include "vqframe/CVQBar.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/Data_service.h"
#include "vqkernel/data_consistency.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/save_files.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using vqdoc::detail::Wait_cursor;

namespace vqdoc::detail {

Wait_cursor::Wait_cursor(CCmdTarget* target) : m_pTarget(target) {
    m_pTarget->BeginWaitCursor();
}

Wait_cursor::~Wait_cursor() {
    m_pTarget->EndWaitCursor();
}

Saving_run_mode::Saving_run_mode(qThread* thread)
    : m_pThread(thread), m_nSaved(thread != nullptr ? thread->m_nRunMode : qThread::run_normal) {
    if (m_pThread != nullptr)
        m_pThread->m_nRunMode = qThread::run_saving;
}

Saving_run_mode::~Saving_run_mode() {
    if (m_pThread != nullptr)
        m_pThread->m_nRunMode = m_nSaved;
}

CString load_text(unsigned id, const char* shipped) {
    CString text;
    if (!AfxLoadString(id, text) || text.IsEmpty())
        text = shipped;
    return text;
}

bool ends_with_no_case(const std::string& path, const char* ending) {
    const std::string e = ending;
    if (path.size() < e.size())
        return false;
    for (std::size_t i = 0; i < e.size(); ++i) {
        const char a = path[path.size() - e.size() + i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(e[i])))
            return false;
    }
    return true;
}

std::string folder_and_name(const std::string& folder, const char* name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace vqdoc::detail

namespace {

// Kernel document flag: the project was read from a file.
constexpr std::uint32_t flag_read_from_file = 0x4000000;

// Kernel document flag: saving writes the workspace side file.
constexpr std::uint32_t flag_write_workspace = 0x1000;

std::vector<CView*> document_views(CDocument& doc) {
    std::vector<CView*> views;
    for (POSITION pos = doc.GetFirstViewPosition(); pos != nullptr;)
        views.push_back(doc.GetNextView(pos));
    return views;
}

// Where the document links the "AppType" communicator, and which of its values is the type.
constexpr long app_type_link_slot = -10;
// The template the document's own sensors take their expressions from.
constexpr const char* app_settings_template = "DefaultVorelAppSettings";
// The type whose items make a model one of system entities.
constexpr const char* system_entity_type = "sysEntityType";
// The process point of the set-up after a load.
enum : int { point_post_load_setup = 24, point_document_open = 25 };

// Developer repositories and the machine each is checked for when "ProcessFileName" is set; none ship.
struct Developer_repository {
    const char* file;
    const char* machine;
};
constexpr Developer_repository developer_repositories[] = {{nullptr, nullptr}};

// Kernel data-consistency bit: the developer repository being opened is checked for its machine.
constexpr std::uint32_t consistency_developer_repository = 0x200;

void mark_developer_repository(const std::string& path) {
    CAbstractIniSettings* ini = GetIniSettings();
    int on = 0;
    if (ini == nullptr || !ini->GetInt(vq_string(""), vq_string("ProcessFileName"), on) || on == 0)
        return;
    const vq_string name = file_title_of_path(path.c_str());
    for (const Developer_repository& entry : developer_repositories)
        if (entry.file != nullptr && name.str() == entry.file) {
            qarta_data_consistency_info.flags |= consistency_developer_repository;
            qarta_data_consistency_info.machine = entry.machine;
            return;
        }
}

constexpr long app_type_value_index = 2;

// The activity register of error records.
constexpr int on_open_error_register = 8;

// The file of the system repository every new project is built on.
constexpr const char* system_repository = "system.qvr";

// The first bytes of every compound file.
constexpr unsigned char compound_file_signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A plain document is a compound file; any other file is refused before the document is touched.
void require_compound_file(LPCTSTR path) {
    CFile file;
    CFileException fe;
    if (!file.Open(path, CFile::modeRead, &fe))
        throw fe;
    unsigned char head[sizeof compound_file_signature] = {};
    const UINT got = file.Read(head, sizeof head);
    file.Close();
    if (got != sizeof head || std::memcmp(head, compound_file_signature, sizeof head) != 0)
        AfxThrowArchiveException(CArchiveException::badSchema, file_title_of_path(path).c_str());
}

// The end of a project: the application closes.
void close_application() {
    global_app_state.set_state(Global_app_state::closing, true);
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        main->PostMessage(WM_CLOSE, 0, 0);
}

} // namespace

vq_string file_title_of_path(const char* path) {
    if (path == nullptr)
        return vq_string();
    return vq_string(fs::path(path).filename().string());
}

std::string CRureVevDoc::GetSystemRepositoryFolder() const {
    // The system repository ships with the program, in its data folder: beside it in a build, under
    // <prefix>/share once installed.
    if (CAppStartupSettings* settings = StartupSettings();
        settings != nullptr && !settings->GetProgramFolder().IsEmpty())
        return settings->GetProgramFolder().str();
    const vq_string dir = GetExecutableDirectory();
    return dir.str();
}

std::string CRureVevDoc::PrepareRepositoryPath() const {
    if (CAppStartupSettings* settings = StartupSettings(); settings != nullptr) {
        const std::string folder = settings->GetDefaultRepositoryPath().str();
        if (!folder.empty())
            return folder;
    }
    return CZadIvoruDoc::PrepareRepositoryPath();
}

bool unattended_run = false;
bool nobody_to_ask = false;

BOOL CRureVevDoc::OnNewDocument() {
    // The numbers the project before gave out count no more.
    qEngine_resources::instance().GetMaxItemsMap().RemoveAll();
    const std::string repository =
        vqdoc::detail::folder_and_name(GetSystemRepositoryFolder(), system_repository);
    const int loaded = LoadRepositoryDocument(repository);
    if (loaded != qarta_archive::result_loaded && loaded != qarta_archive::result_nothing_to_do)
        return FALSE;
    Wait_cursor wait(this);
    superlines::Superlines_archive::release(m_superLines);
    LoadAllSuperLineParts();
    m_nLoadState |= load_in_progress;
    {
        // The project's types come from the first repository the document loaded.
        const std::vector<std::string>& repositories = qarta_archive::instance().repositories();
        const std::string first = repositories.empty() ? repository : repositories.front();
        std::string conflicts;
        GetTypesFromRepository(first, conflicts);
        OnRepositoryTypesLoaded(first);
    }
    m_nLoadState &= ~load_in_progress;
    m_nRepositoryDeveloperState = GetDeveloperState();
    // The project's data-access rights, owned as the document's base says.
    auto rights = std::make_unique<SDataAccessRights>();
    rights->m_nOwner = GetRightsOwner();
    m_pDataAccessRights = GetKernelDocument()->AddDataAccessRights(std::move(rights));
    m_bExtensionVariant = false;
    PostLoadSetup(1);
    if (!CZadIvoruDoc::OnNewDocument())
        return FALSE;
    if (qType* pages = GetEntityType("s_PageInstance"); pages != nullptr)
        pages->SetInstanceId(500);
    CreateProjectItem();
    // The new project is whole as it stands: its window shows the default repository's pages and
    // sheets at once, so the user is not sent to save, close and open it again before working.
    return TRUE;
}

void CRureVevDoc::CreateProjectItem() {
    qType* type = GetEntityType(project_type_name);
    if (type == nullptr || GetProjectItem() != nullptr)
        return;
    qThread* thread = GetCallingThread();
    if (qEngine_resources::instance().create_item(thread, type) == nullptr)
        return;
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    // What a new project starts with (its label layout, say) is the repository's to say: the script of
    // its "NewProject" template runs on the project item. A failing script leaves the project as made.
    const std::string contents =
        qEngine_resources::instance().get_templates().GetTemplateField("NewProject", "Script");
    if (!contents.empty()) {
        std::string error;
        RunProjectText(contents, error);
    }
    // The item and its contents are part of the new project, not a change the user made or could undo.
    if (thread != nullptr)
        thread->clear_undo_history();
    SetModifiedFlag(FALSE);
    // Until the user goes elsewhere, the new project is the context its items' operations are offered in.
    vqdoc::focus_activator.set_context_doc_item(GetProjectItem());
}

qItem* CRureVevDoc::GetProjectItem() const {
    qType* type = GetEntityType(project_type_name);
    qCollection* all = type != nullptr ? type->GetQAllItemCollection() : nullptr;
    if (all == nullptr)
        return nullptr;
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (qItem* item = all->GetAt(i); item != nullptr && item->origin() == 0 && !item->is_deleted())
            return item;
    return nullptr;
}

bool CRureVevDoc::IsViewTreeAvailble() const {
    if (GetProjectItem() == nullptr)
        return false;
    CWinApp* app = AfxGetApp();
    return app == nullptr || app->GetProfileInt("Settings", "Show tree", 1) != 0;
}

bool CRureVevDoc::RunProjectText(const std::string& text, std::string& error) {
    qItem* project = GetProjectItem();
    return RunTextOn(text,
                     project != nullptr
                         ? kernel::script::Value::from_object(kernel::binding::item_object(project))
                         : kernel::script::Value(),
                     error);
}

bool CRureVevDoc::RunTextOn(const std::string& text, const kernel::script::Value& self, std::string& error) {
    error.clear();
    Qvm_interpreter* vm = GetBasicInterpreter();
    if (vm == nullptr) {
        error = "the project has no script interpreter";
        return false;
    }
    const kernel::script::Value previous = vm->GetSelfRef();
    vm->SetSelfRef(self);
    kernel::script::Value result;
    bool ok = false;
    try {
        ok = vm->Evaluate(result, text, VM_EXECUTE, 1);
        if (!ok)
            error =
                vm->GetLastError() != nullptr ? vm->GetLastError()->text() : std::string("the script failed");
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unexpected failure";
    }
    vm->SetSelfRef(previous);
    // What the text changed is committed before anything else runs.
    if (qThread* thread = GetCallingThread(); thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(1, 1, 0);
    return ok;
}

namespace {

// Saves of this project killed before they finished (by the user, a crash, a full disk) left their
// private files beside it: the project, its workspace, its backup and the inner file of a zipped save.
void remove_save_leftovers(const std::string& path) {
    if (path.empty())
        return;
    namespace save_files = win32::save_files;
    const std::filesystem::path p(path);
    save_files::remove_leftovers(path);
    save_files::remove_leftovers(path + "_bak");
    save_files::remove_leftovers(std::filesystem::path(p).replace_extension(".qvw").string());
    save_files::remove_leftovers(std::filesystem::path(p).replace_extension(".qvp").string());
}

} // namespace

BOOL CRureVevDoc::OnOpenDocument(LPCTSTR lpszPathName) {
    // The open fills the heap by tens of megabytes, on large pages; what comes after it, a little at
    // a time, on small ones.
    struct Heap_for_the_open {
        Heap_for_the_open() { vq_heap::expect_heap_growth(vq_heap::Heap_growth::bulk); }
        ~Heap_for_the_open() { vq_heap::expect_heap_growth(vq_heap::Heap_growth::gradual); }
    } heap_for_the_open;
    Process_point section(point_document_open);
    m_dwOpenStarted = ::GetTickCount();
    qarta_archive& archive = qarta_archive::instance();
    // The loaded bit stays the archive's own: it tells a second open of the project that is loaded.
    archive.m_nDocumentState &= ~qarta_archive::doc_closed;
    const std::string path = lpszPathName != nullptr ? lpszPathName : "";
    remove_save_leftovers(path);
    mark_developer_repository(path);

    // A file without super-line definitions has none: the ones held now must not survive into it, nor
    // be written into it by the next save. The project that stays loaded when the read fails keeps its
    // own.
    superlines::Superline_array previousSuperLines = std::move(m_superLines);
    m_superLines.clear();
    // Conversion is asked through ConfirmConversion: agreed unless the command line says to close
    // instead.
    // Every project is built on the system repository. A file names the repositories it is bound to,
    // but one written before it did comes back on the system repository all the same, with the model
    // its new self had.
    if (const std::string system =
            vqdoc::detail::folder_and_name(GetSystemRepositoryFolder(), system_repository);
        !IsRepositoryLoaded(system) && fs::is_regular_file(system))
        LoadRepositoryDocument(system);
    BOOL opened = FALSE;
    {
        Progress_scope progress("Apertura del progetto", file_title_of_path(path.c_str()).c_str());
        opened = CZadIvoruDoc::OnOpenDocument(lpszPathName);
    }
    // The load has let its own copies go: their pages go back before the project's views and trees
    // are built, which would not fill them all (a large project's: a few megabytes a small one leaves
    // stay for what comes next).
    constexpr std::size_t worth_giving_back = std::size_t(8) << 20;
    vq_heap::give_back_free_pages(worth_giving_back);
    int code = GetLastOpenResult();
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_converted &&
        code != qarta_archive::result_not_handled)
        m_superLines = std::move(previousSuperLines);
    // The parts follow the definitions the document holds now (a file without any has none).
    LoadAllSuperLineParts();
    if (code == qarta_archive::result_needs_conversion && close_instead_of_conversion)
        code = qarta_archive::result_server_exception;

    if (code == qarta_archive::result_server_exception) {
        // The platform cannot go on: the application closes, and the open has failed.
        close_application();
        return FALSE;
    }
    SetTitle(file_title_of_path(path.c_str()));
    switch (code) {
    case qarta_archive::result_loaded:
    case qarta_archive::result_converted:
        if (!opened)
            return FALSE;
        ForgetLastSaveResult();
        if (qvm_memory_debug.is_on())
            qvm_memory_debug.check_heap("docPrpEx");
        if (!(archive.m_nDocumentState & qarta_archive::doc_loaded_into_existing)) {
            // The project's windows come back as the workspace left them; the set-up shows them. Their
            // first update runs with the interface locked: the set-up's interface refresh fills what
            // they show (the explorer's pages and trees) once, after it.
            if (!(m_nOpenMode & open_mode_background) && GetFirstViewPosition() != nullptr) {
                struct Interface_lock {
                    CRureVevDoc& doc;
                    explicit Interface_lock(CRureVevDoc& d) : doc(d) { doc.SetInterfaceLock(true); }
                    ~Interface_lock() { doc.SetInterfaceLock(false); }
                    Interface_lock(const Interface_lock&) = delete;
                    Interface_lock& operator=(const Interface_lock&) = delete;
                } lock(*this);
                LoadWorkspace(GetWorkspacePath(vq_string(path)));
            }
            PostLoadSetup(0);
        }
        // A database project comes back offline: going online asks for the login.
        if (vqdoc::restore_database_binding_state(*this))
            SetDatabaseState(true, false);
        archive.m_nDocumentState |= qarta_archive::doc_loaded;
        // A repository the project is bound to that is not found leaves the project with the types it
        // keeps itself: the user hears which are missing.
        if (const std::string& why = archive.last_error();
            !why.empty() && !(m_nOpenMode & open_mode_background) && informer != nullptr)
            informer->MessageBoxA(CString("Il progetto è stato aperto senza alcuni archivi che usa:\n") +
                                      CString(why.c_str()),
                                  MB_OK | MB_ICONEXCLAMATION);
        return TRUE;
    case qarta_archive::result_locked: {
        const CString text =
            vqdoc::detail::load_text(IDS_FILE_CANNOT_BE_OPENED, "Il file non puo'  essere aperto ") +
            CString(file_title_of_path(path.c_str()).c_str()) +
            vqdoc::detail::load_text(IDS_FILE_OPEN_IN_OTHER_PROCESS,
                                     "perche' e' gia' aperto da un altro processo.");
        informer->MessageBoxA(text, MB_OK | MB_ICONEXCLAMATION);
        if (!(archive.m_nStartupFlags & qarta_archive::startup_kernel_started))
            close_application();
        return FALSE;
    }
    case qarta_archive::result_nothing_to_do:
        return TRUE;
    case qarta_archive::result_not_handled:
        break;
    default:
        // A project opened for the user says why it did not open; one read in the background is
        // reported by the document that asked for it.
        if (!(m_nOpenMode & open_mode_background)) {
            // The file is named once, by the archive's reason when it does.
            const std::string& reason = GetLastErrorText();
            const std::runtime_error why(reason);
            ReportSaveLoadException(reason.find(path) == std::string::npos ? lpszPathName : nullptr, &why,
                                    FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        }
        return FALSE;
    }

    // A file the archive does not take: no repository waits for an interface build, and no item number
    // given out before counts.
    g_aRepositories4UIBuild.clear();
    g_aRepositories4BuildGrid.clear();
    qEngine_resources::instance().GetMaxItemsMap().RemoveAll();
    if (vqdoc::detail::ends_with_no_case(path, ".qvr") &&
        ShowMessageBox("You are opening the repository (.qvr) file with the end user version of "
                       "application.\nIt is not recommended to save this file.\nAre you sure to continue ?",
                       MB_YESNO) != IDYES)
        return FALSE;
    if (!OpenPlainDocument(lpszPathName))
        return FALSE;
    if (qvm_data_service != nullptr)
        qvm_data_service->on_document_file_loaded(archive.get_stamp(), 0);
    // Closing it then goes through the archive, as a project's close does.
    AttachToArchive();
    PostLoadSetup(0);
    CVQBar::m_bDockumentLoaded = true;
    return TRUE;
}

BOOL CRureVevDoc::OpenPlainDocument(LPCTSTR lpszPathName) {
    try {
        // Anything else would open as an empty project, and a save would then write over the file.
        require_compound_file(lpszPathName);
        // The file is no archive: the kernel document's own open, which reads archives, is passed over.
        // NOLINTNEXTLINE(bugprone-parent-virtual-call): the OLE document reads the compound file
        if (!COleDocument::OnOpenDocument(lpszPathName))
            return FALSE;
    } catch (const std::exception& e) {
        ReportSaveLoadException(lpszPathName, &e, FALSE, AFX_IDP_FAILED_TO_OPEN_DOC);
        return FALSE;
    }
    SetFlag(0x200000);
    return TRUE;
}

BOOL CRureVevDoc::ConfirmConversion(LPCTSTR) {
    return close_instead_of_conversion ? FALSE : TRUE;
}

void CRureVevDoc::Serialize(CArchive& ar) {
    Wait_cursor wait(this);
    // What the sheet bars show now is written with the document.
    if (ar.IsStoring())
        if (Document_host* host = Document_host::get())
            host->update_document_sheets(*this);
    CZadIvoruDoc::Serialize(ar);
}

int CRureVevDoc::PostLoadSetup(int bNewDocument) {
    // The whole set-up is one section of the thread's process points.
    Process_point section(point_post_load_setup);
    qThread* thread = GetCallingThread();
    const int runMode = thread != nullptr ? thread->m_nRunMode : qThread::run_normal;
    if (thread != nullptr)
        thread->m_nRunMode = qThread::run_saving;
    // A project just loaded asks for a full build, and its two loaded marks are set.
    SetFullBuild(true);
    SetFullBuildCompanion(true);
    SetFullBuildSecondCompanion(true);
    AdjustFullBuildFlag();
    SetLoadedMark(0, true);
    SetLoadedMark(1, true);
    // The model's application type item; a model without one gives an empty link.
    qType* appType = GetEntityType("AppType");
    qItem* appTypeItem = appType != nullptr ? appType->GetTypeQItem() : nullptr;
    m_pAppTypeLink->link(appTypeItem != nullptr ? CEntityDocItem::CreateItemCommunicator(appTypeItem)
                                                : nullptr,
                         0, app_type_link_slot);
    vqdoc::BindScriptSettings(*this);
    vqdoc::BindScriptData(*this);
    if (qvm_data_service != nullptr)
        qvm_data_service->on_binary_document_opened(0, 0);
    // A project without the setting has no name of its own.
    kernel::script::Value name;
    m_strApplicationName.Empty();
    if (Qvm_interpreter* vm = GetBasicInterpreter();
        vm != nullptr && vm->Evaluate(name, "settings.ApplicationProps.ApplicationName", VM_EVALUATE, 1))
        m_strApplicationName = kernel::script::to_text(name).c_str();
    Document_host* host = Document_host::get();
    if (host != nullptr)
        host->reset_status_bar_panes();
    // The document's own sensors take their expressions from the model's template.
    qEngine_resources::instance().get_templates().SetSensorsExpression(app_settings_template,
                                                                       *m_pAppTypeLink);
    // Whether the model holds system entities, where the database asks it.
    qarta_archive& archive = qarta_archive::instance();
    if (archive.m_nDatabaseMode & qarta_archive::db_system_entities)
        if (qType* entities = qEngine_resources::instance().get_qtype(std::string_view(system_entity_type))) {
            qCollection* all = entities->GetQAllItemCollection();
            if (all != nullptr && all->GetElementsNo() > 0)
                archive.m_nDocumentType |= qarta_archive::type_system_entities;
            else
                archive.m_nDocumentType &= ~qarta_archive::type_system_entities;
        }
    // The repositories' script modules, before anything runs that may call them.
    if (m_pScriptDebugger)
        m_pScriptDebugger->load_modules();
    if (!bNewDocument && (archive.m_nOptions & qarta_archive::option_on_open_programs))
        RunOnOpenPrograms();

    // A document opened in the background for another one gets no interface work.
    const bool background = (m_nOpenMode & open_mode_background) != 0;
    if (!background) {
        // Until the user goes elsewhere, the project is the context its items' operations are offered in.
        vqdoc::focus_activator.set_context_doc_item(GetProjectItem());
        if (!bNewDocument) {
            POSITION pos = GetFirstViewPosition();
            CView* first = pos != nullptr ? GetNextView(pos) : nullptr;
            CFrameWnd* frame = first != nullptr ? first->GetParentFrame() : nullptr;
            if (frame != nullptr && GetDocTemplate() != nullptr) {
                m_bInterfaceLock = true;
                GetDocTemplate()->InitialUpdateFrame(frame, this, TRUE);
                m_bInterfaceLock = false;
            }
        }
        // The user toolbars as the project saved them, brought in line with the repository's toolbars;
        // the interface refresh makes their sheet bars.
        ApplyToolbarPreset(false);
        LoadToolbarLayout();
        RefreshUserInterface(bNewDocument ? 0 : 1, 1, 0);
        // The desktops place their frames themselves.
        if (host != nullptr && !desktops::enabled()) {
            const std::vector<CView*> views = document_views(*this);
            for (auto it = views.rbegin(); it != views.rend(); ++it)
                host->apply_saved_placement((*it)->GetParentFrame());
        }
        // A project with windows keeps their placement in its workspace.
        if (GetFirstViewPosition() != nullptr)
            SetFlag(flag_write_workspace);
    }
    if (thread != nullptr) {
        if (thread->has_open_transaction())
            thread->commit_transaction(1, 1, 0);
        thread->m_nRunMode = runMode;
    }
    if (!background) {
        // The desktops place the frames themselves, but a frame held back still has to show:
        // its first showing is what maximises it.
        ApplyDeferredFrameActivation();
        if (host != nullptr)
            host->refresh_main_frame();
        // The loaded model decides whether the project works with desktops.
        desktops::reset();
    }
    // What was kept per item belonged to the project before.
    EmptyItemCache();
    if (!bNewDocument)
        SetFlag(flag_read_from_file);
    return 1;
}

void CRureVevDoc::ApplyDeferredFrameActivation() {
    Document_host* host = Document_host::get();
    if (host == nullptr)
        return;
    const std::vector<CView*> views = document_views(*this);
    for (auto it = views.rbegin(); it != views.rend(); ++it) {
        CFrameWnd* frame = (*it)->GetParentFrame();
        // Only a frame that held its activation back has a show command to apply.
        if (!host->is_activation_deferred(frame))
            continue;
        host->defer_activation(frame, false);
        host->apply_deferred_activation(frame);
    }
}

long CRureVevDoc::GetApplicationType() {
    CFitServer* server = m_pAppTypeLink ? m_pAppTypeLink->GetServer(app_type_link_slot) : nullptr;
    variant value;
    if (server == nullptr || !server->GetVData(value, app_type_value_index))
        return 0;
    const kernel::script::Value converted = kernel::binding::to_value(value);
    // An item is no application type.
    if (converted.type() == kernel::script::Vt::item)
        return 0;
    return view_port_container_value(converted);
}

std::size_t CRureVevDoc::RunOnOpenPrograms() {
    std::vector<std::string> programs;
    GetOnOpenDocPrograms(programs);
    qThread* thread = GetCallingThread();
    std::size_t failed = 0;
    for (std::size_t i = 0; i < programs.size(); ++i) {
        const std::string& text = programs[i];
        if (!text.empty()) {
            std::string why;
            const bool ok = RunProjectText(text, why);
            // One failing program neither stops the others nor interrupts the opening: it is logged
            // and the error indicator tells the user there is something to look at.
            if (!ok) {
                ++failed;
                const std::string line =
                    "On-open program " + std::to_string(i + 1) + " failed: " + (why.empty() ? text : why);
                Activity_register(on_open_error_register, 5) << line.c_str();
                ReportError(line);
                if (informer != nullptr)
                    informer->raise_error_indicator();
            }
        }
        // What each program changed is committed before the next one runs.
        if (thread != nullptr && thread->has_open_transaction())
            thread->commit_transaction(1, 1, 0);
    }
    return failed;
}

void CRureVevDoc::AdjustDocumentExtension(CString& name) const {
    if (m_bExtensionVariant && name.GetLength() >= 2)
        name.SetAt(name.GetLength() - 2, 'o');
}
