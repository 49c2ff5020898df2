// The members of "gui" that reach the program's views and switches rather than one presentation: the
// custom colour palette, the tree-data collector switch, the project window's page (its size, the
// scroll bars of its split grid) and tree definitions by presentation name.
#include "script_types/Presentation_script_type.h"

#include "controls/Color_ctrl.h"
#include "controls/Custom_color_tools.h"
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "entity_grids/CVQXYEntityGridControl.h"
#include "script_types/Modal_windows.h"
#include "script_types/Project_messages.h"

#include "sheet_view/Spreadsheet_frame.h"

#include "vqkernel/dataset/collector.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/update_request.h"
#include "win32/win32_kernel.h"

#include <string>

namespace script_types {

// Named rather than anonymous: the unity build puts this file beside the type's own.
namespace gui_view_parts {

using kernel::script::Args;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Value;

constexpr unsigned long result_none = 0x40001;
constexpr unsigned long gui_result_string = 0x4000D;
constexpr unsigned gui_flags = 0x40;

// How long the active sheet takes to bring its whole content up to date, in milliseconds, as text; or
// why there is nothing to time.
std::string time_active_view_update() {
    User_assistance_interface* holder = active_view();
    if (holder == nullptr)
        return "focused_interface_element is empty";
    Presentation_info_record record;
    if (holder->get_presentation_info(&record) != 1)
        return "focused_interface_element is not a spreadsheet";
    const ULONGLONG start = ::GetTickCount64();
    send_update_command(holder, 0x1FF1);
    return std::to_string(::GetTickCount64() - start);
}

} // namespace gui_view_parts

// The window of the project's explorer page the user sees; null when the project shows none.
HWND active_project_page() {
    CRureVevDoc* doc = calling_project_document();
    Document_host* host = Document_host::get();
    CView* view = doc != nullptr ? doc->GetActiveProjectView() : nullptr;
    if (host == nullptr || view == nullptr)
        return nullptr;
    const Document_host::Explorer_page page = host->explorer_page(view);
    return page.shown && ::IsWindow(page.explorer) ? page.explorer : nullptr;
}

// The first split grid of XY cells the page shows, searched child by child, depth first.
CVQXYEntityGridControl* first_xy_grid_of(HWND parent) {
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child))
            continue;
        if (auto* grid = dynamic_cast<CVQXYEntityGridControl*>(CWnd::FromHandlePermanent(child)))
            return grid;
        if (CVQXYEntityGridControl* inner = first_xy_grid_of(child))
            return inner;
    }
    return nullptr;
}

void declare_gui_palette_members(Name_space_builder& b) {
    using namespace gui_view_parts;
    // The palette is emptied and the tools' "OnInitColorPalette" fills it again.
    b.ioperation("SetupColorPalette", 0, result_none, [](Script_machine&, Script_item&, Args) {
        Custom_color_set& set = Custom_color_set::instance();
        set.clear();
        custom_color_tools::load(set);
        return Value();
    });
    b.ioperation("SwitchOffSupertrees", 0, result_none, [](Script_machine&, Script_item&, Args) {
        get_tree_data_collector = true;
        return Value();
    });
    b.ioperation("SwitchOnSupertrees", 0, result_none, [](Script_machine&, Script_item&, Args) {
        get_tree_data_collector = false;
        return Value();
    });
    b.ioperation(
        "tt", 0, gui_result_string,
        [](Script_machine&, Script_item&, Args) { return Value::from_text(time_active_view_update()); },
        gui_flags);
}

void declare_gui_page_members(Name_space_builder& b) {
    using namespace gui_view_parts;
    // The page's width inside its frame and its height with it, in pixels; 0 without a page.
    b.ioperation(
        "GetMainPageWidth", 0, "integer",
        [](Script_machine&, Script_item&, Args) {
            RECT r{};
            HWND page = active_project_page();
            return Value::from_long(page && ::GetClientRect(page, &r) ? r.right - r.left : 0);
        },
        gui_flags);
    b.ioperation(
        "GetMainPageHeight", 0, "integer",
        [](Script_machine&, Script_item&, Args) {
            RECT r{};
            HWND page = active_project_page();
            return Value::from_long(page && ::GetWindowRect(page, &r) ? r.bottom - r.top : 0);
        },
        gui_flags);
    b.ioperation(
        "ResetSplitGridScrollbars", 0, result_none,
        [](Script_machine&, Script_item&, Args) {
            HWND page = active_project_page();
            if (CVQXYEntityGridControl* grid = page ? first_xy_grid_of(page) : nullptr)
                grid->ResetPaneScrollbars();
            return Value();
        },
        gui_flags);
}

void declare_gui_modal_member(Name_space_builder& b) {
    using namespace gui_view_parts;
    // Outside a modal window it changes nothing: sensors switched off then would stay off.
    b.ioperation(
        "DoNotInformSensorsForModal", 0, result_none,
        [](Script_machine&, Script_item&, Args) {
            stop_sensors_for_modal();
            return Value();
        },
        gui_flags);
}

} // namespace script_types
