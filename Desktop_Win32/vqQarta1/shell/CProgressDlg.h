// A progress window for long operations whose worker runs on another thread than the window: a
// text, an optional caption and a bar. The shared dialog thread of the desktop services shows it; a
// `CProgressThread` may own it instead. Its operations may be called from any thread: they only pass
// requests to the window's thread and wait for the window to be ready.
#pragma once

#include "desktop/Qarta_dialog.h"
#include "mfc/afx_app.h"
#include "mfc/afx_controls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

class CProgressDlg : public Qarta_dialog {
public:
    enum { IDD = 145 };
    // Posted to the window so that its own thread shows the latest caption and text.
    static constexpr UINT WM_PROGRESS_REFRESH_TEXT = 0x417;

    CProgressDlg();
    ~CProgressDlg() override;

    // Keeps the text, range and caption and hands the window to the dialog thread, which shows it at
    // once with the bar at `lower`. An empty caption shows the text as the window caption instead. The
    // delay is recorded with the moment it runs out; nothing waits for it. False only when no window
    // can be made.
    BOOL Start(const CString& text, int lower, int upper, const CString& caption = CString(), int delay = 0);
    // Advances the bar by `step` (at least 1) and shows the text. Waits for the window to be ready;
    // before Start, or once the window is gone, it does nothing.
    void Step(const CString& text, int step = 1);
    // Asks the window's thread to close the window; before Start, or once it is gone, nothing.
    void Close();
    // The ready window while it exists, from any thread.
    HWND GetWindowHandle() const noexcept { return m_hReady.load(); }
    int GetDelay() const noexcept { return m_nDelay; }
    std::chrono::steady_clock::time_point GetDelayEnd() const noexcept { return m_delayEnd; }

protected:
    // On the window's thread, once it exists: the bar's range, step and position, the texts, and the
    // ready event set.
    virtual void OnDialogReady();
    // The dialog thread's hook before it shows the window.
    void before_show() override { OnDialogReady(); }
    void DoDataExchange(CDataExchange* pDX) override;
    // The dialog base's handling; a progress thread's window is destroyed instead, ending its thread.
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg LRESULT OnRefreshText(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    friend class CProgressThread;
    // On the window's thread: the caption and text as the caller left them.
    void apply_caption_and_text();
    // Waits for the ready event of a started dialog; false before Start or when no window came.
    bool wait_ready();
    void mark_failed();

    CStatic m_wndText;           // 1026
    CProgressCtrl m_wndProgress; // 1018
    int m_nLower = 0;
    int m_nUpper = 0;
    CString m_strText;
    CString m_strCaption;
    int m_nDelay = 0;
    std::chrono::steady_clock::time_point m_delayEnd;
    std::atomic<bool> m_bOwnThread{false}; // made by a progress thread, which ends with the window

    mutable std::mutex m_readyMutex; // the texts, the range and the ready event
    std::condition_variable m_readyEvent;
    bool m_bStarted = false;
    bool m_bReady = false;  // set once, at the first readiness
    bool m_bFailed = false; // started, but no window will come
    std::atomic<HWND> m_hReady{nullptr};
};

// An alternative owner of a progress window: a user-interface thread of its own that makes the
// dialog (modeless, no parent) and runs its message loop until the window is destroyed. The dialog is
// not the thread's: it survives the thread.
class CProgressThread : public CWinThread {
public:
    explicit CProgressThread(CProgressDlg* dialog);
    ~CProgressThread() override;
    BOOL InitInstance() override;

private:
    CProgressDlg* m_pDialog;
};
