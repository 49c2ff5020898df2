#include "document/build_commands.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/build_output.h"
#include "document/doc_detail.h"
#include "document/script_commands.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qType.h"
#include "vqkernel/ui_storage.h"

#include <atomic>

namespace vqdoc {

namespace {

std::atomic<std::uint32_t> g_rebuild_flags{0};

constexpr int developer_state_real_types = 2;
constexpr unsigned mb_ok = 0x0;
constexpr int idok = 1;
// A type whose items live only in the database cannot stand for the project itself.
constexpr std::uint32_t type_flag_database = qType::flag_database_type;
constexpr unsigned ids_system_files_older = 6286;

} // namespace

std::uint32_t interface_rebuild_flags() noexcept {
    return g_rebuild_flags.load();
}

Interface_rebuild_mark::Interface_rebuild_mark(std::uint32_t bits) noexcept
    : m_saved(g_rebuild_flags.load()) {
    g_rebuild_flags.store(m_saved | bits);
}

Interface_rebuild_mark::~Interface_rebuild_mark() {
    g_rebuild_flags.store(m_saved);
}

bool BuildProjectCommand(CRureVevDoc& doc) {
    return doc.BuildProjectCommand();
}

bool RequestBuild(CRureVevDoc& doc, const std::string& name) {
    (void)name;
    doc.SetDeveloperState(1);
    doc.SetFullBuild(true);
    doc.AdjustFullBuildFlag();
    return BuildProjectCommand(doc);
}

bool BuildAndShowOutput(CRureVevDoc& doc) {
    // A build starts a fresh output: what an earlier build said no longer holds.
    clear_system_notifications();
    clear_invariant_output();
    const bool ok = BuildProjectCommand(doc);
    ShowBuildOutput(build_output_title,
                    system_notifications_text(User_informer_entry::error | User_informer_entry::warning |
                                              User_informer_entry::message) +
                        invariant_output());
    return ok;
}

void ToggleFullBuild(CRureVevDoc& doc) {
    if (doc.IsFullBuild() && doc.IsFullBuildCompanion())
        return;
    if (!doc.IsFullBuildLocked())
        doc.SetFullBuild(!doc.IsFullBuild());
    if (doc.GetDeveloperState() & 0x2)
        doc.SetDeveloperState(doc.GetDeveloperState() & ~0x2);
    doc.SetDeveloperState(doc.GetDeveloperState() | 0x1);
    doc.AdjustFullBuildFlag();
}

bool CompileRepositoryResources(CRureVevDoc& doc) {
    return doc.CompileRepositoryResources();
}

std::string GetCheckDocumentFailedMessage(int code, const std::string& detail,
                                          const std::string& kernel_message) {
    if (code != 100)
        return kernel_message;
    const std::string text =
        detail::load_text(ids_system_files_older,
                          "I vostri file di sistema sono piu' vecchi di quelli usati per aprire o modificare "
                          "l'ultima volta. Vogliate aggiornare il vostro sistema.")
            .str();
    return text + "  (" + detail + ")";
}

bool ApplyReleaseDate(CRureVevDoc& doc, const std::string& text) {
    if (text.empty()) {
        doc.SetReleaeDate(vq_date());
        return true;
    }
    vq_date date;
    if (!date.ScanByFormat(text.c_str()) || date.IsNull())
        return false;
    doc.SetReleaeDate(date);
    return true;
}

bool RebuildUserInterface(CRureVevDoc& doc) {
    Interface_rebuild_mark mark(rebuild_interface);
    doc.SetStatusText("Rebuilding user interface...");
    // A model without interface sources keeps the compiled interface it has.
    const bool compiled = doc.CompileUIData();
    menu_manager.forceBuildBinData();
    icon_manager.CompileIcons();
    RefreshPropertySheetPages(doc);
    return compiled;
}

int RefreshPropertySheetPages(CRureVevDoc& doc) {
    doc.RefreshUserInterface(0, 0, 1);
    Document_host* host = Document_host::get();
    const int rebuilt = host != nullptr ? host->rebuild_sheet_pages() : 0;
    doc.SetStatusText(detail::load_text(IDS_READY, "Pronto").str());
    return rebuilt;
}

int ResetDefaultGridPresets(CRureVevDoc& doc) {
    // The user-interface storage is the process's; every document has it.
    const int restored = CUIStorage::instance().RestoreDefaultGridPresets(doc.GetCallingThread());
    doc.RefreshUserInterface(0, 1, 1);
    if (Document_host* host = Document_host::get())
        host->recalc_main_frame_layout();
    return restored;
}

bool ExecuteMenuAction(unsigned id) {
    return menu_manager.ExecuteAction(id, 2);
}

bool EditApplicationSettings(CRureVevDoc& doc, const Application_settings_dialog& dialog) {
    long chosen = doc.GetDocumentTypeId();
    if (!dialog || dialog(chosen) != idok || chosen == doc.GetDocumentTypeId())
        return false;
    doc.SetDocumentTypeId(chosen);
    if (chosen > 0)
        if (qType* type = qEngine_resources::instance().get_qtype(static_cast<std::uint32_t>(chosen));
            type != nullptr && type->IsTypeFlagSet(type_flag_database)) {
            doc.ShowMessageBox("Document type cannot be a database type.\n'Database Type' flag is set off.",
                               mb_ok);
            type->SetTypeFlag(type_flag_database, false);
        }
    return true;
}

void OnApplicationSettings(CRureVevDoc& doc, const Application_settings_dialog& dialog) {
    if (EditApplicationSettings(doc, dialog))
        doc.ShowMessageBox("To apply changes save project, close and open it again", mb_ok);
}

} // namespace vqdoc

bool CRureVevDoc::RebuildUserInterface() {
    return vqdoc::RebuildUserInterface(*this);
}

void CRureVevDoc::RefreshPropertySheetPages() {
    vqdoc::RefreshPropertySheetPages(*this);
}

void CRureVevDoc::ResetDefaultGridPresets() {
    vqdoc::ResetDefaultGridPresets(*this);
}

int CRureVevDoc::LoadFontLists() {
    return vqdoc::LoadFontLists(*this);
}

HMENU CRureVevDoc::GetDefaultMenu() {
    return menu_manager.GetDefaultMenu();
}

HMENU CRureVevDoc::GetWindowMenuPopup() {
    return menu_manager.GetWindowMenuPopup(nullptr);
}

bool CRureVevDoc::ExecuteMenuAction(UINT id) {
    return vqdoc::ExecuteMenuAction(id);
}

int CRureVevDoc::ReloadMenus() {
    return menu_manager.ReloadMenus(this);
}

HMENU CRureVevDoc::getToolbarMenu() {
    return menu_manager.getToolbarMenu();
}

vq_string& CRureVevDoc::GetHintString(UINT id, vq_string& out) {
    out = vq_string(menu_manager.GetHintString(id).c_str());
    return out;
}

bool CRureVevDoc::BuildProjectCommand() {
    if (GetDeveloperState() == vqdoc::developer_state_real_types) {
        ShowMessageBox("Build impossible in RealTypes mode!", vqdoc::mb_ok);
        return false;
    }
    SetBuildState(0);
    CommitEditorInput();
    CWaitCursor wait;
    return BuildProject(0);
}

bool CRureVevDoc::CompileRepositoryResources() {
    bool ok = true;
    if (qEngine_resources::instance().get_qtype(kernel::ui_source::dialog_type_name) != nullptr) {
        SetStatusText("Building resources ... ");
        ok = CompileUIData();
        if (!ok)
            vqdoc::add_system_notification(User_informer_entry::error, GetLastErrorText());
    }
    return BuildProjectCommand() && ok;
}

vq_string CRureVevDoc::GetCheckDocumentFailedMessage(int code, const vq_string& detail) const {
    return vq_string(vqdoc::GetCheckDocumentFailedMessage(
        code, detail.str(), CZadIvoruDoc::GetCheckDocumentFailedMessage(code, detail).str()));
}
