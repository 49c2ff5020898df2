// The least of shapes and shape managers that the creator registries and the graphics manager need.
#pragma once

#include "win32/win32_types.h"

#include <cstdint>

class CGraphItemArea;
class CGraphicsManager;
class CShapeManager;

// A drawn object. Its manager owns it.
class CShape {
public:
    explicit CShape(CShapeManager* pManager = nullptr) noexcept : m_pManager(pManager) {}
    virtual ~CShape();
    CShape(const CShape&) = default;
    CShape& operator=(const CShape&) = default;

    CShapeManager* GetShapeManager() const noexcept { return m_pManager; }
    void SetShapeManager(CShapeManager* pManager) noexcept { m_pManager = pManager; }
    short GetShapeKind() const noexcept { return m_nShapeKind; }
    void set_shape_kind(short nKind) noexcept { m_nShapeKind = nKind; }
    long GetDrawerKind() const noexcept { return m_nDrawerKind; }
    void SetDrawerKind(long nKind) noexcept { m_nDrawerKind = nKind; }
    std::uint32_t GetTemplateKey() const noexcept { return m_nTemplateKey; }
    void SetTemplateKey(std::uint32_t nKey) noexcept { m_nTemplateKey = nKey; }

private:
    CShapeManager* m_pManager;
    short m_nShapeKind = 0;
    long m_nDrawerKind = 0;
    std::uint32_t m_nTemplateKey = 0;
};

// Holds the shapes of one drawing. Managers shared by id are counted by the graphics manager.
class CShapeManager {
public:
    explicit CShapeManager(CGraphicsManager* pGraphicsManager = nullptr) noexcept
        : m_pGraphicsManager(pGraphicsManager) {}
    virtual ~CShapeManager();
    CShapeManager(const CShapeManager&) = delete;
    CShapeManager& operator=(const CShapeManager&) = delete;

    CGraphicsManager* GetGraphManager() const noexcept { return m_pGraphicsManager; }
    // Work put off to idle time (sensors to fire, queued events); the base has none.
    virtual void OnIdle() {}
    virtual unsigned long on_update(unsigned long) { return 0; }
    // The room the drawing keeps at its edges (axes, legends), in pixels at zoom 1.
    virtual RECT GetAreaMargins() const { return RECT{0, 0, 0, 0}; }
    // Draws the shapes into an area of a container; dc is in the host's device pixels, clip the part
    // being drawn.
    virtual void OnAreaDrawing(HDC, const CGraphItemArea&, const RECT&) {}
    // Mouse and keys that reach a container's area: the window message (WM_LBUTTONDOWN and so on), the
    // key flags (MK_*) and the point in the host's device pixels. Non-zero: the manager used it.
    virtual long OnAreaMouse(CGraphItemArea&, UINT, UINT, POINT) { return 0; }
    virtual long OnAreaKeyDown(CGraphItemArea&, UINT, UINT, UINT) { return 0; }
    virtual bool can_delete_shapes() { return true; }

private:
    CGraphicsManager* m_pGraphicsManager;
};
