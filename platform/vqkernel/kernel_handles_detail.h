// The handle table's own record, private to the kernel: its slots, the freed ones in the order they
// are taken again, and the count of live handles.
#pragma once

#include "vqkernel/kernel_handles.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <shared_mutex>
#include <vector>

namespace kernel {

struct Handle_table::Impl {
    struct Slot {
        void* object = nullptr;
        Handle_kind kind = Handle_kind::none;
        std::uint8_t generation = 1;
    };
    mutable std::shared_mutex mutex;
    std::vector<Slot> slots{1};
    std::deque<std::uint32_t> free_slots;
    std::size_t live = 0;
};

} // namespace kernel
