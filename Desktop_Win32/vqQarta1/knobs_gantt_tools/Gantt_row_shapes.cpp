#include "knobs_gantt_tools/Gantt_row_shapes.h"

#include "figura/CEntityDrawObject.h"
#include "figura/gantt_codes.h"
#include "vqcore/variant.h"

#include <algorithm>
#include <cstdint>

namespace {

std::int32_t int_property(CShape* shape, long id) {
    auto* entity = dynamic_cast<CEntityDrawObject*>(shape);
    variant v;
    if (!entity || !entity->getProperty(id, v, nullptr, nullptr))
        return 0;
    try {
        return static_cast<std::int32_t>(Var2Long(v));
    } catch (...) {
        return 0; // not a number: the shape has no such key
    }
}

} // namespace

std::int32_t lay_out_in_lanes(const std::vector<CShape*>& shapes, std::int32_t y,
                              const Gantt_bar_triple& triple, bool allow_overlapping, bool owner_order) {
    if (shapes.empty())
        return y;
    if (allow_overlapping) {
        for (CShape* shape : shapes)
            shape->OnEvent(gantt_event::set_row_extent, y + triple.top_gap, triple.height);
        return y + triple.sum();
    }
    struct Keyed {
        CShape* shape;
        std::int32_t start, finish, owner;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(shapes.size());
    for (CShape* shape : shapes) {
        shape->OnEvent(gantt_event::measure_span, triple.height, 0);
        keyed.push_back(Keyed{shape, int_property(shape, gantt_property::start_key),
                              int_property(shape, gantt_property::end_key),
                              owner_order ? int_property(shape, gantt_property::owner_key) : 0});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.start != b.start)
            return a.start < b.start;
        if (a.finish != b.finish)
            return a.finish > b.finish;
        return a.owner < b.owner;
    });
    std::vector<std::int32_t> ends;
    for (const Keyed& k : keyed) {
        std::size_t lane = 0;
        while (lane < ends.size() && static_cast<std::int64_t>(ends[lane]) - 1 > k.start)
            ++lane;
        if (lane == ends.size())
            ends.push_back(k.finish);
        else
            ends[lane] = k.finish;
        k.shape->OnEvent(gantt_event::set_row_extent,
                         y + triple.top_gap + static_cast<std::int32_t>(lane) * triple.sum(), triple.height);
    }
    return y + static_cast<std::int32_t>(ends.size()) * triple.sum();
}

bool put_in_row_lists(Gantt_row_lists& lists, CShape* shape, int placing_kind) {
    std::vector<CShape*>* list = nullptr;
    switch (placing_kind) {
    case -1:
        list = &lists.groups;
        break;
    case 0:
    case 1:
    case 6:
        list = &lists.bars;
        break;
    case 2:
        list = &lists.baselines;
        break;
    case 4:
        list = &lists.markers;
        break;
    default:
        return false;
    }
    if (!shape)
        return false;
    list->push_back(shape);
    return true;
}

void Gantt_level_stack::push(std::uint16_t level, CShape* shape) {
    while (!m_entries.empty() && m_entries.back().level >= level)
        m_entries.pop_back();
    m_entries.push_back(Entry{level, shape});
}

void Gantt_level_stack::set_top_shape(CShape* shape) noexcept {
    if (!m_entries.empty())
        m_entries.back().shape = shape;
}

CShape* Gantt_level_stack::parent_shape() const noexcept {
    return m_entries.size() < 2 ? nullptr : m_entries[m_entries.size() - 2].shape;
}

std::int32_t Gantt_row_shapes::lay_out_lanes(std::vector<CShape*>& shapes, std::int32_t y,
                                             const Gantt_bar_triple& triple, bool allow_overlapping) {
    return lay_out_in_lanes(shapes, y, triple, allow_overlapping, true);
}

std::int32_t Gantt_row_shapes::lay_out_row(Gantt_row_lists& lists, std::int32_t y,
                                           const Gantt_bar_layout& layout, bool group_bar) {
    const bool overlap = layout.allow_overlapping;
    std::int32_t end = lay_out_lanes(lists.groups, y, layout.groups, overlap);
    end = lay_out_lanes(lists.bars, end, layout.bars, overlap);
    end = lay_out_lanes(lists.baselines, end, layout.baselines, overlap);
    std::int32_t minimum = group_bar ? layout.groups.sum() : layout.bars.sum();
    if (minimum <= layout.minimum_row)
        minimum = layout.minimum_row;
    const std::int32_t height = std::max(end - y, minimum);
    for (CShape* marker : lists.markers)
        marker->OnEvent(gantt_event::set_row_extent, y + height / 2, 0);
    return height;
}
