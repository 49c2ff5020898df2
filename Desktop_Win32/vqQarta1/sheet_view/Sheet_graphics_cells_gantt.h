// The schedule drawing of a sheet's GRAPHICS column: one bar per row from its item's "Start" to its
// "End", over a time axis that spans every element of the collection the rows come from, with the
// months (or years) marked in the column's header. A GRAPHICS column asks for it by the draw-manager
// name "VorelGanttShapeManager"; a plug-in that registers a drawing of that name first, or later,
// takes its place.
//
// A press on a bar selects it and one elsewhere in the drawing drops the selection; while the drawing
// has the focus, Up and Down move the selection between the rows in view and Escape drops it.
#pragma once

#include "figura/CShape.h"
#include "vqcore/vq_date.h"
#include "vqkernel/kernel_handles.h"

#include <cstdint>

struct Graphics_cell_rows;

inline constexpr const char* sheet_gantt_manager_name = "VorelGanttShapeManager";

// Registers the schedule drawing under its name unless a drawing of that name is registered already.
void register_sheet_gantt_manager();

class Sheet_gantt_manager : public CShapeManager {
public:
    using CShapeManager::CShapeManager;

    // The time axis: the earliest start and the latest end; both null when no row has dates.
    struct Time_range {
        vq_date first, last;
        bool empty() const noexcept { return first.IsNull() || last.IsNull(); }
    };
    // The range over the collection of the first row that has an item in one (over the rows
    // themselves when their items belong to none).
    static Time_range range_of(const Graphics_cell_rows& rows);

    // Where a row's bar lies in the container's rectangle, for a range that is not empty; an empty
    // rectangle when the row's item has no dates.
    static RECT bar_rect(const Graphics_cell_rows& rows, std::size_t row, const Time_range& range,
                         const RECT& container);

    kernel::handle_t selected() const noexcept { return m_selected; }

    void OnAreaDrawing(HDC dc, const CGraphItemArea& area, const RECT& clip) override;
    long OnAreaMouse(CGraphItemArea& area, UINT message, UINT flags, POINT point) override;
    long OnAreaKeyDown(CGraphItemArea& area, UINT key, UINT repeat, UINT flags) override;

private:
    // The row under a point whose bar holds it (a few pixels of slack), or -1.
    std::ptrdiff_t bar_at(const CGraphItemArea& area, POINT point) const;
    void select(CGraphItemArea& area, kernel::handle_t item);

    kernel::handle_t m_selected = 0;
};
