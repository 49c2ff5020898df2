#include "VorelGantt/gantt_axis.h"

#include "figura/activity_span.h"
#include "vqcore/variant.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

namespace vorel_gantt {

variant item_property(const qItem* item, const char* name) {
    const int no = item ? item->get_type()->get_property_no(name) : -1;
    return no < 0 ? variant() : item->get_property(no);
}

bool Task_dates::read(const qItem* item, vq_date& start, vq_date& end) {
    if (!item || item->is_deleted())
        return false;
    start = m_start.read(item).GetDate();
    const vq_date last_day = m_end.read(item).GetDate();
    if (start.IsNull() || last_day.IsNull())
        return false;
    end = activity_span::finish_of(start, last_day);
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

Time_axis Time_axis::scaled(bool across, const RECT& container, const Time_range& range, long day_pixels,
                            long scroll) {
    Time_axis axis(across, container, range);
    const std::int64_t days = (axis.length + minutes_per_day - 1) / minutes_per_day;
    axis.length = days * minutes_per_day;
    axis.lo = static_cast<std::int32_t>((across ? container.top : container.left) + axis_pad - scroll);
    axis.hi = static_cast<std::int32_t>(std::min<std::int64_t>(
        INT32_MAX / 2, axis.lo + days * std::clamp(day_pixels, min_day_pixels, max_day_pixels)));
    return axis;
}

std::int32_t Time_axis::at(vq_date d) const noexcept {
    return lo + static_cast<std::int32_t>((d.GetData() - first) * (hi - lo) / length);
}

std::int32_t Time_axis::days_for(std::int32_t pixels) const noexcept {
    return static_cast<std::int32_t>(std::lround(pixels * minutes_per_pixel() / minutes_per_day));
}

double to_hundredths(double v) noexcept {
    return std::round(v * 100.0) / 100.0;
}

void Time_axis::set_locations(const Location_range& range, bool reversed) noexcept {
    by_location = true;
    loc_reversed = reversed;
    loc_first = range.valid ? range.first : 0.0;
    loc_length = range.valid ? std::max(range.last - range.first, 1.0) : 1.0;
}

std::int32_t Time_axis::at_location(double chainage) const noexcept {
    double share = (chainage - loc_first) / loc_length;
    if (loc_reversed)
        share = 1.0 - share;
    const double v = lo + share * (hi - lo);
    return static_cast<std::int32_t>(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
}

double Time_axis::location_at(std::int32_t device) const noexcept {
    return to_hundredths(location_exact(device));
}

double Time_axis::location_exact(std::int32_t device) const noexcept {
    double share = static_cast<double>(device - lo) / (hi - lo);
    if (loc_reversed)
        share = 1.0 - share;
    return loc_first + share * loc_length;
}

double Time_axis::location_for(std::int32_t pixels) const noexcept {
    const double v = static_cast<double>(pixels) * loc_length / (hi - lo);
    return to_hundredths(loc_reversed ? -v : v);
}

void Location_range::widen(double a, double b) noexcept {
    if (a > b)
        std::swap(a, b);
    if (!valid) {
        first = a;
        last = b;
        valid = true;
        return;
    }
    first = std::min(first, a);
    last = std::max(last, b);
}

bool location_chainage(const qItem* activity, const char* end, double& chainage) {
    if (!activity || activity->is_deleted())
        return false;
    const variant place = item_property(activity, end);
    if (place.GetType() != variant::vt_item)
        return false;
    const qItem* location = place.GetItem();
    if (!location || location->is_deleted())
        return false;
    const variant v = item_property(location, "Chainage");
    if (v.IsEmpty() || v.GetType() == variant::vt_string)
        return false;
    try {
        chainage = Var2Double(v);
    } catch (...) {
        return false;
    }
    return std::isfinite(chainage);
}

namespace {
// The project of the rows: the owner of the first row's collection.
const qCollection* rows_collection(const Graphics_rows& rows) {
    for (const Graphics_row& row : rows.rows) {
        const qItem* item = row.item ? qItem::from_handle(row.item) : nullptr;
        if (const qCollection* collection = item ? item->get_owner_collection() : nullptr)
            return collection;
    }
    return nullptr;
}

const qCollection* project_locations(const qCollection* activities) {
    qItem* project = activities ? activities->get_owner() : nullptr;
    return project && !project->is_deleted() ? project->get_collection("Locations") : nullptr;
}
} // namespace

std::vector<Location_place> location_places(const Graphics_rows& rows) {
    std::vector<Location_place> places;
    const qCollection* locations = project_locations(rows_collection(rows));
    for (int i = 0; locations && i < locations->GetElementsNo(); ++i) {
        const qItem* l = locations->GetAt(i);
        if (!l || l->is_deleted())
            continue;
        const variant c = item_property(l, "Chainage");
        if (c.IsEmpty() || c.GetType() == variant::vt_string)
            continue;
        Location_place place;
        try {
            place.chainage = Var2Double(c);
        } catch (...) {
            continue;
        }
        const variant name = item_property(l, "Name");
        if (name.GetType() == variant::vt_string)
            place.name = name.GetString().str();
        places.push_back(std::move(place));
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const Location_place& a, const Location_place& b) { return a.chainage < b.chainage; });
    return places;
}

Location_range location_range_of(const Graphics_rows& rows) {
    Location_range range;
    for (const Location_place& p : location_places(rows))
        range.widen(p.chainage, p.chainage);
    const qCollection* collection = rows_collection(rows);
    const auto add = [&](const qItem* a) {
        double s = 0.0, e = 0.0;
        const bool has_s = location_chainage(a, "StartLocation", s);
        const bool has_e = location_chainage(a, "EndLocation", e);
        if (has_s || has_e)
            range.widen(has_s ? s : e, has_e ? e : s);
    };
    for (int i = 0; collection && i < collection->GetElementsNo(); ++i)
        add(collection->GetAt(i));
    if (!collection)
        for (const Graphics_row& row : rows.rows)
            add(row.item ? qItem::from_handle(row.item) : nullptr);
    return range;
}

std::string chainage_text(double chainage) {
    const bool negative = chainage < 0;
    const long long hundredths = std::llround(std::fabs(chainage) * 100.0);
    const long long km = hundredths / 100000, metres = (hundredths / 100) % 1000, rest = hundredths % 100;
    char text[64];
    if (rest)
        std::snprintf(text, sizeof text, "%s%lld+%03lld.%02lld", negative ? "-" : "", km, metres, rest);
    else
        std::snprintf(text, sizeof text, "%s%lld+%03lld", negative ? "-" : "", km, metres);
    return text;
}

} // namespace vorel_gantt
