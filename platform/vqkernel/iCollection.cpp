#include "vqkernel/iCollection.h"

#include "qvm_os/memory_manager.h"

#include <new>

namespace kernel {

void* iKernel_object::operator new(std::size_t size) {
    void* block = vm_thread_alloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void iKernel_object::operator delete(void* block) noexcept {
    vm_thread_free(block);
}

} // namespace kernel
