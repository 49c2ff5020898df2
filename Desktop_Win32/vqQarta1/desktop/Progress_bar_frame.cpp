#include "desktop/Progress_bar_frame.h"

#include "desktop/Posted_requests.h"

#include "figura/blend.h"
#include "mfc/afx_gdi.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>

// ---- the bar's values ---------------------------------------------------------------------------------

bool Progress_bar_state::start(std::string title, std::string text, int min, int max,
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
    m_bMarquee = min == -1 && max == -1;
    if (m_bMarquee) {
        m_nMin = 0;
        m_nMax = 100;
        m_nPos = 0;
    }
    return m_bMarquee;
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

BEGIN_MESSAGE_MAP(Progress_bar_frame, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_MESSAGE(Progress_bar_frame::requests_message, OnRequests)
END_MESSAGE_MAP()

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
    m_hFrame.store(nullptr);
    DestroyWindow();
}

bool Progress_bar_frame::post(Request request) {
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
    if (request.kind == Request::step && !m_requests.empty() && m_requests.back().kind == Request::step) {
        Request& last = m_requests.back();
        const long long sum =
            static_cast<long long>(std::max(last.step_by, 1)) + std::max(request.step_by, 1);
        last.step_by = static_cast<int>(std::min<long long>(sum, INT_MAX));
        last.text = std::move(request.text);
        return true;
    }
    m_requests.push_back(std::move(request));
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
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, cls, window_title, WS_POPUP | WS_BORDER, 0, 0, 0, 0,
                  ::GetDesktopWindow(), nullptr))
        return false;
    // First shown centred, its top 17 pixels above three quarters of the screen's height.
    RECT d{};
    ::GetWindowRect(::GetDesktopWindow(), &d);
    std::lock_guard lock(m_mutex);
    m_state.place(d.left + (d.right - d.left) / 2 - Progress_bar_state::width / 2,
                  d.top + (d.bottom - d.top) * 3 / 4 - 17);
    m_hFrame.store(m_hWnd);
    if (!m_requests.empty())
        ::PostMessageA(m_hWnd, requests_message, 0, 0);
    return true;
}

LRESULT Progress_bar_frame::OnRequests(WPARAM, LPARAM) {
    desktop::carry_out_posted(m_mutex, m_requests, [this](const Request& r) { carry_out(r); });
    return 0;
}

void Progress_bar_frame::carry_out(const Request& r) {
    switch (r.kind) {
    case Request::start: {
        const bool visible = IsWindowVisible() != FALSE;
        bool marquee = false;
        {
            std::lock_guard lock(m_mutex);
            const bool was_marquee = m_state.marquee();
            marquee = m_state.start(r.title, r.text, r.min, r.max, r.bar_colour, r.x, r.y);
            if (was_marquee && !marquee)
                KillTimer(marquee_timer);
        }
        if (marquee)
            SetTimer(marquee_timer, 100, nullptr);
        if (visible) {
            // Shown already: the new values paint at once, place and height stay until shown again.
            Invalidate(FALSE);
            break;
        }
        m_bShowPending = false;
        if (r.delay_ms > 0) {
            m_bShowPending = true;
            m_showDue = std::chrono::steady_clock::now() + std::chrono::milliseconds(r.delay_ms);
            SetTimer(show_timer, static_cast<UINT>(r.delay_ms), nullptr);
        } else {
            show_now();
        }
        break;
    }
    case Request::step: {
        bool moved = false;
        {
            std::lock_guard lock(m_mutex);
            moved = m_state.step(r.step_by, r.text);
        }
        if (moved && !m_bShowPending)
            RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        break;
    }
    case Request::stop: {
        {
            std::lock_guard lock(m_mutex);
            if (m_state.marquee())
                KillTimer(marquee_timer);
            m_state.stop();
        }
        if (m_bShowPending) {
            m_bShowPending = false;
            KillTimer(show_timer);
        }
        ShowWindow(SW_HIDE);
        break;
    }
    }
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
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, s.x(), s.y(), Progress_bar_state::width, s.height(), SWP_NOACTIVATE);
    // The first picture is drawn once while the window is still hidden: fonts and the bar's shading are
    // loaded then, so the window that shows is painted at once rather than black until they are.
    paint_off_screen(win32::Window_dc(m_hWnd).get(), s, false);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): HWND_TOPMOST is the system's placement value
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ::GdiFlush();
}

void Progress_bar_frame::OnTimer(UINT_PTR id) {
    if (id == show_timer) {
        KillTimer(show_timer);
        if (m_bShowPending) {
            m_bShowPending = false;
            show_now();
        }
    } else if (id == marquee_timer) {
        {
            std::lock_guard lock(m_mutex);
            m_state.tick();
        }
        if (!m_bShowPending)
            Invalidate(FALSE);
    }
}

BOOL Progress_bar_frame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Progress_bar_frame::OnPaint() {
    PAINTSTRUCT ps{};
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    // Drawn off screen and copied at once, so the bar never flickers while it moves.
    paint_off_screen(screen, snapshot(), true);
    ::EndPaint(m_hWnd, &ps);
}

void Progress_bar_frame::paint_off_screen(HDC screen, const Progress_bar_state& s, bool copy) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const win32::Memory_bitmap buffer(screen, client.right + 1, client.bottom + 1);
    paint(buffer.dc(), s);
    if (copy)
        ::BitBlt(screen, 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
}

void Progress_bar_frame::paint(HDC dc, const Progress_bar_state& s) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    const int h = client.bottom;
    ::FillRect(dc, &client, win32::Brush{::CreateSolidBrush(RGB(226, 226, 226))}.get());
    // A one-pixel frame drawn by hand: the window itself has no border.
    ::FrameRect(dc, &client, win32::Brush{::CreateSolidBrush(RGB(128, 128, 128))}.get());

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
            const win32::Pen grey{::CreatePen(PS_SOLID, 1, RGB(160, 160, 160))};
            const win32::Selection pen(dc, grey.get());
            ::MoveToEx(dc, 2, 18, nullptr);
            ::LineTo(dc, w - 3, 18);
        }
        ::SetTextColor(dc, RGB(0, 0, 0));
        const std::string title = s.title().substr(0, 99);
        ::TextOut(dc, 10, 2, title.c_str(), static_cast<int>(title.size()));
    }
    const RECT track{25, 7 + (titled ? 17 : 0), w - 25, h - 8};
    ::FillRect(dc, &track, win32::Brush{::CreateSolidBrush(RGB(255, 255, 255))}.get());
    RECT bar = track;
    bar.right = track.left +
                static_cast<int>(static_cast<long long>(track.right - track.left) * s.fraction() / 10000);
    if (bar.right > bar.left)
        Gradient_mgr::instance().draw_color_gradient_shaded(dc, s.bar_colour(), 20, bar, 34, 0, 1);

    font.select(text_font.get());
    ::SetTextColor(dc, RGB(0, 0, 0));
    const std::string text = s.text().substr(0, 199);
    SIZE extent{};
    ::GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    const int tx = track.left + (track.right - track.left) / 2 - extent.cx / 2;
    const int ty = track.top + (track.bottom - track.top) / 2 - extent.cy / 2;
    ::TextOut(dc, tx, ty, text.c_str(), static_cast<int>(text.size()));
}
