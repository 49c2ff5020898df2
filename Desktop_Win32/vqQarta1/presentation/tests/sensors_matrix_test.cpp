// The cell sensors of loaded rows: values put into a row directly, rows reset, every container let go
// before a new column set, and a change of the data a cell shows reaching the row that shows it.
#include "presentation_fixture.h"

#include "presentation/Sensors_matrix.h"

#include "vqkernel/fit_binding.h"
#include "vqkernel/sensors.h"

#include <utility>
#include <vector>

namespace {

struct Heard_cells : Sensors_matrix_presenter {
    void update_cell_from_sensor(int column, std::int32_t row) override { cells.emplace_back(column, row); }
    std::vector<std::pair<int, std::int32_t>> cells;
};

iSensor_class* three_columns() {
    iSensor_class* sensor_class = create_sensor_class("[Sensor_matrix]", nullptr, 3);
    Sensor_class_builder builder;
    builder.start(sensor_class);
    for (const char* expression : {"Code", "Name", "Code"})
        builder.add_sensor(&Sensors_matrix::sensor_changed_handler, 0x800, 0x2000, 0, expression);
    return builder.finish();
}

TEST(Sensors_matrix, ValuesPutIntoARowFillTheCountAskedForAndEmptyTheRestWhenAsked) {
    struct Case {
        const char* name;
        std::uint32_t flags;
        int count;
        const char* expected[3]; // null: the sensor keeps its earlier value
    } cases[] = {
        {"every sensor of the class", 0, 1, {"a", "b", "c"}},
        {"only the count", Sensors_matrix::values_up_to_count, 2, {"a", "b", nullptr}},
        {"the count, the rest empty",
         Sensors_matrix::values_up_to_count | Sensors_matrix::values_empty_rest,
         1,
         {"a", "", ""}},
    };
    const variant values[] = {variant("a"), variant("b"), variant("c")};
    for (const auto& c : cases) {
        ipointer<Sensors_matrix> matrix(new Sensors_matrix(nullptr));
        matrix->set_sensor_class(three_columns());
        EXPECT_EQ(matrix->append_row(), 0);
        matrix->set_value(2, 0, variant("before"));
        matrix->set_row_values(0, values, c.flags, c.count);
        iSensors_container* container = matrix->get_row_sensors(0);
        ASSERT_NE(container, nullptr) << c.name;
        EXPECT_TRUE(container->test_flag(iSensors_container::head_direct)) << c.name;
        for (int column = 0; column < 3; ++column) {
            variant v;
            matrix->get_cell_value(v, column, 0);
            const char* want = c.expected[column] ? c.expected[column] : (column == 2 ? "before" : "");
            EXPECT_EQ(v.ToString().str(), want) << c.name << " column " << column;
        }
    }
    // Without a class the row's container has no sensors: nothing is written.
    ipointer<Sensors_matrix> bare(new Sensors_matrix(nullptr));
    bare->append_row();
    bare->set_row_values(0, values, 0, 3);
    variant v("untouched");
    EXPECT_TRUE(bare->get_cell_value(v, 0, 0).IsEmpty());
}

TEST(Sensors_matrix, ContainersLeftBeyondTheRowsAreReleasedWithTheRest) {
    ipointer<Sensors_matrix> matrix(new Sensors_matrix(nullptr));
    matrix->set_sensor_class(three_columns());
    matrix->append_rows(5);
    for (int r = 0; r < 5; ++r)
        ASSERT_NE(matrix->get_row_sensors(r), nullptr);
    const variant values[] = {variant("x"), variant("y"), variant("z")};
    matrix->set_row_values(4, values, 0, 3);
    // Rows leaving at the end leave their containers in the slots past the last row.
    matrix->pop_back(3);
    int held = 0;
    matrix->ring().for_each_page_slot([&](Sensor_row_slot& slot) { held += slot.container != nullptr; });
    EXPECT_EQ(held, 5);
    matrix->release_all_containers();
    held = 0;
    matrix->ring().for_each_page_slot([&](Sensor_row_slot& slot) {
        held += slot.container != nullptr || slot.has_container() || slot.is_pending();
    });
    EXPECT_EQ(held, 0) << "the leak checker sees the ones not detached";
    // A reset row gets a fresh container whose sensors are empty and valid.
    matrix->reset_row(1);
    iSensors_container* container = matrix->get_row_sensors(1);
    ASSERT_NE(container, nullptr);
    for (int column = 0; column < 3; ++column) {
        EXPECT_TRUE(container->get_sensor(column)->has_value()) << column;
        EXPECT_TRUE(container->get_sensor(column)->value.IsEmpty()) << column;
    }
}

class Sensors_matrix_changes : public Presentation_fixture {};

TEST_F(Sensors_matrix_changes, AChangedNameReachesTheRowShowingItAndADroppedRowHearsNothing) {
    qItem* first = add_activity("A1", "First");
    qItem* second = add_activity("A2", "Second");
    Heard_cells presenter;
    ipointer<Sensors_matrix> matrix(new Sensors_matrix(&presenter));
    matrix->set_sensor_class(three_columns());
    matrix->append_rows(2);
    qItem* items[] = {first, second};
    for (int r = 0; r < 2; ++r) {
        iSensors_container* container = matrix->get_row_sensors(r);
        ASSERT_NE(container, nullptr);
        for (int column = 0; column < 3; ++column)
            container->get_sensor(column)->expression = column == 1 ? "Name" : "Code";
        bind_sensors_container(container, items[r], r, true);
        variant v;
        matrix->get_cell_value(v, 1, r);
        ASSERT_EQ(v.ToString().str(), r == 0 ? "First" : "Second");
    }
    ASSERT_TRUE(second->setQString("Name", vq_string("Renamed")));
    CTimerManager::instance().OnIdle();
    EXPECT_EQ(presenter.cells, (std::vector<std::pair<int, std::int32_t>>{{1, 1}}));
    variant v;
    EXPECT_EQ(matrix->get_cell_value(v, 0x10001, 1).ToString().str(), "Renamed")
        << "the column is the low 16 bits";

    // The row leaves the window before the change is delivered: nobody is told.
    presenter.cells.clear();
    ASSERT_TRUE(second->setQString("Name", vq_string("Again")));
    matrix->pop_back(1);
    CTimerManager::instance().OnIdle();
    EXPECT_TRUE(presenter.cells.empty());
    // A matrix whose presenter went hears nothing either.
    matrix->set_presenter(nullptr);
    ASSERT_TRUE(first->setQString("Name", vq_string("Gone")));
    CTimerManager::instance().OnIdle();
    EXPECT_TRUE(presenter.cells.empty());
}

} // namespace
