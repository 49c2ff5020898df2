#include "script_types/Document_services.h"

#include "script_types/Project_messages.h"

#include "document/COperationStatistics.h"
#include "document/CRureVevDoc.h"
#include "document/context_operations.h"
#include "document/late_idle.h"

#include "vqcore/informer.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include <string>

namespace script_types {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

long services_long(const Args& args, std::size_t at) {
    return args.size() > at && !args[at].is_nullish() ? kernel::script::to_long(args[at]) : 0;
}

vq_string services_text(const Args& args, std::size_t at) {
    return vq_string(args.size() > at && !args[at].is_nullish() ? kernel::script::to_text(args[at]).c_str()
                                                                : "");
}

COperationStatistics* calling_statistics() {
    CRureVevDoc* doc = calling_project_document();
    return doc != nullptr ? &doc->GetOperationStatistics() : nullptr;
}

// A statistics operation with no answer: runs on the project's statistics, nothing outside a project.
template <class Fn> Value on_statistics(Fn fn) {
    if (COperationStatistics* statistics = calling_statistics())
        fn(*statistics);
    return Value::null();
}

Value statistics_setting(long index) {
    COperationStatistics* statistics = calling_statistics();
    return Value::from_long(statistics != nullptr && index >= 0 && index <= 4
                                ? static_cast<std::int32_t>(statistics->GetSetting(static_cast<int>(index)))
                                : 0);
}

// Mode (a byte), flag, keep count, further value, promotion count; -1 keeps any but the mode.
Value set_statistics_settings(Script_machine&, Args args) {
    return on_statistics([&](COperationStatistics& s) {
        s.SetSettings(services_long(args, 0) & 0xFF, services_long(args, 1), services_long(args, 2),
                      services_long(args, 3), services_long(args, 4));
    });
}

// 0: the page's dialog number, 1 its item, 2 and 3 its client width and height; empty for anything
// else or without a page.
Value active_page_info(Script_machine&, Args args) {
    Value answer;
    CRureVevDoc* doc = calling_project_document();
    const long question = services_long(args, 0);
    if (doc == nullptr || question < 0 || question > 3 ||
        !get_active_page_info(doc, static_cast<int>(question), answer))
        return Value();
    return answer;
}

template <void (CRureVevDoc::*Set)(const vq_string&)> Value keep_text(Script_machine&, Args args) {
    if (CRureVevDoc* doc = calling_project_document())
        (doc->*Set)(services_text(args, 0));
    return Value::null();
}

// The lock report goes on at the next quiet moment, into the file named; an unwritable name is told
// then and the report stays off.
Value start_report_locks(Script_machine&, Args args) {
    if (CRureVevDoc* doc = calling_project_document()) {
        doc->SetLockReportFileName(services_text(args, 0).str());
        if (!doc->GetLateIdle().lock_report().is_on())
            doc->SetFlag(vqdoc::late_toggle_lock_report);
    }
    return Value::null();
}

Value stop_report_locks(Script_machine&, Args) {
    if (CRureVevDoc* doc = calling_project_document();
        doc != nullptr && doc->GetLateIdle().lock_report().is_on())
        doc->SetFlag(vqdoc::late_toggle_lock_report);
    return Value::null();
}

} // namespace

void install_document_services(kernel::script::Name_table& system) {
    system.set_function(
        "GetOperationStatisticsSetting",
        [](Script_machine&, Args args) { return statistics_setting(services_long(args, 0)); }, 1, 1);
    system.set_function(
        "GetOperationStatisticsMode", [](Script_machine&, Args) { return statistics_setting(0); }, 0, 0);
    system.set_function("SetOperationStatisticsSettings", set_statistics_settings, 5, 5);
    system.set_function(
        "OperationShown",
        [](Script_machine&, Args args) {
            return on_statistics(
                [&](COperationStatistics& s) { s.OnOperationShown(services_long(args, 0)); });
        },
        1, 1);
    system.set_function(
        "RecordOperationExecution",
        [](Script_machine&, Args args) {
            return on_statistics(
                [&](COperationStatistics& s) { s.OnOperationExecuted(services_long(args, 0)); });
        },
        1, 1);
    system.set_function(
        "ClearOperationStatistics",
        [](Script_machine&, Args) { return on_statistics([](COperationStatistics& s) { s.Clear(); }); }, 0,
        0);
    system.set_function(
        "IsOperationEnabled",
        [](Script_machine&, Args args) {
            COperationStatistics* statistics = calling_statistics();
            return Value::from_long(
                statistics != nullptr && statistics->IsOperationEnabled(services_long(args, 0)) ? 1 : 0);
        },
        1, 1);
    system.set_function(
        "UpdateOperationStates",
        [](Script_machine&, Args) {
            if (CRureVevDoc* doc = calling_project_document())
                build_operation_status_items(doc);
            return Value::null();
        },
        0, 0);
    system.set_function(
        "UpdateOperationStatusItems",
        [](Script_machine&, Args) {
            if (CRureVevDoc* doc = calling_project_document())
                apply_operation_status_items(doc);
            return Value::null();
        },
        0, 0);
    system.set_function("GetActivePageInfo", active_page_info, 1, 1);
    system.set_function("StartReportLocks", start_report_locks, 1, 1);
    system.set_function("StopReportLocks", stop_report_locks, 0, 0);
    system.set_function(
        "InvalidateAllSensors",
        [](Script_machine&, Args) {
            // Locked: the message is all it does.
            return Value::from_long(informer != nullptr ? static_cast<std::int32_t>(informer->MessageBoxA(
                                                              "Invalidate all sensors locked", 0))
                                                        : 0);
        },
        0, 0);
    // A port of the document tree lives in the program's memory: its address is never handed to a
    // script as a number, which a script could later pass back as any address. Without an item the
    // answer stays 0.
    system.set_function(
        "CreateItemDocPort",
        [](Script_machine&, Args args) -> Value {
            kernel::script::Script_object* object = args.empty() ? nullptr : args[0].object();
            if (object == nullptr || kernel::binding::object_item(object) == nullptr)
                return Value::from_long(0);
            throw_basic_exeption(kernel::script::err_generic,
                                 "CreateItemDocPort: a document port is not handed to scripts; open the item "
                                 "with GotoItem or PopupItem");
        },
        1, 1);
    system.set_function("SetPathChangeExpression", keep_text<&CRureVevDoc::SetPathChangeExpression>, 1, 1);
    system.set_function("SetHelpFileName", keep_text<&CRureVevDoc::SetHelpFileName>, 1, 1);
    system.set_function("KeepDocumentText", keep_text<&CRureVevDoc::SetSecondHelpText>, 1, 1);
}

} // namespace script_types
