#include "figura/Calendar_shape.h"

#include <algorithm>

Calendar_shape_observer::~Calendar_shape_observer() = default;

Calendar_shape::~Calendar_shape() {
    // Each observer is told once, from a copy: one that leaves while it is told changes nothing here.
    const std::vector<Calendar_shape_observer*> observers = std::move(m_observers);
    m_observers.clear();
    for (Calendar_shape_observer* observer : observers)
        observer->on_calendar_gone(*this);
}

void Calendar_shape::add_observer(Calendar_shape_observer* observer) {
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void Calendar_shape::remove_observer(Calendar_shape_observer* observer) noexcept {
    const auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    if (it != m_observers.end())
        m_observers.erase(it);
}

void Calendar_shape::notify_changed() {
    const std::vector<Calendar_shape_observer*> observers = m_observers;
    for (Calendar_shape_observer* observer : observers)
        if (std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end())
            observer->on_calendar_changed(*this);
}
