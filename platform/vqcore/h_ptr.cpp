#include "vqcore/h_ptr.h"

#include "vqcore/memory_cache.h"

h_target::~h_target() {
    // A family that keeps its records apart has cleared its own and left the word 0.
    if (h_entry* e = h_target::handle_record())
        e->m_pTarget = nullptr;
}

h_entry* h_target::handle_record() const noexcept {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the word holds the record this object was given
    return reinterpret_cast<h_entry*>(m_nLink);
}

void h_target::keep_handle_record(h_entry* entry) {
    m_nLink = reinterpret_cast<std::uintptr_t>(entry);
}

void h_target::forget_handle_record() noexcept {
    m_nLink = 0;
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
    h_entry* e = target->handle_record();
    if (!e) {
        e = new h_entry(target);
        if (!e)
            return;
        try {
            target->keep_handle_record(e);
        } catch (...) {
            delete e;
            throw;
        }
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
            e->m_pTarget->forget_handle_record();
        e->m_pTarget = nullptr;
        delete e;
    }
}

void h_ptr_release(h_ptr& p) noexcept {
    p.release();
}
