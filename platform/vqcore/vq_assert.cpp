#include "vqcore/vq_assert.h"

#include <cstdio>
#include <cstdlib>

namespace vqcore::detail {

void assertion_failed(const char* condition, const char* why, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, why);
    std::fflush(stderr);
    std::abort();
}

} // namespace vqcore::detail
