// Qt-side state behind the display types; included only by this folder's sources.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;

namespace display {
class Vector_page;
enum class MouseButton : std::uint8_t;
}

namespace display::detail {

struct SurfaceImpl {
    QImage image;
    std::shared_ptr<Vector_page> recording;
};

// One recorded mark: drawn again on any painter whose units are the surface's pixels, inside its clip
// (null: the whole page). Marks that share a clip share one region.
struct Vector_op {
    std::shared_ptr<const QRegion> clip;
    std::function<void(QPainter&)> draw;
};

struct VectorPageImpl {
    std::vector<Vector_op> ops;
    std::vector<QRect> last_rects;
    std::shared_ptr<const QRegion> last_clip;
    int depth = 0; // a primitive that paints through others is recorded once, by the outermost
};

// Draws the recorded marks in order.
void replay(QPainter& p, const VectorPageImpl& page);

// The lock_* bits in the modifier state an X server reports with its input events and pointer
// queries: Lock is caps lock, and num lock is bound to the second modifier by every common keymap.
int lock_keys_of_state(unsigned state);

// The button a Qt mouse event names; none for any but the left, right and middle ones.
MouseButton mouse_button_of(Qt::MouseButton b);

// The X connection Qt draws through; null without an X display.
xcb_connection_t* x_connection();

} // namespace display::detail
