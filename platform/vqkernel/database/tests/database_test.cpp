// The database layer against each driver: create, save, reopen, logins, two users sharing one
// database, check-out locks and a client killed in the middle of its work.
#include "pg_test_server.h"

#include "vqkernel/database/database_driver.h"
#include "vqkernel/database/driver_loader.h"
#include "vqkernel/database/project_database.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace kernel::database;
using kernel::storage::Archive_image;
using kernel::storage::Item_record;

namespace {

vqtest::Pg_test_server* pg_server(std::string& why) {
    static std::string failure;
    static std::unique_ptr<vqtest::Pg_test_server> server = [] {
        auto s = std::make_unique<vqtest::Pg_test_server>();
        if (!s->start(failure))
            s.reset();
        return s;
    }();
    why = failure;
    return server.get();
}

Archive_image sample_image(int items) {
    Archive_image img;
    img.kind = "project";
    img.contents.push_back({10, "SLCA", 1000, {1, 2, 3}});
    img.contents.push_back({12, "OOPG", 1, {}});
    img.types.push_back({7, "Activity", 0x10, 42, {9, 8, 7}});
    img.presentations.push_back({1, 2, 0, "Gantt", ""});
    img.presentation_components.push_back({1, 3, 0, "default", 1, {0, 255}, ""});
    for (int i = 0; i < items; ++i)
        img.items.push_back({7, static_cast<std::uint32_t>(i + 1), {static_cast<std::uint8_t>(i), 0, 0xFF}});
    return img;
}

void expect_same(const Archive_image& a, const Archive_image& b) {
    ASSERT_EQ(a.contents.size(), b.contents.size());
    for (std::size_t i = 0; i < a.contents.size(); ++i) {
        EXPECT_EQ(a.contents[i].id, b.contents[i].id);
        EXPECT_EQ(a.contents[i].tag, b.contents[i].tag);
        EXPECT_EQ(a.contents[i].version, b.contents[i].version);
        EXPECT_EQ(a.contents[i].data, b.contents[i].data);
    }
    ASSERT_EQ(a.types.size(), b.types.size());
    EXPECT_EQ(a.types[0].name, b.types[0].name);
    EXPECT_EQ(a.types[0].next_instance, b.types[0].next_instance);
    EXPECT_EQ(a.types[0].members, b.types[0].members);
    ASSERT_EQ(a.presentations.size(), b.presentations.size());
    EXPECT_EQ(a.presentations[0].name, b.presentations[0].name);
    ASSERT_EQ(a.presentation_components.size(), b.presentation_components.size());
    EXPECT_EQ(a.presentation_components[0].payload, b.presentation_components[0].payload);
    ASSERT_EQ(a.items.size(), b.items.size());
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        EXPECT_EQ(a.items[i].id_lo, b.items[i].id_lo);
        EXPECT_EQ(a.items[i].properties, b.items[i].properties);
    }
}

class DatabaseTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        std::string error;
        m_driver = load_database_driver(GetParam(), error);
        if (!m_driver)
            GTEST_SKIP() << "driver not built: " << error;
        // A parameterised test's name holds a '/'.
        std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(test.begin(), test.end(), '/', '-');
        m_dir = std::filesystem::temp_directory_path() / ("vqdb-" + std::to_string(getpid()) + "-" + test);
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        if (std::string(GetParam()) == "sqlite") {
            m_database = (m_dir / "shared.vqdb").string();
            return;
        }
        std::string why;
        auto* server = pg_server(why);
        if (!server)
            GTEST_SKIP() << "no PostgreSQL server for the test: " << why;
        // Each test gets a database of its own.
        static int serial = 0;
        const std::string name = "t" + std::to_string(++serial);
        auto admin = m_driver->open(server->conninfo("postgres"), false, error);
        ASSERT_TRUE(admin) << error;
        ASSERT_TRUE(admin->execute("CREATE DATABASE " + name, {}, nullptr, error)) << error;
        m_database = server->conninfo(name);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::unique_ptr<Project_database> create(const std::string& user = "anna",
                                             const std::string& pw = "Secret#1") {
        std::string error;
        auto db = Project_database::create(*m_driver, m_database, user, pw, error);
        EXPECT_TRUE(db) << error;
        return db;
    }
    // A project made by anna, who lets bob in too; none when either step fails.
    std::unique_ptr<Project_database> create_with_bob() {
        auto db = create("anna", "Secret#1");
        std::string error;
        if (db && !db->add_user("bob", "Builder#7", error)) {
            ADD_FAILURE() << error;
            db.reset();
        }
        return db;
    }
    std::unique_ptr<Project_database> open_as(const std::string& user, const std::string& pw) {
        std::string error;
        auto db = Project_database::open(*m_driver, m_database, error);
        EXPECT_TRUE(db) << error;
        if (db) {
            EXPECT_TRUE(db->login(user, pw, error)) << error;
        }
        return db;
    }

    // Makes anna's project, then has a forked session log in as anna, do work and die by SIGKILL
    // (exit 2 when it cannot get that far).
    template <class Work> void kill_session_after(Work work) {
        {
            auto anna = create();
            ASSERT_TRUE(anna);
        }
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string error;
            auto db = Project_database::open(*m_driver, m_database, error);
            if (!db || !db->login("anna", "Secret#1", error) || !work(*db, error))
                _exit(2);
            raise(SIGKILL);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
    }

    Db_driver* m_driver = nullptr;
    std::filesystem::path m_dir;
    std::string m_database;
};

TEST_P(DatabaseTest, SavedProjectReopensWhole) {
    const Archive_image img = sample_image(50);
    {
        auto db = create();
        ASSERT_TRUE(db);
        std::string error;
        ASSERT_TRUE(db->save_image(img, error)) << error;
    }
    auto db = open_as("anna", "Secret#1");
    ASSERT_TRUE(db);
    Archive_image back;
    std::string error;
    ASSERT_TRUE(db->load_image(back, error)) << error;
    expect_same(img, back);

    // A second save replaces the whole project: items it no longer has are deleted.
    Archive_image smaller = sample_image(2);
    smaller.contents.pop_back();
    smaller.items[0].properties = {42};
    ASSERT_TRUE(db->save_image(smaller, error)) << error;
    ASSERT_TRUE(db->load_image(back, error)) << error;
    EXPECT_EQ(back.contents.size(), 1u);
    EXPECT_EQ(back.items.size(), 2u);
    EXPECT_EQ(back.items[0].properties, std::vector<std::uint8_t>{42});
}

TEST_P(DatabaseTest, DeletedItemsStayDeletedAfterSaveAndReopen) {
    std::string error;
    {
        auto db = create();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->save_image(sample_image(1000), error)) << error;
        // Every other item deleted, one added.
        Archive_image img = sample_image(1000);
        std::vector<Item_record> kept;
        for (std::size_t i = 0; i < img.items.size(); i += 2)
            kept.push_back(img.items[i]);
        kept.push_back({7, 5000, {9}});
        img.items = kept;
        ASSERT_TRUE(db->save_image(img, error)) << error;
    }
    auto db = open_as("anna", "Secret#1");
    ASSERT_TRUE(db);
    Archive_image back;
    ASSERT_TRUE(db->load_image(back, error)) << error;
    ASSERT_EQ(back.items.size(), 501u);
    for (const Item_record& it : back.items)
        EXPECT_TRUE(it.id_lo % 2 == 1 || it.id_lo == 5000) << "item " << it.id_lo << " came back";
    EXPECT_EQ(db->item_count(error), 501);
}

// Two sessions save at once: one wins with all of its project, the other is told who has it and
// writes nothing; once the first closes, the second can save.
TEST_P(DatabaseTest, SecondWriterIsRefusedWholeAndToldWhoHasTheProject) {
    ASSERT_TRUE(create_with_bob()); // anna's session ends here
    struct Case {
        const char* name;
        const char* second_user;
        const char* second_password;
    } cases[] = {{"another user", "bob", "Builder#7"}, {"the same user twice", "anna", "Secret#1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = open_as("anna", "Secret#1");
        auto second = open_as(c.second_user, c.second_password);
        ASSERT_TRUE(first && second);
        Archive_image a = sample_image(300), b = sample_image(400);
        for (auto& it : a.items)
            it.properties = {0xA};
        for (auto& it : b.items)
            it.properties = {0xB};
        bool saved[2] = {false, false};
        std::string errors[2];
        std::atomic<int> ready{0};
        auto save = [&](int who, Project_database& db, const Archive_image& img) {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            saved[who] = db.save_image(img, errors[who]);
        };
        std::thread t1(save, 0, std::ref(*first), std::cref(a));
        std::thread t2(save, 1, std::ref(*second), std::cref(b));
        t1.join();
        t2.join();
        ASSERT_NE(saved[0], saved[1]) << errors[0] << " / " << errors[1];
        const int winner = saved[0] ? 0 : 1, loser = 1 - winner;
        Project_database& loser_db = loser == 0 ? *first : *second;
        EXPECT_TRUE(loser_db.refused_by_writer());
        const std::string winner_name = winner == 0 ? "anna" : c.second_user;
        EXPECT_NE(errors[loser].find("in use by " + winner_name + " since "), std::string::npos)
            << errors[loser];

        // Nothing mixed: the database holds the winner's project whole.
        Archive_image back;
        std::string error;
        ASSERT_TRUE(loser_db.load_image(back, error)) << error;
        const Archive_image& won = winner == 0 ? a : b;
        ASSERT_EQ(back.items.size(), won.items.size());
        for (const Item_record& it : back.items)
            ASSERT_EQ(it.properties, won.items[0].properties);

        // The winner goes on saving; the loser saves once the winner's session ends.
        Project_database& winner_db = winner == 0 ? *first : *second;
        EXPECT_TRUE(winner_db.save_image(won, error)) << error;
        EXPECT_FALSE(loser_db.save_image(loser == 0 ? a : b, error));
        (winner == 0 ? first : second).reset();
        EXPECT_TRUE(loser_db.save_image(loser == 0 ? a : b, error)) << error;
    }
}

// A session killed while it held the project leaves a lock no one answers for: the next writer on
// that machine takes it over.
TEST_P(DatabaseTest, ProjectHeldByAKilledSessionCanBeSaved) {
    ASSERT_NO_FATAL_FAILURE(kill_session_after(
        [](Project_database& db, std::string& error) { return db.save_image(sample_image(3), error); }));
    auto db = open_as("anna", "Secret#1");
    ASSERT_TRUE(db);
    std::string error;
    EXPECT_TRUE(db->save_image(sample_image(5), error)) << error;
}

TEST_P(DatabaseTest, CreateAndOpenCheckWhatTheDatabaseHolds) {
    std::string error;
    // Nothing made yet: a missing file, or an empty server database, is not a project.
    EXPECT_FALSE(Project_database::open(*m_driver, m_database, error));
    ASSERT_TRUE(create());
    error.clear();
    EXPECT_FALSE(Project_database::create(*m_driver, m_database, "bob", "Other#22", error));
    EXPECT_NE(error.find("already holds a project"), std::string::npos) << error;
}

TEST_P(DatabaseTest, LoginsAreCheckedAgainstSaltedHashes) {
    auto db = create_with_bob();
    ASSERT_TRUE(db);
    std::string error;

    struct Case {
        const char* what;
        const char* user;
        const char* password;
        bool accepted;
    } cases[] = {
        {"right password", "bob", "Builder#7", true},
        {"wrong password", "bob", "builder#7", false},
        {"empty password", "bob", "", false},
        {"unknown user", "carl", "Builder#7", false},
        {"quote in the name stays a name", "bob' OR '1'='1", "x", false},
    };
    for (const auto& c : cases) {
        std::string err;
        auto other = Project_database::open(*m_driver, m_database, err);
        ASSERT_TRUE(other) << err;
        EXPECT_EQ(other->login(c.user, c.password, err), c.accepted) << c.what;
        EXPECT_EQ(other->user().empty(), !c.accepted) << c.what;
    }

    // The stored record holds neither password in clear, and two users' salts differ.
    std::vector<Row> rows;
    ASSERT_TRUE(
        db->connection().execute("SELECT name, salt, hash FROM vq_users ORDER BY name", {}, &rows, error));
    ASSERT_EQ(rows.size(), 2u);
    for (const Row& r : rows)
        for (const Value& v : r)
            if (auto* b = std::get_if<Blob>(&v)) {
                const std::string bytes(b->begin(), b->end());
                EXPECT_EQ(bytes.find("Secret#1"), std::string::npos);
                EXPECT_EQ(bytes.find("Builder#7"), std::string::npos);
            }
    EXPECT_NE(std::get<Blob>(rows[0][1]), std::get<Blob>(rows[1][1]));

    EXPECT_EQ(db->change_password("bob", "wrong", "Changed#9", error), 2);
    EXPECT_EQ(db->change_password("bob", "Builder#7", "Changed#9", error), 0) << error;
    auto again = Project_database::open(*m_driver, m_database, error);
    EXPECT_FALSE(again->login("bob", "Builder#7", error));
    EXPECT_TRUE(again->login("bob", "Changed#9", error)) << error;
}

TEST_P(DatabaseTest, SecondUserSeesCommitsAndIsKeptOffCheckedOutItems) {
    auto anna = create_with_bob();
    ASSERT_TRUE(anna);
    std::string error;
    ASSERT_TRUE(anna->save_image(sample_image(3), error)) << error;
    auto bob = open_as("bob", "Builder#7");
    ASSERT_TRUE(bob);

    ASSERT_TRUE(anna->write_item({7, 2, {1, 1, 1}}, error)) << error;
    Item_record seen;
    ASSERT_TRUE(bob->read_item(7, 2, seen, error)) << error;
    EXPECT_EQ(seen.properties, (std::vector<std::uint8_t>{1, 1, 1}));

    std::string holder;
    ASSERT_TRUE(anna->check_out(7, 2, holder, error)) << error;
    EXPECT_TRUE(anna->check_out(7, 2, holder, error)) << "taking one's own item again";
    EXPECT_FALSE(bob->check_out(7, 2, holder, error));
    EXPECT_EQ(holder, "anna");
    EXPECT_FALSE(bob->write_item({7, 2, {2}}, error));
    EXPECT_FALSE(bob->delete_item(7, 2, error));
    // A whole save touching the held item writes nothing at all.
    Archive_image img = sample_image(3);
    img.items[0].properties = {5};
    EXPECT_FALSE(bob->save_image(img, error));
    ASSERT_TRUE(bob->read_item(7, 1, seen, error));
    EXPECT_NE(seen.properties, std::vector<std::uint8_t>{5});
    ASSERT_TRUE(anna->read_item(7, 2, seen, error));
    EXPECT_EQ(seen.properties, (std::vector<std::uint8_t>{1, 1, 1}));

    // Bob cannot release Anna's lock; once she checks in, he can work.
    ASSERT_TRUE(bob->check_in(7, 2, error));
    EXPECT_FALSE(bob->check_out(7, 2, holder, error));
    ASSERT_TRUE(anna->check_in(7, 2, error));
    ASSERT_TRUE(bob->check_out(7, 2, holder, error)) << error;
    EXPECT_TRUE(bob->write_item({7, 2, {2}}, error)) << error;
}

// Read items stay cached up to the size set, the least recently read going first: one another user
// changed since is still seen as it was read, one pushed out is read again.
TEST_P(DatabaseTest, ReadItemsStayCachedUpToTheSizeSet) {
    auto anna = create_with_bob();
    ASSERT_TRUE(anna);
    std::string error;
    ASSERT_TRUE(anna->save_image(sample_image(4), error)) << error;
    auto bob = open_as("bob", "Builder#7");
    ASSERT_TRUE(bob);
    bob->set_items_cache_size(2);
    Item_record seen;
    for (std::uint32_t lo : {1u, 2u, 3u, 2u}) // 1 goes first, 2 was read last
        ASSERT_TRUE(bob->read_item(7, lo, seen, error)) << error;
    EXPECT_EQ(bob->cached_items(), 2u);
    for (std::uint32_t lo : {1u, 2u, 3u})
        ASSERT_TRUE(anna->write_item({7, lo, {9}}, error)) << error;
    struct Case {
        std::uint32_t lo;
        bool changed;
    } cases[] = {{2, false}, {3, false}, {1, true}};
    for (const auto& c : cases) {
        ASSERT_TRUE(bob->read_item(7, c.lo, seen, error)) << error;
        EXPECT_EQ(seen.properties == std::vector<std::uint8_t>{9}, c.changed) << c.lo;
    }
    // Reading the whole project, or writing an item, takes what the database holds now.
    Archive_image image;
    ASSERT_TRUE(bob->load_image(image, error)) << error;
    EXPECT_EQ(bob->cached_items(), 0u);
    ASSERT_TRUE(bob->read_item(7, 2, seen, error));
    EXPECT_EQ(seen.properties, std::vector<std::uint8_t>{9});
    bob->set_items_cache_size(0);
    EXPECT_EQ(bob->cached_items(), 0u);
    ASSERT_TRUE(bob->read_item(7, 2, seen, error));
    EXPECT_EQ(bob->cached_items(), 0u) << "a size of 0 keeps none";
}

TEST_P(DatabaseTest, OldLocksOfAVanishedClientAreErased) {
    auto anna = create();
    ASSERT_TRUE(anna);
    std::string error, holder;
    ASSERT_TRUE(anna->check_out(7, 9, holder, error));
    ASSERT_TRUE(anna->erase_old_locks(60, error)) << error;
    const Value key[] = {std::int64_t(7), std::int64_t(9)};
    std::vector<Row> rows;
    ASSERT_TRUE(anna->connection().execute("SELECT owner FROM vq_locks WHERE id_hi = ? AND id_lo = ?", key,
                                           &rows, error));
    EXPECT_EQ(rows.size(), 1u) << "a fresh lock stays";
    ASSERT_TRUE(anna->erase_old_locks(-60, error)) << error;
    rows.clear();
    ASSERT_TRUE(anna->connection().execute("SELECT owner FROM vq_locks WHERE id_hi = ? AND id_lo = ?", key,
                                           &rows, error));
    EXPECT_TRUE(rows.empty());
}

TEST_P(DatabaseTest, ClearingTheLockTableTakesOnlyLocksOfItemsNoLongerStored) {
    auto anna = create();
    ASSERT_TRUE(anna);
    std::string error, holder;
    ASSERT_TRUE(anna->write_item({7, 1, {1}}, error)) << error;
    ASSERT_TRUE(anna->check_out(7, 1, holder, error)) << error; // a stored item
    ASSERT_TRUE(anna->check_out(7, 8, holder, error)) << error; // never stored
    ASSERT_TRUE(anna->check_out(9, 3, holder, error)) << error; // never stored
    const auto claims = [&] {
        std::vector<Row> found;
        EXPECT_TRUE(anna->connection().execute("SELECT owner FROM vq_locks WHERE id_hi = 0 AND id_lo = 0", {},
                                               &found, error))
            << error;
        return found.size();
    };
    const std::size_t claims_before = claims();
    long cleared = -1;
    // Tables that keep no such rows clear nothing.
    ASSERT_TRUE(anna->clear_table_info_rows(Project_database::table_items, cleared, error)) << error;
    EXPECT_EQ(cleared, 0);
    ASSERT_TRUE(anna->clear_table_info_rows(Project_database::table_locks, cleared, error)) << error;
    EXPECT_EQ(cleared, 2);
    std::vector<Row> rows;
    ASSERT_TRUE(
        anna->connection().execute("SELECT id_hi, id_lo FROM vq_locks WHERE id_hi <> 0", {}, &rows, error))
        << error;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<std::int64_t>(rows[0][1]), 1);
    EXPECT_EQ(claims(), claims_before) << "the claim on the project is no item's lock: it stays";
    ASSERT_TRUE(anna->clear_table_info_rows(Project_database::table_locks, cleared, error)) << error;
    EXPECT_EQ(cleared, 0) << "a second sweep finds nothing";
}

TEST_P(DatabaseTest, KilledClientLosesNoCommittedData) {
    // The child commits one item, then dies in the middle of a transaction.
    ASSERT_NO_FATAL_FAILURE(kill_session_after([](Project_database& db, std::string& error) {
        if (!db.write_item({7, 1, {1}}, error))
            return false;
        db.connection().execute(db.connection().begin_write(), {}, nullptr, error);
        const Value v[] = {std::int64_t(7), std::int64_t(2), Blob{2}};
        db.connection().execute("INSERT INTO vq_items (id_hi, id_lo, properties) VALUES (?, ?, ?)", v,
                                nullptr, error);
        return true;
    }));

    auto db = open_as("anna", "Secret#1");
    ASSERT_TRUE(db);
    std::string error;
    Item_record item;
    ASSERT_TRUE(db->read_item(7, 1, item, error)) << error;
    EXPECT_EQ(item.properties, std::vector<std::uint8_t>{1});
    EXPECT_FALSE(db->read_item(7, 2, item, error)) << "the open transaction must not survive";
    // The dead client's transaction holds nothing: this one can write at once.
    EXPECT_TRUE(db->write_item({7, 2, {3}}, error)) << error;
}

// A database file deleted, replaced or damaged under an open session: the save is refused, as the
// load is, and the texts quote no damaged bytes.
TEST(SqliteFile, SaveIntoAMissingReplacedOrDamagedFileIsRefused) {
    std::string error;
    Db_driver* driver = load_database_driver("sqlite", error);
    if (!driver)
        GTEST_SKIP() << "driver not built: " << error;
    const auto dir = std::filesystem::temp_directory_path() / ("vqdb-file-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* name;
        void (*harm)(const std::string& file);
    } cases[] = {
        {"deleted", [](const std::string& file) { std::filesystem::remove(file); }},
        {"replaced",
         [](const std::string& file) {
             std::filesystem::copy_file(file, file + ".copy");
             std::filesystem::rename(file + ".copy", file);
         }},
        {"damaged",
         [](const std::string& file) {
             // The later pages, where the items are, overwritten with bytes that are no text.
             const auto size = std::filesystem::file_size(file);
             std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(static_cast<std::streamoff>(size / 2));
             for (auto i = size / 2; i < size; ++i)
                 f.put(static_cast<char>(i % 7 == 0 ? 0x01 : 0xFE));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = (dir / (std::string(c.name) + ".vqdb")).string();
        {
            auto db = Project_database::create(*driver, file, "anna", "Secret#1", error);
            ASSERT_TRUE(db) << error;
            ASSERT_TRUE(db->save_image(sample_image(400), error)) << error;
        }
        auto db = Project_database::open(*driver, file, error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->login("anna", "Secret#1", error)) << error;
        c.harm(file);
        error.clear();
        EXPECT_FALSE(db->save_image(sample_image(10), error));
        EXPECT_FALSE(error.empty());
        for (const char ch : error)
            EXPECT_TRUE(static_cast<unsigned char>(ch) >= 0x20 && static_cast<unsigned char>(ch) < 0x80)
                << "a raw byte in: " << error;
        EXPECT_FALSE(db->alive() && std::string(c.name) != "damaged");
    }
    std::filesystem::remove_all(dir);
}

// A database file this user may not write, in a folder they may or may not write: it opens for
// reading, its project loads whole, and a save is refused as a read-only file's, not as a damaged one.
// The superuser is bound by no file mode, so the reader runs as an unprivileged user.
TEST(SqliteFile, AReadOnlyDatabaseOpensForReadingAndRefusesToBeWritten) {
    std::string error;
    Db_driver* driver = load_database_driver("sqlite", error);
    if (!driver)
        GTEST_SKIP() << "driver not built: " << error;
    const passwd* nobody = ::geteuid() == 0 ? ::getpwnam("nobody") : nullptr;
    if (::geteuid() == 0 && !nobody)
        GTEST_SKIP() << "no unprivileged user to read as";
    const struct Case {
        const char* name;
        bool folder_writable;
    } cases[] = {{"read-only file", true}, {"read-only file in a read-only folder", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto dir = std::filesystem::temp_directory_path() /
                         ("vqdb-ro-" + std::to_string(getpid()) + (c.folder_writable ? "-w" : "-r"));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string file = (dir / "shared.vqdb").string();
        {
            auto db = Project_database::create(*driver, file, "anna", "Secret#1", error);
            ASSERT_TRUE(db) << error;
            ASSERT_TRUE(db->save_image(sample_image(30), error)) << error;
        }
        ASSERT_FALSE(std::filesystem::exists(file + "-wal") && std::filesystem::file_size(file + "-wal") > 0);
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        ASSERT_EQ(::chmod(dir.c_str(), c.folder_writable ? 0755 : 0555), 0);
        if (nobody) {
            ASSERT_EQ(::chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (nobody && (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0))
                _exit(10);
            std::string why;
            auto db = Project_database::open(*driver, file, why);
            if (!db) {
                std::fprintf(stderr, "open: %s\n", why.c_str());
                _exit(11);
            }
            Archive_image back;
            if (!db->login("anna", "Secret#1", why) || !db->load_image(back, why) ||
                back.items.size() != 30) {
                std::fprintf(stderr, "read: %s\n", why.c_str());
                _exit(12);
            }
            why.clear();
            if (db->save_image(sample_image(3), why) || why.find("read-only") == std::string::npos) {
                std::fprintf(stderr, "save: %s\n", why.c_str());
                _exit(13);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the reader stopped at step " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
        ::chmod(dir.c_str(), 0755);
        std::filesystem::remove_all(dir);
    }
}

// A server user who may not read the project's tables is told so, with the server's reason; only a
// database without the tables holds no project.
TEST(PostgresqlRoles, AUserWithoutRightsIsToldSoNotThatThereIsNoProject) {
    std::string error;
    Db_driver* driver = load_database_driver("postgresql", error);
    if (!driver)
        GTEST_SKIP() << "driver not built: " << error;
    std::string why;
    auto* server = pg_server(why);
    if (!server)
        GTEST_SKIP() << "no PostgreSQL server for the test: " << why;
    auto admin = driver->open(server->conninfo("postgres"), false, error);
    ASSERT_TRUE(admin) << error;
    ASSERT_TRUE(admin->execute("CREATE DATABASE roles_db", {}, nullptr, error)) << error;
    ASSERT_TRUE(admin->execute("CREATE DATABASE roles_empty", {}, nullptr, error)) << error;
    ASSERT_TRUE(admin->execute("CREATE ROLE reader LOGIN", {}, nullptr, error)) << error;
    ASSERT_TRUE(Project_database::create(*driver, server->conninfo("roles_db"), "anna", "Secret#1", error))
        << error;
    const auto as_reader = [&](const std::string& dbname) {
        std::string info = server->conninfo(dbname);
        info.replace(info.find("user=vq"), 7, "user=reader");
        return info;
    };
    const struct Case {
        const char* name;
        const char* database;
        const char* grant; // run in the database first, as its owner
        const char* told;  // null: it opens
    } cases[] = {
        {"no rights on the tables", "roles_db", nullptr, "may not read"},
        {"an empty database", "roles_empty", nullptr, "holds no project"},
        {"reading granted", "roles_db", "GRANT SELECT ON ALL TABLES IN SCHEMA public TO reader", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.grant) {
            auto owner = driver->open(server->conninfo(c.database), false, error);
            ASSERT_TRUE(owner) << error;
            ASSERT_TRUE(owner->execute(c.grant, {}, nullptr, error)) << error;
        }
        error.clear();
        auto db = Project_database::open(*driver, as_reader(c.database), error);
        if (!c.told) {
            EXPECT_TRUE(db) << error;
            continue;
        }
        EXPECT_FALSE(db);
        EXPECT_NE(error.find(c.told), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DatabaseTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return std::string(info.param); });

TEST(DriverLoader, OnlyPlainNamesFromTheProgramFolderLoad) {
    struct Case {
        const char* name;
        bool loads;
    } cases[] = {
        {"sqlite", true},     {"", false},   {"../bin/sqlite", false}, {"/tmp/x", false}, {"a/b", false},
        {"sqlite.so", false}, {"..", false}, {"nosuchdriver", false},
    };
    for (const auto& c : cases) {
        std::string error;
        Db_driver* d = load_database_driver(c.name, error);
        EXPECT_EQ(d != nullptr, c.loads) << c.name << ": " << error;
        if (!c.loads) {
            EXPECT_FALSE(error.empty()) << c.name;
        }
    }
    std::string error;
    EXPECT_STREQ(load_database_driver("sqlite", error)->name(), "sqlite");
}

TEST(DriverLoader, TheDriverListNamesThePlainDriverLibrariesOfTheFolder) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("vq-drivers-" + std::to_string(getpid()));
    fs::create_directories(dir);
    for (const char* file : {"libvqdb_sqlite.so", "libvqdb_postgresql.so", "libvqdb_.so", "libvqdb_a b.so",
                             "libvqdb_x.so.1", "libother.so", "vqdb_y.so"})
        std::ofstream(dir / file) << "";
    EXPECT_EQ(available_database_drivers(dir.string()), (std::vector<std::string>{"postgresql", "sqlite"}));
    EXPECT_TRUE(available_database_drivers((dir / "missing").string()).empty());
    fs::remove_all(dir);
    const auto built = available_database_drivers();
    EXPECT_NE(std::find(built.begin(), built.end(), "sqlite"), built.end()) << "the program's folder";
}

TEST(DriverLoader, PostgresqlRefusesAPasswordInTheConnectionText) {
    std::string error;
    Db_driver* d = load_database_driver("postgresql", error);
    if (!d)
        GTEST_SKIP() << error;
    EXPECT_FALSE(d->open("host=/nonexistent dbname=x password=hunter2", false, error));
    EXPECT_EQ(error.find("hunter2"), std::string::npos);
    EXPECT_NE(error.find("password"), std::string::npos);
}

} // namespace
