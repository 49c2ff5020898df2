// Couples an entity grid with a time-axis drawing control: the grid's notifications reach the control's
// time-location chart. Made over a grid, it becomes that grid's slave, and the grid owns it.
#pragma once

#include "entity_grids/Grid_remote_slave.h"

class CFitEntityGrid;
class CTimeAxisDrawingCtrl;
class CTimeLocShapeManager;

class Grid_remote_gannt_slave final : public Grid_remote_slave {
public:
    // Makes a slave and hands it to the grid; the answer is the grid's new slave.
    static Grid_remote_gannt_slave* attach(CFitEntityGrid& grid, CTimeAxisDrawingCtrl& control);

    void RefreshShapeManager(long a1, long a2, long a3, long a4, long a5) override;
    void PassValue(long a1, long a2, long a3, long a4, Grid_slave_value* a5) override;
    std::unique_ptr<CShape> RemoveShapeFromChart(long a1, long a2, long a3, long a4, CShape* a5) override;

    CFitEntityGrid& grid() const noexcept { return m_grid; }
    CTimeAxisDrawingCtrl& control() const noexcept { return m_control; }
    // Null when the control's manager is of another kind.
    CTimeLocShapeManager* shape_manager() const noexcept { return m_pManager; }

private:
    Grid_remote_gannt_slave(CFitEntityGrid& grid, CTimeAxisDrawingCtrl& control);
    void read_shape_manager();

    CFitEntityGrid& m_grid;          // not owned
    CTimeAxisDrawingCtrl& m_control; // not owned
    CTimeLocShapeManager* m_pManager = nullptr;
};
