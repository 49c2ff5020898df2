#include "desktop/Qarta_dialog.h"

#include "win32/win32_dialogs.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <vector>

// The dialog thread: makes the dialog's window (hidden) and runs its message loop until the dialog
// ends it.
class Qarta_dialog_thread : public CWinThread {
public:
    explicit Qarta_dialog_thread(Qarta_dialog* dialog) : m_pDialog(dialog) {}
    ~Qarta_dialog_thread() override { m_pMainWnd = nullptr; }

    BOOL InitInstance() override {
        m_pMainWnd = m_pDialog;
        const BOOL made = m_pDialog->create_hidden();
        m_pDialog->thread_ready(made ? m_pDialog->m_hWnd : nullptr);
        if (!made)
            m_pMainWnd = nullptr;
        return made;
    }

    int ExitInstance() override {
        if (m_pDialog->GetSafeHwnd() != nullptr)
            m_pDialog->DestroyWindow();
        m_pMainWnd = nullptr;
        return CWinThread::ExitInstance();
    }

private:
    Qarta_dialog* m_pDialog;
};

BEGIN_MESSAGE_MAP(Qarta_dialog, CDialog)
ON_MESSAGE(Qarta_dialog::msg_show, OnShowRequest)
ON_MESSAGE(Qarta_dialog::msg_hide, OnHideRequest)
END_MESSAGE_MAP()

Qarta_dialog::Qarta_dialog(UINT template_id, CWnd*) : m_nTemplateId(template_id) {}

Qarta_dialog::~Qarta_dialog() {
    if (!m_pThread && GetSafeHwnd() != nullptr)
        DestroyWindow();
    stop_thread();
    // Whoever still waits hears "cancel" rather than waiting for ever.
    {
        std::lock_guard lock(m_mutex);
        m_nResult = IDCANCEL;
        m_bDone = true;
    }
    m_signal.notify_all();
}

void Qarta_dialog::stop_thread() {
    if (m_pThread && m_pThread->m_hThread != nullptr) {
        ::PostThreadMessageA(m_pThread->m_nThreadID, WM_QUIT, 0, 0);
        ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    }
    m_pThread.reset();
    m_hWindow.store(nullptr);
}

void Qarta_dialog::thread_ready(HWND window) {
    m_hWindow.store(window);
    {
        std::lock_guard lock(m_mutex);
        m_bThreadReady = true;
    }
    m_signal.notify_all();
}

BOOL Qarta_dialog::create_hidden() {
    // Hidden until asked: a modeless Create would show it at once, and a window shown even for a
    // moment is made on the display.
    m_nIDTemplate = m_nTemplateId & 0xFFFF;
    m_pParentWnd = nullptr;
    m_bModal = false;
    if (!CreateFromTemplate(nullptr))
        return FALSE;
    on_dialog_created();
    return TRUE;
}

bool Qarta_dialog::attach_to_this_thread() {
    std::lock_guard lock(m_mutex);
    if (m_bThreadStarted)
        return m_hWindow.load() != nullptr;
    m_bThreadStarted = true;
    m_bThreadReady = true;
    if (!create_hidden())
        return false;
    m_hWindow.store(m_hWnd);
    return true;
}

void Qarta_dialog::release_window() {
    if (m_pThread || GetSafeHwnd() == nullptr)
        return;
    m_hWindow.store(nullptr);
    DestroyWindow();
}

HWND Qarta_dialog::ensure_window() {
    std::unique_lock lock(m_mutex);
    if (!m_bThreadStarted) {
        // Started once, under the lock, whichever threads ask first.
        m_bThreadStarted = true;
        m_pThread = std::make_unique<Qarta_dialog_thread>(this);
        m_pThread->m_bAutoDelete = FALSE;
        if (!m_pThread->CreateThread()) {
            m_pThread.reset();
            m_bThreadReady = true;
        }
    }
    m_signal.wait(lock, [this] { return m_bThreadReady; });
    return m_hWindow.load();
}

int Qarta_dialog::run() {
    return run_prepared([] {});
}

int Qarta_dialog::run_held() {
    {
        std::lock_guard lock(m_mutex);
        m_bDone = false;
    }
    HWND window = ensure_window();
    if (window == nullptr)
        return -1;
    if (!::PostMessageA(window, msg_show, 0, 0))
        return -1;
    int result = -1;
    if (::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId()) {
        // The window is this thread's own (attached to it): its messages are served here until the
        // answer comes, as a modal loop would.
        MSG msg{};
        for (;;) {
            {
                std::lock_guard lock(m_mutex);
                if (m_bDone) {
                    result = m_nResult;
                    break;
                }
            }
            if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!::IsDialogMessageA(window, &msg)) {
                ::TranslateMessage(&msg);
                ::DispatchMessageA(&msg);
            }
        }
    } else {
        std::unique_lock lock(m_mutex);
        m_signal.wait(lock, [this] { return m_bDone; });
        result = m_nResult;
    }
    if (::IsWindow(window))
        ::PostMessageA(window, msg_hide, 0, 0);
    return result;
}

void Qarta_dialog::show_async() {
    {
        std::lock_guard lock(m_mutex);
        m_bDone = false;
    }
    if (HWND window = ensure_window())
        ::PostMessageA(window, msg_show, 0, 0);
}

void Qarta_dialog::hide() {
    if (HWND window = m_hWindow.load(); window != nullptr && ::IsWindow(window))
        ::PostMessageA(window, msg_hide, 0, 0);
}

LRESULT Qarta_dialog::OnShowRequest(WPARAM, LPARAM) {
    before_show();
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
    after_show();
    return 1;
}

LRESULT Qarta_dialog::OnHideRequest(WPARAM, LPARAM) {
    ShowWindow(SW_HIDE);
    return 1;
}

void Qarta_dialog::finish(int result) {
    ShowWindow(SW_HIDE);
    {
        std::lock_guard lock(m_mutex);
        m_nResult = result;
        m_bDone = true;
    }
    m_signal.notify_all();
}

void Qarta_dialog::OnOK() {
    finish(IDOK);
}

void Qarta_dialog::OnCancel() {
    finish(IDCANCEL);
}

// ---- the message box ----------------------------------------------------------------------------------

namespace {

// The buttons of a message-box type, left to right.
std::vector<int> buttons_of(long type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE:
        return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL:
        return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO:
        return {IDYES, IDNO};
    case MB_RETRYCANCEL:
        return {IDRETRY, IDCANCEL};
    default:
        return {IDOK};
    }
}

constexpr int all_buttons[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO};
constexpr int box_button_width = 75;
constexpr int box_button_height = 23;
constexpr int box_button_gap = 8;
constexpr int box_margin = 12;
constexpr int box_text_left = 60;

} // namespace

Qarta_msg_box::Qarta_msg_box() : Qarta_dialog(IDD) {}

void Qarta_msg_box::set_caption(const std::string& caption) {
    std::lock_guard lock(m_textMutex);
    m_strCaption = caption;
}

int Qarta_msg_box::ask(const std::string& text, long type) {
    return run_prepared([&] {
        std::lock_guard lock(m_textMutex);
        m_strText = text;
        m_nType = type;
    });
}

BOOL Qarta_msg_box::OnInitDialog() {
    Qarta_dialog::OnInitDialog();
    return TRUE;
}

void Qarta_msg_box::before_show() {
    std::string text;
    std::string caption;
    long type = 0;
    {
        std::lock_guard lock(m_textMutex);
        text = m_strText;
        caption = m_strCaption;
        type = m_nType;
    }
    SetWindowText(caption.c_str());
    HWND label = ::GetDlgItem(m_hWnd, text_id);
    ::SetWindowTextA(label, text.c_str());

    // The text's size: on one line unless it holds line feeds, else wrapped at 600 pixels.
    RECT measured{0, 0, 600, 20};
    if (HDC dc = ::GetDC(label)) {
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(label, WM_GETFONT, 0, 0)));
        UINT flags = DT_CALCRECT | DT_NOPREFIX | DT_EDITCONTROL;
        if (text.find('\n') == std::string::npos)
            flags |= DT_SINGLELINE;
        else
            flags |= DT_WORDBREAK;
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &measured, flags);
        if (old != nullptr)
            ::SelectObject(dc, old);
        ::ReleaseDC(label, dc);
    }
    const std::vector<int> shown = buttons_of(type);
    const int row_width =
        static_cast<int>(shown.size()) * (box_button_width + box_button_gap) - box_button_gap;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int text_w = std::max<int>(measured.right - measured.left, 180);
    const int text_h = std::max<int>(measured.bottom - measured.top, 20);
    // The box grows to its text and its buttons; it never shrinks below the resource's size.
    const int width =
        std::max<int>({client.right, box_text_left + text_w + box_margin * 2, row_width + box_margin * 2});
    const int height =
        std::max<int>(client.bottom, box_margin + text_h + box_margin + box_button_height + box_margin);
    ::MoveWindow(label, box_text_left, box_margin, text_w, text_h, TRUE);
    int x = (width - row_width) / 2;
    const int y = height - box_margin - box_button_height;
    for (int id : all_buttons)
        if (std::find(shown.begin(), shown.end(), id) == shown.end())
            if (HWND button = ::GetDlgItem(m_hWnd, id))
                ::ShowWindow(button, SW_HIDE);
    for (int id : shown) {
        if (HWND button = ::GetDlgItem(m_hWnd, id)) {
            ::MoveWindow(button, x, y, box_button_width, box_button_height, TRUE);
            ::ShowWindow(button, SW_SHOW);
        }
        x += box_button_width + box_button_gap;
    }
    RECT frame{0, 0, width, height};
    ::AdjustWindowRectEx(&frame, static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_STYLE)), FALSE,
                         static_cast<DWORD>(::GetWindowLongA(m_hWnd, GWL_EXSTYLE)));
    RECT screen{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &screen, 0);
    const int fw = frame.right - frame.left;
    const int fh = frame.bottom - frame.top;
    ::SetWindowPos(m_hWnd, HWND_TOP, screen.left + (screen.right - screen.left - fw) / 2,
                   screen.top + (screen.bottom - screen.top - fh) / 2, fw, fh, SWP_NOACTIVATE);
    if (HWND first = ::GetDlgItem(m_hWnd, shown.front()))
        ::SetFocus(first);
}

BOOL Qarta_msg_box::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id != IDOK && id != IDCANCEL &&
        std::find(std::begin(all_buttons), std::end(all_buttons), id) != std::end(all_buttons)) {
        finish(id);
        return TRUE;
    }
    return Qarta_dialog::OnCommand(wParam, lParam);
}

void Qarta_msg_box::OnOK() {
    // Enter presses the box's first button, which is OK only when the question offers it.
    long type = 0;
    {
        std::lock_guard lock(m_textMutex);
        type = m_nType;
    }
    finish(buttons_of(type).front());
}

void Qarta_msg_box::OnCancel() {
    // Esc or the close box: a Yes/No question without Cancel hears No.
    long type = 0;
    {
        std::lock_guard lock(m_textMutex);
        type = m_nType;
    }
    finish((type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL);
}
