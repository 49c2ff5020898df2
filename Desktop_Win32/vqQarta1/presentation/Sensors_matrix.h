// A sheet's cell sensors, one sensors container per loaded row, in a ring of 32-row pages. Containers
// are recycled per slot: rows that leave at an end leave their container behind, stale, for the row
// that next takes the slot, so scrolling builds no containers.
#pragma once

#include "presentation/Row_page_ring.h"

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"

#include <cstdint>

class iSensor_class;
struct iSensors_container;

struct Sensor_row_slot {
    enum : std::uint32_t {
        holds_container = 0x1,
        aux_in_use = 0x2,
        // The matrix never deactivates, detaches or forgets this row's container.
        keep_container = 0x4,
    };
    std::uint32_t flags = 0;
    iSensors_container* container = nullptr;
    std::intptr_t aux = 0;
};

class Sensors_matrix : public h_target {
public:
    // The owner is handed to the kernel as the owner of every container; the class is the matrix's.
    explicit Sensors_matrix(void* owner, std::int32_t rows_per_page = 32, std::uint16_t page_capacity = 4);
    ~Sensors_matrix() override;

    Row_page_ring<Sensor_row_slot>& ring() noexcept { return m_ring; }
    std::int32_t count() const noexcept { return m_ring.count(); }
    // Rows added at the ends take the slot's old container (if any) as their own.
    void append_rows(std::int32_t n);
    void prepend_rows(std::int32_t n);
    // Rows inserted inside the window take the stale container of the slot past the last row.
    void insert_rows(std::int32_t row, std::int32_t n);

    // The class the containers are built from (owned); the old one is destroyed.
    void set_sensor_class(iSensor_class* sensor_class);
    iSensor_class* get_sensor_class() const noexcept { return m_pClass; }

    // The row's container, built when the slot has none; its stale mark is cleared.
    iSensors_container* get_row_sensors(std::int32_t row);
    // The column is the low 16 bits; the sensor's value-set bit is set also when the value was the same.
    void set_value(std::int32_t column, std::int32_t row, const variant& value);
    void keep_row_container(std::int32_t row, bool keep);

    // Rows leaving at the ends: their containers forget their items and stay, stale.
    void pop_front(std::int32_t n);
    void pop_back(std::int32_t n);
    // Rows removed inside the window: their containers are detached and the slots emptied.
    void remove_at(std::int32_t row, std::int32_t n);

private:
    void forget(Sensor_row_slot& slot);
    void deactivate(Sensor_row_slot& slot);
    void clear(Sensor_row_slot& slot);

    Row_page_ring<Sensor_row_slot> m_ring;
    void* m_pOwner;
    iSensor_class* m_pClass = nullptr;
};
