// Walks over the shapes of a drawing that survive the removal of the shape they stand on. A walk keeps
// its place in a live pointer that enters the list of the shape it points at; when that shape leaves its
// drawing, every walk standing on it moves on to the neighbour in its own direction, so nothing is ever
// read through a removed shape.
#pragma once

#include "figura/CShape.h"
#include "vqcore/h_ptr.h"

#include <cstdint>
#include <memory>
#include <vector>

class Shape_live_ptr {
public:
    // Not registered: the initial state and the state after leaving a list. Never registered: the
    // pointer behaves as a plain pointer and enters no list.
    enum class Registration : std::uint8_t { listed, not_registered, never_registered };
    struct Plain_tag {};

    // Tag bits the walks keep: the walk's direction, and that the pointer was moved on to the next shape
    // because the one it stood on left (the next step then answers the shape it stands on).
    enum : std::uint32_t { tag_forward = 0x1, tag_backward = 0x2, tag_advanced = 0x4 };

    using List = Shape_live_list;
    // The list of a shape; null while nobody stands on it. For looking at it: the list changes as walks
    // come and leave.
    static const List* list_of(const CShape* shape);

    Shape_live_ptr() noexcept = default;
    explicit Shape_live_ptr(Plain_tag) noexcept : m_registration(Registration::never_registered) {}
    ~Shape_live_ptr();
    // The list links this object by its address.
    Shape_live_ptr(const Shape_live_ptr&) = delete;
    Shape_live_ptr& operator=(const Shape_live_ptr&) = delete;

    Shape_live_ptr& operator=(CShape* shape);
    CShape* get() const noexcept { return m_pTarget; }
    CShape* operator->() const noexcept { return m_pTarget; }
    explicit operator bool() const noexcept { return m_pTarget != nullptr; }

    std::uint32_t m_nTag = 0;

    Registration registration() const noexcept { return m_registration; }
    Shape_live_ptr* prev() const noexcept { return m_pPrev; }
    Shape_live_ptr* next() const noexcept { return m_pNext; }

    // Leaves the target's list (nothing when it is in none).
    void unlink();
    // Enters the head of the shape's list.
    void link(CShape* shape);

private:
    friend void shape_leaving(CShape* shape, CShape* following, CShape* preceding);
    friend void release_live_pointers(Shape_live_list& list) noexcept;

    CShape* m_pTarget = nullptr;
    Shape_live_ptr* m_pPrev = nullptr;
    Shape_live_ptr* m_pNext = nullptr;
    Registration m_registration = Registration::not_registered;
};

// The place of a walk over a drawing's shapes.
struct Shapes_read_context {
    explicit Shapes_read_context(std::int32_t walk_mode = 0) noexcept : mode(walk_mode) {}

    std::int32_t mode;
    std::int32_t position = 0;
    Shape_live_ptr current;
    h_ptr holder;

    // Ends the walk: the pointer leaves its shape's list, its tag is cleared and the holder released.
    // Serves also when a walk is left by an exception.
    void end_walk();
};

// The order in which walks visit the shapes of a drawing.
class Shape_sequence {
public:
    virtual ~Shape_sequence() = default;
    virtual CShape* first_shape() const = 0;
    virtual CShape* last_shape() const = 0;
    virtual CShape* next_shape(CShape* shape) const = 0;
    virtual CShape* prev_shape(CShape* shape) const = 0;
};

// Walk steps: each answers the shape the walk now stands on, null at the end.
CShape* get_first(const Shape_sequence& shapes, Shapes_read_context& context);
CShape* get_last(const Shape_sequence& shapes, Shapes_read_context& context);
CShape* get_next(const Shape_sequence& shapes, Shapes_read_context& context);
CShape* get_prev(const Shape_sequence& shapes, Shapes_read_context& context);

// A shape leaves its drawing: every walk standing on it moves to `following` (a walk forwards) or
// `preceding` (a walk backwards), marked as advanced. Call it before the shape is unlinked or deleted.
void shape_leaving(CShape* shape, CShape* following, CShape* preceding);
// A shape goes: every pointer still standing on it points at nothing and is no longer registered.
void release_live_pointers(Shape_live_list& list) noexcept;

// The shapes of a manager in drawing order.
class Manager_shapes : public Shape_sequence {
public:
    explicit Manager_shapes(const CShapeManager& manager) noexcept : m_manager(manager) {}
    CShape* first_shape() const override;
    CShape* last_shape() const override;
    CShape* next_shape(CShape* shape) const override;
    CShape* prev_shape(CShape* shape) const override;

private:
    const CShapeManager& m_manager;
};

// Takes a shape out of its manager once the walks standing on it have moved on; null when the manager
// does not hold it.
std::unique_ptr<CShape> remove_shape_keeping_walks(CShapeManager& manager, CShape* shape);
