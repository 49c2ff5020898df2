#include "VorelGantt/CGanttPinAdapter.h"

POINT CGanttPinAdapter::GetPinPoint(const RECT* bar, long pin, long free_at, long row_lo, long row_hi,
                                    bool across) noexcept {
    long along = free_at;
    if (bar) {
        const long lo = across ? bar->top : bar->left, hi = across ? bar->bottom : bar->right;
        along = pin == pin_start ? lo : pin == pin_finish ? hi : lo + (hi - lo) / 2;
    }
    const long mid = row_lo + (row_hi - row_lo) / 2;
    return across ? POINT{static_cast<LONG>(mid), static_cast<LONG>(along)}
                  : POINT{static_cast<LONG>(along), static_cast<LONG>(mid)};
}

RECT CGanttPinAdapter::box_at(POINT pin, long w, long h, bool across) noexcept {
    if (across)
        return RECT{static_cast<LONG>(pin.x - h / 2), pin.y, static_cast<LONG>(pin.x - h / 2 + h),
                    static_cast<LONG>(pin.y + w)};
    return RECT{pin.x, static_cast<LONG>(pin.y - h / 2), static_cast<LONG>(pin.x + w),
                static_cast<LONG>(pin.y - h / 2 + h)};
}
