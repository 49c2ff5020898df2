#include "knobs_gantt_tools/Gantt_task_arranger.h"

#include "knobs_gantt_tools/Gantt_row_shapes.h"

#include "figura/CEntityDrawObject.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Graphics_container.h"
#include "figura/gantt_codes.h"
#include "vqcore/variant.h"
#include "win32/win32_gdi.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

Gantt_lane_host* lane_host(CGraphItemArea* area) {
    return area ? dynamic_cast<Gantt_lane_host*>(area->GetGraphItem().get_shape_manager()) : nullptr;
}

// The last row coordinate a shape covers, or the largest number when it tells none.
std::int64_t bar_bottom(CShape* shape) {
    auto* entity = dynamic_cast<CEntityDrawObject*>(shape);
    variant v;
    if (!entity || !entity->getProperty(gantt_property::row_bottom, v, nullptr, nullptr))
        return INT32_MAX;
    try {
        return Var2Long(v);
    } catch (...) {
        return INT32_MAX;
    }
}

bool overlaps_another(const CShape* bar, const Gantt_lane_row& row) {
    const RECT r = bar->GetRect();
    const auto hits = [&](const std::vector<CShape*>& shapes) {
        for (const CShape* other : shapes) {
            RECT both;
            const RECT o = other->GetRect();
            if (other != bar && ::IntersectRect(&both, &r, &o))
                return true;
        }
        return false;
    };
    return hits(row.bars) || hits(row.baselines);
}

} // namespace

void Gantt_task_arranger::on_begin_tracking(long, long, CGraphItemArea* area) {
    m_area = area;
}

std::int32_t Gantt_task_arranger::row_lanes(const Gantt_lane_row& row, const Gantt_bar_layout& layout) {
    // Each list's first lane starts where its highest bar, less its gap and thickness, says.
    const auto lowest = [](const std::vector<CShape*>& shapes, const Gantt_bar_triple& t) {
        std::int64_t least = INT32_MAX;
        for (CShape* shape : shapes) {
            shape->OnEvent(gantt_event::measure_span, t.height, 0);
            least = std::min(least, bar_bottom(shape));
        }
        return least - t.top_gap - t.height;
    };
    const std::int64_t base64 =
        std::min(lowest(row.bars, layout.bars), lowest(row.baselines, layout.baselines));
    const auto base =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(base64, INT32_MIN / 2, INT32_MAX / 2));
    std::int32_t end = lay_out_in_lanes(row.bars, base, layout.bars, layout.allow_overlapping, false);
    end = lay_out_in_lanes(row.baselines, end, layout.baselines, layout.allow_overlapping, false);
    return std::max({end - base, layout.bars.sum(), layout.minimum_row});
}

void Gantt_task_arranger::on_end_tracking(CGraphItemArea* area) {
    m_area = area;
    Gantt_lane_host* host = lane_host(area);
    if (!host)
        return;
    m_layout = host->bar_layout();
    std::set<std::uint32_t> arranged; // rows laid out in this pass, once each
    for (CShape* bar : host->selected_bars()) {
        Gantt_lane_row row;
        if (!host->row_of(bar, row) || arranged.count(row.key) != 0 || !overlaps_another(bar, row))
            continue;
        arranged.insert(row.key);
        const std::int32_t needed = row_lanes(row, m_layout);
        if (needed > row.height)
            host->set_row_height(row, needed);
    }
    host->update_area();
}

bool Gantt_task_arranger::get_row_top_bottom(const CShape* shape, long& top, long& bottom) {
    Gantt_lane_host* host = lane_host(m_area);
    std::int32_t t = 0, b = 0;
    if (!host || !shape || !host->row_top_bottom(shape, t, b))
        return false;
    top = t;
    bottom = b;
    return true;
}

bool Gantt_task_arranger::get_task_row_band(const CShape* task, long& start, long& end) {
    CShapeManager* manager = task ? task->GetShapeManager() : nullptr;
    const auto* host = dynamic_cast<const Gantt_lane_host*>(manager);
    const auto* scale = dynamic_cast<const CEntityShapeManager*>(manager);
    std::int32_t t = 0, b = 0;
    if (!host || !scale || !host->row_top_bottom(task, t, b))
        return false;
    start = std::lround(scale->convDP2Himetric(t));
    end = std::lround(scale->convDP2Himetric(b));
    return true;
}

long Gantt_task_arranger::get_data_window_pos_range(CGraphItemArea* area) {
    Gantt_lane_host* host = lane_host(area);
    return host ? host->rows_extent() : 0;
}

long Gantt_task_arranger::get_header_height(CGraphItemArea* area) {
    Gantt_lane_host* host = lane_host(area);
    return host ? host->header_height() : 0;
}

long Gantt_task_arranger::get_band_index_span(CShapeManager* manager) {
    const auto* host = dynamic_cast<const Gantt_lane_host*>(manager);
    return host ? host->visible_band_rows() : 0;
}

long Gantt_task_arranger::get_band_offset(CShapeManager* manager) {
    const auto* host = dynamic_cast<const Gantt_lane_host*>(manager);
    return host ? host->visible_band_offset() : 0;
}
