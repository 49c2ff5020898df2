// Saves killed at random moments, while another program now and then changes the file the saving
// process holds open: whatever moment the process dies at, the project on disk opens whole. It is the
// one of the last complete save or a later one, or the other program's project as that program wrote
// it; never a mix of the two.
#include "document_test_support.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class Document_interrupted_save : public Document_fixture {};

using Bytes = std::vector<std::uint8_t>;

// The child: opens the project and saves it over and over, changing it each time, until it is killed.
// It reports that it opened the project (-1), then the round of each save it finished.
[[noreturn]] void save_until_killed(CRureVevDoc* doc, const std::string& file, int first_round,
                                    int report_fd) {
    // The saves it is killed in leave their notes in the test's folder, not in the user's own.
    ::setenv("XDG_STATE_HOME", (std::filesystem::path(file).parent_path().parent_path() / "state").c_str(),
             1);
    if (!doc->OnOpenDocument(file.c_str()))
        ::_exit(3);
    const std::int32_t opened = -1;
    if (::write(report_fd, &opened, sizeof opened) != sizeof opened)
        ::_exit(4);
    qThread* thread = Qarta_server::get_current_calling_thread();
    for (std::int32_t round = first_round; round < first_round + 2000; ++round) {
        qType* activity = qEngine_resources::instance().get_qtype("Activity");
        qItem* first = activity->GetQAllItemCollection()->GetAt(0);
        first->SetProperty(thread, "Code", variant(("round " + std::to_string(round)).c_str()));
        thread->commit_transaction();
        if (!doc->DoSave(file.c_str()))
            ::_exit(5);
        if (::write(report_fd, &round, sizeof round) != sizeof round)
            ::_exit(6);
    }
    ::_exit(0);
}

struct Row_id {
    std::uint32_t hi = 0, lo = 0;
};

// The stored bytes of an item's row, read as any SQLite reader reads them; empty when not found.
Bytes row_of(sqlite3* db, const char* schema, Row_id id) {
    const std::string sql =
        std::string("SELECT properties FROM ") + schema + ".items WHERE id_hi=? AND id_lo=?";
    sqlite3_stmt* s = nullptr;
    Bytes out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
        sqlite3_bind_int64(s, 1, id.hi);
        sqlite3_bind_int64(s, 2, id.lo);
        if (sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            out.assign(p, p + sqlite3_column_bytes(s, 0));
        }
    }
    sqlite3_finalize(s);
    return out;
}

Bytes row_in_file(const std::string& file, Row_id id) {
    sqlite3* db = nullptr;
    Bytes out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        out = row_of(db, "main", id);
    }
    sqlite3_close(db);
    return out;
}

// Refused, not failed: the file was busy or moved, or the hot journal SQLite found was gone when it
// came to delete it (the saving program, killed or not, took it first), whether the other program was
// writing or still reading the schema.
bool refused_by_the_saver(sqlite3* db) {
    const int extended = sqlite3_extended_errcode(db);
    return extended == SQLITE_READONLY_DBMOVED || extended == SQLITE_IOERR_DELETE_NOENT ||
           sqlite3_errcode(db) == SQLITE_BUSY;
}

// Another program's change to the project file, through SQLite as the sqlite3 tool's: the row of
// `renamed` takes its bytes and check from `marked`, where that activity has another name, either in
// the file itself or in a page copy of it that is then renamed over it. Answers the row of `kept` as
// the file holds it after the change; empty when the change failed, and `error` tells why. `refused`
// is set when SQLite gave up the change, changing nothing: the file it opened had been replaced
// meanwhile (by the saving program's whole save), or the saving program's back-to-back saves kept
// the file locked past the wait.
Bytes change_elsewhere(const std::string& file, const std::string& marked, const std::string& copy,
                       bool by_rename, Row_id renamed, Row_id kept, std::string& error, bool& refused) {
    sqlite3* db = nullptr;
    bool ok = false;
    if (by_rename) {
        sqlite3* from = nullptr;
        ok = sqlite3_open_v2(file.c_str(), &from, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
             sqlite3_open(copy.c_str(), &db) == SQLITE_OK;
        sqlite3_busy_timeout(from, 300);
        sqlite3_backup* backup = ok ? sqlite3_backup_init(db, "main", from, "main") : nullptr;
        const int step = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        refused = step == SQLITE_BUSY || step == SQLITE_LOCKED;
        ok = step == SQLITE_DONE;
        ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        sqlite3_close(from);
    } else {
        ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK;
    }
    sqlite3_busy_timeout(db, 300);
    const auto run = [&](const std::string& sql) {
        if (ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            refused = refused_by_the_saver(db);
            error =
                sql + ": " + sqlite3_errmsg(db) + " (" + std::to_string(sqlite3_extended_errcode(db)) + ")";
            ok = false;
        }
    };
    if (!ok)
        error = "cannot copy " + file;
    const std::string row = " FROM m.items WHERE id_hi=" + std::to_string(renamed.hi) +
                            " AND id_lo=" + std::to_string(renamed.lo) + ")";
    // Files that keep a check of each row take the row's check along. Even the file's schema may be
    // kept from this reader for a while by the saving program's back-to-back saves.
    bool checked = false;
    sqlite3_stmt* s = nullptr;
    if (ok) {
        const bool asked =
            sqlite3_prepare_v2(db, "SELECT count(*) FROM pragma_table_info('items') WHERE name='crc'", -1, &s,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW;
        if (asked) {
            checked = sqlite3_column_int(s, 0) == 1;
        } else {
            refused = refused_by_the_saver(db);
            error = std::string("cannot read the schema: ") + sqlite3_errmsg(db) + " (" +
                    std::to_string(sqlite3_extended_errcode(db)) + ")";
            ok = false;
        }
    }
    sqlite3_finalize(s);
    run("ATTACH '" + marked + "' AS m");
    run("BEGIN IMMEDIATE");
    run("UPDATE items SET properties=(SELECT properties" + row + (checked ? ", crc=(SELECT crc" + row : "") +
        " WHERE id_hi=" + std::to_string(renamed.hi) + " AND id_lo=" + std::to_string(renamed.lo));
    if (ok && sqlite3_changes(db) != 1) {
        error = "no row to change";
        ok = false;
    }
    Bytes kept_row = ok ? row_of(db, "main", kept) : Bytes{};
    run("COMMIT");
    sqlite3_close(db);
    if (ok && by_rename && ::rename(copy.c_str(), file.c_str()) != 0) {
        error = "cannot rename " + copy;
        ok = false;
    }
    return ok ? kept_row : Bytes{};
}

// How many kills a run makes: a modest count by default, more when asked for by hand.
int kill_runs() {
    const char* asked = std::getenv("VQ_KILLED_SAVE_RUNS");
    const int runs = asked ? std::atoi(asked) : 0;
    return runs > 0 ? runs : 200;
}

TEST_F(Document_interrupted_save, KilledSavesAlwaysLeaveAReadableProject) {
    std::vector<std::string> names;
    for (int i = 0; i < 50; ++i)
        names.push_back("Activity " + std::to_string(i));
    CRureVevDoc* doc = new_planning_project(names);
    const std::string file = path("projects/site.qvp");
    // The other program's version of activity 5, under another name.
    std::filesystem::create_directories(path("elsewhere"));
    const std::string marked = path("elsewhere/marked.qvp");
    const std::string copy = path("elsewhere/copy.qvp");
    qThread* thread = Qarta_server::get_current_calling_thread();
    qCollection* all = qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection();
    const Row_id first{all->GetAt(0)->get_id_hi(), all->GetAt(0)->get_id_lo()};
    const Row_id fifth{all->GetAt(5)->get_id_hi(), all->GetAt(5)->get_id_lo()};
    ASSERT_TRUE(all->GetAt(5)->SetProperty(thread, "Name", variant("Renamed elsewhere")));
    thread->commit_transaction();
    ASSERT_EQ(m_archive.save(doc, marked, qarta_archive::save_copy), qarta_archive::result_loaded);
    ASSERT_TRUE(all->GetAt(5)->SetProperty(thread, "Name", variant(names[5].c_str())));
    thread->commit_transaction();
    ASSERT_TRUE(doc->DoSave(file.c_str()));
    doc->OnCloseDocument();
    const Bytes marked_row = row_in_file(marked, fifth);
    ASSERT_FALSE(marked_row.empty());

    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay_us(0, 10000);
    const int runs = kill_runs();
    int killed_while_saving = 0, theirs_kept = 0, changed_elsewhere = 0;
    for (int run = 0; run < runs; ++run) {
        // Every third run leaves the file alone; the others change it by SQLite in place or by rename.
        const int change = run % 3;
        int pipe_fds[2];
        ASSERT_EQ(::pipe(pipe_fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipe_fds[0]);
            save_until_killed(doc, file, run * 10000, pipe_fds[1]);
        }
        ::close(pipe_fds[1]);
        std::int32_t opened = 0;
        const bool started = ::read(pipe_fds[0], &opened, sizeof opened) == sizeof opened;
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        Bytes first_row_theirs;
        std::string change_error;
        bool refused = false;
        if (started && change != 0) {
            first_row_theirs =
                change_elsewhere(file, marked, copy, change == 2, fifth, first, change_error, refused);
            changed_elsewhere += first_row_theirs.empty() ? 0 : 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(started) << "run " << run << ": the child could not open the project";
        if (WIFSIGNALED(status))
            ++killed_while_saving;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0) << "run " << run;
        if (change != 0 && !refused) {
            ASSERT_FALSE(first_row_theirs.empty())
                << "run " << run << ": the other program could not write: " << change_error;
        }
        // The last save the child reported finished.
        std::int32_t last_saved = -1, round = 0;
        ::fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        while (::read(pipe_fds[0], &round, sizeof round) == sizeof round)
            last_saved = round;
        ::close(pipe_fds[0]);

        ASSERT_TRUE(doc->OnOpenDocument(file.c_str())) << "run " << run << ": " << doc->GetLastErrorText();
        EXPECT_EQ(activity_names().size(), names.size()) << "run " << run;
        qItem* first_activity =
            qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(0);
        if (row_in_file(file, fifth) == marked_row) {
            // The other program's project, whole: its first activity as the other program left it.
            ++theirs_kept;
            EXPECT_NE(change, 0) << "run " << run;
            EXPECT_EQ(row_in_file(file, first), first_row_theirs)
                << "run " << run << ": the file mixes the other program's activity 5 with a later save";
            qItem* fifth_activity =
                qEngine_resources::instance().get_qtype("Activity")->GetQAllItemCollection()->GetAt(5);
            ASSERT_TRUE(fifth_activity->SetProperty(thread, "Name", variant(names[5].c_str())));
            thread->commit_transaction();
            ASSERT_TRUE(doc->DoSave(file.c_str())) << "run " << run;
        } else if (last_saved >= 0) {
            // The program's project: the last save it finished, or one it was making when it died.
            const std::string code = first_activity->getQString("Code").str();
            ASSERT_EQ(code.rfind("round ", 0), 0u) << "run " << run << ": " << code;
            EXPECT_GE(std::atoi(code.c_str() + 6), last_saved)
                << "run " << run << ": a finished save was lost";
        }
        // What the killed save left beside the project is gone once the project is opened again.
        for (const auto& entry : std::filesystem::directory_iterator(path("projects"))) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(name == "site.qvp" || name == "site.qvw") << "run " << run << ": left over " << name;
        }
        doc->OnCloseDocument();
    }
    EXPECT_GT(killed_while_saving, runs * 3 / 4);
    // Both ends of the race are seen: files the program saved over the other program's change, and
    // the other program's files the killed program never reached.
    EXPECT_GT(theirs_kept, 0);
    EXPECT_LT(theirs_kept, changed_elsewhere);
    std::printf("%d runs: %d killed while saving, %d changed by another program, %d left as it wrote them\n",
                runs, killed_while_saving, changed_elsewhere, theirs_kept);
}

} // namespace
