#include "forms/Virtual_control.h"

void Virtual_control::move_to(const POINT& pt) {
    const LONG w = m_bounds.right - m_bounds.left;
    const LONG h = m_bounds.bottom - m_bounds.top;
    m_bounds = RECT{pt.x, pt.y, pt.x + w, pt.y + h};
}

Virtual_control* Virtual_control_list::find(LONG id) const {
    for (Virtual_control* c : *this)
        if (c->get_id() == id)
            return c;
    return nullptr;
}

void Virtual_control_list::paint(CDC* dc) const {
    for (Virtual_control* c : *this)
        c->paint(dc);
}

void Virtual_control_list::clear() {
    for (Virtual_control* c : *this)
        delete c;
    m_items.set_size(0);
}
