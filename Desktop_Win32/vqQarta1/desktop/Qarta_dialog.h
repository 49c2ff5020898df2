// A dialog that lives on a user-interface thread of its own, the dialog thread, so that any thread may
// ask the user something and wait for the answer without touching another thread's windows, and the
// user-interface thread may ask while it is busy.
#pragma once

#include "mfc/afx_app.h"
#include "mfc/afx_controls.h"
#include "mfc/afx_dialog.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class Qarta_dialog_thread;

class Qarta_dialog : public CDialog {
public:
    // Requests handled on the dialog thread.
    static constexpr UINT msg_show = 0x401;
    static constexpr UINT msg_hide = 0x402;

    explicit Qarta_dialog(UINT template_id, CWnd* parent = nullptr);
    // Ends the dialog thread; a caller still waiting is answered with cancel.
    ~Qarta_dialog() override;
    Qarta_dialog(const Qarta_dialog&) = delete;
    Qarta_dialog& operator=(const Qarta_dialog&) = delete;

    // Shows the dialog on the dialog thread and waits for the answer: the button's id (1 OK, 2 cancel
    // or the close box), -1 when the dialog cannot be shown. Requests of several threads are served one
    // after the other, each with its own answer.
    int run();
    // Shows the dialog without waiting.
    void show_async();
    // Hides the dialog when its window exists.
    void hide();
    // Makes the window on the calling thread, which then serves every request: on a display only the
    // user-interface thread's windows show, so the program attaches its boxes to that thread at start.
    bool attach_to_this_thread();
    // On the thread it was attached to: the window goes, and later requests answer -1.
    void release_window();
    // The window that serves requests: made on the dialog thread, started on first need (once,
    // whichever threads ask), unless the dialog was attached to a thread; null when none can be made.
    HWND ensure_window();
    // The dialog's window while it exists, from any thread.
    HWND window() const noexcept { return m_hWindow.load(); }
    // Ends the dialog thread, and with it the window, and waits for it. A dialog whose own members
    // stand in its window ends the thread before they go.
    void stop_thread();

protected:
    // On the thread that made the window, right after making it and before any request reaches it.
    virtual void on_dialog_created() {}
    // On the dialog thread, around showing the window.
    virtual void before_show() {}
    virtual void after_show() {}
    // On the requesting thread, first thing in run, while it holds the dialog for its request.
    virtual void before_run() {}
    // Serves one request like run, with `prepare` called first while the dialog is held for it, so
    // what it sets cannot be overwritten by another thread's request.
    template <class Prepare> int run_prepared(Prepare&& prepare) {
        std::lock_guard hold(m_requestMutex);
        prepare();
        before_run();
        return run_held();
    }
    // Ends the current request with the answer and hides the window (on the dialog thread).
    void finish(int result);
    void OnOK() override;
    void OnCancel() override;
    afx_msg LRESULT OnShowRequest(WPARAM, LPARAM);
    afx_msg LRESULT OnHideRequest(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    friend class Qarta_dialog_thread;
    void thread_ready(HWND window);
    BOOL create_hidden();
    int run_held();

    UINT m_nTemplateId;
    std::mutex m_requestMutex; // held for a whole run: one question at a time
    std::mutex m_mutex;        // guards what follows
    std::condition_variable m_signal;
    bool m_bDone = false;
    int m_nResult = IDCANCEL;
    bool m_bThreadStarted = false;
    bool m_bThreadReady = false;
    std::unique_ptr<Qarta_dialog_thread> m_pThread;
    std::atomic<HWND> m_hWindow{nullptr};
};

// The program's own message box on the dialog thread: the text, an icon, and the buttons the type
// asks for (MB_OK, MB_OKCANCEL, MB_ABORTRETRYIGNORE, MB_YESNOCANCEL, MB_YESNO, MB_RETRYCANCEL). The box
// grows to fit its text.
class Qarta_msg_box : public Qarta_dialog {
public:
    enum { IDD = 424 };
    static constexpr int text_id = 1303;

    Qarta_msg_box();
    // Asks: shows the text with the type's buttons and waits for the answer (IDOK, IDYES, IDNO, ...;
    // IDCANCEL for the close box; -1 when it cannot be shown).
    int ask(const std::string& text, long type);
    void set_caption(const std::string& caption);

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void before_show() override;
    void OnOK() override;
    void OnCancel() override;

private:
    // Set by the requesting thread under the dialog's request lock, read on the dialog thread.
    std::mutex m_textMutex;
    std::string m_strText;
    std::string m_strCaption;
    long m_nType = 0;
};
