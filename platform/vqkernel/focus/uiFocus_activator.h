// The process-wide focus activator: remembers which object has the focus and which multiselection
// container is active, and arms the delayed activation that the idle processing carries out. The
// kernel's activation publisher, one of its listeners, makes the activated object's item the focused
// item that scripts read.
#pragma once

#include "vqkernel/dataset/tIndex.h"

#include "vqcore/block_stack.h"
#include "vqcore/h_ptr.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

class qItem;

// A container whose items can be selected together (a grid, a chart).
class Multiselection_container {
public:
    // A container that goes while the program's selection set names it leaves the set naming none: the
    // set would otherwise call a destroyed container at its next clear.
    virtual ~Multiselection_container();
    // The program's selection is cleared, or taken over by another container, while this one is the
    // active container: the container drops its own marks of it.
    virtual void on_clear_selection() = 0;

    // The planner's own choice in the container (a click on a row, a cursor key), told apart from the
    // choices the container makes by itself (its first row as it opens, its row again after a change).
    // Each such choice gets a number of its own, so that a view following the container answers it once.
    void note_hand_choice(h_target* object);
    // The number of the planner's last choice here when it was this object; 0 when it was another one
    // or none.
    std::uint32_t hand_choice_of(const h_target* object) const noexcept;

private:
    h_ptr m_handChosen;
    std::uint32_t m_nHandChoice = 0;
};

// What has the focus. The object is held through its handle, so a record never points at an object
// that went away: it then answers null.
struct Focus_record {
    Focus_record() = default;
    // A copy registers its item in a live-item record of the selection set, one record per copy.
    Focus_record(const Focus_record& other);
    Focus_record& operator=(const Focus_record&) = default;

    enum : std::uint32_t { kind_none = 0, kind_object = 1, kind_entry = 2 };
    std::uint32_t kind = kind_none;                // an object, a row of a data index, or none
    Multiselection_container* container = nullptr; // the container the focus was given in, if any
    h_ptr object;
    // The row of a data index the focus lies on, when it lies on one: a registering position, so it
    // follows the row through every change of the index.
    tIndex_entry entry;
    std::uint32_t extra = 0; // a handle its maker keeps with the record
};

// One entry of the selection set.
struct Selected_item {
    Selected_item() = default;
    explicit Selected_item(const Focus_record& record)
        : kind(record.kind), object(record.object), entry(record.entry) {}

    std::uint32_t kind = 0;
    std::uint32_t reserved = 0;
    h_ptr object;
    tIndex_entry entry; // registering, like the focus record's
};

// What a copied focus record registered with its item: five 32-bit words, filled whole by the copy.
struct Live_item_record {
    std::uint32_t kind;       // the copied record's kind
    std::uint32_t registered; // 1 when the item was alive as the copy registered, else 0
    std::uint32_t extra;      // the copied record's extra handle
    std::uint32_t sequence;   // how many records the selection set had handed out before this one
    std::uint32_t reserved;   // 0
};
static_assert(sizeof(Live_item_record) == 5 * sizeof(std::uint32_t));

// Where a walk over the selection set stands.
struct Selection_read_context {
    std::size_t next = 0;
};

// The process-wide selection: the active container and the items selected besides the focused one.
class iSelection_set {
public:
    static iSelection_set& instance();

    // Null container: the main container (the project view) is the active one.
    void set_active_container(Multiselection_container* container, bool activate);
    Multiselection_container* active_container() const noexcept { return m_pActive; }
    Multiselection_container* get_active_container() const noexcept { return m_pActive; }
    bool is_main_container_active() const noexcept { return m_pActive == nullptr; }
    // The boolean the last set_active_container call carried.
    bool is_container_activated() const noexcept { return m_bActivated; }
    void add(const Selected_item& item) { m_items.push_back(item); }
    // Removes every entry for the object; false when it had none.
    bool remove(const h_target* object);
    // Removes the entries on that index row; false when there were none.
    bool remove_entry(const void* entry);
    // The last entry still alive, moved out of the set; false when none is left.
    bool take_last(Selected_item& out);
    bool contains(const h_target* object) const;
    void clear() noexcept {
        m_items.clear();
        m_liveRecords.forget();
    }
    std::size_t count() const noexcept { return m_items.size(); }
    const std::vector<Selected_item>& items() const noexcept { return m_items; }

    // A walk over the selected objects that are still alive; null at the end.
    h_target* read_first_selected_item(Selection_read_context& ctx) const;
    h_target* read_next_selected_item(Selection_read_context& ctx) const;
    h_target* read_last_selected_item() const;

    // A project closed: nothing stays selected and the main container is the active one.
    void on_document_close();

    // The live-item records that copied focus records take, in chunks drawn from the memory manager of
    // the thread that pushes. A record is handed out uninitialised, never null; the selection set's
    // owner of the moment pushes (the stack takes no lock). Emptied with the selection, chunks kept.
    static constexpr std::size_t live_records_per_chunk = 32;
    Live_item_record* push_live_record() { return m_liveRecords.push_default(); }
    const Block_stack<Live_item_record>& live_records() const noexcept { return m_liveRecords; }

private:
    Memory_manager_chunks m_liveChunks; // before the stack, which releases its chunks through it
    Block_stack<Live_item_record> m_liveRecords{live_records_per_chunk, &m_liveChunks};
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
    // set_focus for a row of a data index: the flags as there; 0x10 also sets the focus-kind byte.
    bool set_focus_entry(h_target* item, const tIndex_position& entry, Multiselection_container* container,
                         std::uint8_t flags);
    // The row leaves the selection; when it was the focus, the last selected one takes its place (or
    // the focus is cleared when none is left).
    void unselect_entry(h_target* item, const tIndex_position& entry);
    // A record made by its container (a chart's element of an item) takes the focus, the flags as for
    // set_focus. Always true.
    bool set_focus_record(const Focus_record& record, Multiselection_container* container,
                          std::uint8_t flags);
    // The record's object leaves the selection; when it was the focus, the last selected one takes its
    // place (or the focus is cleared when none is left).
    void unselect_record(const Focus_record& record);
    // A chart's selection record leaves the selection set: the entries on its row when it names one,
    // else its object's. The focus stays where it is. False when the set held none of it.
    bool remove_selection_record(const Focus_record& record);
    std::uint8_t focus_kind() const noexcept { return m_nFocusKind; }
    // Makes the object the focused one with a fresh selection and arms the activation.
    void focus_object(h_target* object);
    void clear_focus_item();
    // Tells the active container, unless it is the one to spare, to drop its selection, empties the
    // selection set and the focus record, clears the activated flag and, while the main container is
    // the active one and the calling kernel thread allows it, puts the next activation after the delay.
    void clear_selection(Multiselection_container* spare);
    // A project closed: forget the focused object, the words kept for it and the selection.
    void reset();
    // An armed activation is called off and the next one may come only after the delay.
    void cancel_activation();
    // The next activation is due only after the delay from now.
    void postpone_activation() { m_nActivationDue = now() + activation_delay_ms; }

    // The go-to of the document: the object becomes the focused one, due after the delay, and the
    // selection is not kept.
    void request_activation(h_target* object);
    // The object becomes the focused one, its activation due after the delay, and the selection is not
    // kept (what a go-to does, without being one).
    void focus_after_delay(h_target* object);
    // Activates the focused object once its delay has passed (at once with bit 0 of force); true when
    // the listeners were told.
    bool activate_pending(unsigned force);
    // The same step under the names the idle processing and the focus flushes call it by.
    void on_idle(bool forced) { activate_pending(forced ? 1u : 0u); }
    void flush_pending_focus(unsigned flag) { activate_pending(flag); }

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
    // The marker of the last focus request (its flag 0x10): the same byte as the activated flag.
    bool keep_selection() const noexcept { return m_bActivated; }
    const Focus_record& focus_record() const noexcept { return m_record; }
    iSelection_set* selection_set() const noexcept { return m_pSelection; }
    // The activated flag: set by a focus request with flag 0x10, cleared by one without it and
    // whenever the focus is cleared or a new activation is armed.
    bool is_activated() const noexcept { return m_bActivated; }
    void set_activated(bool on) noexcept { m_bActivated = on; }

    // The two words the shell keeps here for a project window's pages: the single page server of the
    // page of the window on top, last made the focused object, and the object last made the scripts'
    // "Target". Both are forgotten when a project closes.
    h_target* page_server_word() const noexcept { return m_pageServer.get(); }
    void set_page_server_word(h_target* object) { m_pageServer = object; }
    h_target* target_word() const noexcept { return m_target.get(); }
    void set_target_word(h_target* object) { m_target = object; }
    // The document item the user works in around the focused item (what the project's explorer
    // shows): the context of the items' context operations. Forgotten when a project closes.
    h_target* context_doc_item() const noexcept { return m_contextDocItem.get(); }
    void set_context_doc_item(h_target* object) { m_contextDocItem = object; }

    // The window of the sheet whose row took the focus last; null for none.
    const void* focus_window() const noexcept { return m_pFocusWindow; }
    void set_focus_window(const void* window) noexcept { m_pFocusWindow = window; }

    // The clock the delays are measured with; null restores the system tick count.
    void set_tick_source(Tick_source source) noexcept;
    // Whether the calling kernel thread allows a delayed activation now.
    static bool delayed_activation_allowed();

private:
    std::uint32_t now() const;
    bool take_focus(const Focus_record& record, Multiselection_container* container, std::uint8_t flags);
    void arm(std::uint32_t due);

    h_ptr m_focused;
    std::uint32_t m_nActivationDue = 0;
    bool m_bActivationPending = false;
    bool m_bRecordValid = false;
    bool m_bActivated = false;
    std::uint8_t m_nFocusKind = 0;
    h_ptr m_pageServer;
    h_ptr m_target;
    h_ptr m_contextDocItem;
    h_ptr m_lastRequested;
    Focus_record m_record;
    iSelection_set* m_pSelection = nullptr;
    const void* m_pFocusWindow = nullptr;
    h_ptr m_lastActivated;
    std::vector<Focus_listener*> m_listeners;
    Tick_source m_tick = nullptr;
};

extern uiFocus_activator focus_activator;

// Whether the calling kernel thread lets a focus change arm the delayed activation: its context does
// not forbid it.
bool current_thread_allows_focus_delay();

// The kernel's listener: when the focused object is activated it sets the activated flag and makes the
// object's item (an item, or the item of a document item) the focused item, so that expressions that
// read it go stale. The global activator has one from the start.
class Activation_publisher : public Focus_listener {
public:
    explicit Activation_publisher(uiFocus_activator& activator);
    ~Activation_publisher() override;
    Activation_publisher(const Activation_publisher&) = delete;
    Activation_publisher& operator=(const Activation_publisher&) = delete;
    void activate(bool bActivate, int reserved) override;

private:
    uiFocus_activator& m_activator;
};

namespace kernel::focus {
// The item scripts see as focused (a read of it is recorded for sensors); null when none or deleted.
qItem* get_focused_item();
void set_focused_item(qItem* item);
// The item an object stands for: the object itself when it is an item, a document item's item.
qItem* item_of(h_target* object);
// The item of the object activated last; null when none or deleted.
qItem* activated_item();

// Views of one kind on a thread that follow the item activated elsewhere (a sheet's row chosen on a
// chart, a chart's line chosen in a sheet): while the thread has any, one listener hears each
// activation and hands every view still there the item and the selection container that chose it.
template <class View, auto follow> class Activation_followers {
public:
    static void add(View* view) {
        if (std::find(t_views.begin(), t_views.end(), view) != t_views.end())
            return;
        if (t_views.empty())
            focus_activator.add_listener(&t_listener);
        t_views.push_back(view);
    }
    static void remove(View* view) {
        const auto at = std::find(t_views.begin(), t_views.end(), view);
        if (at == t_views.end())
            return;
        t_views.erase(at);
        if (t_views.empty())
            focus_activator.remove_listener(&t_listener);
    }
    // The views of the calling thread, the newest last.
    static const std::vector<View*>& views() noexcept { return t_views; }

private:
    class Listener final : public Focus_listener {
    public:
        void activate(bool bActivate, int) override {
            if (!bActivate)
                return;
            qItem* item = activated_item();
            if (item == nullptr)
                return;
            Multiselection_container* chooser = iSelection_set::instance().active_container();
            // A view may go while another one follows.
            const std::vector<View*> views = t_views;
            for (View* view : views)
                if (std::find(t_views.begin(), t_views.end(), view) != t_views.end())
                    (view->*follow)(item, chooser);
        }
    };
    static inline thread_local std::vector<View*> t_views;
    static inline thread_local Listener t_listener;
};
} // namespace kernel::focus
