#include "forms/image_stretch_mode.h"

namespace {

long half_up(double v) {
    return static_cast<long>(v + 0.5);
}

} // namespace

void apply_image_stretch_mode(RECT& rect, std::int32_t iw, std::int32_t ih, std::uint32_t mode) {
    const long w = rect.right - rect.left;
    const long h = rect.bottom - rect.top;
    // The proportional modes divide by every extent.
    const bool measurable = iw >= 1 && ih >= 1 && w >= 1 && h >= 1;
    long nw = w, nh = h;
    switch (mode) {
    case 0:
        nw = iw;
        nh = ih;
        break;
    case 1:
        if (!measurable)
            return;
        // The smaller scale keeps the whole picture inside the rectangle.
        if (static_cast<double>(w) / iw <= static_cast<double>(h) / ih)
            nh = half_up(static_cast<double>(ih) * w / iw);
        else
            nw = half_up(static_cast<double>(iw) * h / ih);
        break;
    case 3:
        if (!measurable)
            return;
        nh = half_up(static_cast<double>(ih) * w / iw);
        break;
    case 4:
        if (!measurable)
            return;
        nw = half_up(static_cast<double>(iw) * h / ih);
        break;
    default: // 2 and 5 and above fill the rectangle
        break;
    }
    rect.right = rect.left + nw;
    rect.bottom = rect.top + nh;
}
