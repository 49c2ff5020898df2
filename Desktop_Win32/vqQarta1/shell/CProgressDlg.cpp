#include "shell/CProgressDlg.h"

#include <windows.h>

// The user-interface thread that owns a progress window and runs its message loop; it ends when the
// window is destroyed. The dialog outlives it.
class CProgressThread : public CWinThread {
public:
    explicit CProgressThread(CProgressDlg* dialog);
    ~CProgressThread() override;
    BOOL InitInstance() override;

private:
    CProgressDlg* m_pDialog;
};

namespace {
constexpr int text_control = 1026;
constexpr int bar_control = 1018;
} // namespace

BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
ON_MESSAGE(CProgressDlg::WM_PROGRESS_REFRESH_TEXT, OnRefreshText)
END_MESSAGE_MAP()

CProgressDlg::CProgressDlg() : CDialog(IDD, nullptr) {}

CProgressDlg::~CProgressDlg() {
    Close();
    if (m_pThread != nullptr && m_pThread->m_hThread != nullptr)
        ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    m_pThread.reset();
}

BOOL CProgressDlg::Start(const CString& text, int lower, int upper, const CString& caption, int delay) {
    {
        std::lock_guard lock(m_mutex);
        if (m_phase != Phase::idle)
            return FALSE;
        m_strText = text;
        m_strCaption = caption;
        m_nLower = lower;
        m_nUpper = upper;
        m_nDelay = delay;
        m_delayEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay);
        m_phase = Phase::starting;
    }
    m_pThread = std::make_unique<CProgressThread>(this);
    m_pThread->m_bAutoDelete = FALSE;
    if (!m_pThread->CreateThread()) {
        m_pThread.reset();
        set_phase(Phase::gone);
        return FALSE;
    }
    return TRUE;
}

void CProgressDlg::set_phase(Phase phase) {
    {
        std::lock_guard lock(m_mutex);
        m_phase = phase;
    }
    m_phaseChanged.notify_all();
}

bool CProgressDlg::wait_ready() {
    std::unique_lock lock(m_mutex);
    // Only a started window is waited for: before Start nobody would ever wake the caller.
    m_phaseChanged.wait(lock, [this] { return m_phase != Phase::starting; });
    return m_phase == Phase::ready;
}

void CProgressDlg::Step(const CString& text, int step) {
    if (!wait_ready())
        return;
    HWND window = m_hWindow.load();
    if (window == nullptr || !::IsWindow(window))
        return;
    {
        std::lock_guard lock(m_mutex);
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
    if (HWND window = m_hWindow.load(); window != nullptr && ::IsWindow(window))
        ::PostMessageA(window, WM_CLOSE, 0, 0);
}

void CProgressDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, text_control, m_wndText);
    DDX_Control(pDX, bar_control, m_wndProgress);
}

BOOL CProgressDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    int lower = 0;
    int upper = 0;
    {
        std::lock_guard lock(m_mutex);
        lower = m_nLower;
        upper = m_nUpper;
    }
    m_wndProgress.SetRange32(lower, upper);
    m_wndProgress.SetStep(1);
    m_wndProgress.SetPos(lower);
    apply_caption_and_text();
    m_hWindow.store(m_hWnd);
    set_phase(Phase::ready);
    return TRUE;
}

void CProgressDlg::apply_caption_and_text() {
    CString text;
    CString caption;
    {
        std::lock_guard lock(m_mutex);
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

void CProgressDlg::OnCancel() {
    DestroyWindow();
}

void CProgressDlg::OnOK() {
    DestroyWindow();
}

void CProgressDlg::PostNcDestroy() {
    m_hWindow.store(nullptr);
    set_phase(Phase::gone);
    // The window was the thread's reason to run.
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
    if (!m_pDialog->Create(CProgressDlg::IDD, nullptr)) {
        m_pMainWnd = nullptr;
        m_pDialog->set_phase(CProgressDlg::Phase::gone);
        return FALSE;
    }
    m_pDialog->ShowWindow(SW_SHOW);
    return TRUE;
}
