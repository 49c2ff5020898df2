#include "controls/Data_grid_sensor.h"

#include "vqkernel/sensors.h"

#include <cstring>
#include <new>

namespace {

void value_changed(CFitClient* client, long, long, long, void*) {
    static_cast<Data_grid_sensor*>(client)->NotifyListener();
}

iSensor_class s_gridSensorClass(nullptr, 1, 0, "Data_grid_sensor",
                                {{Data_grid_sensor::sensor_value, nullptr, 0x1048, &value_changed}});

} // namespace

iSensor_class& Data_grid_sensor::SensorClass() {
    return s_gridSensorClass;
}

Data_grid_sensor::Data_grid_sensor(Data_grid_sensor_listener* listener, long row, long column)
    : CFitClient(1, -1, 0, 0), m_pListener(listener), m_row(row), m_column(column) {
    sensor_set_sensor_class(&s_gridSensorClass);
}

Data_grid_sensor::~Data_grid_sensor() = default;

void* Data_grid_sensor::operator new(std::size_t size) {
    if (Data_grid_sensor__MemoryCache::state() == cache_state_not_created)
        init_Data_grid_sensor_cache();
    void* block = size <= sizeof(Data_grid_sensor) ? Data_grid_sensor__MemoryCache::GetNew() : nullptr;
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void Data_grid_sensor::operator delete(void* block) noexcept {
    Data_grid_sensor__MemoryCache::Free(block);
}

Data_grid_sensor* Data_grid_sensor::Create(Data_grid_sensor_listener* listener, long row, long column) {
    try {
        return new Data_grid_sensor(listener, row, column);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void Data_grid_sensor::SetRowServer(CFitServer* server) {
    link(server, 0, 0);
    invalidate_all_sensors();
}

void Data_grid_sensor::SetExpression(std::string_view text) {
    SensorSetExpression(sensor_value, text);
}

variant Data_grid_sensor::GetValue() {
    return SensorGetValue(sensor_value);
}

void Data_grid_sensor::NotifyListener() {
    if (m_pListener != nullptr)
        m_pListener->on_cell_changed(m_row, m_column);
}

namespace {

// Destroys the pool at exit; sensors made after that get no memory, and those given back then are let
// go of.
struct Data_grid_sensor_cache_owner {
    Data_grid_sensor_cache_owner() = default;
    Data_grid_sensor_cache_owner(const Data_grid_sensor_cache_owner&) = delete;
    Data_grid_sensor_cache_owner& operator=(const Data_grid_sensor_cache_owner&) = delete;
    ~Data_grid_sensor_cache_owner() {
        if (Data_grid_sensor__MemoryCache::state() == cache_state_ready)
            Data_grid_sensor__MemoryCache::shut_down();
    }
};

} // namespace

int init_Data_grid_sensor_cache() {
    if (Data_grid_sensor__MemoryCache::state() != cache_state_not_created)
        return Data_grid_sensor__MemoryCache::state() == cache_state_ready ? 1 : 0;
    Data_grid_sensor__MemoryCache::init();
    // Made after the pool, so it goes before everything made before the pool was.
    static const Data_grid_sensor_cache_owner owner;
    return 0;
}

int Data_grid_sensor_cache_empty(const vqcore::detail::Cache_core*) {
    return 0;
}
