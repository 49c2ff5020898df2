#include "figura/CEntityViewContext.h"

namespace {
thread_local const CEntityViewContext* t_current = nullptr;
} // namespace

CEntityViewContext::CEntityViewContext(CShapeManager* manager, CShape* shape, long flags) noexcept
    : m_manager(manager), m_shape(shape), m_flags(flags), m_outer(t_current) {
    t_current = this;
}

CEntityViewContext::~CEntityViewContext() {
    t_current = m_outer;
}

const CEntityViewContext* CEntityViewContext::current() noexcept {
    return t_current;
}
