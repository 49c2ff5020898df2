#include "assistance/Lesson_hint_frame.h"

#include "assistance/Assistance_jobs.h"
#include "assistance/User_assistance_center.h"

#include "controls/hsl_color.h"
#include "figura/blend.h"
#include "figura/gdi_objects.h"
#include "figura/icon_manager.h"
#include "mfc/afx_resource.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cstdio>

namespace User_assistance {

namespace {
constexpr const char* class_name = "lesson_hint_frame";
constexpr const char* window_name = "lesson_hint_frame";
// What a shape-less display shows around the bubble.
constexpr COLORREF outside_colour = RGB(250, 250, 244);
constexpr COLORREF outline_grey = RGB(226, 226, 226);
constexpr UINT text_format = DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL;

using Set_layered_attributes = BOOL (*)(HWND, COLORREF, BYTE, DWORD);
// Looked up once for every frame; null where the system has none.
Set_layered_attributes layered_attributes = nullptr;
bool layered_looked_up = false;

bool register_class(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = procedure;
        wc.lpszClassName = class_name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

// "Arial" of so many points on the window's device.
LOGFONTA arial(HDC dc, int points, int weight) {
    LOGFONTA lf{};
    std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", "Arial");
    lf.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    return lf;
}

SIZE measure_text(HDC dc, HFONT font, const std::string& text) {
    if (text.empty())
        return SIZE{0, 0};
    const win32::Selection selected(dc, font);
    RECT r{0, 0, Lesson_hint_frame::wrap_width, 0};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
             DT_CALCRECT | DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// An icon of the resources, found along the modules' chain; null when none holds it.
HICON resource_icon(int id) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource is named by its number
    const LPCSTR name = MAKEINTRESOURCE(id);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): a resource type is named by its number
    return LoadIconA(AfxFindResourceHandle(name, MAKEINTRESOURCE(mfc::rc::icon)), name);
}

// The bubble's outline from (L + r, T) round counter-clockwise: the body's rounded corners (quarters of
// the ellipse in a square of 2r + 1) and, on the tail's edge, the tail through its three points.
void trace_outline(HDC dc, const RECT& rc, unsigned placement, bool device, int pass) {
    const int r = Lesson_hint_frame::corner_radius, d = 2 * r + 1;
    const bool bottom = placement == hint_above_left || placement == hint_above_right;
    const int L = rc.left, R = rc.right;
    const int T = bottom ? rc.top : rc.top + Lesson_hint_frame::tail;
    const int B = bottom ? rc.bottom - Lesson_hint_frame::tail : rc.bottom;
    const std::array<POINT, 3> tail = Lesson_hint_frame::tail_points(placement, rc, device, pass);
    MoveToEx(dc, L + r, T, nullptr);
    ArcTo(dc, L, T, L + d, T + d, L + r, T, L, T + r);
    LineTo(dc, L, B - r);
    ArcTo(dc, L, B - d, L + d, B, L, B - r, L + r, B);
    if (bottom)
        for (const POINT& p : tail)
            LineTo(dc, p.x, p.y);
    LineTo(dc, R - r, B);
    ArcTo(dc, R - d, B - d, R, B, R - r, B, R, B - r);
    LineTo(dc, R, T + r);
    ArcTo(dc, R - d, T, R, T + d, R, T + r, R - r, T);
    if (!bottom)
        for (const POINT& p : tail)
            LineTo(dc, p.x, p.y);
    LineTo(dc, L + r, T);
}
} // namespace

Lesson_hint_frame::Layout Lesson_hint_frame::lay_out(SIZE caption, SIZE description, POINT target,
                                                     unsigned flags) {
    Layout l;
    l.width = std::max(caption.cx, description.cx) + 45;
    l.text_height = caption.cy + description.cy;
    const int w = l.width, t = l.text_height;
    l.body = RECT{0, 0, w, t + 22};
    l.placement = flags & hint_placements;
    // One placement only: the first of the bits given, in their order.
    for (unsigned bit : {hint_above_left, hint_above_right, hint_below_right, hint_below_left})
        if (l.placement & bit) {
            l.placement = bit;
            break;
        }
    if (l.placement == 0) {
        const bool low_room = target.y < t + 52;
        if (target.x >= w)
            l.placement = low_room ? hint_below_left : hint_above_left;
        else
            l.placement = low_room ? hint_below_right : hint_above_right;
    }
    const bool bottom = l.tail_at_bottom();
    const int top = bottom ? 10 : 40;
    const int left = (flags & hint_icon) ? 24 : 8;
    const int right = w - 12 - ((flags & hint_close_glyph) ? 16 : 0);
    l.caption = RECT{left, top, right, top + 18};
    l.description = RECT{left, top + 20, right, bottom ? t + 12 : t + 42};
    l.height = t + 52;
    const int H = l.height;
    switch (l.placement) {
    case hint_above_left:
        l.position = POINT{target.x - w + 15, target.y - H};
        l.tip = POINT{w - 15, H};
        break;
    case hint_above_right:
        l.position = POINT{target.x - 15, target.y - H};
        l.tip = POINT{15, H};
        break;
    case hint_below_right:
        l.position = POINT{target.x - 15, target.y};
        l.tip = POINT{15, 0};
        break;
    default:
        l.position = POINT{target.x - w + 15, target.y};
        l.tip = POINT{w - 15, 0};
        break;
    }
    return l;
}

std::array<POINT, 3> Lesson_hint_frame::tail_points(unsigned placement, const RECT& rc, bool device, int p) {
    const int L = rc.left, R = rc.right;
    const bool bottom = placement == hint_above_left || placement == hint_above_right;
    const int e = bottom ? rc.bottom - tail : rc.top + tail;
    switch (placement) {
    case hint_above_left:
        return device ? std::array<POINT, 3>{{{R + p - 30, e}, {R - 15, e + 30}, {R - 15, e}}}
                      : std::array<POINT, 3>{{{R + p - 28, e}, {R - 14, e + 30}, {R - 14, e}}};
    case hint_above_right:
        return device ? std::array<POINT, 3>{{{L + 2 * p + 15, e}, {L + 2 * p + 15, e + 30}, {L + 30, e}}}
                      : std::array<POINT, 3>{{{L + 2 * p + 13, e}, {L + 2 * p + 13, e + 30}, {L + 29, e}}};
    case hint_below_right:
        return device ? std::array<POINT, 3>{{{L - 2 * p + 30, e}, {L + 15, e - 30}, {L + 15, e}}}
                      : std::array<POINT, 3>{{{L - 2 * p + 32, e}, {L + 16, e - 33}, {L + 16, e}}};
    default:
        return device ? std::array<POINT, 3>{{{R - 2 * p - 15, e}, {R - 2 * p - 15, e - 30}, {R - 30, e}}}
                      : std::array<POINT, 3>{{{R - 2 * p - 13, e}, {R - 2 * p - 14, e - 30}, {R - 29, e}}};
    }
}

Lesson_hint_frame::Lesson_hint_frame(int x, int y, int width, int height, std::string caption,
                                     std::string description, unsigned flags, int icon)
    : m_target{x, y}, m_caption(std::move(caption)), m_description(std::move(description)), m_flags(flags),
      m_icon(icon) {
    m_layout.body = RECT{0, 0, width, height};
}

Lesson_hint_frame::Lesson_hint_frame() = default;

Lesson_hint_frame::~Lesson_hint_frame() {
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
}

void Lesson_hint_frame::create_window() {
    if (m_hwnd || !register_class(&Lesson_hint_frame::window_proc))
        return;
    // A pop-up tool window; the whole window is client area, so the border is never drawn.
    m_hwnd = CreateWindowExA(WS_EX_TOOLWINDOW, class_name, window_name, WS_POPUP | WS_BORDER, 0, 0, 10, 10,
                             nullptr, nullptr, nullptr, this);
}

void Lesson_hint_frame::on_create() {
    if ((m_flags & hint_translucent) && !layered_looked_up) {
        layered_looked_up = true;
        if (HMODULE user = GetModuleHandleA("USER32.DLL"))
            layered_attributes =
                reinterpret_cast<Set_layered_attributes>(GetProcAddress(user, "SetLayeredWindowAttributes"));
    }
    if (const win32::Window_dc dc(m_hwnd); dc) {
        m_captionLogFont = arial(dc.get(), 9, 800);
        m_descriptionLogFont = arial(dc.get(), 8, 500);
    }
    m_captionFont = win32::Font{CreateFontIndirect(&m_captionLogFont)};
    m_descriptionFont = win32::Font{CreateFontIndirect(&m_descriptionLogFont)};
    m_baseColour = controls::rgb_of_hsl({base_hue, base_saturation, base_lightness});
    measure();
}

void Lesson_hint_frame::measure() {
    SIZE caption{0, 0}, description{0, 0};
    if (const win32::Window_dc dc(m_hwnd); dc) {
        caption = measure_text(dc.get(), m_captionFont.get(), m_caption);
        description = measure_text(dc.get(), m_descriptionFont.get(), m_description);
    }
    m_layout = lay_out(caption, description, m_target, m_flags);
}

void Lesson_hint_frame::reset(POINT target, std::string caption, std::string description, unsigned flags,
                              int icon) {
    m_target = target;
    m_caption = std::move(caption);
    m_description = std::move(description);
    m_flags = flags;
    m_icon = icon;
    m_hidden = false;
    {
        const std::lock_guard<std::mutex> lock(m_jobLock);
        m_job.reset();
    }
    if (!m_hwnd) {
        create_window(); // its creation lays it out
        return;
    }
    // A bubble reused without translucency is opaque again.
    if (!(flags & hint_translucent)) {
        const LONG_PTR ex = GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE);
        SetWindowLongPtrA(m_hwnd, GWL_EXSTYLE, ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    }
    measure();
}

bool Lesson_hint_frame::is_current_job(const Animation_job* job) const {
    const std::lock_guard<std::mutex> lock(m_jobLock);
    const std::shared_ptr<Animation_job> current = m_job.lock();
    return current && current.get() == job;
}

HRGN Lesson_hint_frame::bubble_region() const {
    const win32::Window_dc dc(m_hwnd);
    if (!dc)
        return nullptr;
    BeginPath(dc.get());
    trace_outline(dc.get(), RECT{0, 0, m_layout.width, m_layout.height}, m_layout.placement, true, 0);
    EndPath(dc.get());
    return PathToRegion(dc.get());
}

void Lesson_hint_frame::show() {
    create_window();
    if (!m_hwnd)
        return;
    const Layout& l = m_layout;
    // The shape and the translucency reach the display through the window's own thread: shown from
    // another thread (the animator), the window takes them as that thread places it.
    if (GetWindowThreadProcessId(m_hwnd, nullptr) == GetCurrentThreadId())
        apply_look();
    else
        m_lookPending = true;
    // Topmost for a moment, which brings it above every other window without keeping it above them.
    const UINT how = SWP_NOACTIVATE | SWP_SHOWWINDOW | SWP_ASYNCWINDOWPOS;
    SetWindowPos(m_hwnd, HWND_TOPMOST, l.position.x, l.position.y, l.width, l.height, how);
    SetWindowPos(m_hwnd, HWND_NOTOPMOST, l.position.x, l.position.y, l.width, l.height, how);
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
    m_shown = true;
}

void Lesson_hint_frame::apply_look() {
    // The window takes the region over.
    SetWindowRgn(m_hwnd, bubble_region(), FALSE);
    if ((m_flags & hint_translucent) && layered_attributes) {
        SetWindowLongPtrA(m_hwnd, GWL_EXSTYLE, GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
        layered_attributes(m_hwnd, 0, translucent_alpha, LWA_ALPHA);
    }
}

void Lesson_hint_frame::hide() {
    if (m_hidden.exchange(true))
        return;
    {
        const std::lock_guard<std::mutex> lock(m_jobLock);
        m_job.reset();
    }
    // Not waiting for the window's thread: the animator hides its last bubbles while that thread may
    // be waiting for the animator to end.
    if (m_hwnd)
        SetWindowPos(m_hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                         SWP_ASYNCWINDOWPOS);
    m_shown = false;
}

void Lesson_hint_frame::close_job() {
    std::shared_ptr<Animation_job> job;
    {
        const std::lock_guard<std::mutex> lock(m_jobLock);
        job = m_job.lock();
    }
    if (job)
        job->close();
    // Nobody may be animating it any more (no animator): the bubble goes all the same.
    hide();
}

HICON Lesson_hint_frame::frame_icon() const {
    if (m_icon != application_icon_id)
        if (HICON icon =
                icon_manager.GetIconHandleById(m_icon, 16, 16, CIconManager::fit_largest, nullptr, 0))
            return icon;
    if (HICON icon = resource_icon(application_icon))
        return icon;
    return LoadIconA(nullptr, IDI_APPLICATION); // NOLINT(performance-no-int-to-ptr): a standard icon
}

void Lesson_hint_frame::paint_window() {
    PAINTSTRUCT ps;
    HDC screen = BeginPaint(m_hwnd, &ps);
    RECT client{};
    GetClientRect(m_hwnd, &client);
    if (m_flags & hint_buffered) {
        const win32::Memory_bitmap buffer(screen, client.right + 1, client.bottom + 1);
        IntersectClipRect(buffer.dc(), client.left, client.top, client.right, client.bottom);
        paint(buffer.dc());
        BitBlt(screen, 0, 0, client.right, client.bottom, buffer.dc(), 0, 0, SRCCOPY);
    } else {
        paint(screen);
    }
    EndPaint(m_hwnd, &ps);
}

void Lesson_hint_frame::paint(HDC dc) {
    const Layout& l = m_layout;
    const int w = l.width, H = l.height;
    const bool bottom = l.tail_at_bottom();
    const RECT client{0, 0, w, H};
    FillRect(dc, &client, win32::Brush{CreateSolidBrush(outside_colour)}.get());
    const win32::Region shape{bubble_region()};
    // A light shaded body over the bubble, the gradient spread as if the tail were body too.
    SelectClipRgn(dc, shape.get());
    RECT ground = client;
    if (bottom)
        ground.top -= tail;
    else
        ground.bottom += tail;
    Gradient_mgr::instance().draw_color_gradient_shaded(dc, m_baseColour, 60, ground, 258, 0, 2);
    SelectClipRgn(dc, nullptr);
    {
        const win32::Pen grey{CreatePen(PS_SOLID, 1, outline_grey)};
        const win32::Selection pen(dc, grey.get());
        const win32::Selection hollow(dc, GetStockObject(NULL_BRUSH));
        trace_outline(dc, RECT{-1, -1, w - 1, H - 1}, l.placement, false, 0);
        pen.select(GetStockObject(WHITE_PEN));
        trace_outline(dc, RECT{0, 0, w - 2, H - 2}, l.placement, false, 1);
    }
    if (m_flags & hint_highlighted) {
        RECT panel = l.body;
        panel.left -= 5;
        panel.top -= 5;
        panel.bottom += 5;
        if (!bottom)
            OffsetRect(&panel, 0, tail);
        const win32::Region round{CreateRoundRectRgn(panel.left, panel.top, panel.right, panel.bottom, 8, 8)};
        CombineRgn(round.get(), round.get(), shape.get(), RGN_AND);
        SelectClipRgn(dc, round.get());
        Gradient_mgr::instance().draw_color_gradient_shaded(dc, RGB(255, 255, 225), 30, panel, 34, 0, 1);
        SelectClipRgn(dc, shape.get());
        const win32::Pen grey{CreatePen(PS_SOLID, 1, outline_grey)};
        const win32::Selection pen(dc, grey.get());
        const win32::Selection hollow(dc, GetStockObject(NULL_BRUSH));
        RoundRect(dc, panel.left, panel.top, panel.right - 1, panel.bottom - 1, 9, 9);
        SelectClipRgn(dc, nullptr);
    }
    if (m_flags & hint_icon)
        DrawIconEx(dc, 4, l.caption.top, frame_icon(), 16, 16, 0, nullptr, DI_NORMAL);
    SetTextAlign(dc, 0);
    {
        // The description keeps the caption's colour: its font is chosen without one.
        if (!m_objects)
            m_objects = std::make_unique<CGDIObjectManager>();
        CGDIObjectManager& objects = *m_objects;
        CGDIState state;
        const COLORREF ink = (m_flags & hint_red_caption) ? RGB(226, 58, 58) : RGB(58, 58, 58);
        objects.SetFont(dc, m_captionLogFont, ink, vq_transparent_color, &state);
        RECT caption = l.caption;
        DrawText(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &caption, text_format);
        objects.SetFont(dc, m_descriptionLogFont);
        RECT description = l.description;
        DrawText(dc, m_description.c_str(), static_cast<int>(m_description.size()), &description,
                 text_format);
        state.Restore();
    }
    if (m_flags & hint_close_glyph) {
        const RECT glyph = l.close_glyph();
        if (HICON box = resource_icon((m_flags & hint_close_hover) ? close_hover_icon : close_icon))
            DrawIconEx(dc, glyph.left, glyph.top, box, 16, 16, 0, nullptr, DI_NORMAL);
    }
}

LRESULT CALLBACK Lesson_hint_frame::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Lesson_hint_frame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        // The frame comes with the creation: it answers every message from this one on.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_NCCREATE carries the creation's record
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        break;
    }
    case WM_CREATE:
        if (self) {
            self->m_hwnd = hwnd;
            self->on_create();
        }
        return 0;
    case WM_WINDOWPOSCHANGING:
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_WINDOWPOSCHANGING carries the placement
        if (const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam);
            self && wp && (wp->flags & SWP_SHOWWINDOW) && self->m_lookPending.exchange(false))
            self->apply_look();
        break;
    case WM_WINDOWPOSCHANGED:
        // Shown, the window is titled by what it says (the display's window list and screen readers
        // read a pop-up by its title); the window's own thread titles it when it is placed.
        // NOLINTNEXTLINE(performance-no-int-to-ptr): WM_WINDOWPOSCHANGED carries the placement
        if (const auto* wp = reinterpret_cast<const WINDOWPOS*>(lparam); self && wp) {
            if (wp->flags & SWP_SHOWWINDOW)
                SetWindowTextA(hwnd, self->m_caption.c_str());
            else if (wp->flags & SWP_HIDEWINDOW)
                SetWindowTextA(hwnd, window_name);
        }
        break;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
        return 0; // all client area, no frame drawn
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT:
        if (self) {
            self->paint_window();
            return 0;
        }
        break;
    case WM_TIMER:
        return 0;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (self) {
            const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            RECT body = self->m_layout.body;
            if (!self->m_layout.tail_at_bottom())
                OffsetRect(&body, 0, tail);
            const RECT glyph = self->m_layout.close_glyph();
            // The body and the close glyph close the bubble; the tail does not.
            if (PtInRect(&body, p) || ((self->m_flags & hint_close_glyph) && PtInRect(&glyph, p)))
                self->close_job();
        }
        return 0;
    case WM_NCDESTROY:
        if (self)
            self->m_hwnd = nullptr;
        break;
    default:
        break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

Lesson_hint_frame_job::Lesson_hint_frame_job(std::shared_ptr<Lesson_hint_frame> frame)
    : Animation_job(false), m_frame(std::move(frame)) {}

Lesson_hint_frame_job::~Lesson_hint_frame_job() {
    // The last holder let go of a job that was never closed: the bubble it shows goes, unless another
    // job has taken the frame over meanwhile.
    if (!m_frame || is_closed())
        return;
    std::shared_ptr<Lesson_hint_frame> frame = std::move(m_frame);
    const std::uint64_t turn = frame_turn;
    const auto hide = [frame, turn] {
        if (frame->shows_turn(turn))
            frame->hide();
    };
    User_assistance_center* centre = User_assistance_center::instance();
    if (centre == nullptr)
        hide();
    else
        (void)centre->post_ui_message(hide);
}

void Lesson_hint_frame_job::animate() {
    // Shown once: the count stays at two until the job is closed.
    pending_updates += 2;
    if (m_frame && m_frame->is_current_job(this))
        m_frame->show();
}

void Lesson_hint_frame_job::job_closed() {
    if (m_frame && m_frame->is_current_job(this))
        m_frame->hide();
}

std::shared_ptr<Lesson_hint_frame_job> show_hint(std::shared_ptr<Lesson_hint_frame> frame, POINT target,
                                                 std::string caption, std::string description,
                                                 unsigned flags) {
    if (!frame)
        return {};
    frame->reset(target, std::move(caption), std::move(description), flags);
    auto job = std::make_shared<Lesson_hint_frame_job>(frame);
    job->frame_turn = frame->set_job(job);
    User_assistance_center* centre = User_assistance_center::instance();
    if (!centre || !centre->add_job(job)) {
        // Without an animator the bubble shows at once.
        frame->show();
    }
    return job;
}

} // namespace User_assistance
