#include "script_types/Chart_visibility.h"

#include "figura/CGraphicsManager.h"
#include "figura/CTimeLocShapeManager.h"

#include "document/CRureVevDoc.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

int reset_time_location_visibility(CGraphicsManager& graphics) {
    int shown = 0;
    for (int pos = 0; pos < graphics.GetShapeManagerCount(); ++pos)
        if (auto* chart = dynamic_cast<CTimeLocShapeManager*>(graphics.GetShapeManagerByPos(pos)))
            shown += chart->ResetVisibility(CTimeLocShapeManager::reset_visibility_update);
    return shown;
}

void install_chart_visibility(kernel::script::Name_table& system) {
    // ResetTimeLocationVisibility(): always 0, whatever there was to show; the charts are the calling
    // project's, so nothing happens without one.
    system.set_function(
        "ResetTimeLocationVisibility",
        [](kernel::script::Script_machine&, kernel::script::Args) {
            qThread* thread = Qarta_server::get_current_calling_thread();
            Graph_resources* resources = Graph_resources::get_instance();
            if (thread != nullptr && dynamic_cast<CRureVevDoc*>(thread->m_pDocument) != nullptr &&
                resources != nullptr && resources->m_pGraphicsManager != nullptr)
                reset_time_location_visibility(*resources->m_pGraphicsManager);
            return kernel::script::Value::from_long(0);
        },
        0, 0);
}

} // namespace script_types
