#include "document/uiFocus_activator.h"

#include "vqkernel/qThread.h"
#include "win32/win32_kernel.h"

#include <algorithm>

namespace vqdoc {

uiFocus_activator focus_activator;

iSelection_set& iSelection_set::instance() {
    static iSelection_set set;
    return set;
}

void iSelection_set::set_active_container(Multiselection_container* container, bool activate) {
    m_pActive = container;
    m_bActivated = activate;
}

void uiFocus_activator::set_tick_source(Tick_source source) noexcept {
    m_tick = source;
}

std::uint32_t uiFocus_activator::now() const {
    return m_tick != nullptr ? m_tick() : static_cast<std::uint32_t>(GetTickCount());
}

bool uiFocus_activator::delayed_activation_allowed() {
    // A kernel thread busy with work of its own marks its context; the activation then waits for
    // the next focus change.
    const qThread* thread = Qarta_server::get_current_calling_thread();
    return thread == nullptr || thread->m_nContext15 == 0;
}

bool uiFocus_activator::set_focus(h_target* object, Multiselection_container* container, std::uint8_t flags) {
    Focus_record record;
    record.kind = 1;
    record.object = object;

    m_pSelection = &iSelection_set::instance();
    m_pSelection->set_active_container(container, (flags & focus_activate) != 0);
    m_bKeepSelection = (flags & focus_keep_selection) != 0;

    if ((flags & focus_move_previous) && m_record.kind != 0) {
        if (flags & focus_add_new) {
            m_pSelection->add(Selected_item(record));
        } else {
            m_pSelection->add(Selected_item(m_record));
            m_record = record;
        }
    } else {
        m_record = record;
    }
    m_bRecordValid = true;

    if ((flags & focus_activate) && delayed_activation_allowed()) {
        m_focused = object;
        m_bActivationPending = true;
        m_nActivationDue = now() + activation_delay_ms;
    }
    return true;
}

void uiFocus_activator::focus_object(h_target* object) {
    if (m_pSelection != nullptr) {
        if (Multiselection_container* active = m_pSelection->active_container())
            active->deactivate();
        m_pSelection->clear();
    }
    clear_focus_item();
    m_bKeepSelection = false;
    if (m_pSelection != nullptr && m_pSelection->is_main_container_active() && delayed_activation_allowed())
        m_nActivationDue = now() + activation_delay_ms;
    set_focus(object, nullptr, focus_activate);
    m_focused = object;
    m_nActivationDue = now() + activation_delay_ms;
}

void uiFocus_activator::clear_focus_item() {
    m_record.kind = 0;
    m_record.object.release();
}

void uiFocus_activator::reset() {
    m_focused.release();
    m_lastRequested.release();
    m_nActivationDue = 0;
    m_bActivationPending = false;
}

void uiFocus_activator::request_activation(h_target* object) {
    m_focused = object;
    m_lastRequested = object;
    m_nActivationDue = now() + activation_delay_ms;
    m_bKeepSelection = false;
}

bool uiFocus_activator::activate_pending(unsigned force) {
    if (m_focused.get() == m_lastActivated.get() && !m_bActivationPending)
        return false;
    // Tick counts wrap after 49 days: compare by difference.
    const auto waited = static_cast<std::int32_t>(now() - m_nActivationDue);
    if (waited <= 0 && !(force & 1u))
        return false;
    m_nActivationDue = 0;
    m_lastActivated = m_focused.get();
    m_bActivationPending = false;
    // A listener may leave the table while it is told.
    const std::vector<Focus_listener*> listeners = m_listeners;
    for (Focus_listener* listener : listeners)
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end() &&
            (listener->m_nFlags & Focus_listener::wants_activation))
            listener->activate(true, 0);
    return true;
}

bool uiFocus_activator::add_listener(Focus_listener* listener) {
    if (listener == nullptr || m_listeners.size() >= max_listeners)
        return false;
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
    return true;
}

void uiFocus_activator::remove_listener(Focus_listener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

} // namespace vqdoc
