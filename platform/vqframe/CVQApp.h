// The frame library's application: the folders the program works in, the recent files, the active view,
// the data-entry server, idle work for the open documents, and the key routing to the main frame.
#pragma once

#include "mfc/afx_app.h"
#include "mfc/afx_geometry.h"
#include "vqcore/vq_string.h"
#include "vqkernel/fit_binding.h"

#include <memory>

class CDC;
class CMFCPrintingDevice;
class CUIServer;
class CVQView;

// Framework commands the application handles itself.
#define ID_FILE_PRINT_SETUP 0xE106
#define ID_START_ONLINE_SUPPORT 62920

class CVQApp : public CWinApp {
    DECLARE_DYNAMIC(CVQApp)
public:
    explicit CVQApp(LPCTSTR lpszAppName = nullptr);
    ~CVQApp() override;
    CVQApp(const CVQApp&) = delete;
    CVQApp& operator=(const CVQApp&) = delete;

    // The running application when it is one of ours, else null.
    static CVQApp* GetVQApp();

    // FALSE ends the start-up.
    BOOL InitInstance() override;
    int ExitInstance() override;
    // Keyboard messages go to the main frame's WantKeyMessage before the usual window-chain translation.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // ---- Folders, set by the program's start-up settings readers.
    const vq_string& GetDefaultRepositoryPath() const noexcept { return m_strRepositoryPath; }
    const vq_string& GetBasicModulesPath() const noexcept { return m_strBasicModulesPath; }
    const vq_string& GetDefaultTemplatePath() const noexcept { return m_strTemplatePath; }
    const vq_string& GetDefaultProjectPath() const noexcept { return m_strProjectPath; }
    const vq_string& GetUpgradeRepositoryPath() const noexcept { return m_strUpgradeRepositoryPath; }
    const vq_string& GetUpdateExePath() const noexcept { return m_strUpdateExePath; }
    void SetDefaultRepositoryPath(const vq_string& path) { m_strRepositoryPath = path; }
    void SetBasicModulesPath(const vq_string& path) { m_strBasicModulesPath = path; }
    void SetDefaultTemplatePath(const vq_string& path) { m_strTemplatePath = path; }
    void SetDefaultProjectPath(const vq_string& path) { m_strProjectPath = path; }
    void SetUpgradeRepositoryPath(const vq_string& path) { m_strUpgradeRepositoryPath = path; }
    void SetUpdateExePath(const vq_string& path) { m_strUpdateExePath = path; }

    // The framework's recent-file list (null until LoadStdProfileSettings made one).
    CRecentFileList* GetRecentFileList() const noexcept { return m_pRecentFileList; }

    // The view that holds the user interface; the view clears it when it goes away.
    void SetActiveVQView(CVQView* pView) noexcept { m_pActiveVQView = pView; }
    CVQView* GetActiveVQView() const noexcept { return m_pActiveVQView; }

    // The server that keeps the data entries of the focused views and controls.
    CUIServer* GetUIServer() const noexcept { return m_pUIServer.get(); }
    // The application's data client: the active document's data server is linked to it, and it is
    // linked back as the document's link 1 (so it is a server too).
    CFitClient& GetAppClient() noexcept { return m_appClient; }

    // Idle work of every open kernel document (their OnIdle). TRUE asks for another idle round.
    virtual BOOL ProcessDocumentsOnIdle(LONG lCount);
    // Set for the length of the application's idle step.
    BOOL IsInIdle() const noexcept { return m_bInIdle != 0; }
    void SetInIdle(BOOL bInIdle) noexcept { m_bInIdle = bInIdle ? 1 : 0; }

    // ---- Operations the program's application overrides.
    virtual CString GetProductId();
    virtual CString GetProductVersion();
    virtual CMFCPrintingDevice* GetPrintingDevice(LPCTSTR lpszReserved);
    // The printer device-mode handle of the print set-up.
    virtual HGLOBAL GetDevMode();
    // The page printouts are laid out on, in hundredths of a millimetre: the printing device's paper,
    // portrait or landscape as set; A4 portrait without a device.
    virtual CSize GetPageSize();
    // Takes the paper of a printer context as the page; without a context the page stays the one the
    // page set-up chose (there is no other printer to ask).
    virtual void CalculatePageSize(CDC* pDC);
    virtual void StartOnlineSupport();
    // Context help for the window a WM_HELP message names (null: the window with the focus); the frame
    // library's dialogs hand their WM_HELP here. Nothing in the library itself.
    virtual void ShowContextHelp(const HELPINFO* info);
    virtual void ProcessPendingCloses();
    virtual void LoadStdProfileSettings(UINT nMaxMRU = 4);

    // ---- Commands.
    afx_msg void OnFilePrintSetup();
    afx_msg virtual void OnStartOnlineSupport();

    // ---- Printer and user (set up as the program runs).
    HGLOBAL GetDevNames() const noexcept { return m_hDevNames; }
    void get_current_printer_settings(HGLOBAL& hDevMode, HGLOBAL& hDevNames) const noexcept;
    const CString& GetCurrentUserName() const noexcept { return m_strUserName; }
    const CString& GetCurrentComputerName() const noexcept { return m_strComputerName; }
    // Whether pages may be generated from their definitions when none was designed.
    BOOL GetGeneratedPages() const noexcept { return m_bGeneratedPages; }
    void SetGeneratedPages(BOOL bOn) noexcept { m_bGeneratedPages = bOn; }

    DECLARE_MESSAGE_MAP()

private:
    vq_string m_strRepositoryPath;
    vq_string m_strBasicModulesPath;
    vq_string m_strTemplatePath;
    vq_string m_strProjectPath;
    vq_string m_strUpgradeRepositoryPath;
    vq_string m_strUpdateExePath;
    CVQView* m_pActiveVQView = nullptr;
    std::unique_ptr<CUIServer> m_pUIServer;
    CFitServer m_appClient;
    BYTE m_bInIdle = 0;
    CString m_strUserName;
    CString m_strComputerName;
    BOOL m_bGeneratedPages = FALSE;
};
