#include "script_types/Reserved_operations.h"

#include "script_types/Project_messages.h"

#include "document/CRureVevDoc.h"
#include "forms/Report_print_dialogs.h"

#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "mfc/afx_app.h"

#include <string>

namespace script_types {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

namespace {

Value reserved_nothing(Script_machine&, Args) {
    return Value();
}
Value reserved_zero(Script_machine&, Args) {
    return Value::from_long(0);
}
Value reserved_false(Script_machine&, Args) {
    return Value::from_bool(false);
}

// The range the next report prints, in the globals report scripts read (the project's interpreter's,
// else the calling script's); an empty end is the start. Then the report hook, with the project.
Value print_with_report_range(Script_machine& m, Args a) {
    const std::string from = kernel::script::to_text(a[2]);
    const std::string to = a.size() > 3 ? kernel::script::to_text(a[3]) : std::string();
    const Value flags = Value::from_long(static_cast<std::int32_t>(kernel::script::to_long(a[1])));
    CRureVevDoc* doc = calling_project_document();
    if (Qvm_interpreter* vm = doc != nullptr ? doc->GetBasicInterpreter() : nullptr) {
        vm->SetValue(Value::from_text(from), "g_aRepRangeFrom");
        vm->SetValue(Value::from_text(to.empty() ? from : to), "g_aRepRangeTo");
        vm->SetValue(flags, "g_nReportFlags");
    } else {
        *m.global_slot("g_aRepRangeFrom") = Value::from_text(from);
        *m.global_slot("g_aRepRangeTo") = Value::from_text(to.empty() ? from : to);
        *m.global_slot("g_nReportFlags") = flags;
    }
    print_document_report(doc);
    return Value();
}

// The work-time operations moved to the planning model's own object: they say where, and answer a
// neutral value.
kernel::script::Native_function moved(const char* operation, Value (*answer)(Args)) {
    const std::string text = std::string("use vorel.") + operation;
    return [text, answer](Script_machine&, Args a) {
        AfxMessageBox(text.c_str(), MB_OK);
        return answer(a);
    };
}

} // namespace

void install_reserved_operations(kernel::script::Name_table& system) {
    // Places kept for operations that went: they take what they are given and do nothing.
    for (const char* reserved :
         {"Reserved1", "Reserved2", "Reserved3", "Reserved4", "Reserved5", "DoNothing"})
        system.set_function(reserved, reserved_nothing, 0, -1);
    for (const char* reserved : {"Reserved6", "Reserved7", "Reserved9"})
        system.set_function(reserved, reserved_zero, 0, -1);
    system.set_function("Reserved8", reserved_false, 0, -1);
    system.set_function("PrintWithReportRange", print_with_report_range, 3, 4);
    system.set_function("GetWorkTime", moved("GetWorkTime", [](Args) { return Value(); }), 0, -1);
    system.set_function("AddWorkTime",
                        moved("AddWorkTime", [](Args a) { return a.size() > 1 ? a[1] : Value(); }), 0, -1);
    system.set_function("SubWorkTime",
                        moved("SubWorkTime", [](Args a) { return a.size() > 1 ? a[1] : Value(); }), 0, -1);
    system.set_function("GetWorkTimeBetween",
                        moved("GetWorkTimeBetween", [](Args) { return Value::from_long(0); }), 0, -1);
}

} // namespace script_types
