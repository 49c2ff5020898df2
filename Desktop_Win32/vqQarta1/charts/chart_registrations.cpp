#include "charts/chart_registrations.h"

#include "charts/XY_chart_collection_tool.h"
#include "charts/XY_selector.h"

#include "figura/CGraphicsManager.h"

#include <new>

// ---- registrations -------------------------------------------------------------------------------------

template <class C> Shapes_collection_tool* XY_chart_collection_tool<C>::create() {
    return new (std::nothrow) XY_chart_collection_tool<C>;
}

template class XY_chart_collection_tool<Time_loc_quad_unit_converter>;
template class XY_chart_collection_tool<Hi_hi_quad_unit_converter>;
template class XY_chart_collection_tool<Time_hi_quad_unit_converter>;
template class XY_chart_collection_tool<Loc_hi_quad_unit_converter>;

namespace {

CGraphicsManager* graphics_manager() {
    return Graph_resources::get_instance()->m_pGraphicsManager;
}

template <class C> int register_collection_tool(Qvm_plugin& self) {
    graphics_manager()->add_collection_tool(C::collection_tool_id, &XY_chart_collection_tool<C>::create);
    return self.Qvm_plugin::activate();
}

// A selector holds nothing of its own: the chart's converter is its tool's.
template <class C> int register_selector(Qvm_plugin& self, long id) {
    graphics_manager()->add_custom_tool(id,
                                        []() -> Custom_tool* { return new (std::nothrow) XY_selector<C>; });
    return self.Qvm_plugin::activate();
}

} // namespace

Timeloc_collection_tool_Creator_register_dynamic_helper
    Timeloc_collection_tool_Creator_register_dynamic_helper_object;
Hi_hi_collection_tool_Creator_register_dynamic_helper
    Hi_hi_collection_tool_Creator_register_dynamic_helper_object;
Time_hi_collection_tool_Creator_register_dynamic_helper
    Time_hi_collection_tool_Creator_register_dynamic_helper_object;
Loc_hi_collection_tool_Creator_register_dynamic_helper
    Loc_hi_collection_tool_Creator_register_dynamic_helper_object;
Timeloc_selector_Creator_register_dynamic_helper Timeloc_selector_Creator_register_dynamic_helper_object;
Hi_hi_selector_Creator_register_dynamic_helper Hi_hi_selector_Creator_register_dynamic_helper_object;
Time_hi_selector_Creator_register_dynamic_helper Time_hi_selector_Creator_register_dynamic_helper_object;
Loc_hi_selector_Creator_register_dynamic_helper Loc_hi_selector_Creator_register_dynamic_helper_object;

int Timeloc_collection_tool_Creator_register_dynamic_helper::activate() {
    return register_collection_tool<Time_loc_quad_unit_converter>(*this);
}
int Hi_hi_collection_tool_Creator_register_dynamic_helper::activate() {
    return register_collection_tool<Hi_hi_quad_unit_converter>(*this);
}
int Time_hi_collection_tool_Creator_register_dynamic_helper::activate() {
    return register_collection_tool<Time_hi_quad_unit_converter>(*this);
}
int Loc_hi_collection_tool_Creator_register_dynamic_helper::activate() {
    return register_collection_tool<Loc_hi_quad_unit_converter>(*this);
}
int Timeloc_selector_Creator_register_dynamic_helper::activate() {
    return register_selector<Time_loc_quad_unit_converter>(*this, 114);
}
int Hi_hi_selector_Creator_register_dynamic_helper::activate() {
    return register_selector<Hi_hi_quad_unit_converter>(*this, 115);
}
int Time_hi_selector_Creator_register_dynamic_helper::activate() {
    return register_selector<Time_hi_quad_unit_converter>(*this, 116);
}
int Loc_hi_selector_Creator_register_dynamic_helper::activate() {
    return register_selector<Loc_hi_quad_unit_converter>(*this, 117);
}
