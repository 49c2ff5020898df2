#include "desktop/properties_sheet_hook.h"

#include <atomic>

namespace {
std::atomic<Properties_sheet_shower> installed_properties_sheet_shower{nullptr};
} // namespace

void set_properties_sheet_shower(Properties_sheet_shower shower) noexcept {
    installed_properties_sheet_shower.store(shower);
}

bool show_properties_sheet() {
    const Properties_sheet_shower shower = installed_properties_sheet_shower.load();
    return shower != nullptr && shower();
}
