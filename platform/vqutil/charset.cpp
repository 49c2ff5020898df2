#include "vqutil/charset.h"

#include "win32/win32_gdi.h"

#include <atomic>

namespace vqutil::detail {
namespace {
std::atomic<int> default_charset{DEFAULT_CHARSET};
std::atomic<bool> configured{false};
} // namespace
} // namespace vqutil::detail

int vqGetDefaultCharSet() noexcept {
    return vqutil::detail::default_charset.load(std::memory_order_relaxed);
}

void vqSetDefaultCharSet(int nCharSet) noexcept {
    if (nCharSet < 0 || nCharSet > 255)
        return;
    vqutil::detail::default_charset.store(nCharSet, std::memory_order_relaxed);
    vqutil::detail::configured.store(true, std::memory_order_relaxed);
}

bool vqIsDefaultCharSetConfigured() noexcept {
    return vqutil::detail::configured.load(std::memory_order_relaxed);
}
