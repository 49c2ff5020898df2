#include "script_types/View_operations.h"

#include "script_types/Project_messages.h"

#include "charts/XY_chart_tool_base.h"
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "entity_grids/CEntityItemFactory.h"
#include "entity_grids/CFitDlgControl.h"
#include "entity_grids/CFitEntityGrid.h"
#include "entity_grids/CGridHandler.h"
#include "entity_grids/CVQGridControl.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "entity_grids/entity_cells.h"
#include "histograms/Histogram_frame.h"
#include "presentation/Presentation_resolver.h"
#include "sheet_view/Spreadsheet_frame.h"

#include "mfc/afx_wnd.h"
#include "vqcore/update_request.h"
#include "vqgrid/CVQXYEntityFactory.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qItem.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "win32/win32_user.h"

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

// The update a sheet runs when its presentation is to be read again: every view refreshed.
constexpr std::uint32_t refresh_all_views = 0x101F;

std::int32_t view_long(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

qItem* view_item(const Args& args, std::size_t at) {
    return args.size() > at ? kernel::binding::object_item(args[at].object()) : nullptr;
}

// The item a grid row shows; null for header, footer and placeholder rows.
qItem* grid_row_item(const CFitEntityGrid& grid, int row) {
    const long data = grid.GridRowToDataRow(row);
    CVQItemFactory* factory = grid.GetFactory();
    if (data < 0 || factory == nullptr || grid.GetGridItem(grid.GetHeaderColumnsNo(), row) == nullptr)
        return nullptr;
    Doc_item* doc = factory->GetRowDocItem(data);
    return doc != nullptr ? doc->GetQItem() : nullptr;
}

// The grid row showing the item, looked for from the top row shown downwards, one row scrolled at a
// time; -1 once the grid can scroll no further.
int find_grid_row(CFitEntityGrid& grid, const qItem* item) {
    for (;;) {
        for (int row = 0; row < grid.GetRowNo(); ++row)
            if (grid_row_item(grid, row) == item)
                return row;
        const long top = grid.GetTopRow();
        if (!grid.ScrollDown(1) || grid.GetTopRow() == top)
            return -1;
    }
}

// Opens the tree cell of a row, if the row is a closed node.
void expand_grid_row(CFitEntityGrid& grid, int row) {
    for (int col = 0; col < grid.GetColNo(); ++col)
        if (auto* tree = dynamic_cast<CFitTreeGridItem*>(grid.GetGridItem(col, row))) {
            tree->Expand();
            return;
        }
}

// The first XY entity grid among the window's descendants that shows (the active page's).
CVQXYEntityGridControl* shown_xy_grid(HWND parent) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        if (auto* grid = dynamic_cast<CVQXYEntityGridControl*>(CWnd::FromHandlePermanent(child)))
            return grid;
        if (CVQXYEntityGridControl* inner = shown_xy_grid(child))
            return inner;
    }
    return nullptr;
}

// PrintXYGrid(item, printMode): the XY grid on the explorer's page prints; 1 when it printed.
Value print_xy_grid(Script_machine&, Args args) {
    if (view_item(args, 0) == nullptr)
        return Value::from_long(0);
    CRureVevDoc* doc = calling_project_document();
    Document_host* host = Document_host::get();
    CView* view = doc != nullptr ? doc->GetActiveProjectView() : nullptr;
    if (host == nullptr || view == nullptr)
        return Value::from_long(0);
    const Document_host::Explorer_page page = host->explorer_page(view);
    CVQXYEntityGridControl* control = page.shown && page.explorer ? shown_xy_grid(page.explorer) : nullptr;
    CFitGrid* grid = control != nullptr ? control->GetPaneGrid(0, 0) : nullptr;
    auto* factory = grid != nullptr ? dynamic_cast<CVQXYEntityFactory*>(grid->GetFactory()) : nullptr;
    const long mode = view_long(args, 1);
    // Any mode but 0 asks in the print dialog: nobody answers it in a run without a display.
    if (factory == nullptr || (mode != 0 && nobody_to_ask))
        return Value::from_long(0);
    return Value::from_long(factory->Print(mode) ? 1 : 0);
}

// ExpandGridPath(controlId, pathVariable, scrollLines): the path is the script's global of that name,
// a list of items.
Value expand_grid_path_member(Script_machine& m, Args args) {
    const std::string name = args.size() > 1 ? kernel::script::to_text(args[1]) : std::string();
    const Value* list = name.empty() ? nullptr : m.global_slot(name, false);
    const kernel::script::Script_object* elements = list != nullptr ? list->object() : nullptr;
    if (elements == nullptr || !elements->is_collection())
        return Value::null();
    CFitEntityGrid* grid = entity_grid_of_control(view_long(args, 0));
    if (grid == nullptr)
        return Value::null();
    std::vector<qItem*> path;
    for (std::size_t i = 0; i < elements->size(); ++i) {
        qItem* item = kernel::binding::object_item(elements->at(i).object());
        if (item == nullptr)
            break;
        path.push_back(item);
    }
    grid->RereadRows(-1, 1, 1);
    expand_grid_path(*grid, path, view_long(args, 2));
    return Value::null();
}

// RefreshGrid(controlId, reloadColumns)
Value refresh_grid(Script_machine&, Args args) {
    CFitEntityGrid* grid = entity_grid_of_control(view_long(args, 0));
    CEntityItemFactory* factory = grid != nullptr ? grid->GetEntityFactory() : nullptr;
    if (factory == nullptr)
        return Value::null();
    factory->RefreshGridContents(1, -1);
    // The columns again from the grid's type definition.
    if (args.size() > 1 && kernel::script::to_bool(args[1]))
        factory->OnFactoryCommand(CEntityItemFactory::cmd_apply_settings);
    return Value::null();
}

// GetEntityGrid(controlId): the entity grid of the form's control as a script object whose methods
// filter and sort its rows; null when the control is no entity grid.
Value get_entity_grid(Script_machine&, Args args) {
    CFitEntityGrid* grid = entity_grid_of_control(view_long(args, 0));
    return grid != nullptr ? Value::from_object(entity_grid_object(grid)) : Value::null();
}

} // namespace

int refresh_presentations(const std::vector<User_assistance_interface*>& targets) {
    int asked = 0;
    for (User_assistance_interface* target : targets) {
        Presentation_info_record record;
        if (target == nullptr || target->get_presentation_info(&record) != 1 || record.contract == nullptr)
            continue;
        Presentation_resolver(record.contract).forget_presentation();
        request_content_update(target, refresh_all_views);
        ++asked;
    }
    return asked;
}

CFitEntityGrid* entity_grid_of_control(long control_id) {
    auto* control = dynamic_cast<CEntityGridControl*>(CFitDlgControl::FindControl(control_id));
    return control != nullptr ? control->GetGrid() : nullptr;
}

int expand_grid_path(CFitEntityGrid& grid, const std::vector<qItem*>& path, long scroll_lines) {
    if (path.empty())
        return 0;
    // The path starts at a top row: the search starts at the first row, wherever the grid was scrolled.
    grid.ScrollTo(0);
    int found = 0;
    int last_row = -1;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const int row = find_grid_row(grid, path[i]);
        // A path the grid does not show selects nothing; the rows opened on the way stay open.
        if (row < 0)
            return found;
        ++found;
        last_row = row;
        if (i + 1 < path.size())
            expand_grid_row(grid, row);
    }
    if (CVQGridItem* cell = grid.GetGridItem(grid.GetHeaderColumnsNo(), last_row))
        grid.SetFocusFor(cell);
    for (long i = 0; i < scroll_lines; ++i)
        if (!grid.ScrollUp(1))
            break;
    return found;
}

void install_view_operations(kernel::script::Name_table& system) {
    system.set_function(
        "RefreshPresentations",
        [](Script_machine&, Args) {
            // Every view of the thread that shows a presentation: the sheets, the histograms and the
            // charts attached to the thread, the last attached first.
            const std::vector<Spreadsheet_frame*>& frames = Spreadsheet_frame::frames_of_thread();
            std::vector<User_assistance_interface*> views(frames.begin(), frames.end());
            for (histograms::Histogram_frame* histogram : histograms::Histogram_frame::live_frames())
                views.push_back(histogram);
            for (const auto* n = chart_assistance_targets().head(); n != nullptr; n = n->next)
                views.push_back(n->value);
            refresh_presentations(views);
            return Value::null();
        },
        0, 0);
    system.set_function("ExpandGridPath", expand_grid_path_member, 3, 3);
    system.set_function("PrintXYGrid", print_xy_grid, 2, 2);
    system.set_function("RefreshGrid", refresh_grid, 2, 2);
    system.set_function("GetEntityGrid", get_entity_grid, 1, 1);
}

} // namespace script_types
