#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "figura/CShape.h"
#include "figura/Shape_adapter.h"
#include "figura/gantt_codes.h"
#include "figura/graphics_containers.h"
#include "vqkernel/qItem.h"

#include <algorithm>
#include <iterator>

namespace {

bool shows_item(const CShape& shape, std::uint32_t item) noexcept {
    qItem* shown = shape.GetDocumentItem();
    return !shown || shown->get_handle() == item;
}

// Handles come mostly in runs: the multiplication spreads them over the table.
std::size_t hash_item(std::uint32_t item, std::size_t mask) noexcept {
    return static_cast<std::size_t>(item * 0x9E3779B1u) & mask;
}

} // namespace

// ---- the rows' graphics records

Tree_activity_graphics_info::~Tree_activity_graphics_info() {
    // The shape goes from the drawing it is in, or as kept here; the adapter takes its own shapes.
    if (Graphics_container* in = placed_in())
        in->get_shape_manager()->DeleteShape(shape);
    kept.reset();
    shape = nullptr;
    extra.reset();
}

Graphics_container* Tree_activity_graphics_info::placed_in() const noexcept {
    if (!shape || kept || !container || !is_live_graphics_container(container))
        return nullptr;
    const CShapeManager* manager = container->get_shape_manager();
    return manager && manager->HoldsShape(shape) ? container : nullptr;
}

void Tree_activity_graphics_info::place(Graphics_container& into) {
    CShapeManager* manager = into.get_shape_manager();
    if (!shape || !manager)
        return;
    if (placed_in() == &into)
        return;
    take_out();
    if (!kept)
        return; // the drawing it was in went, and the shape with it
    kept->SetShapeManager(manager);
    manager->AddShape(std::move(kept), -1);
    container = &into;
}

void Tree_activity_graphics_info::take_out() {
    if (Graphics_container* in = placed_in())
        kept = in->get_shape_manager()->RemoveShape(shape);
    else if (!kept)
        shape = nullptr; // gone with its drawing
    container = nullptr;
}

std::uint32_t stamp_of_entry(const Tree_data_memos& memos, const Tree_data_item& entry) noexcept {
    const auto* memo = dynamic_cast<const Tree_graphic_item_memo*>(memos.get(entry));
    const auto* info =
        memo ? dynamic_cast<const Tree_activity_graphics_info*>(memo->graphics.get()) : nullptr;
    return info ? info->stamp : 0;
}

// ---- the Gantt column's records

Gantt_graphics_records::Gantt_graphics_records(std::size_t retired_limit) : m_retired_limit(retired_limit) {}

Gantt_graphics_records::~Gantt_graphics_records() {
    // Retired bars are ours; they no longer know a manager (see retire).
    m_bars.clear();
}

std::uint32_t Gantt_graphics_records::new_stamp(std::uint32_t item) {
    m_stamped.push_back({item, 0});
    return static_cast<std::uint32_t>(m_stamped.size() - 1) + first_stamp;
}

std::size_t Gantt_graphics_records::slot_of(std::uint32_t item) const noexcept {
    const std::size_t mask = m_item_slots.size() - 1;
    std::size_t at = hash_item(item, mask);
    while (const std::uint32_t stamp = m_item_slots[at]) {
        if (m_stamped[stamp - first_stamp].item == item)
            break;
        at = (at + 1) & mask;
    }
    return at;
}

std::uint32_t Gantt_graphics_records::stamp_of(std::uint32_t item) const noexcept {
    return m_item_slots.empty() ? 0 : m_item_slots[slot_of(item)];
}

void Gantt_graphics_records::index_item(std::uint32_t stamp) {
    // Kept at most three quarters full, so that a miss ends soon.
    if ((m_item_count + 1) * 4 > m_item_slots.size() * 3) {
        std::vector<std::uint32_t> old(std::max<std::size_t>(m_item_slots.size() * 2, 16), 0);
        old.swap(m_item_slots);
        for (const std::uint32_t s : old)
            if (s)
                m_item_slots[slot_of(m_stamped[s - first_stamp].item)] = s;
    }
    m_item_slots[slot_of(m_stamped[stamp - first_stamp].item)] = stamp;
    ++m_item_count;
}

Gantt_graphics_info Gantt_graphics_records::ensure(std::uint32_t item, std::uint32_t row_item) {
    std::uint32_t stamp = stamp_of(item);
    if (!stamp) {
        stamp = new_stamp(item);
        index_item(stamp);
    }
    // The host row gets its stamp after the item's when it has none.
    const std::uint32_t row = row_item == item || row_item == 0 ? stamp : ensure(row_item, row_item).stamp;
    m_stamped[stamp - first_stamp].row_stamp = row;
    return {item, stamp, row, 0};
}

std::optional<Gantt_graphics_info> Gantt_graphics_records::find(std::uint32_t item) const noexcept {
    const std::uint32_t stamp = stamp_of(item);
    if (!stamp)
        return std::nullopt;
    return Gantt_graphics_info{item, stamp, m_stamped[stamp - first_stamp].row_stamp, 0};
}

const Gantt_bar_record* Gantt_graphics_records::bar(std::uint32_t item) const noexcept {
    const auto it = m_bars.find(item);
    return it == m_bars.end() ? nullptr : &it->second;
}

std::uint32_t Gantt_graphics_records::item_of_bar(const CShape* shape) const noexcept {
    if (!shape)
        return 0;
    // The placed ones are the rows on the sheet: they are looked at first.
    for (const std::uint32_t item : m_placed)
        if (const Gantt_bar_record* r = bar(item); r && r->placed == shape)
            return item;
    for (const auto& [item, r] : m_bars)
        if (r.retired.get() == shape)
            return item;
    return 0;
}

std::uint32_t Gantt_graphics_records::item_of_stamp(std::uint32_t stamp) const noexcept {
    return stamp >= first_stamp && stamp - first_stamp < m_stamped.size()
               ? m_stamped[stamp - first_stamp].item
               : 0;
}

Link_info_pair& Gantt_graphics_records::ensure_link(std::uint32_t link) {
    auto [it, made] = m_links.try_emplace(link);
    if (made) {
        it->second.info.item = link;
        it->second.info.stamp = new_stamp(link);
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

void Gantt_graphics_records::keep_retired(Gantt_bar_record& record, std::unique_ptr<CShape> bar) {
    take_retired(record);
    if (!bar || m_retired_limit == 0)
        return;
    record.retired = std::move(bar);
    record.retired_at = m_retired.insert(m_retired.end(), record.item);
    // Every item listed has its bar here: the oldest one is deleted, and its record with it.
    while (m_retired.size() > m_retired_limit) {
        const std::uint32_t oldest = m_retired.front();
        take_retired(m_bars.at(oldest));
        drop_if_bare(oldest);
    }
}

std::unique_ptr<CShape> Gantt_graphics_records::take_retired(Gantt_bar_record& record) noexcept {
    if (!record.retired)
        return nullptr;
    m_retired.erase(record.retired_at);
    record.retired_at = {};
    return std::move(record.retired);
}

void Gantt_graphics_records::drop_if_bare(std::uint32_t item) noexcept {
    if (const auto it = m_bars.find(item); it != m_bars.end() && it->second.bare())
        m_bars.erase(it);
}

CShape* Gantt_graphics_records::place(Graphics_container& container, CShapeManager& manager,
                                      std::uint32_t item, std::uint32_t row_item, Maker make) {
    ensure(item, row_item);
    Gantt_bar_record& record = m_bars.try_emplace(item).first->second;
    record.item = item;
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
    if (record.retired && (record.renew || record.origin != &manager || !shows_item(*record.retired, item)))
        take_retired(record);
    record.renew = false;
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
    if (!shape) {
        drop_if_bare(item);
        return nullptr;
    }
    record.placed = shape;
    record.manager = &manager;
    record.container = &container;
    m_placed.insert(item);
    return shape;
}

void Gantt_graphics_records::retire(Gantt_bar_record& record) {
    CShape* shape = record.placed;
    CShapeManager* manager = record.manager;
    const std::uint32_t item = record.item;
    m_placed.erase(item);
    record.placed = nullptr;
    record.manager = nullptr;
    Graphics_container* container = record.container;
    record.container = nullptr;
    if (shape && manager && manager->HoldsShape(shape)) {
        Auto_lock_container_refreshing lock(container);
        shape->OnEvent(gantt_event::sleep, 0, 0);
        std::unique_ptr<CShape> bar = manager->RemoveShape(shape);
        // Kept away from its chart, the bar knows none: whatever happens to the chart meanwhile.
        if (bar)
            bar->SetShapeManager(nullptr);
        keep_retired(record, std::move(bar));
    }
    drop_if_bare(item);
}

std::size_t Gantt_graphics_records::retire_row(std::uint32_t item) {
    const std::uint32_t row = stamp_of(item);
    if (!row)
        return 0;
    std::vector<std::uint32_t> going;
    for (const std::uint32_t placed : m_placed)
        if (placed == item || m_stamped[stamp_of(placed) - first_stamp].row_stamp == row)
            going.push_back(placed);
    for (const std::uint32_t i : going)
        retire(m_bars.at(i));
    return going.size();
}

std::size_t Gantt_graphics_records::retire_unshown(CShapeManager& manager,
                                                   const std::vector<std::uint32_t>& shown) {
    const std::unordered_set<std::uint32_t> keep(shown.begin(), shown.end());
    std::vector<std::uint32_t> going;
    for (const std::uint32_t placed : m_placed)
        if (const Gantt_bar_record* r = bar(placed); r && r->manager == &manager && !keep.count(placed))
            going.push_back(placed);
    for (const std::uint32_t i : going)
        retire(m_bars.at(i));
    return going.size();
}

bool Gantt_graphics_records::forget_bar(std::uint32_t item) {
    const auto it = m_bars.find(item);
    if (it == m_bars.end() || it->second.bare())
        return false;
    if (it->second.placed) {
        retire(it->second);
        if (const auto kept = m_bars.find(item); kept != m_bars.end())
            kept->second.renew = true;
        return true;
    }
    take_retired(it->second);
    m_bars.erase(it);
    return true;
}

void Gantt_graphics_records::forget_manager(CShapeManager& manager) noexcept {
    for (auto it = m_bars.begin(); it != m_bars.end();) {
        Gantt_bar_record& r = it->second;
        if (r.origin == &manager) {
            take_retired(r);
            r.origin = nullptr;
        }
        if (r.manager == &manager) {
            r.placed = nullptr;
            r.manager = nullptr;
            r.container = nullptr;
            m_placed.erase(it->first);
        }
        it = r.bare() ? m_bars.erase(it) : std::next(it);
    }
}
