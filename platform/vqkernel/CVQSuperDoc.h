// The project document's base: opens and saves the project through the kernel's archive, tells the data
// service, handles the documents deferred to idle time and gives the document's script interpreter.
#pragma once

#include "vqcore/variant.h"
#include "vqcore/vq_date.h"
#include "vqcore/vq_string.h"
#include "vqkernel/CVQDoc.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CBasicDebugger;
class CCollectionSensorManager;
class CFitServer;
class CSuperDocPort;
class CVQTypeDocPort;
struct CSuperInfo;
class Qvm_interpreter;
class qThread;
class qItem;
class qType;
class CUIStorage;
namespace kernel::script {
class Value;
}

// The data-access rights of one owner in a project: the owner word first, then what the owner may do
// with the project's data (every right, as the project's own rights are).
struct SDataAccessRights {
    enum : std::uint32_t { rights_read = 0x1, rights_write = 0x2, rights_all = 0xFFFFFFFFu };
    std::uint32_t m_nOwner = 0;
    std::uint32_t m_nRights = rights_all;
};

class CVQSuperDoc : public CVQDoc {
    DECLARE_DYNAMIC(CVQSuperDoc)
public:
    CVQSuperDoc();
    ~CVQSuperDoc() override;

    // Life cycle, through the kernel's archive.
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void OnCloseDocument() override;
    // Modified when flagged, or when the kernel holds changes made since the last open or save.
    BOOL IsModified() override;
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    // The user-interface storage where the document's dialog definitions are looked up by id: the
    // compiled repository's, one for the run.
    CUIStorage& getUIStorage() const;

    // The archive's answers to the last open and save (result codes of qarta_archive), and its text.
    int GetLastOpenResult() const noexcept { return m_nLastOpenResult; }
    int GetLastSaveResult() const noexcept { return m_nLastSaveResult; }
    const std::string& GetLastErrorText() const noexcept { return m_strLastError; }
    // Asked when the file holds contents of an older version; converting is refused unless a
    // derived document agrees.
    virtual BOOL ConfirmConversion(LPCTSTR lpszPathName);
    // The save mode the archive gets, from the start-up word.
    virtual int GetSaveMode() const;
    // Where repositories named by the project are looked for.
    virtual std::string PrepareRepositoryPath() const;

    // Deferred work: the request is kept in the archive's globals and carried out by ProcessDeferred.
    void RequestSave();
    void RequestSaveAs();
    void RequestClose(int nOptions = 0);
    void RequestReload(const std::string& overwritePath = {}, bool overwriteBackup = false);
    // Arms the auto-save of this document under its path.
    void ArmAutoSave(std::uint32_t interval_ms, std::uint64_t now);
    // Carries out what was deferred for this document and a due auto-save. After a close request the
    // document may be gone: answers false when it was closed.
    virtual bool ProcessDeferred(std::uint64_t now);

    // The collection sensor manager of this document: made by CreateSensorManager on first need, let go
    // with the document through DeleteSensorManager.
    CCollectionSensorManager* GetCollectionSensorManager();
    virtual CCollectionSensorManager* CreateSensorManager();
    virtual void DeleteSensorManager(CCollectionSensorManager* manager);

    // Scripting and threads.
    virtual Qvm_interpreter* GetBasicInterpreter();
    // The document's script debugger (the program's document has one; null here).
    virtual CBasicDebugger* GetDebugger() { return nullptr; }
    // The document's data server, that windows of the document take as theirs (null here).
    virtual CFitServer* GetDataServerPart() const noexcept { return nullptr; }
    virtual qThread* GetCallingThread() const;
    // Evaluates text with no item bound; false with the error kept when it fails.
    virtual bool NoncontextEvaluate(kernel::script::Value& result, const std::string& text);

    // Shows the item in the project's property explorer; the kernel's document has none (answers 0).
    virtual int ShowItemInExplorer(qItem* item) {
        (void)item;
        return 0;
    }

    // Resolves the records of a super port in order: the object each names and, when it asks for one,
    // the value of its property, which the port takes. False at the first record that cannot be
    // resolved; the kernel's document resolves none.
    virtual bool InterpretSuperInfos(CSuperDocPort* port, std::vector<CSuperInfo>& infos);

    // Types and repositories.
    virtual qType* GetEntityType(const std::string& name) const;
    // The kernel type of the code; null for none.
    qType* GetEntityType(std::uint32_t code) const;
    // The document's port over its user types, made on first use and kept with the document.
    CVQTypeDocPort* GetTypeDocPort();
    virtual bool IsRepositoryLoaded(const std::string& path) const;
    // Takes the types of a loaded repository over into the document; `conflicts` lists, a line each,
    // the types of the repository whose code the kernel held under another name ("Name: named Other by
    // file.qvr"; empty: none). Answers
    // how many types the repository made (new to the kernel); 0 for a repository that is not loaded.
    int GetTypesFromRepository(const std::string& repository, std::string& conflicts) const;
    // Deletes every item the repository (its origin number) brought into the project, as one step of
    // the calling thread that can be undone; answers how many went (none for a number of 0 or less).
    std::size_t RemoveAllDataByRepositoryId(int repositoryId);
    // Closes the documents opened in the background for this one (the repositories it serves as
    // documents of their own); the kernel's document opens none.
    virtual void CloseServerDocs() {}
    // Loads a repository into the kernel: a qarta_archive result code.
    virtual int LoadRepositoryDocument(const std::string& path);

    // Programs the project runs, in this order, each time it is opened from its file. They are kept in
    // the project file; a new project has none.
    virtual void GetOnOpenDocPrograms(std::vector<std::string>& programs) const;
    void SetOnOpenDocPrograms(std::vector<std::string> programs);
    // Internal: what the project file's content brought, without marking the project modified.
    void LoadOnOpenDocPrograms(std::vector<std::string> programs) { m_onOpenPrograms = std::move(programs); }
    const std::vector<std::string>& OnOpenDocPrograms() const noexcept { return m_onOpenPrograms; }
    // The program the project runs as it closes (empty: none); kept with the project.
    const std::string& GetOnCloseDocProgram() const noexcept { return m_onCloseProgram; }
    void SetOnCloseDocProgram(std::string program);
    void LoadOnCloseDocProgram(std::string program) { m_onCloseProgram = std::move(program); }

    // Script that may take a Back or Forward move of the navigation history over; empty for none.
    const std::string& GetHistoryMoveHandler() const noexcept { return m_historyMoveHandler; }
    void SetHistoryMoveHandler(std::string text) { m_historyMoveHandler = std::move(text); }
    // The script texts that save the present page visibility of the property sheets as the default,
    // and that bring that default back; empty when the model has none.
    void GetPagesVisibilityPresetActions(std::string& save, std::string& reset) const {
        save = m_pagesPresetSave;
        reset = m_pagesPresetReset;
    }
    void SetPagesVisibilityPresetActions(std::string save, std::string reset) {
        m_pagesPresetSave = std::move(save);
        m_pagesPresetReset = std::move(reset);
    }

    // The kernel document the document's base links to: the document is its own.
    CVQSuperDoc* GetKernelDocument() noexcept { return this; }
    // Whose data-access rights the document's base holds (0: the project's own).
    std::uint32_t GetRightsOwner() const noexcept { return m_nRightsOwner; }
    void SetRightsOwner(std::uint32_t owner) noexcept { m_nRightsOwner = owner; }
    // Registers a rights record; a record of the same owner is replaced. The document keeps the record
    // until it is closed.
    SDataAccessRights* AddDataAccessRights(std::unique_ptr<SDataAccessRights> rights);
    // The record of the owner, or null.
    const SDataAccessRights* FindDataAccessRights(std::uint32_t owner) const noexcept;
    std::size_t GetDataAccessRightsCount() const noexcept { return m_dataAccessRights.size(); }

    // A document that the archive does not read (a plain compound file) is taken by the archive as the
    // loaded one, so that closing it goes through the archive.
    void AttachToArchive();
    // After a load the answer of a save made before it belongs to no save of this project.
    void ForgetLastSaveResult() noexcept { m_nLastSaveResult = 0; }

    // Flags and modes.
    void SetFlag(std::uint32_t bits, bool on = true) noexcept;
    bool IsFlagSet(std::uint32_t bits) const noexcept { return (m_nFlags & bits) == bits; }
    virtual void SetDeveloperState(int state) { m_nDeveloperState = state; }
    virtual int GetDeveloperState() const { return m_nDeveloperState; }
    virtual void SetDebugMode(bool on) { m_bDebugMode = on; }
    virtual bool GetDebugMode() const { return m_bDebugMode; }
    // Work asked of the document at the next late-idle pass, one bit per action.
    void SetIdleDeveloperAction(unsigned action, bool on = true) noexcept {
        m_nIdleDeveloperActions =
            on ? (m_nIdleDeveloperActions | action) : (m_nIdleDeveloperActions & ~action);
    }
    bool IsIdleDeveloperActionSet(unsigned action) const noexcept {
        return (m_nIdleDeveloperActions & action) != 0;
    }
    // Handlers that watch files for the document: each runs once per late-idle pass, on the UI thread.
    using File_deamon_handler = std::function<void(CVQSuperDoc&)>;
    int AddFileDeamonHandler(File_deamon_handler handler);
    void RemoveFileDeamonHandler(int id) noexcept;
    void ExecuteFileDeamonHandlers();
    // The document's late work in idle time, once nothing else is due; the kernel document has none
    // of its own beyond what its derived documents add.
    virtual void OnLateIdle() {}
    virtual bool IsDeveloperPanelEnabled() const { return m_nDeveloperState != 0; }
    virtual bool IsErrMsgHidden() const { return m_bErrMsgHidden; }
    void HideErrMsg(bool hide) noexcept { m_bErrMsgHidden = hide; }
    // The date the project counts as released on (null: none set).
    void SetReleaeDate(const vq_date& date) noexcept { m_releaseDate = date; }
    const vq_date& GetReleaseDate() const noexcept { return m_releaseDate; }

    // Operations of subsystems this kernel does not carry: each answers failure and says so in
    // GetLastErrorText.
    virtual bool CanConnectToDB();
    virtual bool LoginDB(const std::string& user, const std::string& password);
    virtual void CloseDB() {}
    // Maintenance of a shared database. Releases the locks that clients which are gone left behind
    // (mode 1: those older than the lock timeout; mode 0: also every lock of another user), with the
    // number of locks released in `count`; `user` is for a database that tells clients apart by more
    // than their user (this one does not: null).
    // Clears the rows of a table of the database that only record something about rows that are gone.
    // Both answer false, saying why in GetLastErrorText, without a database.
    virtual bool clear_dead_client_locks(long& count, int mode, const char* user);
    virtual bool clear_db_table_info_rows(int table);
    // The database tuning the kernel keeps for the project's database session. Option 13 is the age, in
    // seconds, after which a lock counts as left behind by a client that is gone (900 until set); other
    // options are refused. `extra` is for an option that carries more than a number (none does: null).
    enum : int { db_option_old_locks_timeout = 13 };
    virtual bool SetDBOption(int option, long value, void* extra);
    // The option's value, 0 for an option that is not kept.
    long GetDBOption(int option) const noexcept;
    // How often, in milliseconds, the items are brought up to other users' commits while online.
    long GetItemRefreshRate() const noexcept { return m_nItemRefreshRate; }
    void SetItemRefreshRate(long ms) noexcept { m_nItemRefreshRate = ms; }
    // The items as the project's database session reads them: at most this many items read from the
    // database stay cached in memory. No flags are defined (0).
    class Items_repository {
    public:
        void set_database_items_cache_size(std::uint32_t size, int flags) noexcept {
            (void)flags;
            m_nCacheSize = size;
        }
        std::uint32_t database_items_cache_size() const noexcept { return m_nCacheSize; }

    private:
        std::uint32_t m_nCacheSize = 25000;
    };
    Items_repository& GetItemsRepository() noexcept { return m_itemsRepository; }
    const Items_repository& GetItemsRepository() const noexcept { return m_itemsRepository; }
    // The build of the project's script modules (every module with the full-build mark set, else the
    // modules whose text changed since the last build), then the invariant scan. False with the report
    // in GetLastErrorText when a module does not compile or a call is answered by nothing.
    virtual bool BuildProject(int flags);
    // Reads the user-interface data of the project and its repositories again (dialogs and pages);
    // false with every malformed definition in GetLastErrorText.
    virtual bool CompileUIData();
    // The build state: 0 reset before a build, then 1 built or 2 failed.
    void SetBuildState(int state) noexcept;
    int GetBuildState() const noexcept;
    bool AreMissingSymbolsReported() const;
    std::string GetMissingSymbolsReport() const;
    bool IsDebugInfoCurrent() const;
    std::string GetDebugInfoStateReport() const;
    // The whole report of the last build, one problem a line and the summary; empty before any build.
    std::string GetBuildReport() const;
    // The full-build mark (with its companion and lock) and the build it asks for.
    void SetFullBuild(bool on) noexcept { m_bFullBuild = on; }
    bool IsFullBuild() const noexcept { return m_bFullBuild; }
    void SetFullBuildCompanion(bool on) noexcept { m_bFullBuildCompanion = on; }
    bool IsFullBuildCompanion() const noexcept { return m_bFullBuildCompanion; }
    void SetFullBuildLock(bool on) noexcept { m_bFullBuildLock = on; }
    bool IsFullBuildLocked() const noexcept { return m_bFullBuildLock; }
    void SetFullBuildSecondCompanion(bool on) noexcept { m_bFullBuildSecondCompanion = on; }
    bool IsFullBuildSecondCompanion() const noexcept { return m_bFullBuildSecondCompanion; }
    // Brings the next build in line with the mark: a full build rebuilds every module.
    void AdjustFullBuildFlag() noexcept { m_bNextBuildFull = m_bFullBuild || m_bNextBuildFull; }
    bool IsNextBuildFull() const noexcept { return m_bNextBuildFull; }
    // The two marks a loaded project sets beside the full-build marks (0 and 1).
    void SetLoadedMark(int n, bool on) noexcept {
        if (n >= 0 && n < loaded_marks)
            m_loadedMarks[static_cast<std::size_t>(n)] = on;
    }
    bool IsLoadedMarkSet(int n) const noexcept {
        return n >= 0 && n < loaded_marks && m_loadedMarks[static_cast<std::size_t>(n)];
    }
    // Values kept per item for the loaded project: one tree of item handles per table, and the count of
    // tables in use. A project loaded anew starts with the table empty.
    void SetItemCacheValue(std::size_t table, std::uint64_t item, const variant& value);
    const variant* FindItemCacheValue(std::size_t table, std::uint64_t item) const;
    std::size_t GetItemCacheTablesUsed() const noexcept { return m_nItemCacheUsed; }
    void EmptyItemCache() noexcept;
    // Compile what the project holds: the invariants (checked over the items) and the script modules.
    bool PrecompileBasicModules();
    bool PrecompileInvariants();
    virtual bool ShortcutIsDefined(const std::string& key);
    // Whether the document binds a script to the key with the modifiers (Alt 1, Ctrl 2, Shift 4); the
    // kernel document binds none, the project document keeps its table.
    virtual bool ShortcutIsDefined(unsigned short key, unsigned short modifiers) {
        (void)key;
        (void)modifiers;
        return false;
    }
    virtual bool GetPageInstance(const std::string& name);

    // The message for a document whose check failed: code 100, the files of this system are older than
    // the ones the document was last opened or changed with (a content newer than this program reads).
    // The kernel's own message is the detail.
    enum : int { check_system_files_older = 100 };
    virtual vq_string GetCheckDocumentFailedMessage(int code, const vq_string& detail) const;

    // Reporting, overridden by the program's document to show it; the base keeps the text.
    virtual void ReportError(const std::string& text);
    // What a build says, one notice at a time: kind 1 an error, 2 a warning, 4 a message. The base
    // keeps nothing; the program's document collects them for the build output.
    virtual void ReportBuildNotice(int kind, const std::string& text) {
        (void)kind;
        (void)text;
    }
    virtual void SetStatusText(const std::string& text) { m_strStatus = text; }
    const std::string& GetStatusText() const noexcept { return m_strStatus; }

protected:
    bool NotAvailable(const char* what);
    void SetLastErrorText(std::string text) { m_strLastError = std::move(text); }

private:
    void MarkClean();
    void ForgetDeferred() noexcept;

    int m_nLastOpenResult = 0;
    int m_nLastSaveResult = 0;
    std::uint32_t m_nRightsOwner = 0;
    std::vector<std::unique_ptr<SDataAccessRights>> m_dataAccessRights;
    std::string m_strLastError;
    std::string m_strStatus;
    std::uint32_t m_nFlags = 0;
    long m_nOldLocksTimeout = 900;
    long m_nItemRefreshRate = 0;
    Items_repository m_itemsRepository;
    int m_nDeveloperState = 0;
    bool m_bDebugMode = false;
    unsigned m_nIdleDeveloperActions = 0;
    std::vector<std::pair<int, File_deamon_handler>> m_fileDeamonHandlers;
    int m_nNextFileDeamonHandler = 1;
    bool m_bErrMsgHidden = false;
    bool m_bFullBuild = false;
    bool m_bFullBuildCompanion = false;
    bool m_bFullBuildLock = false;
    bool m_bNextBuildFull = true; // the first build of a session builds everything
    bool m_bFullBuildSecondCompanion = false;
    static constexpr int loaded_marks = 2;
    std::array<bool, loaded_marks> m_loadedMarks{};
    std::vector<std::map<std::uint64_t, variant>> m_itemCache;
    std::size_t m_nItemCacheUsed = 0;
    vq_date m_releaseDate;
    bool m_bProjectLoaded = false;
    // Undo history as it stood when the project was last opened or saved.
    std::size_t m_nCleanUndo = 0;
    std::size_t m_nCleanRedo = 0;
    std::string m_pagesPresetSave;
    std::string m_pagesPresetReset;
    std::unique_ptr<Qvm_interpreter> m_pInterpreter;
    std::vector<std::string> m_onOpenPrograms;
    std::string m_onCloseProgram;
    std::string m_historyMoveHandler;
    CCollectionSensorManager* m_pSensorManager = nullptr;
    std::unique_ptr<CVQTypeDocPort> m_pTypePort;
};

namespace kernel::storage {
// The archive content that carries a project's on-open programs; registered once by the first
// document.
constexpr std::int32_t on_open_programs_content_id = 12;
constexpr const char* on_open_programs_content_tag = "OOPG";
bool register_on_open_programs_content();
// The content that carries the on-close program, registered with the on-open programs.
constexpr std::int32_t on_close_program_content_id = 16;
constexpr const char* on_close_program_content_tag = "OCPG";
std::vector<std::uint8_t> encode_on_open_programs(const std::vector<std::string>& programs);
// False with the reason when the data is damaged; `programs` is then left as it was.
bool decode_on_open_programs(const std::vector<std::uint8_t>& data, std::vector<std::string>& programs,
                             std::string& error);
} // namespace kernel::storage
