#include "shell/Tooltip_list.h"

Tooltip_list& Tooltip_list::instance() {
    static Tooltip_list list;
    return list;
}

Tooltip_list::~Tooltip_list() {
    hide_all();
}

void Tooltip_list::add(std::string text, POINT screen_position, DWORD delay_ms) {
    Record r;
    r.text = std::move(text);
    r.screen_position = screen_position;
    r.due_tick = GetTickCount() + delay_ms;
    m_records.push_back(std::move(r));
}

std::size_t Tooltip_list::shown_count() const noexcept {
    std::size_t n = 0;
    for (const Record& r : m_records)
        n += r.shown ? 1 : 0;
    return n;
}

void Tooltip_list::show_due() {
    const DWORD now = GetTickCount();
    for (Record& r : m_records) {
        if (r.shown || static_cast<int>(now - r.due_tick) < 0)
            continue;
        const int width = 8 + 7 * static_cast<int>(r.text.size());
        r.hint = CreateWindowExA(WS_EX_TOPMOST, "STATIC", r.text.c_str(), WS_POPUP | WS_BORDER | WS_VISIBLE,
                                 r.screen_position.x, r.screen_position.y + 20, width, 20, nullptr, nullptr,
                                 nullptr, nullptr);
        r.shown = true;
    }
}

void Tooltip_list::hide_all() {
    if (m_records.empty())
        return;
    for (Record& r : m_records)
        if (r.hint && IsWindow(r.hint))
            DestroyWindow(r.hint);
    m_records.clear();
    ++m_nHides;
}
