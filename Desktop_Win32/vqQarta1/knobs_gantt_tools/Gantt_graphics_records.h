// The graphics records of a Gantt sheet's rows: each item shown gets a stamp the first time, and its
// bar is kept with the stamp of the row it lies in. A bar is placed in a chart while its row shows,
// retired (taken out of the chart, kept here) when the row leaves, and placed again when it comes
// back; the chart's tools and selector find rows by the stamps. Only the bars retired last are kept
// (a few pages of rows: scrolling back and forth reuses them); an older one is deleted, and its row
// gets a new bar when it shows again, made from what the data says then as a woken one is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CShape;
class CShapeManager;
class Graphics_container;

struct Gantt_graphics_info {
    std::uint32_t item = 0;
    std::uint32_t stamp = 0;     // its own, never 0
    std::uint32_t row_stamp = 0; // the row its bar lies in (for a link: its start task's row)
    std::uint32_t end_stamp = 0; // for a link: its end task's row; 0 otherwise
    // Where the bar is placed now (null: retired or not made yet); the manager owns it there.
    CShape* placed = nullptr;
    CShapeManager* manager = nullptr;
    Graphics_container* container = nullptr;
    // The bar while its row is away, owned here, and the manager it was made for.
    std::unique_ptr<CShape> retired;
    CShapeManager* origin = nullptr;
    // Its place among the retired bars kept, while it has one there.
    std::list<std::uint32_t>::iterator retired_at;
};

// A link shown as a row under each of its two tasks: its own record (its stamp is that of both its
// rows) and which of its sides show.
struct Link_info_pair {
    enum : std::uint8_t {
        flag_start_shown = 0x2, // its row under its start task shows
        flag_end_shown = 0x4,   // its row under its end task shows
    };
    std::uint8_t flags = 0;
    Gantt_graphics_info info;                   // item: the link
    std::uint32_t start_task = 0, end_task = 0; // the tasks whose rows show its sides

    // Its line can show once both of its tasks' rows show it.
    bool can_be_visible() const noexcept {
        return (flags & (flag_start_shown | flag_end_shown)) == (flag_start_shown | flag_end_shown);
    }
    void set_start_collapsed(bool collapsed) noexcept { set(flag_start_shown, !collapsed); }
    void set_end_collapsed(bool collapsed) noexcept { set(flag_end_shown, !collapsed); }

private:
    void set(std::uint8_t bit, bool on) noexcept {
        flags = static_cast<std::uint8_t>(on ? flags | bit : flags & ~bit);
    }
};

class Gantt_graphics_records {
public:
    // How many retired bars are kept at most by default.
    static constexpr std::size_t default_retired_limit = 256;

    explicit Gantt_graphics_records(std::size_t retired_limit = default_retired_limit);
    ~Gantt_graphics_records();
    Gantt_graphics_records(const Gantt_graphics_records&) = delete;
    Gantt_graphics_records& operator=(const Gantt_graphics_records&) = delete;

    // The stamps handed out count from 2.
    std::uint32_t next_stamp() noexcept { return ++m_stamp_counter; }

    // The record of an item, made with a new stamp the first time; `row_item` the item of the row it
    // lies in (itself for a row's own item).
    Gantt_graphics_info& ensure(std::uint32_t item, std::uint32_t row_item);
    Gantt_graphics_info* find(std::uint32_t item) noexcept;
    const Gantt_graphics_info* find(std::uint32_t item) const noexcept;
    // The record whose bar is that shape, placed or retired.
    const Gantt_graphics_info* find_shape(const CShape* shape) const noexcept;
    // The item of a stamp (0: none); a link's stamp gives the link.
    std::uint32_t item_of_stamp(std::uint32_t stamp) const noexcept;
    // The pair of a link, made with a new stamp the first time.
    Link_info_pair& ensure_link(std::uint32_t link);
    Link_info_pair* find_link(std::uint32_t link) noexcept;
    const Link_info_pair* find_link(std::uint32_t link) const noexcept;
    std::size_t size() const noexcept { return m_records.size(); }

    // The bar placed in the container's manager: the one placed there already, the retired one placed
    // again (woken), or one the make function gives. Null when there is none to place.
    using Maker = std::unique_ptr<CShape> (*)(CShapeManager& manager, std::uint32_t item);
    CShape* place(Graphics_container& container, CShapeManager& manager, std::uint32_t item,
                  std::uint32_t row_item, Maker make);
    // Takes the bar of the item out of its chart (put to sleep first) and keeps it; the bars that lie
    // in the item's row go with it. Answers how many went.
    std::size_t retire_row(std::uint32_t item);
    // Retires the bars placed in the manager whose items are not in the list.
    std::size_t retire_unshown(CShapeManager& manager, const std::vector<std::uint32_t>& shown);
    // The manager goes: what it holds is its own to delete, what was retired from it goes now.
    void forget_manager(CShapeManager& manager) noexcept;
    // The items whose bars are placed now.
    const std::unordered_set<std::uint32_t>& placed_items() const noexcept { return m_placed; }
    // Counts for whoever measures the reuse: bars made, and bars placed again.
    std::size_t made_count() const noexcept { return m_made; }
    std::size_t reused_count() const noexcept { return m_reused; }
    // The retired bars kept now.
    std::size_t retired_count() const noexcept { return m_retired.size(); }

private:
    void retire(Gantt_graphics_info& record);
    // Keeps the bar as the record's retired one, the last retired; the oldest goes past the limit.
    void keep_retired(Gantt_graphics_info& record, std::unique_ptr<CShape> bar);
    // The record's retired bar, no longer kept among them (null: it had none).
    std::unique_ptr<CShape> take_retired(Gantt_graphics_info& record) noexcept;

    std::unordered_map<std::uint32_t, Gantt_graphics_info> m_records;
    std::unordered_map<std::uint32_t, Link_info_pair> m_links;
    std::unordered_map<std::uint32_t, std::uint32_t> m_items_by_stamp;
    std::unordered_set<std::uint32_t> m_placed;
    std::list<std::uint32_t> m_retired; // the items of the kept retired bars, oldest first
    std::size_t m_retired_limit;
    std::uint32_t m_stamp_counter = 1;
    std::size_t m_made = 0, m_reused = 0;
};
