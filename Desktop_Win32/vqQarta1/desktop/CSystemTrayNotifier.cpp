#include "desktop/CSystemTrayNotifier.h"

#include "figura/icon_manager.h"
#include "figura/ui_settings.h"
#include "mfc/afx_frame.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "vqcore/informer.h"
#include "vqkernel/script_frames.h"
#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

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
                                               const RECT& desktop, const RECT& work,
                                               const RECT* keep_clear) {
    Tray_window_layout out;
    const int max_w = (desktop.right - desktop.left) / 3;
    int w = 0;
    int h = 11;
    const int x = margin;
    int y = margin + 11;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        w = std::min(std::max({w, static_cast<int>(sizes[i].cx), 100}), max_w);
        const int cy = static_cast<int>(sizes[i].cy);
        h += cy + 5;
        out.has_icons = out.has_icons || (i < icons.size() && icons[i]);
        out.rects.push_back(RECT{x, y, x + w, y + cy + 5});
        y += cy + 5;
    }
    const int wide = w + 11 + (out.has_icons ? icon_size * 3 / 2 : 0);
    for (RECT& r : out.rects)
        r.right = x + wide;
    h = std::min(h, (desktop.bottom - desktop.top) / 3);
    out.width = wide + 2 * margin + 6;
    out.height = h + 2 * margin + 6;
    // 10 pixels in from the corner of the area; an icon standing in that corner stays in sight below.
    RECT area{work.left + 10, work.top + 10, work.right - 10, work.bottom - 10};
    if (keep_clear != nullptr && keep_clear->bottom > work.top && keep_clear->top < work.bottom &&
        keep_clear->right > work.left && keep_clear->left < work.right)
        area.bottom = std::min<LONG>(area.bottom, keep_clear->top - 4);
    out.position = POINT{area.right - out.width, area.bottom - out.height};
    // The close box, 10 x 10, from the client's right edge less the margin and 13.
    out.close_box = RECT{out.width - margin - 13, margin - 2, out.width - margin - 3, margin + 8};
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

// ---- the close box -------------------------------------------------------------------------------------

void CCloseBtn::Create(const vq_string& caption, DWORD style, RECT rect, CWnd* parent, UINT id) {
    CPushButton::Create(std::string(caption.c_str()), style, rect, parent, id);
}

void CCloseBtn::DrawContent(CDC* dc, int, int, int, int, int, int) {
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    const bool pushed = IsPressed() && (GetPressedPart() & part_content) != 0;
    ::DrawFrameControl(dc->m_hDC, &c, DFC_CAPTION, DFCS_CAPTIONCLOSE | (pushed ? DFCS_PUSHED : 0u));
}

void CCloseBtn::OnClick(int, int) {
    HWND parent = GetSafeHwnd() != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (parent != nullptr && dynamic_cast<CTrayMessageWnd*>(CWnd::FromHandlePermanent(parent)) != nullptr)
        ::PostMessageA(parent, close_message, 0, 0);
}

// ---- the window ---------------------------------------------------------------------------------------

namespace {
// The class is there from the start, for every module of the process.
const bool g_tray_class_registered = [] {
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_GLOBALCLASS;
    wc.lpfnWndProc = ::DefWindowProcA;
    wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW); // NOLINT(performance-no-int-to-ptr): a standard cursor
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a system colour's number stands for its brush
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(15));
    wc.lpszClassName = CTrayMessageWnd::window_class;
    return ::RegisterClassA(&wc) != 0;
}();

// The area a project's window may cover, and the icon it keeps clear of where that stands on it.
RECT work_area() {
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}
} // namespace

BEGIN_MESSAGE_MAP(CTrayMessageWnd, Common_wnd)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
// NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the window's handle
ON_WM_SETCURSOR()
ON_WM_TIMER()
ON_WM_LBUTTONDOWN()
ON_WM_KEYDOWN()
ON_WM_SHOWWINDOW()
ON_MESSAGE(CCloseBtn::close_message, OnCloseButton)
ON_MESSAGE(CTrayMessageWnd::fade_step_message, OnFadeStep)
ON_MESSAGE(CSystemTrayNotifier::tray_callback, OnTrayNotify)
ON_MESSAGE(CTrayMessageWnd::refresh_message, OnRefreshRequest)
END_MESSAGE_MAP()

CTrayMessageWnd::CTrayMessageWnd(CSystemTrayNotifier& owner) : m_owner(owner) {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    lf.lfHeight = -11;
    lf.lfUnderline = TRUE;
    lf.lfCharSet = static_cast<BYTE>(vqGetDefaultCharSet());
    m_font.CreateFontIndirect(&lf);
}

CTrayMessageWnd::~CTrayMessageWnd() {
    stop_fade();
    if (m_hUser32 != nullptr)
        ::FreeLibrary(m_hUser32);
    if (m_closeBtn.GetSafeHwnd() != nullptr)
        m_closeBtn.DestroyWindow();
    // The font goes with its owner, after the window that draws with it.
    if (GetSafeHwnd() != nullptr)
        DestroyWindow();
}

LRESULT CTrayMessageWnd::OnRefreshRequest(WPARAM, LPARAM) {
    m_owner.RefreshNow();
    return 0;
}

LRESULT CTrayMessageWnd::OnTrayNotify(WPARAM, LPARAM mouse) {
    m_owner.OnTrayNotify(static_cast<UINT>(mouse));
    return 0;
}

bool CTrayMessageWnd::CreateTrayWindow(CWnd* parent, const RECT& r) {
    if (!g_tray_class_registered ||
        !CreateEx(WS_EX_TOOLWINDOW, window_class, window_title, WS_POPUP, r.left, r.top, r.right - r.left,
                  r.bottom - r.top, parent != nullptr ? parent->GetSafeHwnd() : nullptr, nullptr))
        return false;
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the system's name for the topmost place
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
    m_closeBtn.Create(vq_string(), WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{}, this, close_button_id);
    Layout();
    // Translucent, fading in at each show, where the interface mode asks for it.
    if ((GetUIMode() & 4) != 0) {
        m_hUser32 = ::LoadLibraryA("user32.dll");
        if (m_hUser32 != nullptr)
            // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): a looked-up function's type
            m_pfnSetLayered =
                reinterpret_cast<Set_layered>(::GetProcAddress(m_hUser32, "SetLayeredWindowAttributes"));
        if (m_pfnSetLayered != nullptr) {
            ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
            m_pfnSetLayered(m_hWnd, 0, 0, LWA_ALPHA);
            m_fAlpha = 0;
        }
    }
    return true;
}

void CTrayMessageWnd::Layout() {
    if (m_hWnd == nullptr)
        return;
    std::vector<SIZE> sizes;
    std::vector<bool> icons;
    {
        const win32::Window_dc dc(m_hWnd);
        const win32::Selection selected(dc.get(), static_cast<HFONT>(m_font));
        ::SetBkMode(dc.get(), TRANSPARENT);
        ::SetTextColor(dc.get(), RGB(0, 0, 255));
        CMessageInfo m;
        for (int i = 0; m_owner.GetMessageAt(i, m); ++i) {
            RECT r{0, 0, 40, 0};
            ::DrawTextEx(dc.get(), m.text.data(), static_cast<int>(m.text.size()), &r, DT_CALCRECT, nullptr);
            sizes.push_back(SIZE{r.right - r.left, r.bottom - r.top});
            icons.push_back(m.iconId != 0);
        }
    }
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    RECT icon{};
    const bool icon_on_work_area = m_owner.CornerIconRect(icon);
    m_layout =
        Tray_window_layout::compute(sizes, icons, desktop, work_area(), icon_on_work_area ? &icon : nullptr);
    for (std::size_t i = 0; i < m_layout.rects.size(); ++i)
        m_owner.SetMessageRect(static_cast<int>(i), m_layout.rects[i]);
    ::SetWindowPos(m_hWnd, nullptr, m_layout.position.x, m_layout.position.y, m_layout.width, m_layout.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    win32::Region body{::CreateRoundRectRgn(0, 0, m_layout.width - 6, m_layout.height - 6, 15, 15)};
    const win32::Region shadow{::CreateRoundRectRgn(6, 6, m_layout.width, m_layout.height, 15, 15)};
    ::CombineRgn(body.get(), body.get(), shadow.get(), RGN_OR);
    ::SetWindowRgn(m_hWnd, body.release(), TRUE); // the window owns its region
    if (m_closeBtn.GetSafeHwnd() != nullptr) {
        const RECT& c = m_layout.close_box;
        m_closeBtn.SetWindowPos(nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                                SWP_NOZORDER | SWP_NOACTIVATE);
    }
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

void CTrayMessageWnd::OnShowWindow(BOOL show, UINT status) {
    Common_wnd::OnShowWindow(show, status);
    stop_fade();
    if (!show || (GetUIMode() & 4) == 0 || m_pfnSetLayered == nullptr)
        return;
    m_pfnSetLayered(m_hWnd, 0, static_cast<BYTE>(static_cast<int>(m_fAlpha)), LWA_ALPHA);
    // The worker only keeps the time: each step reaches the window as a message, which this thread
    // carries out. It waits between steps instead of spinning, and ends exactly at the target.
    const int target = m_nTargetAlpha;
    const int fade_ms = m_nFadeMs;
    const float start = m_fAlpha;
    HWND self = m_hWnd;
    m_fade = std::jthread([self, target, fade_ms, start](const std::stop_token& stop) {
        using clock = std::chrono::steady_clock;
        if (fade_ms <= 0) {
            ::PostMessageA(self, fade_step_message, static_cast<WPARAM>(target), 0);
            return;
        }
        const float rate = static_cast<float>(target) / static_cast<float>(fade_ms); // per millisecond
        float alpha = start;
        auto t0 = clock::now();
        std::mutex m;
        std::condition_variable_any wake;
        while (static_cast<int>(alpha) < target) {
            {
                std::unique_lock lock(m);
                if (wake.wait_for(lock, stop, std::chrono::milliseconds(10), [] { return false; }) ||
                    stop.stop_requested())
                    return;
            }
            const auto now = clock::now();
            const auto d = std::chrono::duration<float, std::milli>(now - t0).count();
            if (d <= 0)
                continue;
            alpha = std::min(alpha + d * rate, static_cast<float>(target));
            t0 = now;
            ::PostMessageA(self, fade_step_message, static_cast<WPARAM>(static_cast<int>(alpha)), 0);
        }
    });
}

LRESULT CTrayMessageWnd::OnFadeStep(WPARAM alpha, LPARAM) {
    if (m_pfnSetLayered == nullptr || !IsWindowVisible())
        return 0;
    const int value = std::clamp(static_cast<int>(alpha), 0, 255);
    ::SetWindowLongA(m_hWnd, GWL_EXSTYLE, ::GetWindowLongA(m_hWnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    m_pfnSetLayered(m_hWnd, 0, static_cast<BYTE>(value), LWA_ALPHA);
    // At the target the fade is over, and the next show starts from clear again.
    m_fAlpha = value >= m_nTargetAlpha ? 0.0F : static_cast<float>(value);
    return 0;
}

void CTrayMessageWnd::stop_fade() {
    if (m_fade.joinable()) {
        m_fade.request_stop();
        m_fade.join();
    }
}

void CTrayMessageWnd::join_fade() {
    if (m_fade.joinable())
        m_fade.join();
}

void CTrayMessageWnd::OnTimer(UINT_PTR id) {
    if (id == hide_timer) {
        KillTimer(hide_timer);
        Default();
        ShowWindow(SW_HIDE);
    } else if (id == animation_timer) {
        m_owner.AnimateIcon();
    }
}

void CTrayMessageWnd::OnKeyDown(UINT key, UINT, UINT) {
    if (key == VK_ESCAPE)
        ShowWindow(SW_HIDE);
}

LRESULT CTrayMessageWnd::OnCloseButton(WPARAM, LPARAM) {
    // The close box hides the window and runs the project's close expression.
    ShowWindow(SW_HIDE);
    const auto& host = CSystemTrayNotifier::Host();
    if (m_owner.GetDocument() != nullptr && !m_owner.CloseExpression().empty() && host.run_close_expression)
        host.run_close_expression(m_owner.GetDocument(), m_owner.CloseExpression());
    return 0;
}

BOOL CTrayMessageWnd::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
    POINT p{};
    ::GetCursorPos(&p);
    ::ScreenToClient(m_hWnd, &p);
    if (m_owner.GetMessageCount() > 0 && m_layout.hit_test(p) >= 0) {
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
        const LPCSTR name = MAKEINTRESOURCE(link_cursor);
        // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource type is named by its number
        const LPCSTR type = MAKEINTRESOURCE(mfc::rc::cursor);
        if (HCURSOR hand = ::LoadCursorA(AfxFindResourceHandle(name, type), name)) {
            ::SetCursor(hand);
            return TRUE;
        }
    }
    return Common_wnd::OnSetCursor(wnd, hit, message);
}

void CTrayMessageWnd::OnLButtonDown(UINT flags, CPoint point) {
    const int index = m_owner.GetMessageCount() > 0 ? m_layout.hit_test(POINT{point.x, point.y}) : -1;
    CMessageInfo m; // a copy: the message may go while its expression runs
    if (index >= 0 && m_owner.GetMessageAt(index, m)) {
        if (CWinThread* thread = AfxGetThread())
            if (auto* main = dynamic_cast<CFrameWnd*>(thread->m_pMainWnd); main && main->GetSafeHwnd())
                main->ActivateFrame(-1);
        const auto& host = CSystemTrayNotifier::Host();
        const long result = host.evaluate ? host.evaluate(m) : 0;
        // A result other than 0 says the message has done its work.
        if (result != 0)
            m_owner.RemoveMessage(m.id);
        m_owner.RefreshNow();
    }
    Common_wnd::OnLButtonDown(flags, point);
}

BOOL CTrayMessageWnd::OnEraseBkgnd(CDC* dc) {
    HDC hdc = dc->m_hDC;
    RECT c{};
    ::GetClientRect(m_hWnd, &c);
    const win32::Pen edge{::CreatePen(PS_SOLID, 1, RGB(200, 200, 200))};
    const win32::Brush face{::CreateSolidBrush(RGB(255, 255, 220))};
    const win32::Selection pen(hdc, ::GetStockObject(BLACK_PEN));
    const win32::Selection brush(hdc, ::GetStockObject(DKGRAY_BRUSH));
    ::SetBkColor(hdc, RGB(200, 200, 200));
    // The shadow, then the body over it.
    ::RoundRect(hdc, c.left + 6, c.top + 6, c.right, c.bottom, 15, 15);
    pen.select(edge.get());
    brush.select(face.get());
    ::RoundRect(hdc, c.left, c.top, c.right - 6, c.bottom - 6, 15, 15);
    return TRUE;
}

void CTrayMessageWnd::OnPaint() {
    PAINTSTRUCT ps{};
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    paint_messages(dc);
    ::EndPaint(m_hWnd, &ps);
}

void CTrayMessageWnd::paint_messages(HDC dc) {
    const win32::Selection selected(dc, static_cast<HFONT>(m_font));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 255));
    CMessageInfo m;
    for (int i = 0; m_owner.GetMessageAt(i, m) && i < static_cast<int>(m_layout.rects.size()); ++i) {
        RECT r = m_layout.rects[static_cast<std::size_t>(i)];
        if (m.iconId != 0)
            if (HICON icon = icon_manager.GetIconHandleById(m.iconId, Tray_window_layout::icon_size,
                                                            Tray_window_layout::icon_size,
                                                            CIconManager::fit_largest, nullptr, 0))
                ::DrawState(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(icon), 0, r.left, r.top,
                            Tray_window_layout::icon_size, Tray_window_layout::icon_size, DST_ICON);
        if (m_layout.has_icons)
            r.left += Tray_window_layout::icon_size * 3 / 2;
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

HWND CSystemTrayNotifier::IconWindow() const {
    CWnd* main = AfxGetMainWnd();
    if (main != nullptr && main->GetSafeHwnd() != nullptr)
        return main->m_hWnd;
    return m_pWnd ? m_pWnd->GetSafeHwnd() : nullptr;
}

bool CSystemTrayNotifier::CornerIconRect(RECT& out) const {
    // Only an icon of its own window (no tray host runs) stands on the work area.
    constexpr int corner_window = 3;
    const HWND owner = IconWindow();
    if (!m_bIcon || owner == nullptr || win32::tray_icon_kind(owner, m_nIconId) != corner_window)
        return false;
    NOTIFYICONIDENTIFIER which{};
    which.cbSize = sizeof which;
    which.hWnd = owner;
    which.uID = m_nIconId;
    return ::Shell_NotifyIconGetRect(&which, &out) == S_OK;
}

void CSystemTrayNotifier::post_icon(DWORD command, const std::string& tip, HICON icon) {
    CShellIconNotifyThread::Request r;
    r.command = command;
    r.data.cbSize = sizeof r.data;
    r.data.hWnd = IconWindow();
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
        if (!m_pWnd->CreateTrayWindow(CWnd::FromHandle(::GetDesktopWindow()), CTrayMessageWnd::first_rect))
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
        m_pWnd->ShowWindow(SW_SHOWNOACTIVATE);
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
            m_pWnd->ShowWindow(SW_SHOW);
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
