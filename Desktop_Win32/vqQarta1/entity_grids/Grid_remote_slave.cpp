#include "entity_grids/Grid_remote_slave.h"

#include "figura/CShape.h"

Grid_slave_value::~Grid_slave_value() = default;

void Grid_slave_value::value_passed(long, long) {}

Grid_remote_slave::~Grid_remote_slave() = default;

long Grid_remote_slave::GetSlaveKind() const {
    return slave_kind;
}

void Grid_remote_slave::RefreshShapeManager(long, long, long, long, long) {}

void Grid_remote_slave::PassValue(long, long, long, long, Grid_slave_value*) {}

std::unique_ptr<CShape> Grid_remote_slave::RemoveShapeFromChart(long, long, long, long, CShape*) {
    return nullptr;
}
