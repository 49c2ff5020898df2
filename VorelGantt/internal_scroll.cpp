#include "VorelGantt/internal_scroll.h"

#include "mfc/afx_app.h"
#include "vqcore/file_tracer.h"
#include "vqcore/informer.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/sensors.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdlib>
#include <string>

IInternalScroll::~IInternalScroll() = default;

void IInternalScroll::SetScrollers(std::unique_ptr<CInternalScrollers> scrollers) {
    m_scrollers = std::move(scrollers);
}

bool next_capture_message(MSG& msg) {
    const BOOL got = ::GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0)
        AfxPostQuitMessage(static_cast<int>(msg.wParam));
    return got > 0;
}

namespace {

// The amount along one axis: v0/v1 the visible start and end, w0/w1 the whole content's.
long clamp_axis(long d, long v0, long v1, long w0, long w1) noexcept {
    if (d < 0) {
        const long hidden = v0 - w0; // content hidden before the view
        const long beyond = v1 - w1;
        if (hidden < 0 || hidden < beyond)
            return -hidden;
        return -d <= hidden ? d : -hidden;
    }
    if (d > 0) {
        const long hidden = w1 - v1; // content hidden after the view
        if (hidden < 0)
            return std::max(hidden, w0 - v0);
        return d <= hidden ? d : hidden;
    }
    return 0;
}

} // namespace

void IInternalScroll::ClampAmounts(const RECT& v, const RECT& w, long& dx, long& dy) noexcept {
    dy = clamp_axis(dy, v.top, v.bottom, w.top, w.bottom);
    dx = clamp_axis(dx, v.left, v.right, w.left, w.right);
}

long IInternalScroll::ScrollClamped(long dx, long dy, bool absolute, long reserved) {
    if (absolute)
        return Scroll(dx, dy, true, reserved);
    ClampAmounts(GetVisibleRect(), GetWholeRect(), dx, dy);
    if (dx == 0 && dy == 0)
        return 0;
    return Scroll(dx, dy, false, reserved);
}

iSensor_class& IInternalScrollFit::sensor_class() {
    static iSensor_class sensors(nullptr, 4, 0, "IInternalScrollFit",
                                 {
                                     {initial_x, nullptr, 1, nullptr},
                                     {initial_y, nullptr, 1, nullptr},
                                     {script_x, nullptr, 1, nullptr},
                                     {script_y, nullptr, 1, nullptr},
                                 });
    return sensors;
}

IInternalScrollFit::IInternalScrollFit(iSensor_class* derived) : CFitServer(1, -1, 0, 0, 0) {
    sensor_set_sensor_class(&sensor_class(), derived);
}

IInternalScrollFit::~IInternalScrollFit() = default;

POINT IInternalScrollFit::ScrollPosition(const RECT& v, const RECT& w) noexcept {
    return make_point(std::max<LONG>(0, v.left - w.left), std::max<LONG>(0, v.top - w.top));
}

long IInternalScrollFit::WholeNumber(const variant& value) noexcept {
    try {
        return value.IsEmpty() ? 0 : value.ToLong();
    } catch (...) {
        return 0; // a text that is no number
    }
}

std::string IInternalScrollFit::ScrollSensorText(long id) {
    return SensorIdToIdx(id) < 0 ? std::string{} : SensorGetExpression(id);
}

void IInternalScrollFit::OnScrollScriptError(const std::string& why) {
    if (informer)
        informer->SetStatusLineText(vq_string(("The scroll script failed: " + why).c_str()));
}

long IInternalScrollFit::Scroll(long dx, long dy, bool absolute, long reserved) {
    const long result = DoScroll(dx, dy, absolute, reserved);
    if (!m_scripts_enabled)
        return result;
    const std::string horizontal = ScrollSensorText(script_x);
    const std::string vertical = ScrollSensorText(script_y);
    if (horizontal.empty() || vertical.empty())
        return result;
    const POINT at = ScrollPosition(GetVisibleRect(), GetWholeRect());
    CFitClient* evaluator = SensorGetEvaluator() != nullptr ? SensorGetEvaluator() : this;
    for (const auto& [text, input] : {std::pair{&horizontal, at.x}, std::pair{&vertical, at.y}}) {
        try {
            // The value stays bound while the text runs, and the earlier one comes back after it.
            Qarta_vm_commander vm;
            vm.set_value("UserInput", kernel::script::Value::from_long(input));
            variant ignored;
            evaluator->Evaluate(ignored, *text, "", 16);
        } catch (const basic_exeption& e) {
            OnScrollScriptError(e.text());
        }
    }
    return result;
}

long IInternalScrollFit::initial_position(long id) {
    if (ScrollSensorText(id).empty())
        return 0;
    return std::max(0L, WholeNumber(SensorGetValue(id)));
}

void IInternalScrollFit::ApplyInitialScroll() {
    try {
        const long x = initial_position(initial_x);
        const long y = initial_position(initial_y);
        ScrollClamped(x, y, true, 0);
    } catch (...) {
        // The content keeps the position it reached.
    }
}

// ---- one bar

CInternalScroll::CInternalScroll(IInternalScroll& owner, long orientation, long thickness, long placement)
    : m_owner(owner), m_orientation(orientation), m_thickness(thickness), m_placement(placement),
      m_glider(std::make_unique<CWheelGlider>(*this)) {}

CInternalScroll::~CInternalScroll() = default;

void CInternalScroll::read_rects() const {
    const RECT v = m_owner.GetVisibleRect();
    const RECT w = m_owner.GetWholeRect();
    if (!::EqualRect(&v, &m_visible) || !::EqualRect(&w, &m_whole)) {
        m_visible = v;
        m_whole = w;
        // The bar is shown anew at the next paint (this may be asked while the window paints).
        Invalidate(false);
    }
}

long CInternalScroll::along(const RECT& r, bool end) const noexcept {
    if (m_orientation == 1)
        return end ? r.bottom : r.top;
    return end ? r.right : r.left;
}

long CInternalScroll::ViewExtent() const {
    read_rects();
    return along(m_visible, true) - along(m_visible, false);
}

long CInternalScroll::TotalExtent() const {
    read_rects();
    return std::max(along(m_visible, true), along(m_whole, true)) -
           std::min(along(m_visible, false), along(m_whole, false));
}

long CInternalScroll::TrackLength() const {
    long length = ViewExtent() - 2 * m_thickness;
    if (m_other && m_placement != 1)
        length -= m_thickness;
    return length;
}

long CInternalScroll::ThumbOffset() const {
    const long total = TotalExtent();
    const long hidden = along(m_visible, false) - along(m_whole, false);
    if (total == 0 || hidden < 0)
        return 0;
    return static_cast<long>(static_cast<long long>(TrackLength()) * hidden / total);
}

long CInternalScroll::ThumbLength() const {
    const long total = TotalExtent();
    if (total == 0)
        return 0;
    return static_cast<long>(static_cast<long long>(ViewExtent()) * TrackLength() / total);
}

RECT CInternalScroll::BarRect() const {
    read_rects();
    const RECT& v = m_visible;
    const long t = m_thickness;
    if (m_orientation == 1) {
        if (m_placement == 1)
            return make_rect(v.right, v.top, v.right + t, v.bottom);
        return make_rect(v.right - t, v.top, v.right, v.bottom - (m_other ? t : 0));
    }
    if (m_placement == 1)
        return make_rect(v.left, v.bottom, v.right, v.bottom + t);
    return make_rect(v.left, v.bottom - t, v.right - (m_other ? t : 0), v.bottom);
}

RECT CInternalScroll::TrackRect() const {
    RECT r = BarRect();
    if (m_orientation == 1) {
        r.top += m_thickness;
        r.bottom -= m_thickness;
    } else {
        r.left += m_thickness;
        r.right -= m_thickness;
    }
    return r;
}

RECT CInternalScroll::FirstArrowRect() const {
    const RECT b = BarRect();
    return make_rect(b.left, b.top, b.left + m_thickness, b.top + m_thickness);
}

RECT CInternalScroll::SecondArrowRect() const {
    const RECT t = TrackRect();
    if (m_orientation == 1)
        return make_rect(t.left, t.bottom, t.left + m_thickness, t.bottom + m_thickness);
    return make_rect(t.right, t.top, t.right + m_thickness, t.top + m_thickness);
}

RECT CInternalScroll::ThumbRect() const {
    const RECT b = BarRect();
    const RECT t = TrackRect();
    const long off = ThumbOffset(), len = ThumbLength();
    if (m_orientation == 1)
        return make_rect(b.left + inset, t.top + off, b.right - inset + 1, t.top + off + len + 1);
    return make_rect(t.left + off, b.top + inset, t.left + off + len + 1, b.bottom - inset + 1);
}

RECT CInternalScroll::PageBeforeRect() const {
    const RECT t = TrackRect();
    const long off = ThumbOffset();
    if (m_orientation == 1)
        return make_rect(t.left, t.top, t.right, t.top + off);
    return make_rect(t.left, t.top, t.left + off, t.bottom);
}

RECT CInternalScroll::PageAfterRect() const {
    const RECT t = TrackRect();
    const long off = ThumbOffset(), len = ThumbLength();
    if (m_orientation == 1)
        return make_rect(t.left, t.top + off + len, t.right, t.bottom);
    return make_rect(t.left + off + len, t.top, t.right, t.bottom);
}

long CInternalScroll::HitTest(POINT p) const {
    const std::pair<RECT, long> order[] = {{FirstArrowRect(), first_arrow},
                                           {SecondArrowRect(), second_arrow},
                                           {ThumbRect(), thumb},
                                           {PageAfterRect(), page_after},
                                           {PageBeforeRect(), page_before}};
    for (const auto& [r, part] : order)
        if (::PtInRect(&r, p))
            return part;
    return none;
}

namespace {

constexpr COLORREF bar_ground = RGB(224, 224, 224);
constexpr COLORREF bar_line = RGB(182, 182, 182);
constexpr COLORREF thumb_pressed = RGB(120, 120, 120);

void box(HDC dc, const RECT& r, COLORREF pen_colour, COLORREF fill, bool hollow) {
    const win32::Pen edge{::CreatePen(PS_SOLID, 1, pen_colour)};
    const win32::Brush inside{hollow ? nullptr : ::CreateSolidBrush(fill)};
    const win32::Selection pen(dc, edge.get());
    const win32::Selection brush(dc, hollow ? ::GetStockObject(NULL_BRUSH) : inside.get());
    ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

enum class Dir { left, right, up, down };

void arrow(HDC dc, const RECT& s, Dir d, bool lit) {
    const long m = CInternalScroll::inset;
    const long w = (s.right - s.left) / 2 * 2, h = (s.bottom - s.top) / 2 * 2;
    POINT p[4];
    switch (d) {
    case Dir::left:
        p[0] = make_point(s.right - m, s.top + m), p[1] = make_point(s.right - m, s.bottom - m),
        p[2] = make_point(s.left + m, s.top + h / 2);
        break;
    case Dir::right:
        p[0] = make_point(s.left + m, s.top + m), p[1] = make_point(s.left + m, s.bottom - m),
        p[2] = make_point(s.right - m, s.top + h / 2);
        break;
    case Dir::up:
        p[0] = make_point(s.left + m, s.bottom - m), p[1] = make_point(s.right - m, s.bottom - m),
        p[2] = make_point(s.left + w / 2, s.top + m);
        break;
    case Dir::down:
        p[0] = make_point(s.left + m, s.top + m), p[1] = make_point(s.right - m, s.top + m),
        p[2] = make_point(s.left + w / 2, s.bottom - m);
        break;
    }
    p[3] = p[0];
    box(dc, make_rect(s.left, s.top, s.right + 1, s.bottom + 1), bar_line, bar_line, !lit);
    const win32::Pen black{::CreatePen(PS_SOLID, 1, RGB(0, 0, 0))};
    const win32::Brush inside{::CreateSolidBrush(lit ? bar_ground : bar_line)};
    const win32::Selection pen(dc, black.get());
    const win32::Selection brush(dc, inside.get());
    ::Polygon(dc, p, 4);
}

} // namespace

void CInternalScroll::Draw(HDC dc, long) const {
    const int saved = ::SaveDC(dc);
    const RECT b = BarRect();
    box(dc, make_rect(b.left, b.top, b.right + 1, b.bottom + 1), bar_line, bar_ground, false);
    if (m_orientation == 1) {
        arrow(dc, FirstArrowRect(), Dir::up, m_pressed == first_arrow);
        arrow(dc, SecondArrowRect(), Dir::down, m_pressed == second_arrow);
    } else {
        arrow(dc, SecondArrowRect(), Dir::right, m_pressed == second_arrow);
        arrow(dc, FirstArrowRect(), Dir::left, m_pressed == first_arrow);
    }
    if (CanScroll())
        box(dc, ThumbRect(), RGB(0, 0, 0), m_pressed == thumb ? thumb_pressed : bar_line, false);
    ::RestoreDC(dc, saved);
}

void CInternalScroll::Invalidate(bool update_now) const {
    const HWND hwnd = m_owner.GetHwnd();
    if (hwnd == nullptr)
        return;
    RECT r = BarRect();
    r.right += 1;
    r.bottom += 1;
    ::InvalidateRect(hwnd, &r, TRUE);
    if (update_now)
        ::UpdateWindow(hwnd);
}

void CInternalScroll::ScrollBy(long amount) {
    if (amount == 0)
        return;
    if (m_orientation == 1)
        m_owner.ScrollClamped(0, amount, false, 0);
    else
        m_owner.ScrollClamped(amount, 0, false, 0);
    Invalidate(true);
}

void CInternalScroll::ScrollByTrackPixels(long pixels) {
    const long track = TrackLength();
    if (track <= 0)
        return;
    ScrollBy(static_cast<long>(static_cast<long long>(pixels) * TotalExtent() / track));
}

HWND CInternalScroll::capture() {
    const HWND hwnd = m_owner.GetHwnd();
    if (hwnd != nullptr)
        ::SetCapture(hwnd);
    return hwnd;
}

bool CInternalScroll::released(HWND hwnd) {
    MSG msg;
    if (::PeekMessageA(&msg, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE))
        return true;
    // A window that lost the capture hears no release.
    return hwnd != nullptr && ::GetCapture() != hwnd;
}

void CInternalScroll::ScrollByPercent(long percent) {
    const long amount = static_cast<long>(static_cast<long long>(ViewExtent()) * percent / 100);
    const HWND hwnd = capture();
    DWORD t0 = ::GetTickCount();
    ScrollBy(amount);
    DWORD t1 = ::GetTickCount();
    bool over = false;
    while (!over && ::GetTickCount() - t0 < repeat_delay) {
        over = released(hwnd);
        if (!over)
            ::Sleep(repeat_wait);
    }
    while (!over) {
        if (released(hwnd))
            break;
        const DWORD now = ::GetTickCount();
        if (now - t0 > repeat_step) {
            t0 = ::GetTickCount();
            ScrollBy(amount);
            t1 = ::GetTickCount();
        } else {
            ::Sleep(t1 - now + repeat_step);
        }
    }
    if (hwnd != nullptr && ::GetCapture() == hwnd)
        ::ReleaseCapture();
}

void CInternalScroll::DragThumb(POINT p0) {
    const HWND hwnd = m_owner.GetHwnd();
    if (hwnd == nullptr)
        return;
    ::SetCapture(hwnd);
    const RECT t0 = ThumbRect();
    const POINT grab = make_point(p0.x - t0.left, p0.y - t0.top);
    while (::GetCapture() == hwnd) {
        MSG msg{};
        if (!next_capture_message(msg))
            break;
        if (msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_ESCAPE)
                break;
            continue; // other keys are dropped
        }
        if (msg.message == WM_LBUTTONUP)
            break;
        if (msg.message == WM_MOUSEMOVE) {
            // The point on the screen, then in the owner's window.
            POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
            ::ClientToScreen(msg.hwnd != nullptr ? msg.hwnd : hwnd, &p);
            ::ScreenToClient(hwnd, &p);
            const RECT t = ThumbRect();
            ScrollByTrackPixels(m_orientation == 1 ? p.y - t.top - grab.y : p.x - t.left - grab.x);
            continue;
        }
        ::DispatchMessageA(&msg);
    }
}

void CInternalScroll::OnLButtonDown(unsigned, POINT point) {
    if (!CanScroll())
        return;
    const long part = HitTest(point);
    static constexpr long percents[] = {0, -10, -100, 0, 100, 10};
    if (part != none) {
        m_pressed = part;
        Invalidate(true);
        if (part == thumb)
            DragThumb(point);
        else
            ScrollByPercent(percents[part]);
        m_pressed = none;
    }
    Invalidate(true);
}

void CInternalScroll::OnMouseWheel(unsigned keys, short delta, POINT) {
    if (!CanScroll())
        return;
    const bool shift = (keys & MK_SHIFT) != 0;
    if ((m_orientation == 0) != shift)
        return;
    ScrollByTrackPixels(-5 * (delta / 120));
}

// ---- the wheel glider

void CWheelGlider::scroll(long step) {
    if (m_bar.orientation() == 1)
        m_bar.owner().ScrollClamped(0, step, false, 0);
    else
        m_bar.owner().ScrollClamped(step, 0, false, 0);
}

long CWheelGlider::drop_wheel_messages() {
    long n = 0;
    MSG msg;
    while (::PeekMessageA(&msg, m_bar.owner().GetHwnd(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE))
        ++n;
    return n;
}

int CWheelGlider::OnWheel(long step, long speed) {
    const DWORD t0 = ::GetTickCount();
    scroll(step);
    const DWORD t1 = ::GetTickCount();
    const long n = drop_wheel_messages();
    if (n == 0) {
        const DWORD since = t1 - static_cast<DWORD>(m_last_wheel);
        if (since > 500) {
            m_last_wheel = t1;
            return 1;
        }
        glide(static_cast<long>((500.0 - since) * speed * 0.002), static_cast<long>(t1 - t0), 1);
    } else {
        glide(speed, static_cast<long>(t1 - t0), n);
    }
    m_last_wheel = ::GetTickCount();
    return 1;
}

bool CWheelGlider::reversed(const MSG& message, long d) {
    const short delta = static_cast<short>(HIWORD(message.wParam));
    const long turn = delta < 0 ? 1 : -1;
    if (turn == d)
        return false;
    ::Sleep(500);
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
    }
    return true;
}

bool CWheelGlider::interrupted(long d) {
    MSG msg;
    if (::PeekMessageA(&msg, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_NOREMOVE))
        return reversed(msg, d);
    if (::PeekMessageA(&msg, nullptr, WM_LBUTTONDOWN, WM_MBUTTONDBLCLK, PM_NOREMOVE))
        return true;
    if (::PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYFIRST + 8, PM_NOREMOVE))
        return !(msg.message == WM_KEYDOWN && msg.wParam == VK_SHIFT);
    return false;
}

void CWheelGlider::glide(long v, long dt, long n) {
    const long d = v < 0 ? -1 : 1;
    v += (m_impulse * d * n - m_friction * v / 1000) / m_mass * dt / 1000;
    long s = v * dt / 1000;
    do {
        const DWORD start = ::GetTickCount();
        if (s != 0) {
            scroll(s);
            CFileTracer::AppendTrace("mouse(" + std::to_string(s) + ")");
        }
        // A step that took no time would keep the speed for ever: each lasts a little at least.
        if (::GetTickCount() - start < min_step)
            ::Sleep(static_cast<DWORD>(min_step - (::GetTickCount() - start)));
        dt = static_cast<long>(::GetTickCount() - start);
        if (interrupted(d))
            break;
        n = 0;
        bool turned = false;
        MSG msg;
        while (!turned &&
               ::PeekMessageA(&msg, m_bar.owner().GetHwnd(), WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE)) {
            turned = reversed(msg, d);
            if (!turned)
                ++n;
        }
        if (turned)
            break;
        const long force = n != 0 ? m_impulse * d * n : 0;
        v += (force - m_friction * v / 1000) / m_mass * dt / 1000;
        s = v * dt / 1000;
    } while (std::abs(v) > 40);
}

// ---- the holder

void CInternalScrollers::SetBar(long orientation, bool show, long placement) {
    std::unique_ptr<CInternalScroll>* slot = orientation == 0   ? &m_horizontal
                                             : orientation == 1 ? &m_vertical
                                                                : nullptr;
    if (slot == nullptr)
        return;
    if (!*slot && show) {
        *slot = std::make_unique<CInternalScroll>(m_owner, orientation, m_thickness, placement);
        if (m_horizontal && m_vertical) {
            m_horizontal->SetOtherBar(true);
            m_vertical->SetOtherBar(true);
        }
    } else if (*slot && !show) {
        slot->reset();
        if (CInternalScroll* other = Bar(orientation == 0 ? 1 : 0))
            other->SetOtherBar(false);
    }
}

void CInternalScrollers::Draw(HDC dc, long) const {
    const int saved = ::SaveDC(dc);
    if (m_horizontal)
        m_horizontal->Draw(dc);
    if (m_vertical)
        m_vertical->Draw(dc);
    if (m_horizontal && m_vertical) {
        const RECT vb = m_vertical->BarRect();
        box(dc, make_rect(vb.left, vb.bottom, vb.right + 1, vb.bottom + m_thickness + 1), bar_line, bar_line,
            false);
    }
    ::RestoreDC(dc, saved);
}

CInternalScroll* CInternalScrollers::bar_at(POINT point) const {
    for (CInternalScroll* bar : {m_vertical.get(), m_horizontal.get()}) {
        if (bar == nullptr)
            continue;
        const RECT r = bar->BarRect();
        if (::PtInRect(&r, point))
            return bar;
    }
    return nullptr;
}

bool CInternalScrollers::OnLButtonDown(unsigned flags, POINT point) {
    CInternalScroll* bar = bar_at(point);
    if (bar == nullptr)
        return false;
    bar->OnLButtonDown(flags, point);
    return true;
}

void CInternalScrollers::OnMouseWheel(unsigned keys, short delta, POINT point) {
    for (CInternalScroll* bar : {m_vertical.get(), m_horizontal.get()})
        if (bar != nullptr)
            bar->OnMouseWheel(keys, delta, point);
}

bool CInternalScrollers::IsOverBar(POINT point) const {
    return bar_at(point) != nullptr;
}

bool CInternalScrollers::OnLButtonDblClk(unsigned flags, POINT point) {
    CInternalScroll* bar = bar_at(point);
    if (bar == nullptr)
        return false;
    bar->OnLButtonDblClk(flags, point);
    return true;
}
