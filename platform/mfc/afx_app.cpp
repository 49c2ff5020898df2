#include "mfc/afx_app.h"

#include "mfc/afx_command_line.h"
#include "mfc/afx_doc.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"
#include "win32/file_dialog_folder.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The dialog layer may not offer these yet; without them the framework answers on its own.
extern int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) __attribute__((weak));
extern BOOL GetOpenFileNameA(LPOPENFILENAMEA ofn) __attribute__((weak));
extern BOOL GetSaveFileNameA(LPOPENFILENAMEA ofn) __attribute__((weak));

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

namespace {

std::atomic<CWinApp*> the_app{nullptr};
thread_local CWinThread* current_thread = nullptr;
HINSTANCE resource_handle = nullptr;

char* dup(LPCTSTR s) {
    return s != nullptr ? ::strdup(s) : nullptr;
}
void release(LPCTSTR& s) {
    std::free(const_cast<char*>(s));
    s = nullptr;
}

// The answer of the default button of a message box of that type.
int default_answer(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDCANCEL : IDOK;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return (type & MB_DEFMASK) == MB_DEFBUTTON2 ? IDNO : IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

int show_message_box(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type) {
    if (&MessageBoxA != nullptr)
        return MessageBoxA(owner, text, caption, type);
    // No dialog layer: the message still reaches the user's terminal.
    std::fprintf(stderr, "%s: %s\n", caption != nullptr ? caption : "", text != nullptr ? text : "");
    return default_answer(type);
}

} // namespace

namespace mfc::detail {
void report_exception(const std::exception& e) {
    AfxMessageBox(e.what(), MB_ICONEXCLAMATION);
}
} // namespace mfc::detail

// ---- CWinThread -------------------------------------------------------------------------------------------

CWinThread::CWinThread() = default;

CWinThread::CWinThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam)
    : m_pfnThreadProc(pfnThreadProc), m_pThreadParams(pParam) {}

CWinThread::~CWinThread() {
    if (m_hThread != nullptr)
        ::CloseHandle(m_hThread);
    if (current_thread == this)
        current_thread = nullptr;
}

DWORD vq_thread_entry(LPVOID param) {
    auto* thread = static_cast<CWinThread*>(param);
    current_thread = thread;
    int code = 0;
    if (thread->m_pfnThreadProc != nullptr) {
        code = static_cast<int>(thread->m_pfnThreadProc(thread->m_pThreadParams));
    } else {
        try {
            code = thread->InitInstance() ? thread->Run() : thread->ExitInstance();
        } catch (const std::exception& e) {
            mfc::detail::report_exception(e);
            code = -1;
        }
    }
    CWnd::DeleteTempMap();
    current_thread = nullptr;
    if (thread->m_bAutoDelete)
        delete thread;
    return static_cast<DWORD>(code);
}

BOOL CWinThread::CreateThread(DWORD dwCreateFlags, UINT nStackSize, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    if (m_hThread != nullptr)
        return FALSE;
    DWORD id = 0;
    m_hThread = ::CreateThread(lpSecurityAttrs, nStackSize, &vq_thread_entry, this, dwCreateFlags, &id);
    if (m_hThread == nullptr)
        return FALSE;
    m_nThreadID = id;
    return TRUE;
}

BOOL CWinThread::InitInstance() {
    return FALSE;
}

int CWinThread::ExitInstance() {
    CWnd::DeleteTempMap();
    return static_cast<int>(m_msgCur.wParam);
}

CWnd* CWinThread::GetMainWnd() {
    if (m_pActiveWnd != nullptr)
        return m_pActiveWnd;
    return m_pMainWnd;
}

int CWinThread::Run() {
    bool idle = true;
    LONG idleCount = 0;
    for (;;) {
        while (idle && !::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                idle = false;
        }
        do {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE));
    }
}

BOOL CWinThread::PumpMessage() {
    if (!::GetMessageA(&m_msgCur, nullptr, 0, 0))
        return FALSE;
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur)) {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
    if (pMsg->hwnd == nullptr) {
        // A thread message goes to the thread's own map.
        if (const AFX_MSGMAP_ENTRY* e = FindMessageEntry(GetMessageMap(), pMsg->message)) {
            LRESULT ignored = 0;
            mfc::detail::msg_call call;
            call.message = pMsg->message;
            call.wParam = pMsg->wParam;
            call.lParam = pMsg->lParam;
            call.pResult = &ignored;
            e->pfn(this, call);
            return TRUE;
        }
        return FALSE;
    }
    CWnd* main = GetMainWnd();
    if (CWnd::WalkPreTranslateTree(mfc::detail::hwnd_of(main), pMsg))
        return TRUE;
    // A window outside the main window (a modeless dialog, a floating bar) still lets the main window
    // see the message last, for its accelerators.
    if (main != nullptr && mfc::detail::hwnd_of(main) != nullptr) {
        CWnd* target = CWnd::FromHandle(pMsg->hwnd);
        if (target != nullptr && target->GetTopLevelParent() != main)
            return main->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWnd* main = GetMainWnd();
        if (main != nullptr && mfc::detail::hwnd_of(main) != nullptr && main->IsWindowVisible()) {
            AfxCallWndProc(main, main->m_hWnd, WM_IDLEUPDATECMDUI, TRUE, 0);
            main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
        }
    }
    if (lCount >= 0) {
        CWnd::DeleteTempMap();
        CDC::DeleteTempMap();
        CMenu::DeleteTempMap();
    }
    return lCount < 0;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg) {
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE) {
        // Repeated moves to the same point (sent after every repaint) are not activity.
        if (pMsg->message == m_nMsgLast && pMsg->pt.x == m_ptCursorLast.x && pMsg->pt.y == m_ptCursorLast.y)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != WM_SYSTIMER;
}

// ---- CWinApp ----------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
ON_COMMAND(ID_FILE_NEW, OnFileNew)
ON_COMMAND(ID_FILE_OPEN, OnFileOpen)
ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE16, OnOpenRecentFile)
ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName) {
    m_pszAppName = dup(lpszAppName);
    CWinApp* expected = nullptr;
    const bool first = the_app.compare_exchange_strong(expected, this);
    m_nThreadID = ::GetCurrentThreadId();
    m_bAutoDelete = FALSE;
    // The application of a plug-in module, made while the program's own runs, takes nothing over.
    if (first)
        current_thread = this;
}

CWinApp::~CWinApp() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr)
        delete static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
    m_templateList.RemoveAll();
    delete m_pRecentFileList;
    m_pRecentFileList = nullptr;
    release(m_pszAppName);
    release(m_pszRegistryKey);
    release(m_pszProfileName);
    release(m_pszExeName);
    CWinApp* self = this;
    the_app.compare_exchange_strong(self, nullptr);
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    if (m_pRecentFileList != nullptr)
        SaveStdProfileSettings();
    return CWinThread::ExitInstance();
}

int CWinApp::Run() {
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount) {
    if (lCount <= 0) {
        CWinThread::OnIdle(lCount);
        POSITION pos = m_templateList.GetHeadPosition();
        while (pos != nullptr)
            static_cast<CDocTemplate*>(m_templateList.GetNext(pos))->OnIdle();
    } else if (lCount == 1) {
        CWinThread::OnIdle(lCount);
    }
    return lCount < 1;
}

BOOL CWinApp::PreTranslateMessage(MSG* pMsg) {
    return CWinThread::PreTranslateMessage(pMsg);
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    return CWinThread::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Settings ---------------------------------------------------------------------------------------------

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey) {
    release(m_pszRegistryKey);
    m_pszRegistryKey = dup(lpszRegistryKey);
    release(m_pszProfileName);
    m_pszProfileName = dup(m_pszAppName != nullptr ? m_pszAppName : "Application");
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey) {
    CString key;
    AfxLoadString(nIDRegistryKey, key);
    SetRegistryKey(static_cast<LPCTSTR>(key));
}

HKEY CWinApp::GetAppRegistryKey() {
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr)
        return nullptr;
    std::string path = std::string("Software\\") + m_pszRegistryKey + "\\" + m_pszProfileName;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &key, &disposition) != 0)
        return nullptr;
    return key;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection) {
    HKEY app = GetAppRegistryKey();
    if (app == nullptr)
        return nullptr;
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (::RegCreateKeyExA(app, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                          nullptr, &key, &disposition) != 0)
        key = nullptr;
    ::RegCloseKey(app);
    return key;
}

namespace {
std::string profile_file(LPCTSTR profile) {
    return profile != nullptr ? profile : "application.ini";
}
} // namespace

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault) {
    if (m_pszRegistryKey == nullptr)
        return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault,
                                       profile_file(m_pszProfileName).c_str());
    HKEY key = GetSectionKey(lpszSection);
    if (key == nullptr)
        return static_cast<UINT>(nDefault);
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    LSTATUS rc = ::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size);
    ::RegCloseKey(key);
    if (rc != 0 || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(nDefault);
    return value;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue) {
    if (m_pszRegistryKey == nullptr) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", nValue);
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, buf,
                                            profile_file(m_pszProfileName).c_str());
    }
    HKEY key = GetSectionKey(lpszSection);
    if (key == nullptr)
        return FALSE;
    const DWORD value = static_cast<DWORD>(nValue);
    LSTATUS rc =
        ::RegSetValueExA(key, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    ::RegCloseKey(key);
    return rc == 0;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault) {
    if (m_pszRegistryKey == nullptr) {
        std::string buf(4096, '\0');
        DWORD n = ::GetPrivateProfileStringA(
            lpszSection, lpszEntry, lpszDefault != nullptr ? lpszDefault : "", buf.data(),
            static_cast<DWORD>(buf.size()), profile_file(m_pszProfileName).c_str());
        return CString(buf.c_str(), static_cast<int>(n));
    }
    HKEY key = GetSectionKey(lpszSection);
    CString out = lpszDefault;
    if (key == nullptr)
        return out;
    DWORD type = 0;
    DWORD size = 0;
    if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, nullptr, &size) == 0 && type == REG_SZ) {
        std::string buf(size + 1, '\0');
        if (::RegQueryValueExA(key, lpszEntry, nullptr, &type, reinterpret_cast<LPBYTE>(buf.data()), &size) ==
            0)
            out = buf.c_str();
    }
    ::RegCloseKey(key);
    return out;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue) {
    if (m_pszRegistryKey == nullptr)
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue,
                                            profile_file(m_pszProfileName).c_str());
    if (lpszEntry == nullptr) {
        // The whole section goes.
        HKEY app = GetAppRegistryKey();
        if (app == nullptr)
            return FALSE;
        LSTATUS rc = ::RegDeleteKeyA(app, lpszSection);
        ::RegCloseKey(app);
        return rc == 0;
    }
    HKEY key = GetSectionKey(lpszSection);
    if (key == nullptr)
        return FALSE;
    LSTATUS rc = 0;
    if (lpszValue == nullptr) {
        ::RegDeleteValueA(key, lpszEntry);
    } else {
        rc = ::RegSetValueExA(key, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE*>(lpszValue),
                              static_cast<DWORD>(std::strlen(lpszValue) + 1));
    }
    ::RegCloseKey(key);
    return rc == 0;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU) {
    if (nMaxMRU > 0) {
        delete m_pRecentFileList;
        m_pRecentFileList = new CRecentFileList(0, "Recent File List", "File%d", static_cast<int>(nMaxMRU));
        m_pRecentFileList->ReadList();
    }
    m_nNumPreviewPages = static_cast<int>(GetProfileInt("Settings", "PreviewPages", 0));
}

void CWinApp::SaveStdProfileSettings() {
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->WriteList();
    if (m_nNumPreviewPages != 0)
        WriteProfileInt("Settings", "PreviewPages", m_nNumPreviewPages);
}

// ---- Documents --------------------------------------------------------------------------------------------

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate) {
    if (pTemplate == nullptr)
        return;
    pTemplate->LoadTemplate();
    m_templateList.AddTail(pTemplate);
}

POSITION CWinApp::GetFirstDocTemplatePosition() const {
    return m_templateList.GetHeadPosition();
}

CDocTemplate* CWinApp::GetNextDocTemplate(POSITION& pos) const {
    return static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
}

int CWinApp::GetOpenDocumentCount() {
    int n = 0;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr) {
        CDocTemplate* t = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        POSITION d = t->GetFirstDocPosition();
        while (d != nullptr) {
            t->GetNextDoc(d);
            ++n;
        }
    }
    return n;
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName) {
    if (lpszFileName == nullptr || *lpszFileName == '\0')
        return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr) {
        auto* t = static_cast<CDocTemplate*>(m_templateList.GetNext(pos));
        CDocument* match = nullptr;
        CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
        }
        if (c == CDocTemplate::yesAlreadyOpen) {
            open = match;
            break;
        }
    }
    if (open != nullptr) {
        POSITION v = open->GetFirstViewPosition();
        if (v != nullptr) {
            CView* view = open->GetNextView(v);
            if (CFrameWnd* frame = view->GetParentFrame())
                frame->ActivateFrame();
        }
        return open;
    }
    if (best == nullptr)
        return nullptr;
    return best->OpenDocumentFile(lpszFileName);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName) {
    // The next open or save dialog starts where this file is.
    if (lpszPathName != nullptr)
        win32::note_file_used(lpszPathName);
    if (m_pRecentFileList != nullptr)
        m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::SaveAllModified() {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr)
        if (!static_cast<CDocTemplate*>(m_templateList.GetNext(pos))->SaveAllModified())
            return FALSE;
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession) {
    POSITION pos = m_templateList.GetHeadPosition();
    while (pos != nullptr)
        static_cast<CDocTemplate*>(m_templateList.GetNext(pos))->CloseAllDocuments(bEndSession);
}

BOOL CWinApp::DoPromptFileName(CString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                               CDocTemplate* pTemplate) {
    auto* chooser = bOpenFileDialog ? &GetOpenFileNameA : &GetSaveFileNameA;
    if (chooser == nullptr)
        return FALSE;
    CString title;
    AfxLoadString(nIDSTitle, title);
    std::string filter;
    CString filterName;
    CString filterExt;
    if (pTemplate != nullptr && pTemplate->GetDocString(filterName, CDocTemplate::filterName) &&
        pTemplate->GetDocString(filterExt, CDocTemplate::filterExt) && !filterExt.IsEmpty()) {
        filter += filterName.str() + '\0' + "*" + filterExt.str() + '\0';
    }
    filter += std::string("*.*") + '\0' + "*.*" + '\0' + '\0';
    std::string buf(4096, '\0');
    std::memcpy(buf.data(), fileName.str().data(),
                std::min<std::size_t>(fileName.str().size(), buf.size() - 1));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = mfc::detail::hwnd_of(AfxGetMainWnd());
    ofn.lpstrFilter = filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buf.data();
    ofn.nMaxFile = static_cast<DWORD>(buf.size());
    ofn.lpstrTitle = title.IsEmpty() ? nullptr : static_cast<LPCTSTR>(title);
    ofn.Flags = lFlags;
    if (!chooser(&ofn))
        return FALSE;
    fileName = buf.c_str();
    return TRUE;
}

void CWinApp::OnFileNew() {
    if (m_templateList.IsEmpty())
        return;
    static_cast<CDocTemplate*>(m_templateList.GetHead())->OpenDocumentFile(nullptr);
}

void CWinApp::OnFileOpen() {
    CString name;
    if (DoPromptFileName(name, 0, 0, TRUE, nullptr))
        OpenDocumentFile(name);
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI) {
    if (m_pRecentFileList == nullptr)
        pCmdUI->Enable(FALSE);
    else
        m_pRecentFileList->UpdateMenu(pCmdUI);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID) {
    if (m_pRecentFileList == nullptr)
        return FALSE;
    const int index = static_cast<int>(nID) - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_pRecentFileList->GetSize() || (*m_pRecentFileList)[index].IsEmpty())
        return FALSE;
    const CString name = (*m_pRecentFileList)[index];
    // A file that is gone leaves the list; one that could not be opened this time (held by another
    // process, handed to another instance) stays.
    std::error_code ec;
    if (OpenDocumentFile(name) == nullptr && !std::filesystem::exists(name.str(), ec) && !ec)
        m_pRecentFileList->Remove(index);
    return TRUE;
}

void CWinApp::OnAppExit() {
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && mfc::detail::hwnd_of(main) != nullptr)
        main->SendMessage(WM_CLOSE);
    else
        AfxPostQuitMessage(0);
}

// ---- Command line -----------------------------------------------------------------------------------------

void CWinApp::SetArgs(int argc, const char* const* argv) {
    m_args = std::make_unique<CStringArray>();
    for (int i = 0; i < argc; ++i)
        m_args->Add(CString(argv[i]));
    if (argc > 0 && m_pszExeName == nullptr) {
        std::string exe = std::filesystem::path(argv[0]).stem().string();
        m_pszExeName = dup(exe.c_str());
        if (m_pszAppName == nullptr)
            m_pszAppName = dup(exe.c_str());
        if (m_pszProfileName == nullptr)
            m_pszProfileName = dup((exe + ".ini").c_str());
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo& rCmdInfo) {
    std::vector<const char*> argv;
    if (m_args != nullptr)
        for (int i = 0; i < m_args->GetSize(); ++i)
            argv.push_back(static_cast<LPCTSTR>(m_args->ElementAt(i)));
    if (argv.empty())
        argv.push_back("");
    mfc::detail::parse_command_line(rCmdInfo, static_cast<int>(argv.size()), argv.data());
}

BOOL CWinApp::ProcessShellCommand(CCommandLineInfo& rCmdInfo) {
    switch (rCmdInfo.m_nShellCommand) {
    case CCommandLineInfo::FileNew:
        if (!OnCmdMsg(ID_FILE_NEW, CN_COMMAND, nullptr, nullptr))
            OnFileNew();
        return m_pMainWnd != nullptr;
    case CCommandLineInfo::FileOpen:
    case CCommandLineInfo::FilePrint:
    case CCommandLineInfo::FilePrintTo:
        return OpenDocumentFile(rCmdInfo.m_strFileName) != nullptr;
    case CCommandLineInfo::AppRegister:
    case CCommandLineInfo::AppUnregister:
    case CCommandLineInfo::FileNothing:
        return TRUE;
    default:
        return FALSE;
    }
}

// ---- Messages, help, wait cursor
// ---------------------------------------------------------------------------

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT) {
    if ((nType & MB_ICONMASK) == 0) {
        switch (nType & MB_TYPEMASK) {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        default:
            break;
        }
    }
    CWnd* main = AfxGetMainWnd();
    return show_message_box(mfc::detail::hwnd_of(main), lpszPrompt, m_pszAppName, nType);
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

void CWinApp::DoWaitCursor(int nCode) {
    m_nWaitCursorCount += nCode;
    if (m_nWaitCursorCount < 0)
        m_nWaitCursorCount = 0;
    if (m_nWaitCursorCount > 0) {
        HCURSOR before = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        if (nCode > 0 && m_nWaitCursorCount == 1)
            m_hcurWaitCursorRestore = before;
    } else if (nCode != 0) {
        ::SetCursor(m_hcurWaitCursorRestore != nullptr ? m_hcurWaitCursorRestore
                                                       : ::LoadCursorA(nullptr, IDC_ARROW));
    }
}

CWaitCursor::CWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->BeginWaitCursor();
}
CWaitCursor::~CWaitCursor() {
    if (CWinApp* app = AfxGetApp())
        app->EndWaitCursor();
}
void CWaitCursor::Restore() {
    if (CWinApp* app = AfxGetApp())
        app->RestoreWaitCursor();
}

// ---- CRecentFileList --------------------------------------------------------------------------------------

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nSize(nSize > 0 ? nSize : 1), m_strSectionName(lpszSection), m_strEntryFormat(lpszEntryFormat),
      m_nStart(nStart), m_nMaxDisplayLength(nMaxDispLen), m_names(new CString[m_nSize > 0 ? m_nSize : 1]) {
    m_arrNames = m_names.get();
}

CString& CRecentFileList::operator[](int nIndex) {
    if (nIndex < 0 || nIndex >= m_nSize)
        throw std::out_of_range("recent file index");
    return m_arrNames[nIndex];
}

namespace {
CString full_path(LPCTSTR path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? CString(path) : CString(p.lexically_normal().string().c_str());
}
CString entry_name(const CString& format, int n) {
    CString entry;
    // The format is the program's own ("File%d"); only its one number is filled in.
    std::string f = format.str();
    std::size_t at = f.find("%d");
    entry = at == std::string::npos
                ? CString((f + std::to_string(n)).c_str())
                : CString((f.substr(0, at) + std::to_string(n) + f.substr(at + 2)).c_str());
    return entry;
}
} // namespace

void CRecentFileList::Add(LPCTSTR lpszPathName) {
    if (lpszPathName == nullptr || *lpszPathName == '\0')
        return;
    const CString name = full_path(lpszPathName);
    int i = 0;
    for (; i < m_nSize - 1; ++i)
        if (m_arrNames[i].CompareNoCase(name) == 0)
            break;
    for (; i > 0; --i)
        m_arrNames[i] = m_arrNames[i - 1];
    m_arrNames[0] = name;
}

void CRecentFileList::Remove(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nSize)
        return;
    for (int i = nIndex; i < m_nSize - 1; ++i)
        m_arrNames[i] = m_arrNames[i + 1];
    m_arrNames[m_nSize - 1].Empty();
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, LPCTSTR lpszCurDir, int nCurDir,
                                     BOOL bAtLeastName) const {
    if (nIndex < 0 || nIndex >= m_nSize || m_arrNames[nIndex].IsEmpty())
        return FALSE;
    std::string name = m_arrNames[nIndex].str();
    if (lpszCurDir != nullptr && nCurDir > 0 && static_cast<std::size_t>(nCurDir) < name.size() &&
        CString(name.substr(0, nCurDir).c_str()).CompareNoCase(CString(lpszCurDir, nCurDir)) == 0) {
        std::string rest = name.substr(nCurDir);
        if (!rest.empty() && (rest[0] == '/' || rest[0] == '\\'))
            rest.erase(0, 1);
        if (rest.find_first_of("/\\") == std::string::npos)
            name = rest;
    }
    const std::size_t max =
        m_nMaxDisplayLength > 0 ? static_cast<std::size_t>(m_nMaxDisplayLength) : name.size();
    if (name.size() > max) {
        // Keep the start of the path and the file's own name, dropping the folders between.
        const std::size_t cut = name.find_last_of("/\\");
        std::string file = cut == std::string::npos ? name : name.substr(cut + 1);
        const std::string sep = cut == std::string::npos ? "" : std::string(1, name[cut]);
        if (file.size() + 4 >= max) {
            name = bAtLeastName ? file : std::string();
        } else {
            const std::size_t keep = max - file.size() - 4;
            name = name.substr(0, keep) + "..." + sep + file;
        }
    }
    strName = name.c_str();
    return !strName.IsEmpty();
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI) {
    if (pCmdUI == nullptr)
        return;
    CMenu* menu = pCmdUI->m_pMenu;
    if (m_strOriginal.IsEmpty() && menu != nullptr)
        menu->GetMenuString(pCmdUI->m_nIndex, m_strOriginal, MF_BYPOSITION);
    if (m_arrNames[0].IsEmpty()) {
        // Nothing recent: the first entry becomes the placeholder again, greyed.
        if (menu != nullptr) {
            for (int i = 1; i < m_nSize; ++i)
                menu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
            pCmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
        }
        if (!m_strOriginal.IsEmpty())
            pCmdUI->SetText(m_strOriginal);
        pCmdUI->Enable(FALSE);
        return;
    }
    if (menu == nullptr) {
        pCmdUI->Enable(TRUE);
        return;
    }
    // The entries written last time (or the placeholder) give way to the current list.
    for (int i = 0; i < m_nSize; ++i)
        menu->DeleteMenu(pCmdUI->m_nID + static_cast<UINT>(i), MF_BYCOMMAND);
    char cur[4096] = {};
    std::error_code ec;
    const std::string dir = std::filesystem::current_path(ec).string();
    std::snprintf(cur, sizeof cur, "%s", ec ? "" : dir.c_str());
    UINT at = pCmdUI->m_nIndex;
    for (int i = 0; i < m_nSize; ++i) {
        CString name;
        if (!GetDisplayName(name, i, cur, static_cast<int>(std::strlen(cur))))
            break;
        // A '&' in a file name is shown, not taken as a mnemonic.
        std::string shown;
        for (const char c : name.str()) {
            shown += c;
            if (c == '&')
                shown += '&';
        }
        const int n = i + 1 + static_cast<int>(m_nStart);
        const std::string number = n < 10    ? "&" + std::to_string(n)
                                   : n == 10 ? std::string("1&0")
                                             : std::to_string(n);
        const std::string text = number + " " + shown;
        menu->InsertMenu(at++, MF_STRING | MF_BYPOSITION, pCmdUI->m_nID + static_cast<UINT>(i), text.c_str());
    }
    // The caller's walk resumes after the entries just written.
    pCmdUI->m_nIndex = at - 1;
    pCmdUI->m_nIndexMax = static_cast<UINT>(menu->GetMenuItemCount());
    pCmdUI->m_bEnableChanged = TRUE;
}

void CRecentFileList::ReadList() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int i = 0; i < m_nSize; ++i)
        m_arrNames[i] = app->GetProfileString(m_strSectionName, entry_name(m_strEntryFormat, i + 1), "");
}

void CRecentFileList::WriteList() {
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    for (int i = 0; i < m_nSize; ++i) {
        const CString entry = entry_name(m_strEntryFormat, i + 1);
        if (m_arrNames[i].IsEmpty())
            app->WriteProfileString(m_strSectionName, entry, nullptr);
        else
            app->WriteProfileString(m_strSectionName, entry, m_arrNames[i]);
    }
}

// ---- Globals ----------------------------------------------------------------------------------------------

CWinApp* AfxGetApp() {
    return the_app.load();
}

CWinThread* AfxGetThread() {
    if (current_thread != nullptr)
        return current_thread;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_nThreadID == ::GetCurrentThreadId() ? app : nullptr;
}

CWnd* AfxGetMainWnd() {
    CWinThread* t = AfxGetThread();
    if (t == nullptr)
        t = AfxGetApp();
    return t != nullptr ? t->GetMainWnd() : nullptr;
}

HINSTANCE AfxGetInstanceHandle() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->m_hInstance : nullptr;
}

HINSTANCE AfxGetResourceHandle() {
    return resource_handle != nullptr ? resource_handle : AfxGetInstanceHandle();
}
void AfxSetResourceHandle(HINSTANCE hInst) {
    resource_handle = hInst;
}

LPCTSTR AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->m_pszAppName != nullptr ? app->m_pszAppName : "";
}

void AfxPostQuitMessage(int nExitCode) {
    ::PostQuitMessage(nExitCode);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp) {
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(lpszText, nType, nIDHelp);
    return show_message_box(nullptr, lpszText, "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
    CString text;
    if (!AfxLoadString(nIDPrompt, text))
        text.Format("Message %u", nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp == UINT(-1) ? nIDPrompt : nIDHelp);
}

CWinThread* AfxBeginThread(AFX_THREADPROC pfnThreadProc, LPVOID pParam, int nPriority, UINT nStackSize,
                           DWORD dwCreateFlags, LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    auto* thread = new CWinThread(pfnThreadProc, pParam);
    if (!thread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    ::SetThreadPriority(thread->m_hThread, nPriority);
    return thread;
}

CWinThread* AfxBeginThread(CRuntimeClass* pThreadClass, int nPriority, UINT nStackSize, DWORD dwCreateFlags,
                           LPSECURITY_ATTRIBUTES lpSecurityAttrs) {
    CObject* made = pThreadClass != nullptr ? pThreadClass->CreateObject() : nullptr;
    auto* thread = DYNAMIC_DOWNCAST(CWinThread, made);
    if (thread == nullptr) {
        delete made;
        return nullptr;
    }
    if (!thread->CreateThread(dwCreateFlags, nStackSize, lpSecurityAttrs)) {
        delete thread;
        return nullptr;
    }
    ::SetThreadPriority(thread->m_hThread, nPriority);
    return thread;
}

// AfxOleInit, AfxOleLockApp and AfxOleUnlockApp live with the OLE classes (afx_ole.cpp).
void AfxEnableControlContainer() {}
