#include "figura/ui_settings.h"

#include "vqutil/charset.h"
#include "win32/gdi_scoped.h"
#include "win32/win32_gdi.h"
#include "win32/win32_user.h"

#include <atomic>

namespace figura::detail {
namespace {
std::atomic<int> ui_mode{1};
} // namespace
} // namespace figura::detail

int GetUIMode() noexcept {
    return figura::detail::ui_mode.load(std::memory_order_relaxed);
}

void SetUIMode(int nMode) noexcept {
    figura::detail::ui_mode.store(nMode, std::memory_order_relaxed);
}

int get_system_current_dpi() {
    // A memory DC compatible with the screen has the screen's resolution and no surface to speak of;
    // the screen's own DC would first make a surface the size of the screen.
    const win32::Memory_dc screen(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return dpi > 0 ? dpi : 96;
}

bool User_interface_settings::try_to_find_local_default_charset() const noexcept {
    return vqIsDefaultCharSetConfigured();
}

User_interface_settings& User_interface_settings::instance() {
    static User_interface_settings settings;
    return settings;
}

void User_interface_settings::set_width_of_position_indicator_at_status_bar(int nWidth) noexcept {
    if (nWidth >= 0)
        m_nPositionIndicatorWidth = nWidth;
}
