#include "charts/XY_selector.h"

#include "charts/XY_chart_tool_base.h"
#include "figura/CShape.h"
#include "vqkernel/CTemplatesContainer.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

#include <algorithm>
#include <unordered_set>

namespace {

Focus_record record_of(qItem* item) {
    Focus_record r;
    r.kind = 1;
    r.object = item;
    return r;
}

bool area_holds_selection(CDrawArea& area) {
    return iSelection_set::instance().active_container() == &area;
}

kernel::script::Value self_value(qItem* item) {
    return kernel::binding::to_value(variant(item));
}

} // namespace

XY_chart_tool_base* XY_selector::tool_of(CDrawArea& area) {
    return dynamic_cast<XY_chart_tool_base*>(area.get_collection_tool());
}

std::vector<qItem*> XY_selector::selected_items(CDrawArea& area) {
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
    for (const Selected_item& s : iSelection_set::instance().items())
        add(s.object.get());
    return items;
}

void XY_selector::clear_marks(CDrawArea& area) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool)
        return;
    for (qItem* item : selected_items(area))
        if (Quad_element_info* e = tool->find_element(item))
            e->draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_selected);
}

bool XY_selector::select_shape(CDrawArea& area, Quad_element_info& element, std::uint32_t flags) {
    XY_chart_tool_base* tool = tool_of(area);
    qItem* item = element.info.item.get();
    if (!tool || !item)
        return false;
    // Adding only extends a selection this chart holds.
    if ((flags & flag_add) && !(area_holds_selection(area) && focus_activator.focus_record().kind != 0))
        flags &= ~std::uint32_t{flag_add};
    if (!(flags & flag_add)) {
        clear_marks(area);
        focus_activator.clear_selection(&area);
    }
    Quad_element_info* e = tool->find_element(item);
    if (!e)
        return false;
    // A mark left from before another container took the selection counts for nothing.
    if ((e->draw_flags & Quad_element_info::draw_selected) && area_holds_selection(area) &&
        focus_activator.focus_record().kind != 0)
        return true;
    if (!focus_activator.set_focus_record(record_of(item), &area,
                                          static_cast<std::uint8_t>((flags | flag_activate) & 0xFF)))
        return false;
    e->draw_flags |= Quad_element_info::draw_selected;
    return true;
}

bool XY_selector::unselect_shape(CDrawArea& area, Quad_element_info& element) {
    XY_chart_tool_base* tool = tool_of(area);
    qItem* item = element.info.item.get();
    Quad_element_info* e = tool && item ? tool->find_element(item) : nullptr;
    if (!e)
        return false;
    if (e->draw_flags & Quad_element_info::draw_selected) {
        e->draw_flags &= static_cast<std::uint8_t>(~Quad_element_info::draw_selected);
        focus_activator.unselect_record(record_of(item));
    }
    return true;
}

void XY_selector::unselect_all(CDrawArea& area) {
    clear_marks(area);
    focus_activator.clear_selection(&area);
}

void XY_selector::select_all(CDrawArea& area) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool)
        return;
    clear_marks(area);
    focus_activator.clear_selection(&area);
    const Chart_element_pool& pool = tool->pool();
    for (std::size_t i = 0; i < pool.size(); ++i) {
        Quad_element_info* e = pool.at(i);
        qItem* item = e->info.item.get();
        if (!item || (e->draw_flags & Quad_element_info::draw_selected))
            continue;
        if (e->info.shape && e->info.shape->GetShapeManager() && !e->info.shape->CanBeSelected(&area))
            continue;
        if (focus_activator.set_focus_record(record_of(item), &area, flag_activate | flag_add))
            e->draw_flags |= Quad_element_info::draw_selected;
    }
}

bool XY_selector::delete_selection(CDrawArea& area) {
    XY_chart_tool_base* tool = tool_of(area);
    if (!tool)
        return false;
    const CTemplatesContainer& templates = qEngine_resources::instance().get_templates();
    qThread* thread = Qarta_server::get_current_calling_thread();
    bool deleted = false;
    for (qItem* item : selected_items(area)) {
        // Only this chart's own elements, found again by their items.
        Quad_element_info* e = tool->find_element(item);
        if (!e || item->is_deleted())
            continue;
        if (e->info.shape && !e->info.shape->CanUserDelete())
            continue;
        const long key = e->info.template_key;
        try {
            Qarta_vm_commander vm;
            const std::string guard = templates.GetTemplateField(key, delete_guard_field);
            if (!guard.empty() &&
                kernel::binding::to_variant(vm.evaluate_ui(guard, self_value(item))).ToLong() == 0)
                continue;
            std::string action = templates.GetTemplateField(key, delete_action_field);
            if (action.empty())
                action = default_delete_action;
            kernel::script::Value result;
            vm.execute_ui(result, action, self_value(item));
            deleted = true;
        } catch (...) {
            // A script that fails deletes nothing more; what it did stays in the step below.
            break;
        }
    }
    // One undo step for the whole deletion.
    if (thread)
        thread->commit_transaction();
    if (deleted) {
        clear_marks(area);
        focus_activator.clear_selection(&area);
    }
    return deleted;
}
