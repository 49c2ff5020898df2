// The page of the build and invariant-scan output in the default repository: opened on any item, it
// shows the text the last scan left in the scripts' settings.
#include "document_test_support.h"

#include "document/build_output.h"

#include "controls/CVQEditTextCtrl.h"
#include "forms/CUserDialog.h"
#include "script_ide/Ascii_editor.h"
#include "vqkernel/kernel_script_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/ui_storage.h"

namespace {

class Scan_output_dialog : public Document_fixture {};

TEST_F(Scan_output_dialog, ShowsTheLastScanOutputOfTheSettings) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    ASSERT_NE(CUIStorage::instance().GetDialogDef(std::string("InvariantsScanOutput")), nullptr);
    vqdoc::clear_system_notifications();
    vqdoc::add_system_notification(User_informer_entry::error, "Activity::Check - Duration below zero");
    ASSERT_TRUE(doc->ShowBuildOutput());
    vqdoc::close_build_output_window();

    qItem* dig = project_item()->get_collection("Activities")->GetAt(0);
    auto* dialog = new CUserDialog;
    dialog->SetDocument(doc);
    ASSERT_TRUE(dialog->CreateModeless("InvariantsScanOutput", "Build (vm) output...", dig, nullptr));
    auto* panel =
        dynamic_cast<CVQEditTextCtrl*>(dialog->GetControlsBuilder().FindControlByName("ScanOutputPanel"));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->GetAsciiEditor(), nullptr);
    const std::string shown = panel->GetAsciiEditor()->get_text().str();
    EXPECT_NE(shown.find("Activity::Check - Duration below zero"), std::string::npos) << shown;
    close_modeless_user_dialogs(nullptr);
    vqdoc::clear_system_notifications();
}

} // namespace
