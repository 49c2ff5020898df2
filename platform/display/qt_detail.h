// Qt-side state behind the display types; included only by this folder's sources.
#pragma once

#include <QImage>
#include <QPainter>

namespace display::detail {

struct SurfaceImpl {
    QImage image;
};

} // namespace display::detail
