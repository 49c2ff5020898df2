#pragma once

#include <atomic>
#include <cstdint>

#include "qvm_os/thread_heap.h"

// The per-thread script-machine data: the current document, a second word and the kernel thread.
struct Qarta_data_record {
    void* document;
    void* word2;
    void* kernel_thread;
};

// Per-thread storage indexed by the thread index: a zeroed record is made from the calling thread's
// memory manager on first use. A record goes away with its thread, so a thread that later reuses
// the index starts empty.
class QVM_TSS {
public:
    QVM_TSS();
    ~QVM_TSS();
    QVM_TSS(const QVM_TSS&) = delete;
    QVM_TSS& operator=(const QVM_TSS&) = delete;

    Qarta_data_record* get();
    // Frees the record of a thread index (called as the thread ends).
    void release_slot(std::uint16_t thread_index);

private:
    std::atomic<Qarta_data_record*> m_slots[qvm_max_threads] = {};
};

extern QVM_TSS qarta_data;
