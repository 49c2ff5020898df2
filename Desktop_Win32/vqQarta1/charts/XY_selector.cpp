#include "charts/XY_selector.h"

#include "charts/Quad_unit_converters.h"
#include "charts/XY_chart_tool_base.h"
#include "figura/CShape.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <memory>
#include <unordered_set>

template class XY_selector<Time_loc_quad_unit_converter>;
template class XY_selector<Hi_hi_quad_unit_converter>;
template class XY_selector<Time_hi_quad_unit_converter>;
template class XY_selector<Loc_hi_quad_unit_converter>;

namespace xy_selection {

namespace {

XY_chart_tool_base* tool_of(CDrawArea& area) {
    return dynamic_cast<XY_chart_tool_base*>(area.get_collection_tool());
}

bool area_holds_selection(CDrawArea& area) {
    return iSelection_set::instance().active_container() == &area;
}

// A mark counts only while the chart holds the selection: a container that takes the focus without
// clearing the selection leaves the chart's marks behind.
bool is_marked(CDrawArea& area, const Quad_element_info& e) {
    return (e.draw_flags & Quad_element_info::draw_selected) && area_holds_selection(area);
}

void set_mark(Quad_element_info& e, bool on) {
    if (on)
        e.draw_flags |= Quad_element_info::draw_selected;
    else
        e.draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_selected);
}

// The item's element in the chart, found by the item's key in the element index.
Quad_element_info* element_of_item(CDrawArea& area, const qItem* item) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool || !item)
        return nullptr;
    tIndex_entry position(false);
    return tool->find_element_entry(item, position);
}

// The item of the element a shape is linked to; null for a shape of no element.
qItem* linked_item(CDrawArea& area, const CShape* shape) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool || !shape || shape->get_element_handle() == 0)
        return nullptr;
    Quad_element_info* e = tool->element_of(shape->get_element_handle());
    return e ? e->info.item.get() : nullptr;
}

// The records the chart puts into the program's selection name the element's item (kind 2). They
// carry no position in the chart's element index: the other containers read a record's position as a
// row of their own data sets, and the chart's index moves its entries as elements come and go.
Focus_record element_record(qItem* item) {
    Focus_record r;
    r.kind = 2;
    r.object = item;
    return r;
}

kernel::script::Value self_value(qItem* item) {
    return kernel::binding::to_value(variant(item));
}

// The chart's element of each item selected through the area.
template <class F> void for_each_selected_element(CDrawArea& area, F&& visit) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool || !focus_activator.selection_set() || !area_holds_selection(area))
        return;
    for (qItem* item : selected_items(area))
        if (Quad_element_info* e = element_of_item(area, item))
            visit(*e, item);
}

} // namespace

qItem* get_area_item(CDrawArea& area) {
    CFitClient* evaluator = area.GetEvaluator();
    void* out = nullptr;
    if (!evaluator || evaluator->get_data_server(&out, 0, 0) != CFitClient::server_item)
        return nullptr;
    return static_cast<qItem*>(out);
}

std::vector<qItem*> selected_items(CDrawArea& area) {
    std::vector<qItem*> items;
    if (!area_holds_selection(area))
        return items;
    // A selection of every line is long: each item is checked once against those taken.
    std::unordered_set<const qItem*> taken;
    auto add = [&](h_target* object) {
        auto* item = dynamic_cast<qItem*>(object);
        if (item && !item->is_deleted() && taken.insert(item).second)
            items.push_back(item);
    };
    add(focus_activator.focus_record().object.get());
    Selection_read_context context;
    const iSelection_set& set = iSelection_set::instance();
    for (h_target* object = set.read_first_selected_item(context); object;
         object = set.read_next_selected_item(context))
        add(object);
    return items;
}

void mark_selection(CDrawArea& area, bool marked) {
    for_each_selected_element(area, [&](Quad_element_info& e, qItem*) { set_mark(e, marked); });
}

void clear_selection_marks(CDrawArea& area) {
    mark_selection(area, false);
}

bool select_shape(CDrawArea& area, CShape* shape, std::uint32_t flags) {
    if (!shape)
        return false;
    if (flags & flag_add) {
        // Adding extends only a selection this chart holds, and never one of the chart itself alone.
        const iSelection_set* set = focus_activator.selection_set();
        const Focus_record& focus = focus_activator.focus_record();
        const bool keeps =
            set && set->active_container() == &area &&
            (focus.kind == 0 || set->count() != 0 || focus.object.get() != get_area_item(area));
        if (!keeps)
            flags &= ~std::uint32_t{flag_add};
    }
    if (!(flags & flag_add)) {
        clear_selection_marks(area);
        focus_activator.clear_selection(&area);
    }
    qItem* item = linked_item(area, shape);
    Quad_element_info* e = element_of_item(area, item);
    if (!e)
        return false;
    if (is_marked(area, *e))
        return true;
    if (!focus_activator.set_focus_entry(e->info.item.get(), tIndex_entry(false), &area,
                                         static_cast<std::uint8_t>((flags | flag_activate) & 0xFF)))
        return false;
    set_mark(*e, true);
    return true;
}

bool select_item(CDrawArea& area, qItem* item, std::uint32_t flags) {
    if (!item)
        return false;
    clear_selection_marks(area);
    focus_activator.clear_selection(&area);
    Quad_element_info* e = element_of_item(area, item);
    if (!e)
        return false;
    if (is_marked(area, *e))
        return true;
    const bool selected = focus_activator.set_focus_record(
        element_record(e->info.item.get()), &area, static_cast<std::uint8_t>((flags | flag_activate) & 0xFF));
    if (selected)
        set_mark(*e, true);
    return selected;
}

bool unselect_shape(CDrawArea& area, CShape* shape) {
    Quad_element_info* e = element_of_item(area, linked_item(area, shape));
    if (!e)
        return false;
    if (e->draw_flags & Quad_element_info::draw_selected) {
        set_mark(*e, false);
        focus_activator.unselect_record(element_record(e->info.item.get()));
    }
    return true;
}

bool select_all(CDrawArea& area) {
    clear_selection_marks(area);
    focus_activator.clear_selection(&area);
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool || tool->item_index().size() == 0)
        return true;
    // In the order of the element index: the last selectable element ends up focused.
    tIndex_entry position(false);
    if (tool->item_index().attach_position_at_row(0, position) < 0)
        return true;
    do {
        const Element_key* key = position.get<Element_key>();
        Quad_element_info* e = key ? tool->element_of(key->handle) : nullptr;
        qItem* item = e ? e->info.item.get() : nullptr;
        if (!item || (e->draw_flags & Quad_element_info::draw_selected))
            continue;
        CShape* shape = e->info.shape;
        if (shape && shape->GetShapeManager() && !shape->CanBeSelected(&area))
            continue;
        if (focus_activator.set_focus_record(element_record(item), &area, flag_activate | flag_add))
            set_mark(*e, true);
    } while (position.next_into(position));
    return true;
}

bool unselect_all(CDrawArea& area) {
    clear_selection_marks(area);
    focus_activator.clear_selection(&area);
    return true;
}

bool select_area_item(CDrawArea& area) {
    if (focus_activator.focus_record().kind != 0)
        return false;
    qItem* item = get_area_item(area);
    return item && focus_activator.set_focus(item, &area, flag_activate);
}

void delete_element_object(const Quad_element_info& element) {
    qItem* item = element.info.item.get();
    if (element.info.shape) {
        element.info.shape->DeleteDocument();
        return;
    }
    if (!item)
        return;
    std::string action = qEngine_resources::instance().get_templates().GetTemplateField(
        element.info.template_key, delete_action_field);
    if (action.empty())
        action = default_delete_action;
    Qarta_vm_commander vm;
    kernel::script::Value result;
    vm.execute_ui(result, action, self_value(item));
}

void delete_selection(CDrawArea& area) {
    CShapeManager* manager = area.GetShapeManager();
    qThread* thread = Qarta_server::get_current_calling_thread();
    if (thread)
        thread->add_begin_tracking_step(false);
    // The step closes however the deletion ends.
    struct Step_end {
        qThread* thread;
        ~Step_end() {
            if (thread)
                thread->add_end_tracking_step(false);
        }
    } step_end{thread};
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    bool deleted = false;
    std::vector<qItem*> doomed;
    if (focus_activator.selection_set())
        doomed = selected_items(area);
    for (qItem* item : doomed) {
        // Only this chart's own elements, found again by their items.
        Quad_element_info* e = element_of_item(area, item);
        if (!e || item->is_deleted())
            continue;
        try {
            if (CShape* shape = e->info.shape) {
                if (!shape->CanUserDelete())
                    continue;
            } else {
                const std::string guard =
                    templates.GetTemplateField(e->info.template_key, delete_guard_field);
                Qarta_vm_commander vm;
                if (!guard.empty() &&
                    kernel::binding::to_variant(vm.evaluate_ui(guard, self_value(item))).ToLong() == 0)
                    continue;
            }
            // The shape leaves the drawing before its item goes; the element follows when the kernel
            // reports the item deleted.
            std::unique_ptr<CShape> removed;
            if (CShape* shape = e->info.shape; shape && manager && shape->GetShapeManager() == manager) {
                shape->OnEvent(shape_event_deleting, 0, 0);
                removed = manager->RemoveShape(shape);
            }
            delete_element_object(*e);
            if (removed)
                e->info.shape = nullptr;
            deleted = true;
        } catch (...) {
            // A script that fails deletes nothing more; what it did stays in the step. The error
            // must not run into the window's message handling.
            break;
        }
    }
    if (deleted) {
        clear_selection_marks(area);
        focus_activator.clear_selection(&area);
    }
}

} // namespace xy_selection
