// A 10k-activity project saved into and reopened from a database, through the embedded driver and
// through a server on the local socket (a private server the program starts).
#include "pg_test_server.h"

#include "vqkernel/database/database_driver.h"
#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/project_database.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace kernel::database;

namespace {

constexpr int activities = 10000;

kernel::storage::Archive_image project_image() {
    kernel::storage::Archive_image img;
    img.kind = "project";
    img.contents.push_back({10, "SLCA", 1000, std::vector<std::uint8_t>(2000, 7)});
    img.types.push_back({7, "Activity", 0x10, activities + 1, std::vector<std::uint8_t>(400, 1)});
    for (std::uint32_t i = 0; i < activities; ++i) {
        std::vector<std::uint8_t> props(120);
        for (std::size_t k = 0; k < props.size(); ++k)
            props[k] = static_cast<std::uint8_t>(i + k);
        img.items.push_back({7, i + 1, std::move(props)});
    }
    return img;
}

vqtest::Pg_test_server* server() {
    static std::unique_ptr<vqtest::Pg_test_server> s = [] {
        auto p = std::make_unique<vqtest::Pg_test_server>();
        std::string error;
        if (!p->start(error))
            p.reset();
        return p;
    }();
    return s.get();
}

// A fresh database of the driver: a file, or a new database of the private server.
std::string fresh_database(Db_driver& driver, const std::string& name) {
    static int serial = 0;
    const std::string tag = name + std::to_string(++serial);
    if (name == "sqlite") {
        const auto path = std::filesystem::temp_directory_path() / ("vq-bench-" + tag + ".vqdb");
        std::filesystem::remove(path);
        return path.string();
    }
    auto* s = server();
    if (!s)
        return {};
    std::string error;
    auto admin = driver.open(s->conninfo("postgres"), false, error);
    if (!admin || !admin->execute("CREATE DATABASE " + tag, {}, nullptr, error))
        return {};
    return s->conninfo(tag);
}

void save_and_reopen(benchmark::State& state, const char* driver_name) {
    std::string error;
    Db_driver* driver = load_database_driver(driver_name, error);
    if (!driver) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string database = fresh_database(*driver, driver_name);
    if (database.empty()) {
        state.SkipWithError("no database for the driver");
        return;
    }
    auto db = Project_database::create(*driver, database, "bench", "Bench#123", error);
    if (!db) {
        state.SkipWithError(error.c_str());
        return;
    }
    const auto image = project_image();
    for (auto _ : state) {
        if (!db->save_image(image, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto reopened = Project_database::open(*driver, database, error);
        kernel::storage::Archive_image back;
        if (!reopened || !reopened->load_image(back, error) || back.items.size() != image.items.size()) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(state.iterations() * activities);
    if (std::string(driver_name) == "sqlite")
        std::filesystem::remove(database);
}

// Goal: at most 0.2 s per save and reopen.
void BM_SaveAndReopen_Sqlite(benchmark::State& state) {
    save_and_reopen(state, "sqlite");
}
// Goal: at most 1 s per save and reopen on the local socket.
void BM_SaveAndReopen_Postgresql(benchmark::State& state) {
    save_and_reopen(state, "postgresql");
}

BENCHMARK(BM_SaveAndReopen_Sqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAndReopen_Postgresql)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
