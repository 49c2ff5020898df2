// The process-wide focus activator: remembers which object has the focus and which multiselection
// container is active, and arms the delayed activation that the idle processing carries out.
#pragma once

#include "vqcore/h_ptr.h"

#include <cstdint>
#include <vector>

// The application keeps a simpler activator of its own until it takes this one over; the namespace keeps
// the two apart.
namespace vqdoc {

// A container whose items can be selected together (a grid, a chart).
class Multiselection_container {
public:
    virtual ~Multiselection_container() = default;
    // Called when another container takes over the selection.
    virtual void deactivate() = 0;
};

// What has the focus. The object is held through its handle, so a record never points at an object
// that went away: it then answers null.
struct Focus_record {
    std::uint32_t kind = 0; // 1 an object, 0 none
    h_ptr object;
};

// One entry of the selection set.
struct Selected_item {
    Selected_item() = default;
    explicit Selected_item(const Focus_record& record) : kind(record.kind), object(record.object) {}

    std::uint32_t kind = 0;
    std::uint32_t reserved = 0;
    h_ptr object;
};

// The process-wide selection: the active container and the items selected besides the focused one.
class iSelection_set {
public:
    static iSelection_set& instance();

    // Null container: the main container (the project view) is the active one.
    void set_active_container(Multiselection_container* container, bool activate);
    Multiselection_container* active_container() const noexcept { return m_pActive; }
    bool is_main_container_active() const noexcept { return m_pActive == nullptr; }
    // The boolean the last set_active_container call carried.
    bool is_container_activated() const noexcept { return m_bActivated; }
    void add(const Selected_item& item) { m_items.push_back(item); }
    void clear() noexcept { m_items.clear(); }
    const std::vector<Selected_item>& items() const noexcept { return m_items; }

private:
    Multiselection_container* m_pActive = nullptr;
    bool m_bActivated = false;
    std::vector<Selected_item> m_items;
};

// Told when the focused object is activated.
class Focus_listener {
public:
    enum : std::uint32_t { wants_activation = 0x8 };
    virtual ~Focus_listener() = default;
    virtual void activate(bool bActivate, int reserved) = 0;
    std::uint32_t m_nFlags = wants_activation;
};

class uiFocus_activator {
public:
    enum : std::uint8_t {
        focus_activate = 0x1,      // make the container active and arm the activation
        focus_move_previous = 0x2, // the previous record goes into the selection set
        focus_keep_selection = 0x10,
        focus_add_new = 0x20, // with 0x2: the new record goes into the selection set instead
    };
    enum : std::uint32_t { activation_delay_ms = 500 };
    static constexpr std::size_t max_listeners = 16;
    using Tick_source = std::uint32_t (*)();

    uiFocus_activator() = default;
    uiFocus_activator(const uiFocus_activator&) = delete;
    uiFocus_activator& operator=(const uiFocus_activator&) = delete;

    bool set_focus(h_target* object, Multiselection_container* container, std::uint8_t flags);
    // Makes the object the focused one with a fresh selection and arms the activation.
    void focus_object(h_target* object);
    void clear_focus_item();
    // A project closed: forget the focused object and the words kept for it.
    void reset();

    // The go-to of the document: the object becomes the focused one, due after the delay, and the
    // selection is not kept.
    void request_activation(h_target* object);
    // Activates the focused object once its delay has passed (at once with bit 0 of force); true when
    // the listeners were told.
    bool activate_pending(unsigned force);

    // False when the table of listeners is full.
    bool add_listener(Focus_listener* listener);
    void remove_listener(Focus_listener* listener);

    h_target* focused_object() const noexcept { return m_focused.get(); }
    h_target* last_activated() const noexcept { return m_lastActivated.get(); }
    // The object the last go-to asked for.
    h_target* last_requested() const noexcept { return m_lastRequested.get(); }
    void set_last_requested(h_target* object) { m_lastRequested = object; }
    std::uint32_t activation_due() const noexcept { return m_nActivationDue; }
    bool activation_pending() const noexcept { return m_bActivationPending; }
    bool record_valid() const noexcept { return m_bRecordValid; }
    bool keep_selection() const noexcept { return m_bKeepSelection; }
    const Focus_record& focus_record() const noexcept { return m_record; }
    iSelection_set* selection_set() const noexcept { return m_pSelection; }

    // The clock the delays are measured with; null restores the system tick count.
    void set_tick_source(Tick_source source) noexcept;

private:
    std::uint32_t now() const;
    // Whether the calling kernel thread allows a delayed activation now.
    static bool delayed_activation_allowed();

    h_ptr m_focused;
    std::uint32_t m_nActivationDue = 0;
    bool m_bActivationPending = false;
    bool m_bRecordValid = false;
    bool m_bKeepSelection = false;
    h_ptr m_lastRequested;
    Focus_record m_record;
    iSelection_set* m_pSelection = nullptr;
    h_ptr m_lastActivated;
    std::vector<Focus_listener*> m_listeners;
    Tick_source m_tick = nullptr;
};

extern uiFocus_activator focus_activator;

} // namespace vqdoc
