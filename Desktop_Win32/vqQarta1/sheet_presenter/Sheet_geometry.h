// Where a sheet's logical layout lands on the screen: points and rectangles of the sheet and the device
// mapping of its four orientations, which the sheet's geometry (sheet_view) builds on.
#pragma once

#include <algorithm>
#include <cstdint>

struct Sheet_point {
    std::int32_t x = 0, y = 0;
    bool operator==(const Sheet_point&) const = default;
};
struct Sheet_rect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Sheet_rect&) const = default;
};

namespace sheet_paint {

inline bool rect_empty(const Sheet_rect& r) noexcept {
    return r.right <= r.left || r.bottom <= r.top;
}

// The common part; an empty rectangle when there is none.
inline Sheet_rect intersect(const Sheet_rect& a, const Sheet_rect& b) noexcept {
    const Sheet_rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom)};
    return rect_empty(r) ? Sheet_rect{} : r;
}

// The smallest rectangle holding both; an empty one counts for nothing.
inline Sheet_rect unite(const Sheet_rect& a, const Sheet_rect& b) noexcept {
    if (rect_empty(a))
        return b;
    if (rect_empty(b))
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

} // namespace sheet_paint

// Rounds to nearest, halves away from zero; -1 for a zero denominator, as the platform's MulDiv.
std::int32_t sheet_mul_div(std::int32_t number, std::int32_t numerator, std::int32_t denominator) noexcept;

class Sheet_device_mapping {
public:
    enum : std::int32_t { mirror_x = 1, mirror_y = 2 };

    // Logical units per device pixel times 10000 along each axis.
    explicit Sheet_device_mapping(std::int32_t ratio_x = 10000, std::int32_t ratio_y = 10000) noexcept;

    void apply_zoom(std::int32_t& a, std::int32_t& b) const noexcept;
    Sheet_point logical_to_device_point(Sheet_point p) const noexcept;
    Sheet_point device_to_logical_point(Sheet_point p) const noexcept;
    Sheet_rect logical_to_device_rect(Sheet_rect r) const noexcept;
    // A logical length in device units along x (y).
    std::int32_t dev_x(std::int32_t length) const noexcept;
    std::int32_t dev_y(std::int32_t length) const noexcept;
    // A horizontal length of the sheet in device units: scaled by the zoom, then by the x ratio.
    std::int32_t logical_to_device_length(std::int32_t length) const noexcept { return dev_x(length); }
    std::int32_t logical_to_device_x(std::int32_t length) const noexcept { return dev_x(length); }
    std::int32_t logical_to_device_y(std::int32_t length) const noexcept { return dev_y(length); }
    // A size or point in place: each component scaled by the zoom, then by its ratio.
    void logical_to_device_size(Sheet_point& size) const noexcept;
    // The logical point about which the flips mirror, and beside it its device extent (the ratio
    // first, then the zoom), which the flipped axes measure from.
    void set_logical_extent(Sheet_point extent) noexcept;
    // The logical origin and the flips (mirror_x, mirror_y); the other flag bits stay.
    void set_origin(std::int32_t x, std::int32_t y, std::int32_t flips) noexcept;

    std::int32_t origin_x = 0, origin_y = 0;
    std::int32_t origin_offset_x = 0, origin_offset_y = 0;
    std::int32_t device_offset_x = 0, device_offset_y = 0;
    std::int32_t logical_extent_x = 0, logical_extent_y = 0;
    std::int32_t mirror_extent_x = 0, mirror_extent_y = 0; // the device extent of the logical one
    std::int32_t flags = 0;
    std::int32_t zoom = 10000;
    std::int32_t ratio_x, ratio_y;
};
