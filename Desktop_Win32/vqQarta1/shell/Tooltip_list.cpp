#include "shell/Tooltip_list.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

Tooltip_list& Tooltip_list::instance() {
    static Tooltip_list list;
    return list;
}

Tooltip_list::~Tooltip_list() {
    hide_all();
    if (m_hHint && IsWindow(m_hHint))
        DestroyWindow(m_hHint);
}

DWORD Tooltip_list::show(int id, DWORD delay_ms, POINT screen_position, std::string text) {
    const DWORD now = m_clock ? m_clock() : GetTickCount();
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->id == id) {
            it->due_tick = now + delay_ms;
            if (!it->window)
                it->window = track_pointer_window(it->screen_position);
            return it->due_tick;
        }
    Record r;
    r.id = id;
    r.text = std::move(text);
    r.screen_position = screen_position;
    r.due_tick = now + delay_ms;
    r.window = track_pointer_window(screen_position);
    m_records.push_back(std::move(r));
    return m_records.back().due_tick;
}

std::size_t Tooltip_list::shown_count() const noexcept {
    std::size_t n = 0;
    for (const Record& r : m_records)
        n += r.shown ? 1 : 0;
    return n;
}

void Tooltip_list::process() {
    if (m_records.empty())
        return;
    const DWORD now = m_clock ? m_clock() : GetTickCount();
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
        // Due when no more than half the tick range lies ahead: right across the counter's wrap.
        if (it->shown || static_cast<std::int32_t>(now - it->due_tick) < 0)
            continue;
        show_record(*it);
        it->shown = true;
    }
}

void Tooltip_list::show_record(const Record& r) {
    const int width = 8 + 7 * static_cast<int>(r.text.size());
    if (m_hHint == nullptr || !IsWindow(m_hHint))
        m_hHint = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP | WS_BORDER, 0, 0,
                                  0, 0, nullptr, nullptr, nullptr, nullptr);
    if (m_hHint == nullptr)
        return;
    SetWindowTextA(m_hHint, r.text.c_str());
    SetWindowPos(m_hHint, HWND_TOPMOST, r.screen_position.x, r.screen_position.y + 20, width, 20,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
    m_nHintId = r.id;
}

void Tooltip_list::hide_hint() {
    if (m_hHint && IsWindow(m_hHint))
        ShowWindow(m_hHint, SW_HIDE);
    m_nHintId = 0;
}

void Tooltip_list::close(int id) {
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it)
        if (it->id == id) {
            if (it->shown && m_nHintId == id)
                hide_hint();
            m_records.erase(std::next(it).base());
            return;
        }
}

HWND Tooltip_list::track_pointer_window(POINT screen_position) const {
    POINT cursor{};
    if (!m_hPointerWindow || !::IsWindow(m_hPointerWindow) || !::GetCursorPos(&cursor))
        return nullptr;
    // Only a tooltip asked for where the pointer is follows it; one shown for a key stays put.
    constexpr int slack = 3;
    if (std::abs(cursor.x - screen_position.x) > slack || std::abs(cursor.y - screen_position.y) > slack)
        return nullptr;
    TRACKMOUSEEVENT leave{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hPointerWindow, 0};
    return ::TrackMouseEvent(&leave) ? m_hPointerWindow : nullptr;
}

void Tooltip_list::pointer_left(HWND window) {
    if (!window)
        return;
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it->window != window) {
            ++it;
            continue;
        }
        if (it->shown && m_nHintId == it->id)
            hide_hint();
        it = m_records.erase(it);
    }
}

void Tooltip_list::hide_all() {
    if (m_records.empty())
        return;
    hide_hint();
    m_records.clear();
    ++m_nHides;
}
