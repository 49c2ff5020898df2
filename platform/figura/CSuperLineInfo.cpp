#include "figura/CSuperLineInfo.h"

#include <cmath>

namespace {
float line_width_factor = 1.0f; // the UI thread's, as all drawing
} // namespace

void CSuperLineInfo::SetLineWidthFactor(float factor) noexcept {
    line_width_factor = std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

float CSuperLineInfo::GetLineWidthFactor() noexcept {
    return line_width_factor;
}
