// A project's script library can follow what the user does with a sheet through the script global
// "vorelTools": the table calls its type's operations at fixed positions (first set-up, attachment,
// group attributes, changed widths, moved columns, undo and redo), each time with a fresh
// "Presentation" object that describes the shown presentation. The scripts act by side effect; their
// results are not used.
#pragma once

#include "vqkernel/script_type_object.h"
#include "vqkernel/script_value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class Gantt_grouping_criterions;
class Presentation_contract;
class User_assistance_interface;
namespace kernel::script {
class Script_namespace;
}

// The type object of "GanttGroupingCriterions".
class itGantt_grouping_criterions final : public cType {
public:
    itGantt_grouping_criterions() : cType("GanttGroupingCriterions", 0, 1) {}
    void register_type(kernel::script::Script_namespace& ns) override;
    void register_type_members(kernel::script::Script_namespace& ns) override;
    kernel::script::Ref<kernel::script::Script_item>
    new_item(kernel::script::Ref<kernel::script::Script_type> type) override;
};
extern itGantt_grouping_criterions it_gantt_grouping_criterions;

class Table_tool_scripts {
public:
    enum Position : int {
        first_setup = 1,
        widths_changed = 5,
        group_attributes = 6,
        columns_moved = 7,
        attach = 8,
        undo = 11,
        redo = 12,
    };

    struct Call {
        std::string source_type;        // the presentation's source type
        std::string presentation_name;  // its signature as text (a number in decimal)
        kernel::script::Value target;   // the holder's target item
        std::int32_t view_width = 0;    // of the contract's view rectangle
        kernel::script::Value grouping; // the grouping criterions object (group attributes only)
        // The shown presentation's contract (the object keeps it counted) and what redraws its view
        // (the object keeps it as long as a script keeps the object); either may be empty.
        Presentation_contract* contract = nullptr;
        std::function<void()> refresh;
        // The view to refresh when a script changes the presentation, and what tells that it still
        // lives (a view that closed is left alone).
        User_assistance_interface* holder = nullptr;
        std::weak_ptr<char> alive;
    };

    // What makes the "Presentation" objects: the script types install it at start-up. `make` answers
    // null without a type; `suppress` raises or lowers an object's refresh suppression while the
    // sheet's own callbacks run.
    struct Presentation_maker {
        std::function<kernel::script::Ref<kernel::script::Script_object>(const Call&)> make;
        std::function<void(kernel::script::Script_object&, int delta)> suppress;
    };
    static void set_presentation_maker(Presentation_maker maker);

    // Runs the operation at the position; false when there is no tools object, its type has no
    // operation there, or the script failed (then `error` holds the machine's message).
    static bool run(Position position, const Call& call, std::string* error = nullptr);

    // The "Presentation" object handed to the scripts (null before the maker is installed). While an
    // attachment, width, move or group-attributes script runs, its refreshes are suppressed.
    static kernel::script::Ref<kernel::script::Script_object> make_presentation_object(const Call& call);
    // The object handed to the group-attributes script: type "GanttGroupingCriterions", whose
    // operations ClearAllExceptions, ClearExceptions(criterionNo), SetRibbonColumnOrigin(criterionNo,
    // origin), GetTreeDepth and GetCriterionDepth(criterionNo) work on the criterions (kept alive by it).
    // Null before the type is declared.
    static kernel::script::Ref<kernel::script::Script_object>
    make_grouping_criterions_object(Gantt_grouping_criterions& criterions);
    // Declares "GanttGroupingCriterions" once per namespace; `new GanttGroupingCriterions` makes
    // criterions of its own.
    static void register_grouping_criterions_type(kernel::script::Script_namespace& ns);
};
