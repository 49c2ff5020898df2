#include "assistance/Lesson_hint_frame.h"

#include "assistance/Assistance_jobs.h"
#include "assistance/User_assistance_center.h"

#include "win32/gdi_scoped.h"

#include <algorithm>
#include <cstring>

namespace User_assistance {

namespace {
constexpr const char* class_name = "lesson_hint_frame";
constexpr COLORREF body_colour = RGB(216, 216, 216);
constexpr COLORREF outside_colour = RGB(250, 250, 244);

bool register_class() {
    static const bool registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            return DefWindowProcA(h, m, w, l);
        };
        wc.lpszClassName = class_name;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        return RegisterClassA(&wc) != 0;
    }();
    return registered;
}

win32::Font make_font(int points, int weight) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(points, 96, 72);
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    return win32::Font{CreateFontIndirect(&lf)};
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

Lesson_hint_frame::~Lesson_hint_frame() {
    if (m_hwnd && IsWindow(m_hwnd))
        DestroyWindow(m_hwnd);
}

void Lesson_hint_frame::create_window() {
    if (m_hwnd || !register_class())
        return;
    m_hwnd =
        CreateWindowExA(WS_EX_TOOLWINDOW | ((m_flags & hint_translucent) ? WS_EX_LAYERED : 0), class_name,
                        class_name, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    if (!m_hwnd)
        return;
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Lesson_hint_frame::window_proc));
    m_captionFont = make_font(9, 800);
    m_descriptionFont = make_font(8, 500);
}

void Lesson_hint_frame::measure() {
    SIZE caption{0, 0}, description{0, 0};
    if (const win32::Window_dc dc(m_hwnd); dc) {
        caption = measure_text(dc.get(), m_captionFont.get(), m_caption);
        description = measure_text(dc.get(), m_descriptionFont.get(), m_description);
    }
    m_layout = lay_out(caption, description, m_target, m_flags);
}

void Lesson_hint_frame::reset(POINT target, std::string caption, std::string description, unsigned flags) {
    m_target = target;
    m_caption = std::move(caption);
    m_description = std::move(description);
    m_flags = flags;
    m_hidden = false;
    m_job.reset();
    create_window();
    if (m_hwnd) {
        const LONG_PTR ex = GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE);
        SetWindowLongPtrA(m_hwnd, GWL_EXSTYLE,
                          (flags & hint_translucent) ? (ex | WS_EX_LAYERED)
                                                     : (ex & ~static_cast<LONG_PTR>(WS_EX_LAYERED)));
        measure();
    }
}

bool Lesson_hint_frame::is_current_job(const Animation_job* job) const {
    const std::shared_ptr<Animation_job> current = m_job.lock();
    return current && current.get() == job;
}

HRGN Lesson_hint_frame::bubble_region() const {
    const Layout& l = m_layout;
    const int w = l.width, H = l.height;
    const bool bottom = l.tail_at_bottom();
    const int body_top = bottom ? 0 : tail, body_bottom = bottom ? H - tail : H;
    win32::Region body{CreateRoundRectRgn(0, body_top, w + 1, body_bottom + 1, 9, 9)};
    const int e = bottom ? body_bottom : body_top;
    POINT tri[3];
    switch (l.placement) {
    case hint_above_left:
        tri[0] = {w - 30, e}, tri[1] = {w - 15, e + 30}, tri[2] = {w - 15, e};
        break;
    case hint_above_right:
        tri[0] = {15, e}, tri[1] = {15, e + 30}, tri[2] = {30, e};
        break;
    case hint_below_right:
        tri[0] = {30, e}, tri[1] = {15, e - 30}, tri[2] = {15, e};
        break;
    default:
        tri[0] = {w - 15, e}, tri[1] = {w - 15, e - 30}, tri[2] = {w - 30, e};
        break;
    }
    // The triangle reaches one pixel into the body so that the two join.
    for (POINT& p : tri)
        if (p.y == e)
            p.y += bottom ? -1 : 1;
    const win32::Region arrow{CreatePolygonRgn(tri, 3, WINDING)};
    CombineRgn(body.get(), body.get(), arrow.get(), RGN_OR);
    return body.release();
}

void Lesson_hint_frame::show() {
    create_window();
    if (!m_hwnd)
        return;
    const Layout& l = m_layout;
    // The window is named by what it says, as other programs and the window list read it.
    SetWindowTextA(m_hwnd, m_caption.c_str());
    // The shape is the bubble; where the display cannot cut windows, the corners stay opaque.
    SetWindowRgn(m_hwnd, bubble_region(), FALSE);
    if (m_flags & hint_translucent)
        SetLayeredWindowAttributes(m_hwnd, 0, 200, LWA_ALPHA);
    const UINT how = SWP_NOACTIVATE | SWP_SHOWWINDOW;
    SetWindowPos(m_hwnd, HWND_TOPMOST, l.position.x, l.position.y, l.width, l.height, how);
    SetWindowPos(m_hwnd, HWND_NOTOPMOST, l.position.x, l.position.y, l.width, l.height, how);
    InvalidateRect(m_hwnd, nullptr, TRUE);
    UpdateWindow(m_hwnd);
    m_shown = true;
}

void Lesson_hint_frame::hide() {
    if (m_hidden)
        return;
    m_hidden = true;
    m_job.reset();
    if (m_hwnd)
        ShowWindow(m_hwnd, SW_HIDE);
    m_shown = false;
}

void Lesson_hint_frame::close_job() {
    if (std::shared_ptr<Animation_job> job = m_job.lock())
        job->close();
    // Nobody may be animating it any more (no animator): the bubble goes all the same.
    hide();
}

void Lesson_hint_frame::paint(HDC dc) {
    const Layout& l = m_layout;
    RECT client{0, 0, l.width, l.height};
    FillRect(dc, &client, win32::Brush{CreateSolidBrush(outside_colour)}.get());
    const win32::Region shape{bubble_region()};
    // A light shaded body: lighter towards the top.
    const bool bottom = l.tail_at_bottom();
    SelectClipRgn(dc, shape.get());
    for (int y = 0; y < l.height; y += 2) {
        const int lift = std::max(0, 30 - y * 30 / std::max(1, l.height));
        const win32::Brush band{CreateSolidBrush(RGB(216 + lift, 216 + lift, 216 + lift / 2))};
        RECT r{0, y, l.width, y + 2};
        FillRect(dc, &r, band.get());
    }
    SelectClipRgn(dc, nullptr);
    (void)body_colour;
    FrameRgn(dc, shape.get(), win32::Brush{CreateSolidBrush(RGB(150, 150, 150))}.get(), 1, 1);
    if (m_flags & hint_highlighted) {
        RECT panel = l.body;
        if (!bottom)
            OffsetRect(&panel, 0, tail);
        InflateRect(&panel, -3, -3);
        FillRect(dc, &panel, win32::Brush{CreateSolidBrush(RGB(255, 255, 225))}.get());
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, 0);
    SetTextColor(dc, (m_flags & hint_red_caption) ? RGB(226, 58, 58) : RGB(58, 58, 58));
    {
        const win32::Selection font(dc, m_captionFont.get());
        RECT caption = l.caption;
        DrawText(dc, m_caption.c_str(), static_cast<int>(m_caption.size()), &caption,
                 DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL);
        font.select(m_descriptionFont.get());
        RECT description = l.description;
        DrawText(dc, m_description.c_str(), static_cast<int>(m_description.size()), &description,
                 DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | DT_EDITCONTROL);
    }
    if (m_flags & hint_close_glyph) {
        const int top = bottom ? 3 : 33;
        const win32::Pen pen{
            CreatePen(PS_SOLID, 2, (m_flags & hint_close_hover) ? RGB(200, 40, 40) : RGB(90, 90, 90))};
        const win32::Selection selected(dc, pen.get());
        MoveToEx(dc, l.width - 15, top + 4, nullptr);
        LineTo(dc, l.width - 7, top + 12);
        MoveToEx(dc, l.width - 7, top + 4, nullptr);
        LineTo(dc, l.width - 15, top + 12);
    }
}

LRESULT CALLBACK Lesson_hint_frame::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<Lesson_hint_frame*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    switch (message) {
    case WM_ERASEBKGND:
        return TRUE;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (self)
            self->paint(dc);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_LBUTTONDOWN:
        if (self) {
            const POINT p{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
            RECT body = self->m_layout.body;
            if (!self->m_layout.tail_at_bottom())
                OffsetRect(&body, 0, tail);
            // The body closes the bubble; the tail does not.
            if (PtInRect(&body, p))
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
    auto self = std::static_pointer_cast<Lesson_hint_frame_job>(shared_from_this());
    post_job_update(self, asr::ui_update, [self] {
        if (self->m_frame && self->m_frame->is_current_job(self.get()))
            self->m_frame->show();
    });
}

void Lesson_hint_frame_job::job_closed() {
    // The closed job's update would be dropped: the hide travels on its own.
    std::shared_ptr<Lesson_hint_frame> frame = m_frame;
    const Animation_job* self = this;
    auto keep = shared_from_this();
    post_from_this_thread(new Asr_call_message(asr::member_call, 1,
                                               [frame, self, keep] {
                                                   if (frame && frame->is_current_job(self))
                                                       frame->hide();
                                               }),
                          asr::ui);
    if (User_assistance_center* centre = User_assistance_center::instance())
        centre->wake_ui_thread(User_assistance_center::wake_idle);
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
