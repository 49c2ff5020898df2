#include "VorelGantt/internal_scroll.h"

#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_kernel.h"
#include "win32/win32_user.h"

#include <algorithm>

IInternalScroll::~IInternalScroll() = default;

void IInternalScroll::SetScrollers(std::unique_ptr<CInternalScrollers> scrollers) {
    m_scrollers = std::move(scrollers);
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

void IInternalScrollFit::SetScrollScripts(std::string horizontal, std::string vertical,
                                          Script_runner runner) {
    m_horizontal = std::move(horizontal);
    m_vertical = std::move(vertical);
    m_runner = std::move(runner);
}

POINT IInternalScrollFit::ScrollPosition(const RECT& v, const RECT& w) noexcept {
    return make_point(std::max<LONG>(0, v.left - w.left), std::max<LONG>(0, v.top - w.top));
}

long IInternalScrollFit::Scroll(long dx, long dy, bool absolute, long reserved) {
    const long result = DoScroll(dx, dy, absolute, reserved);
    if (!m_scripts_enabled || m_horizontal.empty() || m_vertical.empty() || !m_runner)
        return result;
    const POINT at = ScrollPosition(GetVisibleRect(), GetWholeRect());
    m_runner(m_horizontal, at.x);
    m_runner(m_vertical, at.y);
    return result;
}

void IInternalScrollFit::ApplyInitialScroll(long x, long y) {
    try {
        ScrollClamped(std::max(0L, x), std::max(0L, y), true, 0);
    } catch (...) {
        // The content keeps the position it reached.
    }
}

// ---- one bar

CInternalScroll::CInternalScroll(IInternalScroll& owner, long orientation, long thickness, long placement)
    : m_owner(owner), m_orientation(orientation), m_thickness(thickness), m_placement(placement) {}

void CInternalScroll::read_rects() const {
    const RECT v = m_owner.GetVisibleRect();
    const RECT w = m_owner.GetWholeRect();
    if (!::EqualRect(&v, &m_visible) || !::EqualRect(&w, &m_whole)) {
        m_visible = v;
        m_whole = w;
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

void CInternalScroll::Draw(HDC dc) const {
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

bool CInternalScroll::OnLButtonDown(unsigned, POINT point) {
    if (!CanScroll())
        return false;
    const long part = HitTest(point);
    long percent = 0;
    switch (part) {
    case first_arrow:
        percent = -10;
        break;
    case second_arrow:
        percent = 10;
        break;
    case page_before:
        percent = -100;
        break;
    case page_after:
        percent = 100;
        break;
    case thumb: {
        const RECT t = ThumbRect();
        m_pressed = thumb;
        m_grab = make_point(point.x - t.left, point.y - t.top);
        if (HWND hwnd = m_owner.GetHwnd())
            ::SetCapture(hwnd);
        Invalidate(true);
        return true;
    }
    default:
        return false;
    }
    m_pressed = part;
    m_repeat_amount = static_cast<long>(static_cast<long long>(ViewExtent()) * percent / 100);
    m_repeating = false;
    if (HWND hwnd = m_owner.GetHwnd()) {
        ::SetCapture(hwnd);
        ::SetTimer(hwnd, timer_id, repeat_step, nullptr);
    }
    Invalidate(true);
    m_repeat_t0 = ::GetTickCount();
    ScrollBy(m_repeat_amount);
    return true;
}

bool CInternalScroll::RepeatDue(unsigned long now) const noexcept {
    if (m_pressed == none || m_pressed == thumb)
        return false;
    const unsigned long since = now - m_repeat_t0;
    return m_repeating ? since >= repeat_step : since >= repeat_delay;
}

void CInternalScroll::OnTimer(unsigned long now) {
    if (m_pressed == none || m_pressed == thumb)
        return;
    // A release the window never heard (outside any window of ours, or the capture taken away) ends
    // the repeat as the release itself would.
    const HWND hwnd = m_owner.GetHwnd();
    if (hwnd != nullptr && ((::GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0 || ::GetCapture() != hwnd)) {
        Cancel();
        return;
    }
    if (!RepeatDue(now))
        return;
    m_repeating = true;
    m_repeat_t0 = now;
    ScrollBy(m_repeat_amount);
}

bool CInternalScroll::OnMouseMove(POINT point) {
    if (m_pressed != thumb)
        return m_pressed != none;
    const RECT t = ThumbRect();
    ScrollByTrackPixels(m_orientation == 1 ? point.y - t.top - m_grab.y : point.x - t.left - m_grab.x);
    return true;
}

void CInternalScroll::OnLButtonUp() {
    end_press();
}

void CInternalScroll::Cancel() {
    end_press();
}

void CInternalScroll::end_press() {
    if (m_pressed == none)
        return;
    m_pressed = none;
    m_repeating = false;
    if (HWND hwnd = m_owner.GetHwnd()) {
        ::KillTimer(hwnd, timer_id);
        if (::GetCapture() == hwnd)
            ::ReleaseCapture();
    }
    Invalidate(true);
}

bool CInternalScroll::OnMouseWheel(unsigned keys, short delta, POINT) {
    if (!CanScroll())
        return false;
    const bool shift = (keys & MK_SHIFT) != 0;
    if ((m_orientation == 0) != shift)
        return false;
    const long notches = delta / 120;
    if (notches == 0)
        return true;
    ScrollByTrackPixels(-5 * notches);
    return true;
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

void CInternalScrollers::Draw(HDC dc) const {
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

bool CInternalScrollers::OnMouseWheel(unsigned keys, short delta, POINT point) {
    bool used = false;
    for (CInternalScroll* bar : {m_vertical.get(), m_horizontal.get()})
        if (bar != nullptr && bar->OnMouseWheel(keys, delta, point))
            used = true;
    return used;
}

bool CInternalScrollers::IsOverBar(POINT point) const {
    return bar_at(point) != nullptr;
}

CInternalScroll* CInternalScrollers::Tracking() const noexcept {
    for (CInternalScroll* bar : {m_vertical.get(), m_horizontal.get()})
        if (bar != nullptr && bar->IsTracking())
            return bar;
    return nullptr;
}
