#include "document/database_commands.h"

#include "document/CRureVevDoc.h"
#include "document/Document_host.h"
#include "document/check_out.h"
#include "document/doc_detail.h"
#include "mfc/afx_app.h"
#include "mfc/afx_frame.h"
#include "vqframe/CVQApp.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/project_database.h"
#include "vqkernel/iSystem.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"

#include "vqcore/informer.h"
#include "vqcore/ini_settings.h"
#include "vqcore/string_collate.h"
#include <windows.h>

#include <filesystem>
#include <limits>
#include <map>
#include <mutex>
#include <unistd.h>
#include <unordered_set>

namespace fs = std::filesystem;
using kernel::database::Db_driver;
using kernel::database::Project_database;

namespace vqdoc {

namespace {

// The filters the disconnection's prompt offers, by string resource.
enum : unsigned { ids_filter_any = 1, ids_filter_archive = 5, ids_filter_project_plain = 13 };

std::string text(unsigned id, const char* shipped) {
    return std::string(static_cast<const char*>(detail::load_text(id, shipped)));
}

constexpr unsigned mb_ok = 0x0, mb_iconhand = 0x10, mb_iconexclamation = 0x30, mb_iconinformation = 0x40;
// Document-type bits used by the database commands.
constexpr std::uint32_t type_database = 0x10, type_capability_a = 0x20, type_capability_b = 0x80,
                        type_offline = 0x100, type_data_with_tables = 0x400, type_data_database = 0x8000;
// Database-mode word after a disconnection.
constexpr std::uint32_t mode_disconnected = 0x280001;
// The informer's progress window at the place it chooses itself.
constexpr long default_progress_place = std::numeric_limits<std::int32_t>::min();
// The status-bar text while a database is made, by string resource.
enum : unsigned { ids_creating_database = 62829 };
// Kernel document flags a database creation sets: while binding, once bound, and once the project was
// saved into the new database.
constexpr std::uint32_t flag_creating_database = 0x40000000, flag_database_bound = 0x8000,
                        flag_saved_into_database = 0x2000000;
// Kernel document flags of the online/offline switch.
constexpr std::uint32_t flag_build_needed = 0x800, flag_reconnecting = 0x4000, flag_db_state_changed = 0x1;

// ---- The binding kept in the project file: driver and database names, never a password.

constexpr std::int32_t binding_content_id = 13;
constexpr const char* binding_content_tag = "DBBD";
constexpr std::int32_t binding_content_version = 1;
constexpr std::size_t max_binding_text = 4096;

struct Binding {
    std::string driver;
    std::string database;
    // Data or developer database (the archive's mode bits); files written before it was kept say data.
    std::uint32_t mode = qarta_archive::db_data;
    const Database_session* session = nullptr;
};

std::mutex& bindings_mutex() {
    static std::mutex m;
    return m;
}
std::map<const CVQSuperDoc*, Binding>& bindings() {
    static std::map<const CVQSuperDoc*, Binding> b;
    return b;
}

void put_text(std::vector<std::uint8_t>& out, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    out.insert(out.end(), s.begin(), s.end());
}

bool get_text(const std::vector<std::uint8_t>& in, std::size_t& at, std::string& s) {
    if (in.size() - at < 4)
        return false;
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n |= static_cast<std::uint32_t>(in[at + i]) << (8 * i);
    at += 4;
    if (n > max_binding_text || in.size() - at < n)
        return false;
    s.assign(in.begin() + static_cast<std::ptrdiff_t>(at), in.begin() + static_cast<std::ptrdiff_t>(at + n));
    at += n;
    return true;
}

std::vector<std::uint8_t> write_binding(CVQSuperDoc* doc) {
    std::vector<std::uint8_t> out;
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(doc);
    // Written, empty, even when unbound: reading it back then clears what an earlier project left.
    if (it == bindings().end() || it->second.driver.empty() ||
        (it->second.session && !it->second.session->m_bWriteBinding))
        return out;
    put_text(out, it->second.driver);
    put_text(out, it->second.database);
    const std::uint32_t mode = (qarta_archive::instance().m_nDatabaseMode & qarta_archive::db_developer)
                                   ? std::uint32_t(qarta_archive::db_developer)
                                   : std::uint32_t(qarta_archive::db_data);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(mode >> (8 * i)));
    return out;
}

bool read_binding(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) {
    Binding b;
    std::size_t at = 0;
    bool sound = data.empty() || (get_text(data, at, b.driver) && get_text(data, at, b.database) &&
                                  kernel::database::is_plain_driver_name(b.driver));
    if (sound && !data.empty() && at != data.size()) {
        std::uint32_t mode = 0;
        sound = data.size() - at == 4;
        for (int i = 0; sound && i < 4; ++i)
            mode |= static_cast<std::uint32_t>(data[at + static_cast<std::size_t>(i)]) << (8 * i);
        sound = sound && (mode == qarta_archive::db_data || mode == qarta_archive::db_developer);
        b.mode = mode;
    }
    if (!sound) {
        error = "the database binding of the project is damaged";
        return false;
    }
    std::lock_guard lock(bindings_mutex());
    Binding& kept = bindings()[doc];
    kept.driver = b.driver;
    kept.database = b.database;
    kept.mode = b.mode;
    return true;
}

bool register_binding_content() {
    static const bool registered = [] {
        Content_descriptor d;
        d.id = binding_content_id;
        d.tag = binding_content_tag;
        d.version = binding_content_version;
        d.write = write_binding;
        d.read = read_binding;
        return Content_archive::register_content_once(d);
    }();
    return registered;
}

int show(const Database_ui& ui, const std::string& text, unsigned type) {
    // Database answers may quote damaged bytes: they are shown as text.
    return ui.message_box ? ui.message_box(printable_text(text), type) : 0;
}

qarta_archive& archive() {
    return qarta_archive::instance();
}

void set_type_bits(std::uint32_t set, std::uint32_t clear) {
    archive().m_nDocumentType = (archive().m_nDocumentType & ~clear) | set;
}

// The project's name as the save prompt proposes it: its path, else its title cut at the first character
// a file name should not carry.
std::string proposed_project_file(CVQSuperDoc& doc) {
    std::string path = doc.GetPathName().str();
    if (!path.empty())
        return path;
    std::string title = doc.GetTitle().str();
    const auto cut = title.find_first_of(" #%;/\\");
    if (cut != std::string::npos)
        title.resize(cut);
    return title + ".qvp";
}

// Tells whether `path` can be written, without opening (and so truncating) an existing file.
bool can_write_file(const std::string& path) {
    std::error_code ec;
    if (fs::exists(path, ec))
        return !fs::is_directory(path, ec) && access(path.c_str(), W_OK) == 0;
    fs::path folder = fs::path(path).parent_path();
    if (folder.empty())
        folder = ".";
    return fs::is_directory(folder, ec) && access(folder.c_str(), W_OK) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The project as the archive writes it, through a private copy.
bool project_image(CVQSuperDoc& doc, kernel::storage::Archive_image& image, std::string& error) {
    std::error_code ec;
    std::string folder = (fs::temp_directory_path(ec) / "vq-dbsave-XXXXXX").string();
    if (ec || !mkdtemp(folder.data())) {
        error = "no temporary folder";
        return false;
    }
    const std::string copy = folder + "/project.qvp";
    const int rc = archive().save(&doc, copy, qarta_archive::save_copy);
    bool ok = rc == qarta_archive::result_loaded;
    if (!ok)
        error = archive().last_error();
    else if (auto r = kernel::storage::read_archive(copy, image);
             r.status != kernel::storage::Read_status::ok) {
        error = r.error;
        ok = false;
    }
    fs::remove_all(folder, ec);
    return ok;
}

// After other users' commits came in: the views draw again from the items (the bound controls follow
// through their sensors).
void tell_views_of_refresh(CVQSuperDoc& doc, long taken) {
    if (taken > 0)
        doc.UpdateAllViews(nullptr, database_refresh_hint);
}

bool login_into(Database_session& session, Db_driver& driver, const std::string& database,
                std::unique_ptr<Project_database>& out, const Database_ui& ui) {
    std::string error;
    auto db = Project_database::open(driver, database, error);
    if (!db) {
        show(ui, "Impossibile collegarsi al database.\n" + error, mb_iconhand);
        return false;
    }
    std::string user, password;
    if (!ui.ask_login || !ui.ask_login(user, password))
        return false;
    if (!db->login(user, password, error)) {
        show(ui, error, mb_iconhand);
        return false;
    }
    (void)session;
    out = std::move(db);
    return true;
}

} // namespace

// ---- Database_session

Database_session::Database_session(CVQSuperDoc& doc) : m_doc(doc) {
    register_binding_content();
    install_check_out_guard();
    std::lock_guard lock(bindings_mutex());
    bindings()[&doc].session = this;
}

std::string Database_session::driver_name() const {
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(&m_doc);
    return it == bindings().end() ? std::string() : it->second.driver;
}

Database_session* Database_session::of(const CVQSuperDoc& doc) {
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(&doc);
    return it == bindings().end() ? nullptr : const_cast<Database_session*>(it->second.session);
}

bool Database_session::holds_checked_out(std::uint64_t id) {
    if (!m_bCheckedOutRead && m_db) {
        std::vector<std::uint64_t> held;
        std::string error;
        if (m_db->held_items(held, error)) {
            m_checkedOut.insert(held.begin(), held.end());
            m_bCheckedOutRead = true;
        }
    }
    return m_checkedOut.count(id) != 0;
}

std::string Database_session::current_computer_name() const {
    if (!m_strComputerName.empty())
        return m_strComputerName;
    auto* app = dynamic_cast<CVQApp*>(AfxGetApp());
    return app != nullptr ? std::string(static_cast<const char*>(app->GetCurrentComputerName()))
                          : std::string();
}

std::string Database_session::current_user_name() const {
    if (!m_strUserName.empty())
        return m_strUserName;
    auto* app = dynamic_cast<CVQApp*>(AfxGetApp());
    return app != nullptr ? std::string(static_cast<const char*>(app->GetCurrentUserName())) : std::string();
}

std::string Database_session::database_name() const {
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(&m_doc);
    return it == bindings().end() ? std::string() : it->second.database;
}

Database_session::~Database_session() {
    close();
    std::lock_guard lock(bindings_mutex());
    bindings().erase(&m_doc);
}

void Database_session::bind(std::string driver, std::string database, Db_driver* d,
                            std::unique_ptr<Project_database> db) {
    m_driver = d;
    set_connection(std::move(db));
    std::lock_guard lock(bindings_mutex());
    Binding& b = bindings()[&m_doc];
    b.driver = std::move(driver);
    b.database = std::move(database);
}

void Database_session::set_connection(std::unique_ptr<Project_database> db) {
    m_db = std::move(db);
    if (m_db)
        m_db->set_items_cache_size(m_doc.GetItemsRepository().database_items_cache_size());
}

void Database_session::close() {
    m_db.reset();
    // Another connection may be another user's: what this one held is read again.
    m_checkedOut.clear();
    m_bCheckedOutRead = false;
}

void Database_session::unbind() {
    close();
    m_driver = nullptr;
    std::lock_guard lock(bindings_mutex());
    Binding& b = bindings()[&m_doc];
    b.driver.clear();
    b.database.clear();
}

void forget_database_binding(const CVQSuperDoc& doc) {
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(&doc);
    if (it == bindings().end())
        return;
    if (it->second.session) {
        it->second.driver.clear();
        it->second.database.clear();
    } else {
        bindings().erase(it);
    }
}

void register_database_binding_content() {
    register_binding_content();
}

bool restore_database_binding_state(const CVQSuperDoc& doc) {
    register_binding_content();
    std::uint32_t mode = 0;
    {
        std::lock_guard lock(bindings_mutex());
        auto it = bindings().find(&doc);
        if (it == bindings().end() || it->second.driver.empty())
            return false;
        mode = it->second.mode;
    }
    archive().m_nDatabaseMode = mode;
    set_type_bits(type_database | type_capability_a | type_capability_b | type_offline, 0);
    return true;
}

bool binding_in_project_file(const CVQSuperDoc& doc, std::string& driver, std::string& database) {
    register_binding_content();
    std::lock_guard lock(bindings_mutex());
    auto it = bindings().find(&doc);
    if (it == bindings().end() || it->second.driver.empty())
        return false;
    driver = it->second.driver;
    database = it->second.database;
    return true;
}

// ---- Driver

Db_driver* LoadDatabaseDriver(std::string& name, const Database_ui& ui) {
    if (name.empty() && ui.choose_driver)
        name = ui.choose_driver();
    if (name.empty())
        return nullptr;
    std::string error;
    Db_driver* driver = kernel::database::load_database_driver(name, error);
    if (!driver) {
        if (ui.captioned_box)
            ui.captioned_box(printable_text(error), "Error", mb_iconinformation);
        else
            show(ui, error, mb_iconinformation);
    }
    return driver;
}

// ---- Creating

bool can_create_database() {
    return (archive().m_nDatabaseMode & (qarta_archive::db_data | qarta_archive::db_developer)) == 0;
}

bool CreateDataDatabase(Database_session& session, const Database_ui& ui) {
    if (archive().IsDocTypeSet(type_data_with_tables))
        set_type_bits(type_data_database, 0);
    set_type_bits(0, type_capability_b | type_capability_a | type_offline);
    return CreateDatabase(session, false, ui);
}

bool OnCreateDeveloperDatabase(Database_session& session, const Database_ui& ui) {
    set_type_bits(0, type_data_database);
    return CreateDatabase(session, true, ui);
}

void apply_application_interface_login(const std::string& user, const std::string& password) {
    using kernel::script::Value;
    Qarta_vm_commander vm;
    kernel::script::Script_machine& machine = vm.machine();
    const Value* slot = machine.global_slot("tcAppInterface", false);
    auto* item = slot != nullptr ? dynamic_cast<kernel::script::Script_item*>(slot->object()) : nullptr;
    if (item == nullptr)
        return;
    constexpr int login_operation = 2, accept_operation = 3;
    // The model's interface type declares at least four operations, and the two called here do
    // something.
    std::vector<const kernel::script::Script_type::Member*> operations;
    for (const auto& m : item->type().members())
        if (m->kind == kernel::script::Script_type::Member::operation)
            operations.push_back(m.get());
    auto callable = [&](int i) {
        const auto* m = operations[static_cast<std::size_t>(i)];
        return m->script != nullptr || static_cast<bool>(m->op);
    };
    if (operations.size() < 4 || !callable(login_operation) || !callable(accept_operation))
        return;
    try {
        const Value credentials[] = {Value::from_text(user), Value::from_text(password)};
        Value answer;
        if (!Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, login_operation,
                                                   kernel::script::Args(credentials, 2), &answer))
            return;
        if (qThread* thread = Qarta_server::get_current_calling_thread();
            thread != nullptr && thread->has_open_transaction())
            thread->commit_transaction(0, 0, 0);
        const Value accepted[] = {answer};
        Qarta_vm_ui::ucall_vm_iitem_operation(machine, *item, accept_operation,
                                              kernel::script::Args(accepted, 1));
        v_system.save_rights_to_db();
    } catch (...) {
        // The model's scripts report their own errors; the database stays bound.
    }
}

bool CreateDatabase(Database_session& session, bool developer, const Database_ui& ui) {
    CVQSuperDoc& doc = session.document();
    if (!doc.CanConnectToDB())
        return false;
    CWaitCursor wait;
    const std::uint32_t type_before = archive().m_nDocumentType;
    const std::uint32_t mode_before = archive().m_nDatabaseMode;
    if (archive().IsDocTypeSet(type_data_database))
        set_type_bits(0, type_data_with_tables);
    auto restore = [&] {
        archive().m_nDocumentType = type_before;
        archive().m_nDatabaseMode = mode_before;
    };

    std::string driver_name;
    Db_driver* driver = ui.load_driver ? ui.load_driver(driver_name) : LoadDatabaseDriver(driver_name, ui);
    if (!driver) {
        restore();
        return false;
    }
    const std::string database = ui.choose_database ? ui.choose_database(driver_name) : std::string();
    if (database.empty()) {
        restore();
        return false;
    }
    std::string user, password;
    if (!ui.ask_login || !ui.ask_login(user, password)) {
        restore();
        return false;
    }
    // Where the project goes is asked before anything is made: a cancel leaves no database behind.
    const std::string path = ui.choose_project_file ? ui.choose_project_file(proposed_project_file(doc)) : "";
    if (path.empty()) {
        restore();
        return false;
    }
    // Only checked here: the file is written whole, beside the old one, once everything else succeeded.
    if (!can_write_file(path)) {
        show(ui, "Could not create or open file!\n" + path, mb_ok);
        restore();
        return false;
    }

    // A developer database, or a data database of a project that keeps its tables, may already exist.
    const bool create_new = !archive().IsDocTypeSet(type_data_with_tables) && !developer;
    std::error_code ec;
    const bool file_before = fs::exists(database, ec);
    std::string error;
    std::unique_ptr<Project_database> db;
    if (!create_new && file_before)
        if (auto existing = Project_database::open(*driver, database, error))
            if (existing->login(user, password, error))
                db = std::move(existing);
    if (!db)
        db = Project_database::create(*driver, database, user, password, error);
    if (!db) {
        // The reason is always told; a project that had a database is told how to get back to it.
        show(ui,
             "New database was not created.\n" + error +
                 (session.is_bound() ? "\nTo reconnect to previous database reopen project." : ""),
             mb_ok);
        restore();
        return false;
    }
    // A failure from here on takes back a database file this call made, so a retry starts afresh.
    auto drop_made = [&] {
        db.reset();
        if (!file_before)
            fs::remove(database, ec);
    };

    doc.SetStatusText(text(ids_creating_database, "Creating database"));
    doc.SetFlag(flag_creating_database);
    set_type_bits(type_database, type_offline);
    doc.SetFlag(flag_database_bound);
    if (developer || archive().IsDocTypeSet(type_data_with_tables))
        set_type_bits(type_capability_a | type_capability_b, type_offline);
    archive().m_nDatabaseMode = developer ? qarta_archive::db_developer : qarta_archive::db_data;
    // The options in force for the database session: the document's own, so a derived document may
    // take them from elsewhere.
    if (auto* project = dynamic_cast<CRureVevDoc*>(&doc); project && project->IsDatabaseSession(session))
        project->LoadDatabaseOptions();
    else
        LoadDatabaseOptions(session, nullptr);

    kernel::storage::Archive_image image;
    if (!project_image(doc, image, error) || !db->save_image(image, error)) {
        show(ui, "Impossibile scrivere il progetto nel database.\n" + error, mb_iconhand);
        drop_made();
        restore();
        return false;
    }

    // The project file now records the binding; until it is written the session stays as it was.
    const std::string old_driver = session.driver_name(), old_database = session.database_name();
    session.bind(driver_name, database, driver, std::move(db));
    // The document's own save: atomic, and it reports its failure itself. The database already holds
    // what it writes.
    session.m_bSaveWritesDatabase = false;
    const bool saved = doc.DoSave(path.c_str(), TRUE) != FALSE;
    session.m_bSaveWritesDatabase = true;
    if (!saved) {
        session.unbind();
        if (!file_before)
            fs::remove(database, ec);
        if (!old_driver.empty())
            session.bind(old_driver, old_database, nullptr, nullptr);
        restore();
        return false;
    }
    doc.SetFlag(flag_saved_into_database);
    apply_application_interface_login(user, password);
    return true;
}

bool SaveToDatabase(Database_session& session, std::string& error) {
    if (!session.database()) {
        error = "the project is not connected to its database";
        return false;
    }
    kernel::storage::Archive_image image;
    return project_image(session.document(), image, error) && session.database()->save_image(image, error);
}

namespace {

bool online_with_database(const Database_session& session) {
    return session.database() != nullptr && !archive().IsDocTypeSet(type_offline);
}

// What the user typed and the kernel holds in its open transaction belongs to the project written.
void commit_calling_thread() {
    if (qThread* thread = Qarta_server::get_current_calling_thread();
        thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
}

bool write_database(Database_session& session, const Database_ui& ui) {
    std::string error;
    if (SaveToDatabase(session, error))
        return true;
    show(ui, "Impossibile scrivere il progetto nel database.\n" + error, mb_iconhand);
    return false;
}

// The views shown again over the `taken` items read from the database, or the user told why none could be
// read (`taken` below 0).
bool shown_refreshed(Database_session& session, const Database_ui& ui, long taken, const std::string& error) {
    if (taken < 0) {
        show(ui, "Impossibile leggere dal database l'ultima versione del progetto.\n" + error, mb_iconhand);
        return false;
    }
    tell_views_of_refresh(session.document(), taken);
    return true;
}

} // namespace

bool CommitSyncItems(Database_session& session, const Database_ui& ui) {
    if (!online_with_database(session))
        return false;
    commit_calling_thread();
    return write_database(session, ui);
}

bool RollbackSyncItems(Database_session& session, const Database_ui& ui) {
    Project_database* db = session.database();
    if (!db)
        return false;
    commit_calling_thread();
    kernel::storage::Archive_image image;
    std::string error;
    long taken = db->load_image(image, error) ? archive().refresh_items(image, {}) : -1;
    if (taken < 0 && error.empty())
        error = archive().last_error();
    return shown_refreshed(session, ui, taken, error);
}

bool GetLatestVersion(Database_session& session, const Database_ui& ui) {
    Project_database* db = session.database();
    if (!db)
        return false;
    std::string error;
    const long taken = TakeLatestCommits(*db, error);
    return shown_refreshed(session, ui, taken, error);
}

bool DatabaseAfterFileSave(Database_session& session, const Database_ui& ui) {
    if (!session.m_bSaveWritesDatabase || !session.m_bWriteBinding || !online_with_database(session) ||
        (archive().m_nDatabaseMode & qarta_archive::db_developer))
        return true;
    if (!write_database(session, ui))
        return false;
    session.document().SetStatusText("Progetto salvato anche nel database");
    return true;
}

bool ReconnectDatabase(Database_session& session, const Database_ui& ui) {
    if (!session.is_bound())
        return false;
    std::string name = session.driver_name();
    Db_driver* driver = session.driver() ? session.driver() : LoadDatabaseDriver(name, ui);
    if (!driver)
        return false;
    std::unique_ptr<Project_database> db;
    if (!login_into(session, *driver, session.database_name(), db, ui))
        return false;
    std::string error;
    const long taken = TakeLatestCommits(*db, error);
    if (taken < 0) {
        show(ui, "Impossibile leggere dal database l'ultima versione del progetto.\n" + error, mb_iconhand);
        return false;
    }
    tell_views_of_refresh(session.document(), taken);
    session.bind(session.driver_name(), session.database_name(), driver, std::move(db));
    return true;
}

long TakeLatestCommits(Project_database& db, std::string& error) {
    kernel::storage::Archive_image image;
    std::vector<std::uint64_t> mine;
    // What this user holds checked out may be newer here than in the database: it stays as it is.
    if (!db.load_image(image, error) || !db.held_items(mine, error))
        return -1;
    const long taken = archive().refresh_items(image, mine);
    if (taken < 0)
        error = archive().last_error();
    return taken;
}

// ---- Disconnecting

bool can_disconnect_database() {
    return !can_create_database();
}

long new_items_not_checked_in(Project_database& db, std::string& error) {
    std::vector<std::uint64_t> stored;
    if (!db.stored_item_ids(stored, error))
        return -1;
    const std::unordered_set<std::uint64_t> in_db(stored.begin(), stored.end());
    long n = 0;
    for (qType* type : qEngine_resources::instance().get_types()) {
        qCollection* all = type->GetQAllItemCollection();
        for (int i = 0; i < all->GetElementsNo(); ++i) {
            qItem* item = all->GetAt(i);
            n += item->origin() == 0 && !in_db.count(item->GetId());
        }
    }
    return n;
}

bool DisconnectFromDatabase(Database_session& session, const Database_ui& ui) {
    if (can_create_database() || !session.is_bound())
        return false;
    CVQSuperDoc& doc = session.document();
    if (Project_database* db = session.database()) {
        std::string error;
        if (archive().m_nDatabaseMode & qarta_archive::db_developer) {
            // Items made here and never checked in would leave the shared model without a trace.
            informer->StartProgress("Preparing to disconnect...", "Verifying items state...", 0,
                                    static_cast<int>(qEngine_resources::instance().get_types().size()), 0,
                                    0xFFDCAE, default_progress_place, default_progress_place);
            const long fresh = new_items_not_checked_in(*db, error);
            informer->StopProgress();
            if (fresh < 0) {
                show(ui, "Impossibile leggere il database.\n" + error, mb_iconhand);
                return false;
            }
            if (fresh > 0) {
                show(ui,
                     "There are " + std::to_string(fresh) +
                         " new items in memory which have not beed checked in.\n"
                         "Can not continue. Please check in all items first.",
                     mb_iconexclamation);
                return false;
            }
        } else {
            const long taken = TakeLatestCommits(*db, error);
            if (taken < 0) {
                // The plain project keeps everything the database holds, or the database stays.
                show(ui, "Impossibile leggere dal database l'ultima versione del progetto.\n" + error,
                     mb_iconhand);
                return false;
            }
            tell_views_of_refresh(doc, taken);
        }
    }
    const std::string current = doc.GetPathName().str();
    const auto dot = current.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : current.substr(dot + 1);
    // The file is offered as the kind the project was: a project, an archive or a template.
    std::string filter;
    if (ext == "qvp")
        filter = text(ids_filter_project_plain, "Files Progetto (*.qvp)|*.qvp|Files Modello(*.qvt)|*.qvt||");
    else if (ext == "qvr")
        filter = text(ids_filter_archive, "Files Archivio (*.qvr) |*.qvr||");
    else if (ext == "qvt")
        filter = text(ids_filter_any, "*");
    else
        ext.clear();
    const std::string proposal = ext.empty() ? std::string() : "*." + ext;
    const std::string path = ui.choose_plain_file     ? ui.choose_plain_file(proposal, ext, filter)
                             : ui.choose_project_file ? ui.choose_project_file(proposal)
                                                      : std::string();
    if (path.empty())
        return false;
    if (same_file(path, current)) {
        show(ui, "Can not overwrite file connected to database.\nPlease try again.", mb_iconexclamation);
        return false;
    }
    std::error_code ec;
    if (fs::exists(path, ec) && access(path.c_str(), W_OK) != 0) {
        show(ui, "File is read only. Cannot continue", mb_iconexclamation);
        return false;
    }
    // The plain project is written first; the database is let go only once that copy exists.
    session.m_bWriteBinding = false;
    const bool saved = doc.DoSave(path.c_str(), TRUE) != FALSE;
    session.m_bWriteBinding = true;
    if (!saved)
        return false;
    session.unbind();
    set_type_bits(0, type_capability_b | type_offline | type_database | type_capability_a);
    archive().m_nDatabaseMode = mode_disconnected;
    return true;
}

// ---- Online and offline

bool online_switch_enabled() {
    return archive().IsDocTypeSet(type_database | type_capability_a | type_capability_b);
}

bool online_switch_checked() {
    return online_switch_enabled() && archive().IsDocTypeSet(type_offline);
}

void OnToggleOnline(Database_session& session, const Database_ui& ui) {
    if (!archive().IsDocTypeSet(type_database | type_capability_b))
        return;
    CVQSuperDoc& doc = session.document();
    if (doc.IsFlagSet(flag_build_needed)) {
        show(ui, "Switching online/offline without Build is impossible", mb_ok);
        return;
    }
    // The switch reads and writes the database's items as the kernel saves them, whatever runs.
    const detail::Saving_run_mode saving(doc.GetCallingThread());
    if (archive().IsDocTypeSet(type_offline)) {
        doc.SetFlag(flag_reconnecting, false);
        // Offline until the database takes the user back.
        if (!ReconnectDatabase(session, ui))
            return;
        set_type_bits(0, type_offline);
    } else {
        // Work done online is committed as it is made; what is pending goes in before the session closes.
        std::string error;
        if (session.database() && !SaveToDatabase(session, error)) {
            show(ui, "Impossibile scrivere il progetto nel database.\n" + error, mb_iconhand);
            return;
        }
        set_type_bits(type_offline, 0);
        session.close();
    }
    doc.SetFlag(flag_db_state_changed);
}

// ---- Logging in again

bool can_relogin(bool windows_mode) {
    return !windows_mode;
}

bool OnRelogin(Database_session& session, const Database_ui& ui, bool windows_mode) {
    if (windows_mode || !session.is_bound() || !session.driver())
        return false;
    // The user in session now stays until the new one is in.
    std::unique_ptr<Project_database> db;
    if (!login_into(session, *session.driver(), session.database_name(), db, ui))
        return false;
    session.set_connection(std::move(db));
    if (auto* doc = dynamic_cast<CRureVevDoc*>(&session.document())) {
        // The interface and the desktops as the new user's rights show them.
        doc->RefreshUserInterface(1, 1, 1);
        if (Document_host* host = Document_host::get())
            host->rebuild_desktops();
        if (CWnd* main = AfxGetMainWnd())
            if (auto* frame = dynamic_cast<CFrameWnd*>(main))
                frame->RecalcLayout();
    }
    return true;
}

// ---- Timers

void Database_session::on_timer(std::uint64_t now_ms) {
    const Database_options& o = m_options;
    auto due = [now_ms](std::uint64_t& last, std::uint32_t interval) {
        // Unsigned difference: right across a wrap of the tick count.
        if (interval == 0 || now_ms - last < interval)
            return false;
        last = now_ms;
        return true;
    };
    if (!m_db)
        return;
    std::string error;
    if (due(m_last_ping, o.ping_interval_ms) && !m_db->alive()) {
        m_last_error = "the connection to the database was lost";
        return;
    }
    if (due(m_last_lock_sweep, o.erase_old_locks_interval_ms))
        m_db->erase_old_locks(m_doc.GetDBOption(CVQSuperDoc::db_option_old_locks_timeout), error);
    if (due(m_last_refresh, static_cast<std::uint32_t>(m_doc.GetItemRefreshRate()))) {
        const long taken = TakeLatestCommits(*m_db, error);
        if (taken < 0)
            m_last_error = error;
        tell_views_of_refresh(m_doc, taken);
    }
}

void Database_session::start_timers(std::uint64_t now_ms) {
    m_last_ping = m_last_lock_sweep = m_last_refresh = now_ms;
}

// ---- Options

void apply_option_bounds(Database_options& o) {
    if (o.read_buffer < 250)
        o.read_buffer = 500;
    if (o.cache_size <= 10000)
        o.cache_size = 10000;
}

bool LoadDatabaseOptions(Database_session& session, HKEY__* registry) {
    Database_options o;
    o.read_buffer = session.options().read_buffer;
    if (registry) {
        auto read = [&](const char* name, std::uint32_t& value) {
            DWORD v = 0, size = sizeof(v), type = 0;
            if (RegQueryValueExA(registry, name, nullptr, &type, reinterpret_cast<BYTE*>(&v), &size) ==
                    ERROR_SUCCESS &&
                size == sizeof(v))
                value = v;
        };
        read("DB buffer size", o.read_buffer);
        read("DB cache size", o.cache_size);
    }
    if (IsIniFileParsed())
        if (CAbstractIniSettings* ini = GetIniSettings()) {
            auto get = [&](const char* key, std::uint32_t& value) {
                int v = static_cast<int>(value);
                if (ini->GetInt(vq_string(""), vq_string(key), v))
                    value = static_cast<std::uint32_t>(v);
            };
            get("ReadBuffer", o.read_buffer);
            get("CacheSize", o.cache_size);
            get("DBPingInterval", o.ping_interval_ms);
            get("DBEraseOldLocksInterval", o.erase_old_locks_interval_ms);
            get("DBEraseOldLocksTimeout", o.erase_old_locks_timeout_ms);
        }
    apply_option_bounds(o);
    session.options() = o;
    CVQSuperDoc& doc = session.document();
    doc.GetItemsRepository().set_database_items_cache_size(o.cache_size, 0);
    if (Project_database* db = session.database())
        db->set_items_cache_size(o.cache_size);
    // Locks older than the timeout belong to clients that are gone; the lock sweep releases them.
    doc.SetDBOption(CVQSuperDoc::db_option_old_locks_timeout,
                    static_cast<long>(o.erase_old_locks_timeout_ms / 1000), nullptr);
    // The main frame's database timers stop; the options in force start them again as they are due.
    if (Document_host* host = Document_host::get())
        host->kill_database_timers(60000, 5000, 10000);
    // Refreshing more often than every five seconds would keep the database busy for nothing.
    if (static_cast<std::int32_t>(doc.GetItemRefreshRate()) <= 5000)
        doc.SetItemRefreshRate(20000);
    return true;
}

bool SaveDatabaseOptions(const Database_session& session, HKEY__* registry) {
    if (!registry)
        return false;
    Database_options o = const_cast<Database_session&>(session).options();
    const DWORD buffer = o.read_buffer, cache = o.cache_size;
    RegSetValueExA(registry, "DB buffer size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&buffer),
                   sizeof(buffer));
    RegSetValueExA(registry, "DB cache size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&cache),
                   sizeof(cache));
    return true;
}

bool database_settings_enabled() {
    return archive().IsDocTypeSet(type_database);
}

// ---- Release

bool ReleaseProject(bool ask, const Database_ui& ui) {
    constexpr unsigned mb_yesno = 0x4;
    constexpr int idno = 7;
    return !ask || show(ui, "Do you want release this project?", mb_yesno | mb_iconexclamation) != idno;
}

// ---- Passwords

namespace {

// The password change's answers, by string resource.
enum : unsigned {
    ids_password_not_allowed = 62796,
    ids_incorrect_password = 62800,
    ids_password_changed = 62801,
    ids_password_not_changed = 62802,
    ids_password_minimum = 62858,
    ids_password_characters = 62859,
    ids_password_retyped = 62860,
    ids_password_white = 62861,
    ids_password_digit = 62862,
    ids_password_letters = 62863,
};

std::string text_of(unsigned id, const char* shipped) {
    return std::string(static_cast<const char*>(detail::load_text(id, shipped)));
}

} // namespace

bool check_new_password(const std::string& password, const std::string& repeated, const Database_ui& ui) {
    auto refuse = [&](const std::string& text) {
        show(ui, text, mb_iconhand);
        return false;
    };
    if (password != repeated)
        return refuse(text_of(ids_password_retyped, "Password re-typed incorrectly"));
    constexpr std::size_t minimum = 8;
    if (password.size() < minimum)
        return refuse(text_of(ids_password_minimum, "Password should have minimum ") +
                      std::to_string(minimum) + text_of(ids_password_characters, " characters"));
    bool upper = false, lower = false, other = false;
    for (unsigned char c : password) {
        if ((c >= 9 && c <= 13) || c == ' ')
            return refuse(text_of(ids_password_white, "White characters are not allowed"));
        if (c >= 'A' && c <= 'Z')
            upper = true;
        else if (c >= 'a' && c <= 'z')
            lower = true;
        else
            other = true;
    }
    if (!other)
        return refuse(text_of(ids_password_digit, "At least one digit or special character is required"));
    if (!upper || !lower)
        return refuse(text_of(ids_password_letters, "At least one upper and one lower letter is required"));
    return true;
}

bool ChangePassword(Database_session& session, const std::string& old_password,
                    const std::string& new_password, const std::string& repeated, const Database_ui& ui) {
    if (!check_new_password(new_password, repeated, ui))
        return false;
    Project_database* db = session.database();
    if (!db) {
        // Not logged in: nothing could be changed, and the user is told so.
        show(ui, text_of(ids_password_not_changed, "Password was not changed"), mb_iconhand);
        return false;
    }
    std::string error;
    switch (db->change_password(db->user(), old_password, new_password, error)) {
    case 0:
        show(ui, text_of(ids_password_changed, "Password was changed"), mb_ok);
        return true;
    case 1:
        show(ui, text_of(ids_password_not_changed, "Password was not changed"), mb_iconhand);
        return false;
    case 2:
        show(ui, text_of(ids_incorrect_password, "Incorect password"), mb_iconhand);
        return false;
    case 3:
        show(ui, text_of(ids_password_not_allowed, "Cambiamento password non consentito."), mb_iconhand);
        return false;
    default:
        // Any other answer of the database is no outcome the user could act on.
        return false;
    }
}

} // namespace vqdoc
