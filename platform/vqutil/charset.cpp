#include "vqutil/charset.h"

#include "win32/win32_gdi.h"

#include <atomic>

namespace vqutil::detail {
namespace {
std::atomic<int> default_charset{DEFAULT_CHARSET};
} // namespace
} // namespace vqutil::detail

int vqGetDefaultCharSet() noexcept {
    return vqutil::detail::default_charset.load(std::memory_order_relaxed);
}

void vqSetDefaultCharSet(int nCharSet) noexcept {
    if (nCharSet < 0 || nCharSet > 255)
        return;
    vqutil::detail::default_charset.store(nCharSet, std::memory_order_relaxed);
}
