#include "figura/Shape_adapter.h"

#include "figura/CShape.h"
#include "figura/Graphics_container.h"
#include "figura/graphics_containers.h"
#include "win32/win32_gdi.h"

Shape_adapter::Shape_adapter(iSensor_class* sensor_class, qItem* item, std::uint32_t kind)
    : m_sensor_class(sensor_class), m_item(item), m_kind(kind) {}

Shape_adapter::~Shape_adapter() {
    // Shapes still in a drawing are that drawing's to delete, while it lives.
    if (placed())
        m_container->get_shape_manager()->DeleteShapes(m_shapes);
}

Graphics_container* Shape_adapter::container() const noexcept {
    return placed() ? m_container : nullptr;
}

bool Shape_adapter::placed() const noexcept {
    if (!m_container || !is_live_graphics_container(m_container))
        return false;
    const CShapeManager* manager = m_container->get_shape_manager();
    if (!manager)
        return false;
    for (const CShape* shape : m_shapes)
        if (!manager->HoldsShape(shape))
            return false;
    return true;
}

void Shape_adapter::make_shapes() {
    auto bar = std::make_unique<CRectShape>();
    // An activity shows as a bar of its own colour; any other item as a plain band.
    if (m_kind == kind_activity) {
        bar->SetFillColor(RGB(120, 160, 220));
        bar->SetLineColor(RGB(40, 70, 140));
    } else {
        bar->SetFillColor(RGB(225, 225, 225));
        bar->SetLineColor(RGB(128, 128, 128));
    }
    if (qItem* item = m_item.get(); item && !item->is_deleted())
        bar->SetDocumentItem(item);
    bar->SetHimetricRect(RECT{0, 0, shapes_width, shapes_height});
    m_shapes.push_back(bar.get());
    m_kept.push_back(std::move(bar));
}

long Shape_adapter::add_shapes_to_container(Graphics_container& container, long y) {
    CShapeManager* manager = container.get_shape_manager();
    if (!manager)
        return 0;
    if (m_shapes.empty())
        make_shapes();
    if (placed() && m_container != &container)
        remove_shapes_from_container();
    if (!placed()) {
        // Shapes of a drawing that went went with it.
        if (m_kept.size() != m_shapes.size()) {
            m_shapes.clear();
            m_kept.clear();
            make_shapes();
        }
        for (std::unique_ptr<CShape>& shape : m_kept)
            manager->AddShape(std::move(shape), -1);
        m_kept.clear();
        m_container = &container;
    }
    const long top = m_shapes.front()->GetHimetricRect().top;
    move_shapes(0, y - top);
    return get_shapes_bottom_position() - y;
}

void Shape_adapter::remove_shapes_from_container() {
    if (!placed()) {
        m_container = nullptr;
        return;
    }
    CShapeManager* manager = m_container->get_shape_manager();
    std::vector<std::unique_ptr<CShape>> kept;
    for (CShape* shape : m_shapes)
        kept.push_back(manager->RemoveShape(shape));
    m_kept = std::move(kept);
    m_container = nullptr;
}

void Shape_adapter::move_shapes(long dx, long dy) {
    if (dx == 0 && dy == 0)
        return;
    const bool in_drawing = placed();
    for (CShape* shape : m_shapes) {
        if (!in_drawing && m_kept.size() != m_shapes.size())
            break; // the drawing went with the shapes
        RECT r = shape->GetHimetricRect();
        CShapeUpdateInfo update(shape);
        ::OffsetRect(&r, static_cast<int>(dx), static_cast<int>(dy));
        shape->SetHimetricRect(r);
        if (in_drawing) {
            update.Add(shape);
            m_container->get_shape_manager()->RedrawRects(update);
        }
    }
}

long Shape_adapter::get_shapes_bottom_position() const {
    if (!placed() && m_kept.size() != m_shapes.size())
        return 0;
    long bottom = 0;
    bool first = true;
    for (const CShape* shape : m_shapes) {
        const long b = shape->GetHimetricRect().bottom;
        if (first || b > bottom)
            bottom = b;
        first = false;
    }
    return bottom;
}
