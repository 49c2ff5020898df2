#include "script_types/Interface_state.h"

#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"
#include "document/goto_queue.h"

#include "figura/CursorItem.h"
#include "figura/ui_settings.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <cstdint>
#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

std::string expression_argument(const Args& a, std::size_t at) {
    return a.size() > at && !a[at].is_nullish() ? kernel::script::to_text(a[at]) : std::string();
}

// Runs one expression on the item; false (and the document told) when it failed.
bool run_expression_on(CRureVevDoc& document, const std::string& expression, qItem* item) {
    try {
        Qarta_vm_commander commander;
        commander.evaluate(expression, Value::from_object(kernel::binding::item_object(item)), 0x20);
        return true;
    } catch (const basic_exeption& e) {
        document.ReportError(e.what());
    } catch (const std::exception& e) {
        document.ReportError(e.what());
    }
    return false;
}

// The runner of the cursor item's change expressions: the document is the project the cursor is in.
void run_cursor_expression(CDocument& document, const std::string& expression, qItem& item) {
    if (auto* project = dynamic_cast<CRureVevDoc*>(&document))
        run_expression_on(*project, expression, &item);
}

// A due invalidation of the interface becomes the document's deferred request for its idle pass; a
// request already waiting to rebuild the whole interface is not made smaller.
void refresh_interface(CDocument& document, bool rebuild) {
    auto* project = dynamic_cast<CVQSuperDoc*>(&document);
    if (project == nullptr)
        return;
    vqdoc::Deferred_document_request& pending = vqdoc::deferred_document_request;
    const bool whole_pending =
        pending.document == project && pending.code == vqdoc::Deferred_document_request::refresh_interface;
    if (!whole_pending)
        pending = {project, rebuild ? vqdoc::Deferred_document_request::refresh_interface
                                    : vqdoc::Deferred_document_request::forms_request};
}

// The delay after which an invalidated interface is refreshed: changes made in a row refresh it once.
constexpr std::uint32_t invalidation_delay_ms = 500;

} // namespace

int run_cursor_change_expressions(CRureVevDoc& document, qItem* left, qItem* reached) {
    // Copies: an expression may set the expressions anew.
    const std::string leave = document.GetCursorLeaveExpression().str();
    const std::string reach = document.GetCursorReachExpression().str();
    int ran = 0;
    if (left != nullptr && !leave.empty() && run_expression_on(document, leave, left))
        ++ran;
    if (reached != nullptr && !reach.empty() && run_expression_on(document, reach, reached))
        ++ran;
    return ran;
}

void install_interface_state(kernel::script::Name_table& system) {
    CursorItem::InstallExpressionRunner(run_cursor_expression);
    CursorItem::InstallInterfaceRefresher(refresh_interface);
    // The interface mode word as the program runs with it (bit 1 panels that can be pinned, bit 2 the
    // system entries of context menus).
    system.set_function(
        "GetUIMode", [](Script_machine&, Args) { return Value::from_long(GetUIMode()); }, 0, 0);
    system.set_function(
        "get_system_current_dpi",
        [](Script_machine&, Args) { return Value::from_long(get_system_current_dpi()); }, 0, 0);
    // InvalidateUI(rebuild): the calling document's interface, whatever its class, is refreshed by the
    // first idle pass once the delay has passed and no script runs: with rebuild the whole interface,
    // else the pages of its explorers.
    system.set_function(
        "InvalidateUI",
        [](Script_machine&, Args a) {
            const bool rebuild = !a.empty() && !a[0].is_nullish() && kernel::script::to_bool(a[0]);
            qThread* thread = Qarta_server::get_current_calling_thread();
            if (CVQSuperDoc* document = thread != nullptr ? thread->m_pDocument : nullptr)
                CursorItem::InvalidateUI(document, rebuild, invalidation_delay_ms);
            return Value::null();
        },
        0, 1);
    system.set_function(
        "IsMoreSectionVisible",
        [](Script_machine&, Args) {
            return Value::from_bool(CursorItem::IsMoreSectionVisible(calling_project_document()));
        },
        0, 0);
    // SetCursorChangeExpressions(onLeave, onReach): kept by the calling project's cursor item, which runs
    // them as the cursor moves; empty texts end them.
    system.set_function(
        "SetCursorChangeExpressions",
        [](Script_machine&, Args a) {
            if (CRureVevDoc* document = calling_project_document())
                document->SetCursorChangeExpressions(vq_string(expression_argument(a, 0).c_str()),
                                                     vq_string(expression_argument(a, 1).c_str()));
            return Value::null();
        },
        2, 2);
}

} // namespace script_types
