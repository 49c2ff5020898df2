#include "shape_support.h"

#include "figura/CDrawArea.h"
#include "figura/CMLShapeManager.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"

#include <cmath>

POINT Drag_gesture::himetric(const CDrawArea* pArea) const {
    double x = dx, y = dy;
    // The way back from the area's pixels is its manager's; an area without one goes by its zoom.
    CShapeManager* manager = pArea != nullptr ? pArea->GetShapeManager() : nullptr;
    if (!Linear2Linear(manager != nullptr ? manager->GetCalcManager() : nullptr, CMultiLayerCalcManager::layer_logical,
                       CMultiLayerCalcManager::layer_himetric, x, y))
        CDraw2Himetric([pArea] { return pArea != nullptr ? pArea->GetZoom() : 1.0f; }).Calculate(x, y);
    return POINT{static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
}

bool run_item_script(qItem* item, const std::string& script, const std::vector<Script_value>& values,
                     variant* result) {
    if (item == nullptr || script.empty())
        return false;
    using kernel::script::Value;
    Qvm_interpreter vm;
    for (const Script_value& each : values)
        vm.SetValue(kernel::binding::to_value(each.value), each.name);
    const Value previous = vm.GetSelfRef();
    vm.SetSelfRef(Value::from_object(kernel::binding::item_object(item)));
    Value out;
    const bool ok = vm.Evaluate(out, script, VM_EXECUTE);
    vm.SetSelfRef(previous);
    if (ok && result != nullptr)
        *result = kernel::binding::to_variant(out);
    return ok;
}

STrackItem link_handle(long anchor, long dx, long dy, long id, CTool* tool, long kind) {
    STrackItem item;
    item.tool = tool;
    item.anchor = anchor;
    item.dx = dx;
    item.dy = dy;
    item.id = id;
    item.kind = kind;
    item.icon_id = -1;
    item.reserved2 = 256;
    item.cursor_x = item.cursor_y = 9;
    return item;
}
