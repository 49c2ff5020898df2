// Binds a time-location chart to the default repository's chart presentation and a project's
// "Activities": the manager's presentation and source, the drawing area and the collection tool.
#pragma once

#include "figura/CDrawArea.h"
#include "figura/CTimeLocShapeManager.h"

class qItem;

template <class Tool>
void bind_activities_chart(CTimeLocShapeManager& manager, CDrawArea& area, Tool& tool, qItem* project) {
    manager.set_presentation_name("TimeLocationChart");
    manager.set_default_presentation_name("TimeLocationChart");
    manager.set_shapes_source_var("Activities");
    area.SetShapeManager(&manager, true);
    area.SetLogicalRect(RECT{0, 0, 2300, 300});
    tool.set_shape_manager(&manager);
    tool.set_draw_area(&area);
    tool.set_server_item(project);
}
