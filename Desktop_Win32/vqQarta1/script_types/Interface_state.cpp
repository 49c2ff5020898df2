#include "script_types/Interface_state.h"

#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"
#include "document/goto_queue.h"

#include "figura/ui_settings.h"
#include "vqkernel/focus/uiFocus_activator.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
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

// Follows the activations of the focus and hands each move of the cursor to the calling project's
// expressions. It remembers the item last reached by its id, so an item deleted meanwhile is simply
// not there to leave.
class Cursor_change_listener : public Focus_listener {
public:
    void activate(bool bActivate, int) override {
        if (!bActivate)
            return;
        qItem* reached = kernel::focus::item_of(focus_activator.last_activated());
        if (reached != nullptr && reached->is_deleted())
            reached = nullptr;
        qItem* left = m_hi != 0 || m_lo != 0 ? qEngine_resources::instance().get_qitem(m_hi, m_lo) : nullptr;
        if (left != nullptr && left->is_deleted())
            left = nullptr;
        m_hi = reached != nullptr ? reached->get_id_hi() : 0;
        m_lo = reached != nullptr ? reached->get_id_lo() : 0;
        if (reached == left)
            return;
        if (CRureVevDoc* document = calling_project_document())
            run_cursor_change_expressions(*document, left, reached);
    }

private:
    std::uint32_t m_hi = 0;
    std::uint32_t m_lo = 0;
};

void listen_to_cursor_moves() {
    static Cursor_change_listener listener;
    static const bool added = focus_activator.add_listener(&listener);
    (void)added;
}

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
    listen_to_cursor_moves();
    // The interface mode word as the program runs with it (bit 1 panels that can be pinned, bit 2 the
    // system entries of context menus).
    system.set_function(
        "GetUIMode", [](Script_machine&, Args) { return Value::from_long(GetUIMode()); }, 0, 0);
    system.set_function(
        "get_system_current_dpi",
        [](Script_machine&, Args) { return Value::from_long(get_system_current_dpi()); }, 0, 0);
    // InvalidateUI(rebuild): the calling project's interface is refreshed at its next idle pass, once
    // no script runs: with rebuild the whole interface, else the pages of its explorers. A request
    // already waiting to rebuild the whole interface is not made smaller.
    system.set_function(
        "InvalidateUI",
        [](Script_machine&, Args a) {
            CRureVevDoc* document = calling_project_document();
            if (document == nullptr)
                return Value::null();
            const bool rebuild = !a.empty() && !a[0].is_nullish() && kernel::script::to_bool(a[0]);
            vqdoc::Deferred_document_request& pending = vqdoc::deferred_document_request;
            const bool whole_pending =
                pending.document == document && pending.code == vqdoc::Deferred_document_request::refresh_interface;
            if (!whole_pending)
                pending = {document, rebuild ? vqdoc::Deferred_document_request::refresh_interface
                                             : vqdoc::Deferred_document_request::forms_request};
            return Value::null();
        },
        0, 1);
    // The operation bars offer every operation of an item in one section: no part of them is held
    // back behind a "more" button, so the more section always shows.
    system.set_function(
        "IsMoreSectionVisible", [](Script_machine&, Args) { return Value::from_bool(true); }, 0, 0);
    // SetCursorChangeExpressions(onLeave, onReach): kept by the calling project; empty texts end them.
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
