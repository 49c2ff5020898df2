// The presentation side of an open combo's popup: how wide it opens, from the requested width and the
// width last chosen for its display column, which the presentation's settings remember.
#pragma once

#include <cstdint>

class Column_preset_definition;
class Presentation_resolver;

namespace open_combo {

inline constexpr std::int32_t min_width = 150;
inline constexpr std::int32_t max_width = 370;
inline constexpr std::int32_t popup_height = 370;
// What the popup adds beside its columns: its frame, and room for a tree's or an icon's indent.
inline constexpr std::int32_t frame_room = 37;
inline constexpr std::int32_t indent_room = 83;

// HIMETRIC per pixel, times 10000 (the screen's pixel-to-HIMETRIC ratio).
std::int32_t pixels_to_himetric(std::int32_t pixels, std::int32_t ratio) noexcept;
std::int32_t himetric_to_pixels(std::int32_t himetric, std::int32_t ratio) noexcept;

// Pixel width of the preset's visible columns other than the display column, plus the frame room
// (more with a tree or icon column) and the remembered display-column width.
std::int32_t columns_width(const Column_preset_definition* preset, std::int32_t remembered,
                           std::uint8_t display_column, std::int32_t ratio) noexcept;

struct Popup_size {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// With Ctrl held the remembered width and display column are forgotten first.
Popup_size choose_popup_size(Presentation_resolver& resolver, std::int32_t requested_width, bool ctrl_down,
                             std::int32_t ratio);

} // namespace open_combo
