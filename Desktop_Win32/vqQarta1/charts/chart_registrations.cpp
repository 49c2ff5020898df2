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

Chart_collection_tools__register_dynamic_helper chart_collection_tools_registration;

int Chart_collection_tools__register_dynamic_helper::activate() {
    CGraphicsManager* gm = Graph_resources::get_instance()->m_pGraphicsManager;
    gm->add_collection_tool(Time_loc_quad_unit_converter::collection_tool_id,
                            &XY_chart_collection_tool<Time_loc_quad_unit_converter>::create);
    gm->add_collection_tool(Hi_hi_quad_unit_converter::collection_tool_id,
                            &XY_chart_collection_tool<Hi_hi_quad_unit_converter>::create);
    gm->add_collection_tool(Time_hi_quad_unit_converter::collection_tool_id,
                            &XY_chart_collection_tool<Time_hi_quad_unit_converter>::create);
    gm->add_collection_tool(Loc_hi_quad_unit_converter::collection_tool_id,
                            &XY_chart_collection_tool<Loc_hi_quad_unit_converter>::create);
    // The selectors of the four chart kinds, custom tools 114 to 117.
    for (long id = 114; id <= 117; ++id)
        gm->add_custom_tool(id, []() -> Custom_tool* { return new (std::nothrow) XY_selector; });
    return Qvm_plugin::activate();
}
