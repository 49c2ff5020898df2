#include "figura/Shape_live_ptr.h"

#include "figura/CShape.h"

#include <vector>

const Shape_live_ptr::List* Shape_live_ptr::list_of(const CShape* shape) {
    return shape != nullptr && shape->GetLivePointers().head != nullptr ? &shape->GetLivePointers() : nullptr;
}

Shape_live_ptr::~Shape_live_ptr() {
    if (m_registration == Registration::listed)
        unlink();
}

Shape_live_ptr& Shape_live_ptr::operator=(CShape* shape) {
    if (shape == m_pTarget)
        return *this;
    if (m_registration == Registration::never_registered) {
        m_pTarget = shape;
        return *this;
    }
    if (m_pTarget != nullptr)
        unlink();
    m_pTarget = nullptr;
    if (shape != nullptr)
        link(shape);
    return *this;
}

void Shape_live_ptr::unlink() {
    if (m_registration != Registration::listed || m_pTarget == nullptr)
        return;
    List& list = m_pTarget->GetLivePointers();
    {
        const Sync_list_lock_guard guard(list.lock);
        if (list.head == this)
            list.head = m_pNext;
        if (m_pPrev != nullptr)
            m_pPrev->m_pNext = m_pNext;
        if (m_pNext != nullptr)
            m_pNext->m_pPrev = m_pPrev;
        if (list.tail == this)
            list.tail = m_pPrev;
    }
    m_pPrev = m_pNext = nullptr;
    m_registration = Registration::not_registered;
}

void Shape_live_ptr::link(CShape* shape) {
    if (m_registration == Registration::never_registered) {
        m_pTarget = shape;
        return;
    }
    if (m_registration == Registration::listed)
        unlink();
    m_pTarget = shape;
    if (shape == nullptr)
        return;
    List& list = shape->GetLivePointers();
    {
        const Sync_list_lock_guard guard(list.lock);
        m_pPrev = nullptr;
        m_pNext = list.head;
        if (list.head != nullptr)
            list.head->m_pPrev = this;
        list.head = this;
        if (list.tail == nullptr)
            list.tail = this;
    }
    m_registration = Registration::listed;
}

void Shapes_read_context::end_walk() {
    if (current.get() != nullptr && current.registration() != Shape_live_ptr::Registration::never_registered)
        current.unlink();
    current = nullptr;
    current.m_nTag = 0;
    holder.release();
}

namespace {

CShape* live_walk_step(Shapes_read_context& context, CShape* shape, std::uint32_t direction) {
    context.current = shape;
    context.current.m_nTag =
        (context.current.m_nTag &
         ~(Shape_live_ptr::tag_forward | Shape_live_ptr::tag_backward | Shape_live_ptr::tag_advanced)) |
        direction;
    return shape;
}

// A walk whose shape left was moved on in its own direction: that step is already taken.
bool live_walk_was_advanced(const Shapes_read_context& context, std::uint32_t direction) {
    const std::uint32_t tag = context.current.m_nTag;
    return (tag & Shape_live_ptr::tag_advanced) != 0 && (tag & direction) != 0;
}

} // namespace

CShape* get_first(const Shape_sequence& shapes, Shapes_read_context& context) {
    context.position = 0;
    return live_walk_step(context, shapes.first_shape(), Shape_live_ptr::tag_forward);
}

CShape* get_last(const Shape_sequence& shapes, Shapes_read_context& context) {
    context.position = 0;
    return live_walk_step(context, shapes.last_shape(), Shape_live_ptr::tag_backward);
}

namespace {

// One step on from where the walk stands; a walk whose shape left was moved on already.
CShape* live_walk_on(const Shape_sequence& shapes, Shapes_read_context& context, bool forward) {
    const std::uint32_t direction = forward ? Shape_live_ptr::tag_forward : Shape_live_ptr::tag_backward;
    CShape* here = context.current.get();
    if (live_walk_was_advanced(context, direction))
        return live_walk_step(context, here, direction);
    CShape* next = here == nullptr ? nullptr : forward ? shapes.next_shape(here) : shapes.prev_shape(here);
    return live_walk_step(context, next, direction);
}

} // namespace

CShape* get_next(const Shape_sequence& shapes, Shapes_read_context& context) {
    return live_walk_on(shapes, context, true);
}

CShape* get_prev(const Shape_sequence& shapes, Shapes_read_context& context) {
    return live_walk_on(shapes, context, false);
}

void release_live_pointers(Shape_live_list& list) noexcept {
    if (list.head == nullptr)
        return;
    const Sync_list_lock_guard guard(list.lock);
    for (Shape_live_ptr* p = list.head; p != nullptr;) {
        Shape_live_ptr* next = p->m_pNext;
        p->m_pPrev = p->m_pNext = nullptr;
        p->m_pTarget = nullptr;
        p->m_registration = Shape_live_ptr::Registration::not_registered;
        p = next;
    }
    list.head = list.tail = nullptr;
}

void shape_leaving(CShape* shape, CShape* following, CShape* preceding) {
    if (shape == nullptr || shape->GetLivePointers().head == nullptr)
        return;
    // Take the walks off the leaving shape first, then let each enter its new shape's list.
    std::vector<Shape_live_ptr*> walks;
    Shape_live_list& list = shape->GetLivePointers();
    {
        const Sync_list_lock_guard guard(list.lock);
        for (Shape_live_ptr* p = list.head; p != nullptr; p = p->next())
            walks.push_back(p);
    }
    release_live_pointers(list);
    for (Shape_live_ptr* p : walks) {
        const bool backward = (p->m_nTag & Shape_live_ptr::tag_backward) != 0;
        *p = backward ? preceding : following;
        p->m_nTag |= Shape_live_ptr::tag_advanced;
    }
}

CShape* Manager_shapes::first_shape() const {
    return m_manager.get_first();
}

CShape* Manager_shapes::last_shape() const {
    return m_manager.get_last();
}

CShape* Manager_shapes::next_shape(CShape* shape) const {
    return m_manager.get_next(shape);
}

CShape* Manager_shapes::prev_shape(CShape* shape) const {
    return m_manager.get_prev(shape);
}

std::unique_ptr<CShape> remove_shape_keeping_walks(CShapeManager& manager, CShape* shape) {
    if (shape == nullptr || !manager.HoldsShape(shape))
        return nullptr;
    shape_leaving(shape, manager.get_next(shape), manager.get_prev(shape));
    return manager.RemoveShape(shape);
}

CShape* CShapeManager::get_first(Shapes_read_context& context) const {
    return ::get_first(Manager_shapes(*this), context);
}

CShape* CShapeManager::get_last(Shapes_read_context& context) const {
    return ::get_last(Manager_shapes(*this), context);
}

CShape* CShapeManager::get_next(Shapes_read_context& context) const {
    return ::get_next(Manager_shapes(*this), context);
}

CShape* CShapeManager::get_prev(Shapes_read_context& context) const {
    return ::get_prev(Manager_shapes(*this), context);
}
