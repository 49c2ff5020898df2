#include "sheet_presenter/Sheet_geometry.h"

#include <cstdlib>

std::int32_t sheet_mul_div(std::int32_t number, std::int32_t numerator, std::int32_t denominator) noexcept {
    if (denominator == 0)
        return -1;
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    const std::int64_t q = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<std::int32_t>(negative ? -q : q);
}

namespace {

std::int32_t to_device(std::int32_t v, std::int32_t zoom, std::int32_t ratio) noexcept {
    v = sheet_mul_div(v, zoom, 10000);
    return ratio ? static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 10000 / ratio) : v;
}

std::int32_t to_logical(std::int32_t v, std::int32_t zoom, std::int32_t ratio) noexcept {
    v = static_cast<std::int32_t>(static_cast<std::int64_t>(v) * ratio / 10000);
    return sheet_mul_div(v, 10000, zoom);
}

} // namespace

// ---- mapping -----------------------------------------------------------------------------------------

Sheet_device_mapping::Sheet_device_mapping(std::int32_t rx, std::int32_t ry) noexcept
    : ratio_x(rx > 0 ? rx : 10000), ratio_y(ry > 0 ? ry : 10000) {}

void Sheet_device_mapping::apply_zoom(std::int32_t& a, std::int32_t& b) const noexcept {
    a = sheet_mul_div(a, zoom, 10000);
    b = sheet_mul_div(b, zoom, 10000);
}

std::int32_t Sheet_device_mapping::dev_x(std::int32_t length) const noexcept {
    return to_device(length, zoom, ratio_x);
}
std::int32_t Sheet_device_mapping::dev_y(std::int32_t length) const noexcept {
    return to_device(length, zoom, ratio_y);
}

Sheet_point Sheet_device_mapping::logical_to_device_point(Sheet_point p) const noexcept {
    std::int32_t x = dev_x(p.x) + origin_offset_x;
    std::int32_t y = dev_y(p.y) + origin_offset_y;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    return {x + device_offset_x, y + device_offset_y};
}

Sheet_point Sheet_device_mapping::device_to_logical_point(Sheet_point p) const noexcept {
    std::int32_t x = p.x - device_offset_x;
    std::int32_t y = p.y - device_offset_y;
    if (flags & mirror_x)
        x = mirror_extent_x - x;
    if (flags & mirror_y)
        y = mirror_extent_y - y;
    return {to_logical(x - origin_offset_x, zoom, ratio_x), to_logical(y - origin_offset_y, zoom, ratio_y)};
}

Sheet_rect Sheet_device_mapping::logical_to_device_rect(Sheet_rect r) const noexcept {
    const Sheet_point a = logical_to_device_point({r.left, r.top});
    const Sheet_point b = logical_to_device_point({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

void Sheet_device_mapping::logical_to_device_size(Sheet_point& size) const noexcept {
    size = {dev_x(size.x), dev_y(size.y)};
}

void Sheet_device_mapping::set_logical_extent(Sheet_point extent) noexcept {
    logical_extent_x = extent.x;
    logical_extent_y = extent.y;
    // The kept ratios are never 0.
    mirror_extent_x = sheet_mul_div(
        static_cast<std::int32_t>(static_cast<std::int64_t>(extent.x) * 10000 / ratio_x), zoom, 10000);
    mirror_extent_y = sheet_mul_div(
        static_cast<std::int32_t>(static_cast<std::int64_t>(extent.y) * 10000 / ratio_y), zoom, 10000);
}

void Sheet_device_mapping::set_origin(std::int32_t x, std::int32_t y, std::int32_t flips) noexcept {
    origin_x = x;
    origin_y = y;
    flags = (flags & ~(mirror_x | mirror_y)) | (flips & (mirror_x | mirror_y));
}
