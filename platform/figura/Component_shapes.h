// Shapes made of components: a container shape whose components are laid out in it, each component a
// shape of its own, with the position record a layout hands around; and the drawer kind a shape is
// drawn with.
#pragma once

#include "figura/CShape.h"

// Where a component sits in its container.
struct SCompPosInfo {
    long component = 0;
    RECT rect{0, 0, 0, 0};
    long flags = 0;
};

// Draws shapes of one drawer kind.
class CShapeDrawer {
public:
    explicit CShapeDrawer(long nKind = 0) noexcept : m_nKind(nKind) {}
    virtual ~CShapeDrawer() = default;
    CShapeDrawer(const CShapeDrawer&) = default;
    CShapeDrawer& operator=(const CShapeDrawer&) = default;
    long GetKind() const noexcept { return m_nKind; }

private:
    long m_nKind;
};

// One component of a container shape.
class CComponentDo : public CShape {
public:
    explicit CComponentDo(CShapeManager* pManager = nullptr) noexcept : CShape(pManager) {}
    CComponentDo(const CComponentDo&) = default;
    CComponentDo& operator=(const CComponentDo&) = default;
};

// A shape that holds components. The sensor class is the one its sensors are made of; null takes the
// class's own.
class CContainerDo : public CShape {
public:
    explicit CContainerDo(const void* pSensorClass = nullptr, CShapeManager* pManager = nullptr) noexcept
        : CShape(pManager), m_pSensorClass(pSensorClass) {}
    CContainerDo(const CContainerDo&) = default;
    CContainerDo& operator=(const CContainerDo&) = default;
    const void* GetSensorClass() const noexcept { return m_pSensorClass; }

private:
    const void* m_pSensorClass;
};
