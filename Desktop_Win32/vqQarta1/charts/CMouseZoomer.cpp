#include "charts/CMouseZoomer.h"

namespace zoomer_view {

Magnified_view PlanMagnifiedView(const RECT& client, int factor, POINT mouse) {
    if (factor < 1)
        factor = 1;
    Magnified_view view;
    view.target = client;
    view.target.right = client.right / factor * factor;
    view.target.bottom = client.bottom / factor * factor;
    view.source_size.cx = (view.target.right - view.target.left) / factor;
    view.source_size.cy = (view.target.bottom - view.target.top) / factor;
    view.source_origin.x = mouse.x - view.source_size.cx / 2;
    view.source_origin.y = mouse.y - view.source_size.cy / 2;
    view.mark.x = mouse.x - view.source_origin.x;
    view.mark.y = mouse.y - view.source_origin.y;
    return view;
}

} // namespace zoomer_view
