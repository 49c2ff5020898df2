#include "forms/CProcessMonitor.h"

#include "controls/control_window.h"
#include "mfc/afx_bars.h"
#include "qvm_os/process_point.h"
#include "qvm_os/thread_heap.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_controls.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

using CProcessMonitorCtrl = CProcessMonitor::CProcessMonitorCtrl;

namespace {

constexpr COLORREF meter_colours[Process_statistic::point_count] = {
    0x952800, 0x000040, 0x0505BF, 0x7676FC, 0x0000FF, 0x67DBFF, 0x03C1FF, 0x039B9B, 0x00CED1, 0x93FFFF,
    0x03FCFF, 0x62525F, 0x582E4D, 0x513461, 0xA76F98, 0x580093, 0x0093B7, 0x00B2DE, 0x00C9FA, 0x86E300,
    0xCBDB5F, 0xCBDB5F, 0xA2B908, 0x8652F0, 0x055F4D, 0x6CA095, 0x5FBCAA, 0x00FFC9, 0x15AA00, 0x835D83,
    0x741A71, 0xD61ACE, 0xFF00F5, 0xBC2E2C, 0xD86767, 0xE8B2B2, 0xE8D3B2, 0x39B4AD, 0xC48E36, 0xE0C190,
};
constexpr COLORREF meter_grid = 0x5B1300;
constexpr int speed_points[] = {5, 6, 7, 8, 9, 10, 0};

void fill(HDC dc, const RECT& r, COLORREF c) {
    const COLORREF old = ::SetBkColor(dc, c);
    ::ExtTextOut(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    ::SetBkColor(dc, old);
}

} // namespace

BEGIN_MESSAGE_MAP(CProcessMonitorCtrl, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_MESSAGE(CProcessMonitorCtrl::wake_message, OnWake)
END_MESSAGE_MAP()

CProcessMonitorCtrl::~CProcessMonitorCtrl() {
    if (m_pMonitor != nullptr) {
        HWND mine = m_hWnd;
        m_pMonitor->m_hResting.compare_exchange_strong(mine, nullptr);
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
}

COLORREF CProcessMonitorCtrl::meter_color(int point) {
    return point >= 0 && point < Process_statistic::point_count ? meter_colours[point] : meter_colours[0];
}

bool CProcessMonitorCtrl::message_expired(int level, DWORD stamp, DWORD now) {
    const DWORD lifetime = level == 10 ? 0x0FFFFFFFu : level == 20 ? 20000u : 5000u;
    return now - stamp > lifetime;
}

CProcessMonitorCtrl::Look CProcessMonitorCtrl::look_of(const Process_monitor_message* m,
                                                       const vq_string& speed) {
    Look look;
    const int level = m != nullptr ? m->level : -1;
    switch (level) {
    case 0:
        look = {vq_string(), 0xA2FCE3, 0x121F1C, 0};
        break;
    case 10:
        look = {vq_string(), 0x86C9FF, 0x121F1C, 0};
        break;
    case 20:
        look = {vq_string(), 0x86FFD6, 0x121F1C, 0};
        break;
    case 50:
        look = {vq_string(), 0x29E0F2, 0x152424, 1000};
        break;
    case 90:
        look = {vq_string(), 0x1A39FC, 0x000000, 250};
        break;
    case 100:
        look = {vq_string(), 0x3400CB, 0x81FFFF, 250};
        break;
    default:
        look = {vq_string(), ::GetSysColor(COLOR_BTNFACE), ::GetSysColor(COLOR_BTNSHADOW), 0};
        break;
    }
    if (m == nullptr) {
        look.text = speed;
        return look;
    }
    std::string text = m->kind == 10 ? "R:" : "";
    text += m->text.c_str();
    const auto code = static_cast<signed char>(m->code & 0xFF);
    if (code >= 0 && code <= 122) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(code));
        text += ":";
        text += hex;
    }
    look.text = vq_string(text.c_str());
    return look;
}

COLORREF CProcessMonitorCtrl::fill_at(const Look& look, DWORD now) {
    if (look.blink_ms == 0)
        return look.background;
    return (now / static_cast<DWORD>(look.blink_ms)) % 2 == 0 ? look.background
                                                              : ::GetSysColor(COLOR_BTNFACE);
}

int CProcessMonitorCtrl::tool_area_at(long x, long left, long width) {
    for (int i = 0; i < meter_slots; ++i) {
        const LONG from = left + 1 + (width * i) / meter_slots;
        const LONG to = from + width / meter_slots - 1;
        if (x >= from && x < to)
            return i;
    }
    return -1;
}

INT_PTR CProcessMonitorCtrl::OnToolHitTest(CPoint point, TOOLINFOA* pTI) const {
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int area = tool_area_at(point.x, client.left, client.right - client.left);
    if (area < 0)
        return -1;
    if (pTI != nullptr) {
        pTI->hwnd = m_hWnd;
        pTI->uId = reinterpret_cast<UINT_PTR>(m_hWnd);
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    return 1000 + area;
}

BOOL CProcessMonitorCtrl::create(CWnd* parent, const RECT& rect) {
    controls::register_control_class(class_name, CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, COLOR_BTNFACE);
    if (!CWnd::Create(class_name, "ProcessMonitor", WS_CHILD | WS_VISIBLE, rect, parent, control_id, nullptr))
        return FALSE;
    m_nPeriod = timer_ms;
    SetTimer(timer_id, m_nPeriod, nullptr);
    EnableToolTips(TRUE);
    return TRUE;
}

void CProcessMonitorCtrl::reposition(CStatusBar* bar) {
    if (bar == nullptr || m_hWnd == nullptr || bar->GetCount() <= CProcessMonitor::pane)
        return;
    RECT r{};
    bar->GetItemRect(CProcessMonitor::pane, &r);
    ::InflateRect(&r, -1, -1);
    SetWindowPos(nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CProcessMonitorCtrl::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != timer_id)
        return;
    const DWORD now = ::GetTickCount();
    if (update(now))
        Invalidate(TRUE);
    // Each tick wakes the user-interface thread's idle work: tick every 200 ms while a watched thread
    // moves or a message shows (faster only for a blink that 200 ms would miss), and not at all while
    // nothing moves.
    set_period(period_at(now));
}

LRESULT CProcessMonitorCtrl::OnWake(WPARAM, LPARAM) {
    if (m_nPeriod != 0)
        return 0;
    const DWORD now = ::GetTickCount();
    if (update(now))
        Invalidate(TRUE);
    set_period(period_at(now));
    return 0;
}

UINT CProcessMonitorCtrl::period_at(DWORD now) {
    const int blink = m_message ? look_of(&*m_message, vq_string()).blink_ms : 0;
    if (blink != 0)
        return std::min(timer_ms, static_cast<UINT>(blink) / 2);
    if (m_pMonitor != nullptr && at_rest(now) && m_pMonitor->rest_window(m_hWnd))
        return 0;
    return timer_ms;
}

void CProcessMonitorCtrl::set_period(UINT period) {
    if (period == m_nPeriod)
        return;
    m_nPeriod = period;
    if (period == 0)
        KillTimer(timer_id);
    else
        SetTimer(timer_id, period, nullptr);
}

bool CProcessMonitorCtrl::at_rest(DWORD now) const {
    // A message of level 10 stays for days: it is at rest as shown; any other waits for its end.
    const bool message_rests = !m_message || m_message->level == 10;
    return message_rests && !shown_at(now).heartbeat && Process_statistic::instance().samples_steady();
}

void CProcessMonitorCtrl::take_message(DWORD now) {
    if (auto newest = Process_statistic::instance().get_process_monitor_message()) {
        m_message = std::move(newest);
        m_nStamp = now;
    } else if (m_message && message_expired(m_message->level, m_nStamp, now)) {
        m_message.reset();
    }
}

CProcessMonitorCtrl::Shown CProcessMonitorCtrl::shown_at(DWORD now) const {
    Process_statistic& stats = Process_statistic::instance();
    const Look look = look_of(m_message ? &*m_message : nullptr, stats.get_speed_info(speed_points, "b/s"));
    Shown s;
    s.text = look.text.c_str();
    s.fill = fill_at(look, now);
    s.heartbeat = (now / 1000) % 4 == 0;
    for (int i = 0; i < 4; ++i)
        s.sections[i] = Process_point::in_section(static_cast<std::uint16_t>(i));
    const int threads = stats.monitored_threads_no();
    for (int i = 0; i < threads; ++i) {
        s.shares.push_back(stats.monitored_threads_in_meters(i));
        for (int k = 1; k < Process_statistic::point_count; ++k)
            s.shares.push_back(stats.get_percentage_statistic(k, i));
    }
    return s;
}

bool CProcessMonitorCtrl::update(DWORD now) {
    take_message(now);
    return !m_bPainted || !(shown_at(now) == m_painted);
}

BOOL CProcessMonitorCtrl::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CProcessMonitorCtrl::OnPaint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    paint_monitor(dc, client, ::GetTickCount());
    ::EndPaint(m_hWnd, &ps);
}

void CProcessMonitorCtrl::paint_monitor(HDC dc, const RECT& client, DWORD now) {
    Process_statistic& stats = Process_statistic::instance();
    const int threads = stats.monitored_threads_no();

    // Meters from the right edge leftwards; slot 0 is twice as wide.
    RECT meters[Process_statistic::meter_slots]{};
    bool slot_used[Process_statistic::meter_slots]{};
    LONG x = client.right;
    for (int i = threads - 1; i >= 0; --i) {
        const int m = stats.monitored_threads_in_meters(i);
        meters[m] = RECT{x - 10, client.top, x, client.bottom};
        slot_used[m] = true;
        x -= 11;
    }
    if (slot_used[0])
        meters[0].left = meters[0].right - 20;
    // Without a thread in slot 0 the text ends one pixel before the leftmost meter.
    RECT text_rect = client;
    text_rect.right = (slot_used[0] ? meters[0].left : x + 1) - 1;

    take_message(now);
    m_look = look_of(m_message ? &*m_message : nullptr, stats.get_speed_info(speed_points, "b/s"));
    m_painted = shown_at(now);
    m_bPainted = true;

    fill(dc, text_rect, fill_at(m_look, now));
    LOGFONTA lf{};
    lf.lfHeight = -::MulDiv(7, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = 400;
    lf.lfCharSet = 1;
    std::strcpy(lf.lfFaceName, "Arial");
    const win32::Font font{::CreateFontIndirect(&lf)};
    std::optional<win32::Selection> selected_font(std::in_place, dc, font.get());
    const COLORREF old_colour = ::SetTextColor(dc, m_look.text_colour);
    const int old_mode = ::SetBkMode(dc, TRANSPARENT);
    RECT tr = text_rect;
    ::DrawText(dc, m_look.text.c_str(), -1, &tr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SetBkMode(dc, old_mode);
    ::SetTextColor(dc, old_colour);
    selected_font.reset();

    if ((now / 1000) % 4 == 0)
        fill(dc, RECT{2, 2, 6, 4}, 0x009B86);
    for (int s = 0; s < 4; ++s) {
        const LONG top = text_rect.top + 1 + 3 * s;
        const int point = Process_point::in_section(static_cast<std::uint16_t>(s));
        fill(dc, RECT{text_rect.right - 12, top, text_rect.right - 1, top + 2}, meter_color(point));
    }

    for (int i = threads - 1; i >= 0; --i) {
        const RECT outer = meters[stats.monitored_threads_in_meters(i)];
        RECT r{outer.left + 1, outer.top, outer.right - 1, outer.bottom};
        fill(dc, RECT{r.left + 1, r.top, r.right - 1, r.bottom}, meter_colours[0]);
        const LONG height = r.bottom - r.top;
        LONG bottom = r.bottom;
        for (int k = 1; k < Process_statistic::point_count; ++k) {
            const LONG h = height * stats.get_percentage_statistic(k, i) / 1000;
            if (h > 0) {
                fill(dc, RECT{r.left + 1, bottom - h, r.right - 1, bottom}, meter_colours[k]);
                bottom -= h;
            }
        }
        for (LONG y = r.bottom - 1; y >= r.top; y -= 3)
            fill(dc, RECT{r.left, y, r.right, y + 1}, meter_grid);
        fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, meter_grid);
        fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, meter_grid);
        fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, meter_grid);
        fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, meter_grid);
        fill(dc, RECT{outer.left, outer.top, outer.left + 1, outer.bottom}, ::GetSysColor(COLOR_BTNSHADOW));
        fill(dc, RECT{outer.right - 1, outer.top, outer.right, outer.bottom},
             ::GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

CProcessMonitor::~CProcessMonitor() {
    Stop();
}

CProcessMonitor& CProcessMonitor::instance() {
    static CProcessMonitor monitor;
    return monitor;
}

void CProcessMonitor::attach_status_bar(CStatusBar* bar, std::function<void()> reset_panes) {
    m_pWindow.reset();
    m_pBar = bar;
    m_resetPanes = bar != nullptr ? std::move(reset_panes) : nullptr;
    if (IsRunning())
        create_window();
}

void CProcessMonitor::create_window() {
    if (m_pBar == nullptr || m_pBar->GetSafeHwnd() == nullptr || m_pWindow)
        return;
    auto window = std::make_unique<CProcessMonitorCtrl>(this);
    if (window->create(m_pBar, RECT{0, 0, 0, 0}))
        m_pWindow = std::move(window);
}

void CProcessMonitor::Start() {
    if (IsRunning())
        return;
    Process_statistic::instance().monitor_thread(thread_heap()->thread_index, 0);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bStop = false;
    }
    m_scanner = std::thread([this] { scan_loop(); });
    create_window();
    if (m_resetPanes)
        m_resetPanes();
    reposition();
}

void CProcessMonitor::Stop() {
    if (m_scanner.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_bStop = true;
        }
        m_wake.notify_all();
        Process_point_watch::notify();
        m_scanner.join();
    }
    m_hResting = nullptr;
    const bool had_window = m_pWindow != nullptr;
    m_pWindow.reset();
    if (had_window && m_resetPanes)
        m_resetPanes();
}

void CProcessMonitor::reposition() {
    if (m_pWindow)
        m_pWindow->reposition(m_pBar);
}

bool CProcessMonitor::rest_window(HWND window) {
    if (!IsRunning())
        return false;
    m_hResting = window;
    // Looked at again once the scanner can see the window at rest: a change from now on wakes it.
    if (Process_statistic::instance().samples_steady())
        return true;
    HWND mine = window;
    return !m_hResting.compare_exchange_strong(mine, nullptr);
}

void CProcessMonitor::wake_window() {
    if (HWND window = m_hResting.exchange(nullptr))
        ::PostMessage(window, CProcessMonitorCtrl::wake_message, 0, 0);
}

void CProcessMonitor::scan_loop() {
    Process_statistic& statistic = Process_statistic::instance();
    while (!m_bStop) {
        {
            std::unique_lock<std::mutex> lock(m_lock);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(scan_interval_ms),
                                [this] { return m_bStop.load(); }))
                break;
        }
        statistic.scan_process_points(::GetTickCount());
        ++m_nScans;
        if (!statistic.is_steady())
            wake_window();
        else {
            Process_point_watch watch(statistic.monitored_thread_indexes());
            const std::uint32_t seen = Process_point_watch::change_count();
            // Checked again under the watch: a point that moved since the sample shows here, and one
            // that moves from now on moves the count.
            if (statistic.is_steady() && !m_bStop) {
                m_bAsleep = true;
                Process_point_watch::wait_for_change(seen);
                m_bAsleep = false;
            }
        }
    }
}
