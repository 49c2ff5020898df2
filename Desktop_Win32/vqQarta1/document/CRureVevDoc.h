// The project document: every open project is one of these. It creates, opens, saves and closes
// projects and templates through the kernel's archive, keeps the backups and the workspace side file,
// and answers the operations through which the kernel reaches the application.
#pragma once

#include "document/Bar_layout_record.h"
#include "document/COperationStatistics.h"
#include "document/Event_handler_set.h"
#include "document/archives_list.h"
#include "document/external_repository.h"
#include "document/goto_queue.h"
#include "document/late_idle.h"
#include "document/member_pages.h"
#include "document/super_lines_content.h"
#include "document/transactions.h"
#include "figura/CZadIvoruDoc.h"
#include "script_ide/error_reporters.h"

#include "vqcore/err_exeption.h"
#include "vqcore/h_ptr.h"
#include "vqcore/vq_string.h"
#include "vqkernel/ports/View_port.h"
#include "vqkernel/script_value.h"
#include "win32/win32_dialogs.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Presentation_header;
class CControlBar;
class CCmdUI;
class CFitClient;
class CVQGridItem;
class CMFCPrintingDevice;
class CFitServer;
class CView;
class qItem;
class qType;
class CAppStartupSettings;
class CColorManager;
class CFitFace;
class CSuperDocPort;
class CSize;
struct CSuperInfo;
class CFitGrid;
class CPrintDialog;
class Graph_resources;
class CRecentFileList;
class Document_data_part;
class Document_script_debugger;
class h_target;
class vq_memory;
class variant;
namespace vqdoc {
class Database_session;
struct Database_ui;
} // namespace vqdoc
namespace kernel::database {
class Db_driver;
} // namespace kernel::database

// Messages of the program posted to the main window.
enum : UINT {
    WM_VQ_RESTART_APPLICATION = 0x8066,   // close everything and start again, asking to save
    WM_VQ_RESTART_WITHOUT_QUERY = 0x8067, // the same without the save query
};

// Command ids of the document's own commands.
enum : UINT {
    ID_FILE_SAVE_AS_TEMPLATE = 33085,
    ID_FILE_SAVE_AS_SECOND = 33086,
    ID_DOC_OPTION_1 = 33073,
    ID_DOC_OPTION_2 = 33162,
    ID_DOC_NOTHING = 32774,
    ID_SWITCH_DEBUG_MODE = 33038,
    ID_ADD_REPOSITORY = 33082,
    ID_REMOVE_REPOSITORY = 33083,
    ID_SAVE_AS_REPOSITORY = 33084,
    ID_BIND_REPOSITORY = 33132,
    ID_UPDATE_ALL_REPOSITORIES = 33145,
    ID_EXPORT_TOOLBARS = 33204,
    ID_LOG_SETTINGS = 33160,
    // Update only: on and checked while the document type carries document_type_mark_bit.
    ID_DOCUMENT_TYPE_MARK = 33195,
};

// Framework commands the document answers.
#ifndef ID_EDIT_UNDO
#define ID_EDIT_UNDO 0xE12B
#endif
#ifndef ID_EDIT_REDO
#define ID_EDIT_REDO 0xE12C
#endif

// String resources of the document's messages.
enum : UINT {
    IDS_FILE_CANNOT_BE_OPENED = 62869,
    IDS_FILE_CANNOT_BE_SAVED = 62870,
    IDS_FILE_OPEN_IN_OTHER_PROCESS = 62871,
    IDS_SAVING_PROJECT_FILE = 62853,
    IDS_READY = 32833,
    IDS_FILTER_ARCHIVE = 5,
    IDS_FILTER_TEMPLATE = 6,
    IDS_FILTER_PROJECT = 40,
    IDS_FILTER_PROJECT_ZIPPED = 41,
};

// When another part of the program sets it, the next Save As takes this name without a dialog and
// empties it.
extern vq_string document_name_for_save_as;

// Set by the application for a run driven by its command line alone (no one reads notices then).
extern bool unattended_run;
// Set by the application for an unattended run without a display: nobody can answer a dialog that
// waits for a choice, so such dialogs are refused instead of waiting for ever.
extern bool nobody_to_ask;

// The model's type of the project's own item.
constexpr const char* project_type_name = "tl_Project";

class CPagesSet;
class h_target;

class CRureVevDoc : public CZadIvoruDoc {
    DECLARE_DYNCREATE(CRureVevDoc)
public:
    CRureVevDoc();
    ~CRureVevDoc() override;
    CRureVevDoc(const CRureVevDoc&) = delete;
    CRureVevDoc& operator=(const CRureVevDoc&) = delete;

    // ---- Creating and opening
    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // A file the archive does not take, opened as a plain framework document.
    virtual BOOL OpenPlainDocument(LPCTSTR lpszPathName);
    void Serialize(CArchive& ar) override;
    // Older contents are converted unless the command line asked to close instead.
    BOOL ConfirmConversion(LPCTSTR lpszPathName) override;
    // Called once the types of the repository a new project is built on are loaded.
    virtual void OnRepositoryTypesLoaded(const std::string& repository) { (void)repository; }
    // Set-up after a project was created (bNewDocument) or read from a file; answers 1.
    virtual int PostLoadSetup(int bNewDocument);
    // Shows the project windows that held their activation back while the project opened.
    void ApplyDeferredFrameActivation();
    // Runs the project's on-open programs in order, committing after each; answers how many failed.
    std::size_t RunOnOpenPrograms();
    // The project's own item: the first project item of the model's project type (null when the model
    // has no such type or the project no such item).
    qItem* GetProjectItem() const;
    // Whether the project windows may show the tree of the project's items: the project has its item
    // and the user left the tree shown ("Show tree" of the settings, on when never written).
    bool IsViewTreeAvailble() const;
    // The expression whose value, on the explored item, tells the explorer's context toolbar to show
    // (nonzero) or to hide and empty itself; "1" unless the project sets another.
    const std::string& GetContextToolbarStateExpr() const noexcept { return m_contextToolbarStateExpr; }
    void SetContextToolbarStateExpr(std::string expression) {
        m_contextToolbarStateExpr = std::move(expression);
    }
    // Runs statements as the project's own programs run: on the document's interpreter with `self` the
    // project item, what they changed committed. False with the script's error text.
    bool RunProjectText(const std::string& text, std::string& error);
    // Runs a text with `self` the given value, committing what it changed; false with the error's text.
    bool RunTextOn(const std::string& text, const kernel::script::Value& self, std::string& error);
    // How another document opened this one: bit 1 (open_mode_background) in the background.
    enum : int { open_mode_main_document = 0x1, open_mode_background = 0x2 };
    void SetOpenMode(int mode) noexcept { m_nOpenMode = mode; }
    int GetOpenMode() const noexcept { return m_nOpenMode; }
    // The application's name from the project's settings, evaluated by the set-up.
    CString GetApplicationName() const { return m_strApplicationName; }
    // While the extension variant is on, the next-to-last letter of the name becomes 'o'.
    virtual void AdjustDocumentExtension(CString& name) const;
    void SetExtensionVariant(bool on) noexcept { m_bExtensionVariant = on; }
    // Set while a new project takes in the types of its repository.
    enum : std::uint32_t { load_in_progress = 0x1 };
    bool IsLoadInProgress() const noexcept { return (m_nLoadState & load_in_progress) != 0; }
    // The developer state of the repository a new project was built on.
    int GetRepositoryDeveloperState() const noexcept { return m_nRepositoryDeveloperState; }
    const SDataAccessRights* GetProjectDataAccessRights() const noexcept { return m_pDataAccessRights; }
    // When the last open began (GetTickCount).
    DWORD GetOpenStartTick() const noexcept { return m_dwOpenStarted; }
    // Where the system repository is looked for: the program's folder.
    virtual std::string GetSystemRepositoryFolder() const;
    std::string PrepareRepositoryPath() const override;
    int GetSaveMode() const override;

    // ---- Saving and closing
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    BOOL DoSave(LPCTSTR lpszPathName, BOOL bReplace = TRUE) override;
    BOOL CanCloseFrame(CFrameWnd* pFrame) override;
    BOOL SaveModified() override;
    void OnCloseDocument() override;
    // The workspace side file of a project ("<project>.qvw").
    virtual vq_string GetWorkspacePath(const vq_string& projectPath) const;
    virtual void SaveWorkspace(const vq_string& workspacePath);
    virtual bool LoadWorkspace(const vq_string& workspacePath);
    // Asks the main frame to reset itself for a project that closes, with the flags of what it clears.
    static void ResetMainFrame(unsigned flags);
    // The background services drop their work: the assistance threads hear it as message 0x80000 on
    // both of their queues. Answers how many readers of the assistance queue the message reached.
    static int PostServicesReset();
    // Posts the restart request to the main window: without the save query when bit 0 of flags is set.
    void RequestApplicationRestart(BYTE flags);
    // The document's save options: with save_option_no_workspace a save writes no workspace side file.
    enum : std::uint32_t { save_option_no_workspace = 0x2 };
    void SetSaveOptions(std::uint32_t options) noexcept { m_nSaveOptions = options; }
    std::uint32_t GetSaveOptions() const noexcept { return m_nSaveOptions; }
    // Views the last workspace file read asked for.
    int GetWorkspaceViewCount() const noexcept { return m_nWorkspaceViews; }
    // Number of entity types when the project was last saved.
    int GetSavedTypeCount() const noexcept { return m_nSavedTypeCount; }

    // ---- Commands (also called directly by the application's idle processing)
    afx_msg void OnFileClose();
    afx_msg void OnFileSave();
    afx_msg void OnFileSaveAs();
    afx_msg void OnFileSaveAsTemplate();
    afx_msg void OnUpdateFileSaveAsTemplate(CCmdUI* pCmdUI);
    afx_msg void OnToggleOption1();
    afx_msg void OnUpdateOption1(CCmdUI* pCmdUI);
    afx_msg void OnToggleOption2();
    afx_msg void OnUpdateOption2(CCmdUI* pCmdUI);
    afx_msg void OnDoNothing() {}
    // About: the wait cursor shown and taken away, then the application's about box.
    afx_msg BOOL OnAbout(UINT nID);
    afx_msg void OnUpdateDocumentTypeMark(CCmdUI* pCmdUI);
    afx_msg void OnEditUndo();
    afx_msg void OnEditRedo();
    afx_msg void OnUpdateLeaveAsIs(CCmdUI* pCmdUI);
    bool IsOption1Set() const noexcept { return m_bOption1; }
    bool IsOption2Set() const noexcept { return m_bOption2; }
    // The entity type whose item stands for the project (0 or less: none).
    long GetDocumentTypeId() const noexcept { return m_nDocumentTypeId; }
    void SetDocumentTypeId(long id) noexcept { m_nDocumentTypeId = id; }

    // ---- Transaction and server-mode commands
    afx_msg void OnUpdateDisconnect(CCmdUI* pCmdUI);
    afx_msg void OnCommitSyncItems();
    afx_msg void OnUpdateCommit(CCmdUI* pCmdUI);
    afx_msg void OnGetLatestVersion();
    afx_msg void OnRollbackSyncItems();
    afx_msg void OnUpdateRollback(CCmdUI* pCmdUI);
    afx_msg void OnUpdateCommand33136(CCmdUI* pCmdUI);
    afx_msg void OnToggleServerMode();
    afx_msg void OnUpdateServerMode(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEnabled(CCmdUI* pCmdUI);
    // Pending editor input of every editor, grid and sheet goes to the kernel.
    virtual void CommitEditorInput();
    // True when the database took the changes.
    virtual bool CommitSyncItems();
    void CommitEditorInputFor(int) { CommitEditorInput(); }
    void CommitEditText() { CommitEditorInput(); }
    // This edition never serves the document on the web.
    virtual bool IsHangingAsServer() const { return false; }
    // The document's database: ready and connected (the database subsystem sets them).
    bool IsDatabaseReady() const noexcept { return m_bDatabaseReady; }
    bool HasDatabaseConnection() const noexcept { return m_bDatabaseConnection; }
    void SetDatabaseState(bool ready, bool connected) noexcept {
        m_bDatabaseReady = ready;
        m_bDatabaseConnection = connected;
    }
    const vqdoc::Server_mode& GetServerMode() const noexcept { return m_serverMode; }

    // ---- Build output, link errors and diagnostics
    // The build: refused with a message in the real-types developer state (2); otherwise the build
    // state is reset, pending editor input committed and the kernel builds under the wait cursor. True
    // when the kernel's build succeeded.
    virtual bool BuildProjectCommand();
    // The interface data of the project's repositories compiled ("Building resources ... " in the
    // status line), then the build.
    virtual bool CompileRepositoryResources();
    // Code 100 gives the text that the system's files are older than the document's, with the detail
    // in parentheses; other codes the kernel's message.
    vq_string GetCheckDocumentFailedMessage(int code, const vq_string& detail) const override;
    afx_msg void OnBuildProject();
    afx_msg void OnToggleBuildSetting0();
    afx_msg void OnToggleBuildSetting1();
    afx_msg void OnToggleBuildSetting3();
    afx_msg void OnUpdateBuildSetting0(CCmdUI* pCmdUI);
    afx_msg void OnUpdateBuildSetting1(CCmdUI* pCmdUI);
    afx_msg void OnUpdateBuildSetting3(CCmdUI* pCmdUI);
    afx_msg void OnToggleFullBuild();
    afx_msg void OnUpdateFullBuild(CCmdUI* pCmdUI);
    afx_msg void OnShowLinkErrors();
    afx_msg void OnUpdateShowLinkErrors(CCmdUI* pCmdUI);
    afx_msg void OnShowScanOutput();
    afx_msg void OnShowBuildOutput();
    afx_msg void OnShowSystemNotifications();
    afx_msg void OnApplyProjectChanges();
    afx_msg void OnToggleHideErrorMessages();
    afx_msg void OnUpdateHideErrorMessages(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEnabledUnchecked(CCmdUI* pCmdUI);
    afx_msg void OnUpdateDeveloperState4(CCmdUI* pCmdUI);
    afx_msg void OnUpdateWithoutDeveloperState4(CCmdUI* pCmdUI);
    afx_msg void OnToggleBaseSwitch();
    afx_msg void OnUpdateBaseSwitch(CCmdUI* pCmdUI);
    afx_msg void OnNewToolbar() { CreateNewToolbar(); }
    // The application settings dialog; tells the user to reopen the project when the document type changed.
    afx_msg void OnApplicationSettings();
    // The application settings dialog for this document: true when the document type changed.
    virtual bool EditApplicationSettings();
    bool IsBaseSwitchSet() const noexcept { return m_bBaseSwitch; }
    // The notifications into the settings' "InvScanOutput" and the build output window, unless the
    // output is empty and "DontActivateEmptyOutput" keeps it hidden. False without script settings.
    virtual bool ShowBuildOutput();

    // ---- Script commands: the debugger window, exception debugging, the source search, module editing
    afx_msg void OnShowDebugger();
    afx_msg void OnUpdateShowDebugger(CCmdUI*) {}
    afx_msg void OnFindInBasicFiles();
    afx_msg void OnToggleExceptionDebugging();
    afx_msg void OnUpdateExceptionDebugging(CCmdUI* pCmdUI);
    afx_msg void OnEditScriptModule();

    // ---- Database commands (the project's binding to a data or developer database)
    vqdoc::Database_session& GetDatabaseSession();
    // Whether `session` is the one the document keeps (and its database options are its own).
    bool IsDatabaseSession(const vqdoc::Database_session& session) const noexcept {
        return m_pDatabaseSession.get() == &session;
    }
    // The computer and the user the project's database work is done in the name of; false (both empty)
    // when the project belongs to no database.
    bool get_current_db_syslogin_data(vq_string& computer, vq_string& user) const;
    // The database the project belongs to; empty when none.
    vq_string GetDBPath() const;
    bool clear_dead_client_locks(long& count, int mode, const char* user) override;
    bool clear_db_table_info_rows(int table) override;
    // The questions the database commands ask; by default the program's dialogs.
    void SetDatabaseUi(const vqdoc::Database_ui& ui);
    vqdoc::Database_ui GetDatabaseUi() const;
    // The database driver of the name: with an empty name the user picks one in the driver-selection
    // dialog first, and the name chosen is written back, also when loading then fails. Null when
    // nothing was chosen, or (with the reason shown) when the driver cannot be loaded.
    virtual kernel::database::Db_driver* LoadDatabaseDriver(vq_string& name);
    // The database options from the application's registry key and the configuration, handed to the
    // kernel (always true); and the two the user sets written back to that key (false without one).
    virtual bool LoadDatabaseOptions();
    virtual bool SaveDatabaseOptions();
    // True while the program's folder holds a database driver.
    bool CanConnectToDB() override;
    afx_msg void OnCreateDataDatabase();
    // Prepares the archive's document type and makes the project's data database (the command's work).
    virtual void CreateDataDatabase();
    afx_msg void OnCreateDeveloperDatabase();
    afx_msg void OnUpdateCreateDatabase(CCmdUI* pCmdUI);
    afx_msg void OnDisconnectFromDatabase();
    afx_msg void OnToggleOnline();
    afx_msg void OnUpdateToggleOnline(CCmdUI* pCmdUI);
    afx_msg void OnRelogin();
    afx_msg void OnUpdateRelogin(CCmdUI* pCmdUI);
    afx_msg void OnDatabaseSettings();
    // The user's database options (refresh, cache, read buffer), kept and the project saved on OK.
    virtual void ShowUserDatabaseSettings();
    // The kernel's collection sensor manager of this document reaches the program's communicators.
    CCollectionSensorManager* CreateSensorManager() override;
    afx_msg void OnUpdateDatabaseSettings(CCmdUI* pCmdUI);
    afx_msg void OnReleaseProject();
    // Asks for the old and the new password and changes it; true when changed.
    virtual bool ChangePassword();

    // ---- Repositories
    afx_msg void OnAddRepository();
    afx_msg void OnRemoveRepository();
    afx_msg void UpdateAllRepositories();
    afx_msg void OnUpdateRepositoryDocumentCommand(CCmdUI* pCmdUI);
    // A repository of the project as a document of its own, opened in the background: the one already
    // open for that file, or a new one; null when the file does not read as an archive. The project in
    // the kernel stays as it is. Bit 0 of the mode makes this document its main document.
    virtual vqdoc::Repository_document* OpenExternalRepository(const vq_string& path, int mode);
    // Closes and destroys a document OpenExternalRepository gave (flags reserved, 0).
    void CloseExtDocument(CDocument* doc, int flags);
    std::size_t GetExternalDocumentCount() const noexcept { return m_externalDocs.size(); }
    // The repository documents opened in the background for the project are closed.
    void CloseServerDocs() override;
    // Opens the repository in the background, saves it in the current version and closes it again,
    // calling `step` after each of the three; false with the reason.
    bool RewriteRepository(const std::string& path, std::string& error,
                           const std::function<void()>& step = {});
    // Copies the project's archives from the source folder to the target folder and, with an update
    // folder configured, starts the upgrade program and closes the application: 1 when copied and no
    // upgrade is configured, else 0.
    int CopyRepositoriesAndUpgrade(const vq_string& source, const vq_string& target);
    // The project's archives as the last copy listed them (kernel records, in origin order).
    CLoadRepositoryStruct_array& GetArchivesList() noexcept { return m_archivesList; }
    // The repository whose data the Remove command takes out: its origin number, 0 or less for none.
    virtual int SelectRepositoryToRemove();
    // A repository file chosen in an open dialog that starts at the pattern; empty when cancelled.
    virtual std::string ChooseRepositoryFile(const std::string& initialPattern);

    // ---- Pages of an item
    // Fills a page set with the item's pages, as the tab controls ask it: the program's page collection
    // (the forms register it), from its outermost level; nothing when none is registered.
    using Page_collection = void (*)(qItem* item, CPagesSet& set, h_target* context);
    static void SetPageCollection(Page_collection collection) noexcept;
    void FillPagesSet(qItem* item, CPagesSet& set, h_target* context = nullptr);

    // ---- Interface refresh, icon and debug mode
    // Rebuilds bitmaps, menus, sheets and explorers and reloads the application icon. Does nothing
    // while the interface is locked.
    virtual void RefreshUserInterface(int bReload, int reserved1 = 0, int reserved2 = 0);
    // The compiled interface again (interface data, menus, icons), the interface refreshed and the pages
    // of every entity property sheet rebuilt; false when a definition did not read (the last error
    // lists them), the rest is rebuilt anyway.
    virtual bool RebuildUserInterface();
    // The refresh and the sheets' pages of the rebuild, without compiling.
    void RefreshPropertySheetPages();
    // The grid presets the user changed go back to the repository's, and the interface follows.
    virtual void ResetDefaultGridPresets();
    // The settings' font lists filled with the installed fonts; answers how many lists were filled.
    int LoadFontLists();
    // ---- Menus, through the menu manager
    HMENU GetDefaultMenu() override;
    virtual HMENU GetWindowMenuPopup();
    // Runs the menu command (ids 1 to 254 of the main frame); false for an id the menus do not carry.
    bool ExecuteMenuAction(UINT id);
    // The document's menus built again, with its interpreter running their actions: the command count.
    int ReloadMenus();
    HMENU getToolbarMenu();
    // The command's hint into `out` (empty for an unknown id); answers `out`.
    vq_string& GetHintString(UINT id, vq_string& out);
    void SetInterfaceLock(bool on) noexcept { m_bInterfaceLock = on; }
    bool IsInterfaceLocked() const noexcept { return m_bInterfaceLock; }
    HICON GetApplicationIcon() const noexcept { return m_hApplicationIcon; }
    // The document's colours: the palette its settings name, read again with every interface refresh.
    CColorManager* GetColorManager() const noexcept { return m_pColorManager.get(); }
    // The icon id the project's settings name (0 when they name none).
    long GetApplicationIconId();
    // The value of the model's "AppType" item as a whole number; 0 when the model has none.
    virtual long GetApplicationType();
    // The document's data-server part: linked to the model's application type item, its sensors of
    // class "CRureVevDoc" take their expressions from the model's "DefaultVorelAppSettings" template.
    // It answers the document itself to a client that asks for it, and it is the server a form's
    // grids turn to for the data their own links do not answer.
    CFitServer* GetDataServerPart() const noexcept override;
    // A call to the data-binding part's server (the two further words of the call are 0).
    int CallDataServer(long code, long id, void* arg, void** out, long stamp);
    CToFileReporter& GetToFileReporter() noexcept { return m_fileReporter; }
    // The heading the document's debug reporter was given when the document was made.
    const vq_string& GetErrorReportHeader() const noexcept { return m_strErrorReportHeader; }
    afx_msg void OnSwitchDebugMode();
    afx_msg void OnUpdateSwitchDebugMode(CCmdUI* pCmdUI);
    // The document's script debugger: made with the document, its window on the first break.
    Document_script_debugger* GetScriptDebugger() const noexcept { return m_pScriptDebugger.get(); }
    // The kernel debugger of that script debugger (null before it is made).
    CBasicDebugger* GetDebugger() override;
    // Called by the platform when the document becomes active or inactive.
    virtual void OnActivateDocument(bool bActivate);

    // ---- Idle work and the deferred go-to
    void OnIdle() override;
    // Late in idle time: the requests scripts and other threads left in the document's flags.
    void OnLateIdle() override;
    // The idle work of the document's cursor item, unless the kernel server holds the interface still
    // (bit 0x4 of its state word).
    virtual void ProcessCursorIdle();
    vqdoc::Late_idle& GetLateIdle() noexcept { return m_lateIdle; }
    // The script system's report-lock operations name the report file here.
    void SetLockReportFileName(const std::string& name) { m_lateIdle.lock_report().set_file_name(name); }
    // Queues an item to be shown once no script runs; without append the queue starts afresh.
    virtual void RequestGoToItem(h_target* pItem, bool bAppend);
    virtual void ProcessGoToRequests();
    std::size_t GetGoToQueueSize() const noexcept { return m_goToQueue.size(); }
    // The page and 1-based line the script editor wants opened with the next go-to.
    void SetPendingScriptLocation(std::uint32_t page, int line) noexcept {
        m_goToQueue.set_pending_location(page, line);
    }
    // The ports whose tree state is recorded each time the project is saved; a port that goes away
    // leaves the list by itself. When the document goes, the ports still listed forget it.
    void RegisterDocPort(CVQDocPort* port) { m_docPorts.RegisterDocPort(port); }
    void UnregisterDocPort(CVQDocPort* port) { m_docPorts.UnregisterDocPort(port); }
    std::vector<CVQDocPort*> GetDocPorts() const { return m_docPorts.get_ports(); }
    // While on, a view's request may be answered with a registered port made for the same.
    void SetSuperTreeReuseMode(bool on) noexcept { m_docPorts.SetSuperTreeReuseMode(on); }
    bool GetSuperTreeReuseMode() const noexcept { return m_docPorts.GetSuperTreeReuseMode(); }
    // The tree port a view shows, as a script value that names it by its checked handle: made from the
    // request (root, main type, expansion, flags and the container its expression names, with
    // "ViewContext" the view's number meanwhile) or, in reuse mode, a registered port that matches it.
    // A port made here that does not delete itself with its last client (the request's auto-delete) is
    // the caller's; one that does and is still there when the document goes goes with it.
    virtual kernel::script::Value CreateViewPort(const View_port_request& request);
    // The registered port that the request may take again (the flags are the request's translated).
    CVQDocPort* FindReusableViewPort(const View_port_request& request, unsigned long portFlags) const;
    // The objects a super port's records name (entity types, the type folders, a folder, items), and
    // the property values the records ask for, handed to the port.
    bool InterpretSuperInfos(CSuperDocPort* port, std::vector<CSuperInfo>& infos) override;
    // The object the last carried-out go-to went to (null when its item is gone).
    h_target* GetLastGoToTarget() const;
    // Shows the item in the active view's explorer and focuses it: the go-to without the queue.
    int ShowItemInExplorer(qItem* pItem) override;
    // Navigation to an item, which the item's type may veto; always true.
    virtual bool GotoItem(h_target* pTarget, bool bActivatePage, bool bAppend, bool bSkipHook);
    // An embedded object chosen by the user into the value: 1 when one was inserted, 2 otherwise (the
    // value then stays as it was). This edition embeds no objects: always 2.
    int InsertOleObject(variant& value);
    // The repository's dialog of that name shown modally for the context item: its result (the button
    // id; 2 after a failure). What the dialog changed stays unless it ends with 2, then it is taken
    // back. An error of code 252 reaches the caller, with the dialog's changes left open.
    virtual int RunModalUserDialog(const vq_string& name, const vq_string& caption, qItem* context,
                                   bool resizable, bool maximized, long placement);
    // Shows a user dialog modally: the forms layer installs it at start-up. `no_item` is the dialog's
    // mode flag, set when the run has no context item. Without one, no dialog is shown and the run
    // answers 2.
    using Modal_user_dialog_runner =
        std::function<int(CRureVevDoc& doc, const std::string& name, const std::string& caption,
                          qItem* context, bool resizable, bool maximized, long placement, bool no_item)>;
    static void SetModalUserDialogRunner(Modal_user_dialog_runner runner);
    // Shows the target (null: nothing) in the active view's property explorer.
    virtual void ExploreItem(h_target* pTarget);
    // What the last ExploreItem showed (null when nothing or when it went away).
    h_target* GetExploredItem() const noexcept { return m_explored.get(); }
    // Opens the script page at the 0-based line in the active view's explorer.
    virtual void OpenScriptLocation(std::uint32_t page, int line);
    // ---- Ports of the views' trees and lists
    Doc_port_map& GetDocPortMap() noexcept { return m_docPorts; }

    // Keyboard shortcuts bound to script text.
    vqdoc::Shortcut_map& GetShortcutMap() noexcept { return m_shortcuts; }
    using CVQSuperDoc::ShortcutIsDefined;
    bool ShortcutIsDefined(WORD key, WORD modifiers) override {
        return m_shortcuts.find(key, modifiers) != nullptr;
    }
    // Runs the script bound to the keys; false when none is bound or it failed.
    bool RunShortcut(WORD key, WORD modifiers);

    // ---- Chart grid cells
    // The item for a cell that shows a spreadsheet: the current one when it is exactly a spreadsheet
    // cell, else a new one (null when it cannot be made). The current item is not released here: the
    // grid replaces it.
    CVQGridItem* CreateSpreadsheetXYCell(CVQGridItem* pCurrent) override;
    // Makes the spreadsheet cells of every document from now on (null: the drawing library's plain
    // cell). The program installs the spreadsheet view's cell at start-up; the cell it makes must name
    // itself "Spreadsheet_xy_cell" so that it is kept when met again.
    using Spreadsheet_xy_cell_creator = CVQGridItem* (*)();
    static void SetSpreadsheetXYCellCreator(Spreadsheet_xy_cell_creator creator) noexcept;
    static Spreadsheet_xy_cell_creator GetSpreadsheetXYCellCreator() noexcept;
    // The same for a histogram cell; only the planning library's own grid item is kept.
    virtual CVQGridItem* CreateHistogramXYCell(CVQGridItem* pCurrent);

    // ---- Check-out, member pages
    virtual bool AskCheckOut(const qItem& item);
    // The "Version control" question: the button pressed (IDYES, IDNO, other when closed) and
    // whether "Apply to all items" was left checked.
    virtual int RunCheckOutDialog(const std::string& question, bool& applyToAll);
    virtual void CollectMemberPages(qType& type, vqdoc::Member_page_list& pages, const std::string& member);
    // Hands the type item's own pages to the forms subsystem.
    virtual void ForwardPageVisibility(qItem* typeItem, vqdoc::Member_page_list& pages, qItem* ownTypeItem,
                                       long value, const vq_string& text, long last);
    void SetOldTypePagesVisible(bool on) noexcept { m_bOldTypePages = on; }
    bool IsOldTypePagesVisible() const noexcept { return m_bOldTypePages; }

    // ---- Operations the kernel and the scripts reach the application through
    vq_string GetExecutablePath() const;
    vq_string GetExecutableDirectory() const;
    vq_string GetDefaultRepositoryPath() const;
    vq_string GetUpgradeRepositoryPath() const;
    bool GetReviveRequest() const;
    bool GetUpgradeRequest() const;
    bool IsWindowsModeSet() const;
    bool TakeChangeRepositoryRequest();
    void GetChangeRepositoryNames(vq_string& oldName, vq_string& newName) const;
    vq_string GetUserName() const;
    vq_string GetComputerName() const;
    // Switches the application's quiet mode on: message boxes are answered without being shown.
    void SetQuietModeOn();
    // Asks another running instance about the database these texts name; false without an
    // application.
    bool RequestRunningInstance(const vq_string& firstLogin, const vq_string& secondLogin,
                                const vq_string& databasePath);
    CMFCPrintingDevice* GetPrintingDevice() const;
    // The project's type folders (the folder server, made with the document, gone with it); null when the
    // program offers none.
    CFitServer* GetTypeFolderServer() const;
    // The type folder of that name there; null when there is none.
    CFitServer* FindTypeFolder(const vq_string& name) const;
    // The printer set-up, through the program's printer commander (without one: nothing to ask, the
    // dialog answers IDCANCEL and the defaults false).
    int DoPrintDialog(CPrintDialog* pPrintDialog);
    // The application's page (hundredths of a millimetre) into the argument, and its recomputation.
    void GetPageSize(CSize& size) const;
    void CalculatePageSize();
    bool GetPrinterDeviceDefaults(PRINTDLG& printDialog);
    // The active page of the active view's explorer: kind 1 its item, 2 and 3 its size; false when the
    // kind is not one it answers.
    bool GetActivePageInfo(int kind, kernel::script::Value& value);
    HGLOBAL GetDevMode() const;
    HGLOBAL GetDevNames() const;
    void SetStatusText(const std::string& text) override;
    void SetStatusTextId(UINT nID);
    void StartProgress(const vq_string& text, int lower, int upper, int step);
    void StepProgress(int step, const vq_string& text);
    void EndProgress();
    // The active view of the document's frames (null when none).
    virtual CView* GetActiveProjectView() const;
    // The document's view whose window the focus and page questions start from: the active project
    // view (null when none).
    virtual CView* GetDocumentView() const { return GetActiveProjectView(); }
    // The data server of the active project view's property explorer (null without one).
    CFitServer* GetExplorerDataServer() const;
    // The data server of the active view's frame: what the frame shows (null without view or frame).
    CFitServer* GetViewDataServer() const;
    // With desktops on the first view; otherwise the view of that name, else the first view.
    CView* FindView(const vq_string& name) const;
    // The kernel item of the focused object, null when there is none.
    qItem* GetFocusedItem() const;
    // The kernel item of the focused document item (a row of a port), null when the focus is on none.
    qItem* GetFocusedDocItemItem() const;
    void SetDefaultRepositoryPath(const vq_string& path);
    // The formatting file the utility library names (empty until the program sets it).
    vq_string GetFormattingFilePath() const;
    // The grid in the first pane of the first XY entity grid on the active page of the active view's
    // explorer; null when the page has none.
    CFitGrid* GetActiveXYGrid() const;
    // The developer panel switched on or off for this project, and the main frame's panel with it.
    virtual void EnableDeveloperPanel(bool on);
    bool IsDeveloperPanelEnabled() const override;
    // Data entry begins on the object: the frame application's interface server logs it in (0 without
    // an application or server).
    long LoginDataEntry(CFitFace* object, long kind, BOOL quiet);
    // The main frame shows the desktop of the navigation's current entry (nothing without desktops).
    void ShowCurrentDesktop();
    // While set, the desktop manager turns desktops on without setting them up (no desktop list, no
    // presentation run, no sheet button).
    bool IsDesktopSetupBlocked() const noexcept { return m_bBlockDesktopSetup; }
    void BlockDesktopSetup(bool on) noexcept { m_bBlockDesktopSetup = on; }
    // A named semaphore of another part of the program (null when there is none of that name).
    HANDLE OpenApplicationSemaphore(const char* name) const;
    // Shows the picture (a DIB: header, palette, bits) in the splash window over the main window,
    // unless the project was opened in the background or the splash is switched off; a block that is
    // no whole picture shows nothing. Marks the kernel flag 0x20000 in every case.
    void ShowSplashPicture(const vq_memory& dib);
    // The graphics library's communicator of the item (null for none).
    CFitServer* CreateItemCommunicator(qItem* item) const;
    // The graphics library's resources (its graphics manager first).
    Graph_resources* GetGraphResources() const;
    // Evaluates the text outside any context; when the value is an item, its communicator is made too.
    // Answers the evaluation's result.
    bool EvaluateForCommunicator(kernel::script::Value& result, const std::string& text);
    // What the spreadsheet grid tells the document about the cell it works on: its target, held by
    // checked reference, and three values.
    void SetGridContext(h_target* target, long first, long second, long third);
    h_target* GetGridContextTarget() const noexcept { return m_gridContext.get(); }
    long GetGridContextValue(int index) const noexcept {
        return index >= 0 && index < 3 ? m_gridContextValues[index] : 0;
    }
    void ShowSensorsLockedNotice();
    bool IsEventHandlingIdle() const;
    long GetSensorTimeStamp() const { return 0; }
    void SetHelpFileName(const vq_string& name) { m_strHelpFileName = name; }
    const vq_string& GetHelpFileName() const noexcept { return m_strHelpFileName; }
    // The expression the document evaluates, with nothing bound to self, each time it gets a new path
    // name; empty for none.
    void SetPathChangeExpression(const vq_string& expression) { m_strPathChangeExpression = expression; }
    const vq_string& GetPathChangeExpression() const noexcept { return m_strPathChangeExpression; }
    // The expressions run when the cursor moves to another item: the first on the item it leaves, the
    // second on the item it reaches; empty for none.
    // (Kept by the document's cursor item.)
    void SetCursorChangeExpressions(const vq_string& leave, const vq_string& reach);
    vq_string GetCursorLeaveExpression() const;
    vq_string GetCursorReachExpression() const;
    void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) override;
    void SetSecondHelpText(const vq_string& text) { m_strSecondHelpText = text; }
    const vq_string& GetSecondHelpText() const noexcept { return m_strSecondHelpText; }
    void ReportError(const std::string& text) override;
    void ReportBuildNotice(int kind, const std::string& text) override;
    // Hands the text to the debugger window's output sink when the window is there (the sink drops it);
    // the further words are not read.
    void WriteDebuggerOutput(const vq_string& text, int, int, int, int);
    // The program's string of that id into `out` (empty when the table has none); answers `out`.
    vq_string& LoadResourceString(vq_string& out, UINT id);
    // A message box through the application (so quiet mode and unattended runs answer it).
    virtual int ShowMessageBox(const std::string& text, UINT nType);
    // The given name, or the title, cut before its first point, with "_ConstraintDbg.bas".
    CString GetConstraintDebugFileName(LPCTSTR lpszName = nullptr) const;
    UINT TakeNextPropertySheetBarId() noexcept { return m_nNextBarId++; }
    UINT GetNextPropertySheetBarId() const noexcept { return m_nNextBarId; }

    // ---- The user toolbars' property sheets on the main frame
    // A new hidden sheet of the toolbar under the control id; null without a main frame or window.
    CControlBar* CreatePropertySheetBar(std::uint64_t toolbar_id, UINT control_id);
    // Every layout record onto its sheet: the sheet with the record's key, else the one under the
    // next bar id, made when missing.
    void ReloadPropertySheetBars();
    // A sheet's present state into its layout record; other bars are ignored.
    void UpdatePropertySheetBar(CControlBar* pBar);
    void OnActivateInFrame() {}
    // The super-line definitions the project's archive carries.
    superlines::Superline_array& GetSuperLines() noexcept { return m_superLines; }

    // ---- Adaptive toolbars and script event handlers
    // The flag is not looked at.
    COperationStatistics& GetOperationStatistics(int = 0) noexcept { return m_operationStatistics; }
    // The statistics into, and out of, the memory property of an item. Loading refuses a damaged value
    // whole and keeps the statistics as they were; false with the reason in `error`.
    void SaveOperationStatistics(vq_memory& out) const;
    // An empty blob leaves the statistics untouched; a damaged one is refused whole.
    bool LoadOperationStatistics(const vq_memory& blob, std::string* error = nullptr);
    bool SaveOperationStatistics(qItem* item, const std::string& property);
    bool LoadOperationStatistics(qItem* item, const std::string& property, std::string* error = nullptr);
    // The system object's LoadOperationStatistics and SaveOperationStatistics (item, property name), on
    // the calling script's project document.
    static void InstallStatisticsScriptOperations();
    Event_handler_set& GetEventHandlers() noexcept { return m_eventHandlers; }

    // ---- Words
    // The project's word dictionary: texts by number. While the document is active it describes the
    // errors the program shows.
    Word_dictionary& GetWordDictionary() noexcept { return m_dictionary; }
    // The word kept under the number; false (and `text` as it was) when there is none.
    bool GetDictionaryText(long id, vq_string& text) const;

    // ---- User toolbars
    // The records of the current toolbars preset of the project's "#UserSettings".
    Bar_layout_records& GetBarLayoutRecords() { return m_toolbarLayout.records(); }
    Presentation_header* FetchUserToolbars();
    // The bars' present state saved as the repository's default toolbars preset.
    void ExportUserToolbars();
    // The saved default (or the base repositories' one) made current; with `refresh` the interface is
    // rebuilt with it.
    void ApplyToolbarPreset(bool refresh);
    void ReapplyToolbarPreset(bool refresh);
    // After the user's yes, the bars' present state saved as the repository's default preset.
    afx_msg void OnExportToolbars();
    void LoadToolbarLayout() { m_toolbarLayout.load(); }
    // The record of a toolbar item: its id, title, key and pages in z-order.
    void ReadBarLayoutRecord(Bar_layout_record& record, qItem* toolbar,
                             const Toolbar_property_indexes& indexes) {
        record.read_from(toolbar, indexes);
    }
    // The held record of the item takes its title, key and pages; nothing when none is held.
    void RefreshBarLayoutRecord(qItem* toolbar, const Toolbar_property_indexes& indexes) {
        m_toolbarLayout.refresh(toolbar, indexes);
    }
    // Called by a toolbar's sheet whenever its state changes; a record of no held toolbar is ignored.
    void UpdateBarLayoutRecord(const Bar_layout_record& record) { m_toolbarLayout.update(record); }
    // The record of a user bar that is deleted: the one of the sheet's toolbar; other bars have none.
    void RemoveBarLayoutRecord(CControlBar* pBar);
    void RemoveBarLayoutRecord(std::uint64_t toolbar_id) { m_toolbarLayout.remove(toolbar_id); }
    // A new toolbar item with its record, and its sheet bar floated on the main frame under the next
    // bar id; tells the user when the model has no toolbars.
    qItem* CreateNewToolbar();
    SToolbarStatistics* GetToolbarStatistics(long key, bool create) {
        return m_toolbarStatistics.get(static_cast<std::int32_t>(key), create);
    }
    void SaveToolbarStatistics(vq_memory& out) const;
    // A damaged blob is refused whole and the statistics stay as they were; false with the reason.
    bool LoadToolbarStatistics(const vq_memory& blob, std::string* error = nullptr);
    // Handlers wait while the kernel server is busy (state bit 0x4).
    bool HasPendingEventHandlers() const noexcept;
    // Loads the super-line parts through the document's super-line manager.
    virtual void LoadAllSuperLineParts();

    DECLARE_MESSAGE_MAP()

protected:
    // The application's start-up settings (folders, backup switch), null without an application.
    static CAppStartupSettings* StartupSettings();
    static CRecentFileList* RecentFileList();
    static void PostToMainWindow(UINT message);

private:
    bool m_bBlockDesktopSetup = false;
    // Gives a new project its own item when the model has a project type.
    void CreateProjectItem();
    // Backups before a plain save: the project file and each loaded part file.
    void MakeSaveBackups();
    // Writes the project through the archive under the name, in the mode: the archive's result code.
    int WriteProject(const std::string& path, int mode);
    // The project's on-close program, with the thread in save mode; what it throws is dropped.
    void RunOnCloseProgram();
    // Asks the idle processing to save the project under the name.
    void ArmSaveTimer(const std::string& name, int mode, bool dueNow);

    Word_dictionary m_dictionary;
    // The save mode the next archive write gets; -1: the one of the start-up word.
    int m_nForcedSaveMode = -1;
    std::uint32_t m_nSaveOptions = 0;
    bool m_bOption1 = false;
    bool m_bOption2 = false;
    bool m_bBaseSwitch = false;
    long m_nDocumentTypeId = 0;
    bool m_bExtensionVariant = false;
    std::uint32_t m_nLoadState = 0;
    int m_nRepositoryDeveloperState = 0;
    // The new project's data-access rights, registered with the kernel document (which owns it).
    SDataAccessRights* m_pDataAccessRights = nullptr;
    DWORD m_dwOpenStarted = 0;
    UINT m_nNextBarId = 60000;
    int m_nSavedTypeCount = 0;
    int m_nWorkspaceViews = 0;
    superlines::Superline_array m_superLines;
    vqdoc::Goto_queue m_goToQueue;
    Doc_port_map m_docPorts;
    // Checked handles of the self-deleting view ports this document made; those still there go with it.
    std::vector<std::uint32_t> m_viewPorts;
    vqdoc::Late_idle m_lateIdle;
    vqdoc::Shortcut_map m_shortcuts;
    vqdoc::Server_mode m_serverMode;
    COperationStatistics m_operationStatistics{this};
    Event_handler_set m_eventHandlers{this};
    vqdoc::Toolbar_layout m_toolbarLayout;
    CLoadRepositoryStruct_array m_archivesList{1, 1};
    vqdoc::Toolbar_statistics m_toolbarStatistics;
    h_ptr m_explored;
    h_ptr m_gridContext;
    long m_gridContextValues[3] = {0, 0, 0};
    HICON m_hApplicationIcon = nullptr;
    bool m_bInterfaceLock = false;
    bool m_bDatabaseReady = false;
    bool m_bDatabaseConnection = false;
    bool m_bOldTypePages = false;
    // The developer panel as the project set it: -1 as the developer state says, else off or on.
    int m_nDeveloperPanel = -1;
    int m_nOpenMode = 0;
    vq_string m_strHelpFileName;
    std::string m_contextToolbarStateExpr = "1";
    vq_string m_strSecondHelpText;
    vq_string m_strPathChangeExpression;
    CString m_strApplicationName;
    // Repository documents opened in the background for this project.
    std::vector<std::unique_ptr<vqdoc::Repository_document>> m_externalDocs;
    // The link to the communicator of the model's "AppType" item, made by the set-up.
    std::unique_ptr<Document_data_part> m_pAppTypeLink;
    vq_string m_strErrorReportHeader;
    std::unique_ptr<vqdoc::Database_session> m_pDatabaseSession;
    std::unique_ptr<vqdoc::Database_ui> m_pDatabaseUi;
    // The kernel thread this document allocated, when the calling thread had none.
    qThread* m_pOwnThread = nullptr;
    // The document's error reporters: a message box, the error log, and the log of its debugger.
    CMsgBoxReporter m_messageReporter;
    CToFileReporter m_fileReporter;
    CDebugErrReporter m_debugReporter;
    std::unique_ptr<Document_script_debugger> m_pScriptDebugger;
    std::unique_ptr<CColorManager> m_pColorManager;
    std::unique_ptr<CFitServer> m_pTypeFolders;
};

// The file name and extension of a path, without its folders.
vq_string file_title_of_path(const char* path);
// The name with the project extension the save mode wants: "qvpzip" zipped, else "qvp"; repository
// names ("qvr") are left alone.
std::string apply_project_extension_rule(const std::string& name, bool zipped);
// Tells the user about a failed save and gives the document its previous path back.
void report_save_result(int code, CRureVevDoc* doc, const char* path, const char* previousPath);
// The framework's prompt for a project file: saving (`saving`) from an empty initial name starts at the
// default name cut before its first of " #%;/\\" with ".qvp"; a chosen name without extension gets
// ".qvp". True when the user chose a file.
bool prompt_project_file_name(const CString& initialName, const CString& defaultName, CString& result,
                              bool saving);
// The chosen name with the extension of the filter's pattern ("*.qvp") when it has none; a pattern
// whose extension is a wildcard adds nothing.
CString complete_file_name_extension(const CString& chosen, const char* pattern);
// Whether the file could be written: an existing one is only checked, a new one is made and removed.
bool can_create_file(const char* path);
// Copies a file beside its destination and renames it over, so that an older copy is only replaced
// by a complete one.
bool copy_file_atomically(const std::string& from, const std::string& to);
