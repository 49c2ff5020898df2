#include "vqkernel/focus/uiFocus_activator.h"

#include "vqkernel/ports/Doc_item.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/sensors.h"
#include "win32/win32_kernel.h"

#include <algorithm>

uiFocus_activator focus_activator;
// Made after the activator it listens to (same unit, so in this order).
static Activation_publisher activation_publisher(focus_activator);

Multiselection_container::~Multiselection_container() {
    iSelection_set& set = iSelection_set::instance();
    if (set.active_container() == this)
        set.set_active_container(nullptr, false);
}

void Multiselection_container::note_hand_choice(h_target* object) {
    // Numbered across containers: a follower keeps one number for all the containers it follows.
    static std::uint32_t last = 0;
    if (++last == 0)
        ++last;
    m_handChosen = object;
    m_nHandChoice = object ? last : 0;
}

std::uint32_t Multiselection_container::hand_choice_of(const h_target* object) const noexcept {
    return object && m_handChosen.get() == object ? m_nHandChoice : 0;
}

iSelection_set& iSelection_set::instance() {
    static iSelection_set set;
    return set;
}

void iSelection_set::set_active_container(Multiselection_container* container, bool activate) {
    m_pActive = container;
    m_bActivated = activate;
}

bool iSelection_set::remove(const h_target* object) {
    return std::erase_if(m_items, [&](const Selected_item& s) { return s.object.get() == object; }) != 0;
}

bool iSelection_set::contains(const h_target* object) const {
    return object && std::any_of(m_items.begin(), m_items.end(),
                                 [&](const Selected_item& s) { return s.object.get() == object; });
}

bool iSelection_set::remove_entry(const void* entry) {
    return entry &&
           std::erase_if(m_items, [&](const Selected_item& s) { return s.entry.entry() == entry; }) != 0;
}

bool iSelection_set::take_last(Selected_item& out) {
    while (!m_items.empty()) {
        Selected_item last = m_items.back();
        m_items.pop_back();
        if (last.object.get() || last.entry.entry()) {
            out = last;
            return true;
        }
    }
    return false;
}

h_target* iSelection_set::read_first_selected_item(Selection_read_context& ctx) const {
    ctx.next = 0;
    return read_next_selected_item(ctx);
}

h_target* iSelection_set::read_next_selected_item(Selection_read_context& ctx) const {
    // Entries whose object went away are passed over.
    while (ctx.next < m_items.size())
        if (h_target* object = m_items[ctx.next++].object.get())
            return object;
    return nullptr;
}

h_target* iSelection_set::read_last_selected_item() const {
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
        if (h_target* object = it->object.get())
            return object;
    return nullptr;
}

Focus_record::Focus_record(const Focus_record& other)
    : kind(other.kind), container(other.container), object(other.object), entry(other.entry),
      extra(other.extra) {
    iSelection_set& set = iSelection_set::instance();
    const auto sequence = static_cast<std::uint32_t>(set.live_records().size());
    Live_item_record* record = set.push_live_record();
    *record = Live_item_record{};
    record->kind = kind;
    record->registered = object.get() ? 1 : 0;
    record->extra = extra;
    record->sequence = sequence;
}

void iSelection_set::on_document_close() {
    m_items.clear();
    m_liveRecords.forget();
    m_pActive = nullptr;
    m_bActivated = false;
}

// ---------------------------------------------------------------------------------------------------

void uiFocus_activator::set_tick_source(Tick_source source) noexcept {
    m_tick = source;
}

std::uint32_t uiFocus_activator::now() const {
    return m_tick != nullptr ? m_tick() : static_cast<std::uint32_t>(GetTickCount());
}

bool current_thread_allows_focus_delay() {
    // A kernel thread busy with work of its own marks its context; the activation then waits for
    // the next focus change.
    const qThread* thread = Qarta_server::get_current_calling_thread();
    return thread == nullptr || thread->m_nContext15 == 0;
}

bool uiFocus_activator::delayed_activation_allowed() {
    return current_thread_allows_focus_delay();
}

void uiFocus_activator::arm(std::uint32_t due) {
    m_nActivationDue = due;
    m_bActivated = false;
}

bool uiFocus_activator::set_focus(h_target* object, Multiselection_container* container, std::uint8_t flags) {
    Focus_record record;
    record.kind = 1;
    record.object = object;
    return take_focus(record, container, flags);
}

bool uiFocus_activator::set_focus_entry(h_target* item, const tIndex_position& entry,
                                        Multiselection_container* container, std::uint8_t flags) {
    Focus_record record;
    record.kind = Focus_record::kind_entry;
    record.object = item;
    record.entry = entry;
    m_nFocusKind = (flags & focus_keep_selection) ? 1 : 0;
    return take_focus(record, container, flags);
}

bool uiFocus_activator::take_focus(const Focus_record& given, Multiselection_container* container,
                                   std::uint8_t flags) {
    Focus_record record = given;
    record.container = container;
    m_pSelection = &iSelection_set::instance();
    m_pSelection->set_active_container(container, (flags & focus_activate) != 0);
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
        m_focused = record.object;
        m_bActivationPending = true;
        arm(now() + activation_delay_ms);
    }
    m_bActivated = (flags & focus_keep_selection) != 0;
    return true;
}

void uiFocus_activator::unselect_entry(h_target*, const tIndex_position& entry) {
    iSelection_set& set = m_pSelection ? *m_pSelection : iSelection_set::instance();
    const void* row = entry.entry();
    if (row && m_record.kind != 0 && m_record.entry.entry() == row) {
        set.remove_entry(row);
        Selected_item last;
        if (set.take_last(last)) {
            m_record.kind = last.kind;
            m_record.object = last.object;
            m_record.entry = last.entry;
        } else {
            clear_focus_item();
        }
    } else {
        set.remove_entry(row);
    }
    m_bRecordValid = true;
    if (set.is_main_container_active() && delayed_activation_allowed())
        arm(now() + activation_delay_ms);
}

bool uiFocus_activator::set_focus_record(const Focus_record& record, Multiselection_container* container,
                                         std::uint8_t flags) {
    return take_focus(record, container, flags);
}

bool uiFocus_activator::remove_selection_record(const Focus_record& record) {
    iSelection_set& set = m_pSelection ? *m_pSelection : iSelection_set::instance();
    if (const void* row = record.entry.entry())
        return set.remove_entry(row);
    const h_target* object = record.object.get();
    return object != nullptr && set.remove(object);
}

void uiFocus_activator::unselect_record(const Focus_record& record) {
    // Before the first focus there is no selection to leave.
    if (m_pSelection == nullptr)
        return;
    iSelection_set& set = *m_pSelection;
    const h_target* object = record.object.get();
    if (object == nullptr)
        return;
    set.remove(object);
    if (m_record.kind != 0 && m_record.object.get() == object) {
        Selected_item last;
        if (set.take_last(last)) {
            m_record.kind = last.kind;
            m_record.object = last.object;
            m_record.entry = last.entry;
            m_bRecordValid = true;
        } else {
            // The focus is gone with nothing to take its place: the change mark stays as it was.
            clear_focus_item();
        }
    } else {
        m_bRecordValid = true;
    }
    // The focus that is left (none when it was cleared) becomes due after the delay.
    if (set.is_main_container_active() && delayed_activation_allowed()) {
        m_focused = m_record.object;
        m_bActivationPending = true;
        arm(now() + activation_delay_ms);
    }
}

void uiFocus_activator::focus_object(h_target* object) {
    clear_selection(nullptr);
    m_bActivated = false;
    set_focus(object, nullptr, focus_activate);
    m_focused = object;
    arm(now() + activation_delay_ms);
}

void uiFocus_activator::clear_focus_item() {
    m_record.kind = 0;
    m_record.container = nullptr;
    m_record.object.release();
    m_record.entry.clear();
    m_record.extra = 0;
}

void uiFocus_activator::clear_selection(Multiselection_container* spare) {
    // The kernel's selection set is one object for the whole run: it exists before the first focus.
    iSelection_set& set = m_pSelection ? *m_pSelection : iSelection_set::instance();
    Multiselection_container* active = set.active_container();
    if (active != nullptr && active != spare)
        active->on_clear_selection();
    set.clear();
    clear_focus_item();
    m_bActivated = false;
    // The activation item and the pending mark stay as they are: only the due time moves.
    if (set.is_main_container_active() && delayed_activation_allowed())
        m_nActivationDue = now() + activation_delay_ms;
}

void uiFocus_activator::cancel_activation() {
    m_bActivationPending = false;
    arm(now() + activation_delay_ms);
}

void uiFocus_activator::reset() {
    m_focused.release();
    m_pageServer.release();
    m_target.release();
    m_contextDocItem.release();
    m_lastRequested.release();
    m_lastActivated.release();
    clear_focus_item();
    m_bRecordValid = false;
    m_nActivationDue = 0;
    m_bActivationPending = false;
    m_bActivated = false;
    iSelection_set::instance().on_document_close();
    m_pSelection = nullptr;
    m_pFocusWindow = nullptr;
    kernel::focus::set_focused_item(nullptr);
}

void uiFocus_activator::request_activation(h_target* object) {
    m_lastRequested = object;
    focus_after_delay(object);
}

void uiFocus_activator::focus_after_delay(h_target* object) {
    m_focused = object;
    arm(now() + activation_delay_ms);
    m_bActivated = false;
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

// ---------------------------------------------------------------------------------------------------

Activation_publisher::Activation_publisher(uiFocus_activator& activator) : m_activator(activator) {
    m_activator.add_listener(this);
}

Activation_publisher::~Activation_publisher() {
    m_activator.remove_listener(this);
}

void Activation_publisher::activate(bool bActivate, int) {
    if (!bActivate)
        return;
    // The delayed activation shows the item; it does not mark it activated (only a focus given with
    // the activated mark does, and that keeps the context's own operations out of the menus).
    kernel::focus::set_focused_item(kernel::focus::item_of(m_activator.last_activated()));
}

namespace kernel::focus {
namespace {
std::uint64_t g_focused_item = 0; // by id: the item may go away meanwhile
}

qItem* get_focused_item() {
    kernel::record_kernel_record_read(kernel::record_focused_item);
    if (!g_focused_item)
        return nullptr;
    qItem* item = qEngine_resources::instance().get_qitem(static_cast<std::uint32_t>(g_focused_item >> 32),
                                                          static_cast<std::uint32_t>(g_focused_item));
    return item && !item->is_deleted() ? item : nullptr;
}

void set_focused_item(qItem* item) {
    const std::uint64_t id = item ? item->GetId() : 0;
    if (id == g_focused_item)
        return;
    g_focused_item = id;
    kernel::kernel_record_changed(kernel::record_focused_item);
}

qItem* item_of(h_target* object) {
    if (!object)
        return nullptr;
    if (auto* item = dynamic_cast<qItem*>(object))
        return item;
    if (auto* doc_item = dynamic_cast<Doc_item*>(object))
        return doc_item->GetQItem();
    return nullptr;
}

qItem* activated_item() {
    qItem* item = item_of(focus_activator.last_activated());
    return item != nullptr && !item->is_deleted() ? item : nullptr;
}

} // namespace kernel::focus
