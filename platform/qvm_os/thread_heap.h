#pragma once

#include "qvm_os/conditional_variable.h"

#include <cstdint>

class Memory_manager;

// Threads are numbered from 1; 0 is the process's main thread, the user-interface thread. An index
// is reused after its thread ended.
inline constexpr int qvm_max_threads = 4096;

// One record per thread. The slots are owned by the layers above; this layer only keeps them per
// thread and clears them when the thread ends.
struct Qvm_thread_heap {
    Memory_manager* memory_manager = nullptr;
    void* vm = nullptr; // the thread's script-machine context (null: none)
    std::uint16_t thread_index = 0;
    void* update_requests = nullptr; // the thread's update-request list
    void* readers[8] = {};           // assistance-queue readers (slots 4 and 6 in use)
    void* kernel_thread = nullptr;   // the thread's current kernel thread
    void* current_vm = nullptr;
    bool edit_step = false;
    void* interface_element_list = nullptr;    // the views that show something (vqcore's holder list)
    void* focused_interface_element = nullptr; // the view that became active last
    qWaiter_record waiter; // the thread's record for condition variables
    char name[64] = {};
};

// The calling thread's record, made on first use (never null).
Qvm_thread_heap* thread_heap();
// The calling thread's record when it has one now (none after exit_qvm_thread_heap_instance); never
// makes one.
Qvm_thread_heap* existing_thread_heap() noexcept;

// Makes sure the calling thread has a record and names it (name may be null).
Qvm_thread_heap* init_qvm_thread_heap_instance(int kind, const char* name, int, int);
// Ends the calling thread's record before the thread ends (its index becomes free).
void exit_qvm_thread_heap_instance(int, const char*, int);

// Number of threads that hold a record now.
int qvm_thread_count();
