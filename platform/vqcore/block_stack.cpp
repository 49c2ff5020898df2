#include "vqcore/block_stack.h"

namespace {

class Heap_allocator final : public Block_stack_allocator {
public:
    void* allocate(std::size_t min_bytes, std::size_t, std::size_t& granted) override {
        void* block = std::malloc(min_bytes);
        granted = block ? min_bytes : 0;
        return block;
    }
    void release(void* block, std::size_t) noexcept override { std::free(block); }
};

} // namespace

Block_stack_allocator& Block_stack_allocator::heap() noexcept {
    static Heap_allocator allocator;
    return allocator;
}
