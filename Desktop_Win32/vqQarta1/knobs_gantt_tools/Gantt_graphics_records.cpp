#include "knobs_gantt_tools/Gantt_graphics_records.h"

#include "knobs_gantt_tools/Knob_refresh_locks.h"

#include "figura/CShape.h"
#include "figura/Shape_adapter.h"
#include "figura/gantt_codes.h"
#include "figura/graphics_containers.h"
#include "vqkernel/qItem.h"

// ---- the rows' graphics records

Tree_activity_graphics_info::Tree_activity_graphics_info() = default;

Tree_activity_graphics_info::~Tree_activity_graphics_info() {
    // The shape goes from the drawing it is in, or as kept here; the adapter takes its own shapes.
    if (Graphics_container* in = placed_in())
        in->get_shape_manager()->DeleteShape(shape);
    kept.reset();
    shape = nullptr;
    extra.reset();
}

Graphics_container* Tree_activity_graphics_info::placed_in() const noexcept {
    if (!shape || kept || !container || !is_live_graphics_container(container))
        return nullptr;
    const CShapeManager* manager = container->get_shape_manager();
    return manager && manager->HoldsShape(shape) ? container : nullptr;
}

void Tree_activity_graphics_info::place(Graphics_container& into) {
    CShapeManager* manager = into.get_shape_manager();
    if (!shape || !manager)
        return;
    if (placed_in() == &into)
        return;
    take_out();
    if (!kept)
        return; // the drawing it was in went, and the shape with it
    kept->SetShapeManager(manager);
    manager->AddShape(std::move(kept), -1);
    container = &into;
}

void Tree_activity_graphics_info::adopt(std::unique_ptr<CShape> made) {
    release();
    kept = std::move(made);
    shape = kept.get();
    if (shape)
        shape->set_owner_record(this);
}

std::unique_ptr<CShape> Tree_activity_graphics_info::release() noexcept {
    take_out();
    std::unique_ptr<CShape> out = std::move(kept);
    if (out)
        out->set_owner_record(nullptr);
    shape = nullptr;
    return out;
}

void Tree_activity_graphics_info::take_out() {
    if (Graphics_container* in = placed_in())
        kept = in->get_shape_manager()->RemoveShape(shape);
    else if (!kept)
        shape = nullptr; // gone with its drawing
    container = nullptr;
}

std::uint32_t stamp_of_entry(const Tree_data_memos& memos, const Tree_data_item& entry) noexcept {
    const auto* memo = dynamic_cast<const Tree_graphic_item_memo*>(memos.get(entry));
    const auto* info =
        memo ? dynamic_cast<const Tree_activity_graphics_info*>(memo->graphics.get()) : nullptr;
    return info ? info->stamp : 0;
}

Tree_activity_graphics_info* graphics_info_of(const Tree_data_memos& memos,
                                              const Tree_data_item& entry) noexcept {
    auto* memo = dynamic_cast<Tree_graphic_item_memo*>(memos.get(entry));
    return memo ? dynamic_cast<Tree_activity_graphics_info*>(memo->graphics.get()) : nullptr;
}

Tree_activity_graphics_info& link_graphics_of(Link_info_pair& pair) {
    if (!pair.graphics)
        pair.graphics = std::make_unique<Tree_activity_graphics_info>();
    return static_cast<Tree_activity_graphics_info&>(*pair.graphics);
}

const Tree_activity_graphics_info& link_graphics_of(const Link_info_pair& pair) {
    // A pair without one (none made yet) answers the empty information: no stamps, no shape.
    static const Tree_activity_graphics_info none;
    return pair.graphics ? static_cast<const Tree_activity_graphics_info&>(*pair.graphics) : none;
}
