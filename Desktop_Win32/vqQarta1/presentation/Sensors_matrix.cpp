#include "presentation/Sensors_matrix.h"

#include "vqkernel/sensors.h"

namespace {

void drop_aux(Sensor_row_slot& slot) {
    if (slot.flags & Sensor_row_slot::aux_in_use) {
        slot.aux = 0;
        slot.flags &= ~Sensor_row_slot::aux_in_use;
    }
}

bool kept(const Sensor_row_slot& slot) {
    return (slot.flags & Sensor_row_slot::keep_container) != 0;
}

} // namespace

Sensors_matrix::Sensors_matrix(void* owner, std::int32_t rows_per_page, std::uint16_t page_capacity)
    : m_ring(rows_per_page, 0, page_capacity), m_pOwner(owner) {}

Sensors_matrix::~Sensors_matrix() {
    // Stale containers stay in vacated slots too: every slot of every page is visited.
    m_ring.for_each_page_slot([](Sensor_row_slot& slot) {
        if (slot.container && !kept(slot))
            detach_container(slot.container);
        slot.container = nullptr;
        slot.flags &= ~Sensor_row_slot::holds_container;
        drop_aux(slot);
    });
    if (m_pClass)
        destroy_sensor_class(m_pClass);
}

void Sensors_matrix::insert_rows(std::int32_t row, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        m_ring.insert_at(row + i);
}

void Sensors_matrix::append_rows(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        m_ring.push_back();
}

void Sensors_matrix::prepend_rows(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        m_ring.push_front();
}

void Sensors_matrix::set_sensor_class(iSensor_class* sensor_class) {
    if (m_pClass == sensor_class)
        return;
    // Containers of the old class go with it.
    m_ring.for_each_page_slot([this](Sensor_row_slot& slot) { clear(slot); });
    if (m_pClass)
        destroy_sensor_class(m_pClass);
    m_pClass = sensor_class;
}

iSensors_container* Sensors_matrix::get_row_sensors(std::int32_t row) {
    if (row < 0 || row >= m_ring.count())
        return nullptr;
    Sensor_row_slot& slot = m_ring.get_slot(row);
    if (!slot.container && m_pClass) {
        slot.container = build_sensors_container(m_pClass, m_pOwner);
        if (slot.container)
            slot.flags |= Sensor_row_slot::holds_container;
    }
    if (slot.container && slot.container->test_flag(iSensors_container::head_stale))
        slot.container->clear_flag(iSensors_container::head_stale);
    return slot.container;
}

void Sensors_matrix::set_value(std::int32_t column, std::int32_t row, const variant& value) {
    iSensors_container* container = get_row_sensors(row);
    iSensor* sensor = container ? container->get_sensor(column & 0xFFFF) : nullptr;
    if (!sensor)
        return;
    sensor->value = value;
    sensor->set_flag(iSensor::value_set);
}

void Sensors_matrix::keep_row_container(std::int32_t row, bool keep) {
    if (row < 0 || row >= m_ring.count())
        return;
    Sensor_row_slot& slot = m_ring.get_slot(row);
    slot.flags = keep ? (slot.flags | Sensor_row_slot::keep_container)
                      : (slot.flags & ~Sensor_row_slot::keep_container);
}

void Sensors_matrix::forget(Sensor_row_slot& slot) {
    if (slot.container && !kept(slot)) {
        run_forget_me_for_every_sensor(slot.container);
        slot.container->set_flag(iSensors_container::head_stale);
    }
    drop_aux(slot);
}

void Sensors_matrix::deactivate(Sensor_row_slot& slot) {
    if (slot.container && !kept(slot))
        deactivate_sensors(slot.container);
    drop_aux(slot);
}

void Sensors_matrix::clear(Sensor_row_slot& slot) {
    if (slot.container && !kept(slot))
        detach_container(slot.container);
    slot.container = nullptr;
    slot.flags &= ~(Sensor_row_slot::holds_container | Sensor_row_slot::keep_container);
    drop_aux(slot);
}

void Sensors_matrix::pop_front(std::int32_t n) {
    if (n >= m_ring.count())
        m_ring.pop_front(n, [this](Sensor_row_slot& s) { deactivate(s); });
    else
        m_ring.pop_front(n, [this](Sensor_row_slot& s) { forget(s); });
}

void Sensors_matrix::pop_back(std::int32_t n) {
    if (n >= m_ring.count())
        m_ring.pop_back(n, [this](Sensor_row_slot& s) { deactivate(s); });
    else
        m_ring.pop_back(n, [this](Sensor_row_slot& s) { forget(s); });
}

void Sensors_matrix::remove_at(std::int32_t row, std::int32_t n) {
    m_ring.remove_at(row, n, [this](Sensor_row_slot& s) { clear(s); });
}
