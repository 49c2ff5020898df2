#include "sheet_view/Sheet_graphics_cells_gantt.h"

#include "sheet_view/Sheet_graphics_cells.h"

#include "figura/CGraphicsManager.h"
#include "figura/Graphics_container.h"
#include "vqcore/variant.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/sensors.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string>

namespace {

constexpr int gantt_pad = 4;       // pixels kept free at both ends of the time axis
constexpr int gantt_hit_slack = 3; // a press this close to a bar takes it
constexpr COLORREF gantt_bar = RGB(70, 120, 200);
constexpr COLORREF gantt_header = RGB(240, 240, 240);
constexpr COLORREF gantt_grid = RGB(225, 225, 225);
constexpr std::int32_t minutes_per_day = 24 * 60;

// The date properties of an item, their numbers looked up once per type.
class Gantt_dates {
public:
    bool read(const qItem* item, vq_date& start, vq_date& end) {
        if (!item || item->is_deleted())
            return false;
        if (item->get_type() != m_type) {
            m_type = item->get_type();
            m_start = m_type->get_property_no("Start");
            m_end = m_type->get_property_no("End");
        }
        if (m_start < 0 || m_end < 0)
            return false;
        start = item->get_property(m_start).GetDate();
        end = item->get_property(m_end).GetDate();
        if (start.IsNull() || end.IsNull())
            return false;
        if (end < start)
            std::swap(start, end);
        return true;
    }

private:
    const qType* m_type = nullptr;
    int m_start = -1, m_end = -1;
};

void widen(Sheet_gantt_manager::Time_range& range, vq_date start, vq_date end) {
    if (range.first.IsNull() || start < range.first)
        range.first = start;
    if (range.last.IsNull() || range.last < end)
        range.last = end;
}

const Graphics_cell_rows* gantt_rows_of(const CGraphItemArea& area) {
    const auto* host = dynamic_cast<const Sheet_graphics_cells*>(area.GetGraphItem().get_host());
    return host ? &host->rows() : nullptr;
}

// Rectangles are built along the time axis (t) and the row axis (r); a transposed sheet turns them.
RECT gantt_rect(bool across, std::int32_t t0, std::int32_t t1, std::int32_t r0, std::int32_t r1) {
    return across ? RECT{r0, t0, r1, t1} : RECT{t0, r0, t1, r1};
}

struct Gantt_axis {
    std::int32_t lo = 0, hi = 0; // device span of the time axis
    std::int64_t first = 0, length = 1;
    std::int32_t at(vq_date d) const {
        return lo + static_cast<std::int32_t>((d.GetData() - first) * (hi - lo) / length);
    }
};

Gantt_axis gantt_axis(bool across, const RECT& container, const Sheet_gantt_manager::Time_range& range) {
    Gantt_axis a;
    a.lo = (across ? container.top : container.left) + gantt_pad;
    a.hi = std::max(a.lo + 1,
                    static_cast<std::int32_t>(across ? container.bottom : container.right) - gantt_pad);
    a.first = range.first.GetData();
    a.length = std::max<std::int64_t>(range.last.GetData() - a.first, minutes_per_day);
    return a;
}

void gantt_fill(HDC dc, const RECT& r, COLORREF colour) {
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc, &r, brush);
    ::DeleteObject(brush);
}

// Months, or years when months would crowd: the marks along the time axis. The first stands at the
// range's start, which may fall inside its month.
struct Gantt_mark {
    vq_date date;
    bool year_only;
    bool first;
    std::int32_t room; // pixels to the next mark
};

template <class Visit>
void for_each_gantt_mark(const Gantt_axis& axis, const Sheet_gantt_manager::Time_range& range, Visit visit) {
    const double month_px = (axis.hi - axis.lo) * 30.0 * minutes_per_day / static_cast<double>(axis.length);
    const bool years = month_px < 8.0;
    if (years && month_px * 12 < 8.0)
        return; // too dense even for years
    const int step = years ? 12 : 1;
    vq_date d(range.first.GetYear(), years ? 1 : range.first.GetMonth() + 1, 1);
    for (int n = 0; n < 2000 && !(range.last < d); ++n) {
        vq_date next = d;
        if (!next.AddMonths(step))
            break;
        const vq_date shown = d < range.first ? range.first : d;
        visit(Gantt_mark{shown, years, n == 0, axis.at(next) - axis.at(shown)});
        d = next;
    }
}

bool gantt_label_fits(HDC dc, const std::string& label, std::int32_t room) {
    SIZE size{0, 0};
    ::GetTextExtentPoint32(dc, label.c_str(), static_cast<int>(label.size()), &size);
    return size.cx + 6 <= room;
}

} // namespace

void register_sheet_gantt_manager() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (!IsDOManagerCreatorRegistered(sheet_gantt_manager_name))
            RegisterDOManagerCreator(
                [](CGraphicsManager* g) -> CShapeManager* { return new Sheet_gantt_manager(g); },
                sheet_gantt_manager_name);
    });
}

Sheet_gantt_manager::Time_range Sheet_gantt_manager::range_of(const Graphics_cell_rows& rows) {
    Time_range range;
    Gantt_dates dates;
    vq_date start, end;
    for (const Graphics_cell_row& row : rows.rows) {
        const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
        const qCollection* collection = item ? item->get_owner_collection() : nullptr;
        if (!collection)
            continue;
        // Every row of the column paints with the same range: walk the collection once per change
        // of the data, not at every paint of a large sheet.
        thread_local struct {
            kernel::handle_t collection = 0;
            std::uint64_t stamp = 0;
            Time_range range;
        } last;
        const kernel::handle_t handle = const_cast<qCollection*>(collection)->get_handle();
        const std::uint64_t stamp = kernel::current_change_stamp();
        if (last.collection == handle && last.stamp == stamp)
            return last.range;
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (dates.read(collection->GetAt(i), start, end))
                widen(range, start, end);
        last = {handle, stamp, range};
        return range;
    }
    for (const Graphics_cell_row& row : rows.rows)
        if (row.item && dates.read(qItem::from_handle(row.item), start, end))
            widen(range, start, end);
    return range;
}

RECT Sheet_gantt_manager::bar_rect(const Graphics_cell_rows& rows, std::size_t index, const Time_range& range,
                                   const RECT& container) {
    vq_date start, end;
    Gantt_dates dates;
    if (index >= rows.rows.size() || range.empty() || !rows.rows[index].item ||
        !dates.read(qItem::from_handle(rows.rows[index].item), start, end))
        return RECT{0, 0, 0, 0};
    const Graphics_cell_row& row = rows.rows[index];
    const Gantt_axis axis = gantt_axis(rows.across, container, range);
    const std::int32_t inset = std::max(1, (row.end - row.start) / 4);
    std::int32_t t0 = axis.at(start), t1 = std::max(axis.at(end), t0 + 2);
    if (start == end) { // a milestone: a square centred on its date
        const std::int32_t half = std::max(2, (row.end - row.start) / 2 - inset);
        t0 = axis.at(start) - half;
        t1 = axis.at(start) + half;
    }
    return gantt_rect(rows.across, t0, t1, row.start + inset,
                      std::max(row.end - inset, row.start + inset + 2));
}

void Sheet_gantt_manager::OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT& clip) {
    const Graphics_cell_rows* rows = gantt_rows_of(area);
    if (!rows)
        return;
    const RECT& c = area.GetGraphItem().get_rect();
    const bool across = rows->across;
    const Time_range range = range_of(*rows);
    const std::int32_t c_lo = across ? c.left : c.top, c_hi = across ? c.right : c.bottom;
    const std::int32_t t_lo = across ? c.top : c.left, t_hi = across ? c.bottom : c.right;
    // The header band of the column carries the time scale; the rows below it the bars.
    RECT header =
        gantt_rect(across, t_lo, t_hi, std::max(c_lo, rows->header_start), std::min(c_hi, rows->header_end));
    RECT body = gantt_rect(across, t_lo, t_hi, std::max(c_lo, rows->header_end), c_hi);
    ::IntersectRect(&header, &header, &clip);
    ::IntersectRect(&body, &body, &clip);
    if (!::IsRectEmpty(&header))
        gantt_fill(dc, header, gantt_header);
    if (range.empty())
        return;
    const Gantt_axis axis = gantt_axis(across, c, range);

    const int saved = ::SaveDC(dc);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(60, 60, 60));
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    HPEN grid = ::CreatePen(PS_SOLID, 1, gantt_grid);
    HPEN tick = ::CreatePen(PS_SOLID, 1, RGB(150, 150, 150));
    for_each_gantt_mark(axis, range, [&](const Gantt_mark& m) {
        const std::int32_t t = axis.at(m.date);
        const RECT in_body =
            gantt_rect(across, t, t + 1, across ? body.left : body.top, across ? body.right : body.bottom);
        if (!::IsRectEmpty(&in_body)) {
            ::SelectObject(dc, grid);
            ::MoveToEx(dc, in_body.left, in_body.top, nullptr);
            ::LineTo(dc, across ? in_body.right : in_body.left, across ? in_body.top : in_body.bottom);
        }
        if (::IsRectEmpty(&header))
            return;
        const int s = ::SaveDC(dc);
        ::IntersectClipRect(dc, header.left, header.top, header.right, header.bottom);
        ::SelectObject(dc, tick);
        const RECT h = gantt_rect(across, t, t + 1, across ? header.left : header.top,
                                  across ? header.right : header.bottom);
        ::MoveToEx(dc, h.left, h.top, nullptr);
        ::LineTo(dc, across ? h.right : h.left, across ? h.top : h.bottom);
        // Months carry their year on the first mark and in January, when there is room for it; a name
        // that does not fit before the next mark is left out.
        const std::string year = std::to_string(m.date.GetYear());
        std::string label = year;
        if (!m.year_only) {
            label = std::string(vq_date::GetAbbrevMonthName(m.date.GetMonth()).view());
            if ((m.first || m.date.GetMonth() == 0) && gantt_label_fits(dc, label + " " + year, m.room))
                label += " " + year;
        }
        if (gantt_label_fits(dc, label, m.room))
            ::TextOut(dc, h.left + 3, h.top + 2, label.c_str(), static_cast<int>(label.size()));
        ::RestoreDC(dc, s);
    });
    ::RestoreDC(dc, saved);
    ::DeleteObject(grid);
    ::DeleteObject(tick);

    if (::IsRectEmpty(&body))
        return;
    const int s = ::SaveDC(dc);
    ::IntersectClipRect(dc, body.left, body.top, body.right, body.bottom);
    HBRUSH frame = ::CreateSolidBrush(RGB(30, 50, 90));
    HBRUSH selected = ::CreateSolidBrush(RGB(0, 0, 0));
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        const Graphics_cell_row& row = rows->rows[i];
        if (row.end <= (across ? body.left : body.top) || row.start >= (across ? body.right : body.bottom))
            continue;
        RECT bar = bar_rect(*rows, i, range, c);
        if (::IsRectEmpty(&bar))
            continue;
        gantt_fill(dc, bar, gantt_bar);
        ::FrameRect(dc, &bar, frame);
        if (row.item == m_selected) {
            ::InflateRect(&bar, 1, 1);
            ::FrameRect(dc, &bar, selected);
            ::InflateRect(&bar, -1, -1);
            ::FrameRect(dc, &bar, selected);
        }
    }
    ::DeleteObject(frame);
    ::DeleteObject(selected);
    ::RestoreDC(dc, s);
}

std::ptrdiff_t Sheet_gantt_manager::bar_at(const CGraphItemArea& area, POINT point) const {
    const Graphics_cell_rows* rows = gantt_rows_of(area);
    if (!rows)
        return -1;
    const std::int32_t r = rows->across ? point.x : point.y;
    if (r >= rows->header_start && r < rows->header_end)
        return -1;
    const RECT& c = area.GetGraphItem().get_rect();
    const Time_range range = range_of(*rows);
    for (std::size_t i = 0; i < rows->rows.size(); ++i) {
        if (r < rows->rows[i].start || r >= rows->rows[i].end)
            continue;
        RECT bar = bar_rect(*rows, i, range, c);
        if (::IsRectEmpty(&bar))
            return -1;
        ::InflateRect(&bar, gantt_hit_slack, gantt_hit_slack);
        return ::PtInRect(&bar, point) ? static_cast<std::ptrdiff_t>(i) : -1;
    }
    return -1;
}

void Sheet_gantt_manager::select(CGraphItemArea& area, kernel::handle_t item) {
    if (item == m_selected)
        return;
    m_selected = item;
    Graphics_container& c = area.GetGraphItem();
    c.invalidate(c.get_rect());
}

long Sheet_gantt_manager::OnAreaMouse(CGraphItemArea& area, UINT message, UINT, POINT point) {
    if (message != WM_LBUTTONDOWN && message != WM_RBUTTONDOWN)
        return 0;
    const std::ptrdiff_t row = bar_at(area, point);
    const Graphics_cell_rows* rows = gantt_rows_of(area);
    select(area, row >= 0 && rows ? rows->rows[static_cast<std::size_t>(row)].item : 0);
    return 1;
}

long Sheet_gantt_manager::OnAreaKeyDown(CGraphItemArea& area, UINT key, UINT, UINT) {
    if (key == VK_ESCAPE) {
        if (!m_selected)
            return 0;
        select(area, 0);
        return 1;
    }
    if (key != VK_UP && key != VK_DOWN)
        return 0;
    const Graphics_cell_rows* rows = gantt_rows_of(area);
    if (!rows || rows->rows.empty())
        return 0;
    const Time_range range = range_of(*rows);
    const RECT& c = area.GetGraphItem().get_rect();
    const auto n = static_cast<std::ptrdiff_t>(rows->rows.size());
    std::ptrdiff_t at = -1;
    for (std::ptrdiff_t i = 0; i < n && m_selected; ++i)
        if (rows->rows[static_cast<std::size_t>(i)].item == m_selected)
            at = i;
    const std::ptrdiff_t step = key == VK_DOWN ? 1 : -1;
    for (std::ptrdiff_t i = at < 0 ? (step > 0 ? 0 : n - 1) : at + step; i >= 0 && i < n; i += step) {
        const RECT bar = bar_rect(*rows, static_cast<std::size_t>(i), range, c);
        if (!::IsRectEmpty(&bar)) {
            select(area, rows->rows[static_cast<std::size_t>(i)].item);
            return 1;
        }
    }
    return at >= 0 ? 1 : 0; // at the last bar the key stays with the drawing
}
