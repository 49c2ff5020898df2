// The view a script runs for: while one lives, the drawing's manager, the shape and the evaluation
// flags of the text being evaluated are what the library answers as the current view. Contexts nest;
// the innermost is current, and the one before it is current again when it ends.
#pragma once

class CShape;
class CShapeManager;

class CEntityViewContext {
public:
    CEntityViewContext(CShapeManager* manager, CShape* shape, long flags) noexcept;
    ~CEntityViewContext();
    CEntityViewContext(const CEntityViewContext&) = delete;
    CEntityViewContext& operator=(const CEntityViewContext&) = delete;

    // The innermost context of the calling thread; none outside every one.
    static const CEntityViewContext* current() noexcept;

    CShapeManager* GetShapeManager() const noexcept { return m_manager; }
    CShape* GetShape() const noexcept { return m_shape; }
    long GetFlags() const noexcept { return m_flags; }

private:
    CShapeManager* m_manager;
    CShape* m_shape;
    long m_flags;
    const CEntityViewContext* m_outer;
};
