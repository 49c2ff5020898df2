// The project document's database commands: choosing and loading a driver, creating a data or developer
// database and binding the project to it, saving into it, disconnecting, online and offline work, the
// database options and the password change.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

class CVQSuperDoc;
struct HKEY__;
namespace kernel::database {
class Db_driver;
class Project_database;
} // namespace kernel::database

namespace vqdoc {

// The database commands of the document's menu.
enum : unsigned {
    ID_DB_CREATE_DATA_DATABASE = 33157,
    ID_DB_CREATE_DEVELOPER_DATABASE = 33158,
    ID_DB_ONLINE = 33115,
    ID_DB_RELOGIN = 33179,
    ID_DB_SETTINGS = 33128,
    ID_DB_RELEASE_PROJECT = 33130,
};

// The hint the views get when other users' commits were taken into the project's items.
constexpr long database_refresh_hint = 0x4442;

// The dialogs the commands show; tests answer them.
struct Database_ui {
    using Message_box = std::function<int(const std::string& text, unsigned type)>;
    Message_box message_box;
    // A message box with a caption of its own and no owner window (the driver's load error); without
    // it the message box above is asked.
    std::function<int(const std::string& text, const std::string& caption, unsigned type)> captioned_box;
    // Chooses and loads the driver of the name for the creation of a database (the name used is
    // written back); the project document answers it. Without it the driver is chosen and loaded here.
    std::function<kernel::database::Db_driver*(std::string& name)> load_driver;
    // The driver-selection dialog: a driver name, empty when cancelled.
    std::function<std::string()> choose_driver;
    // The database for the driver: a file for the embedded driver, connection keywords for a server.
    // Empty when cancelled.
    std::function<std::string(const std::string& driver)> choose_database;
    // The login dialog: false when cancelled.
    std::function<bool(std::string& user, std::string& password)> ask_login;
    // The save prompt for the project file, offered `proposal`; empty when cancelled.
    std::function<std::string(const std::string& proposal)> choose_project_file;
    // The save prompt for the plain project a disconnection writes: offered `proposal`, with the
    // default extension and the filter (pairs separated by '|'); empty when cancelled. Without it the
    // project file prompt is asked.
    std::function<std::string(const std::string& proposal, const std::string& extension,
                              const std::string& filter)>
        choose_plain_file;
};

// The database tuning values, as established by LoadDatabaseOptions.
struct Database_options {
    std::uint32_t cache_size = 25000;
    std::uint32_t ping_interval_ms = 300000;
    std::uint32_t read_buffer = 0;
    std::uint32_t erase_old_locks_timeout_ms = 900000;
    std::uint32_t erase_old_locks_interval_ms = 2400000;
};

// The lower bounds the options always keep: a small cache or buffer takes its default.
void apply_option_bounds(Database_options& options);

// A project's binding to its database. One per document; the project file records the driver and
// database names (never a password) so the binding survives a reopen.
class Database_session {
public:
    explicit Database_session(CVQSuperDoc& doc);
    ~Database_session();
    Database_session(const Database_session&) = delete;
    Database_session& operator=(const Database_session&) = delete;

    CVQSuperDoc& document() const noexcept { return m_doc; }
    // Bound: the project belongs to a database (online or offline). The names follow the project file
    // the document last read or wrote.
    bool is_bound() const { return !driver_name().empty(); }
    // Connected: a logged-in session is open now.
    bool is_connected() const noexcept { return m_db != nullptr; }
    std::string driver_name() const;
    std::string database_name() const;
    kernel::database::Project_database* database() const noexcept { return m_db.get(); }
    Database_options& options() noexcept { return m_options; }
    // The computer and the user the project's work in the database is done in the name of: the
    // system's own unless the database options named others.
    std::string current_computer_name() const;
    std::string current_user_name() const;
    void SetCurrentComputerName(std::string name) { m_strComputerName = std::move(name); }
    void SetCurrentUserName(std::string name) { m_strUserName = std::move(name); }
    // The session the document is bound through; null when it has none.
    static Database_session* of(const CVQSuperDoc& doc);
    // The items this user holds checked out, as id_hi << 32 | id_lo: read from the database on first
    // need, then kept up as items are checked out.
    bool holds_checked_out(std::uint64_t id);
    void add_checked_out(std::uint64_t id) { m_checkedOut.insert(id); }
    std::uint32_t read_buffer() const noexcept { return m_options.read_buffer; }

    // Internal, for the commands below.
    void bind(std::string driver, std::string database, kernel::database::Db_driver* d,
              std::unique_ptr<kernel::database::Project_database> db);
    void close();
    void unbind();
    kernel::database::Db_driver* driver() const noexcept { return m_driver; }
    void set_connection(std::unique_ptr<kernel::database::Project_database> db);
    // While set, the project file is written without the binding (a disconnecting save).
    bool m_bWriteBinding = true;
    // While set, a save of the project file writes the data database as well (cleared while a command
    // that has just written the database saves the file).
    bool m_bSaveWritesDatabase = true;

    // The database's periodic work, driven by the program's timer with the tick count: the ping, the
    // sweep of old locks and the refresh of the items, each at its interval from the options.
    void start_timers(std::uint64_t now_ms);
    void on_timer(std::uint64_t now_ms);
    // What the last timed work found wrong (empty when nothing).
    const std::string& last_timer_error() const noexcept { return m_last_error; }

private:
    CVQSuperDoc& m_doc;
    kernel::database::Db_driver* m_driver = nullptr;
    std::unique_ptr<kernel::database::Project_database> m_db;
    Database_options m_options;
    std::string m_strComputerName, m_strUserName;
    std::unordered_set<std::uint64_t> m_checkedOut;
    bool m_bCheckedOutRead = false;
    std::uint64_t m_last_ping = 0, m_last_lock_sweep = 0, m_last_refresh = 0;
    std::string m_last_error;
};

// Registers the reader and writer of the binding record with the archive. Needed before the first
// project is read, or the record of a database project is taken for a foreign one.
void register_database_binding_content();

// The binding a project file brought, read when the project was opened: empty names when none.
bool binding_in_project_file(const CVQSuperDoc& doc, std::string& driver, std::string& database);

// A project file read with a binding is a database project working offline until it goes online again
// (its database mode is the one it was saved with). False, and nothing changed, for a plain project.
bool restore_database_binding_state(const CVQSuperDoc& doc);

// Drops the binding a closed project brought, so nothing of it reaches the next project of the document.
void forget_database_binding(const CVQSuperDoc& doc);

// Loads the driver `name`, asking for one when it is empty (the chosen name is written back). Only plain
// names are taken, and only from the program's folder; a failure is shown under the caption "Error".
kernel::database::Db_driver* LoadDatabaseDriver(std::string& name, const Database_ui& ui);

// Creates a data or developer database for the open project, saves the project into it and binds the
// project file to it. The project file is asked for first, so a cancel leaves no database behind; a
// developer database (or a data database of a project that keeps its tables) opens an existing database
// when there is one. Nothing of an existing project file is touched before the new one is complete; any
// failure is reported, removes a database file this call made, and leaves the project as it was bound
// before. Nothing is tried when the document cannot connect to a database. The document's database
// options are loaded for the new session (a document of this program: its own LoadDatabaseOptions).
// After the save,
// the database user is handed to the model's "tcAppInterface" item. True when bound to the new database.
bool CreateDatabase(Database_session& session, bool developer, const Database_ui& ui);
// The two commands (33157 "Create New Data Database", 33158 "Create New Developer Database").
bool CreateDataDatabase(Database_session& session, const Database_ui& ui);
bool OnCreateDeveloperDatabase(Database_session& session, const Database_ui& ui);
// Hands the database user to the model: operation 2 of the "tcAppInterface" item's type gets the user
// name and password as arguments (never as script text), operation 3 its answer. Nothing happens when
// the model has no such item.
void apply_application_interface_login(const std::string& user, const std::string& password);
// Enabled while no database is bound.
bool can_create_database();

// Writes the project (contents, types, items) into the bound database in one transaction.
bool SaveToDatabase(Database_session& session, std::string& error);

// "Conferma modifiche" (command 33118): the open transaction of the calling thread is committed and the
// project's changes go into the database, online only. A refusal (another user holds a changed item,
// the database is gone) is shown and nothing is written. True when the database holds the changes.
bool CommitSyncItems(Database_session& session, const Database_ui& ui);
// The database's values of its stored items replace this user's changes to them (command 33129); items
// made here and not yet in the database stay. True when taken.
bool RollbackSyncItems(Database_session& session, const Database_ui& ui);
// "Get Latest Version" (command 33127): other users' commits taken into the items now, as the refresh
// timer takes them; the items this user holds checked out stay. True when taken.
bool GetLatestVersion(Database_session& session, const Database_ui& ui);
// After the project file was saved: an online data database, which has no commit command, takes the
// saved project too. A developer database takes its changes by commit only. A failure is shown; true
// when the database needed nothing or took the project.
bool DatabaseAfterFileSave(Database_session& session, const Database_ui& ui);
// Brings the project's items up to what the database holds now (other users' commits); the items this
// user holds checked out stay as they are. Answers how many items were taken, -1 with `error`.
long TakeLatestCommits(kernel::database::Project_database& db, std::string& error);
// Opens the bound database again, logs in and takes the latest commits (after a reopen of the project,
// or going online); a failure leaves the project offline.
bool ReconnectDatabase(Database_session& session, const Database_ui& ui);

// Turns the project back into a plain project file: saves it under a new name first and closes the
// database only when that save succeeded (command 33150). A data database's latest commits are taken
// first; a developer database is kept while items made here are not checked in.
bool DisconnectFromDatabase(Database_session& session, const Database_ui& ui);
bool can_disconnect_database();

// Online/offline switch (command 33115) and its update state.
void OnToggleOnline(Database_session& session, const Database_ui& ui);
bool online_switch_enabled();
bool online_switch_checked();

// Logging in again as another user (command 33179): disabled, and doing nothing, in Windows mode. The
// user in session stays when the new login is refused; after a login the interface is rebuilt for the
// new user's rights.
bool OnRelogin(Database_session& session, const Database_ui& ui, bool windows_mode);
bool can_relogin(bool windows_mode);

// The database options from the registry values under `registry` (may be null) and the configuration
// keys, which win; then handed to the kernel document: the cache size to its items repository (and the
// open database), option 13 the old-lock timeout in seconds, and an item refresh rate of five seconds or
// less raised to twenty. The main frame's database timers stop. Always true.
bool LoadDatabaseOptions(Database_session& session, HKEY__* registry);
// Writes "DB buffer size" and the cache size in use; false without a registry key.
bool SaveDatabaseOptions(const Database_session& session, HKEY__* registry);

// "Database settings" is offered while the project belongs to a database.
bool database_settings_enabled();

// "Release project" (command 33130, and the "r" switch without asking): with `ask`, the user confirms
// first. Answers whether the project was released.
bool ReleaseProject(bool ask, const Database_ui& ui);

// The new-password rules, in order; shows the first one broken and answers false.
bool check_new_password(const std::string& password, const std::string& repeated, const Database_ui& ui);
// Changes the logged-in user's password; shows the outcome. True when changed.
bool ChangePassword(Database_session& session, const std::string& old_password,
                    const std::string& new_password, const std::string& repeated, const Database_ui& ui);

} // namespace vqdoc
