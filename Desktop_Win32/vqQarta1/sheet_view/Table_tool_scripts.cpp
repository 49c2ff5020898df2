#include "sheet_view/Table_tool_scripts.h"

#include "sheet_view/Group_attributes_cache.h"

#include "presentation/Gantt_grouping_criterions.h"
#include "presentation/Presentation_contract.h"
#include "presentation/Presentation_resolver.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/counted_ptr.h"

#include <exception>

using kernel::script::Args;
using kernel::script::Name_table;
using kernel::script::Ref;
using kernel::script::Script_item;
using kernel::script::Script_machine;
using kernel::script::Script_object;
using kernel::script::Value;

namespace {

Table_tool_scripts::Presentation_maker& presentation_maker() {
    static Table_tool_scripts::Presentation_maker maker;
    return maker;
}

} // namespace

void Table_tool_scripts::set_presentation_maker(Presentation_maker maker) {
    presentation_maker() = std::move(maker);
}

Ref<Script_object> Table_tool_scripts::make_presentation_object(const Call& call) {
    const Presentation_maker& maker = presentation_maker();
    return maker.make ? maker.make(call) : Ref<Script_object>();
}

Ref<Script_object>
Table_tool_scripts::make_grouping_criterions_object(Gantt_grouping_criterions& criterions) {
    auto g = kernel::script::make_ref<Name_table>("GanttGroupingCriterions");
    const ipointer<Gantt_grouping_criterions> held(&criterions);
    const auto number = [](Args a, std::size_t i) {
        return static_cast<std::int32_t>(kernel::script::to_long(a[i]));
    };
    g->set_function(
        "ClearAllExceptions",
        [held](Script_machine&, Args) {
            held->clear_all_exceptions();
            return Value();
        },
        0, 0);
    g->set_function(
        "ClearExceptions",
        [held, number](Script_machine&, Args a) {
            held->clear_exceptions(number(a, 0));
            return Value();
        },
        1, 1);
    g->set_function(
        "SetRibbonColumnOrigin",
        [held, number](Script_machine&, Args a) {
            held->set_ribbon_column_origin(number(a, 0), number(a, 1));
            return Value();
        },
        2, 2);
    g->set_function(
        "GetTreeDepth", [held](Script_machine&, Args) { return Value::from_long(held->get_tree_depth()); }, 0,
        0);
    g->set_function(
        "GetCriterionDepth",
        [held, number](Script_machine&, Args a) {
            return Value::from_long(held->get_criterion_depth(number(a, 0)));
        },
        1, 1);
    return Ref<Script_object>(g.get());
}

bool Table_tool_scripts::run(Position position, const Call& call, std::string* error) {
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const Value* tools = machine.global_slot("vorelTools", false);
    auto* item = tools ? dynamic_cast<Script_item*>(tools->object()) : nullptr;
    if (!item)
        return false;
    Ref<Script_object> presentation = make_presentation_object(call);
    const bool deeper = position == widths_changed || position == group_attributes ||
                        position == columns_moved || position == attach;
    const auto& suppress = presentation_maker().suppress;
    if (deeper && presentation && suppress)
        suppress(*presentation, 1);
    const Value p = presentation ? Value::from_object(presentation) : Value();
    const Value source = Value::from_text(call.source_type);
    Value args[4];
    std::size_t n = 0;
    switch (position) {
    case first_setup:
        args[0] = source, args[1] = p, args[2] = call.target,
        args[3] = Value::from_text(call.presentation_name);
        n = 4;
        break;
    case widths_changed:
    case columns_moved:
        args[0] = call.target, args[1] = p;
        n = 2;
        break;
    case group_attributes:
        args[0] = source, args[1] = p, args[2] = call.target, args[3] = call.grouping;
        n = 4;
        break;
    case attach:
    case undo:
    case redo:
        args[0] = source, args[1] = p, args[2] = call.target;
        n = 3;
        break;
    }
    bool ran = false;
    try {
        Value result;
        ran = Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, position, Args(args, n), &result);
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        ran = false;
    }
    // A script may keep the object; after the call its changes refresh the view again.
    if (deeper && presentation && suppress)
        suppress(*presentation, -1);
    return ran;
}
