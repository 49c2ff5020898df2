#include "desktop/Tray_message_frame.h"

#include "desktop/Posted_requests.h"

#include "controls/hsl_color.h"

#include "figura/blend.h"
#include "figura/icon_manager.h"
#include "mfc/afx_gdi.h"
#include "mfc/afx_resource.h"
#include "mfc/afx_window_number.h"
#include "qvm_os/qvm_tss.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_menus.h"
#include "win32/win32_system.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// The balloon's ground without a tint: a light grey, on the picker's byte scales.
constexpr controls::Hsl base_hsl{160, 0, 226};

// "Arial" of so many points on the DC's device.
LOGFONTA arial(HDC dc, int points, int weight) {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    lf.lfHeight = -::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfWeight = weight;
    return lf;
}

win32::Font make_font(const LOGFONTA& lf) {
    return win32::Font{::CreateFontIndirect(&lf)};
}

// The balloon's outline, traced from the current position's figure at (L + r, T) counter-clockwise: a
// rounded body over all but the bottom 30 pixels, and under its right end the tail whose tip points at
// the icon. The region's tail is a little wider than the drawn outline's; the inner outline's starts
// two pixels further right.
void draw_balloon(HDC dc, const RECT& rc, int r, bool gdi_mode, bool inner) {
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom - 30;
    const int d = 2 * r + 1;
    const int down_from = gdi_mode ? (inner ? R - 28 : R - 30) : (inner ? R - 26 : R - 28);
    const POINT tip = gdi_mode ? POINT{R - 15, B + 30} : POINT{R - 13, B + 27};
    const int back_up_to = gdi_mode ? R - 15 : R - 14;
    ::MoveToEx(dc, L + r, T, nullptr);
    ::ArcTo(dc, L, T, L + d, T + d, L + r, T, L, T + r);
    ::LineTo(dc, L, B - r);
    ::ArcTo(dc, L, B - d, L + d, B, L, B - r, L + r, B);
    ::LineTo(dc, down_from, B);
    ::LineTo(dc, tip.x, tip.y);
    ::LineTo(dc, back_up_to, B);
    ::LineTo(dc, R - r, B);
    ::ArcTo(dc, R - d, B - d, R, B, R - r, B, R, B - r);
    ::LineTo(dc, R, T + r);
    ::ArcTo(dc, R - d, T, R, T + d, R, T + r, R - r, T);
    ::LineTo(dc, L + r, T);
}

// An icon of the resources, found along the modules' chain; null when none holds it.
HICON resource_icon(int id) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    const LPCSTR name = MAKEINTRESOURCE(id);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource type is named by its number
    return ::LoadIconA(AfxFindResourceHandle(name, MAKEINTRESOURCE(mfc::rc::icon)), name);
}

// Every frame's icon has an identifier of its own.
UINT next_icon_id() {
    static std::atomic<UINT> next{1};
    return next++;
}

} // namespace

Tray_message_frame::Tray_message_frame() : m_nIconId(next_icon_id()) {}

BEGIN_MESSAGE_MAP(Tray_message_frame, CFrameWnd)
// NOLINTNEXTLINE(performance-no-int-to-ptr): the message carries the creation's record
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(Tray_message_frame::tray_callback, OnTrayNotify)
ON_MESSAGE(Tray_message_frame::requests_message, OnRequests)
ON_COMMAND(Tray_message_frame::clear_command, OnClearMessages)
END_MESSAGE_MAP()

LRESULT Tray_message_frame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // No frame around the balloon: the whole window is its client; and the button's release means
    // nothing here.
    if (message == WM_NCCALCSIZE || message == WM_NCPAINT || message == WM_LBUTTONUP)
        return 0;
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

int Tray_message_frame::OnCreate(LPCREATESTRUCT cs) {
    if (CFrameWnd::OnCreate(cs) == -1)
        return -1;
    {
        const win32::Window_dc dc(m_hWnd);
        m_titleFont = arial(dc.get(), 9, FW_EXTRABOLD);
        m_textFont = arial(dc.get(), 8, 0);
    }
    m_hIcon = resource_icon(application_icon);
    if (m_hIcon == nullptr)
        m_hIcon = ::LoadIconA(nullptr, IDI_APPLICATION); // NOLINT(performance-no-int-to-ptr): a standard icon
    m_bIconAdded = false;                                // the icon comes with the first show
    return 0;
}

void Tray_message_frame::PostNcDestroy() {
    AfxSetFrameWindowNumber(this, 0);
}

Tray_message_frame::~Tray_message_frame() {
    release_window();
}

bool Tray_message_frame::attach_to_this_thread() {
    if (m_bAttached)
        return GetSafeHwnd() != nullptr;
    m_bAttached = true;
    HCURSOR arrow = ::LoadCursorA(nullptr, IDC_ARROW); // NOLINT(performance-no-int-to-ptr): a standard cursor
    LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW | CS_DROPSHADOW, arrow);
    if (!CreateEx(WS_EX_TOOLWINDOW, cls, window_title, WS_POPUP | WS_BORDER, 0, 0, 0, 0, nullptr, nullptr))
        return false;
    m_hFrame.store(m_hWnd);
    std::lock_guard lock(m_mutex);
    if (!m_requests.empty())
        ::PostMessageA(m_hWnd, requests_message, 0, 0);
    return true;
}

void Tray_message_frame::release_window() {
    if (GetSafeHwnd() == nullptr)
        return;
    remove_icon();
    if (m_pOwner != nullptr)
        m_pOwner->remove_frame(m_hWnd);
    m_hFrame.store(nullptr);
    DestroyWindow();
}

long Tray_message_frame::post(Request request) {
    std::lock_guard lock(m_mutex);
    if (m_bAttached && m_hFrame.load() == nullptr)
        return 0;
    if ((request.code == add || request.code == set_temporary) && request.id <= 0)
        request.id = m_nNextPostedId++;
    const long id = request.id;
    m_requests.push_back(std::move(request));
    if (HWND frame = m_hFrame.load())
        ::PostMessageA(frame, requests_message, 0, 0);
    return id;
}

LRESULT Tray_message_frame::OnRequests(WPARAM, LPARAM) {
    desktop::carry_out_posted(m_mutex, m_requests, [this](const Request& r) { carry_out(r); });
    return 0;
}

void Tray_message_frame::carry_out(const Request& r) {
    switch (r.code) {
    case show:
        show_popup(r.seconds * 1000);
        break;
    case hide:
        hide_popup();
        break;
    case add:
        m_notifier.add_message(r.title, r.body, r.expression, r.number, r.hue, r.id);
        set_tip();
        show_popup(r.seconds * 1000);
        break;
    case set_temporary:
        // A temporary message never tints the balloon.
        m_notifier.set_temporary_message(r.title, r.body, r.expression, r.number, -1, r.id);
        set_tip();
        show_popup(r.seconds * 1000);
        break;
    case set_close_expression:
        m_notifier.close_expression = r.title;
        break;
    case set_menu_expression:
        m_notifier.menu_expression = r.title;
        break;
    case remove_all:
        m_notifier.remove_all_messages();
        hide_popup();
        break;
    case remove:
        // Shown again with what is left; with nothing left the balloon hides and its icon goes.
        m_notifier.remove_message(r.number);
        if (m_notifier.empty())
            hide_popup();
        else
            show_popup(0);
        break;
    default:
        break;
    }
}

NOTIFYICONDATAA Tray_message_frame::icon_data(UINT flags) const {
    NOTIFYICONDATAA data{};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = m_nIconId;
    data.uFlags = flags;
    data.uCallbackMessage = tray_callback;
    data.hIcon = m_hIcon;
    std::snprintf(data.szTip, sizeof data.szTip, "%s", m_strTip.c_str());
    return data;
}

void Tray_message_frame::set_tip() {
    m_strTip = m_notifier.tip();
    if (!m_bIconAdded)
        return;
    NOTIFYICONDATAA data = icon_data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    ::Shell_NotifyIconA(NIM_MODIFY, &data);
}

void Tray_message_frame::remove_icon() {
    if (!m_bIconAdded)
        return;
    NOTIFYICONDATAA data = icon_data(0);
    ::Shell_NotifyIconA(NIM_DELETE, &data);
    m_bIconAdded = false;
}

void Tray_message_frame::measure() {
    m_shown = m_notifier.shown();
    const win32::Window_dc screen(m_hWnd);
    const win32::Memory_dc dc(screen.get());
    const win32::Font title_font = make_font(m_titleFont);
    const win32::Font text_font = make_font(m_textFont);
    m_layout = Tray_balloon_layout::measure(m_shown, [&](const std::string& text, bool title, int width) {
        const win32::Selection font(dc.get(), title ? title_font.get() : text_font.get());
        RECT r{0, 0, width, 5};
        ::DrawText(dc.get(), text.c_str(), static_cast<int>(text.size()), &r,
                   DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
        return r.bottom - r.top;
    });
}

void Tray_message_frame::show_popup(long ms) {
    if (m_hWnd == nullptr || m_notifier.empty())
        return;
    m_nHover = -1;
    m_bCloseHover = false;
    measure();
    const int h = m_layout.height;
    if (!m_bIconAdded) {
        NOTIFYICONDATAA data = icon_data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        m_bIconAdded = ::Shell_NotifyIconA(NIM_ADD, &data) != FALSE;
        if (!m_pPosition)
            m_pPosition = std::make_unique<CTrayIconPosition>();
        m_pPosition->set_icon(m_hWnd, m_nIconId);
    }
    // The tail points at the icon where the tray host says where it is, else at the tray area.
    POINT tip{};
    if (m_pPosition)
        m_pPosition->get_icon_point(tip, CTrayIconPosition::tray_host);
    {
        NOTIFYICONDATAA data = icon_data(NIF_ICON);
        ::Shell_NotifyIconA(NIM_MODIFY, &data);
    }
    RECT work{};
    ::SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const POINT at = Tray_balloon_layout::place(tip, h, work);
    // Shown, the balloon is the frame its thread's wakes reach.
    if (m_pOwner != nullptr && m_pOwner->frame_index(m_hWnd) < 0)
        m_pOwner->push_frame(m_hWnd);
    {
        const win32::Window_dc dc(m_hWnd);
        ::BeginPath(dc.get());
        draw_balloon(dc.get(), RECT{0, 0, Tray_balloon_layout::width, h}, 4, true, false);
        ::EndPath(dc.get());
        ::SetWindowRgn(m_hWnd, ::PathToRegion(dc.get()), FALSE);
    }
    ::SetWindowPos(m_hWnd, HWND_TOPMOST, at.x, at.y, Tray_balloon_layout::width, h,
                   SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    m_bVisible = true;
    if (ms > 0)
        SetTimer(hide_timer, static_cast<UINT>(ms), nullptr);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void Tray_message_frame::hide_popup() {
    if (m_hWnd == nullptr)
        return;
    KillTimer(hide_timer);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                   SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
    m_bVisible = false;
    m_notifier.drop_temporary();
    m_shown.clear();
    m_layout = {};
    // With messages left the icon stays, and a click on it opens the balloon again.
    if (m_notifier.empty()) {
        remove_icon();
        if (m_pOwner != nullptr)
            m_pOwner->remove_frame(m_hWnd);
    }
}

void Tray_message_frame::OnClearMessages() {
    clear_messages();
}

void Tray_message_frame::clear_messages() {
    m_notifier.remove_all_messages();
    hide_popup();
}

void Tray_message_frame::OnTimer(UINT_PTR id) {
    if (id == hide_timer)
        hide_popup();
}

void Tray_message_frame::OnMouseMove(UINT, CPoint point) {
    int index = -1;
    const auto hit = m_layout.hit_test(POINT{point.x, point.y}, m_shown, &index);
    const bool close_hover = hit == Tray_balloon_layout::close;
    const int hover = hit == Tray_balloon_layout::message ? index : -1;
    if (close_hover != m_bCloseHover || hover != m_nHover) {
        m_bCloseHover = close_hover;
        m_nHover = hover;
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void Tray_message_frame::OnLButtonDown(UINT, CPoint point) {
    int index = -1;
    const auto hit = m_layout.hit_test(POINT{point.x, point.y}, m_shown, &index);
    if (hit == Tray_balloon_layout::close) {
        hide_popup();
    } else if (hit == Tray_balloon_layout::message) {
        // A click takes the message away: it has been seen.
        const long id = m_shown[static_cast<std::size_t>(index)]->id;
        hide_popup();
        m_notifier.remove_message(id);
        if (m_notifier.empty()) {
            remove_icon();
            if (m_pOwner != nullptr)
                m_pOwner->remove_frame(m_hWnd);
        }
    }
}

LRESULT Tray_message_frame::OnTrayNotify(WPARAM, LPARAM mouse) {
    if (mouse == WM_LBUTTONDOWN) {
        // Carried out after the requests already queued, as theirs are.
        Request r;
        r.code = m_bVisible ? hide : show;
        post(std::move(r));
    } else if (mouse == WM_RBUTTONDOWN) {
        HMENU menu = ::CreatePopupMenu();
        ::AppendMenuA(menu, MF_STRING | (m_notifier.empty() ? MF_DISABLED : 0), clear_command,
                      "Clear messages");
        POINT at{};
        ::GetCursorPos(&at);
        ::SetForegroundWindow(m_hWnd);
        // The choice comes back as the command.
        ::TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
        ::PostMessageA(m_hWnd, WM_NULL, 0, 0);
        ::DestroyMenu(menu);
    }
    return 0;
}

BOOL Tray_message_frame::OnEraseBkgnd(CDC*) {
    return TRUE;
}

void Tray_message_frame::OnPaint() {
    PAINTSTRUCT ps{};
    HDC screen = ::BeginPaint(m_hWnd, &ps);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    {
        const win32::Memory_bitmap buffer(screen, client.right + 1, client.bottom + 1);
        const RECT& due = ps.rcPaint;
        ::IntersectClipRect(buffer.dc(), due.left, due.top, due.right, due.bottom);
        paint(buffer.dc());
        ::BitBlt(screen, 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
    }
    ::EndPaint(m_hWnd, &ps);
}

void Tray_message_frame::paint(HDC dc) {
    const int h = m_layout.height;
    const RECT all{0, 0, Tray_balloon_layout::width, h};
    // The newest tinted message tints the whole balloon.
    int hue = base_hsl.hue;
    int saturation = base_hsl.saturation;
    for (std::size_t i = static_cast<std::size_t>(m_layout.first_shown); i < m_shown.size(); ++i)
        if (m_shown[i]->hue != -1) {
            hue = static_cast<int>(m_shown[i]->hue);
            saturation = 90;
        }
    Gradient_mgr::instance().draw_color_gradient_shaded(
        dc, controls::rgb_of_hsl({hue, saturation, base_hsl.lightness}), 60, all, 258, 0, 2);

    {
        const win32::Pen edge{::CreatePen(PS_SOLID, 1, RGB(226, 226, 226))};
        const win32::Selection pen(dc, edge.get());
        draw_balloon(dc, RECT{0, 0, Tray_balloon_layout::width - 2, h - 1}, 4, false, false);
        pen.select(::GetStockObject(WHITE_PEN));
        draw_balloon(dc, RECT{1, 1, Tray_balloon_layout::width - 3, h - 2}, 4, false, true);
    }

    paint_messages(dc);

    // The close box, lit under the mouse.
    const RECT& c = Tray_balloon_layout::close_box;
    if (HICON box = resource_icon(m_bCloseHover ? close_hover_icon : close_icon))
        ::DrawIconEx(dc, c.left, c.top, box, 16, 16, 0, nullptr, DI_NORMAL);
}

HICON Tray_message_frame::message_icon(long id) const {
    // The icon manager's icons need the project the thread works for.
    const Qarta_data_record* record = qarta_data.get();
    if (id != -1 && record != nullptr && record->document != nullptr)
        if (HICON icon = icon_manager.GetIconHandleById(id, 16, 16, CIconManager::fit_largest, nullptr, 0))
            return icon;
    return m_hIcon;
}

void Tray_message_frame::paint_messages(HDC dc) {
    const win32::Font title_font = make_font(m_titleFont);
    const win32::Font text_font = make_font(m_textFont);
    const win32::Selection font(dc, title_font.get());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(58, 58, 58));
    for (int k = static_cast<int>(m_layout.items.size()) - 1; k >= 0; --k) {
        const int i = m_layout.first_shown + k;
        const Tray_message_record& m = *m_shown[static_cast<std::size_t>(i)];
        const Tray_balloon_layout::Item& it = m_layout.items[static_cast<std::size_t>(k)];
        if (i == m_nHover) {
            RECT r = m_layout.highlight(i);
            const win32::Region clip{::CreateRoundRectRgn(r.left, r.top, r.right, r.bottom, 8, 8)};
            ::SelectClipRgn(dc, clip.get());
            Gradient_mgr::instance().draw_color_gradient_shaded(dc, RGB(255, 255, 225), 30, r, 34, 0, 1);
            ::SelectClipRgn(dc, nullptr);
            const win32::Pen edge{::CreatePen(PS_SOLID, 1, RGB(226, 226, 226))};
            const win32::Selection pen(dc, edge.get());
            const win32::Selection hollow(dc, ::GetStockObject(NULL_BRUSH));
            ::RoundRect(dc, r.left - 1, r.top - 1, r.right - 1, r.bottom - 1, 8, 8);
        }
        if (m.icon != 0)
            ::DrawIconEx(dc, 4, it.title.top, message_icon(m.icon), 16, 16, 0, nullptr, DI_NORMAL);
        RECT title = it.title;
        font.select(title_font.get());
        ::DrawText(dc, m.title.c_str(), static_cast<int>(std::min<std::size_t>(m.title.size(), 1023)), &title,
                   DT_WORDBREAK | DT_NOCLIP | DT_EDITCONTROL);
        RECT text = it.text;
        font.select(text_font.get());
        ::DrawText(dc, m.text.c_str(), static_cast<int>(std::min<std::size_t>(m.text.size(), 1023)), &text,
                   DT_WORDBREAK | DT_NOCLIP | DT_EDITCONTROL);
    }
}
