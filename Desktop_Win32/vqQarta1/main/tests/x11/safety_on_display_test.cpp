// Keeping a planner's work safe, at the display: a project bound to a database comes back offline with
// "Lavora offline" there to take it online, and a script that runs away is stopped by Esc or Ctrl+Break.
#include "x_fixture.h"

#include <sqlite3.h>
#include <zlib.h>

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

} // namespace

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
    for (const char* key : {"Escape", "ctrl+Pause"}) {
        SCOPED_TRACE(key);
        start_program({project.string(), "-e", "while true\nwend"});
        // A program busy with a script never settles: its window is taken as it shows, and the keys go
        // without waiting for the program to be ready.
        const std::optional<Top_window> main =
            wait_window([](const Top_window& w) { return !w.override_redirect; });
        ASSERT_TRUE(main);
        m_main = main->id;
        input().set_ready_wait(nullptr);
        // The loop is under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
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

INSTANTIATE_TEST_SUITE_P(X, SafetyOnDisplay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "openbox" : "bare");
                         });

} // namespace x11test
