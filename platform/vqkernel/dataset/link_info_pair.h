// The record of one link between two items, shared by whoever shows the link: the link's shape, the
// link connectors of its two items (through which the items' shapes reach the links attached to them)
// and a sheet's rows that show the link under each of its tasks. It keeps what is known of each end's
// task (its dates, locations and place in the rows' order) for the time its task is not shown.
#pragma once

#include "vqcore/vq_date.h"
#include "vqkernel/dataset/tree_data_iterator.h"

#include <cstdint>
#include <memory>
#include <vector>

class CShape; // the graphics library's: a connector and a record only lead to their shapes
struct Link_info_pair;

// The link connector of an item: the link records attached to it and the shape that shows the item.
// A connector that goes detaches every record still attached to it, so no record names it after.
class Link_connector {
public:
    explicit Link_connector(CShape* shape = nullptr) noexcept : m_shape(shape) {}
    ~Link_connector();
    Link_connector(const Link_connector&) = delete;
    Link_connector& operator=(const Link_connector&) = delete;

    CShape* shape() const noexcept { return m_shape; }
    void set_shape(CShape* shape) noexcept { m_shape = shape; }
    const std::vector<Link_info_pair*>& records() const noexcept { return m_records; }
    // The list grows by the record (a record listed twice is listed twice).
    void append(Link_info_pair* record);
    // Takes the first occurrence of the record out of the list; false when it is not listed.
    bool remove(const Link_info_pair* record) noexcept;

private:
    CShape* m_shape;
    std::vector<Link_info_pair*> m_records; // not owned
};

struct Link_info_pair {
    enum : std::uint32_t {
        flag_drop_with_end = 0x1, // the pair goes when one of its ends is retired
        flag_start_shown =
            0x2,              // its start side shows: its row under the start task, its start on a connector
        flag_end_shown = 0x4, // the same for its end side
        flag_shape_placed = 0x8, // its line is placed in the chart
        flag_start_dragged = 0x40,
        flag_end_dragged = 0x80,
    };
    // What is known of one end's task, copied from it while it is shown.
    struct Recorded {
        vq_date start_date, end_date;
        double start_location = 0.0, end_location = 0.0;
    };

    Link_info_pair() = default;
    // Leaves both connectors, so that neither lists it after.
    ~Link_info_pair();
    Link_info_pair(const Link_info_pair&) = delete;
    Link_info_pair& operator=(const Link_info_pair&) = delete;

    std::uint32_t flags = 0;
    Link_connector* start_connector = nullptr;
    Link_connector* end_connector = nullptr;
    Recorded start_side, end_side;
    // The shape that draws the link (set by the shape as it takes the record; null: none).
    CShape* link = nullptr;
    // A sheet's rows: the pair's graphics information (owned) and the memos of its tasks' rows (null:
    // not shown yet, or gone; not owned).
    std::unique_ptr<Tree_graphic_item_memo::Part> graphics;
    Tree_graphic_item_memo* start = nullptr;
    Tree_graphic_item_memo* end = nullptr;

    // Each end's row index in the rows' order of the chart that shows the link.
    long get_start_index_pos() const noexcept { return m_start_index; }
    long get_end_index_pos() const noexcept { return m_end_index; }
    void set_index_pos(long start, long end) noexcept {
        m_start_index = start;
        m_end_index = end;
    }
    // Its line can show once both of its sides show.
    bool can_be_visible() const noexcept {
        return (flags & (flag_start_shown | flag_end_shown)) == (flag_start_shown | flag_end_shown);
    }
    void set_start_collapsed(bool collapsed) noexcept { set(flag_start_shown, !collapsed); }
    void set_end_collapsed(bool collapsed) noexcept { set(flag_end_shown, !collapsed); }
    // Detaches a side from its connector (nothing without one).
    void detach(bool start_side) noexcept;

private:
    long m_start_index = 0, m_end_index = 0;
    void set(std::uint32_t bit, bool on) noexcept { flags = on ? flags | bit : flags & ~bit; }
};
