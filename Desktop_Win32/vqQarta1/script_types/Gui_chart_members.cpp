#include "script_types/Gui_chart_members.h"

#include "script_types/Gui_type.h"
#include "script_types/Presentation_script_type.h"

#include "entity_grids/CVQGridControl.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "knobs_gantt_tools/Data_spreadsheet_vorel_gantt_knob.h"
#include "knobs_gantt_tools/Gantt_selector.h"
#include "presentation/Presentation_contract.h"

#include "figura/CGraphicsManager.h"
#include "figura/CShape.h"
#include "figura/CTimeLocShapeManager.h"
#include "figura/Graphics_container.h"
#include "figura/graphics_containers.h"
#include "figura/grid_item.h"
#include "vqgrid/CFitGrid.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqgrid/CVQXYItemFactory.h"
#include "vqgrid/grid_items.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace script_types {

namespace gui_chart_parts {

using kernel::script::Args;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr unsigned long chart_result_none = 0x40001;
constexpr unsigned long chart_result_whole_number = 0x40003;
constexpr unsigned chart_flags = 0x40;
constexpr long embedded_object_kind = 40;
constexpr long linked_object_kind = 70;

// The kept selection of the chart that shows the argument's item, through the chart's selector.
template <class F> Value with_chart_selector(const Value& shown, F&& f) {
    const qItem* item = kernel::binding::object_item(shown.object());
    if (Graphics_container* container = item ? chart_container_of(item) : nullptr)
        if (Gantt_selector* selector = chart_selector_of(*container))
            f(*selector, container->get_area());
    return Value();
}

std::int32_t clamp_to_long(double thousandths) {
    if (!(thousandths > 0))
        return 0;
    const double t = std::trunc(thousandths);
    return t >= static_cast<double>(std::numeric_limits<std::int32_t>::max())
               ? std::numeric_limits<std::int32_t>::max()
               : static_cast<std::int32_t>(t);
}

} // namespace gui_chart_parts

Graphics_container* chart_container_of(const qItem* shown) {
    if (shown == nullptr)
        return nullptr;
    // Containers that show nothing, or something else, are passed over.
    for (Graphics_container* container : live_graphics_containers())
        if (container != nullptr && container->get_item() != nullptr &&
            container->get_item() == static_cast<const h_target*>(shown))
            return container;
    return nullptr;
}

Gantt_selector* chart_selector_of(Graphics_container& container) {
    CShapeManager* manager = container.get_shape_manager();
    CGraphicsManager* graphics = manager ? manager->GetGraphManager() : nullptr;
    return graphics ? dynamic_cast<Gantt_selector*>(graphics->get_custom_tool(Gantt_shapes_selector::tool_id))
                    : nullptr;
}

CVQXYEntityFactory* iGUI::find_xy_factory() {
    HWND page = active_project_page();
    CVQXYEntityGridControl* grid = page != nullptr ? first_xy_grid_of(page) : nullptr;
    CFitGrid* pane = grid != nullptr ? grid->GetPaneGrid(0, 0) : nullptr;
    return pane != nullptr ? dynamic_cast<CVQXYEntityFactory*>(pane->GetFactory()) : nullptr;
}

Spreadsheet_xy_cell* iGUI::find_xy_cell(const qItem* item) {
    return item != nullptr ? xy_cell_in(find_xy_factory(), item) : nullptr;
}

Spreadsheet_xy_cell* xy_cell_in(CVQItemFactory* factory, const qItem* item) {
    auto* cells = dynamic_cast<CVQXYItemFactory*>(factory);
    if (cells == nullptr || item == nullptr)
        return nullptr;
    int position = 0;
    for (CVQGridItem* each = cells->GetFirstItem(position); each != nullptr;
         each = cells->GetNextItem(position)) {
        auto* client = dynamic_cast<CFitClient*>(each);
        void* shown = nullptr;
        if (client == nullptr || client->get_data_server(&shown, 0, 0) != CFitClient::server_item ||
            shown != static_cast<const void*>(item))
            continue;
        return dynamic_cast<Spreadsheet_xy_cell*>(each);
    }
    return nullptr;
}

int relink_embedded_objects(CVQItemFactory* factory) {
    auto* cells = dynamic_cast<CVQXYItemFactory*>(factory);
    if (cells == nullptr)
        return 0;
    int sent = 0;
    int position = 0;
    for (CVQGridItem* item = cells->GetFirstItem(position); item != nullptr;
         item = cells->GetNextItem(position)) {
        auto* graphic = dynamic_cast<CGraphicItem*>(item);
        CShapeManager* manager =
            graphic != nullptr && graphic->GetDrawArea() != nullptr ? graphic->GetShapeManager() : nullptr;
        if (manager == nullptr)
            continue;
        for (CShape* shape = manager->get_first(); shape != nullptr; shape = manager->get_next(shape)) {
            const long kind = shape->GetShapeKind();
            if (kind == gui_chart_parts::embedded_object_kind ||
                kind == gui_chart_parts::linked_object_kind) {
                shape->OnEvent(relink_event, 0, 0);
                ++sent;
            }
        }
    }
    return sent;
}

std::int32_t chart_logical_width(CShapeManager* chart) {
    if (chart == nullptr)
        return 0;
    if (auto* timeloc = dynamic_cast<CTimeLocShapeManager*>(chart); timeloc && timeloc->IsUserSheetMode()) {
        double width = 0, height = 0;
        timeloc->GetSheetCmSize(width, height);
        const bool time_across = timeloc->GetHorzAxeMode() == CTimeLocShapeManager::axis_time;
        return gui_chart_parts::clamp_to_long((time_across ? width : height) * 1000.0);
    }
    auto* entity = dynamic_cast<CEntityShapeManager*>(chart);
    if (entity == nullptr)
        return 0;
    for (Graphics_container* container : live_graphics_containers()) {
        if (container == nullptr || container->get_shape_manager() != chart)
            continue;
        const RECT& r = container->get_rect();
        const Orientation_info& o = container->get_orientation_info();
        const bool time_across = !o.transposed;
        const long pixels = time_across ? r.right - r.left : r.bottom - r.top;
        const float zoom = container->get_zoom();
        const double himetric = entity->convDP2Himetric(pixels) / (zoom > 0 ? zoom : 1.0f);
        return gui_chart_parts::clamp_to_long(himetric);
    }
    return 0;
}

std::int32_t presentation_charts_width(Presentation_contract* contract) {
    if (contract == nullptr)
        return 0;
    std::int64_t sum = 0;
    if (auto* knob = dynamic_cast<Data_spreadsheet_vorel_gantt_knob*>(contract->get_knob()))
        sum += chart_logical_width(knob->chart());
    return static_cast<std::int32_t>(std::min<std::int64_t>(sum, std::numeric_limits<std::int32_t>::max()));
}

void declare_gui_selection_members(Name_space_builder& b) {
    using namespace gui_chart_parts;
    b.ioperation(
        "StoreSelection", 1, chart_result_none,
        [](Script_machine&, Script_item&, Args a) {
            return with_chart_selector(
                a[0], [](Gantt_selector& s, CGraphItemArea& area) { s.keep_selection(area); });
        },
        chart_flags);
    b.arg("dac", "item", true);
    b.ioperation(
        "RestoreSelection", 1, chart_result_none,
        [](Script_machine&, Script_item&, Args a) {
            return with_chart_selector(
                a[0], [](Gantt_selector& s, CGraphItemArea& area) { s.reapply_selection(area); });
        },
        chart_flags);
    b.arg("dac", "item", true);
    b.ioperation(
        "RequestRestoreSelectionAfterRefresh", 1, chart_result_none,
        [](Script_machine&, Script_item&, Args a) {
            // The chart's own area takes the request; what it does with it is the chart's.
            const qItem* item = kernel::binding::object_item(a[0].object());
            if (Graphics_container* container = item ? chart_container_of(item) : nullptr)
                container->get_area().request(Gantt_shapes_selector::restore_selection_request, 0, 0);
            return Value();
        },
        chart_flags);
    b.arg("dac", "item", true);
}

void declare_gui_relink_member(Name_space_builder& b) {
    using namespace gui_chart_parts;
    b.ioperation(
        "ForceOleObjectsRelinkOnActiveView", 0, chart_result_none,
        [](Script_machine&, Script_item&, Args) {
            relink_embedded_objects(iGUI::find_xy_factory());
            return Value();
        },
        chart_flags);
}

void declare_gui_xy_cell_members(Name_space_builder& b) {
    using namespace gui_chart_parts;
    using Cell = Spreadsheet_xy_cell;
    const auto cell_of = [](const Value& v) {
        return iGUI::find_xy_cell(kernel::binding::object_item(v.object()));
    };
    const auto query = [&b, cell_of](const char* name, std::int32_t (Cell::*read)()) {
        b.ioperation(
            name, 1, chart_result_whole_number,
            [read, cell_of](Script_machine&, Script_item&, Args a) {
                Cell* cell = cell_of(a[0]);
                return Value::from_long(cell != nullptr ? (cell->*read)() : 0);
            },
            chart_flags);
        b.arg("cellItem", "item", true);
    };
    // A scroll or a page of the cell's rows, by a whole number.
    const auto move = [&b, cell_of](const char* name, const char* by, bool (Cell::*act)(std::int32_t)) {
        b.ioperation(
            name, 2, chart_result_none,
            [act, cell_of](Script_machine&, Script_item&, Args a) {
                if (Cell* cell = cell_of(a[0]))
                    (cell->*act)(kernel::script::to_long(a[1]));
                return Value();
            },
            chart_flags);
        b.arg("cellItem", "item", true);
        b.arg(by, "integer", true);
    };
    query("GetCurrentRowsNoWithinXYCell", &Cell::get_current_rows_no);
    move("ShiftRowsInXYSpreadsheetCell", "shiftHi", &Cell::shift_rows);
    query("GetXYSpreadsheetCellActiveRowsAreaHeight", &Cell::get_active_rows_area_height);
    query("GetXYSpreadsheetCellCurrentVerticalShift", &Cell::get_vertical_shift);
    query("GetXYSpreadsheetCellHeaderHeight", &Cell::get_header_height);
    move("GotoPageOnXYSpreadsheetCell", "pageNo", &Cell::go_to_page);
}

} // namespace script_types
