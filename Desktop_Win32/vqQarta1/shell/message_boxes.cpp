#include "shell/message_boxes.h"

#include "shell/CProgressDlg.h"

#include "mfc/afx_app.h"
#include "mfc/afx_wnd.h"
#include "qvm_os/qvm_tss.h"
#include "shell/Tooltip_list.h"
#include "shell/app_startup.h"
#include "shell/product_texts.h"
#include "vqcore/informer.h"
#include "win32/win32_dialogs.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace shell {
namespace {

// Holds the product title in the application's name and the focus, for one box.
class Box_scope {
public:
    explicit Box_scope(CWinApp& app) : m_app(app), m_focus(::GetFocus()), m_previous_name(app.m_pszAppName) {
        m_app.m_pszAppName = get_product_title();
    }
    ~Box_scope() {
        std::free(const_cast<char*>(m_app.m_pszAppName));
        m_app.m_pszAppName = m_previous_name;
        if (m_focus != nullptr && ::IsWindow(m_focus))
            ::SetFocus(m_focus);
    }
    Box_scope(const Box_scope&) = delete;
    Box_scope& operator=(const Box_scope&) = delete;

private:
    CWinApp& m_app;
    HWND m_focus;
    LPCTSTR m_previous_name;
};

// A thread that runs scripts shows its boxes through the informer, which moves them to the thread that
// may show them.
bool runs_scripts() {
    const Qarta_data_record* record = qarta_data.get();
    return record != nullptr && record->kernel_thread != nullptr;
}

} // namespace

int app_message_box(CWinApp& app, LPCTSTR prompt, UINT type, UINT help_id, bool quiet) {
    if (quiet)
        return 0;
    Box_scope scope(app);
    if (runs_scripts())
        return static_cast<int>(
            informer->thread_message_box(prompt != nullptr ? prompt : "", static_cast<long>(type)));
    return app.CWinApp::DoMessageBox(prompt, type, help_id);
}

Screen_informer::Screen_informer() : m_nUiThread(::GetCurrentThreadId()) {}

Screen_informer::~Screen_informer() = default;

void Screen_informer::StartProgress(const vq_string& title, const vq_string& text, int min, int max,
                                    long delay_ms, long bar_colour, long x, long y) {
    if (detail::running_headless()) {
        Stderr_informer::StartProgress(title, text, min, max, delay_ms, bar_colour, x, y);
        return;
    }
    auto dialog = std::make_unique<CProgressDlg>();
    std::unique_ptr<CProgressDlg> previous;
    std::lock_guard lock(m_progressMutex);
    previous = std::move(m_pProgress);
    if (dialog->Start(CString(text.c_str()), min, max, CString(title.c_str()), static_cast<int>(delay_ms)))
        m_pProgress = std::move(dialog);
}

void Screen_informer::StepProgress(int step, const vq_string& text) {
    std::lock_guard lock(m_progressMutex);
    if (m_pProgress)
        m_pProgress->Step(CString(text.c_str()), step);
    else
        Stderr_informer::StepProgress(step, text);
}

void Screen_informer::StopProgress() {
    std::unique_ptr<CProgressDlg> gone;
    {
        std::lock_guard lock(m_progressMutex);
        gone = std::move(m_pProgress);
    }
    // Closing waits for the window's thread, outside the lock.
    if (gone)
        gone->Close();
}

HWND Screen_informer::progress_window() const {
    std::lock_guard lock(m_progressMutex);
    return m_pProgress ? m_pProgress->GetWindowHandle() : nullptr;
}

bool Screen_informer::can_show() const {
    return !detail::running_headless() && ::GetCurrentThreadId() == m_nUiThread;
}

long Screen_informer::show(const char* text, long type) const {
    HWND owner = nullptr;
    if (CWnd* main = AfxGetMainWnd(); main != nullptr && ::IsWindow(main->m_hWnd) && main->IsWindowVisible())
        owner = main->m_hWnd;
    else
        owner = ::GetActiveWindow();
    const vq_string caption = get_product_info_text(3);
    return ::MessageBoxA(owner, text != nullptr ? text : "", caption.c_str(), static_cast<UINT>(type));
}

long Screen_informer::MessageBoxA(const char* text, long type) {
    return can_show() ? show(text, type) : Stderr_informer::MessageBoxA(text, type);
}

long Screen_informer::thread_message_box(const char* text, long type) {
    return can_show() ? show(text, type) : Stderr_informer::thread_message_box(text, type);
}

long Screen_informer::show_message_box_in_user_thread(const char* text, long type) {
    return can_show() ? show(text, type) : Stderr_informer::show_message_box_in_user_thread(text, type);
}

void Screen_informer::show_tooltip(int, int delay_ms, int x, int y, vq_string& text) {
    if (!can_show() || text.IsEmpty())
        return;
    Tooltip_list::instance().add(text.str(), POINT{x, y}, static_cast<DWORD>(std::max(0, delay_ms)));
}

void Screen_informer::close_tooltip(int) {
    if (can_show())
        Tooltip_list::instance().hide_all();
}

void install_screen_informer() {
    // Lives as long as the process: reports may come while static objects are destroyed.
    static auto* screen = new Screen_informer;
    set_informer(screen);
}

} // namespace shell
