// A sheet's cell sensors, one sensors container per loaded row, in a ring of 32-row pages aligned row
// for row with the data window. Containers are recycled per slot: rows that leave at an end leave their
// container behind, unbound, for the row that next takes the slot, so scrolling builds no containers.
#pragma once

#include "presentation/Row_page_ring.h"

#include "vqcore/h_ptr.h"
#include "vqcore/variant.h"

#include <cstdint>
#include <vector>

class CFitClient;
class iSensor_class;
struct iSensor;
struct iSensors_container;

struct Sensor_row_slot {
    enum : std::uint32_t {
        holds_container = 0x1,
        pending = 0x2,
    };
    std::uint32_t flags = 0;
    iSensors_container* container = nullptr;
    std::uint32_t pending_word = 0; // meaningful only while `pending` is set

    bool test_flag(std::uint32_t flag) const noexcept { return (flags & flag) != 0; }
    void set_flag(std::uint32_t flag, bool on = true) noexcept { flags = on ? flags | flag : flags & ~flag; }
    bool has_container() const noexcept { return test_flag(holds_container); }
    bool is_pending() const noexcept { return test_flag(pending); }
    // The slot holds the container from now on (none: holds none); the one held before is not touched.
    void set_container(iSensors_container* c) noexcept {
        container = c;
        set_flag(holds_container, c != nullptr);
    }
    // The container is detached (unless its values were put directly) and the slot holds none.
    void release();
    // The container forgets what its sensors watched and its item, and stays in the slot; one whose
    // values were put directly is left alone.
    void unbind();
    void clear_pending() noexcept {
        pending_word = 0;
        flags &= ~pending;
    }
    void destroy();
    static void unbind_run(Sensor_row_slot* slots, std::int32_t n);
    static void release_run(Sensor_row_slot* slots, std::int32_t n);
};

// Whoever shows the matrix's cells: told when a cell's sensor has a new value.
class Sensors_matrix_presenter {
public:
    virtual void update_cell_from_sensor(int column, std::int32_t row) = 0;

protected:
    ~Sensors_matrix_presenter() = default;
};

class Sensors_matrix : public h_target {
public:
    explicit Sensors_matrix(Sensors_matrix_presenter* presenter, std::int32_t rows_per_page = 32,
                            std::uint16_t page_capacity = 4);
    ~Sensors_matrix() override;

    Row_page_ring<Sensor_row_slot>& ring() noexcept { return m_ring; }
    std::int32_t count() const noexcept { return m_ring.count(); }
    std::int32_t get_row_count() const noexcept { return m_ring.count(); }
    Sensors_matrix_presenter* get_presenter() const noexcept { return m_pPresenter; }
    // A presenter that goes first lets go of the matrix the sheet may still hold.
    void set_presenter(Sensors_matrix_presenter* presenter) noexcept { m_pPresenter = presenter; }

    // A row at the end (its slot as the last row there left it); answers its index.
    std::int32_t append_row();
    // A row at the index, the rows from it on moving up; the new row takes the stale container of the
    // slot past the last row, unbound.
    void insert_row(std::int32_t row);
    void append_rows(std::int32_t n);
    void prepend_rows(std::int32_t n);
    void insert_rows(std::int32_t row, std::int32_t n);

    // The class the containers are built from (owned); the old one is destroyed after every container
    // built from it was released.
    void set_sensor_class(iSensor_class* sensor_class);
    iSensor_class* get_sensor_class() const noexcept { return m_pClass; }

    // The row's container, built when the slot has none; its stale mark is cleared.
    iSensors_container* get_row_sensors(std::int32_t row);
    // The current value of the cell's sensor (the column is the low 16 bits); empty outside the matrix.
    variant& get_cell_value(variant& out, int column, std::int32_t row);
    // The column is the low 16 bits; the sensor's value-set bit is set also when the value was the same.
    void set_value(std::int32_t column, std::int32_t row, const variant& value);
    enum : std::uint32_t { values_up_to_count = 0x1, values_empty_rest = 0x4 };
    // Puts values into the row's sensors directly (the container is then neither bound nor detached
    // by the matrix): every sensor of the class, or only the first `count` with values_up_to_count;
    // with values_empty_rest the sensors after them become empty.
    void set_row_values(std::int32_t row, const variant* values, std::uint32_t flags, int count);
    // The row's sensors show a data row's values, one per column in order (its container built when
    // the row has none); the sensors past the values are empty. Nothing is evaluated for the row.
    void bind_data_row(std::int32_t row, const std::vector<variant>& properties);
    // The row's container unbound (or built), every sensor empty and valid.
    void reset_row(std::int32_t row);
    // Marks the row's container as holding values put directly, or not.
    void keep_row_container(std::int32_t row, bool keep);
    // Every slot of every page, rows or not, lets its container go.
    void release_all_containers();

    // Rows leaving at the ends: their containers are unbound and stay, stale.
    void pop_front(std::int32_t n);
    void pop_back(std::int32_t n);
    // Rows removed inside the window: their containers are detached and the slots emptied.
    void remove_at(std::int32_t row, std::int32_t n);

    // The handler of every sensor of a matrix's class: the first row whose container holds the sensor
    // has the presenter update that cell; a sensor in no row is ignored.
    void on_sensor_changed(const iSensor* sensor);
    static void sensor_changed_handler(CFitClient* client, long id, long stage, long flags, void* subject);

private:
    Row_page_ring<Sensor_row_slot> m_ring;
    Sensors_matrix_presenter* m_pPresenter;
    iSensor_class* m_pClass = nullptr;
};
