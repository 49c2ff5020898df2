// Shows an item's shapes in a graphics container on behalf of someone who keeps rows of items (a data
// sheet's knob): the adapter makes the shapes once, puts them into a container's drawing at a given
// depth, moves them, takes them out again (keeping them) and tells where they end. The kind says how
// the item is drawn: an activity's bar, or the plain band of any other item.
#pragma once

#include "vqkernel/qItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class CShape;
class Graphics_container;
class iSensor_class;

class Shape_adapter {
public:
    static constexpr std::uint32_t kind_item = 0x270E0000;
    static constexpr std::uint32_t kind_activity = 0x270E0001;
    // The depth one item's shapes take (data units of the container's drawing).
    static constexpr long shapes_height = 450;
    static constexpr long shapes_width = 15000;

    Shape_adapter(iSensor_class* sensor_class, qItem* item, std::uint32_t kind);
    virtual ~Shape_adapter();
    Shape_adapter(const Shape_adapter&) = delete;
    Shape_adapter& operator=(const Shape_adapter&) = delete;

    // Puts the shapes into the container's drawing with their top at y (made the first time; shapes
    // shown elsewhere come out of there first). Answers the depth they take; 0 without a drawing.
    long add_shapes_to_container(Graphics_container& container, long y);
    // Takes the shapes out of the drawing they are in; the adapter keeps them.
    void remove_shapes_from_container();
    void move_shapes(long dx, long dy);
    // The bottom of the shapes (where the next row's shapes go); 0 before the first showing.
    long get_shapes_bottom_position() const;

    qItem* item() const noexcept { return m_item.get(); }
    std::uint32_t kind() const noexcept { return m_kind; }
    iSensor_class* sensor_class() const noexcept { return m_sensor_class; }
    // The drawing the shapes are in now (null: none), and the shapes, in or out of it.
    Graphics_container* container() const noexcept;
    const std::vector<CShape*>& shapes() const noexcept { return m_shapes; }

private:
    void make_shapes();
    bool placed() const noexcept;

    iSensor_class* m_sensor_class;
    qItemPtr m_item;
    std::uint32_t m_kind;
    // Out of a drawing the adapter owns its shapes; in one, the drawing's manager does.
    std::vector<std::unique_ptr<CShape>> m_kept;
    std::vector<CShape*> m_shapes;
    Graphics_container* m_container = nullptr;
};
