#include "qvm_os/qvm_tss.h"

#include "qvm_os/memory_manager.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace {

std::mutex g_tss_mutex;
std::vector<QVM_TSS*>* g_tss_objects;

} // namespace

namespace qvm_os::detail {

void release_tss_slots(std::uint16_t thread_index) {
    std::lock_guard<std::mutex> lock(g_tss_mutex);
    if (g_tss_objects)
        for (QVM_TSS* tss : *g_tss_objects)
            tss->release_slot(thread_index);
}

} // namespace qvm_os::detail

QVM_TSS qarta_data;

QVM_TSS::QVM_TSS() {
    std::lock_guard<std::mutex> lock(g_tss_mutex);
    if (!g_tss_objects)
        g_tss_objects = new std::vector<QVM_TSS*>;
    g_tss_objects->push_back(this);
}

QVM_TSS::~QVM_TSS() {
    std::lock_guard<std::mutex> lock(g_tss_mutex);
    if (g_tss_objects)
        std::erase(*g_tss_objects, this);
    for (auto& slot : m_slots) {
        if (Qarta_data_record* rec = slot.exchange(nullptr))
            Memory_manager::free_to_c_heap(rec);
    }
}

Qarta_data_record* QVM_TSS::get() {
    Qvm_thread_heap* heap = thread_heap();
    auto& slot = m_slots[heap->thread_index];
    Qarta_data_record* rec = slot.load(std::memory_order_acquire);
    if (!rec) {
        rec = static_cast<Qarta_data_record*>(
            heap->memory_manager->vm_alloc_default(sizeof(Qarta_data_record)));
        std::memset(rec, 0, sizeof(*rec));
        slot.store(rec, std::memory_order_release);
    }
    return rec;
}

void QVM_TSS::release_slot(std::uint16_t thread_index) {
    if (thread_index >= qvm_max_threads)
        return;
    if (Qarta_data_record* rec = m_slots[thread_index].exchange(nullptr))
        thread_memory_manager()->vm_free_default(rec);
}
