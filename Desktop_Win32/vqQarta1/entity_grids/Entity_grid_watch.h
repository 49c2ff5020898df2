// What keeps an entity grid current: sensors on the collection it lists and on the cell values of the
// rows it shows. A change the kernel reports reaches the sensors at idle time, and the grid then reads
// its rows again once, however many changes came in between.
#pragma once

#include "vqkernel/fit_binding.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CFitEntityGrid;
class iSensor_class;
struct iSensors_container;

class Entity_grid_watch : public CFitClient {
public:
    explicit Entity_grid_watch(CFitEntityGrid* grid);
    ~Entity_grid_watch() override;
    Entity_grid_watch(const Entity_grid_watch&) = delete;
    Entity_grid_watch& operator=(const Entity_grid_watch&) = delete;

    // Watches the collection and the rows loaded now; rows that stay keep their sensors.
    void Arm();
    // Stops watching anything.
    void Disarm();
    int GetWatchedRowCount() const noexcept { return static_cast<int>(m_rows.size()); }
    bool IsWatchingCollection() const noexcept { return m_bCollection; }

    // Sensor handlers: something the grid shows changed.
    void OnChange();

private:
    void WatchCollection();
    // The row sensors' class follows the columns' value expressions.
    bool UpdateRowClass();
    void DropRows();

    CFitEntityGrid* m_pGrid;
    bool m_bCollection = false;
    std::uint32_t m_collectionHandle = 0;
    iSensor_class* m_pRowClass = nullptr;
    std::vector<std::string> m_expressions;
    // Row containers by the id of the row's item.
    std::map<std::uint64_t, iSensors_container*> m_rows;
};
