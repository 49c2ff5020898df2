#include "vqcore/h_ptr.h"

#include "vqcore/memory_cache.h"

h_target::~h_target() {
    if (m_pEntry)
        m_pEntry->m_pTarget = nullptr;
}

void h_target::last_reference_removed() {
    delete this;
}

void* h_entry::operator new(std::size_t) noexcept {
    return h_entry_cache::GetNew();
}

void h_entry::operator delete(void* p) noexcept {
    if (p)
        static_cast<h_entry*>(p)->m_pTarget = nullptr;
    h_entry_cache::Free(p);
}

h_ptr::h_ptr(const h_ptr& other) noexcept : m_nValue(other.m_nValue) {
    if (is_entry())
        entry()->m_refs.increment();
}

h_ptr& h_ptr::operator=(const h_ptr& other) noexcept {
    if (other.is_entry())
        other.entry()->m_refs.increment();
    release();
    m_nValue = other.m_nValue;
    return *this;
}

h_ptr& h_ptr::operator=(h_target* target) {
    h_ptr fresh(target);
    return *this = fresh;
}

h_ptr h_ptr::from_tag(std::uintptr_t tagged) noexcept {
    h_ptr p;
    if (tagged & 3u)
        p.m_nValue = tagged;
    return p;
}

void h_ptr::assign(h_target* target) {
    if (!target)
        return;
    h_entry* e = target->m_pEntry;
    if (!e) {
        e = new h_entry(target);
        if (!e)
            return;
        target->m_pEntry = e;
    }
    e->m_refs.increment();
    m_nValue = reinterpret_cast<std::uintptr_t>(e);
}

h_target* h_ptr::get() const noexcept {
    h_entry* e = entry();
    return e ? e->m_pTarget : nullptr;
}

void h_ptr::release() noexcept {
    h_entry* e = entry();
    if (!e)
        return;
    m_nValue = 0;
    if (e->m_refs.decrement_and_test()) {
        if (e->m_pTarget)
            e->m_pTarget->m_pEntry = nullptr;
        e->m_pTarget = nullptr;
        delete e;
    }
}

void h_ptr_release(h_ptr& p) noexcept {
    p.release();
}
