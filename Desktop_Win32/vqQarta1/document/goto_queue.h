// The document's deferred work: the go-to queue that scripts and editors fill and idle time carries
// out, the request a script leaves for the document, and the keyboard shortcuts bound to script text.
#pragma once

#include "vqcore/h_ptr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CVQSuperDoc;
class Qvm_interpreter;
class qThread;
class uiFocus_activator;

namespace vqdoc {

using ::uiFocus_activator;

// A request a script left for a document, carried out in idle time once no script runs.
struct Deferred_document_request {
    enum : int { forms_request = 1, refresh_interface = 2 };
    CVQSuperDoc* document = nullptr;
    int code = 0;
};
extern Deferred_document_request deferred_document_request;

// The forms subsystem's handler of a forms request (code 1); empty until that subsystem installs it.
extern std::function<void(CVQSuperDoc& doc)> forms_request_handler;

// The turns the document's idle work gives, in order; the data service's pending messages go out first
// and the deferred request is carried out last.
struct Document_idle_hooks {
    // What the document does for each request code.
    struct Deferred_request_handlers {
        std::function<void()> forms_request;
        std::function<void()> refresh_interface;
    };

    std::function<void()> graphics_idle;
    std::function<void()> histograms_idle;
    std::function<void()> event_handlers_idle;
    std::function<void()> spreadsheets_idle;
    std::function<void()> base_idle;
    Deferred_request_handlers deferred;
};
void run_document_idle(CVQSuperDoc& doc, const Document_idle_hooks& hooks);

// Carries out the request when it names the document and the script machine is free; any code is
// cleared then. Answers the code carried out (0: none).
int process_deferred_document_request(CVQSuperDoc& doc, Qvm_interpreter* vm,
                                      const Document_idle_hooks::Deferred_request_handlers& handlers);

class Goto_queue {
public:
    // A page and line the script editor wants shown with the next go-to.
    struct Script_location {
        std::uint32_t page = 0; // 0: none
        int line = -1;          // 1-based; -1: none
        bool is_set() const noexcept { return page != 0 && line != -1; }
    };

    // What the document lends the queue while it is carried out.
    struct Context {
        qThread* thread = nullptr;
        Qvm_interpreter* interpreter = nullptr;
        uiFocus_activator* activator = nullptr;
        bool desktops_enabled = false;
        // Each queued item but the last, when desktops keep a history of their own.
        std::function<void(h_target*)> tell_desktop;
        // Shows the target (null: nothing) in the active view's explorer.
        std::function<void(h_target*)> show_in_explorer;
        std::function<void()> goto_requested;
        // Opens the script page at the location (line 0-based).
        std::function<void(std::uint32_t page, int line)> open_location;
    };

    // Items are held by handle: an item deleted meanwhile leaves an empty holder.
    void request(h_target* item, bool append);
    // Carries the queue out unless a script runs or a tool's message loop does; true when it did.
    bool process(const Context& context);
    void clear() noexcept { m_items.clear(); }
    std::size_t size() const noexcept { return m_items.size(); }
    bool empty() const noexcept { return m_items.empty(); }

    void set_pending_location(std::uint32_t page, int line) noexcept { m_location = {page, line}; }
    const Script_location& pending_location() const noexcept { return m_location; }

private:
    std::vector<h_ptr> m_items;
    Script_location m_location;
};

// Focuses the target through the activator and shows it in the explorer: the go-to without a queue.
void focus_and_show(h_target* target, uiFocus_activator& activator,
                    const std::function<void(h_target*)>& show_in_explorer);

// Keyboard shortcuts bound to script text.
std::uint32_t shortcut_signature(std::uint16_t key, std::uint16_t modifiers) noexcept;

class Shortcut_map {
public:
    void bind(std::uint16_t key, std::uint16_t modifiers, std::string script);
    void unbind(std::uint16_t key, std::uint16_t modifiers);
    // Null when the keys have no binding.
    const std::string* find(std::uint16_t key, std::uint16_t modifiers) const;
    std::size_t size() const noexcept { return m_bindings.size(); }

private:
    std::map<std::uint32_t, std::string> m_bindings;
};

// Runs the script bound to the keys: pending edits are committed first, then the text is evaluated
// by the document's interpreter. A failing script is reported through the document. False when the
// keys have no binding or the script failed.
bool run_shortcut(CVQSuperDoc& doc, const Shortcut_map& map, std::uint16_t key, std::uint16_t modifiers,
                  const std::function<void()>& flush_edits);

} // namespace vqdoc
