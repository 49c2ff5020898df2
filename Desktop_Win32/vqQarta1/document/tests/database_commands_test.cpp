// The document's database commands on a real planning project and the embedded driver: creating and
// binding, reopening, disconnecting, online and offline work, options and password rules.
#include "document_test_support.h"

#include "document/check_out.h"
#include "document/database_commands.h"
#include "shell/app_pump.h"

#include "vqkernel/archive_storage.h"
#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/project_database.h"
#include "vqkernel/fit_binding.h"
#include "vqkernel/script_interpreter.h"
#include "vqkernel/script_machine.h"
#include "vqkernel/script_object.h"
#include "vqkernel/sensors.h"

#include "mfc/afx_cmdtarget.h"
#include "mfc/afx_frame.h"

#include <sys/stat.h>

#include <algorithm>

namespace fs = std::filesystem;
using kernel::database::Project_database;

namespace {

class Database_commands : public Document_fixture {
protected:
    void SetUp() override {
        Document_fixture::SetUp();
        m_archive.m_nDocumentType = 0;
        m_archive.m_nDatabaseMode = 0;
        database = path("site.vqdb");
        project_file = path("projects/site.qvp");
        ui.message_box = [this](const std::string& text, unsigned) {
            boxes.push_back(text);
            return 1;
        };
        ui.choose_driver = [this] { return driver; };
        ui.choose_database = [this](const std::string&) { return database; };
        ui.ask_login = [this](std::string& u, std::string& p) {
            u = user;
            p = password;
            return true;
        };
        ui.choose_project_file = [this](const std::string& proposal) {
            proposals.push_back(proposal);
            return project_file;
        };
    }
    void TearDown() override {
        m_archive.m_nDocumentType = 0;
        m_archive.m_nDatabaseMode = 0;
        Document_fixture::TearDown();
    }

    // A planning project bound to a new database of the embedded driver.
    CRureVevDoc* bound_project(std::unique_ptr<vqdoc::Database_session>& session, bool developer) {
        CRureVevDoc* doc = new_planning_project({"Dig", "Pour", "Cure"});
        session = std::make_unique<vqdoc::Database_session>(*doc);
        EXPECT_TRUE(developer ? vqdoc::OnCreateDeveloperDatabase(*session, ui)
                              : vqdoc::CreateDataDatabase(*session, ui));
        return doc;
    }

    std::int64_t stored_items() {
        std::string error;
        auto* drv = kernel::database::load_database_driver("sqlite", error);
        auto db = Project_database::open(*drv, database, error);
        return db ? db->item_count(error) : -1;
    }

    // What the database holds, through a connection of its own, taken into the project's items: the
    // number of items taken, -1 when it could not be read.
    long taken_from_database() {
        std::string error;
        auto* drv = kernel::database::load_database_driver("sqlite", error);
        auto db = drv ? Project_database::open(*drv, database, error) : nullptr;
        kernel::storage::Archive_image image;
        if (!db || !db->load_image(image, error)) {
            ADD_FAILURE() << error;
            return -1;
        }
        return m_archive.refresh_items(image, {});
    }

    vqdoc::Database_ui ui;
    std::vector<std::string> boxes, proposals;
    std::string driver = "sqlite";
    std::string database;
    std::string user = "anna", password = "Secret#1";
    std::string project_file;
};

TEST_F(Database_commands, CreatedDatabaseHoldsTheProjectAndTheFileRemembersIt) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(session->is_connected()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(m_archive.m_nDatabaseMode, std::uint32_t(qarta_archive::db_data));
    EXPECT_TRUE(m_archive.IsDocTypeSet(0x10));
    EXPECT_EQ(std::string(doc->GetPathName()), project_file);
    EXPECT_FALSE(vqdoc::can_create_database());
    EXPECT_GE(stored_items(), 4) << "the project item and its three activities";

    // A change saved goes into the database.
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"elemenName = \"\"Strip\"\"\")"));
    const auto before = stored_items();
    std::string error;
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;
    EXPECT_EQ(stored_items(), before + 1);

    // Reopened, the project file names its database and the user logs in again.
    session.reset();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
    vqdoc::Database_session again(*doc);
    EXPECT_EQ(again.driver_name(), "sqlite");
    EXPECT_EQ(again.database_name(), database);
    EXPECT_FALSE(again.is_connected());
    ASSERT_TRUE(vqdoc::ReconnectDatabase(again, ui)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(again.database()->user(), "anna");
    // The file holds names only: no password.
    EXPECT_EQ(read(project_file).find(password), std::string::npos);
}

TEST_F(Database_commands, FailedCreationLeavesTheProjectFileAndTheWordsAsTheyWere) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message; // start of the message shown, empty for none
        bool database_left = false; // the database existed before the command
    } cases[] = {
        {"driver name that is a path", [this] { driver = "../bin/sqlite"; }, "load_database_driver"},
        {"database already holds a project",
         [this] {
             std::string e;
             Project_database::create(*kernel::database::load_database_driver("sqlite", e), database, "x",
                                      "Other#123", e);
         },
         "New database was not created.", true},
        {"project file in a folder that does not exist", [this] { project_file = path("missing/site.qvp"); },
         "Could not create or open file!"},
        {"login cancelled", [this] { ui.ask_login = [](std::string&, std::string&) { return false; }; }, ""},
        {"file prompt cancelled", [this] { project_file.clear(); }, ""},
    };
    CRureVevDoc* doc = new_planning_project({"Dig"});
    const std::string existing = path("projects/existing.qvp");
    ASSERT_TRUE(doc->DoSave(existing.c_str()));
    const std::string bytes = read(existing);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto saved_ui = ui;
        driver = "sqlite";
        database = path(std::string("db-") + std::to_string(&c - cases) + ".vqdb");
        project_file = existing;
        boxes.clear();
        c.arrange();
        m_archive.m_nDocumentType = 0x4;
        vqdoc::Database_session session(*doc);
        EXPECT_FALSE(vqdoc::CreateDataDatabase(session, ui));
        EXPECT_FALSE(session.is_bound());
        EXPECT_EQ(m_archive.m_nDatabaseMode, 0u);
        EXPECT_EQ(m_archive.m_nDocumentType, 0x4u);
        EXPECT_EQ(read(existing), bytes) << "the existing project file is never truncated";
        EXPECT_EQ(fs::exists(database), c.database_left) << "a failed creation leaves no new database";
        if (*c.message) {
            ASSERT_FALSE(boxes.empty());
            EXPECT_EQ(boxes.back().rfind(c.message, 0), 0u) << boxes.back();
        } else {
            EXPECT_TRUE(boxes.empty());
        }
        ui = saved_ui;
    }
}

// Cancelling the file prompt makes no database, so the next try creates one in the same place; the
// model's application interface then receives the new user as arguments of its login operation.
TEST_F(Database_commands, ACancelledCreationLeavesNothingAndTheRetryHandsTheUserToTheModel) {
    using namespace kernel::script;
    std::vector<std::string> logins;
    Value accepted;
    Qarta_vm_commander vm;
    {
        Name_space_builder b(vm.machine().ns());
        Script_type* type = b.define_internal_type("AppInterfaceForTest");
        for (int i = 0; i < 4; ++i) {
            b.ioperation("Op" + std::to_string(i), 4, 0x40001ul,
                         [&, i](Script_machine&, Script_item&, Args args) {
                             if (i == 2) {
                                 logins.push_back(to_text(args[0]) + "/" + to_text(args[1]));
                                 return Value::from_long(7);
                             }
                             if (i == 3)
                                 accepted = args[0];
                             return Value();
                         });
            static const Value none;
            b.arg("a", "variant", true, &none);
            b.arg("b", "variant", true, &none);
        }
        *vm.machine().global_slot("tcAppInterface") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
    }
    CRureVevDoc* doc = new_planning_project({"Dig"});
    vqdoc::Database_session session(*doc);
    const std::string chosen = project_file;
    project_file.clear();
    EXPECT_FALSE(vqdoc::CreateDataDatabase(session, ui));
    EXPECT_FALSE(fs::exists(database)) << "the cancelled creation made a database";
    EXPECT_TRUE(logins.empty());
    project_file = chosen;
    ASSERT_TRUE(vqdoc::CreateDataDatabase(session, ui)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(session.is_connected());
    EXPECT_EQ(logins, (std::vector<std::string>{"anna/Secret#1"}));
    EXPECT_EQ(to_long(accepted), 7) << "the login's answer goes to the next operation";
    *vm.machine().global_slot("tcAppInterface") = Value();
}

// The model's interface gets the login only when its type declares the four operations the hand-over
// counts on and the two it calls do something.
TEST_F(Database_commands, TheLoginGoesOnlyToAnInterfaceWithItsOperations) {
    using namespace kernel::script;
    struct Case {
        const char* what;
        int operations;
        bool login_defined;
        bool called;
    } cases[] = {
        {"four operations", 4, true, true},
        {"three operations", 3, true, false},
        {"login operation without a body", 4, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int calls = 0;
        Qarta_vm_commander vm;
        Name_space_builder b(vm.machine().ns());
        Script_type* type =
            b.define_internal_type(std::string("LoginInterface") + std::to_string(&c - cases));
        for (int i = 0; i < c.operations; ++i) {
            Script_type::Operation op;
            if (i != 2 || c.login_defined)
                op = [&calls](Script_machine&, Script_item&, Args) {
                    ++calls;
                    return Value();
                };
            b.ioperation("Op" + std::to_string(i), 4, 0x40001ul, op);
            static const Value none;
            b.arg("a", "variant", true, &none);
            b.arg("b", "variant", true, &none);
        }
        *vm.machine().global_slot("tcAppInterface") =
            Value::from_object(make_ref<Script_item>(Ref<Script_type>(type)));
        vqdoc::apply_application_interface_login("anna", "Secret#1");
        EXPECT_EQ(calls, c.called ? 2 : 0);
        *vm.machine().global_slot("tcAppInterface") = Value();
    }
}

// The project file offered is the project's path, else its title cut before a character a file name
// should not carry.
TEST_F(Database_commands, TheProposedProjectFileIsThePathOrTheCutTitle) {
    struct Case {
        const char *path, *title, *proposed;
    } cases[] = {
        {"", "Site A", "Site.qvp"},
        {"", "Lot#3;b", "Lot.qvp"},
        {"", "Bridge", "Bridge.qvp"},
        {"projects/old.qvp", "Whatever", "projects/old.qvp"},
    };
    CRureVevDoc* doc = new_planning_project({"Dig"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string own = *c.path ? path(c.path) : std::string();
        if (!own.empty())
            doc->SetPathName(own.c_str(), FALSE);
        doc->SetTitle(c.title);
        proposals.clear();
        project_file.clear(); // cancelled
        vqdoc::Database_session session(*doc);
        EXPECT_FALSE(vqdoc::CreateDataDatabase(session, ui));
        ASSERT_EQ(proposals.size(), 1u);
        EXPECT_EQ(proposals[0], own.empty() ? std::string(c.proposed) : own);
    }
}

// A developer database opens the database it is given when that holds a project already, with the
// user's own login.
TEST_F(Database_commands, ADeveloperDatabaseOpensAnExistingDatabase) {
    std::string e;
    auto* sqlite = kernel::database::load_database_driver("sqlite", e);
    ASSERT_NE(Project_database::create(*sqlite, database, user, password, e), nullptr) << e;
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    vqdoc::Database_session session(*doc);
    ASSERT_TRUE(vqdoc::OnCreateDeveloperDatabase(session, ui)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(session.database()->user(), user);
    EXPECT_GE(stored_items(), 3);
}

// The activity of that name, null when there is none.
qItem* activity(const std::string& name) {
    qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
    for (int i = 0; i < all->GetElementsNo(); ++i)
        if (all->GetAt(i)->getQString("Name").str() == name)
            return all->GetAt(i);
    return nullptr;
}

TEST_F(Database_commands, ReopeningTakesTheLatestCommitsButKeepsTheItemsTheUserHolds) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(session->is_connected());
    // Anna holds Cure and changes it in her project file only.
    qItem* cure = activity("Cure");
    ASSERT_NE(cure, nullptr);
    std::string holder, error;
    ASSERT_TRUE(session->database()->check_out(cure->get_id_hi(), cure->get_id_lo(), holder, error)) << error;
    ASSERT_TRUE(cure->setQString("Name", "Cure long"));
    ASSERT_TRUE(doc->DoSave(project_file.c_str()));
    // Meanwhile the database takes a renamed Pour, a new Strip and another Cure.
    ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"\")"));
    ASSERT_TRUE(activity("")->setQString("Name", "Strip"));
    ASSERT_TRUE(activity("Cure long")->setQString("Name", "Cure short"));
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;

    session.reset();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
    EXPECT_NE(activity("Pour"), nullptr) << "the file holds the older Pour";
    vqdoc::Database_session again(*doc);
    ASSERT_TRUE(vqdoc::ReconnectDatabase(again, ui)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(activity("Pour"), nullptr);
    EXPECT_NE(activity("Pour slab"), nullptr);
    EXPECT_NE(activity("Strip"), nullptr);
    EXPECT_NE(activity("Cure long"), nullptr) << "an item the user holds keeps the user's version";
    EXPECT_EQ(activity("Cure short"), nullptr);
    EXPECT_EQ(activity_names().size(), 4u);
}

// In a project connected to a developer database a repository's item is read only until the user
// checks it out; the project's own items change freely, and an item another user holds stays as it is.
TEST_F(Database_commands, ARepositorysItemIsCheckedOutBeforeItChanges) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, true);
    ASSERT_TRUE(session->is_connected()) << (boxes.empty() ? "" : boxes.back());
    qThread* thread = Qarta_server::get_current_calling_thread();
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(thread->m_pDocument, doc);
    auto& engine = qEngine_resources::instance();
    qType* type = engine.get_qtype("Activity");
    qItem* mine = engine.create_item(thread, type, 0, 1);
    qItem* theirs = engine.create_item(thread, type, 0, 1);
    ASSERT_TRUE(mine != nullptr && theirs != nullptr);
    std::string holder, error;
    ASSERT_TRUE(session->database()->add_user("bruno", "Secret#2", error)) << error;
    auto* drv = kernel::database::load_database_driver("sqlite", error);
    auto bruno = Project_database::open(*drv, database, error);
    ASSERT_TRUE(bruno && bruno->login("bruno", "Secret#2", error)) << error;
    ASSERT_TRUE(bruno->check_out(theirs->get_id_hi(), theirs->get_id_lo(), holder, error)) << error;
    const auto held = [&](qItem* item) {
        std::vector<std::uint64_t> ids;
        EXPECT_TRUE(session->database()->held_items(ids, error)) << error;
        return std::find(ids.begin(), ids.end(), item->GetId()) != ids.end();
    };
    const struct {
        const char* what;
        qItem* item;
        bool yes; // the remembered answer
        bool changed;
        bool held_after;
    } cases[] = {
        {"answered no: read only", mine, false, false, false},
        {"answered yes: checked out and changed", mine, true, true, true},
        {"held already: no question", mine, false, true, true},
        {"the project's own item", activity("Dig"), false, true, false},
        {"another user's: read only", theirs, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        doc->SetFlag(vqdoc::check_out_apply_to_all, true);
        doc->SetFlag(vqdoc::check_out_answer_yes, c.yes);
        m_app->boxes.clear();
        const std::string before = c.item->getQString("Name").str();
        EXPECT_EQ(c.item->setQString("Name", "Changed"), c.changed);
        EXPECT_EQ(c.item->getQString("Name").str(), c.changed ? "Changed" : before);
        EXPECT_EQ(held(c.item), c.held_after);
        if (c.changed) {
            ASSERT_TRUE(c.item->setQString("Name", before));
        }
    }
    EXPECT_EQ(m_app->boxes,
              std::vector<std::string>{"L'elemento è preso in carico da bruno: resta in sola lettura."});
    doc->SetFlag(vqdoc::check_out_apply_to_all | vqdoc::check_out_answer_yes, false);
    session->close();
}

// Ctrl+Shift+F4 sweeps the locks older than the lock timeout at once; Ctrl+Shift+F5 also releases what
// other users hold now (their clients are gone), while the user's own check-outs stay.
TEST_F(Database_commands, TheLockHotKeysReleaseOldLocksThenOtherUsersLocks) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    vqdoc::Database_session& session = doc->GetDatabaseSession();
    ASSERT_TRUE(vqdoc::CreateDataDatabase(session, ui)) << (boxes.empty() ? "" : boxes.back());
    Project_database* anna = session.database();
    ASSERT_NE(anna, nullptr);
    std::string holder, error;
    ASSERT_TRUE(anna->add_user("bruno", "Secret#2", error)) << error;
    auto* drv = kernel::database::load_database_driver("sqlite", error);
    auto bruno = Project_database::open(*drv, database, error);
    ASSERT_TRUE(bruno && bruno->login("bruno", "Secret#2", error)) << error;
    qItem* dig = activity("Dig");
    qItem* pour = activity("Pour");
    ASSERT_TRUE(bruno->check_out(dig->get_id_hi(), dig->get_id_lo(), holder, error)) << error;
    ASSERT_TRUE(anna->check_out(pour->get_id_hi(), pour->get_id_lo(), holder, error)) << error;

    using shell::detail::Hot_key;
    ASSERT_TRUE(shell::detail::run_hot_key(Hot_key::clear_dead_locks_mode1, *doc));
    EXPECT_FALSE(anna->check_out(dig->get_id_hi(), dig->get_id_lo(), holder, error))
        << "a lock younger than the timeout stays";
    EXPECT_EQ(holder, "bruno");

    std::vector<kernel::database::Row> rows;
    const kernel::database::Value bruno_name[] = {std::string("bruno")};
    ASSERT_TRUE(anna->connection().execute("SELECT COUNT(*) FROM vq_locks WHERE owner = ?", bruno_name, &rows,
                                           error));
    const std::int64_t brunos = std::get<std::int64_t>(rows.at(0).at(0));
    ASSERT_GE(brunos, 1);
    const auto claim = [&] {
        std::vector<kernel::database::Row> found;
        EXPECT_TRUE(anna->connection().execute("SELECT owner FROM vq_locks WHERE id_hi = 0 AND id_lo = 0", {},
                                               &found, error));
        const std::string* owner = found.empty() ? nullptr : std::get_if<std::string>(&found[0][0]);
        return owner ? *owner : std::string();
    };
    const std::string claimed_by = claim();
    ASSERT_EQ(claimed_by.rfind("anna", 0), 0u) << "the session holds the project: " << claimed_by;
    ASSERT_TRUE(shell::detail::run_hot_key(Hot_key::clear_dead_locks_mode0, *doc));
    EXPECT_EQ(shell::detail::dead_lock_clean_up_count, brunos) << "every lock of Bruno's is counted";
    EXPECT_EQ(claim(), claimed_by) << "the session's own claim on the project is no other user's lock";
    EXPECT_TRUE(anna->check_out(dig->get_id_hi(), dig->get_id_lo(), holder, error)) << error;
    std::vector<std::uint64_t> held;
    ASSERT_TRUE(anna->held_items(held, error)) << error;
    const std::uint64_t pour_id = (std::uint64_t{pour->get_id_hi()} << 32) | pour->get_id_lo();
    EXPECT_NE(std::find(held.begin(), held.end(), pour_id), held.end()) << "the user's own check-out stays";

    // Ctrl+Shift+F6 clears the lock rows of items that are no longer stored; the others stay.
    ASSERT_TRUE(anna->check_out(dig->get_id_hi(), 999999, holder, error)) << error;
    ASSERT_TRUE(shell::detail::run_hot_key(Hot_key::clear_table_info, *doc));
    const auto locked = [&](std::uint32_t id_lo) {
        const kernel::database::Value key[] = {std::int64_t{dig->get_id_hi()}, std::int64_t{id_lo}};
        std::vector<kernel::database::Row> found;
        EXPECT_TRUE(anna->connection().execute("SELECT owner FROM vq_locks WHERE id_hi = ? AND id_lo = ?",
                                               key, &found, error))
            << error;
        return !found.empty();
    };
    EXPECT_FALSE(locked(999999));
    EXPECT_TRUE(locked(dig->get_id_lo()));
    EXPECT_TRUE(locked(pour->get_id_lo()));
    std::string why;
    EXPECT_TRUE(anna->check_out(pour->get_id_hi(), pour->get_id_lo(), holder, why))
        << "the session still holds the project and its check-out: " << why;
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    session.close();
}

TEST_F(Database_commands, DamagedDatabaseItemsAreRefusedWholeAndTheProjectStaysOffline) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
    std::string error;
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;
    // One item's record is cut short; the renamed Pour is sound.
    qItem* dig = activity("Dig");
    const kernel::database::Value params[] = {kernel::database::Blob{1, 2, 3}, std::int64_t(dig->get_id_hi()),
                                              std::int64_t(dig->get_id_lo())};
    ASSERT_TRUE(session->database()->connection().execute(
        "UPDATE vq_items SET properties = ? WHERE id_hi = ? AND id_lo = ?", params, nullptr, error))
        << error;
    ASSERT_TRUE(activity("Pour slab")->setQString("Name", "Pour"));
    ASSERT_TRUE(doc->DoSave(project_file.c_str()));

    session.reset();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
    const auto names = activity_names();
    vqdoc::Database_session again(*doc);
    boxes.clear();
    EXPECT_FALSE(vqdoc::ReconnectDatabase(again, ui));
    EXPECT_FALSE(again.is_connected());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Impossibile leggere dal database l'ultima versione del progetto", 0), 0u) << boxes[0];
    EXPECT_EQ(activity_names(), names) << "nothing of the damaged image was taken";
}

TEST_F(Database_commands, DisconnectSavesTheNewFileBeforeLettingTheDatabaseGo) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(session->is_connected());

    // The bound file itself is refused, and so is a read-only one.
    boxes.clear();
    EXPECT_FALSE(vqdoc::DisconnectFromDatabase(*session, ui));
    EXPECT_EQ(proposals.back(), "*.qvp");
    EXPECT_EQ(boxes.back(), "Can not overwrite file connected to database.\nPlease try again.");
    if (geteuid() != 0) {
        project_file = path("projects/readonly.qvp");
        write(project_file, "x");
        ::chmod(project_file.c_str(), 0444);
        EXPECT_FALSE(vqdoc::DisconnectFromDatabase(*session, ui));
        EXPECT_EQ(boxes.back(), "File is read only. Cannot continue");
    }

    // A save that fails keeps the project bound and connected.
    project_file = path("missing/plain.qvp");
    EXPECT_FALSE(vqdoc::DisconnectFromDatabase(*session, ui));
    ASSERT_FALSE(m_app->boxes.empty());
    EXPECT_EQ(m_app->boxes.back().rfind("Save document failed!", 0), 0u);
    EXPECT_TRUE(session->is_connected());
    EXPECT_EQ(m_archive.m_nDatabaseMode, std::uint32_t(qarta_archive::db_data));
    EXPECT_EQ(std::string(doc->GetPathName()), path("projects/site.qvp"));

    project_file = path("projects/plain.qvp");
    ASSERT_TRUE(vqdoc::DisconnectFromDatabase(*session, ui));
    EXPECT_FALSE(session->is_bound());
    EXPECT_EQ(m_archive.m_nDatabaseMode, 0x280001u);
    EXPECT_FALSE(m_archive.IsDocTypeSet(0x10));
    EXPECT_EQ(std::string(doc->GetPathName()), project_file);

    // The plain file carries no binding.
    session.reset();
    doc->OnCloseDocument();
    ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
    vqdoc::Database_session reopened(*doc);
    EXPECT_FALSE(reopened.is_bound());
}

// The document chooses the driver: the selection dialog only for an empty name, the chosen name written
// back also when the driver cannot be loaded, and the load error in a box of its own captioned "Error".
// A database the document creates is made on the driver it loads.
TEST_F(Database_commands, TheDocumentChoosesAndLoadsTheDriverAndKeepsTheChosenName) {
    CRureVevDoc* doc = new_planning_project({"Dig"});
    int dialogs = 0;
    std::vector<std::string> errors;
    ui.choose_driver = [&] {
        ++dialogs;
        return driver;
    };
    ui.captioned_box = [&](const std::string& text, const std::string& caption, unsigned type) {
        errors.push_back(caption + "|" + std::to_string(type) + "|" + text);
        return 1;
    };
    doc->SetDatabaseUi(ui);
    struct Case {
        const char* given;
        const char* chosen; // what the dialog answers
        bool loaded;
        int dialogs;
        const char* name_after;
        bool error;
    };
    const Case cases[] = {
        {"", "sqlite", true, 1, "sqlite", false},
        {"sqlite", "unused", true, 0, "sqlite", false},
        {"", "nessuno", false, 1, "nessuno", true},
        {"", "", false, 1, "", false},
    };
    for (const Case& c : cases) {
        dialogs = 0;
        errors.clear();
        driver = c.chosen;
        vq_string name(c.given);
        EXPECT_EQ(doc->LoadDatabaseDriver(name) != nullptr, c.loaded) << c.given << "/" << c.chosen;
        EXPECT_EQ(dialogs, c.dialogs) << c.given << "/" << c.chosen;
        EXPECT_EQ(name.str(), c.name_after) << c.given << "/" << c.chosen;
        ASSERT_EQ(errors.size(), c.error ? 1u : 0u) << c.given << "/" << c.chosen;
        if (c.error) {
            EXPECT_EQ(errors[0].rfind("Error|64|", 0), 0u) << errors[0];
        }
    }
    // The document's creation of a database asks the document for the driver.
    driver = "sqlite";
    dialogs = 0;
    std::string asked;
    const vqdoc::Database_ui document_ui = doc->GetDatabaseUi();
    ASSERT_TRUE(document_ui.load_driver);
    EXPECT_NE(document_ui.load_driver(asked), nullptr);
    EXPECT_EQ(asked, "sqlite");
    EXPECT_EQ(dialogs, 1);
    delete doc;
}

// The disconnection offers the plain file as the kind the project was, by its path's extension; a
// cancelled prompt leaves the project bound.
TEST_F(Database_commands, DisconnectOffersTheFileByTheProjectsExtension) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(session->is_connected());
    struct Case {
        const char* path;
        const char* proposal;
        const char* extension;
        const char* filter_pattern; // the pattern the filter offers first
    };
    const Case cases[] = {
        {"projects/site.qvp", "*.qvp", "qvp", "|*.qvp|"},
        {"projects/site.qvr", "*.qvr", "qvr", "|*.qvr|"},
        {"projects/site.qvt", "*.qvt", "qvt", "*"},
        {"projects/site", "", "", ""},
        {"projects/site.txt", "", "", ""},
    };
    for (const Case& c : cases) {
        doc->SetPathName(path(c.path).c_str(), FALSE);
        std::vector<std::string> asked;
        ui.choose_plain_file = [&](const std::string& proposal, const std::string& ext,
                                   const std::string& filter) {
            asked = {proposal, ext, filter};
            return std::string();
        };
        EXPECT_FALSE(vqdoc::DisconnectFromDatabase(*session, ui)) << c.path;
        ASSERT_EQ(asked.size(), 3u) << c.path;
        EXPECT_EQ(asked[0], c.proposal) << c.path;
        EXPECT_EQ(asked[1], c.extension) << c.path;
        if (*c.filter_pattern == '\0' || std::string(c.filter_pattern) == "*")
            EXPECT_EQ(asked[2], c.filter_pattern) << c.path;
        else
            EXPECT_NE(asked[2].find(c.filter_pattern), std::string::npos) << c.path << ": " << asked[2];
        EXPECT_TRUE(session->is_connected()) << c.path;
    }
    ui.choose_plain_file = nullptr;
    session.reset();
    delete doc;
}

TEST_F(Database_commands, DeveloperDisconnectWaitsForNewItemsToBeCheckedIn) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, true);
    // A changed item does not hold the command back; a new one does.
    ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
    ASSERT_TRUE(run_on_project(doc, "self.Activities.CreateNewElement(\"elemenName = \"\"Strip\"\"\")"));
    project_file = path("projects/plain.qvp");
    boxes.clear();
    proposals.clear();
    EXPECT_FALSE(vqdoc::DisconnectFromDatabase(*session, ui));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "There are 1 new items in memory which have not beed checked in.\n"
                        "Can not continue. Please check in all items first.");
    EXPECT_TRUE(proposals.empty()) << "no file is asked for";
    EXPECT_TRUE(session->is_connected());

    std::string error;
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;
    EXPECT_TRUE(vqdoc::DisconnectFromDatabase(*session, ui)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_FALSE(session->is_bound());
}

TEST_F(Database_commands, ReloginKeepsTheUserUntilAnotherIsIn) {
    std::unique_ptr<vqdoc::Database_session> session;
    bound_project(session, false);
    std::string error;
    ASSERT_TRUE(session->database()->add_user("ben", "Benjamin#7", error)) << error;
    int asked = 0;
    const auto ask = ui.ask_login;
    ui.ask_login = [&](std::string& u, std::string& p) {
        ++asked;
        return ask(u, p);
    };
    struct Case {
        const char* what;
        bool windows_mode;
        const char* user;
        const char* password;
        bool done;
        int asked;
        const char* user_after;
    } cases[] = {
        {"windows mode does nothing", true, "ben", "Benjamin#7", false, 0, "anna"},
        {"a wrong password keeps anna", false, "ben", "Benjamin#8", false, 1, "anna"},
        {"ben logs in", false, "ben", "Benjamin#7", true, 1, "ben"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        asked = 0;
        user = c.user;
        password = c.password;
        EXPECT_EQ(vqdoc::can_relogin(c.windows_mode), !c.windows_mode);
        EXPECT_EQ(vqdoc::OnRelogin(*session, ui, c.windows_mode), c.done);
        EXPECT_EQ(asked, c.asked);
        ASSERT_TRUE(session->is_connected());
        EXPECT_EQ(session->database()->user(), c.user_after);
    }
}

TEST_F(Database_commands, TheRefreshTimerTakesOtherUsersCommitsAtItsInterval) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    (void)doc;
    // What another user committed: Pour renamed in the database alone.
    ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
    std::string error;
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;
    ASSERT_EQ(session->document().GetItemRefreshRate(), 20000) << "loaded with the database";
    struct Case {
        std::uint64_t start, now;
        bool refreshed;
    } cases[] = {
        {1000, 20999, false},
        {1000, 21000, true},
        {~std::uint64_t(0) - 99, 19901, true}, // the tick count wrapped
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        ASSERT_TRUE(activity("Pour slab")->setQString("Name", "Pour"));
        session->start_timers(c.start);
        session->on_timer(c.now);
        EXPECT_EQ(activity("Pour slab") != nullptr, c.refreshed);
        if (!c.refreshed) {
            ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
        }
        EXPECT_EQ(session->last_timer_error(), "");
    }
}

namespace {

// A control bound to an item's name, and a view of the document: what a project window shows.
struct Name_control : CFitClient {
    std::vector<std::string> shown;
};
void on_name(CFitClient* client, long id, long, long, void*) {
    auto* c = static_cast<Name_control*>(client);
    c->shown.push_back(c->SensorGetValue(id).ToString().str());
}
iSensor_id refresh_name_id;
iSensor_class refresh_watch_class(nullptr, 1, 0, "RefreshWatchControl",
                                  {{2, &refresh_name_id, 0x48, &on_name}});

struct Counting_view : CView {
    std::vector<LPARAM> hints;
    void OnUpdate(CView*, LPARAM hint, CObject*) override { hints.push_back(hint); }
    void OnDraw(CDC*) override {}
};

void run_idle() {
    while (CTimerManager::instance().OnIdle()) {
    }
}

} // namespace

TEST_F(Database_commands, OtherUsersCommitsReachTheBoundControlsAndTheViews) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, false);
    ASSERT_TRUE(session->is_connected());
    qItem* pour = activity("Pour");
    CFitServer server;
    server.SetServerItem(pour);
    Name_control control;
    control.link(&server, 0, 0);
    control.sensor_set_sensor_class(&refresh_watch_class);
    ASSERT_TRUE(control.SensorSetExpression(2, "self.Name"));
    Counting_view view;
    doc->AddView(&view);

    // Another user's commit: the database has "Pour slab", the project "Pour" again.
    ASSERT_TRUE(pour->setQString("Name", "Pour slab"));
    std::string error;
    ASSERT_TRUE(vqdoc::SaveToDatabase(*session, error)) << error;
    ASSERT_TRUE(pour->setQString("Name", "Pour"));
    run_idle();
    control.shown.clear();
    view.hints.clear();

    session->start_timers(0);
    session->on_timer(static_cast<std::uint64_t>(doc->GetItemRefreshRate()));
    run_idle();
    EXPECT_EQ(control.shown, std::vector<std::string>{"Pour slab"}) << "the control shows the committed name";
    EXPECT_EQ(view.hints, std::vector<LPARAM>{vqdoc::database_refresh_hint});

    doc->RemoveView(&view);
    control.sensor_set_sensor_class(nullptr);
    server.SetServerItem(nullptr);
}

TEST_F(Database_commands, TheMenuCommandsRunThroughTheDocument) {
    CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
    doc->SetDatabaseUi(ui);
    const auto probe = [&](UINT id) { return Document_fixture::probe(doc, id); };
    const auto run = [&](UINT id) { EXPECT_TRUE(doc->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id; };

    EXPECT_TRUE(probe(vqdoc::ID_DB_CREATE_DATA_DATABASE).enabled);
    EXPECT_FALSE(probe(vqdoc::ID_DB_SETTINGS).enabled) << "no database yet";
    EXPECT_FALSE(probe(vqdoc::ID_DB_ONLINE).enabled);
    run(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE);
    ASSERT_TRUE(doc->GetDatabaseSession().is_connected()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(doc->HasDatabaseConnection());
    EXPECT_FALSE(probe(vqdoc::ID_DB_CREATE_DATA_DATABASE).enabled);
    EXPECT_FALSE(probe(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE).enabled);
    EXPECT_TRUE(probe(vqdoc::ID_DB_SETTINGS).enabled);
    EXPECT_TRUE(probe(vqdoc::ID_DB_DISCONNECT).enabled);

    // Offline and back online: the check mark shows offline work.
    EXPECT_EQ(probe(vqdoc::ID_DB_ONLINE).checked, 0);
    run(vqdoc::ID_DB_ONLINE);
    EXPECT_EQ(probe(vqdoc::ID_DB_ONLINE).checked, 1);
    EXPECT_FALSE(doc->HasDatabaseConnection());
    run(vqdoc::ID_DB_ONLINE);
    EXPECT_EQ(probe(vqdoc::ID_DB_ONLINE).checked, 0);
    EXPECT_TRUE(doc->HasDatabaseConnection());

    // Disconnected into a new plain project file.
    project_file = path("projects/plain.qvp");
    run(vqdoc::ID_DB_DISCONNECT);
    EXPECT_FALSE(doc->GetDatabaseSession().is_bound()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_FALSE(doc->HasDatabaseConnection());
    EXPECT_TRUE(fs::exists(project_file));
    EXPECT_TRUE(probe(vqdoc::ID_DB_CREATE_DATA_DATABASE).enabled);

    boxes.clear();
    run(vqdoc::ID_DB_RELEASE_PROJECT);
    EXPECT_EQ(boxes, std::vector<std::string>{"Do you want release this project?"});
}

TEST_F(Database_commands, AReopenedDatabaseProjectComesBackOfflineWithItsModeAndGoesOnlineOnce) {
    for (const UINT create : {vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE, vqdoc::ID_DB_CREATE_DATA_DATABASE}) {
        SCOPED_TRACE(create);
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;
        database = path(std::to_string(create) + ".vqdb");
        CRureVevDoc* doc = new_planning_project({"Dig"});
        doc->SetDatabaseUi(ui);
        ASSERT_TRUE(doc->OnCmdMsg(create, CN_COMMAND, nullptr, nullptr));
        ASSERT_TRUE(doc->GetDatabaseSession().is_connected()) << (boxes.empty() ? "" : boxes.back());
        const std::uint32_t mode = m_archive.m_nDatabaseMode;
        doc->OnCloseDocument();
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;

        ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
        EXPECT_EQ(m_archive.m_nDatabaseMode, mode);
        EXPECT_FALSE(vqdoc::can_create_database());
        EXPECT_TRUE(vqdoc::online_switch_checked()) << "offline until asked";
        EXPECT_TRUE(doc->IsDatabaseReady());
        EXPECT_FALSE(doc->HasDatabaseConnection());
        doc->SetDatabaseUi(ui);
        ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_ONLINE, CN_COMMAND, nullptr, nullptr));
        EXPECT_TRUE(doc->HasDatabaseConnection()) << (boxes.empty() ? "" : boxes.back());
        EXPECT_FALSE(vqdoc::online_switch_checked());
        doc->OnCloseDocument();
        EXPECT_FALSE(doc->HasDatabaseConnection()) << "the session ends with the project";
    }
}

// A project reopened from its file comes back offline; once online, a changed duration reaches the
// database by the way the database takes changes: a developer database by "Conferma modifiche", a data
// database, which has no commit, by the project's save (Ctrl+S, written by the idle processing). The
// commit command is offered only online and only for a developer database.
TEST_F(Database_commands, AnEditOnlineReachesTheDatabaseByCommitOrBySave) {
    struct Case {
        const char* what;
        UINT create;
        UINT command; // what the planner gives after the edit
        bool commit_offered;
        const char* status; // what the status bar says afterwards
    } cases[] = {
        {"developer database, Conferma modifiche", vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE,
         vqdoc::ID_DB_COMMIT, true, "Modifiche confermate nel database"},
        {"data database, Salva", vqdoc::ID_DB_CREATE_DATA_DATABASE, ID_FILE_SAVE, false,
         "Progetto salvato anche nel database"},
    };
    const vq_date start(2026, 2, 2), end(2026, 2, 6), later_end(2026, 2, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;
        database = path(std::to_string(c.create) + "-edit.vqdb");
        project_file = path("projects/" + std::to_string(c.create) + "-edit.qvp");
        CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
        qItem* dig = activity("Dig");
        ASSERT_TRUE(dig->SetProperty(m_pThread, "Start", variant(start)));
        ASSERT_TRUE(dig->SetProperty(m_pThread, "End", variant(end)));
        doc->SetDatabaseUi(ui);
        ASSERT_TRUE(doc->OnCmdMsg(c.create, CN_COMMAND, nullptr, nullptr));
        ASSERT_TRUE(doc->GetDatabaseSession().is_connected()) << (boxes.empty() ? "" : boxes.back());
        doc->OnCloseDocument();
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;

        ASSERT_TRUE(doc->OnOpenDocument(project_file.c_str())) << doc->GetLastErrorText();
        doc->SetPathName(project_file.c_str(), FALSE);
        doc->SetDatabaseUi(ui);
        EXPECT_FALSE(probe(doc, vqdoc::ID_DB_COMMIT).enabled) << "offline: nothing to commit to";
        ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_ONLINE, CN_COMMAND, nullptr, nullptr));
        ASSERT_TRUE(doc->HasDatabaseConnection()) << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(probe(doc, vqdoc::ID_DB_COMMIT).enabled, c.commit_offered);
        const std::int64_t rows = stored_items();

        // The duration typed: the change is in the kernel thread's open transaction, as a cell leaves it.
        dig = activity("Dig");
        ASSERT_NE(dig, nullptr);
        ASSERT_TRUE(dig->SetProperty(m_pThread, "End", variant(later_end)));
        boxes.clear();
        ASSERT_TRUE(doc->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        if (c.command == ID_FILE_SAVE)
            doc->ProcessDeferred(~std::uint64_t(0) >> 1);
        EXPECT_EQ(doc->GetStatusText(), c.status);
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_FALSE(m_pThread->has_open_transaction());

        // Read back through a connection of its own: the database holds the new end.
        EXPECT_EQ(stored_items(), rows);
        ASSERT_TRUE(dig->SetProperty(m_pThread, "End", variant(end)));
        m_pThread->commit_transaction();
        EXPECT_GE(taken_from_database(), 3) << "the project item and its two activities";
        variant stored;
        ASSERT_TRUE(activity("Dig")->GetProperty(m_pThread, "End", stored));
        EXPECT_EQ(stored.GetDate().GetData(), later_end.GetData());

        // Offline again the command is off.
        ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_ONLINE, CN_COMMAND, nullptr, nullptr));
        EXPECT_FALSE(probe(doc, vqdoc::ID_DB_COMMIT).enabled);
        doc->OnCloseDocument();
    }
}

// A commit the database refuses (another user holds the changed activity) is told, is not reported as
// done, and writes nothing; the save of a data database that the database refuses keeps the project
// marked changed, so the next save tries again.
TEST_F(Database_commands, ARefusedCommitOrSaveIsToldAndNotTakenForDone) {
    for (const bool developer : {true, false}) {
        SCOPED_TRACE(developer ? "commit" : "save");
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;
        database = path(developer ? "refused-dev.vqdb" : "refused-data.vqdb");
        project_file = path(developer ? "projects/refused-dev.qvp" : "projects/refused-data.qvp");
        CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
        doc->SetDatabaseUi(ui);
        ASSERT_TRUE(doc->OnCmdMsg(developer ? vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE
                                            : vqdoc::ID_DB_CREATE_DATA_DATABASE,
                                  CN_COMMAND, nullptr, nullptr));
        vqdoc::Database_session& session = doc->GetDatabaseSession();
        ASSERT_TRUE(session.is_connected()) << (boxes.empty() ? "" : boxes.back());
        std::string error, holder;
        ASSERT_TRUE(session.database()->add_user("bob", "Other#123", error)) << error;
        qItem* dig = activity("Dig");
        {
            auto bob = Project_database::open(*session.driver(), database, error);
            ASSERT_TRUE(bob && bob->login("bob", "Other#123", error)) << error;
            ASSERT_TRUE(bob->check_out(dig->get_id_hi(), dig->get_id_lo(), holder, error)) << error;
        }
        ASSERT_TRUE(dig->setQString("Name", "Dig deep"));
        doc->SetModifiedFlag(TRUE);
        doc->SetStatusText("");
        boxes.clear();
        if (developer) {
            ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_COMMIT, CN_COMMAND, nullptr, nullptr));
            EXPECT_EQ(doc->GetStatusText(), "") << "nothing was committed";
        } else {
            ASSERT_TRUE(doc->DoSave(project_file.c_str()));
            EXPECT_TRUE(doc->IsModified()) << "the database still lacks the change";
        }
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind("Impossibile scrivere il progetto nel database.", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find("checked out by another user"), std::string::npos) << boxes[0];
        EXPECT_GE(taken_from_database(), 3);
        EXPECT_NE(activity("Dig"), nullptr) << "the database kept its name";
        EXPECT_EQ(activity("Dig deep"), nullptr);
        doc->OnCloseDocument();
    }
}

// Online, "Get Latest Version" takes the database's commits into the items at once, leaving what the
// user holds checked out; "Annulla modifiche" gives back the database's values of every stored item.
TEST_F(Database_commands, GetLatestVersionAndRollbackTakeTheDatabasesItems) {
    struct Case {
        UINT command;
        bool held_item_taken;
    } cases[] = {
        {vqdoc::ID_DB_GET_LATEST_VERSION, false},
        {vqdoc::ID_DB_ROLLBACK, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        m_archive.m_nDatabaseMode = 0;
        m_archive.m_nDocumentType = 0;
        database = path(std::to_string(c.command) + ".vqdb");
        CRureVevDoc* doc = new_planning_project({"Dig", "Pour"});
        doc->SetDatabaseUi(ui);
        ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE, CN_COMMAND, nullptr, nullptr));
        vqdoc::Database_session& session = doc->GetDatabaseSession();
        ASSERT_TRUE(session.is_connected()) << (boxes.empty() ? "" : boxes.back());
        std::string error, holder;
        qItem* dig = activity("Dig");
        ASSERT_TRUE(session.database()->check_out(dig->get_id_hi(), dig->get_id_lo(), holder, error))
            << error;
        // The database has "Dig deep" and "Pour slab"; the project "Dig" and "Pour" again.
        ASSERT_TRUE(dig->setQString("Name", "Dig deep"));
        ASSERT_TRUE(activity("Pour")->setQString("Name", "Pour slab"));
        ASSERT_TRUE(vqdoc::SaveToDatabase(session, error)) << error;
        ASSERT_TRUE(activity("Dig deep")->setQString("Name", "Dig"));
        ASSERT_TRUE(activity("Pour slab")->setQString("Name", "Pour"));

        boxes.clear();
        ASSERT_TRUE(doc->OnCmdMsg(c.command, CN_COMMAND, nullptr, nullptr));
        EXPECT_EQ(boxes, std::vector<std::string>{});
        EXPECT_NE(activity("Pour slab"), nullptr);
        EXPECT_EQ(activity("Dig deep") != nullptr, c.held_item_taken);
        EXPECT_EQ(activity("Dig") != nullptr, !c.held_item_taken);
        doc->OnCloseDocument();
    }
}

TEST_F(Database_commands, TheBindingRecordIsReadWholeOrRefused) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, true);
    ASSERT_TRUE(session->is_connected());
    session.reset();
    doc->OnCloseDocument();
    kernel::storage::Archive_image image;
    ASSERT_EQ(kernel::storage::read_archive(project_file, image).status, kernel::storage::Read_status::ok);
    auto record = std::find_if(image.contents.begin(), image.contents.end(),
                               [](const auto& c) { return c.tag == "DBBD"; });
    ASSERT_NE(record, image.contents.end());
    const std::vector<std::uint8_t> written = record->data;
    ASSERT_GE(written.size(), 4u);
    const std::vector<std::uint8_t> names(written.begin(), written.end() - 4);
    auto with = [&](std::initializer_list<std::uint8_t> tail) {
        std::vector<std::uint8_t> d = names;
        d.insert(d.end(), tail);
        return d;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> data;
        bool opens;
        std::uint32_t mode;
    } cases[] = {
        {"as written: a developer database", written, true, qarta_archive::db_developer},
        {"an older file without the mode: a data database", names, true, qarta_archive::db_data},
        {"a mode that is neither", with({7, 0, 0, 0}), false, 0},
        {"a mode cut short", with({4, 0, 0}), false, 0},
        {"a byte too many", with({4, 0, 0, 0, 0}), false, 0},
    };
    const std::string copy = path("projects/copy.qvp");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        record->data = c.data;
        std::string error;
        ASSERT_TRUE(kernel::storage::write_archive(copy, image, error)) << error;
        m_archive.m_nDatabaseMode = 0;
        EXPECT_EQ(doc->OnOpenDocument(copy.c_str()) != FALSE, c.opens) << doc->GetLastErrorText();
        if (c.opens) {
            EXPECT_EQ(m_archive.m_nDatabaseMode, c.mode);
            doc->OnCloseDocument();
        }
    }
}

TEST_F(Database_commands, OnlineSwitchGoesOfflineAndBackOnlyWithTheRightPassword) {
    std::unique_ptr<vqdoc::Database_session> session;
    CRureVevDoc* doc = bound_project(session, true);
    ASSERT_TRUE(vqdoc::online_switch_enabled());
    EXPECT_FALSE(vqdoc::online_switch_checked());

    vqdoc::OnToggleOnline(*session, ui);
    EXPECT_TRUE(vqdoc::online_switch_checked());
    EXPECT_FALSE(session->is_connected());
    EXPECT_TRUE(session->is_bound());

    boxes.clear();
    password = "wrong";
    vqdoc::OnToggleOnline(*session, ui);
    EXPECT_TRUE(vqdoc::online_switch_checked()) << "still offline";
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Password errata");

    // The login of the way back runs in the saving run mode, which the thread leaves afterwards.
    password = "Secret#1";
    qThread* thread = doc->GetCallingThread();
    ASSERT_NE(thread, nullptr);
    thread->m_nRunMode = qThread::run_normal;
    int modeWhileSwitching = -1;
    ui.ask_login = [&](std::string& u, std::string& p) {
        modeWhileSwitching = thread->m_nRunMode;
        u = user;
        p = password;
        return true;
    };
    doc->SetFlag(0x1, false);
    vqdoc::OnToggleOnline(*session, ui);
    EXPECT_FALSE(vqdoc::online_switch_checked());
    EXPECT_TRUE(session->is_connected());
    EXPECT_EQ(modeWhileSwitching, qThread::run_saving);
    EXPECT_EQ(thread->m_nRunMode, qThread::run_normal);
    EXPECT_TRUE(doc->IsFlagSet(0x1)) << "every switch marks the document";

    // A build pending forbids the switch.
    doc->SetFlag(0x800);
    vqdoc::OnToggleOnline(*session, ui);
    EXPECT_EQ(boxes.back(), "Switching online/offline without Build is impossible");
    EXPECT_TRUE(session->is_connected());
}

TEST_F(Database_commands, NewPasswordRulesAreCheckedInOrder) {
    struct Case {
        const char* password;
        const char* repeated;
        const char* message;
    } cases[] = {
        {"Secret#12", "Secret#13", "Password re-typed incorrectly"},
        {"Secret#12", "secret#12", "Password re-typed incorrectly"},
        {"Se#1", "Se#1", "Password should have minimum 8 characters"},
        {"Secret #12", "Secret #12", "White characters are not allowed"},
        {"Secret\t12", "Secret\t12", "White characters are not allowed"},
        {"SecretWord", "SecretWord", "At least one digit or special character is required"},
        {"secret#12", "secret#12", "At least one upper and one lower letter is required"},
        {"SECRET#12", "SECRET#12", "At least one upper and one lower letter is required"},
        {"Secret#12", "Secret#12", ""},
    };
    for (const auto& c : cases) {
        boxes.clear();
        EXPECT_EQ(vqdoc::check_new_password(c.password, c.repeated, ui), *c.message == 0) << c.password;
        EXPECT_EQ(boxes.empty() ? "" : boxes.front(), std::string(c.message)) << c.password;
    }

    std::unique_ptr<vqdoc::Database_session> session;
    bound_project(session, false);
    boxes.clear();
    EXPECT_FALSE(vqdoc::ChangePassword(*session, "Wrong#123", "Better#234", "Better#234", ui));
    EXPECT_EQ(boxes.back(), "Incorect password");
    EXPECT_TRUE(vqdoc::ChangePassword(*session, "Secret#1", "Better#234", "Better#234", ui));
    EXPECT_EQ(boxes.back(), "Password was changed");
}

class Database_options_test : public Database_commands {
protected:
    std::vector<std::pair<std::string, std::string>> environment() const override { return m_env; }
    std::vector<std::pair<std::string, std::string>> m_env;
};

TEST_F(Database_options_test, TheCacheSizeSavedIsTheOneInUse) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\vqtest\\dboptions", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    struct Case {
        DWORD registry_cache;
        DWORD expected;
    } cases[] = {{30000, 30000}, {10000, 10000}, {9999, 10000}, {10001, 10001}};
    CRureVevDoc* doc = new_document();
    vqdoc::Database_session session(*doc);
    for (const auto& c : cases) {
        RegSetValueExA(key, "DB cache size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.registry_cache),
                       4);
        ASSERT_TRUE(vqdoc::LoadDatabaseOptions(session, key));
        EXPECT_EQ(session.options().cache_size, c.expected) << c.registry_cache;
        EXPECT_EQ(session.options().read_buffer, 500u) << "an unset read buffer is raised to 500";
        ASSERT_TRUE(vqdoc::SaveDatabaseOptions(session, key));
        DWORD saved = 0, size = 4;
        ASSERT_EQ(
            RegQueryValueExA(key, "DB cache size", nullptr, nullptr, reinterpret_cast<BYTE*>(&saved), &size),
            ERROR_SUCCESS);
        EXPECT_EQ(saved, c.expected);
    }
    EXPECT_FALSE(vqdoc::SaveDatabaseOptions(session, nullptr));
    RegCloseKey(key);
}

// The application's registry key of the test, emptied of the database values when done.
class App_options_key {
public:
    explicit App_options_key(CWinApp& app) : m_app(app) {
        m_app.SetRegistryKey("vqtest-doc-options");
        m_key = m_app.GetAppRegistryKey();
        clear();
    }
    ~App_options_key() {
        clear();
        if (m_key != nullptr)
            RegCloseKey(m_key);
    }
    App_options_key(const App_options_key&) = delete;
    App_options_key& operator=(const App_options_key&) = delete;
    void set(const char* name, DWORD value) {
        ASSERT_EQ(RegSetValueExA(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
                  ERROR_SUCCESS);
    }
    DWORD get(const char* name) const {
        DWORD value = 0, size = 4;
        EXPECT_EQ(RegQueryValueExA(m_key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                  ERROR_SUCCESS)
            << name;
        return value;
    }

private:
    void clear() {
        if (m_key == nullptr)
            return;
        RegDeleteValueA(m_key, "DB cache size");
        RegDeleteValueA(m_key, "DB buffer size");
    }
    CWinApp& m_app;
    HKEY m_key = nullptr;
};

// The creation command loads the document's options: the cache size reaches the kernel's items
// repository and the new database's item cache, option 13 gets the lock timeout in seconds, a short
// item refresh is raised, and the kernel flags of a bound and saved database are set.
TEST_F(Database_options_test, TheCreatedDatabaseRunsWithTheDocumentsOptions) {
    App_options_key key(*m_app);
    key.set("DB cache size", 30000);
    CRureVevDoc* doc = new_planning_project({"Dig"});
    doc->SetDatabaseUi(ui);
    doc->SetItemRefreshRate(5000);
    ASSERT_TRUE(doc->OnCmdMsg(vqdoc::ID_DB_CREATE_DEVELOPER_DATABASE, CN_COMMAND, nullptr, nullptr));
    ASSERT_TRUE(doc->GetDatabaseSession().is_connected()) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(doc->GetItemsRepository().database_items_cache_size(), 30000u);
    EXPECT_EQ(doc->GetDatabaseSession().database()->items_cache_size(), 30000u);
    EXPECT_EQ(doc->GetDBOption(CVQSuperDoc::db_option_old_locks_timeout), 900);
    EXPECT_EQ(doc->GetItemRefreshRate(), 20000);
    EXPECT_TRUE(doc->IsFlagSet(0x40000000 | 0x8000 | 0x2000000));

    // The user's cache size is what is written back, not a fixed value.
    doc->GetDatabaseSession().options().cache_size = 42000;
    ASSERT_TRUE(doc->SaveDatabaseOptions());
    EXPECT_EQ(key.get("DB cache size"), 42000u);
    EXPECT_EQ(key.get("DB buffer size"), 500u);
}

class Database_configured_options : public Database_options_test {
protected:
    Database_configured_options() {
        m_env = {{"CacheSize", "9999"},
                 {"ReadBuffer", "249"},
                 {"DBEraseOldLocksTimeout", "1999"},
                 {"DBPingInterval", "1234"}};
    }
};

// Configuration values win over the registry's, then the bounds apply; the lock timeout is handed on
// in whole seconds and the ping interval changes nothing else.
TEST_F(Database_configured_options, TheConfigurationWinsAndIsBounded) {
    App_options_key key(*m_app);
    key.set("DB cache size", 30000);
    key.set("DB buffer size", 800);
    CRureVevDoc* doc = new_document();
    ASSERT_TRUE(doc->LoadDatabaseOptions());
    const vqdoc::Database_options& o = doc->GetDatabaseSession().options();
    EXPECT_EQ(o.cache_size, 10000u);
    EXPECT_EQ(doc->GetItemsRepository().database_items_cache_size(), 10000u);
    EXPECT_EQ(o.read_buffer, 500u);
    EXPECT_EQ(o.ping_interval_ms, 1234u);
    EXPECT_EQ(o.erase_old_locks_interval_ms, 2400000u);
    EXPECT_EQ(doc->GetDBOption(CVQSuperDoc::db_option_old_locks_timeout), 1);
}

TEST_F(Database_options_test, AnItemRefreshOfFiveSecondsOrLessBecomesTwenty) {
    struct Case {
        std::uint32_t rate, expected;
    } cases[] = {{0, 20000}, {5000, 20000}, {5001, 5001}, {0x80000000u, 20000}};
    CRureVevDoc* doc = new_document();
    vqdoc::Database_session session(*doc);
    for (const auto& c : cases) {
        doc->SetItemRefreshRate(static_cast<long>(c.rate));
        ASSERT_TRUE(vqdoc::LoadDatabaseOptions(session, nullptr));
        EXPECT_EQ(static_cast<std::uint32_t>(doc->GetItemRefreshRate()), c.expected) << c.rate;
        // Neither registry nor configuration: the defaults reach the kernel.
        EXPECT_EQ(doc->GetItemsRepository().database_items_cache_size(), 25000u);
        EXPECT_EQ(doc->GetDBOption(CVQSuperDoc::db_option_old_locks_timeout), 900);
    }
}

TEST(Release_project, AsksOnlyWhenToldAndNoKeepsTheProject) {
    struct Case {
        bool ask;
        int answer;
        bool released;
        std::size_t boxes;
    } cases[] = {{true, 7, false, 1}, {true, 6, true, 1}, {false, 7, true, 0}};
    for (const auto& c : cases) {
        std::size_t shown = 0;
        vqdoc::Database_ui ui;
        ui.message_box = [&](const std::string& text, unsigned type) {
            ++shown;
            EXPECT_EQ(text, "Do you want release this project?");
            EXPECT_EQ(type, 0x34u);
            return c.answer;
        };
        EXPECT_EQ(vqdoc::ReleaseProject(c.ask, ui), c.released);
        EXPECT_EQ(shown, c.boxes);
    }
}

} // namespace
