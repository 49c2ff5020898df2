#include "charts/Shape_live_ptr.h"

#include "figura/CShape.h"

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// The lists of the shapes that walks stand on, by shape. A list is made when the first walk steps on its
// shape and goes when the last one leaves (or the shape leaves its drawing), so shapes that nobody walks
// cost nothing. Lists are changed under the table's shared lock and their own spin lock; only making and
// dropping a list takes the table's exclusive lock, so no list goes while a walk is changing it.
struct Live_list_table {
    std::shared_mutex mutex;
    std::unordered_map<const CShape*, std::unique_ptr<Shape_live_ptr::List>> lists;
};

Live_list_table& live_list_table() {
    static Live_list_table table;
    return table;
}

// Runs fn on the shape's list under its lock; false (fn not run) when it has none and none is to be made.
template <class Fn> bool live_list_apply(const CShape* shape, bool create, Fn&& fn) {
    Live_list_table& table = live_list_table();
    {
        const std::shared_lock read(table.mutex);
        if (auto it = table.lists.find(shape); it != table.lists.end()) {
            const Sync_list_lock_guard guard(it->second->lock);
            fn(*it->second);
            return true;
        }
    }
    if (!create)
        return false;
    const std::unique_lock write(table.mutex);
    auto& slot = table.lists[shape];
    if (!slot)
        slot = std::make_unique<Shape_live_ptr::List>();
    const Sync_list_lock_guard guard(slot->lock);
    fn(*slot);
    return true;
}

void live_list_drop_if_empty(const CShape* shape) {
    Live_list_table& table = live_list_table();
    const std::unique_lock write(table.mutex);
    // A walk may have stepped on the shape since its list emptied.
    if (auto it = table.lists.find(shape); it != table.lists.end() && it->second->head == nullptr)
        table.lists.erase(it);
}

} // namespace

Shape_live_ptr::List* Shape_live_ptr::list_of(const CShape* shape, bool create) {
    List* found = nullptr;
    if (shape != nullptr)
        live_list_apply(shape, create, [&](Shape_live_ptr::List& list) { found = &list; });
    return found;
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
    if (m_registration != Registration::listed)
        return;
    bool emptied = false;
    live_list_apply(m_pTarget, false, [&](Shape_live_ptr::List& list) {
        if (list.head == this)
            list.head = m_pNext;
        if (m_pPrev != nullptr)
            m_pPrev->m_pNext = m_pNext;
        if (m_pNext != nullptr)
            m_pNext->m_pPrev = m_pPrev;
        if (list.tail == this)
            list.tail = m_pPrev;
        emptied = list.head == nullptr;
    });
    m_pPrev = m_pNext = nullptr;
    m_registration = Registration::not_registered;
    if (emptied)
        live_list_drop_if_empty(m_pTarget);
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
    live_list_apply(shape, true, [&](Shape_live_ptr::List& list) {
        m_pPrev = nullptr;
        m_pNext = list.head;
        if (list.head != nullptr)
            list.head->m_pPrev = this;
        list.head = this;
        if (list.tail == nullptr)
            list.tail = this;
    });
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

CShape* get_next(const Shape_sequence& shapes, Shapes_read_context& context) {
    CShape* here = context.current.get();
    if (live_walk_was_advanced(context, Shape_live_ptr::tag_forward))
        return live_walk_step(context, here, Shape_live_ptr::tag_forward);
    return live_walk_step(context, here != nullptr ? shapes.next_shape(here) : nullptr,
                          Shape_live_ptr::tag_forward);
}

CShape* get_prev(const Shape_sequence& shapes, Shapes_read_context& context) {
    CShape* here = context.current.get();
    if (live_walk_was_advanced(context, Shape_live_ptr::tag_backward))
        return live_walk_step(context, here, Shape_live_ptr::tag_backward);
    return live_walk_step(context, here != nullptr ? shapes.prev_shape(here) : nullptr,
                          Shape_live_ptr::tag_backward);
}

void shape_leaving(CShape* shape, CShape* following, CShape* preceding) {
    if (shape == nullptr)
        return;
    Live_list_table& table = live_list_table();
    std::unique_ptr<Shape_live_ptr::List> list;
    {
        const std::unique_lock write(table.mutex);
        auto it = table.lists.find(shape);
        if (it == table.lists.end())
            return;
        list = std::move(it->second);
        table.lists.erase(it);
    }
    // Take the walks off the leaving shape first, then let each enter its new shape's list.
    std::vector<Shape_live_ptr*> walks;
    {
        const Sync_list_lock_guard guard(list->lock);
        for (Shape_live_ptr* p = list->head; p != nullptr;) {
            Shape_live_ptr* next = p->m_pNext;
            p->m_pPrev = p->m_pNext = nullptr;
            p->m_registration = Shape_live_ptr::Registration::not_registered;
            p->m_pTarget = nullptr;
            walks.push_back(p);
            p = next;
        }
        list->head = list->tail = nullptr;
    }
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
