// Keeping a planner's work safe, at the display: a project bound to a database comes back offline with
// "Lavora offline" there to take it online, a duration typed online reaches the database by "Conferma
// modifiche", and a script that runs away is stopped by Esc or Ctrl+Break.
#include "planner_journey.h"
#include "x_fixture.h"

#include <sqlite3.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace x11test {
namespace {

class SafetyOnDisplay : public OnDisplay {
protected:
    std::string program_log() const {
        std::ifstream in(m_scratch / "program.log");
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

void put_text(std::string& out, const std::string& s) {
    const auto n = static_cast<std::uint32_t>(s.size());
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(n >> (8 * i)));
    out += s;
}

// The check a project file keeps of a content record: a CRC-32 of its id, tag, version and data, each
// number as 8 bytes and each text after its length.
std::int64_t content_check(std::int64_t id, const std::string& tag, std::int64_t version,
                           const std::string& data) {
    uLong crc = crc32_z(0, nullptr, 0);
    const auto num = [&](std::int64_t v) {
        unsigned char b[8];
        for (int i = 0; i < 8; ++i)
            b[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i));
        crc = crc32_z(crc, b, sizeof b);
    };
    const auto text = [&](const std::string& v) {
        num(static_cast<std::int64_t>(v.size()));
        crc = crc32_z(crc, reinterpret_cast<const Bytef*>(v.data()), v.size());
    };
    num(id);
    text(tag);
    num(version);
    text(data);
    return static_cast<std::int64_t>(crc);
}

// Writes into the project file the record a database project keeps of its database: the driver, the
// database and the data mode.
bool bind_to_database(const std::filesystem::path& project, const std::string& database) {
    std::string record;
    put_text(record, "sqlite");
    put_text(record, database);
    record += std::string("\x02\0\0\0", 4);
    sqlite3* db = nullptr;
    if (sqlite3_open(project.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    bool ok = sqlite3_exec(db, "DELETE FROM contents WHERE id = 13", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* s = nullptr;
    ok = ok && sqlite3_prepare_v2(
                   db, "INSERT INTO contents(id, tag, version, data, crc) VALUES(13, 'DBBD', 1, ?, ?)", -1,
                   &s, nullptr) == SQLITE_OK;
    ok =
        ok &&
        sqlite3_bind_blob(s, 1, record.data(), static_cast<int>(record.size()), SQLITE_STATIC) == SQLITE_OK &&
        sqlite3_bind_int64(s, 2, content_check(13, "DBBD", 1, record)) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_DONE;
    sqlite3_finalize(s);
    ok = ok &&
         sqlite3_exec(db, "UPDATE meta SET value = (SELECT count(*) FROM contents) WHERE key = 'contents'",
                      nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The items a database holds, as another connection reads them: ids and stored values, one row a line.
std::string stored_items(const std::filesystem::path& database) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT id_hi, id_lo, hex(properties) FROM vq_items ORDER BY id_hi, id_lo",
                               -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                out += std::to_string(sqlite3_column_int64(s, 0)) + "." +
                       std::to_string(sqlite3_column_int64(s, 1)) + " ";
                out += reinterpret_cast<const char*>(sqlite3_column_text(s, 2));
                out += "\n";
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

} // namespace

// A planner's walk with a developer database: made from the Database menu, taken offline and online again
// there (the login is asked anew), a duration typed in the activities sheet, then Alt+D, C ("Conferma
// modifiche"): another connection finds the change in the database, which typing alone did not put there.
TEST_P(SafetyOnDisplay, ADurationTypedOnlineReachesTheDatabaseByConfermaModifiche) {
    const std::filesystem::path project =
        make_project("commit.qvp", numbered_activities(2, "C",
                                                       "  a.Start = #2027-03-01#\n"
                                                       "  a.End = a.Start + i * 1440\n"));
    const std::optional<Top_window> main = open_project_window(project);
    ASSERT_TRUE(main);
    const auto log_in = [&](const std::set<Window>& known) {
        const std::optional<Top_window> login = wait_new_window_titled(known, "Accesso");
        if (!login)
            return false;
        point_at(*login);
        input().type("anna");
        input().key("Tab");
        input().type("Secret#1");
        input().key("Return");
        return wait_gone(login->id) && wait_ready();
    };

    // "Create New Developer Database", the menu's second entry.
    point_at(*main);
    const std::optional<Top_window> save = project_file_for_new_database(1);
    ASSERT_TRUE(save);
    input().key("ctrl+a");
    input().type((projects() / "commit-bound.qvp").string());
    input().key("Return");
    ASSERT_TRUE(wait_gone(save->id));
    ASSERT_TRUE(wait_ready());
    shot("developer-database-made");
    const std::vector<std::filesystem::path> made = database_files(m_scratch);
    ASSERT_EQ(made.size(), 1u) << "the developer database was not made";
    ASSERT_TRUE(std::filesystem::exists(projects() / "commit-bound.qvp"));

    // Offline, then online again: the login is asked.
    point_at(*main);
    input().key("alt+d");
    input().key("o");
    ASSERT_TRUE(wait_ready());
    shot("offline");
    input().key("alt+d");
    shot("database-menu-offline");
    std::set<Window> known = known_windows();
    input().key("o");
    ASSERT_TRUE(log_in(known)) << "going online did not ask for the login";
    shot("online-again");
    const std::string before = stored_items(made[0]);
    ASSERT_FALSE(before.empty()) << "the database holds no items";

    // Ten working days for the first activity, typed in the sheet's Duration column: a click gives the
    // sheet the keys, Ctrl+Home goes to the first row's code, four columns on is its duration.
    const Box& c = main->client;
    input().click(c.x + c.w * 3 / 4, c.y + c.h / 2);
    ASSERT_TRUE(wait_ready());
    input().key("ctrl+Home");
    for (int i = 0; i < 4; ++i)
        input().key("Right");
    type_into_current_cell("10");
    ASSERT_TRUE(wait_ready());
    shot("duration-typed");
    std::vector<std::vector<std::string>> rows;
    EXPECT_TRUE(wait_until([&] {
        input().key("ctrl+a");
        input().key("ctrl+c");
        const std::optional<std::string> text = clipboard_text(dpy(), std::chrono::seconds(2));
        rows = text ? rows_of(*text) : std::vector<std::vector<std::string>>{};
        return rows.size() == 2 && rows[0].size() > 4 && rows[0][4] == "10";
    })) << "the sheet does not show the duration typed";
    if (!rows.empty() && !rows[0].empty()) {
        EXPECT_EQ(rows[0][0], "C1") << "the typing went into another column";
    }
    EXPECT_EQ(stored_items(made[0]), before) << "typing alone wrote the database";

    point_at(*main);
    input().key("alt+d");
    shot("database-menu-online");
    input().key("c");
    ASSERT_TRUE(wait_ready());
    shot("changes-committed");
    std::string after;
    EXPECT_TRUE(wait_until([&] { return (after = stored_items(made[0])) != before; }))
        << "\"Conferma modifiche\" left the database as it was";
    EXPECT_EQ(std::count(after.begin(), after.end(), '\n'), std::count(before.begin(), before.end(), '\n'))
        << "a changed duration adds or takes no item";
    EXPECT_TRUE(program_running());
}

// Reopened in a fresh program, a database project is offline: Alt+D, O ("Lavora offline") takes it online,
// which first asks for the login (or says the database cannot be reached).
TEST_P(SafetyOnDisplay, AReopenedDatabaseProjectCanGoOnline) {
    const std::filesystem::path project = make_project("bound.qvp");
    ASSERT_TRUE(bind_to_database(project, (projects() / "bound.vqdb").string()));
    start_program({project.string()});
    const std::optional<Top_window> main = wait_main_window();
    ASSERT_TRUE(main);
    shot("bound-project-open");
    point_at(*main);
    input().key("alt+d");
    shot("database-menu");
    const std::set<Window> known = known_windows();
    input().key("o");
    const std::optional<Top_window> asked = wait_new_dialog(known);
    shot("work-offline-chosen");
    ASSERT_TRUE(asked) << "\"Lavora offline\" is not enabled for the reopened database project";
    point_at(*asked);
    input().key("Escape");
    EXPECT_TRUE(wait_gone(asked->id));
    EXPECT_TRUE(program_running());
}

// A script that loops for ever in the program's window stops within a second of Esc, or of
// Ctrl+Break, and the program goes on.
TEST_P(SafetyOnDisplay, EscOrCtrlBreakStopsARunawayScript) {
    const std::filesystem::path project = make_project("loop.qvp");
    // The script writes a file just before its loop: the loop is under way once the file is there.
    const std::filesystem::path looping = m_scratch / "looping.lst";
    for (const char* key : {"Escape", "ctrl+Pause"}) {
        SCOPED_TRACE(key);
        std::filesystem::remove(looping);
        start_program({project.string(), "-e",
                       "system.ExportPresentationToText(self.Activities, \"Activities\", \"" +
                           looping.string() + "\")\nwhile true\nwend"});
        // A program busy with a script never settles: its window is taken as it shows, and the keys go
        // without waiting for the program to be ready.
        const std::optional<Top_window> main =
            wait_window([](const Top_window& w) { return !w.override_redirect; });
        ASSERT_TRUE(main);
        m_main = main->id;
        input().set_ready_wait(nullptr);
        ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(looping); }))
            << "the script did not start";
        const auto before = program_log();
        ASSERT_EQ(before.find("interrupted", before.rfind("---- run")), std::string::npos);
        point_at(*main);
        const auto pressed = std::chrono::steady_clock::now();
        input().key(key);
        const bool stopped = wait_until(
            [&] {
                const std::string log = program_log();
                return log.find("interrupted", log.rfind("---- run")) != std::string::npos;
            },
            std::chrono::milliseconds(5000));
        const auto took = std::chrono::steady_clock::now() - pressed;
        shot(std::string("after-") + key);
        input().set_ready_wait([this] { wait_ready(); });
        ASSERT_TRUE(stopped) << key << " did not stop the script";
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        // The program goes on: it draws the project it opened.
        if (const std::optional<Top_window> now = again(main->id)) {
            EXPECT_TRUE(wait_until([&] { return distinct_colours(dpy(), now->client) > 4; }))
                << "the main window was not drawn after the script stopped";
        }
        shot(std::string("going-on-after-") + key);
        EXPECT_TRUE(program_running()) << "the program ended with the script";
        close_program();
    }
}

INSTANTIATE_TEST_SUITE_P(X, SafetyOnDisplay, ::testing::Values(false, true), manager_name);

} // namespace x11test
