// The row engine of a Gantt sheet: the bars of one row (an activity and those drawn in its row) are
// placed across the row in lanes, so that bars overlapping along time lie one under the other, and
// the row's height follows from the lanes. The chart gives the shapes; the engine speaks to them
// only through their events and properties (figura/gantt_codes.h).
#pragma once

#include "figura/Gantt_lanes.h"

#include <cstdint>
#include <vector>

class CShape;

// Lays shapes from y in lanes of the triple: sorted by start ascending, then finish descending, then
// (with `owner_order`) the owner key ascending, equal ones keeping their order; each takes the first
// lane whose finish less one is not past its start, or a new lane. With overlapping allowed all share
// one lane. Each shape is told its place (10500) after measuring itself (10504); answers the y below
// the last lane (y for no shapes).
std::int32_t lay_out_in_lanes(const std::vector<CShape*>& shapes, std::int32_t y,
                              const Gantt_bar_triple& triple, bool allow_overlapping, bool owner_order);

// Puts a shape in the row's list for how it is placed: group bars (-1) in the groups, bars of
// activities, their groups and summaries (0, 1, 6) in the bars, baselines (2) in the baselines and
// markers (4) in the markers; a shape of any other kind in none. Answers whether it was put in one.
bool put_in_row_lists(Gantt_row_lists& lists, CShape* shape, int placing_kind);

// The entries met while walking a row, at most one a level, each with its shape (null: none): before
// an entry goes on, those at its level or deeper come off; the one under the top is the parent of the
// one on top.
class Gantt_level_stack {
public:
    void push(std::uint16_t level, CShape* shape);
    // The top entry's shape is known only once its parent's is read.
    void set_top_shape(CShape* shape) noexcept;
    // The shape of the top entry's parent; null when it has no parent or the parent no shape.
    CShape* parent_shape() const noexcept;
    std::size_t size() const noexcept { return m_entries.size(); }

private:
    struct Entry {
        std::uint16_t level;
        CShape* shape;
    };
    std::vector<Entry> m_entries;
};

class Gantt_row_shapes : public Gantt_row_engine {
public:
    std::int32_t lay_out_lanes(std::vector<CShape*>& shapes, std::int32_t y, const Gantt_bar_triple& triple,
                               bool allow_overlapping) override;
    // Group bars from y, bars below them, baselines below the bars; the height is the larger of what
    // they took and the least height (the group triple's sum with a group bar, else the bar triple's,
    // never under the layout's minimum). Markers go to the middle of the row.
    std::int32_t lay_out_row(Gantt_row_lists& lists, std::int32_t y, const Gantt_bar_layout& layout,
                             bool group_bar) override;
};
