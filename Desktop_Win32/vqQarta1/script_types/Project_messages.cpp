#include "script_types/Project_messages.h"

#include "desktop/CSystemTrayNotifier.h"
#include "document/CRureVevDoc.h"
#include "vqkernel/Qarta_services.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>

namespace script_types {

CRureVevDoc* calling_project_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

int goto_item_in_project(CRureVevDoc& doc, qItem* item, long mode, long a, long b) {
    if (item == nullptr)
        return 0;
    const bool activate = mode >= 2 && (mode & 1) != 0;
    const bool append = mode >= 2 ? (mode & 2) != 0 : a != 0;
    const bool skip_hook = mode >= 2 ? (mode & 4) != 0 : b != 0;
    return doc.GotoItem(item, activate, append, skip_hook) ? 1 : 0;
}

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

qItem* message_item_argument(const Args& args, std::size_t at) {
    if (args.size() <= at)
        return nullptr;
    kernel::script::Script_object* object = args[at].object();
    return object != nullptr ? kernel::binding::object_item(object) : nullptr;
}

long message_long_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

std::string message_text_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_text(args[at]) : std::string();
}

// The project's notifier; null when the script runs outside a project.
CSystemTrayNotifier* calling_notifier() {
    CRureVevDoc* doc = calling_project_document();
    return doc != nullptr ? CSystemTrayNotifier::GetForDocument(doc) : nullptr;
}

// GotoItem(item, mode, a, b).
Value goto_item(Script_machine&, Args args) {
    qItem* item = message_item_argument(args, 0);
    CRureVevDoc* doc = calling_project_document();
    if (item == nullptr || doc == nullptr)
        return Value::from_long(0);
    return Value::from_long(goto_item_in_project(*doc, item, message_long_argument(args, 1),
                                                 message_long_argument(args, 2),
                                                 message_long_argument(args, 3)));
}

// AddTrayMessage(text, iconId, item, clickScript, showSeconds, lastValue): the message's id, or 0 outside
// a project.
Value add_tray_message(Script_machine&, Args args) {
    CSystemTrayNotifier* notifier = calling_notifier();
    if (notifier == nullptr)
        return Value::from_long(0);
    CMessageInfo message;
    message.document = notifier->GetDocument();
    message.text = message_text_argument(args, 0);
    message.iconId = message_long_argument(args, 1);
    message.item = message_item_argument(args, 2);
    message.clickScript = message_text_argument(args, 3);
    message.showSeconds = message_long_argument(args, 4);
    message.lastValue = message_long_argument(args, 5);
    return Value::from_long(static_cast<std::int32_t>(notifier->AddMessage(std::move(message))));
}

} // namespace

void install_project_messages(kernel::script::Name_table& system) {
    system.set_function("GotoItem", goto_item, 1, 4);
    system.set_function("AddTrayMessage", add_tray_message, 1, 6);
    system.set_function(
        "RemoveTrayMessage",
        [](Script_machine&, Args args) {
            CSystemTrayNotifier* notifier = calling_notifier();
            return Value::from_long(notifier != nullptr ? static_cast<std::int32_t>(notifier->RemoveMessage(
                                                              message_long_argument(args, 0)))
                                                        : 0);
        },
        1, 1);
    system.set_function(
        "ClearTrayMessages",
        [](Script_machine&, Args) {
            if (CSystemTrayNotifier* notifier = calling_notifier())
                notifier->RemoveDocumentMessages(notifier->GetDocument());
            return Value::null();
        },
        0, 0);
    system.set_function(
        "SetTrayMessageText",
        [](Script_machine&, Args args) {
            if (CSystemTrayNotifier* notifier = calling_notifier())
                notifier->SetMessageText(message_long_argument(args, 0), message_text_argument(args, 1));
            return Value::null();
        },
        2, 2);
    system.set_function(
        "SetTrayMenuActionExpr",
        [](Script_machine&, Args args) {
            if (CSystemTrayNotifier* notifier = calling_notifier())
                notifier->SetMenuActionExpr(message_text_argument(args, 0));
            return Value::null();
        },
        1, 1);
    system.set_function(
        "SetTrayCloseActionExpr",
        [](Script_machine&, Args args) {
            if (CSystemTrayNotifier* notifier = calling_notifier())
                notifier->SetCloseActionExpr(message_text_argument(args, 0));
            return Value::null();
        },
        1, 1);
}

} // namespace script_types
