// A data grid's cell sensor: evaluates the cell's expression on the row's item and tells the grid when
// the value changes. Sensors are taken from a process-wide pool of 50-sensor blocks, so a grid that
// fills thousands of cells makes no heap call per cell; the pool's memory goes only at exit.
#pragma once

#include "vqcore/memory_cache.h"
#include "vqcore/variant.h"
#include "vqkernel/fit_binding.h"

#include <cstddef>
#include <string_view>

class iSensor_class;

// Who hears about a cell whose value changed.
class Data_grid_sensor_listener {
public:
    virtual ~Data_grid_sensor_listener() = default;
    virtual void on_cell_changed(long row, long column) = 0;
};

class Data_grid_sensor : public CFitClient {
public:
    enum : long { sensor_value = 1 };

    Data_grid_sensor(Data_grid_sensor_listener* listener, long row, long column);
    ~Data_grid_sensor() override;

    // Memory comes from the pool; after the pool was shut down there is none.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;
    // Null when the pool gives no memory (during shutdown).
    static Data_grid_sensor* Create(Data_grid_sensor_listener* listener, long row, long column);

    // The row's server (its item is "self" for the expression); null unbinds.
    void SetRowServer(CFitServer* server);
    void SetExpression(std::string_view text);
    variant GetValue();
    long GetRow() const noexcept { return m_row; }
    long GetColumn() const noexcept { return m_column; }
    void MoveTo(long row, long column) noexcept {
        m_row = row;
        m_column = column;
    }

    static iSensor_class& SensorClass();

    // The value changed: the listener hears which cell.
    void NotifyListener();

private:
    Data_grid_sensor_listener* m_pListener;
    long m_row;
    long m_column;
};

using Data_grid_sensor__MemoryCache = Memory_cache<"Data_grid_sensor", sizeof(Data_grid_sensor), 50>;

// Makes the pool once: 1 when it already existed, 0 when this call made it (or it is gone). The pool
// is destroyed at exit.
int init_Data_grid_sensor_cache();
// The pool's emptiness test, which answers 0 whatever the pool holds.
int Data_grid_sensor_cache_empty(const vqcore::detail::Cache_core* pool);
