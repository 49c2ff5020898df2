// The data grid's cell sensors: they follow their row's data and tell the grid which cell changed, and
// they live in a pool of 50-sensor blocks that grows a block at a time and reports its figures.
#include "controls/Data_grid_sensor.h"

#include "vqcore/cache_manager.h"

#include "vqkernel/sensors.h"
#include "vqkernel/tests/kernel_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// The sensors' pool as the cache manager's memory report shows it.
SCacheMemoryInfo pool_line() {
    SCacheMemoryInfo info;
    EXPECT_TRUE(cache_memory_info("Data_grid_sensor", info)) << "the pool is in the report";
    return info;
}

struct Changes : Data_grid_sensor_listener {
    void on_cell_changed(long row, long column) override { cells.emplace_back(row, column); }
    std::vector<std::pair<long, long>> cells;
};

struct Sensor_deleter {
    void operator()(Data_grid_sensor* s) const noexcept { delete s; }
};
using Sensor_ptr = std::unique_ptr<Data_grid_sensor, Sensor_deleter>;

void idle() {
    while (CTimerManager::instance().OnIdle()) {
    }
}

class DataGridSensorTest : public Kernel_fixture {};

TEST_F(DataGridSensorTest, FollowsTheRowsDataAndNamesTheChangedCell) {
    qItem* item = new_activity("Dig", 3);
    thread->commit_transaction();
    CFitServer row;
    row.SetServerItem(item);
    Changes changes;
    Sensor_ptr cell(Data_grid_sensor::Create(&changes, 4, 2));
    ASSERT_NE(cell, nullptr);
    cell->SetRowServer(&row);
    cell->SetExpression("self.Duration * 2");
    EXPECT_EQ(cell->GetValue().ToLong(), 6);

    item->set_property(thread, duration, variant(5L));
    thread->commit_transaction();
    idle();
    EXPECT_EQ(changes.cells, (std::vector<std::pair<long, long>>{{4, 2}}));
    EXPECT_EQ(cell->GetValue().ToLong(), 10);

    cell->SetRowServer(nullptr);
    row.SetServerItem(nullptr);
}

TEST(DataGridSensorPool, GrowsByOneBlockWhenEverySlotIsTakenAndReportsItsFigures) {
    init_Data_grid_sensor_cache();
    EXPECT_EQ(init_Data_grid_sensor_cache(), 1);
    const SCacheMemoryInfo before = pool_line();
    EXPECT_STREQ(before.name, "Data_grid_sensor");
    EXPECT_EQ(before.block_elements, 50);
    const long in_use = before.new_count - before.delete_count;
    const long free_slots = before.block_count * 50 - in_use;

    std::vector<Sensor_ptr> cells;
    for (long i = 0; i <= free_slots; ++i)
        cells.emplace_back(Data_grid_sensor::Create(nullptr, i, 0));
    const SCacheMemoryInfo grown = pool_line();
    EXPECT_EQ(grown.block_count, before.block_count + 1);
    EXPECT_EQ(grown.new_count, before.new_count + free_slots + 1);
    EXPECT_EQ(grown.peak_in_use, in_use + free_slots + 1);
    EXPECT_EQ(grown.element_size, sizeof(Data_grid_sensor));
    EXPECT_EQ(grown.bytes, static_cast<std::size_t>(grown.block_count) * 50 * sizeof(Data_grid_sensor));

    cells.clear();
    const SCacheMemoryInfo after = pool_line();
    EXPECT_EQ(after.delete_count, before.delete_count + free_slots + 1);
    EXPECT_EQ(after.block_count, grown.block_count) << "blocks stay until exit";
}

// The walk over the sensors handed out finds exactly those alive, also after they were given back in
// another order than they were taken (when the queue's slots no longer say which are out).
TEST(DataGridSensorPool, TheWalkFindsTheSensorsHandedOut) {
    init_Data_grid_sensor_cache();
    const auto walked = [] {
        std::set<void*> out;
        std::size_t position = 0;
        for (void* e = Data_grid_sensor__MemoryCache::GetFirstCachedElement(position); e != nullptr;
             e = Data_grid_sensor__MemoryCache::GetNextCachedElement(position))
            out.insert(e);
        return out;
    };
    const std::set<void*> before = walked();
    std::vector<Sensor_ptr> cells;
    for (long i = 0; i < 60; ++i)
        cells.emplace_back(Data_grid_sensor::Create(nullptr, i, 0));
    // Give back every third, from the end.
    for (std::size_t i = cells.size(); i-- > 0;)
        if (i % 3 == 0)
            cells[i].reset();
    std::set<void*> alive = before;
    for (const Sensor_ptr& c : cells)
        if (c)
            alive.insert(c.get());
    EXPECT_EQ(walked(), alive);
}

TEST(DataGridSensorPoolDeathTest, NoSensorOnceThePoolIsGone) {
    EXPECT_EXIT(
        {
            init_Data_grid_sensor_cache();
            Data_grid_sensor__MemoryCache::shut_down();
            SCacheMemoryInfo gone;
            const bool none = Data_grid_sensor::Create(nullptr, 0, 0) == nullptr &&
                              !cache_memory_info("Data_grid_sensor", gone) &&
                              init_Data_grid_sensor_cache() == 0;
            std::exit(none ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
