#include "presentation/Sensors_matrix.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

#include <algorithm>
#include <unordered_set>

namespace {

bool put_directly(const iSensors_container* container) {
    return container->test_flag(iSensors_container::head_direct);
}

// The matrices alive now: a sensor's change is delivered at idle, and its container names the matrix
// only as its owner.
std::unordered_set<const void*>& live_matrices() {
    static std::unordered_set<const void*> matrices;
    return matrices;
}

} // namespace

void Sensor_row_slot::release() {
    if (container && !put_directly(container))
        detach_container(container);
    container = nullptr;
    flags &= ~holds_container;
}

void Sensor_row_slot::unbind() {
    if (!container || put_directly(container))
        return;
    run_forget_me_for_every_sensor(container);
    container->set_flag(iSensors_container::head_stale);
    // The item goes too: the row that next takes the slot binds its own, and its sensors compute anew.
    container->bound_item_id = 0;
    container->clear_flag(iSensors_container::head_bound);
}

void Sensor_row_slot::destroy() {
    if (has_container())
        release();
    if (is_pending())
        clear_pending();
}

void Sensor_row_slot::unbind_run(Sensor_row_slot* slots, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        slots[i].unbind();
        slots[i].clear_pending();
    }
}

void Sensor_row_slot::release_run(Sensor_row_slot* slots, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i) {
        slots[i].release();
        slots[i].clear_pending();
    }
}

Sensors_matrix::Sensors_matrix(Sensors_matrix_presenter* presenter, std::int32_t rows_per_page,
                               std::uint16_t page_capacity)
    : m_ring(rows_per_page, 0, page_capacity), m_pPresenter(presenter) {
    live_matrices().insert(this);
}

Sensors_matrix::~Sensors_matrix() {
    live_matrices().erase(this);
    release_all_containers();
    if (m_pClass)
        destroy_sensor_class(m_pClass);
}

std::int32_t Sensors_matrix::append_row() {
    m_ring.push_back();
    return m_ring.count() - 1;
}

void Sensors_matrix::insert_row(std::int32_t row) {
    Sensor_row_slot& slot = m_ring.insert_at(row);
    slot.unbind();
    slot.clear_pending();
}

void Sensors_matrix::insert_rows(std::int32_t row, std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        insert_row(row + i);
}

void Sensors_matrix::append_rows(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        append_row();
}

void Sensors_matrix::prepend_rows(std::int32_t n) {
    for (std::int32_t i = 0; i < n; ++i)
        m_ring.push_front();
}

void Sensors_matrix::release_all_containers() {
    // Every container here was built by the matrix, those holding values put directly too: one left
    // undetached when its slot lets go of it would never be freed.
    m_ring.for_each_page_slot([](Sensor_row_slot& slot) {
        if (slot.container)
            slot.container->clear_flag(iSensors_container::head_direct);
        slot.release();
        if (slot.is_pending())
            slot.clear_pending();
    });
}

void Sensors_matrix::set_sensor_class(iSensor_class* sensor_class) {
    if (m_pClass == sensor_class)
        return;
    // Containers of the old class go before it: they are built again from the new one as rows need them.
    release_all_containers();
    if (m_pClass)
        destroy_sensor_class(m_pClass);
    m_pClass = sensor_class;
}

iSensors_container* Sensors_matrix::get_row_sensors(std::int32_t row) {
    if (row < 0 || row >= m_ring.count())
        return nullptr;
    Sensor_row_slot& slot = m_ring.get_slot(row);
    if (!slot.container && m_pClass)
        slot.set_container(build_sensors_container(m_pClass, this));
    if (slot.container && slot.container->test_flag(iSensors_container::head_stale))
        slot.container->clear_flag(iSensors_container::head_stale);
    return slot.container;
}

variant& Sensors_matrix::get_cell_value(variant& out, int column, std::int32_t row) {
    out = variant();
    if (row < 0 || row >= m_ring.count())
        return out;
    iSensors_container* container = m_ring.get_slot(row).container;
    if (iSensor* sensor = container ? container->get_sensor(column & 0xFFFF) : nullptr)
        sensor->get_value(out);
    return out;
}

void Sensors_matrix::set_value(std::int32_t column, std::int32_t row, const variant& value) {
    iSensors_container* container = get_row_sensors(row);
    iSensor* sensor = container ? container->get_sensor(column & 0xFFFF) : nullptr;
    if (!sensor)
        return;
    sensor->value = value;
    sensor->set_flag(iSensor::value_set);
}

void Sensors_matrix::set_row_values(std::int32_t row, const variant* values, std::uint32_t flags, int count) {
    iSensors_container* container = get_row_sensors(row);
    if (!container)
        return;
    container->clear_flag(iSensors_container::head_stale);
    container->set_flag(iSensors_container::head_direct);
    const int sensors = m_pClass ? container->get_sensors_count() : 0;
    int n = sensors;
    if (flags & values_up_to_count)
        n = std::clamp(count, 0, sensors);
    for (int i = 0; i < n; ++i) {
        iSensor* sensor = container->get_sensor(i);
        sensor->value = values[i];
        sensor->stale = false;
        sensor->set_flag(iSensor::value_set);
    }
    if (flags & values_empty_rest)
        for (int i = n; i < sensors; ++i) {
            iSensor* sensor = container->get_sensor(i);
            sensor->value = variant();
            sensor->stale = false;
            sensor->set_flag(iSensor::value_set);
        }
}

void Sensors_matrix::bind_data_row(std::int32_t row, const std::vector<variant>& properties) {
    iSensors_container* container = get_row_sensors(row);
    if (!container)
        return;
    // The row watches nothing: what its sensors computed for an item before is forgotten.
    for (int i = 0; i < container->get_sensors_count(); ++i)
        container->get_sensor(i)->expression.clear();
    run_forget_me_for_every_sensor_and_nullify_evaluator(container);
    set_row_values(row, properties.data(), values_up_to_count | values_empty_rest,
                   static_cast<int>(properties.size()));
}

void Sensors_matrix::reset_row(std::int32_t row) {
    if (row < 0 || row >= m_ring.count())
        return;
    Sensor_row_slot& slot = m_ring.get_slot(row);
    slot.unbind();
    slot.clear_pending();
    iSensors_container* container = get_row_sensors(row);
    if (!container)
        return;
    container->clear_flag(iSensors_container::head_stale);
    for (int i = 0; i < container->get_sensors_count(); ++i) {
        iSensor* sensor = container->get_sensor(i);
        sensor->value = variant();
        sensor->stale = false;
        sensor->set_flag(iSensor::value_set);
    }
}

void Sensors_matrix::keep_row_container(std::int32_t row, bool keep) {
    iSensors_container* container =
        row >= 0 && row < m_ring.count() ? m_ring.get_slot(row).container : nullptr;
    if (!container)
        return;
    if (keep)
        container->set_flag(iSensors_container::head_direct);
    else
        container->clear_flag(iSensors_container::head_direct);
}

void Sensors_matrix::pop_front(std::int32_t n) {
    m_ring.pop_front(n, [](Sensor_row_slot& s) {
        s.unbind();
        s.clear_pending();
    });
}

void Sensors_matrix::pop_back(std::int32_t n) {
    m_ring.pop_back(n, [](Sensor_row_slot& s) {
        s.unbind();
        s.clear_pending();
    });
}

void Sensors_matrix::remove_at(std::int32_t row, std::int32_t n) {
    if (row < 0 || n <= 0 || row >= m_ring.count())
        return;
    n = std::min(n, m_ring.count() - row);
    // The matrix built them all: one holding direct values is detached as well.
    m_ring.for_each_slot(row, n, [](Sensor_row_slot& s) {
        if (s.container)
            s.container->clear_flag(iSensors_container::head_direct);
    });
    const auto at = m_ring.locate(row);
    m_ring.destroy_slots(at.page, at.slot, n);
    m_ring.remove_slots(row, at.page, at.slot, n);
}

void Sensors_matrix::on_sensor_changed(const iSensor* sensor) {
    const iSensors_container* container = sensor ? sensor->container : nullptr;
    if (!container || !m_pPresenter)
        return;
    const int column = sensor->get_index();
    for (std::int32_t row = 0; row < m_ring.count(); ++row) {
        const Sensor_row_slot& slot = m_ring.get_slot(row);
        if (slot.has_container() && slot.container == container) {
            m_pPresenter->update_cell_from_sensor(column, row);
            return;
        }
    }
}

void Sensors_matrix::sensor_changed_handler(CFitClient* client, long id, long, long, void*) {
    iSensors_container* container = client ? client->get_sensors_container() : nullptr;
    if (!container || !live_matrices().contains(container->owner))
        return;
    static_cast<Sensors_matrix*>(container->owner)
        ->on_sensor_changed(container->get_sensor(static_cast<int>(id)));
}
