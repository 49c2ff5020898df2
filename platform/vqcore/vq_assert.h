// Assertions at the seams between layers: a state no caller may leave behind (a window past its rows, a
// handle to a freed item, a save step out of order, a frame popped twice) stops the checking build at
// once with its place and reason, rather than surfacing later as a wrong picture or a corrupt file. The
// optimised build compiles them away; the condition must have no effect of its own.
#pragma once

namespace vqcore::detail {
[[noreturn]] void assertion_failed(const char* condition, const char* why, const char* file,
                                   int line) noexcept;
} // namespace vqcore::detail

#ifdef NDEBUG
#define VQ_ASSERT(condition, why) static_cast<void>(sizeof(!(condition)))
#else
#define VQ_ASSERT(condition, why)                                                                            \
    ((condition) ? static_cast<void>(0)                                                                      \
                 : ::vqcore::detail::assertion_failed(#condition, why, __FILE__, __LINE__))
#endif
