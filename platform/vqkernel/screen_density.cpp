#include "vqkernel/screen_density.h"

#include <atomic>

namespace kernel {
namespace {

std::atomic<std::int32_t> ratio_x{unmeasured_screen_ratio};
std::atomic<std::int32_t> ratio_y{unmeasured_screen_ratio};

} // namespace

std::int32_t screen_dc_pixels_to_himetric_ratio_x() noexcept {
    return ratio_x.load(std::memory_order_relaxed);
}

std::int32_t screen_dc_pixels_to_himetric_ratio_y() noexcept {
    return ratio_y.load(std::memory_order_relaxed);
}

void setup_screen_density(long cx, long cy) noexcept {
    if (cx > 0 && cx <= INT32_MAX)
        ratio_x.store(static_cast<std::int32_t>(cx), std::memory_order_relaxed);
    if (cy > 0 && cy <= INT32_MAX)
        ratio_y.store(static_cast<std::int32_t>(cy), std::memory_order_relaxed);
}

} // namespace kernel
