// An icon in the desktop's notification area. Where a status-notifier watcher runs on the session bus,
// the icon is an item registered with it; else, where an X tray manager owns the system-tray
// selection, the icon is a small window docked in that tray. Where neither is present nothing here can
// show an icon, and the caller shows its own window in a corner of the work area instead.
#pragma once

#include "display/native_window.h"

#include <functional>
#include <memory>
#include <string>

namespace display {

enum class Tray_host_kind { none, status_notifier, xembed };

// Which host an icon made now would use. Main thread only.
Tray_host_kind tray_host_available();

// Left, right or middle click on the icon, at a screen point (0, 0 when the host does not tell).
using Tray_click = std::function<void(MouseButton button, int x, int y)>;

class Tray_icon {
public:
    virtual ~Tray_icon() = default;
    virtual Tray_host_kind kind() const = 0;
    virtual void set_tip(const std::string& utf8) = 0;
    // Where the icon is on the screen; false when the host does not say (a status notifier).
    virtual bool geometry(ScreenArea& out) const = 0;
    // The bus name (status notifier) or the X window id (docked window) that stands for the icon.
    virtual std::string address() const = 0;
};

// Puts an icon in the host that tray_host_available names; null when there is none. `id` names the
// program to the host. Clicks arrive on the main thread while it serves native events.
std::unique_ptr<Tray_icon> create_tray_icon(const std::string& id, const std::string& tip,
                                            Tray_click clicked);

} // namespace display

namespace display {
// True on the thread that runs the display (where icons may be made and clicks arrive).
bool on_display_thread();
} // namespace display
