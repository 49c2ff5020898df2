#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "figura/CShape.h"
#include "figura/gantt_codes.h"
#include "vqkernel/qItem.h"

#include <algorithm>

namespace {

bool shows_item(const CShape& shape, std::uint32_t item) noexcept {
    qItem* shown = shape.GetDocumentItem();
    return !shown || shown->get_handle() == item;
}

} // namespace

Gantt_graphics_records::Gantt_graphics_records(std::size_t retired_limit) : m_retired_limit(retired_limit) {}

Gantt_graphics_records::~Gantt_graphics_records() {
    // Retired bars are ours; they no longer know a manager (see retire).
    m_records.clear();
}

void Gantt_graphics_records::keep_retired(Gantt_graphics_info& record, std::unique_ptr<CShape> bar) {
    take_retired(record);
    if (!bar || m_retired_limit == 0)
        return;
    record.retired = std::move(bar);
    record.retired_at = m_retired.insert(m_retired.end(), record.item);
    // Every item listed has its bar here: the oldest one is deleted.
    while (m_retired.size() > m_retired_limit)
        take_retired(m_records.at(m_retired.front()));
}

std::unique_ptr<CShape> Gantt_graphics_records::take_retired(Gantt_graphics_info& record) noexcept {
    if (!record.retired)
        return nullptr;
    m_retired.erase(record.retired_at);
    record.retired_at = {};
    return std::move(record.retired);
}

Gantt_graphics_info& Gantt_graphics_records::ensure(std::uint32_t item, std::uint32_t row_item) {
    auto [it, made] = m_records.try_emplace(item);
    Gantt_graphics_info& record = it->second;
    if (made) {
        record.item = item;
        record.stamp = next_stamp();
        m_items_by_stamp[record.stamp] = item;
    }
    if (row_item == item || row_item == 0) {
        record.row_stamp = record.stamp;
    } else {
        // The host row's record is made first when needed: the lookup above may not hold after it.
        const std::uint32_t host = ensure(row_item, row_item).stamp;
        Gantt_graphics_info& again = m_records.at(item);
        again.row_stamp = host;
        return again;
    }
    return record;
}

Gantt_graphics_info* Gantt_graphics_records::find(std::uint32_t item) noexcept {
    const auto it = m_records.find(item);
    return it == m_records.end() ? nullptr : &it->second;
}

const Gantt_graphics_info* Gantt_graphics_records::find(std::uint32_t item) const noexcept {
    const auto it = m_records.find(item);
    return it == m_records.end() ? nullptr : &it->second;
}

const Gantt_graphics_info* Gantt_graphics_records::find_shape(const CShape* shape) const noexcept {
    if (!shape)
        return nullptr;
    // The placed ones are few (the rows on the sheet): they are looked at first.
    for (const std::uint32_t item : m_placed)
        if (const Gantt_graphics_info* r = find(item); r && r->placed == shape)
            return r;
    for (const auto& [item, r] : m_records)
        if (r.retired.get() == shape)
            return &r;
    return nullptr;
}

Link_info_pair& Gantt_graphics_records::ensure_link(std::uint32_t link) {
    auto [it, made] = m_links.try_emplace(link);
    if (made) {
        it->second.info.item = link;
        it->second.info.stamp = next_stamp();
        m_items_by_stamp[it->second.info.stamp] = link;
    }
    return it->second;
}

Link_info_pair* Gantt_graphics_records::find_link(std::uint32_t link) noexcept {
    const auto it = m_links.find(link);
    return it == m_links.end() ? nullptr : &it->second;
}

const Link_info_pair* Gantt_graphics_records::find_link(std::uint32_t link) const noexcept {
    const auto it = m_links.find(link);
    return it == m_links.end() ? nullptr : &it->second;
}

std::uint32_t Gantt_graphics_records::item_of_stamp(std::uint32_t stamp) const noexcept {
    const auto it = m_items_by_stamp.find(stamp);
    return it == m_items_by_stamp.end() ? 0 : it->second;
}

CShape* Gantt_graphics_records::place(Graphics_container& container, CShapeManager& manager,
                                      std::uint32_t item, std::uint32_t row_item, Maker make) {
    Gantt_graphics_info& record = ensure(item, row_item);
    if (record.placed) {
        if (record.manager == &manager && manager.HoldsShape(record.placed))
            return record.placed;
        // Taken out by its chart (its item went): the chart deleted it.
        record.placed = nullptr;
        record.manager = nullptr;
        record.container = nullptr;
        m_placed.erase(item);
    }
    CShape* shape = nullptr;
    // A bar made for another chart, or for an item whose handle now names another, is made anew.
    if (record.retired && (record.origin != &manager || !shows_item(*record.retired, item)))
        take_retired(record);
    if (record.retired) {
        shape = manager.AddShape(take_retired(record), -1);
        if (shape) {
            ++m_reused;
            shape->OnEvent(gantt_event::wake, 0, 0);
        }
    } else if (make) {
        shape = manager.AddShape(make(manager, item), -1);
        if (shape) {
            ++m_made;
            record.origin = &manager;
        }
    }
    if (!shape)
        return nullptr;
    record.placed = shape;
    record.manager = &manager;
    record.container = &container;
    m_placed.insert(item);
    return shape;
}

void Gantt_graphics_records::retire(Gantt_graphics_info& record) {
    CShape* shape = record.placed;
    CShapeManager* manager = record.manager;
    m_placed.erase(record.item);
    record.placed = nullptr;
    record.manager = nullptr;
    Graphics_container* container = record.container;
    record.container = nullptr;
    if (!shape || !manager || !manager->HoldsShape(shape))
        return;
    Auto_lock_container_refreshing lock(container);
    shape->OnEvent(gantt_event::sleep, 0, 0);
    std::unique_ptr<CShape> bar = manager->RemoveShape(shape);
    // Kept away from its chart, the bar knows none: whatever happens to the chart meanwhile.
    if (bar)
        bar->SetShapeManager(nullptr);
    keep_retired(record, std::move(bar));
}

std::size_t Gantt_graphics_records::retire_row(std::uint32_t item) {
    Gantt_graphics_info* own = find(item);
    if (!own)
        return 0;
    const std::uint32_t row = own->stamp;
    std::vector<std::uint32_t> going;
    for (const std::uint32_t placed : m_placed)
        if (const Gantt_graphics_info* r = find(placed); r && (placed == item || r->row_stamp == row))
            going.push_back(placed);
    for (const std::uint32_t i : going)
        retire(m_records.at(i));
    return going.size();
}

std::size_t Gantt_graphics_records::retire_unshown(CShapeManager& manager,
                                                   const std::vector<std::uint32_t>& shown) {
    const std::unordered_set<std::uint32_t> keep(shown.begin(), shown.end());
    std::vector<std::uint32_t> going;
    for (const std::uint32_t placed : m_placed)
        if (const Gantt_graphics_info* r = find(placed); r && r->manager == &manager && !keep.count(placed))
            going.push_back(placed);
    for (const std::uint32_t i : going)
        retire(m_records.at(i));
    return going.size();
}

void Gantt_graphics_records::forget_manager(CShapeManager& manager) noexcept {
    for (auto& [item, r] : m_records) {
        if (r.origin == &manager) {
            take_retired(r);
            r.origin = nullptr;
        }
        if (r.manager != &manager)
            continue;
        r.placed = nullptr;
        r.manager = nullptr;
        r.container = nullptr;
        m_placed.erase(item);
    }
}
