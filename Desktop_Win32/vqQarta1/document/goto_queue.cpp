#include "document/goto_queue.h"

#include "document/uiFocus_activator.h"

#include "figura/CTool.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/Data_service.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_interpreter.h"

namespace vqdoc {
using Script_location = vqdoc::Goto_queue::Script_location;
}

namespace vqdoc {
using Deferred_request_handlers = vqdoc::Document_idle_hooks::Deferred_request_handlers;
}

namespace vqdoc {

Deferred_document_request deferred_document_request;
std::function<void(CVQSuperDoc& doc)> forms_request_handler;

namespace {

bool script_running(const Qvm_interpreter* vm) {
    return vm != nullptr && !vm->IsEvalStackEmpty();
}

} // namespace

int process_deferred_document_request(CVQSuperDoc& doc, Qvm_interpreter* vm,
                                      const Deferred_request_handlers& handlers) {
    Deferred_document_request& request = deferred_document_request;
    if (request.document != &doc || script_running(vm))
        return 0;
    // Cleared before it runs: a handler may leave a new request.
    const int code = request.code;
    request = {};
    switch (code) {
    case Deferred_document_request::forms_request:
        if (handlers.forms_request)
            handlers.forms_request();
        return code;
    case Deferred_document_request::refresh_interface:
        if (handlers.refresh_interface)
            handlers.refresh_interface();
        return code;
    default:
        return 0;
    }
}

void run_document_idle(CVQSuperDoc& doc, const Document_idle_hooks& hooks) {
    if (qvm_data_service != nullptr)
        qvm_data_service->was_message_send(1, 1);
    for (const auto* turn : {&hooks.graphics_idle, &hooks.histograms_idle, &hooks.event_handlers_idle,
                             &hooks.spreadsheets_idle, &hooks.base_idle})
        if (*turn)
            (*turn)();
    process_deferred_document_request(doc, doc.GetBasicInterpreter(), hooks.deferred);
}

void Goto_queue::request(h_target* item, bool append) {
    if (!append)
        m_items.clear();
    m_items.emplace_back(item);
}

void focus_and_show(h_target* target, uiFocus_activator& activator,
                    const std::function<void(h_target*)>& show_in_explorer) {
    if (target != activator.last_requested())
        activator.request_activation(target);
    if (show_in_explorer)
        show_in_explorer(target);
}

bool Goto_queue::process(const Context& context) {
    if (m_items.empty() || script_running(context.interpreter))
        return false;
    if (tool_message_loop_semaphore > 0)
        return false;

    if (context.desktops_enabled && context.tell_desktop)
        for (std::size_t i = 0; i + 1 < m_items.size(); ++i)
            if (h_target* item = m_items[i].get())
                context.tell_desktop(item);

    h_target* target = m_items.back().get();
    if (context.thread != nullptr && context.thread->has_open_transaction())
        context.thread->commit_transaction(0, 0, 0);

    uiFocus_activator& activator = context.activator != nullptr ? *context.activator : focus_activator;
    focus_and_show(target, activator, context.show_in_explorer);
    if (context.goto_requested)
        context.goto_requested();
    m_items.clear();

    // Taken at every go-to, so half a location never lingers to a later one.
    const Script_location location = m_location;
    m_location = {};
    if (location.is_set() && context.open_location)
        context.open_location(location.page, location.line > 0 ? location.line - 1 : 0);
    return true;
}

std::uint32_t shortcut_signature(std::uint16_t key, std::uint16_t modifiers) noexcept {
    return (static_cast<std::uint32_t>(modifiers) << 16) | key;
}

void Shortcut_map::bind(std::uint16_t key, std::uint16_t modifiers, std::string script) {
    m_bindings[shortcut_signature(key, modifiers)] = std::move(script);
}

void Shortcut_map::unbind(std::uint16_t key, std::uint16_t modifiers) {
    m_bindings.erase(shortcut_signature(key, modifiers));
}

const std::string* Shortcut_map::find(std::uint16_t key, std::uint16_t modifiers) const {
    const auto it = m_bindings.find(shortcut_signature(key, modifiers));
    return it != m_bindings.end() ? &it->second : nullptr;
}

bool run_shortcut(CVQSuperDoc& doc, const Shortcut_map& map, std::uint16_t key, std::uint16_t modifiers,
                  const std::function<void()>& flush_edits) {
    const std::string* script = map.find(key, modifiers);
    if (script == nullptr)
        return false;
    if (flush_edits)
        flush_edits();
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    if (vm == nullptr)
        return false;
    kernel::script::Value result;
    if (vm->Evaluate(result, *script, VM_EVALUATE))
        return true;
    doc.ReportError(vm->GetLastError() != nullptr ? vm->GetLastError()->text() : *script);
    return false;
}

} // namespace vqdoc
