#include "script_types/User_dialogs.h"

#include "document/CRureVevDoc.h"
#include "document/build_commands.h"
#include "document/build_output.h"
#include "forms/CUserDialog.h"
#include "forms/modal_window.h"

#include "figura/CEntityDocItem.h"
#include "figura/CursorItem.h"

#include "vqkernel/Qarta_services.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"

#include "qvm_os/process_point.h"

#include <cstdint>
#include <map>
#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

CRureVevDoc* dialog_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

qItem* context_item(const Args& args, std::size_t at) {
    if (args.size() <= at)
        return nullptr;
    kernel::script::Script_object* object = args[at].object();
    return object != nullptr ? kernel::binding::object_item(object) : nullptr;
}

std::string dialog_text_argument(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_text(args[at]) : std::string();
}

long dialog_long_argument(const Args& args, std::size_t at, long otherwise) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : otherwise;
}

// Modeless dialogs scripts opened, by the number they were told: a script names a window by that
// number only, and a number of a dialog that has closed finds nothing.
struct Opened_dialogs {
    std::int32_t next = 1;
    std::map<std::int32_t, HWND> windows;
};

Opened_dialogs& opened() {
    static Opened_dialogs o;
    return o;
}

CUserDialog* opened_dialog(std::int32_t number) {
    const auto it = opened().windows.find(number);
    if (it == opened().windows.end())
        return nullptr;
    for (CUserDialog* dialog : modeless_user_dialogs())
        if (dialog != nullptr && dialog->GetSafeHwnd() == it->second)
            return dialog;
    opened().windows.erase(it);
    return nullptr;
}

// DoModalUserDialog(name, caption, item, resizable, maximised, placement, closing code): the dialog's
// answer, also left in "web_domodal_return". Changes made in the dialog stay unless it is cancelled.
Value do_modal_user_dialog(Script_machine& machine, Args args) {
    // The profiler sees the thread waiting on a modal dialog for as long as it runs.
    const Process_point waiting(process_point_modal_dialog);
    int result = 0;
    if (CRureVevDoc* doc = dialog_document())
        result =
            doc->RunModalUserDialog(vq_string(dialog_text_argument(args, 0).c_str()),
                                    vq_string(dialog_text_argument(args, 1).c_str()), context_item(args, 2),
                                    dialog_long_argument(args, 3, 0) != 0,
                                    dialog_long_argument(args, 4, 0) != 0, dialog_long_argument(args, 5, -1));
    if (Value* kept = machine.global_slot("web_domodal_return", false))
        *kept = Value::from_long(result);
    if (const std::string closing = dialog_text_argument(args, 6); !closing.empty()) {
        Value ignored;
        Qarta_vm_commander commander(machine);
        commander.execute_ui(ignored, closing, Value());
    }
    return Value::from_long(result);
}

// CreateModelessDialog(name, caption, item, resizable, maximised, default focus, placement): the
// dialog's number for CloseWindowByHandle, 0 when it could not be made.
Value create_modeless_dialog(Script_machine&, Args args) {
    auto* dialog = new CDevUserDialog;
    dialog->SetDocument(dialog_document());
    dialog->SetResizable(dialog_long_argument(args, 3, 0) != 0);
    dialog->SetShowMaximized(dialog_long_argument(args, 4, 0) != 0);
    dialog->SetDefaultFocus(dialog_long_argument(args, 5, 1) != 0);
    if (const long placement = dialog_long_argument(args, 6, -1); placement != -1)
        dialog->SetPlacement(static_cast<std::uint32_t>(placement));
    // A refused dialog deletes itself; a dialog whose making failed on the way is no dialog either.
    try {
        if (!dialog->CreateModeless(dialog_text_argument(args, 0), dialog_text_argument(args, 1),
                                    context_item(args, 2), nullptr))
            return Value::from_long(0);
    } catch (const vq_exception&) {
        return Value::from_long(0);
    }
    const std::int32_t number = opened().next++;
    opened().windows[number] = dialog->GetSafeHwnd();
    return Value::from_long(number);
}

// ShowTraceOutput(): the document's trace (its interpreter's data item) in the window "BasicOutput";
// nothing without a data item.
Value show_trace_output(Script_machine&, Args) {
    CRureVevDoc* doc = dialog_document();
    Qvm_interpreter* vm = doc != nullptr ? doc->GetBasicInterpreter() : nullptr;
    kernel::script::Script_object* data = vm != nullptr ? vm->GetDataRef() : nullptr;
    qItem* item = data != nullptr ? kernel::binding::object_item(data) : nullptr;
    if (item == nullptr)
        return Value::null();
    auto* dialog = new CDevUserDialog;
    dialog->SetDocument(doc);
    dialog->CreateModeless("BasicOutput", "Trace output", item, nullptr);
    return Value::null();
}

// RunItemControl(item): the controls that show the item take what was typed into them.
Value run_item_control(Script_machine&, Args args) {
    qItem* item = context_item(args, 0);
    if (item == nullptr || item->is_deleted())
        return Value::null();
    if (CFitServer* server = CEntityDocItem::CreateItemCommunicator(item))
        server->Run(8, 0, nullptr, 0);
    return Value::null();
}

// The project document's modal user dialog: a developer dialog over the repository's definition.
int run_modal_user_dialog(CRureVevDoc& doc, const std::string& name, const std::string& caption,
                          qItem* context, bool resizable, bool maximized, long placement, bool no_item) {
    CDevUserDialog dialog;
    dialog.SetDocument(&doc);
    if (placement != -1)
        dialog.SetPlacement(static_cast<std::uint32_t>(placement));
    dialog.SetAllowNoItem(no_item);
    return dialog.RunModal(name, caption, context, resizable, maximized,
                           CUserDialog::button_ok | CUserDialog::button_cancel);
}

// The scan output of the document in a modeless developer dialog. Its text is the scripts' settings,
// which are no item of the project: the dialog is opened on the project's item (on none while the
// project has none) and reads the text through its definition's expression.
bool open_scan_output(CRureVevDoc& doc, const std::string& caption) {
    // A repository without the definition keeps the plain output window.
    if (CUIStorage::instance().GetDialogDef(std::string(vqdoc::build_output_dialog)) == nullptr)
        return false;
    qItem* project = doc.GetProjectItem();
    auto* dialog = new CDevUserDialog;
    dialog->SetDocument(&doc);
    dialog->SetAllowNoItem(project == nullptr);
    dialog->SetResizable(true);
    dialog->SetShowMaximized(false);
    dialog->SetDefaultFocus(true);
    return dialog->CreateModeless(vqdoc::build_output_dialog, caption, project, nullptr);
}

} // namespace

void install_user_dialogs(kernel::script::Name_table& system) {
    CRureVevDoc::SetModalUserDialogRunner(run_modal_user_dialog);
    vqdoc::set_scan_output_opener(open_scan_output);
    system.set_function("DoModalUserDialog", do_modal_user_dialog, 1, 7);
    system.set_function("CreateModelessDialog", create_modeless_dialog, 1, 7);
    system.set_function(
        "CloseWindowByHandle",
        [](Script_machine&, Args args) {
            CUserDialog* dialog = opened_dialog(static_cast<std::int32_t>(kernel::script::to_long(args[0])));
            return Value::from_long(dialog != nullptr && ::PostMessageA(dialog->GetSafeHwnd(), WM_CLOSE, 0, 0) ? 1
                                                                                                           : 0);
        },
        1, 1);
    // A window number CreateModelessDialog gave, of a dialog that is still open.
    system.set_function(
        "IsWindowHandle",
        [](Script_machine&, Args args) {
            return Value::from_bool(opened_dialog(static_cast<std::int32_t>(kernel::script::to_long(args[0]))) !=
                                    nullptr);
        },
        1, 1);
    system.set_function("ShowTraceOutput", show_trace_output, 0, 0);
    system.set_function("RunItemControl", run_item_control, 1, 1);
    system.set_function(
        "IsModalDialogOpen", [](Script_machine&, Args) { return Value::from_long(g_pModalWnd != nullptr ? 1 : 0); },
        0, 0);
    system.set_function(
        "EndModalDialog",
        [](Script_machine&, Args args) {
            const long code = kernel::script::to_long(args[0]);
            if (g_pModalWnd == nullptr || !::IsWindow(g_pModalWnd->GetSafeHwnd()))
                return Value::from_long(0);
            if (dialog_document() != nullptr)
                end_modal_window(static_cast<int>(code));
            return Value::from_long(code);
        },
        1, 1);
    system.set_function(
        "CloseActiveDialog",
        [](Script_machine&, Args) {
            close_active_dialog();
            return Value::from_long(0);
        },
        0, 0);
}

} // namespace script_types
