#include "vqkernel/script_stack.h"

#include "vqcore/address_sanitizer.h"

#include <algorithm>
#include <cstddef>
#include <pthread.h>

namespace kernel::script {

namespace {

#if VQ_ADDRESS_SANITIZED
constexpr std::size_t reserve_min = 512 * 1024; // instrumented frames are several times larger
constexpr std::size_t reserve_max = 2 * 1024 * 1024;
#else
constexpr std::size_t reserve_min = 128 * 1024;
constexpr std::size_t reserve_max = 1024 * 1024;
#endif

const char* measure() noexcept {
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0)
        return nullptr;
    void* low = nullptr;
    std::size_t size = 0;
    const bool ok = pthread_attr_getstack(&attr, &low, &size) == 0;
    pthread_attr_destroy(&attr);
    if (!ok || !low || size == 0)
        return nullptr;
    // A quarter of the stack stays for the host, within fixed bounds; a small stack keeps at least
    // half for scripts.
    std::size_t reserve = std::clamp(size / 4, reserve_min, reserve_max);
    reserve = std::min(reserve, size / 2);
    return static_cast<const char*>(low) + reserve;
}

} // namespace

const char* stack_floor() noexcept {
    thread_local const char* floor = measure();
    return floor;
}

} // namespace kernel::script
