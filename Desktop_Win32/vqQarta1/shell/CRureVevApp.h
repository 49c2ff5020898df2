// The application object: start-up of the whole program, its message pump and filter, idle processing,
// the policy for opening documents, and the small state the project document and the main frame read.
#pragma once

#include "document/CAppStartupSettings.h"
#include "shell/help.h"

#include "vqframe/CVQApp.h"
#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class App_command_line;

class CDocument;
class CMainFrame;
class CRureVevDoc;
class CCmdUI;
class CGraphicsManager;
class CMFCPrintingDevice;
class CFontManager;
class CNewDocPage;
class COpenDocPage;
class OpenRecentProjectPage;
class qThread;
namespace User_assistance {
class User_assistance_center;
}

// Program-wide state of the user-interface thread.
// Depth of message boxes shown through the application's override; idle work that must not run under a
// message box waits while it is not 0 (a count, so nested boxes do not clear it early).
extern int in_message_box;
// True while idle processing runs a deferred Save As or Save: close and reload requests wait.
extern bool saving_in_idle;
// Client position of the last mouse move the message filter saw.
extern POINT last_mouse_position;
// True while the about box is open (deferred commits and automatic saves wait).
extern bool about_box_open;

// Why start-up stopped; Ok while it has not.
enum class Startup_failure {
    none,
    bad_switch,
    ole,
    framework,
    main_frame,
    assistance,
    kernel_layout,
    kernel_thread,
    default_repository,
    shell_command,
    quit_requested,
};

class CRureVevApp : public CVQApp, public CAppStartupSettings, public CFitServer {
    DECLARE_DYNAMIC(CRureVevApp)
public:
    CRureVevApp();
    ~CRureVevApp() override;

    // ---- Framework thread operations
    BOOL InitInstance() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL PumpMessage() override;
    BOOL OnIdle(LONG lCount) override;
    int ExitInstance() override;
    // Without a display the main window is drawn once its start is complete, written as a picture, and
    // the program ends; otherwise the message loop.
    int Run() override;

    // ---- Framework application operations
    CDocument* OpenDocumentFile(LPCTSTR lpszFileName) override;
    int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt) override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = 0) override;
    BOOL DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                          CDocTemplate* pTemplate) override;

    // ---- Frame-library application operations
    CMFCPrintingDevice* GetPrintingDevice(LPCTSTR lpszReserved = nullptr) override;
    HGLOBAL GetDevMode() override;
    void StartOnlineSupport() override;
    void ProcessPendingCloses() override;
    void LoadStdProfileSettings(UINT nMaxMRU = 10) override;
    void AddToRecentFileList(LPCTSTR lpszPathName) override;

    // ---- Accessors other parts of the program use
    // (TakeChangeDatabaseFlag, TakeChangeRepositoryFlag, GetChangeRepositoryNames, IsSplashEnabled,
    // GetMakeBackup, GetUpgradeRequest, ClearUpgradeRequest, GetReviveRequest, GetWindowsMode,
    // GetShowTopicId, GetExecutablePath and the folders come from CAppStartupSettings.)
    using CVQApp::GetRecentFileList;
    // The folders are the frame application's, filled from the start-up settings.
    using CVQApp::GetBasicModulesPath;
    using CVQApp::GetDefaultProjectPath;
    using CVQApp::GetDefaultRepositoryPath;
    using CVQApp::GetDefaultTemplatePath;
    using CVQApp::GetUpdateExePath;
    using CVQApp::GetUpgradeRepositoryPath;
    void SetQuietMode(bool on);
    // Told by the program's entry that the process ends when the run does: the last close leaves the
    // project's items to the system instead of freeing them one by one.
    void SetProcessEndsWithRun(bool on) noexcept { m_bProcessEndsWithRun = on; }
    bool GetQuietMode() const noexcept { return m_bQuietMode; }
    // The current project: the first document of the first template, when it is a project document.
    CRureVevDoc* GetFirstProjectDocument() const;
    // Every open project, opened from a file (the first template) or made from a template (the second).
    std::vector<CRureVevDoc*> GetProjectDocuments() const;
    void ResetApplicationTypeMarker() noexcept { m_nApplicationTypeMarker = 0; }
    std::uint32_t GetApplicationTypeMarker() const noexcept { return m_nApplicationTypeMarker; }
    void SetApplicationTypeMarker(std::uint32_t marker) noexcept { m_nApplicationTypeMarker = marker; }
    // Set while a template is opened as a new document: an instance started for another file gets "new".
    void SetNewDocumentFlag(bool on) noexcept { m_bNewDocument = on; }
    bool GetNewDocumentFlag() const noexcept { return m_bNewDocument; }
    // ---- The start sheet's choices (new page, open-project, open-archive and recent pages)
    void NewFromSheetTemplate(const CNewDocPage& page);
    void OpenFromSheetProject(const COpenDocPage& page);
    void OpenFromSheetRepository(const COpenDocPage& page);
    void OpenFromSheetRecent(const OpenRecentProjectPage& page);
    // Opens the template (asking for one when the path is empty) as a new untitled project; null when the
    // dialog was cancelled, the open failed or another instance took the template over.
    CDocument* NewDocumentFromTemplate(const std::string& path);
    // Opens the project or archive, asking for one in its default folder when the path is empty.
    CDocument* OpenProjectFile(const std::string& path);
    CDocument* OpenRepositoryFile(const std::string& path);
    // The program-wide list of installed fonts, listed when the application is made.
    CFontManager* GetFontManager();
    UINT GetDataClipboardFormat() const noexcept { return m_nDataClipboardFormat; }
    UINT GetRootItemClipboardFormat() const noexcept { return m_nRootItemClipboardFormat; }
    // True when the program's data format is on the clipboard.
    bool IsDataOnClipboard() const;
    // Whether the command line carried "new".
    bool GetNewSwitch() const noexcept { return m_cmdLine.m_bNew; }
    // The application's own graphic tool set, made on first use with the tools a project installs.
    CGraphicsManager* SetupGraphicTools();
    CGraphicsManager* GetGraphicToolSet() const noexcept { return m_pGraphicToolSet.get(); }
    // The parsed command line kept for the run (m_cmdLine).
    bool HasNoSwitches() const noexcept { return m_cmdLine.HasNoSwitches(); }
    // The window or the focused window, walking up its parents, that can give a text; 0 when none.
    int FindFocusedTextProvider(CWnd* pWnd, CString& text);

    // ---- Help
    void ShowHelpTopic(int topic, POINT at, const vq_string& popup_file);
    // The context help of a WM_HELP message's window (null: the focus window).
    void ShowContextHelp(const HELPINFO* info) override;
    // The help topic of the window (the focus when null) or of the first window around it that has one.
    int GetHelpTopicId(HWND start) const { return m_help.TopicOf(start); }
    bool StartHelpViewer(const vq_string& file, int topic);
    void CloseHelpViewer();
    shell::Help_service& GetHelpService() noexcept { return m_help; }

    // ---- Other running instances
    // True when another instance already shows the project with the same repositories.
    bool SendDocumentToRunningInstance(const vq_string& path);
    // True when another instance works on the database these texts name.
    bool SendRequestToRunningInstance(const vq_string& first_login, const vq_string& second_login,
                                      const vq_string& database_path);
    // Starts the program again with this run's arguments (the one-shot switches left out).
    bool StartProgramAgain();
    // This run's arguments, the program name excluded.
    const std::vector<std::string>& GetRunArguments() const noexcept { return m_runArguments; }
    void SetRunArguments(std::vector<std::string> arguments) { m_runArguments = std::move(arguments); }

    // ---- Start-up
    // Answers true; start-up stops when it answers false.
    virtual bool CheckKernelLayout();
    // The batch switches on the opened project, in their fixed order: false when the program must end.
    bool RunStartupActions(CVQCommandLineInfo& cmd);
    // The new/open/recent start sheet unless a document is loaded (bit 0 of force shows it anyway).
    void ShowStartSheet(int nFirstPage, int nForce);
    // The locked-file message.
    void ReportFileLocked(LPCTSTR lpszPathName);
    // Opening with Shift held: every repository of the project is rewritten first, then it opens.
    CDocument* UpgradeRepositoriesAndOpen(LPCTSTR lpszPathName);
    // Why start-up stopped, and the text that says so (empty when it did not).
    Startup_failure GetStartupFailure() const noexcept { return m_nStartupFailure; }
    const std::string& GetStartupFailureText() const noexcept { return m_strStartupFailure; }
    // The process exit code start-up leaves: 0 after a successful "q" run, else non-zero on failure.
    int GetStartupExitCode() const noexcept { return m_nStartupExitCode; }
    // True for a run its command line drives alone (batch switches or "q"): its files stay out of the
    // recent projects and no notice waits for an answer.
    bool IsUnattended() const noexcept { return m_bUnattended; }
    void SetUnattended(bool on) noexcept { m_bUnattended = on; }

    // The program's path as started (the running program when not set before InitInstance).
    void SetExecutablePathForRun(const vq_string& path) { m_strExePathForRun = path; }

    // ---- Idle
    // The application's own idle step: true when more idle time is wanted.
    bool RunIdleStep(LONG lCount);
    void ActivatePendingFocus(int nForce);

    // ---- Commands
    afx_msg void OnHistoryBack();
    afx_msg void OnUpdateHistoryBack(CCmdUI* pCmdUI);
    afx_msg void OnHistoryForward();
    afx_msg void OnUpdateHistoryForward(CCmdUI* pCmdUI);
    afx_msg void OnConnectToServer();
    afx_msg void ToggleProcessMonitor();
    afx_msg void OnUpdateToggleProcessMonitor(CCmdUI* pCmdUI);
    // The profile switch "gt" (section "gt"), between 0 and 1.
    afx_msg void OnToggleGt();
    afx_msg void OnUpdateToggleGt(CCmdUI* pCmdUI);
    afx_msg void OnFileNewSheet();
    afx_msg void OnFileOpenSheet();
    afx_msg BOOL OnOpenRecentFile(UINT nID);
    afx_msg void OnAppAbout();
    afx_msg void OnHelpContents();
    // The page designer for the active project.
    afx_msg void OnDesignPage();
    afx_msg void OnUpdateDesignPage(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

protected:
    // Records why start-up stopped, tells the user (unless quiet) and answers FALSE.
    BOOL FailStartup(Startup_failure why, const std::string& text, int exit_code = 1);

private:
    bool m_bProcessEndsWithRun = false;
    bool StartKernel();
    void ApplyWindowPlacement();
    // The steps of the start, in their order. A request for the usage or the version, or a mistake in
    // the switches, is answered alone: the start's answer, none when the start goes on.
    std::optional<BOOL> AnswerCommandLineAlone(const App_command_line& cmd);
    void InstallRunServices(const App_command_line& cmd);
    void SetUpProgramFolders();
    // True when another running instance took the project named.
    bool HandToRunningInstance(const App_command_line& cmd);
    BOOL InstallFramework();
    void InstallEditFlushers();
    void AddDocumentTemplates();
    BOOL CreateMainWindow();
    BOOL ReadRunSettings(App_command_line& cmd);
    BOOL OpenCommandLineFiles(App_command_line& cmd);

    vq_string m_strExePathForRun;
    std::unique_ptr<User_assistance::User_assistance_center> m_pAssistanceCenter;
    std::unique_ptr<CGraphicsManager> m_pGraphicToolSet;
    std::unique_ptr<CMFCPrintingDevice> m_pPrintingDevice; // the paper File > Imposta pagina sets
    std::unique_ptr<CFontManager> m_pFontManager;
    shell::Help_service m_help;
    // This run's arguments, the program name excluded.
    std::vector<std::string> m_runArguments;
    std::uint32_t m_nApplicationTypeMarker = 0;
    UINT m_nDataClipboardFormat = 0;
    UINT m_nRootItemClipboardFormat = 0;
    bool m_bQuietMode = false;
    // The open of the command line's file failed with a message of its own (the locked-file message).
    bool m_bOpenFailureReported = false;
    bool m_bNewDocument = false;
    bool m_bUnattended = false;
    Startup_failure m_nStartupFailure = Startup_failure::none;
    std::string m_strStartupFailure;
    int m_nStartupExitCode = 0;
};

// The application object (null before it is constructed).
CRureVevApp* GetRureVevApp();

// True when the path ends in the project or the template extension (any letter case).
bool is_project_or_template_path(const char* path);

// The filter text of the project file dialogs.
CString project_file_filter(bool for_saving);
