#include "vqcore/dynamic_array.h"

#include <limits>

namespace vqcore::detail {

dynamic_array_header* dynamic_array_allocate(std::size_t capacity, std::size_t element_size) {
    if (capacity >
        (std::numeric_limits<std::uint32_t>::max() - sizeof(dynamic_array_header) - 64) / element_size)
        return nullptr;
    return static_cast<dynamic_array_header*>(
        vm_thread_alloc(sizeof(dynamic_array_header) + capacity * element_size));
}

void dynamic_array_free(dynamic_array_header* header) noexcept {
    vm_thread_free(header);
}

} // namespace vqcore::detail
