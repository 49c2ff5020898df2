// The tree a project window shows beside its pages, at a large project's scale: a root item whose
// collection holds 100k items, the root open, read as a grid reads it (its row count and a screen of
// rows) after one property write, and after one element added and taken out again. A write of a value
// leaves the nodes as they are; a change of the collection lists them again.
#include "vqkernel/ports/CVQTreeDocPort.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

struct Tree_model {
    qThread* thread = nullptr;
    qType* folder = nullptr;
    qType* task = nullptr;
    int name = -1;
    qItem* root = nullptr;
    CSuperDocPort port;

    explicit Tree_model(int items) {
        auto& engine = qEngine_resources::instance();
        engine.unload(0, true);
        thread = Qarta_server::instance().allocate_qthread("", 2);
        Qarta_server::set_current_calling_thread(thread);
        task = engine.create_type(0x40490E01, "BenchTask");
        name = task->add_property("Name", variant::vt_string);
        folder = engine.create_type(0x40490E02, "BenchFolder");
        folder->add_collection("Tasks", task->get_type_code());
        root = engine.create_item(thread, folder);
        qCollection* tasks = root->get_collection("Tasks");
        for (int i = 0; i < items; ++i)
            tasks->CreateNewElement(thread)->set_property(thread, name, variant("Task"));
        port.SetRootItem(root, true);
        port.SetExpandLevel(1);
    }
    ~Tree_model() {
        port.SetRootItem(nullptr, false);
        qEngine_resources::instance().unload(0, true);
        Qarta_server::set_current_calling_thread(nullptr);
        Qarta_server::instance().free_qthread(thread);
    }
    // What a grid reads at a paint: the range and a screen of rows from the top.
    long read_screen() {
        long first = 0, last = 0;
        port.GetItemsRange(first, last);
        long seen = 0;
        for (Doc_item* d = port.GetItemAtPosition(first); d != nullptr && seen < 40; d = port.ReadNext(d))
            ++seen;
        return last + seen;
    }
};

void BM_ReadTheTreeAfterAPropertyWrite(benchmark::State& state) {
    Tree_model model(static_cast<int>(state.range(0)));
    model.read_screen();
    qItem* first = model.root->get_collection("Tasks")->GetAt(0);
    int turn = 0;
    for (auto _ : state) {
        first->set_property(model.thread, model.name, variant(std::to_string(++turn).c_str()));
        benchmark::DoNotOptimize(model.read_screen());
    }
}
BENCHMARK(BM_ReadTheTreeAfterAPropertyWrite)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ReadTheTreeAfterAnElementAdded(benchmark::State& state) {
    Tree_model model(static_cast<int>(state.range(0)));
    model.read_screen();
    qCollection* tasks = model.root->get_collection("Tasks");
    qItem* moved = tasks->GetAt(0);
    for (auto _ : state) {
        tasks->remove_element(model.thread, moved);
        tasks->add_element(model.thread, moved);
        benchmark::DoNotOptimize(model.read_screen());
    }
}
BENCHMARK(BM_ReadTheTreeAfterAnElementAdded)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
