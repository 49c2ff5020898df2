#include "qvm_os/memory_debug.h"

#include "qvm_os/address_sanitizer.h"
#include "qvm_os/memory_manager.h"

#include <cstdio>

Memory_debug_state qvm_memory_debug;

Memory_debug_state::Memory_debug_state() : m_bOn(VQ_ADDRESS_SANITIZED != 0) {}

bool Memory_debug_state::is_on() const noexcept {
    std::lock_guard lock(m_mutex);
    return m_bOn;
}

void Memory_debug_state::set_on(bool on) noexcept {
    std::lock_guard lock(m_mutex);
    m_bOn = on;
}

bool Memory_debug_state::check_heap(const char* source) {
    const std::string name = source != nullptr ? source : "";
    std::string damage;
    const Memory_manager* manager = thread_memory_manager();
    const bool sound = manager == nullptr || manager->check_free_lists(damage);
    std::lock_guard lock(m_mutex);
    ++m_checks[name];
    if (!sound) {
        m_lastFailure = name + ": " + damage;
        std::fprintf(stderr, "heap check failed in %s\n", m_lastFailure.c_str());
    }
    return sound;
}

std::uint64_t Memory_debug_state::checks(const std::string& source) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_checks.find(source);
    return it == m_checks.end() ? 0 : it->second;
}

std::string Memory_debug_state::last_failure() const {
    std::lock_guard lock(m_mutex);
    return m_lastFailure;
}
