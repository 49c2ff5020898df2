// Qt-side state behind the display types; included only by this folder's sources.
#pragma once

#include <QImage>
#include <QPainter>

struct xcb_connection_t;

namespace display::detail {

struct SurfaceImpl {
    QImage image;
};

// The lock_* bits in the modifier state an X server reports with its input events and pointer
// queries: Lock is caps lock, and num lock is bound to the second modifier by every common keymap.
int lock_keys_of_state(unsigned state);

// The X connection Qt draws through; null without an X display.
xcb_connection_t* x_connection();

} // namespace display::detail
