// The document's build output, link-error and diagnostics commands, and its small switches.
#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/app_settings_dialog.h"
#include "document/build_commands.h"
#include "document/build_output.h"
#include "document/doc_detail.h"

#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/script_build.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_object.h"
#include "vqkernel/ui_storage.h"

namespace vqdoc {

const char* const build_output_title = "Build (vm) output...";
const char* const build_output_setting = "InvScanOutput";
const char* const build_output_dialog = "InvariantsScanOutput";
const char* const link_errors_title = "LINKING ERRORS DETECTED:";

std::string ShowLinkErrors() {
    clear_invariant_output();
    add_to_invariant_output(missing_symbols_report() + "\n" + debug_info_state_report());
    const std::string text = invariant_output();
    ShowBuildOutput(link_errors_title, text);
    return text;
}

bool ShowSystemNotifications(CRureVevDoc& doc, int kinds) {
    Qvm_interpreter* vm = doc.GetBasicInterpreter();
    auto* settings =
        vm != nullptr ? dynamic_cast<kernel::script::Name_table*>(vm->GetSettingsRef()) : nullptr;
    if (settings == nullptr)
        return false;
    const std::string text = system_notifications_text(kinds);
    settings->set_value(build_output_setting, kernel::script::Value::from_text(text));
    show_scan_output(doc, build_output_title, text);
    return true;
}

} // namespace vqdoc

namespace {

constexpr int developer_state_bit_4 = 4;
constexpr int notifications_all =
    User_informer_entry::error | User_informer_entry::warning | User_informer_entry::message;
// The invariant scan reports errors and warnings.
constexpr int notifications_scan = User_informer_entry::error | User_informer_entry::warning;

bool empty_output_stays_hidden() {
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->GetProfileInt("Settings", "DontActivateEmptyOutput", 0) != 0;
}

std::string output_text(int kinds) {
    return vqdoc::system_notifications_text(kinds) + vqdoc::invariant_output();
}

} // namespace

bool CRureVevDoc::ShowBuildOutput() {
    Qvm_interpreter* vm = GetBasicInterpreter();
    auto* settings =
        vm != nullptr ? dynamic_cast<kernel::script::Name_table*>(vm->GetSettingsRef()) : nullptr;
    if (settings == nullptr)
        return false;
    // Scripts and the output's page read the text as settings.InvScanOutput, also when it is empty.
    const std::string text = output_text(notifications_scan);
    settings->set_value(vqdoc::build_output_setting, kernel::script::Value::from_text(text));
    if (text.empty() && empty_output_stays_hidden())
        return true;
    // A shown property sheet with the output's page shows it there; otherwise the output window does.
    if (const CDialogDef* def = CUIStorage::instance().GetDialogDef(std::string(vqdoc::build_output_dialog)))
        if (Document_host* host = Document_host::get();
            host != nullptr && host->show_sheet_page_of_dialog(def->id))
            return true;
    vqdoc::show_scan_output(*this, vqdoc::build_output_title, text);
    return true;
}

void CRureVevDoc::OnBuildProject() {
    vqdoc::BuildAndShowOutput(*this);
}

namespace {
using kernel::script::Build_settings;
using kernel::script::qvm_build_settings;
void update_build_setting(CCmdUI* pCmdUI, std::size_t position) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(qvm_build_settings().on(position) ? 1 : 0);
}
} // namespace

void CRureVevDoc::OnToggleBuildSetting0() {
    qvm_build_settings().flip(Build_settings::no_invariant_scan);
}

void CRureVevDoc::OnToggleBuildSetting1() {
    qvm_build_settings().flip(Build_settings::no_call_check);
}

void CRureVevDoc::OnToggleBuildSetting3() {
    qvm_build_settings().flip(Build_settings::always_full);
}

void CRureVevDoc::OnUpdateBuildSetting0(CCmdUI* pCmdUI) {
    update_build_setting(pCmdUI, Build_settings::no_invariant_scan);
}

void CRureVevDoc::OnUpdateBuildSetting1(CCmdUI* pCmdUI) {
    update_build_setting(pCmdUI, Build_settings::no_call_check);
}

void CRureVevDoc::OnUpdateBuildSetting3(CCmdUI* pCmdUI) {
    update_build_setting(pCmdUI, Build_settings::always_full);
}

void CRureVevDoc::OnToggleFullBuild() {
    vqdoc::ToggleFullBuild(*this);
}

void CRureVevDoc::OnUpdateFullBuild(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(IsFullBuild() ? 1 : 0);
}

void CRureVevDoc::OnShowLinkErrors() {
    vqdoc::ShowLinkErrors();
}

void CRureVevDoc::OnUpdateShowLinkErrors(CCmdUI* pCmdUI) {
    // Enabled and checked while there is something to show: missing symbols, or modules changed since
    // the last build.
    const bool reported = vqdoc::are_missing_symbols_reported() || !vqdoc::is_debug_info_current();
    pCmdUI->Enable(reported);
    pCmdUI->SetCheck(reported ? 1 : 0);
}

void CRureVevDoc::OnShowScanOutput() {
    ShowBuildOutput();
}

void CRureVevDoc::OnShowBuildOutput() {
    vqdoc::ShowBuildOutput(vqdoc::build_output_title, output_text(notifications_all));
}

void CRureVevDoc::OnShowSystemNotifications() {
    vqdoc::ShowBuildOutput(vqdoc::build_output_title, vqdoc::system_notifications_text(notifications_all));
}

void CRureVevDoc::OnApplyProjectChanges() {
    const vqdoc::detail::Saving_run_mode saving(GetCallingThread());
    vqdoc::clear_invariant_output();
}

void CRureVevDoc::OnToggleHideErrorMessages() {
    HideErrMsg(!IsErrMsgHidden());
}

void CRureVevDoc::OnUpdateHideErrorMessages(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(IsErrMsgHidden() ? 1 : 0);
}

void CRureVevDoc::OnUpdateEnabledUnchecked(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck(0);
}

void CRureVevDoc::OnUpdateDeveloperState4(CCmdUI* pCmdUI) {
    pCmdUI->Enable(TRUE);
    pCmdUI->SetCheck((GetDeveloperState() & developer_state_bit_4) ? 1 : 0);
}

void CRureVevDoc::OnUpdateWithoutDeveloperState4(CCmdUI* pCmdUI) {
    pCmdUI->Enable((GetDeveloperState() & developer_state_bit_4) == 0);
}

void CRureVevDoc::OnToggleBaseSwitch() {
    m_bBaseSwitch = !m_bBaseSwitch;
}

void CRureVevDoc::OnUpdateBaseSwitch(CCmdUI* pCmdUI) {
    pCmdUI->SetCheck(m_bBaseSwitch ? 1 : 0);
}

namespace {

// The "Application settings" dialog of the document, with the project's repositories listed for it.
vqdoc::Application_settings_dialog application_settings_dialog(CRureVevDoc& doc) {
    return [&doc](long& type_id) {
        CAppSettingsDlg dialog(AfxGetMainWnd());
        dialog.m_nDataType = type_id;
        dialog.m_pDocument = &doc;
        dialog.m_repositories = CAppSettingsDlg::repositories_list();
        const int answer = static_cast<int>(dialog.DoModal());
        type_id = dialog.m_nDataType;
        return answer;
    };
}

} // namespace

bool CRureVevDoc::EditApplicationSettings() {
    return vqdoc::EditApplicationSettings(*this, application_settings_dialog(*this));
}

void CRureVevDoc::OnApplicationSettings() {
    vqdoc::OnApplicationSettings(*this, application_settings_dialog(*this));
}
