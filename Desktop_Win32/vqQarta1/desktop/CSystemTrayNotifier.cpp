#include "desktop/CSystemTrayNotifier.h"

#include "mfc/afx_gdi.h"
#include "vqcore/informer.h"
#include "vqkernel/script_frames.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdio>

// ---- the icon queue -----------------------------------------------------------------------------------

CShellIconNotifyThread& CShellIconNotifyThread::instance() {
    static CShellIconNotifyThread queue;
    return queue;
}

void CShellIconNotifyThread::Post(const Request& request) {
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(request);
    }
    Drain();
}

int CShellIconNotifyThread::Drain() {
    // Off the display's thread requests wait for that thread's next drain.
    if (!win32::tray_calls_allowed())
        return 0;
    int taken = 0;
    for (;;) {
        Request r;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            r = m_queue.front();
            m_queue.pop_front();
            ::Shell_NotifyIconA(r.command, &r.data);
            m_done.push_back(r.command);
            if (m_done.size() > 64)
                m_done.pop_front();
        }
        ++taken;
    }
    return taken;
}

std::vector<DWORD> CShellIconNotifyThread::history() const {
    std::lock_guard lock(m_mutex);
    return {m_done.begin(), m_done.end()};
}

// ---- the window's layout -------------------------------------------------------------------------------

Tray_window_layout Tray_window_layout::compute(const std::vector<SIZE>& sizes, const std::vector<bool>& icons,
                                               const RECT& screen, const RECT& work) {
    Tray_window_layout out;
    const int max_w = (screen.right - screen.left) / 3;
    int w = 0;
    int h = 11;
    const int x = margin;
    int y = margin + 11;
    bool has_icons = false;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        w = std::min(std::max({w, static_cast<int>(sizes[i].cx), 100}), max_w);
        const int cy = static_cast<int>(sizes[i].cy);
        h += cy + 5;
        has_icons = has_icons || (i < icons.size() && icons[i]);
        out.rects.push_back(RECT{x, y, x + w, y + cy + 5});
        y += cy + 5;
    }
    const int wide = w + 11 + (has_icons ? 24 : 0);
    for (RECT& r : out.rects)
        r.right = x + wide;
    h = std::min(h, (screen.bottom - screen.top) / 3);
    out.width = wide + 2 * margin + 6;
    out.height = h + 2 * margin + 6;
    out.position = POINT{work.right - 10 - out.width, work.bottom - 10 - out.height};
    out.close_box = RECT{out.width - 6 - margin - 13, margin - 2, out.width - 6 - margin - 3, margin + 8};
    return out;
}

int Tray_window_layout::hit_test(POINT p) const {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const RECT& r = rects[i];
        if (p.x >= r.left && p.x < r.right && p.y >= r.top + 1 && p.y < r.bottom - 2)
            return static_cast<int>(i);
    }
    return -1;
}

// ---- the window ---------------------------------------------------------------------------------------

namespace {
win32::Font link_font() {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    lf.lfHeight = -11;
    lf.lfUnderline = TRUE;
    lf.lfCharSet = DEFAULT_CHARSET;
    return win32::Font{::CreateFontIndirect(&lf)};
}
} // namespace

BEGIN_MESSAGE_MAP(CTrayMessageWnd, CWnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_MESSAGE(CSystemTrayNotifier::tray_callback, OnTrayNotify)
ON_MESSAGE(CTrayMessageWnd::refresh_message, OnRefreshRequest)
END_MESSAGE_MAP()

LRESULT CTrayMessageWnd::OnRefreshRequest(WPARAM, LPARAM) {
    m_owner.RefreshNow();
    return 0;
}

LRESULT CTrayMessageWnd::OnTrayNotify(WPARAM, LPARAM mouse) {
    m_owner.OnTrayNotify(static_cast<UINT>(mouse));
    return 0;
}

bool CTrayMessageWnd::CreateTrayWindow() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
        wc.lpfnWndProc = ::DefWindowProcA;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.lpszClassName = window_class;
        return ::RegisterClassA(&wc) != 0;
    }();
    if (!registered || !CreateEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, window_class, window_title, WS_POPUP, 600,
                                 500, 300, 200, nullptr, nullptr))
        return false;
    Layout();
    return true;
}

void CTrayMessageWnd::Layout() {
    if (m_hWnd == nullptr)
        return;
    std::vector<SIZE> sizes;
    std::vector<bool> icons;
    {
        const win32::Window_dc dc(m_hWnd);
        const win32::Font font = link_font();
        const win32::Selection selected(dc.get(), font.get());
        CMessageInfo m;
        for (int i = 0; m_owner.GetMessageAt(i, m); ++i) {
            RECT r{0, 0, 40, 0};
            ::DrawText(dc.get(), m.text.c_str(), static_cast<int>(m.text.size()), &r, DT_CALCRECT);
            sizes.push_back(SIZE{r.right - r.left, r.bottom - r.top});
            icons.push_back(m.iconId != 0);
        }
    }
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    m_layout = Tray_window_layout::compute(sizes, icons, screen, work);
    for (std::size_t i = 0; i < m_layout.rects.size(); ++i)
        m_owner.SetMessageRect(static_cast<int>(i), m_layout.rects[i]);
    ::SetWindowPos(m_hWnd, nullptr, m_layout.position.x, m_layout.position.y, m_layout.width, m_layout.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    win32::Region body{::CreateRoundRectRgn(0, 0, m_layout.width - 6, m_layout.height - 6, 15, 15)};
    const win32::Region shadow{::CreateRoundRectRgn(6, 6, m_layout.width, m_layout.height, 15, 15)};
    ::CombineRgn(body.get(), body.get(), shadow.get(), RGN_OR);
    ::SetWindowRgn(m_hWnd, body.release(), TRUE); // the window owns its region
    if (sizes.empty())
        ShowWindow(SW_HIDE);
}

bool CTrayMessageWnd::Refresh() {
    if (m_hWnd == nullptr)
        return false;
    Invalidate(TRUE);
    Layout();
    return true;
}

void CTrayMessageWnd::SetHideTimer(long seconds) {
    KillTimer(hide_timer);
    if (seconds > 0)
        SetTimer(hide_timer, static_cast<UINT>(seconds * 1000), nullptr);
}

void CTrayMessageWnd::Show(int how) {
    // Fades in on this window's own thread, a step every 15 ms.
    m_nAlpha = 0;
    ::SetLayeredWindowAttributes(m_hWnd, 0, 0, LWA_ALPHA);
    ShowWindow(how);
    m_nFadeStart = ::GetTickCount();
    SetTimer(fade_timer, 15, nullptr);
}

void CTrayMessageWnd::OnTimer(UINT_PTR id) {
    if (id == hide_timer) {
        KillTimer(hide_timer);
        ShowWindow(SW_HIDE);
    } else if (id == animation_timer) {
        m_owner.AnimateIcon();
    } else if (id == fade_timer) {
        const DWORD spent = ::GetTickCount() - m_nFadeStart;
        m_nAlpha = m_nFadeMs > 0
                       ? static_cast<int>(std::min<DWORD>(spent, static_cast<DWORD>(m_nFadeMs)) *
                                          static_cast<DWORD>(m_nTargetAlpha) / static_cast<DWORD>(m_nFadeMs))
                       : m_nTargetAlpha;
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(m_nAlpha), LWA_ALPHA);
        if (m_nAlpha >= m_nTargetAlpha)
            KillTimer(fade_timer);
    }
}

void CTrayMessageWnd::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_ESCAPE)
        ShowWindow(SW_HIDE);
}

void CTrayMessageWnd::OnLButtonDown(UINT, CPoint point) {
    const POINT p{point.x, point.y};
    const RECT& c = m_layout.close_box;
    if (p.x >= c.left && p.x < c.right && p.y >= c.top && p.y < c.bottom) {
        // The close box hides the window and runs the project's close expression.
        ShowWindow(SW_HIDE);
        const auto& host = CSystemTrayNotifier::Host();
        if (m_owner.GetDocument() && !m_owner.CloseExpression().empty() && host.run_close_expression)
            host.run_close_expression(m_owner.GetDocument(), m_owner.CloseExpression());
        return;
    }
    const int index = m_layout.hit_test(p);
    CMessageInfo m;
    if (index < 0 || !m_owner.GetMessageAt(index, m))
        return;
    const auto& host = CSystemTrayNotifier::Host();
    if (host.show_document)
        host.show_document(m.document);
    const long result = host.evaluate ? host.evaluate(m) : 0;
    // A result other than 0 says the message has done its work.
    if (result != 0)
        m_owner.RemoveMessage(m.id);
    Refresh();
}

BOOL CTrayMessageWnd::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void CTrayMessageWnd::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    {
        const win32::Pen edge{::CreatePen(PS_SOLID, 1, RGB(200, 200, 200))};
        const win32::Brush face{::CreateSolidBrush(RGB(255, 255, 220))};
        const win32::Selection pen(dc, ::GetStockObject(BLACK_PEN));
        const win32::Selection brush(dc, ::GetStockObject(DKGRAY_BRUSH));
        ::RoundRect(dc, c.left + 6, c.top + 6, c.right, c.bottom, 15, 15);
        pen.select(edge.get());
        brush.select(face.get());
        ::RoundRect(dc, c.left, c.top, c.right - 6, c.bottom - 6, 15, 15);
    }
    paint_messages(dc);
    // The close box: a small cross.
    const RECT& x = m_layout.close_box;
    {
        const win32::Pen cross{::CreatePen(PS_SOLID, 1, RGB(60, 60, 60))};
        const win32::Selection pen(dc, cross.get());
        ::MoveToEx(dc, x.left, x.top, nullptr);
        ::LineTo(dc, x.right, x.bottom);
        ::MoveToEx(dc, x.right - 1, x.top, nullptr);
        ::LineTo(dc, x.left - 1, x.bottom);
    }
    ::EndPaint(m_hWnd, &ps);
}

void CTrayMessageWnd::paint_messages(HDC dc) {
    const win32::Font font = link_font();
    const win32::Selection selected(dc, font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 255));
    bool icons = false;
    CMessageInfo m;
    for (int i = 0; m_owner.GetMessageAt(i, m); ++i)
        icons = icons || m.iconId != 0;
    for (int i = 0; m_owner.GetMessageAt(i, m) && i < static_cast<int>(m_layout.rects.size()); ++i) {
        RECT r = m_layout.rects[static_cast<std::size_t>(i)];
        if (m.iconId != 0)
            ::DrawIconEx(dc, r.left, r.top, ::LoadIconA(nullptr, IDI_APPLICATION), 16, 16, 0, nullptr,
                         DI_NORMAL);
        if (icons)
            r.left += 24;
        ::DrawText(dc, m.text.c_str(), static_cast<int>(m.text.size()), &r, 0);
    }
}

// ---- the notifier -------------------------------------------------------------------------------------

namespace {
std::map<void*, std::unique_ptr<CSystemTrayNotifier>>& notifiers() {
    static std::map<void*, std::unique_ptr<CSystemTrayNotifier>> all;
    return all;
}
Tray_document_host& host_hooks() {
    static Tray_document_host host;
    return host;
}
// The program's icon (resource 128); the standard one where the resources hold none.
HICON application_icon() {
    constexpr int program_icon = 128;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    if (HICON icon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(program_icon)))
        return icon;
    return ::LoadIconA(nullptr, IDI_APPLICATION); // NOLINT(performance-no-int-to-ptr): a standard icon
}
HICON animation_frame_icon() {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    const LPCSTR name = MAKEINTRESOURCE(CSystemTrayNotifier::animation_icon);
    if (HICON icon = ::LoadIconA(AfxGetInstanceHandle(), name))
        return icon;
    return application_icon();
}
UINT next_icon_id() {
    static UINT next = 0x100;
    return next++;
}
} // namespace

CSystemTrayNotifier::CSystemTrayNotifier(void* document) : m_pDocument(document), m_nIconId(next_icon_id()) {}

CSystemTrayNotifier::~CSystemTrayNotifier() {
    DestroyPopup();
    if (m_bIcon)
        post_icon(NIM_DELETE, {});
}

CSystemTrayNotifier* CSystemTrayNotifier::GetForDocument(void* document) {
    if (document == nullptr)
        return nullptr;
    auto& all = notifiers();
    auto& slot = all[document];
    if (!slot)
        slot = std::make_unique<CSystemTrayNotifier>(document);
    return slot.get();
}

CSystemTrayNotifier* CSystemTrayNotifier::FromIconId(UINT id) {
    for (auto& [doc, n] : notifiers())
        if (n->m_nIconId == id)
            return n.get();
    return nullptr;
}

void CSystemTrayNotifier::ForgetDocument(void* document) {
    auto& all = notifiers();
    auto found = all.find(document);
    if (found == all.end())
        return;
    found->second->DestroyPopup();
    found->second->RemoveDocumentMessages(document);
    all.erase(found);
}

void CSystemTrayNotifier::SetHost(Tray_document_host host) {
    host_hooks() = std::move(host);
}

bool CSystemTrayNotifier::IsLive(const void* notifier) {
    for (const auto& [doc, n] : notifiers())
        if (n.get() == notifier)
            return true;
    return false;
}

const Tray_document_host& CSystemTrayNotifier::Host() {
    return host_hooks();
}

void CSystemTrayNotifier::post_icon(DWORD command, const std::string& tip, HICON icon) {
    CShellIconNotifyThread::Request r;
    r.command = command;
    r.data.cbSize = sizeof r.data;
    CWnd* main = AfxGetMainWnd();
    r.data.hWnd = main != nullptr && main->GetSafeHwnd() != nullptr
                      ? main->m_hWnd
                      : (m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr);
    r.data.uID = m_nIconId;
    r.data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    r.data.uCallbackMessage = tray_callback;
    r.data.hIcon = icon != nullptr ? icon : application_icon();
    std::snprintf(r.data.szTip, sizeof r.data.szTip, "%s", tip.c_str());
    CShellIconNotifyThread::instance().Post(r);
    m_bIcon = command != NIM_DELETE;
}

long CSystemTrayNotifier::AddMessage(CMessageInfo message) {
    const bool existed = m_pWnd && m_pWnd->GetSafeHwnd() != nullptr;
    if (!existed) {
        m_pWnd = std::make_unique<CTrayMessageWnd>(*this);
        if (!m_pWnd->CreateTrayWindow())
            m_pWnd.reset();
    }
    message.id = m_nNextId++;
    if (message.document == nullptr)
        message.document = m_pDocument;
    const bool first = m_order.empty();
    if (m_animationFrames.empty())
        m_animationFrames = {application_icon(), animation_frame_icon()};
    m_messages[message.id] = message;
    m_order.push_back(message.id);
    // The first message brings the icon, its text the tip; later ones leave the tip alone.
    if (first && !m_bIcon) {
        m_strTip = message.text.substr(0, 127);
        post_icon(NIM_ADD, m_strTip);
    }
    if (m_pWnd) {
        // A new window was laid out by its creation, with this message.
        if (existed)
            refresh();
        else
            m_pWnd->Layout();
        m_pWnd->SetFadeTime(200);
        m_pWnd->SetTargetAlpha(200);
        m_pWnd->Show(SW_SHOWNOACTIVATE);
        m_pWnd->SetHideTimer(message.showSeconds);
    }
    return message.id;
}

long CSystemTrayNotifier::RemoveMessage(long id) {
    const std::size_t before = m_order.size();
    m_order.erase(std::remove(m_order.begin(), m_order.end(), id), m_order.end());
    m_messages.erase(id);
    // With no message left the icon is taken out, also when the id named none.
    if (m_order.empty())
        post_icon(NIM_DELETE, {});
    return m_order.size() != before && refresh() ? 1 : 0;
}

void CSystemTrayNotifier::RemoveDocumentMessages(void* document) {
    // Newest first; the ids are taken before any goes, since each removal changes the order list.
    std::vector<long> going;
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it)
        if (auto found = m_messages.find(*it);
            found != m_messages.end() && found->second.document == document)
            going.push_back(*it);
    for (long id : going)
        RemoveMessage(id);
    refresh();
}

void CSystemTrayNotifier::SetMessageText(long id, const std::string& text) {
    auto found = m_messages.find(id);
    if (found == m_messages.end())
        return;
    found->second.text = text;
    refresh();
}

bool CSystemTrayNotifier::GetMessageAt(int index, CMessageInfo& out) const {
    if (index < 0 || index >= static_cast<int>(m_order.size()))
        return false;
    auto found = m_messages.find(m_order[static_cast<std::size_t>(index)]);
    if (found == m_messages.end())
        return false;
    out = found->second;
    return true;
}

void CSystemTrayNotifier::SetMessageRect(int index, const RECT& rect) {
    if (index < 0 || index >= static_cast<int>(m_order.size()))
        return;
    if (auto found = m_messages.find(m_order[static_cast<std::size_t>(index)]); found != m_messages.end())
        found->second.rect = rect;
}

bool CSystemTrayNotifier::refresh() {
    if (!m_pWnd || m_pWnd->GetSafeHwnd() == nullptr)
        return false;
    // Called from a script (which may run from this window's own click), the window is refreshed by
    // the informer once the script is over; otherwise at once.
    if (kernel::script::script_frames_on_this_thread() > 0) {
        informer->PostRefreshTrayMsgBox(this);
        return true;
    }
    return RefreshNow();
}

bool CSystemTrayNotifier::RefreshNow() {
    return m_pWnd && m_pWnd->Refresh();
}

void CSystemTrayNotifier::SetIconAnimation(bool on) {
    m_bAnimate = on;
    if (on)
        start_animation_timer();
    else if (m_pWnd && m_pWnd->GetSafeHwnd() != nullptr)
        m_pWnd->KillTimer(CTrayMessageWnd::animation_timer);
}

void CSystemTrayNotifier::start_animation_timer() {
    if (m_pWnd && m_pWnd->GetSafeHwnd() != nullptr)
        m_pWnd->SetTimer(CTrayMessageWnd::animation_timer, m_nAnimationInterval, nullptr);
}

void CSystemTrayNotifier::AnimateIcon() {
    if (!m_bAnimate || !m_bIcon || m_animationFrames.empty()) {
        if (m_pWnd && m_pWnd->GetSafeHwnd() != nullptr)
            m_pWnd->KillTimer(CTrayMessageWnd::animation_timer);
        return;
    }
    m_nAnimationFrame = (m_nAnimationFrame + 1) % static_cast<int>(m_animationFrames.size());
    post_icon(NIM_MODIFY, m_strTip, m_animationFrames[static_cast<std::size_t>(m_nAnimationFrame)]);
}

void CSystemTrayNotifier::OnTrayNotify(UINT mouse) {
    if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN) {
        // A click quickens the animation.
        m_nAnimationInterval = clicked_animation_interval_ms;
        if (m_bAnimate)
            start_animation_timer();
    }
    if (mouse == WM_LBUTTONDOWN) {
        if (Host().show_document)
            Host().show_document(m_pDocument);
        if (!m_pWnd || m_pWnd->GetSafeHwnd() == nullptr)
            return;
        m_pWnd->SetHideTimer(0);
        if (m_pWnd->IsWindowVisible())
            m_pWnd->ShowWindow(SW_HIDE);
        else
            m_pWnd->Show(SW_SHOW);
    } else if (mouse == WM_RBUTTONDOWN) {
        POINT at{};
        ::GetCursorPos(&at);
        if (Host().track_menu)
            Host().track_menu(m_pDocument, m_strMenu, at);
    }
}

void CSystemTrayNotifier::DestroyPopup() {
    if (m_pWnd && m_pWnd->GetSafeHwnd() != nullptr)
        m_pWnd->DestroyWindow();
    m_pWnd.reset();
}
