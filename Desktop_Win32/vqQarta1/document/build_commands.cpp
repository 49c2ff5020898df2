#include "document/build_commands.h"

#include "document/CRureVevDoc.h"
#include "document/doc_detail.h"
#include "figura/icon_manager.h"
#include "figura/menu_manager.h"
#include "mfc/afx_app.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qType.h"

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
    if (doc.GetDeveloperState() == developer_state_real_types) {
        doc.ShowMessageBox("Build impossible in RealTypes mode!", mb_ok);
        return false;
    }
    doc.CommitEditorInput();
    CWaitCursor wait;
    return doc.BuildProject(0);
}

bool RequestBuild(CRureVevDoc& doc, const std::string& name) {
    (void)name;
    doc.SetDeveloperState(1);
    return BuildProjectCommand(doc);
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

void RebuildUserInterface(CRureVevDoc& doc) {
    Interface_rebuild_mark mark(rebuild_interface);
    doc.SetStatusText("Rebuilding user interface...");
    // A model without interface sources keeps the compiled interface it has.
    doc.CompileUIData();
    menu_manager.forceBuildBinData();
    icon_manager.CompileIcons();
    doc.RefreshUserInterface(0, 0, 1);
    doc.SetStatusText(detail::load_text(IDS_READY, "Pronto").str());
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
