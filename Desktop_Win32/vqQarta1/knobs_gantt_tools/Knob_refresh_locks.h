// Holds the drawing of a graphics container while a knob changes its shapes: the area draws nothing
// of its own accord, and no shape update is drawn, until the last lock goes, on every way out.
#pragma once

#include "figura/CShape.h"
#include "figura/Graphics_container.h"

class Auto_lock_area_refreshing {
public:
    explicit Auto_lock_area_refreshing(CGraphItemArea* area) noexcept : m_area(area) {
        if (m_area) {
            m_area->lock_refresh();
            CShapeUpdateInfo::LockShapeUpdates(true);
        }
    }
    virtual ~Auto_lock_area_refreshing() {
        if (m_area) {
            m_area->unlock_refresh();
            CShapeUpdateInfo::LockShapeUpdates(false);
        }
    }
    Auto_lock_area_refreshing(const Auto_lock_area_refreshing&) = delete;
    Auto_lock_area_refreshing& operator=(const Auto_lock_area_refreshing&) = delete;

private:
    CGraphItemArea* m_area;
};

class Auto_lock_container_refreshing : public Auto_lock_area_refreshing {
public:
    explicit Auto_lock_container_refreshing(Graphics_container* container) noexcept
        : Auto_lock_area_refreshing(container ? &container->get_area() : nullptr) {}
};
