// A progress window for long operations whose worker runs on another thread than the window: a
// text, an optional caption and a bar. Its window lives on a user-interface thread of its own; the
// operations may be called from any thread, as they only pass requests to that thread.
#pragma once

#include "mfc/afx_app.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_dialog.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

class CProgressThread;

class CProgressDlg : public CDialog {
public:
    enum { IDD = 145 };
    // Posted to the window so that its own thread shows the latest caption and text.
    static constexpr UINT WM_PROGRESS_REFRESH_TEXT = 0x417;

    CProgressDlg();
    // Closes the window and waits for its thread to end.
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // Shows the window on its own thread, the bar at `lower`. An empty caption shows the text as the
    // window caption instead. The delay is recorded; the window shows at once. False when the dialog
    // was started before or its thread cannot run.
    BOOL Start(const CString& text, int lower, int upper, const CString& caption = CString(), int delay = 0);
    // Advances the bar by `step` (at least 1) and shows the text. Waits for the window to exist;
    // before Start, or once the window is gone, it does nothing.
    void Step(const CString& text, int step = 1);
    // Asks the window's thread to close it; does nothing before Start or once it is gone.
    void Close();
    // The window while it exists, from any thread.
    HWND GetWindowHandle() const noexcept { return m_hWindow.load(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // The user's Cancel or the close request end the window, and with it its thread.
    void OnCancel() override;
    void OnOK() override;
    void PostNcDestroy() override;
    afx_msg LRESULT OnRefreshText(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    friend class CProgressThread;
    enum class Phase { idle, starting, ready, gone };

    // On the window's thread: the caption and text as the caller left them.
    void apply_caption_and_text();
    void set_phase(Phase phase);
    // Waits while the window is being made; true when it exists.
    bool wait_ready();

    CStatic m_wndText;           // 1026
    CProgressCtrl m_wndProgress; // 1018
    int m_nLower = 0;
    int m_nUpper = 0;
    CString m_strText;
    CString m_strCaption;
    int m_nDelay = 0;
    std::chrono::steady_clock::time_point m_delayEnd;

    mutable std::mutex m_mutex; // the texts and the phase
    std::condition_variable m_phaseChanged;
    Phase m_phase = Phase::idle;
    std::atomic<HWND> m_hWindow{nullptr};
    std::unique_ptr<CProgressThread> m_pThread;
};
