#include "forms/vcSplitter.h"

#include "figura/Common_wnd.h"
#include "figura/gdi_objects.h"
#include "mfc/afx_gdi.h"
#include "win32/win32_user.h"

#include <vector>

namespace {

constexpr unsigned long bar_style = 0x501; // visible, border, gradient flag without fill

void set_up_bar(vcFrame& bar) {
    bar.set_left_color(0xFEFEFE);
    bar.set_top_color(0xFEFEFE);
    bar.set_right_color(0xA0A0A0);
    bar.set_bottom_color(0xA0A0A0);
}

} // namespace

vcSplitter::vcSplitter(vcSplitter_host* host)
    : Virtual_control(kind_splitter), Mouse_manipulator(manipulator_mode),
      m_bar(1, RECT{0, 0, 0, 0}, bar_style), m_pHost(host) {
    set_up_bar(m_bar);
}

vcSplitter::vcSplitter(vcSplitter_host* host, LONG id, const RECT& bounds, unsigned long style)
    : Virtual_control(kind_splitter, id, bounds, style), Mouse_manipulator(manipulator_mode),
      m_bar(1, bounds, bar_style), m_pHost(host) {
    set_up_bar(m_bar);
}

void vcSplitter::paint(CDC* dc) {
    if (is_visible())
        m_bar.paint(dc);
}

void vcSplitter::set_rect(const RECT& r) {
    m_bounds = r;
    m_bar.set_rect(r);
}

bool vcSplitter::on_mouse_move(const POINT& pt) {
    if (!hit_test(pt))
        return false;
    HCURSOR cursor = g_GDIObjects.GetCursor(is_horizontal() ? 1 : 0);
    if (cursor == nullptr)
        cursor = ::LoadCursorA(nullptr, is_horizontal() ? IDC_SIZENS : IDC_SIZEWE);
    ::SetCursor(cursor);
    return true;
}

bool vcSplitter::on_left_button_down(unsigned, const POINT& pt) {
    if (!hit_test(pt))
        return false;
    HWND window = m_pHost != nullptr ? m_pHost->splitter_host_window() : nullptr;
    if (window == nullptr)
        return true;
    // The record is zero but for the press point and the bar's bounds at the press.
    Mouse_manipulator_data data;
    data.press = pt;
    data.cell = m_bounds;
    set_message_hwnd(window);
    enter_drag_state(data);
    return true;
}

bool vcSplitter::on_drag(Mouse_manipulator_data& data) {
    HWND window = m_pHost != nullptr ? m_pHost->splitter_host_window() : nullptr;
    POINT at = get_current_mouse_position();
    if (window != nullptr)
        ::ScreenToClient(window, &at);
    drag_step(data.press, data.cell, at);
    return false;
}

void vcSplitter::drag_step(const POINT& press, const RECT& start, const POINT& pt) {
    RECT next = start;
    if (start.right - start.left > start.bottom - start.top) {
        LONG y = pt.y;
        if (m_nMinimum != -1 && y <= m_nMinimum)
            y = m_nMinimum;
        if (m_nBottomMargin != -1 && m_pHost != nullptr) {
            RECT wr{};
            ::GetWindowRect(m_pHost->splitter_host_window(), &wr);
            const LONG limit = (wr.bottom - wr.top) - m_nBottomMargin;
            if (y >= limit)
                y = limit;
        }
        next.top += y - press.y;
        next.bottom += y - press.y;
    } else {
        next.left += pt.x - press.x;
        next.right += pt.x - press.x;
    }
    const RECT before = m_bounds;
    set_rect(next);
    rearrange(before);
    if (m_pHost == nullptr)
        return;
    m_pHost->splitter_layout_changed();
    // The host is painted afresh, erased, before the next move; while a script runs on the thread the
    // library's window takes the damage as its pending update and carries that out at once.
    if (Common_wnd* wnd = m_pHost->splitter_host_wnd(); wnd != nullptr && wnd->GetSafeHwnd() != nullptr) {
        RECT client{};
        ::GetClientRect(wnd->GetSafeHwnd(), &client);
        wnd->InvalidateRect(&client, TRUE);
        wnd->UpdateWindow();
    } else if (HWND host = m_pHost->splitter_host_window()) {
        ::InvalidateRect(host, nullptr, TRUE);
        ::UpdateWindow(host);
    }
}

RECT vcSplitter::place(const RECT& r, const RECT& reference, const RECT& bar, bool vertical, bool keep_size) {
    RECT out = r;
    if (vertical) {
        const LONG w = r.right - r.left;
        if (r.left >= reference.left) {
            out.left = bar.right + gap;
            if (keep_size)
                out.right = out.left + w;
        } else {
            out.right = bar.left - gap;
            if (keep_size)
                out.left = out.right - w;
        }
    } else {
        const LONG h = r.bottom - r.top;
        if (r.top >= reference.top) {
            out.top = bar.bottom + gap;
            if (keep_size)
                out.bottom = out.top + h;
        } else {
            out.bottom = bar.top - gap;
            if (keep_size)
                out.top = out.bottom - h;
        }
    }
    return out;
}

void vcSplitter::relayout() {
    rearrange(m_bounds);
}

void vcSplitter::rearrange(const RECT& reference) {
    if (m_pHost == nullptr)
        return;
    const bool vertical = !is_horizontal();
    for (int i = 0; i < m_pHost->virtual_control_count(); ++i) {
        Virtual_control* c = m_pHost->virtual_control_at(i);
        if (c == nullptr || c == this || !c->is_visible() || !(c->get_style() & style_follows_splitter))
            continue;
        c->set_rect(
            place(*c->get_rect(), reference, m_bounds, vertical, (c->get_style() & style_keeps_size) != 0));
    }
    HWND host = m_pHost->splitter_host_window();
    if (host == nullptr)
        return;
    std::vector<std::pair<HWND, RECT>> moves;
    for (HWND child = ::GetWindow(host, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
        moves.emplace_back(child, place(r, reference, m_bounds, vertical, false));
    }
    HDWP batch = ::BeginDeferWindowPos(3);
    for (const auto& [child, r] : moves)
        batch = ::DeferWindowPos(batch, child, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                                 SWP_NOZORDER);
    ::EndDeferWindowPos(batch);
}
