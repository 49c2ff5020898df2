#include "desktop/Progress_bar_frame.h"

#include "desktop/Posted_requests.h"

#include "figura/blend.h"
#include "figura/xdraw.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>

// ---- the bar's values ---------------------------------------------------------------------------------

void Progress_bar_state::start(std::string title, std::string text, int min, int max,
                               std::uint32_t bar_colour, int x, int y) {
    m_strTitle = std::move(title);
    m_strText = std::move(text);
    m_nMin = min;
    m_nPos = min;
    m_nMax = max;
    m_nBarColour = bar_colour;
    if (x != keep_position)
        m_x = x;
    if (y != keep_position)
        m_y = y;
    m_bMarquee = false;
}

void Progress_bar_state::begin_marquee() noexcept {
    m_nMin = 0;
    m_nMax = 100;
    m_nPos = 0;
    m_bMarquee = true;
}

bool Progress_bar_state::step(int increment, std::string text) {
    if (m_bMarquee)
        return false;
    // Never backwards, and never past the integer's end however long the work runs.
    const std::int64_t next = static_cast<std::int64_t>(m_nPos) + std::max(increment, 1);
    m_nPos = static_cast<int>(std::min<std::int64_t>(next, INT_MAX));
    m_strText = std::move(text);
    return true;
}

void Progress_bar_state::tick() {
    if (++m_nPos > m_nMax)
        m_nPos = m_nMin;
}

int Progress_bar_state::fraction() const noexcept {
    if (m_nMax == m_nMin)
        return 10000;
    if (m_nMax < m_nMin)
        return 0;
    const std::int64_t done = static_cast<std::int64_t>(m_nPos) - m_nMin;
    const std::int64_t range = static_cast<std::int64_t>(m_nMax) - m_nMin;
    return static_cast<int>(std::clamp<std::int64_t>(done * 10000 / range, 0, 10000));
}

// ---- the frame's thread -------------------------------------------------------------------------------

class Progress_frame_thread : public CWinThread {
public:
    explicit Progress_frame_thread(Progress_bar_frame* frame) : m_pFrame(frame) {}
    ~Progress_frame_thread() override { m_pMainWnd = nullptr; }

    BOOL InitInstance() override {
        if (!m_pFrame->create_window()) {
            std::lock_guard lock(m_pFrame->m_mutex);
            m_pFrame->m_requests.clear();
            return FALSE;
        }
        m_pMainWnd = m_pFrame;
        return TRUE;
    }

    int ExitInstance() override {
        if (m_pFrame->GetSafeHwnd() != nullptr)
            m_pFrame->DestroyWindow();
        m_pFrame->m_hFrame.store(nullptr);
        m_pMainWnd = nullptr;
        return CWinThread::ExitInstance();
    }

private:
    Progress_bar_frame* m_pFrame;
};

// ---- the frame ----------------------------------------------------------------------------------------

// NOLINTBEGIN(performance-no-int-to-ptr): the create message carries its structure as a number
BEGIN_MESSAGE_MAP(Progress_bar_frame, CFrameWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_MESSAGE(WM_NCCALCSIZE, OnNcCalcSize)
ON_MESSAGE(WM_NCPAINT, OnNcPaint)
ON_MESSAGE(WM_WINDOWPOSCHANGING, OnWindowPosChanging)
ON_MESSAGE(Progress_bar_frame::requests_message, OnRequests)
END_MESSAGE_MAP()
// NOLINTEND(performance-no-int-to-ptr)

Progress_bar_frame::Progress_bar_frame() = default;

Progress_bar_frame::~Progress_bar_frame() {
    if (m_bAttached && GetSafeHwnd() != nullptr)
        DestroyWindow();
    if (m_pThread && m_pThread->m_hThread != nullptr) {
        ::PostThreadMessageA(m_pThread->m_nThreadID, WM_QUIT, 0, 0);
        ::WaitForSingleObject(m_pThread->m_hThread, INFINITE);
    }
    m_pThread.reset();
}

bool Progress_bar_frame::attach_to_this_thread() {
    {
        std::lock_guard lock(m_mutex);
        if (m_bThreadStarted)
            return m_hFrame.load() != nullptr;
        m_bThreadStarted = true;
        m_bAttached = true;
    }
    return create_window();
}

void Progress_bar_frame::release_window() {
    if (!m_bAttached || GetSafeHwnd() == nullptr)
        return;
    if (m_pOwner != nullptr)
        m_pOwner->remove_frame(m_hWnd);
    m_hFrame.store(nullptr);
    DestroyWindow();
}

bool Progress_bar_frame::post(Asr_progress_info_message* request) {
    Asr_message_ptr held(request);
    request->add_ref();
    std::lock_guard lock(m_mutex);
    if (!m_bThreadStarted) {
        m_bThreadStarted = true;
        m_pThread = std::make_unique<Progress_frame_thread>(this);
        m_pThread->m_bAutoDelete = FALSE;
        if (!m_pThread->CreateThread())
            m_pThread.reset();
    }
    if (!m_pThread && !m_bAttached)
        return false;
    // Steps not yet carried out add up into one: a worker may step far faster than the frame paints,
    // and the message for the queued step is already on its way.
    if (request->code == asr::progress_step && !m_requests.empty() &&
        m_requests.back()->code == asr::progress_step) {
        auto& last = static_cast<Asr_progress_info_message&>(*m_requests.back());
        const long long sum = static_cast<long long>(std::max(last.step, 1)) + std::max(request->step, 1);
        last.step = static_cast<int>(std::min<long long>(sum, INT_MAX));
        last.text = std::move(request->text);
        return true;
    }
    m_requests.push_back(std::move(held));
    // Before the window exists, the thread takes the queue as soon as it has made it.
    if (HWND frame = m_hFrame.load())
        ::PostMessageA(frame, requests_message, 0, 0);
    return true;
}

Progress_bar_state Progress_bar_frame::snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool Progress_bar_frame::create_window() {
    LPCTSTR cls = AfxRegisterWndClass(class_style);
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, window_title, WS_POPUP | WS_BORDER, 0, 0, 0, 0, ::GetDesktopWindow(),
                  nullptr))
        return false;
    std::lock_guard lock(m_mutex);
    m_hFrame.store(m_hWnd);
    if (!m_requests.empty())
        ::PostMessageA(m_hWnd, requests_message, 0, 0);
    return true;
}

int Progress_bar_frame::OnCreate(LPCREATESTRUCT create) {
    if (CFrameWnd::OnCreate(create) == -1)
        return -1;
    // First shown centred, its top 17 pixels above three quarters of the screen's height.
    RECT d{};
    ::GetWindowRect(::GetDesktopWindow(), &d);
    std::lock_guard lock(m_mutex);
    m_state.place(d.left + (d.right - d.left) / 2 - Progress_bar_state::width / 2,
                  d.top + (d.bottom - d.top) * 3 / 4 - 17);
    return 0;
}

LRESULT Progress_bar_frame::OnRequests(WPARAM, LPARAM) {
    desktop::carry_out_posted(m_mutex, m_requests, [this](const Asr_message_ptr& r) { carry_out(r); });
    return 0;
}

void Progress_bar_frame::carry_out(const Asr_message_ptr& request) {
    // Only progress messages are ever queued (post takes nothing else).
    const auto& r = static_cast<const Asr_progress_info_message&>(*request);
    switch (r.code) {
    case asr::progress_start:
        start(r.title, r.text, r.min, r.max, r.delay_ms, static_cast<std::uint32_t>(r.bar_colour), r.x, r.y);
        break;
    case asr::progress_step:
        step(r.step, r.text);
        break;
    case asr::progress_stop:
        stop();
        break;
    default:
        break;
    }
}

void Progress_bar_frame::start(const std::string& title, const std::string& text, int min, int max,
                               int delay_ms, std::uint32_t bar_colour, int x, int y) {
    bool marquee = false;
    {
        std::lock_guard lock(m_mutex);
        const bool was_marquee = m_state.marquee();
        m_state.start(title, text, min, max, bar_colour, x, y);
        // A bar with a range takes over from a cycling one: its timer goes too.
        if (was_marquee)
            KillTimer(marquee_timer);
        // Shown already: the new values come with the next paint, place and height stay until it is
        // shown again.
        if (IsWindowVisible())
            return;
        marquee = m_state.asks_for_marquee();
        if (marquee)
            m_state.begin_marquee();
    }
    if (marquee)
        SetTimer(marquee_timer, 100, nullptr);
    m_bShowPending = false;
    if (delay_ms > 0) {
        m_bShowPending = true;
        m_showDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(delay_ms);
        SetTimer(show_timer, static_cast<UINT>(delay_ms), nullptr);
        return;
    }
    show_now();
}

void Progress_bar_frame::step(int increment, const std::string& text) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_state.step(increment, text))
            return;
    }
    if (m_bShowPending)
        return;
    Invalidate(FALSE);
    RedrawWindow(nullptr, nullptr, redraw_flags);
}

void Progress_bar_frame::stop() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state.marquee()) {
            m_state.stop();
            KillTimer(marquee_timer);
        }
    }
    if (m_bShowPending) {
        m_bShowPending = false;
        KillTimer(show_timer);
    }
    if (m_pOwner != nullptr)
        m_pOwner->remove_frame(m_hWnd);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, hide_flags);
}

void Progress_bar_frame::keep_shown() {
    if (m_hWnd == nullptr || ::GetWindowThreadProcessId(m_hWnd, nullptr) != ::GetCurrentThreadId())
        return;
    OnRequests(0, 0);
    const auto now = std::chrono::steady_clock::now();
    if (m_bShowPending) {
        if (now < m_showDue)
            return;
        KillTimer(show_timer);
        m_bShowPending = false;
        show_now();
        m_lastTick = now;
    } else if (!IsWindowVisible()) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The marquee's timer cannot fire while the thread works: the bar moves at its pace here.
        if (m_state.marquee() && now - m_lastTick >= std::chrono::milliseconds(100)) {
            m_state.tick();
            m_lastTick = now;
        }
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ::GdiFlush();
}

void Progress_bar_frame::show_now() {
    Progress_bar_state s = snapshot();
    // Placed and sized while still hidden, and the first picture drawn once then: fonts and the bar's
    // shading are loaded before the window shows, so it is painted at once rather than black until then.
    ::SetWindowPos(m_hWnd, nullptr, s.x(), s.y(), Progress_bar_state::width, s.height(),
                   SWP_NOZORDER | SWP_NOACTIVATE);
    paint_off_screen(win32::Window_dc(m_hWnd).get(), s, nullptr);
    // To the top of the others without staying above them: raised while still hidden, so that it never
    // shows as a window that stays on top.
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system's placement values
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, s.x(), s.y(), Progress_bar_state::width, s.height(),
                   show_flags & ~static_cast<UINT>(SWP_SHOWWINDOW));
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, s.x(), s.y(), Progress_bar_state::width, s.height(), show_flags);
    Invalidate(TRUE);
    RedrawWindow(nullptr, nullptr, redraw_flags);
    ::GdiFlush();
}

void Progress_bar_frame::OnTimer(UINT_PTR id) {
    if (id == show_timer) {
        // A stop before the delay ran out has taken the show back.
        if (m_bShowPending) {
            m_bShowPending = false;
            show_now();
        }
        KillTimer(show_timer);
    } else if (id == marquee_timer) {
        {
            std::lock_guard lock(m_mutex);
            m_state.tick();
        }
        if (!m_bShowPending)
            Invalidate(TRUE);
    }
}

BOOL Progress_bar_frame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

// The whole window is client: the border its style asks for is never drawn.
LRESULT Progress_bar_frame::OnNcCalcSize(WPARAM, LPARAM) {
    return 0;
}

LRESULT Progress_bar_frame::OnNcPaint(WPARAM, LPARAM) {
    return 0;
}

LRESULT Progress_bar_frame::OnWindowPosChanging(WPARAM, LPARAM) {
    return 0;
}

void Progress_bar_frame::OnPaint() {
    PAINTSTRUCT ps{};
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    // Drawn off screen and copied at once, so the bar never flickers while it moves.
    paint_off_screen(screen, snapshot(), &ps.rcPaint);
    ::EndPaint(m_hWnd, &ps);
}

void Progress_bar_frame::paint_off_screen(HDC screen, const Progress_bar_state& s, const RECT* update) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const win32::Memory_bitmap buffer(screen, client.right + 1, client.bottom + 1);
    const RECT clip = update != nullptr ? *update : client;
    const win32::Region area{::CreateRectRgnIndirect(&clip)};
    ::SelectClipRgn(buffer.dc(), area.get());
    {
        const win32::Saved_dc state(buffer.dc());
        paint(buffer.dc(), s);
    }
    if (update != nullptr)
        ::BitBlt(screen, update->left, update->top, update->right - update->left,
                 update->bottom - update->top, buffer.dc(), update->left, update->top, SRCCOPY);
}

void Progress_bar_frame::paint(HDC dc, const Progress_bar_state& s) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    ::FillRect(dc, &client, win32::Brush{::CreateSolidBrush(RGB(226, 226, 226))}.get());
    // The edge the drop shadow gives where the display draws none.
    ::FrameRect(dc, &client, win32::Brush{::CreateSolidBrush(xdraw::system_default_colors[3])}.get());

    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    lf.lfHeight = -::MulDiv(9, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = 800;
    const win32::Font title_font{::CreateFontIndirect(&lf)};
    lf.lfWeight = 0;
    const win32::Font text_font{::CreateFontIndirect(&lf)};
    const win32::Selection font(dc, title_font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);

    const bool titled = !s.title().empty();
    if (titled) {
        {
            const win32::Pen line{::CreatePen(PS_SOLID, 1, xdraw::system_default_colors[2])};
            const win32::Selection pen(dc, line.get());
            ::MoveToEx(dc, 2, 18, nullptr);
            ::LineTo(dc, w - 3, 18);
        }
        ::SetTextColor(dc, xdraw::system_default_colors[1]);
        const std::string title = s.title().substr(0, 99);
        ::TextOut(dc, 10, 2, title.c_str(), static_cast<int>(title.size()));
    }
    const RECT track{25, 7 + (titled ? 17 : 0), w - 25, h - 8};
    ::FillRect(dc, &track, win32::Brush{::CreateSolidBrush(RGB(255, 255, 255))}.get());
    RECT bar = track;
    bar.right =
        track.left + static_cast<int>(static_cast<double>(track.right - track.left) * s.fraction() * 0.0001);
    if (bar.right > bar.left)
        Gradient_mgr::instance().draw_color_gradient_shaded(dc, s.bar_colour(), 20, bar, 34, 0, 1);

    font.select(text_font.get());
    ::SetTextColor(dc, RGB(0, 0, 0));
    const std::string text = s.text().substr(0, 199);
    SIZE extent{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // Centred in the track when it is taller than the text; otherwise below it.
    if (track.bottom - track.top > extent.cy)
        ::TextOut(dc, track.left + (track.right - track.left) / 2 - extent.cx / 2,
                  track.top + (track.bottom - track.top) / 2 - extent.cy / 2, text.c_str(),
                  static_cast<int>(text.size()));
    else
        ::TextOut(dc, track.left + 10, track.bottom + 10, text.c_str(), static_cast<int>(text.size()));
}
