#include "script_types/Chart_visibility.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

int reset_time_location_visibility(CGraphicsManager& graphics) {
    int shown = 0;
    for (int pos = 0; pos < graphics.GetShapeManagerCount(); ++pos) {
        auto* chart = dynamic_cast<CTimeLocShapeManager*>(graphics.GetShapeManagerByPos(pos));
        if (chart == nullptr)
            continue;
        int shown_here = 0;
        for (int i = 0; i < chart->GetShapeCount(); ++i) {
            CShape* shape = chart->GetShapeAt(i);
            if (shape == nullptr || (shape->GetShapeFlags() & shape_flags::hidden) == 0)
                continue;
            shape->SetShapeFlags(shape_flags::hidden, false);
            ++shown_here;
        }
        if (shown_here != 0)
            chart->UpdateAllAreas(0, 0, nullptr);
        shown += shown_here;
    }
    return shown;
}

void install_chart_visibility(kernel::script::Name_table& system) {
    // ResetTimeLocationVisibility(): always 0, whatever there was to show.
    system.set_function(
        "ResetTimeLocationVisibility",
        [](kernel::script::Script_machine&, kernel::script::Args) {
            Graph_resources* resources = Graph_resources::get_instance();
            if (resources != nullptr && resources->m_pGraphicsManager != nullptr)
                reset_time_location_visibility(*resources->m_pGraphicsManager);
            return kernel::script::Value::from_long(0);
        },
        0, 0);
}

} // namespace script_types
