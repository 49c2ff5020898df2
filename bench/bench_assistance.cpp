// User assistance: a message handed from four posting threads to one reader (goal: 1 us median a
// message), an idle pass of the user-interface thread with 1,000 window updates waiting (goal: 20 us)
// and one step of a moving body (goal: 50 ns).
#include "assistance/Mover2d.h"
#include "assistance/User_assistance_center.h"

#include "vqcore/asr_message_list.h"
#include "vqcore/update_request.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/qThread.h"

#include "qvm_os/qvm_tss.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace User_assistance;

// Four threads post as fast as they can while the benchmark's thread takes; the time is per message
// taken, post and take together, with the queue as busy as four producers make it.
void BM_PostAndTakeFourProducers(benchmark::State& state) {
    constexpr int producers = 4;
    Asr_message_list queue;
    Asr_queue_reader ui(queue, asr::ui);
    ui.attach();
    std::atomic<bool> stop{false};
    std::atomic<int> ready{0};
    // Producers keep at most this many messages waiting, so the queue stays short as in the program.
    std::atomic<int> in_queue{0};
    constexpr int most_waiting = 64;
    std::vector<std::thread> posters;
    for (int t = 0; t < producers; ++t)
        posters.emplace_back([&, t] {
            Asr_queue_reader reader(queue, t < 2 ? asr::extra_first + t : asr::assistant + (t - 2));
            reader.attach();
            ++ready;
            while (!stop.load(std::memory_order_relaxed)) {
                if (in_queue.load(std::memory_order_relaxed) >= most_waiting) {
                    std::this_thread::yield();
                    continue;
                }
                in_queue.fetch_add(1, std::memory_order_relaxed);
                reader.post(new Asr_message(64, 1), asr::ui);
            }
        });
    while (ready < producers)
        std::this_thread::yield();
    for (auto _ : state) {
        Asr_message_ptr m;
        if (ui.wait_take(m, 1000) == asr::found)
            in_queue.fetch_sub(1, std::memory_order_relaxed);
        benchmark::DoNotOptimize(m.get());
    }
    stop = true;
    for (std::thread& t : posters)
        t.join();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostAndTakeFourProducers)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

// A window that takes its updates and does nothing with them.
class Quiet_target : public User_assistance_interface {
public:
    long update_content(long, Update_content_commands*) override { return 0; }
    using User_assistance_interface::update_content;
};

// One idle pass with a thousand targets' updates waiting: it dispatches one, then a new one joins
// the end of the list, so every pass meets a full list.
void BM_IdlePassWithAThousandUpdates(benchmark::State& state) {
    Qarta_data_record* record = qarta_data.get();
    void* previous = record->kernel_thread;
    qThread* thread = Qarta_server::instance().allocate_qthread("assistance bench", 2, 0);
    record->kernel_thread = thread;
    {
        User_assistance_center centre;
        std::vector<Quiet_target> targets(1000);
        Update_request_list* list = thread_update_requests();
        for (Quiet_target& t : targets)
            list->post(1, &t);
        std::size_t next = 0;
        for (auto _ : state) {
            benchmark::DoNotOptimize(centre.on_idle());
            state.PauseTiming();
            list->post(1, &targets[next]);
            next = (next + 1) % targets.size();
            state.ResumeTiming();
        }
        while (list->take_due(0xFFFFFFFFu))
            ;
    }
    record->kernel_thread = previous;
    Qarta_server::instance().free_qthread(thread);
}
BENCHMARK(BM_IdlePassWithAThousandUpdates)->Repetitions(5)->ReportAggregatesOnly(true);

// One 20-ms step of a body on a spring towards its target (kept moving: the target jumps back and
// forth before it could come to rest).
void BM_Mover2dStep(benchmark::State& state) {
    physics::Mover2d m{physics::Mover2d_params{}};
    m.set_target(100.0f, 100.0f);
    int n = 0;
    for (auto _ : state) {
        m.step(20.0f);
        if (++n == 50) {
            n = 0;
            const auto p = m.get_position();
            m.set_target(p.x < 50.0f ? 100.0f : 0.0f, p.y < 50.0f ? 100.0f : 0.0f);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mover2dStep)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

BENCHMARK_MAIN();
