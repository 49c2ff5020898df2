#include "presentation/Open_combo_presentation.h"
#include "presentation/Open_combo_request.h"

#include "presentation/Presentation_resolver.h"

#include <algorithm>

namespace open_combo {

std::int32_t pixels_to_himetric(std::int32_t pixels, std::int32_t ratio) noexcept {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(pixels) * ratio / 10000);
}

std::int32_t himetric_to_pixels(std::int32_t himetric, std::int32_t ratio) noexcept {
    return ratio == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::int64_t>(himetric) * 10000 / ratio);
}

std::int32_t columns_width(const Column_preset_definition* preset, std::int32_t remembered,
                           std::uint8_t display_column, std::int32_t ratio) noexcept {
    std::int64_t sum = 0;
    bool indented = false;
    if (preset)
        for (int i = 0; i < preset->get_columns_count(); ++i) {
            const Column_definition* column = preset->get_column(i);
            if (!column->is_visible())
                continue;
            const std::uint8_t type = column->get_cell_type();
            if (type == 4 || type == 5 || type == 6 || column->show_icon())
                indented = true;
            if (i != display_column)
                sum += column->get_width();
        }
    const std::int32_t pixels = himetric_to_pixels(static_cast<std::int32_t>(sum), ratio);
    return pixels + (indented ? indent_room : frame_room) + remembered;
}

Popup_size choose_popup_size(Presentation_resolver& resolver, std::int32_t requested_width, bool ctrl_down,
                             std::int32_t ratio) {
    if (ctrl_down)
        resolver.forget_popup_layout();
    Popup_size size;
    size.height = popup_height;
    const std::int32_t remembered = resolver.get_remembered_popup_width();
    if (remembered == 0) {
        size.width = std::clamp(requested_width, min_width, max_width);
        return size;
    }
    const std::int32_t t =
        columns_width(resolver.get_column_preset(), remembered, resolver.get_display_column(), ratio);
    size.width = std::max({min_width, requested_width, std::min(t, max_width)});
    return size;
}

} // namespace open_combo

namespace {
Open_combo_popup* s_running_popup = nullptr;
} // namespace

void set_running_combo_popup(Open_combo_popup* popup) noexcept {
    s_running_popup = popup;
}

Open_combo_popup* running_combo_popup() noexcept {
    return s_running_popup;
}

void cancel_running_combo_popup() {
    if (s_running_popup != nullptr)
        s_running_popup->cancel_loop();
}
