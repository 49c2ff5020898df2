// The script type "Presentation": a script's handle on one presentation as a view shows it. The view
// that hands it out (a sheet's tool events, "gui") puts in its presentation's contract and itself as a
// holder to refresh; the members read and change the presentation and queue the holders' refresh. The
// object keeps the contract counted and the holders weakly: once the view closed, every member answers
// its neutral result and changes nothing.
#pragma once

#include "presentation/Presentation_contract.h"
#include "sheet_view/Table_tool_scripts.h"

#include "vqkernel/presentation/Component_array.h"
#include "vqkernel/presentation/presentation_components.h"
#include "vqkernel/script_object.h"
#include "vqkernel/script_type_object.h"

#include "vqcore/counted_ptr.h"
#include "vqcore/ptr_list.h"
#include "win32/win32_types.h"

#include <cstdint>
#include <memory>
#include <vector>

class Auto_collector_instructions;
class CVQXYEntityGridControl;
class Presentation_resolver;
class Spreadsheet_frame;
class User_assistance_interface;
struct Source_descriptor;

namespace script_types {

class iPresentation : public kernel::script::Script_item {
public:
    iPresentation(kernel::script::Ref<kernel::script::Script_type> type,
                  const Table_tool_scripts::Call& call);

    // The shown presentation's contract; null once the view that made the object closed.
    Presentation_contract* contract() const noexcept;
    int current_width() const noexcept { return m_width; }
    // While non-zero, members that honour it leave the holders unrefreshed (the sheet's own callbacks).
    int suppression() const noexcept { return m_suppression; }
    void suppress(int delta) noexcept { m_suppression += delta; }

    // Which gates a refresh passes (besides the modal gate, which every refresh passes through).
    enum Gate : unsigned { gate_none = 0, gate_no_refresh_flag = 1, gate_suppression = 2 };
    // Queues the command for every live holder that still shows a presentation; answers how many.
    int refresh_views(std::uint32_t command, unsigned gates);
    bool has_holders() const;
    // Adds the view of the call at the front of the views to refresh, unless it is there already.
    void add_view(const Table_tool_scripts::Call& call);
    // The view's own redraw of group rows (kept as long as the object lives).
    void redraw_groups() const;

private:
    struct Holder {
        User_assistance_interface* target = nullptr;
        std::weak_ptr<char> alive;
    };
    ipointer<Presentation_contract> m_contract;
    std::weak_ptr<char> m_alive;
    bool m_tied_to_view = false;
    // The views to refresh, the last added first.
    Ptr_list<Holder> m_holders;
    std::function<void()> m_redraw_groups;
    int m_suppression = 0;
    int m_width = 0;
};

// A column preset handed to a script ("ColumnsSet"): a copy, so that the script never holds a
// component the presentation may drop.
class iColumns_set : public kernel::script::Script_item {
public:
    iColumns_set(kernel::script::Ref<kernel::script::Script_type> type, const Column_preset_definition& preset)
        : Script_item(std::move(type)), m_preset(clone_as(preset)) {}
    const Column_preset_definition& preset() const noexcept { return *m_preset; }

private:
    std::unique_ptr<Column_preset_definition> m_preset;
};

// The types that carry a presentation's parts in and out of scripts ("TreeDefinitionContainer",
// "GeneralSpreadsheetPresentationSettings", "IdPresentationFilter", "GridRowAttributesSet"), each
// declared once.
void register_presentation_part_types(Name_space_builder& b);
// The members of "Presentation" that read and replace those parts, the root item, the column set and
// the graphics column's width; `b` stands at the type.
void declare_presentation_part_members(Name_space_builder& b);
// The members of "gui" that reach the program's switches and the project's page, each group declared
// where `b` stands at "GUI": the colour palette, the tree-data collector switch and the timing probe;
// the active page's size and split-grid scroll bars; the sensors' modal switch.
void declare_gui_palette_members(Name_space_builder& b);
void declare_gui_page_members(Name_space_builder& b);
void declare_gui_modal_member(Name_space_builder& b);
// "gui" members over tree definitions of a presentation by name and source; `b` stands at "GUI".
void declare_gui_tree_definition_members(Name_space_builder& b);
// The view the user worked in last (a sheet, a histogram, a chart tool); null for none.
User_assistance_interface* active_view();
// The window of the project's explorer page the user sees (the page's own, else the explorer's); null
// when the project shows none.
HWND active_project_page();
// The first split grid of XY cells among the window's children, in their order; null when none is one.
CVQXYEntityGridControl* first_xy_grid_of(HWND parent);

// Declares the type (once per namespace) and hands the tool events their maker.
// The type object of "Presentation": scripts cannot make presentations, only the views hand them out.
// The types its members hand out (columns sets, item paths, the parts) are declared with it.
class itPresentation final : public cType {
public:
    itPresentation() : cType("Presentation", 0, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
extern itPresentation it_presentation;

void register_presentation_type(kernel::script::Script_namespace& ns);
// A new object for the call's presentation; null when the type is not registered.
kernel::script::Ref<iPresentation> make_presentation(const Table_tool_scripts::Call& call);

// "gui" members that hand out presentations: GetActivePresentation, FindActivePresentation,
// DescribeActivePresentations, RefreshActiveView and CopyCollectorCodeFromPattern; `b` stands at "GUI".
void declare_gui_presentation_members(Name_space_builder& b);

// Copies of the instructions become the active ones, for the source kind and descriptor, of the
// resolver's presentation and of the named presentation a sheet opened afresh takes them from; the
// parts they replace are kept for the run of the program (open sheets may still hold them). Answers
// the presentation's own copy, null when the resolver finds no presentation.
Auto_collector_instructions* install_in_headers(Presentation_resolver& r,
                                                const Auto_collector_instructions& from, std::uint16_t kind,
                                                const Source_descriptor& key);

} // namespace script_types
