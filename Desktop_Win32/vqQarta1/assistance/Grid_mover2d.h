// A mover that travels from cell to cell of a regular grid: its target is always the centre of its
// target cell, and with the snap flag a change of the cell size puts it straight onto that centre.
#pragma once

#include "assistance/Mover2d.h"

namespace physics {

struct Grid_cell {
    int i = 0;
    int j = 0;
};

class Grid_mover2d : public Mover2d {
public:
    explicit Grid_mover2d(const Mover2d_params& params = {});

    // Moves the target onto the centre of the target cell first when a cell change is pending.
    void step(float dt) override;

    void set_cell_size(float w, float h);
    // Places the body and makes the cell it is in the target cell.
    void place(float x, float y);
    void set_target_cell(int i, int j);
    void set_snap(bool snap) noexcept { m_snap = snap; }
    bool snap() const noexcept { return m_snap; }

    Vector2 cell_size() const noexcept { return m_cell_size; }
    Grid_cell target_cell() const noexcept { return m_target_cell; }
    // The cell of a point: each coordinate over the cell's side, truncated towards zero.
    Grid_cell cell_of(float x, float y) const noexcept;
    Vector2 centre_of(Grid_cell cell) const noexcept;

private:
    Vector2 m_cell_size{20.0f, 20.0f};
    Grid_cell m_target_cell;
    bool m_dirty = true;
    bool m_snap = false;
};

} // namespace physics
