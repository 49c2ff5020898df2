#include "qvm_os/thread_heap.h"

#include "qvm_os/memory_manager.h"
#include "qvm_os/process_point.h"
#include "qvm_os/qvm_tss.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace qvm_os::detail {
// Storage slots that must forget a thread's record when it ends (see qvm_tss.cpp).
void release_tss_slots(std::uint16_t thread_index);
} // namespace qvm_os::detail

namespace {

std::mutex g_index_mutex;
std::vector<std::uint16_t>* g_free_indexes; // reachable for the whole run
int g_next_index = 1;                       // 0 belongs to the process's main thread
int g_live = 0;

// Records made after a thread's own record was torn down (destructors of other thread-local
// objects); kept reachable and never reused.
std::vector<Qvm_thread_heap*>* g_late_records;

bool is_process_main_thread() {
    return static_cast<pid_t>(syscall(SYS_gettid)) == getpid();
}

std::uint16_t take_index() {
    const bool main_thread = is_process_main_thread();
    std::lock_guard<std::mutex> lock(g_index_mutex);
    ++g_live;
    if (main_thread)
        return 0;
    if (g_free_indexes && !g_free_indexes->empty()) {
        std::uint16_t index = g_free_indexes->back();
        g_free_indexes->pop_back();
        return index;
    }
    if (g_next_index >= qvm_max_threads) {
        std::fputs("qvm_os: too many threads with a thread heap\n", stderr);
        std::abort();
    }
    return static_cast<std::uint16_t>(g_next_index++);
}

void give_index(std::uint16_t index) {
    std::lock_guard<std::mutex> lock(g_index_mutex);
    --g_live;
    if (index == 0)
        return; // the user-interface thread's index is never handed to another thread
    if (!g_free_indexes)
        g_free_indexes = new std::vector<std::uint16_t>;
    g_free_indexes->push_back(index);
}

Qvm_thread_heap* make_record() {
    auto* rec = new Qvm_thread_heap;
    rec->memory_manager = new Memory_manager;
    rec->thread_index = take_index();
    Process_point::reset_thread(rec->thread_index);
    return rec;
}

void destroy_record(Qvm_thread_heap* rec) {
    qvm_os::detail::release_tss_slots(rec->thread_index);
    Process_point::reset_thread(rec->thread_index);
    delete rec->memory_manager;
    rec->memory_manager = nullptr;
    give_index(rec->thread_index);
    delete rec;
}

// The thread's record. Trivially destructible, so it stays readable while the thread's other
// thread-local and (on the main thread) static objects are destroyed: code run from their destructors
// finds the record gone and gets a late one instead of a freed one.
struct Thread_record_holder {
    Qvm_thread_heap* record = nullptr;
    bool torn_down = false;
};

thread_local Thread_record_holder t_holder;

// Frees the record when the thread ends. Its writes go to another object than the one being
// destroyed, so the compiler cannot drop them as stores into a dead object.
struct Thread_record_reaper {
    ~Thread_record_reaper() {
        t_holder.torn_down = true;
        if (t_holder.record)
            destroy_record(t_holder.record);
        t_holder.record = nullptr;
    }
};

thread_local Thread_record_reaper t_reaper;

} // namespace

Qvm_thread_heap* thread_heap() {
    Thread_record_holder& holder = t_holder;
    if (holder.record)
        return holder.record;
    Qvm_thread_heap* rec = make_record();
    if (!holder.torn_down) {
        (void)&t_reaper; // made on first use, so that it is destroyed when the thread ends
    } else {
        std::lock_guard<std::mutex> lock(g_index_mutex);
        if (!g_late_records)
            g_late_records = new std::vector<Qvm_thread_heap*>;
        g_late_records->push_back(rec);
    }
    holder.record = rec;
    return rec;
}

Qvm_thread_heap* existing_thread_heap() noexcept {
    return t_holder.record;
}

Qvm_thread_heap* init_qvm_thread_heap_instance(int, const char* name, int, int) {
    Qvm_thread_heap* rec = thread_heap();
    if (name) {
        std::strncpy(rec->name, name, sizeof(rec->name) - 1);
        rec->name[sizeof(rec->name) - 1] = '\0';
    }
    return rec;
}

void exit_qvm_thread_heap_instance(int, const char*, int) {
    Thread_record_holder& holder = t_holder;
    if (holder.record && !holder.torn_down) {
        destroy_record(holder.record);
        holder.record = nullptr;
    }
}

int qvm_thread_count() {
    std::lock_guard<std::mutex> lock(g_index_mutex);
    return g_live;
}
