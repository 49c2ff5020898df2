// Kernel throughput: 1M items created with 10M property writes (journaled, as the program does them),
// a project of 100k items saved and opened again, and one value of it changed and saved: into the
// open file (its changed rows only) and as a whole copy; a script's read of a collection member of
// 10k items, made and never made; the heap each of 100k items keeps; a script loop writing one member
// a million times in one transaction; the reading of an archive of 300k item rows (a project of 100k
// activities) as an open reads it (goal: under 100 ms).
#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"

#include "bench_tuned_heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <malloc.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Model {
    qType* type = nullptr;
    int props[10] = {};
    qThread* thread = nullptr;

    Model() {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        type = engine.create_type(0x40480E01, "BenchActivity");
        const std::uint32_t kinds[] = {
            variant::vt_string, variant::vt_long, variant::vt_date, variant::vt_number, variant::vt_long,
            variant::vt_long,   variant::vt_bool, variant::vt_long, variant::vt_span,   variant::vt_string};
        for (int i = 0; i < 10; ++i)
            props[i] = type->add_property("P" + std::to_string(i), kinds[i]);
    }
    ~Model() {
        qarta_archive::instance().close_document(nullptr);
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }

    void fill(int items, bool commit_every_10k) {
        const variant values[10] = {variant("Excavation"),
                                    variant(12),
                                    variant(vq_date(2025, 3, 3, 8, 0)),
                                    variant(vq_number(1250)),
                                    variant(3),
                                    variant(4),
                                    variant(true),
                                    variant(7),
                                    variant(date_time_span(90)),
                                    variant("Zone A")};
        auto& engine = qEngine_resources::instance();
        for (int i = 0; i < items; ++i) {
            qItem* item = engine.create_item(thread, type);
            for (int p = 0; p < 10; ++p)
                item->set_property(thread, props[p], values[p]);
            if (commit_every_10k && i % 10000 == 9999)
                thread->commit_transaction();
        }
        thread->commit_transaction();
    }
};

void BM_Create1MItemsSet10MProperties(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        model->thread->set_undo_budget(1u << 20);
        state.ResumeTiming();
        model->fill(1'000'000, true);
        benchmark::DoNotOptimize(model->type->GetQAllItemCollection()->GetElementsNo());
        state.PauseTiming(); // the tear-down is not measured
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 11'000'000);
}
BENCHMARK(BM_Create1MItemsSet10MProperties)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SaveAndReopen100kItems(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vq_bench_kernel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "bench.qvp").string();
    auto& archive = qarta_archive::instance();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        model->fill(100'000, true);
        model->thread->clear_undo_history();
        state.ResumeTiming();
        if (archive.save(nullptr, path) != qarta_archive::result_loaded)
            state.SkipWithError(archive.last_error().c_str());
        archive.close_document(nullptr);
        if (archive.read(nullptr, path, "") != qarta_archive::result_loaded)
            state.SkipWithError(archive.last_error().c_str());
        benchmark::DoNotOptimize(qEngine_resources::instance().item_count());
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveAndReopen100kItems)->Unit(benchmark::kMillisecond)->Iterations(3);

// One value changed, then saved: into the open file itself (argument 0: the changed row only) or as
// a copy beside it (argument 1: the whole file, as every save wrote it before).
void BM_SaveOneChangeOf100kItems(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vq_bench_kernel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "open.qvp").string();
    const std::string copy = (folder / "copy.qvp").string();
    const bool whole = state.range(0) != 0;
    auto& archive = qarta_archive::instance();
    auto model = std::make_unique<Model>();
    model->fill(100'000, true);
    model->thread->clear_undo_history();
    if (archive.save(nullptr, path) != qarta_archive::result_loaded)
        state.SkipWithError(archive.last_error().c_str());
    qItem* item = model->type->GetQAllItemCollection()->GetAt(50'000);
    long round = 0;
    for (auto _ : state) {
        item->set_property(model->thread, model->props[1], variant(++round));
        model->thread->commit_transaction();
        const int code =
            whole ? archive.save(nullptr, copy, qarta_archive::save_copy) : archive.save(nullptr, path);
        if (code != qarta_archive::result_loaded)
            state.SkipWithError(archive.last_error().c_str());
    }
    model.reset();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveOneChangeOf100kItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// "self.Steps.count" on each of 10k activities: argument 0, each has made its steps (one step);
// argument 1, none has (most activities have no steps).
void BM_ScriptReadsACollectionMemberOf10kItems(benchmark::State& state) {
    Model model;
    qType* step = qEngine_resources::instance().create_type(0x40480E02, "BenchStep");
    step->add_property("Name", variant::vt_string);
    const int steps = model.type->add_collection("Steps", 0x40480E02);
    const bool made = state.range(0) == 0;
    std::vector<kernel::script::Value> selves;
    auto& engine = qEngine_resources::instance();
    for (int i = 0; i < 10'000; ++i) {
        qItem* item = engine.create_item(model.thread, model.type);
        if (made)
            item->get_collection(steps)->CreateNewElement(model.thread);
        selves.push_back(kernel::script::Value::from_object(kernel::binding::item_object(item)));
    }
    model.thread->commit_transaction();
    Qvm_expression read("self.Steps.count");
    auto& machine = kernel::script::Script_machine::current();
    for (auto _ : state)
        for (const auto& self : selves)
            benchmark::DoNotOptimize(read.evaluate(machine, self));
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_ScriptReadsACollectionMemberOf10kItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The heap an item keeps: 100k items of ten properties made (argument 0) or opened from their saved
// project (argument 1), the heap in use after less the heap before, per item. What a load needed only
// while it read (the file's bytes, its records) and gave back counts for nothing.
// The heap's blocks in use, those it maps on their own included, less what the kernel's pools hold for
// items to come: the blocks of items let go before (by an earlier case of this program) would
// otherwise serve the new ones unseen, as they do in no user's first open.
std::size_t heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd - qItem::pooled_spare_bytes();
}

void BM_HeapPerItemOf100kItems(benchmark::State& state) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("vq_bench_kernel_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "heap.qvp").string();
    const bool opened = state.range(0) != 0;
    auto& archive = qarta_archive::instance();
    double per_item = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto model = std::make_unique<Model>();
        if (opened) {
            model->fill(100'000, true);
            model->thread->clear_undo_history();
            if (archive.save(nullptr, path) != qarta_archive::result_loaded)
                state.SkipWithError(archive.last_error().c_str());
            archive.close_document(nullptr);
        }
        ::malloc_trim(0);
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        if (opened) {
            if (archive.read(nullptr, path, "") != qarta_archive::result_loaded)
                state.SkipWithError(archive.last_error().c_str());
        } else {
            model->fill(100'000, true);
            model->thread->clear_undo_history();
        }
        state.PauseTiming();
        const std::size_t items = qEngine_resources::instance().item_count();
        per_item = (static_cast<double>(heap_in_use()) - static_cast<double>(before)) /
                   static_cast<double>(items ? items : 1);
        model.reset();
        state.ResumeTiming();
    }
    state.counters["heap_bytes_per_item"] = per_item;
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_HeapPerItemOf100kItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A script loop writing one member of an existing item a million times in one transaction: the heap
// the loop leaves in use until the commit ("heap_bytes", the journal's records among it) and the
// records themselves ("journal_records"). Undo needs the member's value from before the loop alone.
void BM_ScriptWritesOneMember1MTimesInOneTransaction(benchmark::State& state) {
    Model model;
    qItem* item = qEngine_resources::instance().create_item(model.thread, model.type);
    model.thread->commit_transaction();
    const auto self = kernel::script::Value::from_object(kernel::binding::item_object(item));
    Qvm_expression loop("dim i\nfor i = 1 to 1000000\n  self.P1 = i\nnext");
    auto& machine = kernel::script::Script_machine::current();
    double heap = 0;
    double records = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ::malloc_trim(0);
        const std::size_t before = heap_in_use();
        state.ResumeTiming();
        loop.execute(machine, self);
        state.PauseTiming();
        heap = static_cast<double>(heap_in_use()) - static_cast<double>(before);
        records = static_cast<double>(model.thread->open_changes());
        model.thread->commit_transaction();
        model.thread->clear_undo_history();
        state.ResumeTiming();
    }
    state.counters["heap_bytes"] = heap;
    state.counters["journal_records"] = records;
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_ScriptWritesOneMember1MTimesInOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);

// The archive of a project of 100k activities (300k item rows of about 100 bytes each), read packed as
// an open reads it: "cpu" is the reading thread's time, the item checks running beside it.
void BM_ReadArchiveOf300kItemRows(benchmark::State& state) {
    namespace st = kernel::storage;
    const std::string folder =
        std::filesystem::temp_directory_path() / ("bench_archive_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/site.qvp";
    {
        st::Archive_image image;
        image.kind = "project";
        image.types.push_back({0x40400220u, "Activity", 0x100, 300001, {}});
        image.item_source.count = 300000;
        image.item_source.fill = [](std::size_t i, st::Item_record& r) {
            r.id_hi = 0x40400220u;
            r.id_lo = static_cast<std::uint32_t>(i + 1);
            r.properties.assign(60 + i * 7 % 80, static_cast<std::uint8_t>(i));
        };
        std::string error;
        if (!st::write_archive(file, image, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    for (auto _ : state) {
        st::Archive_image image;
        const auto r = st::read_archive(file, image, st::Lock_mode::none, nullptr, true);
        if (r.status != st::Read_status::ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image.packed.data());
    }
    state.SetItemsProcessed(state.iterations() * 300000);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_ReadArchiveOf300kItemRows)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

// The heap as the program sets it up at its start: the kernel's items and values come from it as they
// do in the program.
int main(int argc, char** argv) {
    return bench::run_over_tuned_heap(argc, argv);
}
