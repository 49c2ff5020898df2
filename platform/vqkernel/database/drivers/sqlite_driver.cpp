// The embedded database driver: one SQLite file, shared by the processes that open it.
#include "vqkernel/database/database_driver.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace kernel::database;

class Sqlite_connection final : public Db_connection {
public:
    Sqlite_connection(sqlite3* db, std::string path, bool read_only = false)
        : m_db(db), m_path(std::move(path)), m_read_only(read_only) {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0) {
            m_file = true;
            m_dev = st.st_dev;
            m_ino = st.st_ino;
        }
    }
    ~Sqlite_connection() override { sqlite3_close_v2(m_db); }

    bool execute(std::string_view sql, std::span<const Value> params, std::vector<Row>* rows,
                 std::string& error) override {
        sqlite3_stmt* stmt = prepare(sql, error);
        if (!stmt)
            return false;
        const bool ok = bind(stmt, params, error) && run(stmt, rows, error);
        sqlite3_finalize(stmt);
        return ok;
    }

    bool execute_batch(std::string_view sql, std::span<const Row> param_rows, std::string& error) override {
        if (param_rows.empty())
            return true;
        sqlite3_stmt* stmt = prepare(sql, error);
        if (!stmt)
            return false;
        bool ok = true;
        for (const Row& params : param_rows) {
            ok = bind(stmt, params, error) && run(stmt, nullptr, error);
            if (!ok)
                break;
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
        sqlite3_finalize(stmt);
        return ok;
    }

    bool has_table(std::string_view name, bool& yes, std::string& error) override {
        std::vector<Row> rows;
        const Value params[] = {std::string(name)};
        if (!execute("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?", params, &rows,
                     error))
            return false;
        const auto* n =
            rows.size() == 1 && rows[0].size() == 1 ? std::get_if<std::int64_t>(&rows[0][0]) : nullptr;
        yes = n && *n > 0;
        return true;
    }

    const char* begin_write() const override { return "BEGIN IMMEDIATE"; }

    const char* blob_type() const override { return "BLOB"; }
    // The file still under the name it was opened by: a deleted or replaced one takes writes no one
    // will ever read.
    bool alive() override {
        struct stat st {};
        return !m_file || (::stat(m_path.c_str(), &st) == 0 && st.st_dev == m_dev && st.st_ino == m_ino);
    }

    bool intact(std::string& error) override {
        if (m_read_only) {
            error = "the database file " + m_path +
                    " is read-only: it was opened for reading, nothing is written";
            return false;
        }
        if (!alive()) {
            error = "the database file " + m_path + " was deleted or replaced since it was opened";
            return false;
        }
        std::vector<Row> rows;
        std::string failure;
        std::string verdict;
        if (!execute("PRAGMA quick_check(1)", {}, &rows, failure) || rows.size() != 1 ||
            rows[0].size() != 1 || !std::holds_alternative<std::string>(rows[0][0]) ||
            (verdict = std::get<std::string>(rows[0][0])) != "ok") {
            error = "the database file " + m_path + " is damaged";
            return false;
        }
        return true;
    }

private:
    sqlite3_stmt* prepare(std::string_view sql, std::string& error) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(m_db);
            sqlite3_finalize(stmt);
            return nullptr;
        }
        if (!stmt)
            error = "empty statement";
        return stmt;
    }

    bool bind(sqlite3_stmt* stmt, std::span<const Value> params, std::string& error) {
        if (static_cast<std::size_t>(sqlite3_bind_parameter_count(stmt)) != params.size()) {
            error = "parameter count does not match the statement";
            return false;
        }
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            const Value& v = params[i];
            int rc = SQLITE_OK;
            if (auto* x = std::get_if<std::int64_t>(&v))
                rc = sqlite3_bind_int64(stmt, n, *x);
            else if (auto* d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(stmt, n, *d);
            else if (auto* s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text64(stmt, n, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
            else if (auto* b = std::get_if<Blob>(&v))
                // A zero-length blob is still a blob, not null.
                rc = b->empty() ? sqlite3_bind_zeroblob(stmt, n, 0)
                                : sqlite3_bind_blob64(stmt, n, b->data(), b->size(), SQLITE_STATIC);
            else
                rc = sqlite3_bind_null(stmt, n);
            if (rc != SQLITE_OK) {
                error = sqlite3_errmsg(m_db);
                return false;
            }
        }
        return true;
    }

    bool run(sqlite3_stmt* stmt, std::vector<Row>* rows, std::string& error) {
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (!rows)
                continue;
            Row row;
            const int cols = sqlite3_column_count(stmt);
            row.reserve(static_cast<std::size_t>(cols));
            for (int c = 0; c < cols; ++c) {
                switch (sqlite3_column_type(stmt, c)) {
                case SQLITE_INTEGER:
                    row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.emplace_back(sqlite3_column_double(stmt, c));
                    break;
                case SQLITE_TEXT: {
                    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                    row.emplace_back(std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
                    break;
                }
                case SQLITE_BLOB: {
                    auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, c));
                    const int n = sqlite3_column_bytes(stmt, c);
                    row.emplace_back(n > 0 ? Blob(p, p + n) : Blob());
                    break;
                }
                default:
                    row.emplace_back(std::monostate{});
                }
            }
            rows->push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            error = sqlite3_errmsg(m_db);
            return false;
        }
        return true;
    }

    sqlite3* m_db;
    std::string m_path;
    bool m_read_only = false;
    bool m_file = false; // not a database in memory
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};

class Sqlite_driver final : public Db_driver {
public:
    const char* name() const override { return "sqlite"; }

    std::unique_ptr<Db_connection> open(const std::string& database, bool create,
                                        std::string& error) override {
        // A file this user may not write is read, not written: opened for reading only, as it is.
        if (!create && database != ":memory:" && ::access(database.c_str(), F_OK) == 0 &&
            ::access(database.c_str(), W_OK) != 0)
            return open_read_only(database, error);
        sqlite3* db = nullptr;
        const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(database.c_str(), &db, flags, nullptr) != SQLITE_OK) {
            error = db ? sqlite3_errmsg(db) : "out of memory";
            sqlite3_close_v2(db);
            return nullptr;
        }
        // Several users share the file: wait for each other's short write transactions, and keep readers
        // off the writers' way. Synchronous commits mean a killed client loses nothing it committed.
        sqlite3_busy_timeout(db, 10000);
        char* msg = nullptr;
        if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;",
                         nullptr, nullptr, &msg) != SQLITE_OK) {
            error = msg ? msg : sqlite3_errmsg(db);
            sqlite3_free(msg);
            sqlite3_close_v2(db);
            return nullptr;
        }
        return std::make_unique<Sqlite_connection>(db, database);
    }

private:
    static std::string file_uri(const std::string& path, bool immutable) {
        std::string uri = "file:";
        static const char hex[] = "0123456789ABCDEF";
        for (const unsigned char c : path) {
            if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7F) {
                uri += '%';
                uri += hex[c >> 4];
                uri += hex[c & 15];
            } else {
                uri += static_cast<char>(c);
            }
        }
        return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
    }

    static sqlite3* open_uri(const std::string& uri) {
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db);
            return nullptr;
        }
        sqlite3_busy_timeout(db, 10000);
        return db;
    }

    static bool readable(sqlite3* db, std::string& error) {
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        error = sqlite3_errmsg(db);
        return false;
    }

    static std::unique_ptr<Db_connection> open_read_only(const std::string& database, std::string& error) {
        sqlite3* db = open_uri(file_uri(database, false));
        if (db && readable(db, error))
            return std::make_unique<Sqlite_connection>(db, database, true);
        sqlite3_close_v2(db);
        // The shared index of a database kept in write-ahead mode cannot be made beside a file in a
        // folder this user may not write either. With no pending log beside it, the file alone is
        // the whole database, and is read as it is.
        struct stat wal {};
        if (::stat((database + "-wal").c_str(), &wal) == 0 && wal.st_size > 0) {
            error = "the database file " + database +
                    " is read-only and its log of recent changes cannot be read with it (" + error + ")";
            return nullptr;
        }
        db = open_uri(file_uri(database, true));
        if (db && readable(db, error))
            return std::make_unique<Sqlite_connection>(db, database, true);
        sqlite3_close_v2(db);
        error = "the database file " + database + " cannot be read: " + error;
        return nullptr;
    }
};

Sqlite_driver g_driver;

} // namespace

extern "C" __attribute__((visibility("default"))) Db_driver* vq_database_driver(int interface_version) {
    return interface_version == driver_interface_version ? &g_driver : nullptr;
}
