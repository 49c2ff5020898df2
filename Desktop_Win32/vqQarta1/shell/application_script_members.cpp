// The system object's operations that the application answers: its about box and info texts, the help
// of the focused window, pending edits committed, the Window menu, an item in a new window, the
// project's name, and its super lines read again.
#include "shell/application_script_members.h"

#include "shell/CMainFrame.h"
#include "shell/CRureVevApp.h"
#include "shell/User_toolbar_presets.h"
#include "shell/product_texts.h"

#include "document/CRureVevDoc.h"
#include "document/pending_edits.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/qThread.h"
#include "vqkernel/script_error.h"
#include "vqkernel/script_machine.h"

#include <string>

namespace shell {

namespace {

using kernel::script::Args;
using kernel::script::Script_machine;
using kernel::script::Value;

CRureVevDoc* members_project_document() {
    qThread* thread = Qarta_server::get_current_calling_thread();
    return thread != nullptr ? dynamic_cast<CRureVevDoc*>(thread->m_pDocument) : nullptr;
}

CMainFrame* members_main_frame() {
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    return frame != nullptr && frame->GetSafeHwnd() != nullptr ? frame : nullptr;
}

// OpenItemInNewWindow(item): a second window on the project, showing the item; 1 when it went there.
Value open_item_in_new_window(Script_machine&, Args args) {
    qItem* item = kernel::binding::argument_item(args, 0);
    CRureVevDoc* doc = members_project_document();
    CMainFrame* frame = members_main_frame();
    if (item == nullptr || doc == nullptr || frame == nullptr)
        return Value::from_long(0);
    frame->SendMessage(WM_COMMAND, ID_WINDOW_NEW, 0);
    return Value::from_long(doc->GotoItem(item, true, false, false) ? 1 : 0);
}

// SetDocumentName(name): the project's title, and its file of that name in the default project folder.
// The name is a file name: a path, or a name that leaves the folder, is refused.
Value set_document_name(Script_machine&, Args args) {
    const std::string name = args.empty() ? std::string() : kernel::script::to_text(args[0]);
    if (name.empty())
        return Value::null();
    if (!is_plain_file_name(name))
        throw_basic_exeption(kernel::script::err_generic,
                             "SetDocumentName: \"" + name + "\" is not a file name (no folders, no \"..\")");
    CRureVevDoc* doc = members_project_document();
    if (doc == nullptr)
        return Value::null();
    doc->SetTitle(name.c_str());
    auto* app = dynamic_cast<CVQApp*>(AfxGetApp());
    std::string folder = app != nullptr ? app->GetDefaultProjectPath().str() : std::string();
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    doc->SetPathName((folder + name).c_str(), FALSE);
    if (CMainFrame* frame = members_main_frame())
        frame->OnUpdateFrameTitle(FALSE);
    return Value::null();
}

} // namespace

bool is_plain_file_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

vq_string get_application_info_text(int kind) {
    switch (kind) {
    case 1:
        return get_product_info_text(3);
    case 3:
        return vq_string(get_product_info_text(3).str() + get_product_info_text(2).str());
    case 4:
    case 5:
    case 6:
    case 9:
        return get_product_info_text(kind);
    default:
        return vq_string();
    }
}

void install_application_script_members(kernel::script::Name_table& system) {
    // With nobody at a display the about box and the help viewer are not opened.
    system.set_function(
        "ShowAboutBox",
        [](Script_machine&, Args) {
            if (CRureVevApp* app = GetRureVevApp(); app != nullptr && !nobody_to_ask)
                app->OnAppAbout();
            return Value::null();
        },
        0, 0);
    system.set_function(
        "ShowContextHelp",
        [](Script_machine&, Args) {
            if (CRureVevApp* app = GetRureVevApp(); app != nullptr && !nobody_to_ask)
                app->ShowContextHelp(nullptr);
            return Value::null();
        },
        0, 0);
    system.set_function(
        "GetHelpTopicId",
        [](Script_machine&, Args) {
            CRureVevApp* app = GetRureVevApp();
            return Value::from_long(app != nullptr ? app->GetHelpTopicId(::GetFocus()) : 0);
        },
        0, 0);
    system.set_function(
        "GetApplicationInfo",
        [](Script_machine&, Args args) {
            return Value::from_text(
                get_application_info_text(static_cast<int>(kernel::script::to_long(args[0]))).str());
        },
        1, 1);
    system.set_function(
        "FlushEditedData",
        [](Script_machine&, Args args) {
            const long flag = args.empty() ? 0 : kernel::script::to_long(args[0]);
            flush_all_edited_data(static_cast<int>(flag));
            return Value::from_long(static_cast<std::int32_t>(flag));
        },
        0, 1);
    system.set_function(
        "RebuildWindowMenu",
        [](Script_machine&, Args) {
            if (CMainFrame* frame = members_main_frame())
                frame->FillWindowMenu();
            return Value::null();
        },
        0, 0);
    // The user bars are the project's sheet bars (ids 60000 to 60999); the frame's own bars stay.
    system.set_function(
        "RemoveUserToolbars",
        [](Script_machine&, Args) {
            if (CMainFrame* frame = members_main_frame())
                frame->DeleteAllSheets();
            return Value::null();
        },
        0, 0);
    // A single part cannot be read alone: reading them all brings that one in too.
    system.set_function(
        "ReloadSuperLines",
        [](Script_machine&, Args) {
            if (CRureVevDoc* doc = members_project_document())
                doc->LoadAllSuperLineParts();
            return Value::null();
        },
        0, 1);
    // The user toolbars' settings of the project's "#UserSettings"; nothing without a project.
    system.set_function(
        "SaveUserToolbarSettings",
        [](Script_machine&, Args) {
            if (CRureVevDoc* doc = members_project_document())
                doc->ExportUserToolbars();
            return Value::null();
        },
        0, 0);
    system.set_function(
        "ApplyUserToolbarSettings",
        [](Script_machine&, Args) {
            if (CRureVevDoc* doc = members_project_document())
                doc->ApplyToolbarPreset(true);
            return Value::null();
        },
        0, 0);
    system.set_function(
        "TakeBaseToolbarSettings",
        [](Script_machine&, Args args) {
            if (members_project_document() != nullptr)
                take_base_toolbar_settings(!args.empty() && kernel::script::to_long(args[0]) != 0);
            return Value::null();
        },
        0, 1);
    system.set_function(
        "FindUserSettingsPresentation",
        [](Script_machine&, Args) {
            return Value::from_long(
                members_project_document() != nullptr && User_toolbar_presets::has_presentation() ? 1 : 0);
        },
        0, 0);
    system.set_function("OpenItemInNewWindow", open_item_in_new_window, 1, 1);
    system.set_function("SetDocumentName", set_document_name, 1, 1);
}

} // namespace shell
