#include "script_types/Focused_area.h"

#include "figura/CDrawArea.h"
#include "figura/draw_areas.h"

#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

namespace script_types {

void install_focused_area_operations(kernel::script::Name_table& system) {
    // SelectAllInFocusedArea: the focused chart selects all its shapes and sets its links up again;
    // nothing without a focused chart.
    system.set_function(
        "SelectAllInFocusedArea",
        [](kernel::script::Script_machine&, kernel::script::Args) {
            if (CDrawArea* area = GetFocusedArea()) {
                area->SelectAll(1);
                area->SetLinks();
            }
            return kernel::script::Value::null();
        },
        0, 0);
}

} // namespace script_types
