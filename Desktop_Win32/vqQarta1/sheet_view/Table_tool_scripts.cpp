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

namespace {

// A script's handle on a presentation's grouping criterions; it keeps them alive.
class iGantt_grouping_criterions : public Script_item {
public:
    using Script_item::Script_item;
    ipointer<Gantt_grouping_criterions> criterions;
};

Gantt_grouping_criterions* criterions_of(Script_item& item) {
    auto* c = dynamic_cast<iGantt_grouping_criterions*>(&item);
    return c ? c->criterions.get() : nullptr;
}

std::int32_t number(const Value& v) {
    return static_cast<std::int32_t>(kernel::script::to_long(v));
}

// An operation over the criterions; an object a script made itself has none and does nothing.
template <class F> kernel::script::Script_type::Operation over_criterions(F f) {
    return [f](Script_machine&, Script_item& item, Args a) {
        Gantt_grouping_criterions* c = criterions_of(item);
        return c ? f(*c, a) : Value::from_long(0);
    };
}

} // namespace

itGantt_grouping_criterions it_gantt_grouping_criterions;

void itGantt_grouping_criterions::register_type(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    b.define_internal_type(name(), this);
}

// A script's own object holds criterions of its own.
Ref<Script_item> itGantt_grouping_criterions::new_item(Ref<kernel::script::Script_type> type) {
    if (!type)
        return {};
    auto item = kernel::script::make_ref<iGantt_grouping_criterions>(std::move(type));
    item->criterions = ipointer<Gantt_grouping_criterions>(new Gantt_grouping_criterions());
    return Ref<Script_item>(item.get());
}

void Table_tool_scripts::register_grouping_criterions_type(kernel::script::Script_namespace& ns) {
    it_gantt_grouping_criterions.register_into(ns);
}

void itGantt_grouping_criterions::register_type_members(kernel::script::Script_namespace& ns) {
    Name_space_builder b(ns);
    if (!b.set_current_symbol("GanttGroupingCriterions", 0x3D) ||
        ns.find_type("GanttGroupingCriterions")->find(kernel::script::member_name("ClearAllExceptions").id))
        return;
    b.ioperation("ClearAllExceptions", 0, 0x40001ul, over_criterions([](Gantt_grouping_criterions& c, Args) {
                     c.clear_all_exceptions();
                     return Value();
                 }));
    b.ioperation("ClearExceptions", 1, 0x40001ul, over_criterions([](Gantt_grouping_criterions& c, Args a) {
                     c.clear_exceptions(number(a[0]));
                     return Value();
                 }));
    b.arg("criterionNo", "integer", true);
    b.ioperation("SetRibbonColumnOrigin", 2, 0x40001ul,
                 over_criterions([](Gantt_grouping_criterions& c, Args a) {
                     c.set_ribbon_column_origin(number(a[0]), number(a[1]));
                     return Value();
                 }));
    b.arg("criterionNo", "integer", true);
    b.arg("origin", "integer", true);
    b.ioperation("GetTreeDepth", 0, 0x40003ul, over_criterions([](Gantt_grouping_criterions& c, Args) {
                     return Value::from_long(c.get_tree_depth());
                 }));
    // A number outside 0 to 12 has depth 0.
    b.ioperation("GetCriterionDepth", 1, 0x40003ul, over_criterions([](Gantt_grouping_criterions& c, Args a) {
                     return Value::from_long(c.get_criterion_depth(number(a[0])));
                 }));
    b.arg("criterionNo", "integer", true);
}

Ref<Script_object>
Table_tool_scripts::make_grouping_criterions_object(Gantt_grouping_criterions& criterions) {
    Qarta_vm_commander vm;
    kernel::script::Script_type* type = vm.machine().ns().find_type("GanttGroupingCriterions");
    if (!type)
        return {};
    auto item = kernel::script::make_ref<iGantt_grouping_criterions>(Ref<kernel::script::Script_type>(type));
    item->criterions = ipointer<Gantt_grouping_criterions>(&criterions);
    return Ref<Script_object>(item.get());
}

bool Table_tool_scripts::run(Position position, const Call& call, std::string* error) {
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const Value* tools = machine.global_slot("vorelTools", false);
    auto* item = tools ? dynamic_cast<Script_item*>(tools->object()) : nullptr;
    if (!item)
        return false;
    Ref<Script_object> presentation = make_presentation_object(call);
    // Without a presentation object there is nothing to tell the tools of.
    if (!presentation)
        return false;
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
