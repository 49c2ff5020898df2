#include "desktop/Desktops.h"

#include <utility>

namespace desktops {

namespace {

bool on = false;

Notices& notices() {
    static Notices installed;
    return installed;
}

} // namespace

bool enabled() noexcept {
    return on;
}

void set_enabled(bool value) noexcept {
    on = value;
}

void install(Notices n) {
    notices() = std::move(n);
}

void history_changed() {
    if (on && notices().history_changed)
        notices().history_changed();
}

void close_item(long entry_id) {
    if (on && notices().close_item)
        notices().close_item(entry_id);
}

void reset() {
    if (notices().reset)
        notices().reset();
}

} // namespace desktops
