#include "script_types/System_object.h"

#include "script_types/Chart_visibility.h"
#include "script_types/Comparison_panel.h"
#include "script_types/Desktop_utilities.h"
#include "script_types/Document_paths.h"
#include "script_types/Document_services.h"
#include "script_types/Embedded_objects.h"
#include "script_types/Environment_report.h"
#include "script_types/File_dialogs.h"
#include "script_types/Focused_area.h"
#include "script_types/Histogram_charts.h"
#include "script_types/Icon_operations.h"
#include "script_types/Interface_state.h"
#include "script_types/Pictures_and_clipboard.h"
#include "script_types/Presentation_columns.h"
#include "script_types/Project_messages.h"
#include "script_types/Reserved_operations.h"
#include "script_types/Type_operations.h"
#include "script_types/Ui_thread_requests.h"
#include "script_types/Unavailable_operations.h"
#include "script_types/User_operation_lists.h"
#include "script_types/User_dialogs.h"
#include "script_types/View_operations.h"

#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/vq_date.h"

namespace script_types {

namespace {

constexpr std::array<std::string_view, system_operation_count> names{
    "LoadIconData",
    "CompileIcon",
    "OpenFileDialog",
    "SaveFileDialog",
    "DoModalUserDialog",
    "v_create_modeless_dlg",
    "CloseWindowByHandle",
    "IsModalDialogOpen",
    "RunItemControl",
    "GotoItem",
    "PopupItem",
    "GetHistoryItem",
    "GetHistoryId",
    "GetCurrentHistoryEntryId",
    "LoadDibFile",
    "LoadEnhancedMetafile",
    "EndModalDialog",
    "CopyToClipboard",
    "CutToClipboard",
    "PasteFromClipboard",
    "ReloadSuperLines",
    "Reserved1",
    "AddOperationContract",
    "Reserved2",
    "Reserved3",
    "Reserved4",
    "PrintWithReportRange",
    "ResetTimeLocationVisibility",
    "GetControlExpressionType",
    "Reserved5",
    "RemoveUserToolbars",
    "GetImageHeight",
    "GetImageWidth",
    "InsertOleObject",
    "EditOleObject",
    "RefreshOleObject",
    "GetSystemFolder",
    "SelectAllInFocusedArea",
    "GetPageWidth",
    "GetPageHeight",
    "v_new_basic_module",
    "Reserved6",
    "v_mail_get",
    "Reserved7",
    "ShowTraceOutput",
    "ReadSystemNumberFormats",
    "GetOleObjectWidth",
    "GetOleObjectHeight",
    "RefreshUserInterface",
    "SetInfoBarTemplate",
    "RegisterEventHandler",
    "RegisterItemEventHandler",
    "UnregisterEventHandler",
    "CloseActiveDialog",
    "CanGoBack",
    "CanGoForward",
    "ClearHistory",
    "ShowFirstExplorerPage",
    "SaveIcon",
    "RebuildDesktops1",
    "RebuildDesktops2",
    "RebuildDesktops3",
    "ShowDiffPanel",
    "GoToNextDifference",
    "GoToPreviousDifference",
    "SetCursorChangeExpressions",
    "FocusPropertySheet",
    "ShowPropertySheet",
    "GetPropertySheetFocusState",
    "AddTrayMessage",
    "RemoveTrayMessage",
    "ClearTrayMessages",
    "SetTrayMessageText",
    "SetTrayMenuActionExpr",
    "SetTrayCloseActionExpr",
    "BrowseForFolder",
    "GetPathTypeName",
    "CreateItemDocPort",
    "PreparePathVariable",
    "GetSelectionPath",
    "GetActivePageInfo",
    "GetIconNumbers",
    "RemoveNotFitIconImages",
    "GetIconDescription",
    "GetIconImageRemoveFlag",
    "RemoveIconImage",
    "GetVisibleTime",
    "GetVisibleLen",
    "AddVisibleLen",
    "v_uo_enable_auto_hiding",
    "GetOperationStatisticsSetting",
    "GetOperationStatisticsMode",
    "OperationShown",
    "RecordOperationExecution",
    "LoadOperationStatistics",
    "SaveOperationStatistics",
    "ClearOperationStatistics",
    "IsMoreSectionVisible",
    "IsOperationEnabled",
    "UpdateOperationStates",
    "UpdateOperationStatusItems",
    "ReturnZero",
    "TerminateDocumentThread",
    "InitDesktop",
    "HistoryGetCount",
    "HistoryGetItem",
    "RefreshPresentations",
    "IsWindowHandle",
    "InvalidateAllSensors",
    "OpenPropertySheet",
    "DockPropertySheet",
    "RememberFloatingSheet",
    "ClosePropertySheet",
    "ActivatePropertySheet",
    "HidePropertySheet",
    "RememberFloatingSheetAgain",
    "SetDesktopInfoButton",
    "SetUIMode",
    "GetUIMode",
    "SetDocumentName",
    "ShowContextMenu",
    "CloseItemWindow",
    "GetOleObjectNumber",
    "GetOleObjectText",
    "GetClipboardText",
    "SetClipboardText",
    "SetPathChangeExpression",
    "ShowAboutBox",
    "ParseDate",
    "GetIniString",
    "GetIniInt",
    "GetLocaleInfo",
    "GetApplicationInfo",
    "GetHelpTopicId",
    "SetHelpFileName",
    "EnterContextHelpMode",
    "KeepDocumentText",
    "ExpandGridPath",
    "v_refresh_grid_content",
    "ShowContextHelp",
    "v_scan_code",
    "GetEnvironmentReport",
    "CountOccurrences",
    "InvalidateUI",
    "PrintXYGrid",
    "PostScriptToUIThread",
    "AddValueToHistogram",
    "RemoveValueFromHistogram",
    "ReturnZeroSixArguments",
    "AddValueToHistogramRange",
    "RemoveValueFromHistogramRange",
    "RefreshHistogramCharts",
    "SaveUserToolbarSettings",
    "ApplyUserToolbarSettings",
    "FindUserSettingsPresentation",
    "TakeBaseToolbarSettings",
    "RegisterGridType",
    "ClearCurrentHistogram",
    "FlushEditedData",
    "RebuildWindowMenu",
    "BuildContextOperations",
    "CollectUserOperations",
    "CompileVorelGanttColumns",
    "EditPresentationColumns",
    "OpenItemInNewWindow",
    "GetUserConfigurationFolder",
    "get_system_current_dpi",
    "DeletePropertySheet",
    "GetAvailableFontName",
    "CreateModelessDialog",
    "GetWorkTime",
    "AddWorkTime",
    "SubWorkTime",
    "GetWorkTimeBetween",
    "Reserved8",
    "ReadAccountType",
    "Reserved9",
    "SetOperationStatisticsSettings",
    "RefreshGrid",
    "GetScriptOutline",
    "DoNothing",
};

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

Value zero(Script_machine&, Args) {
    return Value::from_long(0);
}

// A date argument of the visible-time operations: a date as it is, a text read as the user types
// dates; anything else is error 50 naming the operation and the argument.
std::int64_t date_argument(const Value& v, const char* message) {
    if (v.type() == kernel::script::Vt::date)
        return v.raw_minutes();
    if (v.type() == kernel::script::Vt::text) {
        vq_date d;
        if (d.ScanByFormat(v.raw_text().c_str()) && !d.IsNull())
            return d.GetData();
    }
    throw_basic_exeption(50, message);
}

Value date_result(std::int64_t minutes) {
    if (!kernel::script::date_in_range(minutes))
        throw_basic_exeption(50, "the date is out of range");
    return Value::from_date(minutes);
}

// Without a time-location chart's calendar the visible time is the plain time: lengths in minutes.
Value get_visible_time(Script_machine&, Args a) {
    return Value::from_date(date_argument(a[0], "in first parameter of GetVisibleTime"));
}

Value get_visible_len(Script_machine&, Args a) {
    const std::int64_t start = date_argument(a[0], "in first parameter of GetVisibleLen");
    const std::int64_t end = date_argument(a[1], "in second parameter of GetVisibleLen");
    return Value::from_long(static_cast<std::int32_t>(end - start));
}

Value add_visible_len(Script_machine&, Args a) {
    const std::int64_t date = date_argument(a[0], "in first parameter of AddVisibleLen");
    return date_result(date + kernel::script::to_long(a[1]));
}

} // namespace

const std::array<std::string_view, system_operation_count>& system_operations() {
    return names;
}

int system_operation_index(std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

bool install_system_object(kernel::script::Script_namespace& ns) {
    const kernel::script::Ref<kernel::script::Name_table> held = ns.system_ref();
    kernel::script::Name_table* system = held.get();
    if (system == nullptr)
        return false;
    system->set_function(
        "GetEnvironmentReport",
        [](Script_machine&, Args) {
            return Value::from_text(environment_report(Environment_facts::gather()));
        },
        0, 0);
    system->set_function("ReturnZero", zero, 0, -1);
    system->set_function("GetVisibleTime", get_visible_time, 1, 3);
    system->set_function("GetVisibleLen", get_visible_len, 2, 3);
    system->set_function("AddVisibleLen", add_visible_len, 2, 3);
    system->set_function("ReturnZeroSixArguments", zero, 0, 6);
    install_desktop_utilities(*system);
    install_file_dialogs(*system);
    install_project_messages(*system);
    install_user_dialogs(*system);
    install_comparison_panel(*system);
    install_ui_thread_requests(*system);
    install_interface_state(*system);
    install_user_operation_lists(*system);
    install_chart_visibility(*system);
    install_unavailable_operations(*system);
    install_histogram_charts(*system);
    install_reserved_operations(*system);
    install_presentation_columns(*system);
    install_document_services(*system);
    install_pictures_and_clipboard(*system);
    install_type_operations(*system);
    install_embedded_objects(*system);
    install_document_paths(*system);
    install_focused_area_operations(*system);
    install_icon_operations(*system);
    install_view_operations(*system);
    return true;
}

} // namespace script_types
