#include "charts/Grid_remote_gannt_slave.h"

#include "charts/CTimeAxisDrawingCtrl.h"
#include "entity_grids/CFitEntityGrid.h"
#include "figura/CTimeLocShapeManager.h"

#include <new>

Grid_remote_gannt_slave::Grid_remote_gannt_slave(CFitEntityGrid& grid, CTimeAxisDrawingCtrl& control)
    : m_grid(grid), m_control(control) {
    read_shape_manager();
}

Grid_remote_gannt_slave* Grid_remote_gannt_slave::attach(CFitEntityGrid& grid,
                                                         CTimeAxisDrawingCtrl& control) {
    std::unique_ptr<Grid_remote_gannt_slave> slave(new (std::nothrow) Grid_remote_gannt_slave(grid, control));
    if (!slave)
        return nullptr;
    Grid_remote_gannt_slave* made = slave.get();
    grid.SetRemoteSlave(std::move(slave));
    return made;
}

void Grid_remote_gannt_slave::read_shape_manager() {
    m_pManager = m_control.GetTimeLocShapeManager();
}

void Grid_remote_gannt_slave::RefreshShapeManager(long a1, long, long, long, long) {
    if (a1 != 0)
        read_shape_manager();
}

void Grid_remote_gannt_slave::PassValue(long, long, long, long a4, Grid_slave_value* a5) {
    if (a5 == nullptr)
        return;
    a5->value = static_cast<std::int32_t>(a4);
    a5->value_passed(2, 0);
}

std::unique_ptr<CShape> Grid_remote_gannt_slave::RemoveShapeFromChart(long, long, long, long, CShape* a5) {
    if (a5 == nullptr || m_pManager == nullptr)
        return nullptr;
    return m_pManager->RemoveShape(a5);
}
