#include "assistance/Grid_mover2d.h"

#include <cmath>
#include <limits>

namespace physics {
namespace {

// A cell index of a point far outside any grid stays at the ends of the int range.
int grid_index(float coordinate, float side) {
    const float q = std::trunc(coordinate / side);
    if (std::isnan(q))
        return 0;
    if (q >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (q <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(q);
}

} // namespace

Grid_mover2d::Grid_mover2d(const Mover2d_params& params) : Mover2d(params) {
    resume();
}

Grid_cell Grid_mover2d::cell_of(float x, float y) const noexcept {
    return {grid_index(x, m_cell_size.x), grid_index(y, m_cell_size.y)};
}

Vector2 Grid_mover2d::centre_of(Grid_cell cell) const noexcept {
    return {(static_cast<float>(cell.i) + 0.5f) * m_cell_size.x,
            (static_cast<float>(cell.j) + 0.5f) * m_cell_size.y};
}

void Grid_mover2d::step(float dt) {
    if (m_dirty) {
        const Vector2 c = centre_of(m_target_cell);
        set_target(c.x, c.y);
        m_dirty = false;
    }
    Mover2d::step(dt);
}

void Grid_mover2d::set_cell_size(float w, float h) {
    m_cell_size = {w, h};
    if (m_snap) {
        const Vector2 c = centre_of(m_target_cell);
        set_position(c.x, c.y);
    } else {
        const Vector2 p = get_position();
        m_target_cell = cell_of(p.x, p.y);
    }
    m_dirty = true;
    resume();
}

void Grid_mover2d::place(float x, float y) {
    set_position(x, y);
    m_target_cell = cell_of(x, y);
    m_dirty = true;
    resume();
}

void Grid_mover2d::set_target_cell(int i, int j) {
    m_target_cell = {i, j};
    const Vector2 c = centre_of(m_target_cell);
    set_target(c.x, c.y);
}

} // namespace physics
