#include "sheet_grids/Spreadsheet_win_interface.h"

#include "win32/win32_user.h"

#include <algorithm>
#include <climits>

namespace {

constexpr RECT empty_rect{INT_MAX, INT_MAX, -1, -1};

bool is_empty(const RECT& r) {
    return r.left > r.right || r.top > r.bottom;
}

void unite(RECT& p, const RECT& rect) {
    p = is_empty(p) ? rect
                    : RECT{std::min(p.left, rect.left), std::min(p.top, rect.top), std::max(p.right, rect.right),
                           std::max(p.bottom, rect.bottom)};
}

} // namespace

Spreadsheet_win_interface& Spreadsheet_win_interface::instance() {
    static Spreadsheet_win_interface registry;
    return registry;
}

void Spreadsheet_win_interface::install() {
    if (spreadsheet_interface == nullptr)
        spreadsheet_interface = &instance();
}

void Spreadsheet_win_interface::register_window(HWND window, const void* sheet, Cells_to_pixels mapper) {
    std::lock_guard lock(m_lock);
    for (Entry& e : m_entries)
        if (e.window == window) {
            e.sheet = sheet;
            e.mapper = std::move(mapper);
            return;
        }
    m_entries.push_back({window, sheet, empty_rect, std::move(mapper)});
}

void Spreadsheet_win_interface::cells_changed(const iSpreadsheet& sheet, int column1, int row1, int column2,
                                              int row2) {
    // The mappers read their windows' layout, which may register again: they run outside the lock.
    std::vector<std::pair<HWND, Cells_to_pixels>> mappers;
    {
        std::lock_guard lock(m_lock);
        for (const Entry& e : m_entries)
            if (e.sheet == &sheet && e.mapper)
                mappers.emplace_back(e.window, e.mapper);
    }
    for (const auto& [window, mapper] : mappers) {
        const RECT r = mapper(column1, row1, column2, row2);
        if (is_empty(r))
            continue;
        std::lock_guard lock(m_lock);
        for (Entry& e : m_entries)
            if (e.window == window)
                unite(e.pending, r);
    }
}

void Spreadsheet_win_interface::unregister_window(HWND window) {
    std::lock_guard lock(m_lock);
    std::erase_if(m_entries, [window](const Entry& e) { return e.window == window; });
}

bool Spreadsheet_win_interface::is_registered(HWND window) const {
    std::lock_guard lock(m_lock);
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [window](const Entry& e) { return e.window == window; });
}

void Spreadsheet_win_interface::add_invalid_rect(const void* sheet, const RECT& rect) {
    if (is_empty(rect))
        return;
    std::lock_guard lock(m_lock);
    for (Entry& e : m_entries)
        if (e.sheet == sheet)
            unite(e.pending, rect);
}

RECT Spreadsheet_win_interface::pending_rect(HWND window) const {
    std::lock_guard lock(m_lock);
    for (const Entry& e : m_entries)
        if (e.window == window)
            return e.pending;
    return empty_rect;
}

// The windows are painted outside the lock: a paint may register or add rectangles again.
template <class Paint> void Spreadsheet_win_interface::flush(Paint paint) {
    std::vector<std::pair<HWND, RECT>> due;
    {
        std::lock_guard lock(m_lock);
        for (Entry& e : m_entries)
            if (!is_empty(e.pending)) {
                due.emplace_back(e.window, e.pending);
                e.pending = empty_rect;
            }
    }
    for (const auto& [window, rect] : due)
        if (::IsWindow(window))
            paint(window, rect);
}

void Spreadsheet_win_interface::flush_window(HWND window) {
    RECT due = empty_rect;
    {
        std::lock_guard lock(m_lock);
        for (Entry& e : m_entries)
            if (e.window == window)
                std::swap(due, e.pending);
    }
    if (!is_empty(due) && ::IsWindow(window))
        ::InvalidateRect(window, &due, FALSE);
}

void Spreadsheet_win_interface::flush_invalid_rects() {
    flush([](HWND window, const RECT& rect) { ::InvalidateRect(window, &rect, FALSE); });
}

void Spreadsheet_win_interface::FlushPendingInvalidations() {
    flush([](HWND window, const RECT& rect) {
        ::RedrawWindow(window, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    });
}
