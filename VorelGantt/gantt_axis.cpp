#include "VorelGantt/gantt_axis.h"

#include "vqcore/variant.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <cmath>

namespace vorel_gantt {

variant item_property(const qItem* item, const char* name) {
    const int no = item ? item->get_type()->get_property_no(name) : -1;
    return no < 0 ? variant() : item->get_property(no);
}

bool Task_dates::read(const qItem* item, vq_date& start, vq_date& end) {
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

namespace {
void widen(Time_range& range, vq_date start, vq_date end) {
    if (range.first.IsNull() || start < range.first)
        range.first = start;
    if (range.last.IsNull() || range.last < end)
        range.last = end;
}
} // namespace

Time_range range_of(const Graphics_rows& rows) {
    Time_range range;
    Task_dates dates;
    vq_date start, end;
    for (const Graphics_row& row : rows.rows) {
        const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
        const qCollection* collection = item ? item->get_owner_collection() : nullptr;
        if (!collection)
            continue;
        for (int i = 0; i < collection->GetElementsNo(); ++i)
            if (dates.read(collection->GetAt(i), start, end))
                widen(range, start, end);
        return range;
    }
    for (const Graphics_row& row : rows.rows)
        if (row.item && dates.read(qItem::from_handle(row.item), start, end))
            widen(range, start, end);
    return range;
}

const void* range_source(const Graphics_rows& rows) {
    for (const Graphics_row& row : rows.rows) {
        const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
        if (const qCollection* collection = item ? item->get_owner_collection() : nullptr)
            return collection;
    }
    return nullptr;
}

Time_axis::Time_axis(bool across_, const RECT& container, const Time_range& range) : across(across_) {
    lo = (across ? container.top : container.left) + axis_pad;
    hi = std::max(lo + 1, static_cast<std::int32_t>(across ? container.bottom : container.right) - axis_pad);
    first = range.first.GetData();
    length = std::max<std::int64_t>(range.last.GetData() - first, minutes_per_day);
}

std::int32_t Time_axis::at(vq_date d) const noexcept {
    return lo + static_cast<std::int32_t>((d.GetData() - first) * (hi - lo) / length);
}

std::int32_t Time_axis::days_for(std::int32_t pixels) const noexcept {
    return static_cast<std::int32_t>(std::lround(pixels * minutes_per_pixel() / minutes_per_day));
}

} // namespace vorel_gantt
