#include "shell/CProgressDlg.h"

#include <windows.h>

namespace {
constexpr int text_control = 1026;
constexpr int bar_control = 1018;
} // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, Qarta_dialog)
ON_MESSAGE(CProgressDlg::WM_PROGRESS_REFRESH_TEXT, OnRefreshText)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg() : Qarta_dialog(IDD, nullptr) {}

CProgressDlg::~CProgressDlg() {
    // The window goes while the controls that stand in it are still here: a progress thread's window
    // is closed, which ends that thread; the dialog thread is ended with its window.
    if (m_bOwnThread) {
        if (HWND window = m_hReady.load(); window != nullptr && ::IsWindow(window))
            ::SendMessageA(window, WM_CLOSE, 0, 0);
    } else {
        stop_thread();
    }
}

BOOL CProgressDlg::Start(const CString& text, int lower, int upper, const CString& caption, int delay) {
    {
        std::lock_guard lock(m_readyMutex);
        m_strText = text;
        m_strCaption = caption;
        m_nLower = lower;
        m_nUpper = upper;
        m_nDelay = delay;
        m_delayEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        m_bStarted = true;
    }
    show_async();
    if (window() == nullptr) {
        // No window will ever set the ready event: a waiting worker would wait for ever.
        mark_failed();
        return FALSE;
    }
    return TRUE;
}

void CProgressDlg::mark_failed() {
    {
        std::lock_guard lock(m_readyMutex);
        m_bFailed = true;
    }
    m_readyEvent.notify_all();
}

bool CProgressDlg::wait_ready() {
    std::unique_lock lock(m_readyMutex);
    if (!m_bStarted)
        return false;
    m_readyEvent.wait(lock, [this] { return m_bReady || m_bFailed; });
    return m_bReady;
}

void CProgressDlg::Step(const CString& text, int step) {
    if (!wait_ready())
        return;
    HWND window = m_hReady.load();
    if (window == nullptr || !::IsWindow(window))
        return;
    {
        std::lock_guard lock(m_readyMutex);
        m_strText = text;
    }
    if (HWND bar = ::GetDlgItem(window, bar_control)) {
        ::SendMessageA(bar, PBM_SETSTEP, static_cast<WPARAM>(step < 1 ? 1 : step), 0);
        ::SendMessageA(bar, PBM_STEPIT, 0, 0);
    }
    ::PostMessageA(window, WM_PROGRESS_REFRESH_TEXT, 0, 0);
}

void CProgressDlg::Close() {
    if (!wait_ready())
        return;
    if (HWND window = m_hReady.load(); window != nullptr && ::IsWindow(window))
        ::PostMessageA(window, m_bOwnThread ? WM_CLOSE : msg_hide, 0, 0);
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
    Qarta_dialog::DoDataExchange(pDX);
    DDX_Control(pDX, text_control, m_wndText);
    DDX_Control(pDX, bar_control, m_wndProgress);
}

void CProgressDlg::OnDialogReady() {
    int lower = 0;
    int upper = 0;
    {
        std::lock_guard lock(m_readyMutex);
        lower = m_nLower;
        upper = m_nUpper;
    }
    m_wndProgress.SetRange32(lower, upper);
    m_wndProgress.SetStep(1);
    m_wndProgress.SetPos(lower);
    apply_caption_and_text();
    m_hReady.store(m_hWnd);
    {
        std::lock_guard lock(m_readyMutex);
        m_bReady = true;
    }
    m_readyEvent.notify_all();
}

void CProgressDlg::apply_caption_and_text() {
    CString text;
    CString caption;
    {
        std::lock_guard lock(m_readyMutex);
        text = m_strText;
        caption = m_strCaption;
    }
    if (!caption.IsEmpty()) {
        SetWindowText(caption);
        m_wndText.SetWindowText(text);
    } else {
        SetWindowText(text);
        m_wndText.SetWindowText("");
    }
}

LRESULT CProgressDlg::OnRefreshText(WPARAM, LPARAM) {
    apply_caption_and_text();
    return 1;
}

void CProgressDlg::OnOK() {
    if (m_bOwnThread)
        DestroyWindow();
    else
        Qarta_dialog::OnOK();
}

void CProgressDlg::OnCancel() {
    if (m_bOwnThread)
        DestroyWindow();
    else
        Qarta_dialog::OnCancel();
}

void CProgressDlg::PostNcDestroy() {
    m_hReady.store(nullptr);
    Qarta_dialog::PostNcDestroy();
    // A progress thread runs for its window only.
    if (m_bOwnThread)
        ::PostQuitMessage(0);
}

// ---------------------------------------------------------------------------------------------------

CProgressThread::CProgressThread(CProgressDlg* dialog) : m_pDialog(dialog) {}

CProgressThread::~CProgressThread() {
    // The dialog is not the thread's to destroy.
    m_pMainWnd = nullptr;
    m_pDialog = nullptr;
}

BOOL CProgressThread::InitInstance() {
    m_pMainWnd = m_pDialog;
    m_pDialog->m_bOwnThread = true;
    {
        std::lock_guard lock(m_pDialog->m_readyMutex);
        m_pDialog->m_bStarted = true;
    }
    if (!m_pDialog->Create(CProgressDlg::IDD, nullptr)) {
        m_pMainWnd = nullptr;
        m_pDialog->mark_failed();
        return FALSE;
    }
    m_pDialog->OnDialogReady();
    m_pDialog->ShowWindow(SW_SHOW);
    return TRUE;
}
