#include "vqkernel/CVQSuperDoc.h"

#include "vqkernel/Data_service.h"
#include "vqkernel/ports/CVQTypeDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "vqkernel/ui_storage.h"

#include <algorithm>
#include <filesystem>

IMPLEMENT_DYNAMIC(CVQSuperDoc, CVQDoc)

namespace {

qarta_archive& archive() {
    return qarta_archive::instance();
}

} // namespace

CVQSuperDoc::CVQSuperDoc() {
    kernel::storage::register_on_open_programs_content();
}

CVQTypeDocPort* CVQSuperDoc::GetTypeDocPort() {
    if (m_pTypePort == nullptr)
        m_pTypePort = std::make_unique<CVQTypeDocPort>(this);
    return m_pTypePort.get();
}

CUIStorage& CVQSuperDoc::getUIStorage() const {
    return CUIStorage::instance();
}

CVQSuperDoc::~CVQSuperDoc() {
    // Nothing deferred may name a document that is gone.
    ForgetDeferred();
    if (m_pSensorManager != nullptr)
        DeleteSensorManager(m_pSensorManager);
    if (qThread* t = GetCallingThread(); t && t->m_pDocument == this)
        t->m_pDocument = nullptr;
}

CCollectionSensorManager* CVQSuperDoc::GetCollectionSensorManager() {
    if (m_pSensorManager == nullptr)
        m_pSensorManager = CreateSensorManager();
    return m_pSensorManager;
}

CCollectionSensorManager* CVQSuperDoc::CreateSensorManager() {
    return new CCollectionSensorManager();
}

void CVQSuperDoc::DeleteSensorManager(CCollectionSensorManager* manager) {
    if (manager == m_pSensorManager)
        m_pSensorManager = nullptr;
    delete manager;
}

void CVQSuperDoc::ForgetDeferred() noexcept {
    if (g_pDocument2Save == this)
        g_pDocument2Save = nullptr;
    if (g_pDocument2SaveAs == this)
        g_pDocument2SaveAs = nullptr;
    if (g_pDocument2Close == this)
        g_pDocument2Close = nullptr;
    if (g_pDocument2Reload == this)
        g_pDocument2Reload = nullptr;
    if (qarta_archive_auto_save_timer.m_pDocument == this) {
        qarta_archive_auto_save_timer.done();
        qarta_archive_auto_save_timer.m_pDocument = nullptr;
    }
}

qThread* CVQSuperDoc::GetCallingThread() const {
    if (qThread* t = Qarta_server::get_current_calling_thread())
        return t;
    return Qarta_server::instance().system_main_thread();
}

void CVQSuperDoc::MarkClean() {
    CVQDoc::SetModifiedFlag(FALSE);
    if (qThread* t = GetCallingThread()) {
        m_nCleanUndo = t->undo_steps();
        m_nCleanRedo = t->redo_steps();
    }
}

BOOL CVQSuperDoc::IsModified() {
    if (m_bModified)
        return TRUE;
    qThread* t = GetCallingThread();
    return t &&
           (t->has_open_transaction() || t->undo_steps() != m_nCleanUndo || t->redo_steps() != m_nCleanRedo);
}

void CVQSuperDoc::SetModifiedFlag(BOOL bModified) {
    if (bModified)
        CVQDoc::SetModifiedFlag(TRUE);
    else
        MarkClean();
}

BOOL CVQSuperDoc::OnNewDocument() {
    if (m_bProjectLoaded) {
        archive().close_document(this);
        m_bProjectLoaded = false;
    }
    if (!CVQDoc::OnNewDocument())
        return FALSE;
    m_onOpenPrograms.clear();
    m_onCloseProgram.clear();
    if (qThread* t = GetCallingThread()) {
        t->m_pDocument = this;
        t->clear_undo_history();
    }
    m_nLastOpenResult = qarta_archive::result_not_handled;
    MarkClean();
    return TRUE;
}

BOOL CVQSuperDoc::ConfirmConversion(LPCTSTR) {
    return FALSE;
}

int CVQSuperDoc::GetSaveMode() const {
    return (archive().m_nStartupFlags & qarta_archive::startup_save_mode_1) ? qarta_archive::save_mode_1
                                                                            : qarta_archive::save_normal;
}

std::string CVQSuperDoc::PrepareRepositoryPath() const {
    const std::string& doc = archive().document_path();
    return doc.empty() ? std::string() : std::filesystem::path(doc).parent_path().string();
}

BOOL CVQSuperDoc::OnOpenDocument(LPCTSTR lpszPathName) {
    const std::string path = lpszPathName ? lpszPathName : "";
    m_strLastError.clear();
    if (path.empty()) {
        m_nLastOpenResult = qarta_archive::result_refused;
        ReportError("No file name given");
        return FALSE;
    }
    qarta_archive& a = archive();
    // The repositories the project is bound to are looked for in the document's repository folder
    // first; a document that names none looks beside the file.
    std::string folder = PrepareRepositoryPath();
    if (folder.empty())
        folder = std::filesystem::path(path).parent_path().string();
    // A file without on-open programs has none; the project that stays loaded when the read fails
    // keeps its own.
    std::vector<std::string> previousPrograms = std::move(m_onOpenPrograms);
    std::string previousCloseProgram = std::move(m_onCloseProgram);
    m_onOpenPrograms.clear();
    m_onCloseProgram.clear();
    int code = a.read(this, path, folder);
    if (code == qarta_archive::result_needs_conversion && ConfirmConversion(lpszPathName))
        code = a.convert_and_read(this, path, folder);
    m_nLastOpenResult = code;
    // A file the archive does not take is no project: it brings no programs of its own.
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_converted &&
        code != qarta_archive::result_not_handled) {
        m_onOpenPrograms = std::move(previousPrograms);
        m_onCloseProgram = std::move(previousCloseProgram);
    }
    switch (code) {
    case qarta_archive::result_loaded:
    case qarta_archive::result_converted:
        break;
    case qarta_archive::result_nothing_to_do:
        // The file is the project already open here.
        return TRUE;
    case qarta_archive::result_locked:
        ReportError(path + ": the file is in use by another process");
        return FALSE;
    case qarta_archive::result_needs_conversion:
        ReportError(path + ": the file was written by an older version and was not converted");
        return FALSE;
    default:
        ReportError(a.last_error().empty() ? path + ": the file could not be opened" : a.last_error());
        return FALSE;
    }
    m_bProjectLoaded = true;
    a.m_nDocumentState |= qarta_archive::doc_opened_by_application;
    if (qThread* t = GetCallingThread()) {
        t->m_pDocument = this;
        t->clear_undo_history();
    }
    if (qvm_data_service)
        qvm_data_service->on_document_file_loaded(a.get_stamp(), 0);
    MarkClean();
    // A converted project differs from its file until it is saved.
    if (code == qarta_archive::result_converted)
        CVQDoc::SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CVQSuperDoc::OnSaveDocument(LPCTSTR lpszPathName) {
    const std::string path = lpszPathName ? lpszPathName : "";
    m_strLastError.clear();
    qarta_archive& a = archive();
    qThread* t = GetCallingThread();
    // Pending changes belong in the file.
    if (t && t->has_open_transaction())
        t->commit_transaction();
    const int code = a.save(this, path, GetSaveMode());
    m_nLastSaveResult = code;
    if (code != qarta_archive::result_loaded) {
        ReportError(
            code == qarta_archive::result_locked
                ? path + ": the file is in use by another process"
                : (a.last_error().empty() ? path + ": the project could not be saved" : a.last_error()));
        return FALSE;
    }
    m_bProjectLoaded = true;
    qarta_archive_save_gate.document_saved();
    if (qvm_data_service)
        qvm_data_service->on_document_saved(t, 0);
    MarkClean();
    return TRUE;
}

void CVQSuperDoc::OnCloseDocument() {
    ForgetDeferred();
    qThread* t = GetCallingThread();
    if (qvm_data_service)
        qvm_data_service->on_closing_document(t, 0);
    m_pInterpreter.reset();
    m_onOpenPrograms.clear();
    m_onCloseProgram.clear();
    m_dataAccessRights.clear();
    if (m_bProjectLoaded) {
        archive().close_document(this);
        m_bProjectLoaded = false;
    }
    if (t) {
        t->clear_undo_history();
        if (t->m_pDocument == this)
            t->m_pDocument = nullptr;
    }
    CVQDoc::OnCloseDocument(); // may delete this
}

void CVQSuperDoc::RequestSave() {
    g_pDocument2Save = this;
    qarta_archive_save_gate.request();
}

void CVQSuperDoc::RequestSaveAs() {
    g_pDocument2SaveAs = this;
}

void CVQSuperDoc::RequestClose(int nOptions) {
    g_pDocument2Close = this;
    g_nDocument2CloseOptions = nOptions;
}

void CVQSuperDoc::RequestReload(const std::string& overwritePath, bool overwriteBackup) {
    g_pDocument2Reload = this;
    g_strDocument2ReloadOverwritePath = overwritePath;
    g_bDocument2ReloadOverwriteBackup = overwriteBackup;
}

void CVQSuperDoc::ArmAutoSave(std::uint32_t interval_ms, std::uint64_t now) {
    qarta_archive_auto_save_timer.setup(this, static_cast<LPCTSTR>(m_strPathName), GetSaveMode(), interval_ms,
                                        now);
}

bool CVQSuperDoc::ProcessDeferred(std::uint64_t now) {
    if (g_pDocument2SaveAs == this) {
        g_pDocument2SaveAs = nullptr;
        DoSave(nullptr);
    }
    if (g_pDocument2Save == this) {
        g_pDocument2Save = nullptr;
        if (!DoFileSave())
            qarta_archive_save_gate.document_saved(); // the request is answered, if by failure
    }
    auto& timer = qarta_archive_auto_save_timer;
    // A save already running keeps the auto-save pending for a later pass.
    if (timer.m_pDocument == this && timer.is_due(now) &&
        !(archive().m_nDocumentState & qarta_archive::doc_saving)) {
        const std::string name = timer.m_strName.empty() ? std::string(m_strPathName) : timer.m_strName;
        if (!name.empty() && IsModified())
            OnSaveDocument(name.c_str());
        timer.done();
    }
    if (g_pDocument2Reload == this) {
        g_pDocument2Reload = nullptr;
        const std::string path = g_strDocument2ReloadOverwritePath.empty()
                                     ? std::string(m_strPathName)
                                     : g_strDocument2ReloadOverwritePath;
        g_strDocument2ReloadOverwritePath.clear();
        if (!path.empty()) {
            if (m_bProjectLoaded) {
                archive().close_document(this);
                m_bProjectLoaded = false;
            }
            if (OnOpenDocument(path.c_str()))
                SetPathName(path.c_str(), FALSE);
        }
    }
    if (g_pDocument2Close == this) {
        g_pDocument2Close = nullptr;
        OnCloseDocument();
        return false;
    }
    return true;
}

Qvm_interpreter* CVQSuperDoc::GetBasicInterpreter() {
    if (!m_pInterpreter)
        m_pInterpreter = std::make_unique<Qvm_interpreter>();
    return m_pInterpreter.get();
}

bool CVQSuperDoc::NoncontextEvaluate(kernel::script::Value& result, const std::string& text) {
    Qvm_interpreter* vm = GetBasicInterpreter();
    const kernel::script::Value self = vm->GetSelfRef();
    vm->SetSelfRef(kernel::script::Value());
    const bool ok = vm->Evaluate(result, text, VM_EVALUATE);
    vm->SetSelfRef(self);
    if (!ok)
        m_strLastError = vm->GetLastError() ? vm->GetLastError()->text() : text;
    return ok;
}

vq_string CVQSuperDoc::GetCheckDocumentFailedMessage(int, const vq_string& detail) const {
    return detail;
}

bool CVQSuperDoc::InterpretSuperInfos(CSuperDocPort*, std::vector<CSuperInfo>&) {
    return false;
}

qType* CVQSuperDoc::GetEntityType(const std::string& name) const {
    return qEngine_resources::instance().get_qtype(name);
}

qType* CVQSuperDoc::GetEntityType(std::uint32_t code) const {
    return qEngine_resources::instance().get_qtype(code);
}

bool CVQSuperDoc::IsRepositoryLoaded(const std::string& path) const {
    return archive().find_repository(path) > 0;
}

int CVQSuperDoc::GetTypesFromRepository(const std::string& repository, std::string& conflicts) const {
    conflicts.clear();
    const qarta_archive& a = archive();
    const int origin = a.find_repository(repository);
    if (origin <= 0)
        return 0;
    const std::vector<std::string>& loaded = a.repositories();
    const auto file_of = [&loaded](int o) {
        return o > 0 && static_cast<std::size_t>(o) <= loaded.size()
                   ? std::filesystem::path(loaded[static_cast<std::size_t>(o) - 1]).filename().string()
                   : std::string("the project");
    };
    const std::vector<qarta_archive::Type_conflict>& met = a.type_conflicts(origin);
    for (const qarta_archive::Type_conflict& c : met) {
        if (!conflicts.empty())
            conflicts += "\n";
        conflicts += c.name + ": named " + c.existing_name + " by " + file_of(c.existing_origin);
    }
    int types = 0;
    for (const qType* type : qEngine_resources::instance().get_types())
        if (type->origin() == origin)
            ++types;
    return types;
}

std::size_t CVQSuperDoc::RemoveAllDataByRepositoryId(int repositoryId) {
    if (repositoryId <= 0)
        return 0;
    qThread* thread = GetCallingThread();
    qEngine_resources& kernel = qEngine_resources::instance();
    std::vector<qItem*> doomed;
    for (qType* type : kernel.get_types()) {
        qCollection* all = type->GetQAllItemCollection();
        if (all == nullptr)
            continue;
        for (int i = 0; i < all->GetElementsNo(); ++i)
            if (qItem* item = all->GetAt(i); item != nullptr && item->origin() == repositoryId)
                doomed.push_back(item);
    }
    for (qItem* item : doomed)
        kernel.delete_item(thread, item);
    if (thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    return doomed.size();
}

SDataAccessRights* CVQSuperDoc::AddDataAccessRights(std::unique_ptr<SDataAccessRights> rights) {
    if (!rights)
        return nullptr;
    const auto same = std::find_if(m_dataAccessRights.begin(), m_dataAccessRights.end(),
                                   [&rights](const auto& r) { return r->m_nOwner == rights->m_nOwner; });
    if (same != m_dataAccessRights.end()) {
        *same = std::move(rights);
        return same->get();
    }
    m_dataAccessRights.push_back(std::move(rights));
    return m_dataAccessRights.back().get();
}

const SDataAccessRights* CVQSuperDoc::FindDataAccessRights(std::uint32_t owner) const noexcept {
    for (const auto& r : m_dataAccessRights)
        if (r->m_nOwner == owner)
            return r.get();
    return nullptr;
}

void CVQSuperDoc::AttachToArchive() {
    archive().attach_document(this);
    m_bProjectLoaded = true;
}

int CVQSuperDoc::LoadRepositoryDocument(const std::string& path) {
    const std::filesystem::path p(path);
    const int code =
        archive().open_repository(GetCallingThread(), p.filename().string(), p.parent_path().string());
    if (code != qarta_archive::result_loaded && code != qarta_archive::result_nothing_to_do)
        ReportError(archive().last_error().empty() ? path + ": the repository could not be loaded"
                                                   : archive().last_error());
    return code;
}

void CVQSuperDoc::GetOnOpenDocPrograms(std::vector<std::string>& programs) const {
    programs = m_onOpenPrograms;
}

void CVQSuperDoc::SetOnOpenDocPrograms(std::vector<std::string> programs) {
    m_onOpenPrograms = std::move(programs);
    SetModifiedFlag(TRUE);
}

void CVQSuperDoc::SetOnCloseDocProgram(std::string program) {
    m_onCloseProgram = std::move(program);
    SetModifiedFlag(TRUE);
}

void CVQSuperDoc::SetFlag(std::uint32_t bits, bool on) noexcept {
    m_nFlags = on ? (m_nFlags | bits) : (m_nFlags & ~bits);
}

int CVQSuperDoc::AddFileDeamonHandler(File_deamon_handler handler) {
    if (!handler)
        return 0;
    const int id = m_nNextFileDeamonHandler++;
    m_fileDeamonHandlers.emplace_back(id, std::move(handler));
    return id;
}

void CVQSuperDoc::RemoveFileDeamonHandler(int id) noexcept {
    std::erase_if(m_fileDeamonHandlers, [id](const auto& entry) { return entry.first == id; });
}

void CVQSuperDoc::ExecuteFileDeamonHandlers() {
    // A handler may add or remove handlers: the pass runs over the ones there when it began.
    std::vector<int> ids;
    ids.reserve(m_fileDeamonHandlers.size());
    for (const auto& entry : m_fileDeamonHandlers)
        ids.push_back(entry.first);
    for (int id : ids) {
        auto it = std::find_if(m_fileDeamonHandlers.begin(), m_fileDeamonHandlers.end(),
                               [id](const auto& entry) { return entry.first == id; });
        if (it == m_fileDeamonHandlers.end())
            continue;
        const File_deamon_handler handler = it->second;
        handler(*this);
    }
}

bool CVQSuperDoc::NotAvailable(const char* what) {
    m_strLastError = std::string(what) + " is not available in this installation";
    return false;
}

bool CVQSuperDoc::CanConnectToDB() {
    return NotAvailable("Database access");
}

bool CVQSuperDoc::LoginDB(const std::string&, const std::string&) {
    return NotAvailable("Database login");
}

bool CVQSuperDoc::SetDBOption(int option, long value, void* extra) {
    (void)extra;
    if (option != db_option_old_locks_timeout)
        return false;
    m_nOldLocksTimeout = value;
    return true;
}

long CVQSuperDoc::GetDBOption(int option) const noexcept {
    return option == db_option_old_locks_timeout ? m_nOldLocksTimeout : 0;
}

bool CVQSuperDoc::clear_dead_client_locks(long& count, int, const char*) {
    count = 0;
    return NotAvailable("Database access");
}

bool CVQSuperDoc::clear_db_table_info_rows(int) {
    return NotAvailable("Database access");
}

bool CVQSuperDoc::BuildProject(int) {
    using kernel::script::Build_state;
    kernel::script::Script_namespace& ns = GetBasicInterpreter()->machine().ns();
    std::vector<kernel::script::Build_module> modules = kernel::script::project_modules();
    // An incremental build compiles the modules whose text changed; the calls of every module are
    // checked either way.
    if (!m_bNextBuildFull &&
        !kernel::script::qvm_build_settings().on(kernel::script::Build_settings::always_full))
        std::erase_if(modules, [&](const kernel::script::Build_module& m) {
            const int id = ns.find_module(m.name);
            return id > 0 && ns.module_code(id) && ns.module_source(id) == m.source;
        });
    kernel::script::Build_report report = kernel::script::build_modules(ns, modules);
    kernel::script::scan_invariants(GetBasicInterpreter()->machine(), report);
    m_bNextBuildFull = !report.ok(); // a failed build is done whole next time
    // The build a loaded project asked for is done: the full-build switch answers again.
    if (report.ok()) {
        m_bFullBuildCompanion = false;
        m_bFullBuildSecondCompanion = false;
    }
    for (const kernel::script::Build_problem& p : report.problems)
        ReportBuildNotice(p.kind == kernel::script::Build_problem::invariant ? 2 : 1, p.describe());
    ReportBuildNotice(4, report.summary());
    const bool ok = report.ok();
    m_strLastError = ok ? std::string() : report.text();
    Build_state::instance().set_report(std::move(report));
    return ok;
}

void CVQSuperDoc::SetItemCacheValue(std::size_t table, std::uint64_t item, const variant& value) {
    if (table >= m_itemCache.size())
        m_itemCache.resize(table + 1);
    m_itemCache[table][item] = value;
    m_nItemCacheUsed = std::max(m_nItemCacheUsed, table + 1);
}

const variant* CVQSuperDoc::FindItemCacheValue(std::size_t table, std::uint64_t item) const {
    if (table >= m_nItemCacheUsed)
        return nullptr;
    const auto& tree = m_itemCache[table];
    const auto at = tree.find(item);
    return at != tree.end() ? &at->second : nullptr;
}

void CVQSuperDoc::EmptyItemCache() noexcept {
    for (auto& tree : m_itemCache)
        tree.clear();
    m_nItemCacheUsed = 0;
}

bool CVQSuperDoc::PrecompileBasicModules() {
    m_bNextBuildFull = true;
    return BuildProject(0);
}

bool CVQSuperDoc::PrecompileInvariants() {
    kernel::script::Build_report report;
    kernel::script::scan_invariants(GetBasicInterpreter()->machine(), report);
    m_strLastError = report.text();
    return report.problems.empty();
}

namespace {
// The namespace of the document's interpreter, made on first use.
const kernel::script::Script_namespace& script_namespace(const CVQSuperDoc& doc) {
    return const_cast<CVQSuperDoc&>(doc).GetBasicInterpreter()->machine().ns();
}
} // namespace

void CVQSuperDoc::SetBuildState(int state) noexcept {
    kernel::script::Build_state::instance().set_state(state);
}

int CVQSuperDoc::GetBuildState() const noexcept {
    return kernel::script::Build_state::instance().state();
}

bool CVQSuperDoc::AreMissingSymbolsReported() const {
    return kernel::script::Build_state::instance().are_missing_symbols_reported(script_namespace(*this));
}

std::string CVQSuperDoc::GetMissingSymbolsReport() const {
    return kernel::script::Build_state::instance().missing_symbols_report(script_namespace(*this));
}

bool CVQSuperDoc::IsDebugInfoCurrent() const {
    return kernel::script::Build_state::instance().is_debug_info_current(script_namespace(*this));
}

std::string CVQSuperDoc::GetDebugInfoStateReport() const {
    return kernel::script::Build_state::instance().debug_info_state_report(script_namespace(*this));
}

std::string CVQSuperDoc::GetBuildReport() const {
    const auto& state = kernel::script::Build_state::instance();
    return state.has_report() ? state.report().text() : std::string();
}

bool CVQSuperDoc::CompileUIData() {
    const std::vector<std::string> problems = CUIStorage::instance().Compile();
    m_strLastError.clear();
    for (const std::string& p : problems)
        m_strLastError += p + "\n";
    return problems.empty();
}

bool CVQSuperDoc::ShortcutIsDefined(const std::string&) {
    return NotAvailable("Shortcuts");
}

bool CVQSuperDoc::GetPageInstance(const std::string&) {
    return NotAvailable("Repository pages");
}

void CVQSuperDoc::ReportError(const std::string& text) {
    m_strLastError = text;
}
