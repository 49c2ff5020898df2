// The project's scan output and the informer's notifications open, with the forms installed, as a
// modeless developer dialog of the project built from the repository's "InvariantsScanOutput".
#include "system_object_fixture.h"

#include "document/build_output.h"

#include "controls/CVQEditTextCtrl.h"
#include "forms/CUserDialog.h"
#include "script_ide/Ascii_editor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

class Scan_output_window : public System_object_project {
protected:
    void TearDown() override {
        close_modeless_user_dialogs(nullptr);
        vqdoc::close_build_output_window();
        vqdoc::clear_system_notifications();
        System_object_project::TearDown();
    }
    // The text the dialog's panel shows.
    static std::string shown(CUserDialog* dialog) {
        auto* panel =
            dynamic_cast<CVQEditTextCtrl*>(dialog->GetControlsBuilder().FindControlByName("ScanOutputPanel"));
        return panel != nullptr && panel->GetAsciiEditor() != nullptr
                   ? panel->GetAsciiEditor()->get_text().str()
                   : std::string("(no panel)");
    }
};

// The scan output and the informer's notifications open as a modeless developer dialog of the project;
// the plain output window stays closed.
TEST_F(Scan_output_window, TheScanOutputAndTheNotificationsOpenAsModelessUserDialogs) {
    vqdoc::add_system_notification(User_informer_entry::error, "Activity::Check - Duration below zero");
    const struct {
        const char* what;
        bool (*show)(CRureVevDoc&);
    } cases[] = {
        {"the scan output", [](CRureVevDoc& doc) { return doc.ShowBuildOutput(); }},
        {"the informer's notifications",
         [](CRureVevDoc& doc) { return vqdoc::ShowSystemNotifications(doc, User_informer_entry::error); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = modeless_user_dialogs().size();
        ASSERT_TRUE(c.show(*m_doc));
        ASSERT_EQ(modeless_user_dialogs().size(), before + 1);
        CUserDialog* dialog = modeless_user_dialogs().back();
        EXPECT_NE(dynamic_cast<CDevUserDialog*>(dialog), nullptr);
        EXPECT_EQ(dialog->GetDocument(), m_doc);
        CString title;
        dialog->GetWindowText(title);
        EXPECT_STREQ(static_cast<const char*>(title), "Build (vm) output...");
        EXPECT_NE(shown(dialog).find("Activity::Check - Duration below zero"), std::string::npos)
            << shown(dialog);
        EXPECT_EQ(vqdoc::build_output_window(), nullptr) << "the plain output window opened as well";
    }
}

} // namespace
