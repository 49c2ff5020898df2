// How much of the calling thread's stack a script may use. Scripts nest as deeply as their text says;
// the parser and the evaluator stop with a script error before the stack runs out, leaving a reserve
// for the host code a script calls.
#pragma once

namespace kernel::script {

// Lowest stack address the calling thread lets scripts reach; null when the stack cannot be measured.
const char* stack_floor() noexcept;

// True when the caller's frame lies below the floor.
[[gnu::always_inline]] inline bool stack_exhausted(const char* floor) noexcept {
    return static_cast<const char*>(__builtin_frame_address(0)) < floor;
}

} // namespace kernel::script
