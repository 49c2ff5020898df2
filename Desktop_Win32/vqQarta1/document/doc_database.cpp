// The document's database commands: the session it keeps with its database and the questions the
// commands ask through the program's dialogs.
#include "document/CRureVevDoc.h"
#include "document/database_commands.h"
#include "document/database_dialogs.h"

#include "mfc/afx_app.h"
#include "mfc/afx_cmdtarget.h"
#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/project_database.h"
#include "vqkernel/qThread.h"

namespace {

void update_connection_state(CRureVevDoc& doc, const vqdoc::Database_session& session) {
    doc.SetDatabaseState(session.is_bound(), session.is_connected());
}

// The application's settings key, where the database options are kept (the caller closes it); null
// without an application.
HKEY options_key() {
    CWinApp* app = AfxGetApp();
    return app != nullptr ? app->GetAppRegistryKey() : nullptr;
}

void commit_open_transaction() {
    if (qThread* thread = Qarta_server::get_current_calling_thread();
        thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction();
}

} // namespace

vqdoc::Database_session& CRureVevDoc::GetDatabaseSession() {
    if (!m_pDatabaseSession)
        m_pDatabaseSession = std::make_unique<vqdoc::Database_session>(*this);
    return *m_pDatabaseSession;
}

bool CRureVevDoc::get_current_db_syslogin_data(vq_string& computer, vq_string& user) const {
    computer = vq_string();
    user = vq_string();
    const vqdoc::Database_session* session = m_pDatabaseSession.get();
    if (session == nullptr || !session->is_bound())
        return false;
    computer = vq_string(session->current_computer_name().c_str());
    user = vq_string(session->current_user_name().c_str());
    return true;
}

vq_string CRureVevDoc::GetDBPath() const {
    const vqdoc::Database_session* session = m_pDatabaseSession.get();
    return session != nullptr && session->is_bound() ? vq_string(session->database_name().c_str())
                                                     : vq_string();
}

void CRureVevDoc::SetDatabaseUi(const vqdoc::Database_ui& ui) {
    m_pDatabaseUi = std::make_unique<vqdoc::Database_ui>(ui);
}

vqdoc::Database_ui CRureVevDoc::GetDatabaseUi() const {
    vqdoc::Database_ui ui = m_pDatabaseUi ? *m_pDatabaseUi : vqdoc::make_database_ui(AfxGetMainWnd());
    // A database is created on the driver the document chooses and loads.
    if (!ui.load_driver) {
        auto* self = const_cast<CRureVevDoc*>(this);
        ui.load_driver = [self](std::string& name) {
            vq_string chosen(name);
            kernel::database::Db_driver* driver = self->LoadDatabaseDriver(chosen);
            name = chosen.str();
            return driver;
        };
    }
    return ui;
}

kernel::database::Db_driver* CRureVevDoc::LoadDatabaseDriver(vq_string& name) {
    vqdoc::Database_ui ui = m_pDatabaseUi ? *m_pDatabaseUi : vqdoc::make_database_ui(AfxGetMainWnd());
    std::string chosen = name.str();
    kernel::database::Db_driver* driver = vqdoc::LoadDatabaseDriver(chosen, ui);
    name = vq_string(chosen);
    return driver;
}

bool CRureVevDoc::LoadDatabaseOptions() {
    HKEY key = options_key();
    vqdoc::LoadDatabaseOptions(GetDatabaseSession(), key);
    if (key != nullptr)
        RegCloseKey(key);
    return true;
}

bool CRureVevDoc::SaveDatabaseOptions() {
    HKEY key = options_key();
    if (key == nullptr)
        return false;
    vqdoc::SaveDatabaseOptions(GetDatabaseSession(), key);
    RegCloseKey(key);
    return true;
}

bool CRureVevDoc::CanConnectToDB() {
    if (!kernel::database::available_database_drivers().empty())
        return true;
    SetLastErrorText("Nessun driver di database nella cartella del programma");
    return false;
}

void CRureVevDoc::OnCreateDataDatabase() {
    CreateDataDatabase();
}

void CRureVevDoc::CreateDataDatabase() {
    commit_open_transaction();
    vqdoc::Database_session& session = GetDatabaseSession();
    vqdoc::CreateDataDatabase(session, GetDatabaseUi());
    update_connection_state(*this, session);
}

void CRureVevDoc::OnCreateDeveloperDatabase() {
    commit_open_transaction();
    vqdoc::Database_session& session = GetDatabaseSession();
    vqdoc::OnCreateDeveloperDatabase(session, GetDatabaseUi());
    update_connection_state(*this, session);
}

void CRureVevDoc::OnUpdateCreateDatabase(CCmdUI* pCmdUI) {
    pCmdUI->Enable(vqdoc::can_create_database());
}

void CRureVevDoc::OnDisconnectFromDatabase() {
    if (vqdoc::can_create_database())
        return; // no database to leave
    CWaitCursor wait;
    commit_open_transaction();
    vqdoc::Database_session& session = GetDatabaseSession();
    vqdoc::DisconnectFromDatabase(session, GetDatabaseUi());
    update_connection_state(*this, session);
}

void CRureVevDoc::OnToggleOnline() {
    vqdoc::Database_session& session = GetDatabaseSession();
    vqdoc::OnToggleOnline(session, GetDatabaseUi());
    update_connection_state(*this, session);
}

void CRureVevDoc::OnUpdateToggleOnline(CCmdUI* pCmdUI) {
    pCmdUI->Enable(vqdoc::online_switch_enabled());
    pCmdUI->SetCheck(vqdoc::online_switch_checked() ? 1 : 0);
}

void CRureVevDoc::OnRelogin() {
    vqdoc::Database_session& session = GetDatabaseSession();
    vqdoc::OnRelogin(session, GetDatabaseUi(), IsWindowsModeSet());
    update_connection_state(*this, session);
}

void CRureVevDoc::OnUpdateRelogin(CCmdUI* pCmdUI) {
    pCmdUI->Enable(vqdoc::can_relogin(IsWindowsModeSet()));
}

void CRureVevDoc::OnDatabaseSettings() {
    commit_open_transaction();
    vqdoc::EditDatabaseSettings(GetDatabaseSession(), AfxGetMainWnd());
}

void CRureVevDoc::ShowUserDatabaseSettings() {
    vqdoc::EditUserDatabaseSettings(GetDatabaseSession(), AfxGetMainWnd());
}

void CRureVevDoc::OnUpdateDatabaseSettings(CCmdUI* pCmdUI) {
    pCmdUI->Enable(vqdoc::database_settings_enabled());
}

void CRureVevDoc::OnReleaseProject() {
    vqdoc::ReleaseProject(true, GetDatabaseUi());
}

bool CRureVevDoc::clear_dead_client_locks(long& count, int mode, const char* user) {
    count = 0;
    kernel::database::Project_database* db = GetDatabaseSession().database();
    if (db == nullptr)
        return CVQSuperDoc::clear_dead_client_locks(count, mode, user);
    std::string error;
    const std::int64_t before = db->lock_count(error);
    const bool done = mode == 0 ? db->erase_other_users_locks(error)
                                : db->erase_old_locks(GetDBOption(db_option_old_locks_timeout), error);
    if (!done) {
        SetLastErrorText(error);
        return false;
    }
    const std::int64_t after = db->lock_count(error);
    if (before >= 0 && after >= 0 && before > after)
        count = static_cast<long>(before - after);
    return true;
}

bool CRureVevDoc::clear_db_table_info_rows(int table) {
    kernel::database::Project_database* db = GetDatabaseSession().database();
    if (db == nullptr)
        return CVQSuperDoc::clear_db_table_info_rows(table);
    long cleared = 0;
    std::string error;
    if (!db->clear_table_info_rows(table, cleared, error)) {
        SetLastErrorText(error);
        return false;
    }
    return true;
}

bool CRureVevDoc::ChangePassword() {
    // Entries that break a password rule are told so and asked for again, until the user gives up.
    CModifyPassDlg dialog(AfxGetMainWnd());
    for (;;) {
        if (dialog.DoModal() != IDOK)
            return false;
        if (!vqdoc::check_new_password(dialog.new_password(), dialog.repeated(), GetDatabaseUi()))
            continue;
        return vqdoc::ChangePassword(GetDatabaseSession(), dialog.old_password(), dialog.new_password(),
                                     dialog.repeated(), GetDatabaseUi());
    }
}
