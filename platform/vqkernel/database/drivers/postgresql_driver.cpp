// The server database driver: a PostgreSQL database reached through libpq. Every value travels as a
// bound parameter in binary form; statements are the kernel's fixed texts with '?' turned into $n.
#include "vqkernel/database/database_driver.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstring>
#include <endian.h>

namespace {

using namespace kernel::database;

// Type numbers of the server's catalogue (fixed since its first releases).
constexpr Oid oid_bool = 16, oid_bytea = 17, oid_int8 = 20, oid_int2 = 21, oid_int4 = 23, oid_text = 25,
              oid_float4 = 700, oid_float8 = 701, oid_varchar = 1043, oid_name = 19;

// The kernel's statements hold no quoted text, so every '?' is a parameter.
std::string numbered(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    for (char c : sql) {
        if (c == '?')
            out += '$' + std::to_string(++n);
        else
            out += c;
    }
    return out;
}

struct Bound {
    std::vector<Oid> types;
    std::vector<std::string> storage;
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;

    void bind(std::span<const Value> params) {
        const std::size_t n = params.size();
        types.assign(n, 0);
        storage.assign(n, std::string());
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 1);
        for (std::size_t i = 0; i < n; ++i) {
            const Value& v = params[i];
            if (auto* x = std::get_if<std::int64_t>(&v)) {
                const std::uint64_t be = htobe64(static_cast<std::uint64_t>(*x));
                storage[i].assign(reinterpret_cast<const char*>(&be), 8);
                types[i] = oid_int8;
            } else if (auto* d = std::get_if<double>(&v)) {
                std::uint64_t bits;
                std::memcpy(&bits, d, 8);
                bits = htobe64(bits);
                storage[i].assign(reinterpret_cast<const char*>(&bits), 8);
                types[i] = oid_float8;
            } else if (auto* s = std::get_if<std::string>(&v)) {
                storage[i] = *s;
                types[i] = oid_text;
            } else if (auto* b = std::get_if<Blob>(&v)) {
                storage[i].assign(reinterpret_cast<const char*>(b->data()), b->size());
                types[i] = oid_bytea;
            } else {
                continue; // null: no value pointer
            }
            values[i] = storage[i].data();
            lengths[i] = static_cast<int>(storage[i].size());
        }
    }
};

std::uint64_t read_be(const char* p, int n) {
    std::uint64_t x = 0;
    for (int i = 0; i < n; ++i)
        x = (x << 8) | static_cast<unsigned char>(p[i]);
    return x;
}

bool read_rows(PGresult* res, std::vector<Row>& rows, std::string& error) {
    const int nrows = PQntuples(res), ncols = PQnfields(res);
    rows.reserve(rows.size() + static_cast<std::size_t>(nrows));
    for (int r = 0; r < nrows; ++r) {
        Row row;
        row.reserve(static_cast<std::size_t>(ncols));
        for (int c = 0; c < ncols; ++c) {
            if (PQgetisnull(res, r, c)) {
                row.emplace_back(std::monostate{});
                continue;
            }
            const char* p = PQgetvalue(res, r, c);
            const int len = PQgetlength(res, r, c);
            const Oid type = PQftype(res, c);
            auto need = [&](int n) {
                if (len == n)
                    return true;
                error = "unexpected column size";
                return false;
            };
            switch (type) {
            case oid_int8:
                if (!need(8))
                    return false;
                row.emplace_back(static_cast<std::int64_t>(read_be(p, 8)));
                break;
            case oid_int4:
                if (!need(4))
                    return false;
                row.emplace_back(static_cast<std::int64_t>(static_cast<std::int32_t>(read_be(p, 4))));
                break;
            case oid_int2:
                if (!need(2))
                    return false;
                row.emplace_back(static_cast<std::int64_t>(static_cast<std::int16_t>(read_be(p, 2))));
                break;
            case oid_bool:
                if (!need(1))
                    return false;
                row.emplace_back(static_cast<std::int64_t>(p[0] != 0));
                break;
            case oid_float8: {
                if (!need(8))
                    return false;
                const std::uint64_t bits = read_be(p, 8);
                double d;
                std::memcpy(&d, &bits, 8);
                row.emplace_back(d);
                break;
            }
            case oid_float4: {
                if (!need(4))
                    return false;
                const auto bits = static_cast<std::uint32_t>(read_be(p, 4));
                float f;
                std::memcpy(&f, &bits, 4);
                row.emplace_back(static_cast<double>(f));
                break;
            }
            case oid_bytea:
                row.emplace_back(Blob(reinterpret_cast<const std::uint8_t*>(p),
                                      reinterpret_cast<const std::uint8_t*>(p) + len));
                break;
            case oid_text:
            case oid_varchar:
            case oid_name:
            default:
                // Binary text is the text itself; other types are not used by the kernel's schema.
                row.emplace_back(std::string(p, static_cast<std::size_t>(len)));
            }
        }
        rows.push_back(std::move(row));
    }
    return true;
}

bool result_ok(PGresult* res, PGconn* conn, std::string& error) {
    const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
        return true;
    const char* msg = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    error = msg && *msg ? msg : PQerrorMessage(conn);
    while (!error.empty() && error.back() == '\n')
        error.pop_back();
    return false;
}

class Pg_connection final : public Db_connection {
public:
    explicit Pg_connection(PGconn* conn) : m_conn(conn) {}
    ~Pg_connection() override { PQfinish(m_conn); }

    bool execute(std::string_view sql, std::span<const Value> params, std::vector<Row>* rows,
                 std::string& error) override {
        const std::string text = numbered(sql);
        Bound b;
        b.bind(params);
        PGresult* res = PQexecParams(m_conn, text.c_str(), static_cast<int>(params.size()), b.types.data(),
                                     b.values.data(), b.lengths.data(), b.formats.data(), 1);
        bool ok = result_ok(res, m_conn, error);
        if (ok && rows)
            ok = read_rows(res, *rows, error);
        PQclear(res);
        return ok;
    }

    // One prepared statement, its executions sent in a pipeline: a bulk write costs one round trip
    // rather than one per row.
    bool execute_batch(std::string_view sql, std::span<const Row> param_rows, std::string& error) override {
        if (param_rows.empty())
            return true;
        const std::string text = numbered(sql);
        Bound b;
        b.bind(param_rows.front());
        PGresult* prep =
            PQprepare(m_conn, "", text.c_str(), static_cast<int>(param_rows.front().size()), b.types.data());
        const bool prepared = result_ok(prep, m_conn, error);
        PQclear(prep);
        if (!prepared)
            return false;
        if (PQenterPipelineMode(m_conn) != 1) {
            error = PQerrorMessage(m_conn);
            return false;
        }
        // Sent in chunks, each drained before the next: answers left unread would fill the socket and
        // stall both ends.
        constexpr std::size_t chunk = 256;
        bool ok = true;
        for (std::size_t first = 0; ok && first < param_rows.size(); first += chunk) {
            const std::size_t last = std::min(param_rows.size(), first + chunk);
            for (std::size_t i = first; ok && i < last; ++i) {
                b.bind(param_rows[i]);
                if (PQsendQueryPrepared(m_conn, "", static_cast<int>(param_rows[i].size()), b.values.data(),
                                        b.lengths.data(), b.formats.data(), 1) != 1) {
                    error = PQerrorMessage(m_conn);
                    ok = false;
                }
            }
            if (PQpipelineSync(m_conn) != 1) {
                if (ok)
                    error = PQerrorMessage(m_conn);
                ok = false;
                break;
            }
            if (!drain_to_sync(error))
                ok = false;
        }
        PQexitPipelineMode(m_conn);
        return ok;
    }

    bool has_table(std::string_view name, bool& yes, std::string& error) override {
        std::vector<Row> rows;
        const Value params[] = {std::string(name)};
        if (!execute(
                "SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON "
                "n.oid = c.relnamespace WHERE c.relname = ? AND n.nspname = ANY (current_schemas(false))",
                params, &rows, error))
            return false;
        const auto* n =
            rows.size() == 1 && rows[0].size() == 1 ? std::get_if<std::int64_t>(&rows[0][0]) : nullptr;
        yes = n && *n > 0;
        return true;
    }

    const char* begin_write() const override { return "BEGIN"; }
    const char* blob_type() const override { return "BYTEA"; }
    bool alive() override { return PQstatus(m_conn) == CONNECTION_OK; }
    // The server keeps its own files whole.
    bool intact(std::string& error) override {
        if (alive())
            return true;
        error = "the connection to the database server is lost";
        return false;
    }

private:
    // Reads every answer up to the pipeline's sync point; the first failure is the one reported.
    bool drain_to_sync(std::string& error) {
        bool ok = true;
        for (;;) {
            PGresult* res = PQgetResult(m_conn);
            if (!res) {
                if (PQstatus(m_conn) == CONNECTION_BAD) {
                    if (ok)
                        error = PQerrorMessage(m_conn);
                    return false;
                }
                continue; // the end of one statement's answers
            }
            const ExecStatusType st = PQresultStatus(res);
            if (st == PGRES_PIPELINE_SYNC) {
                PQclear(res);
                return ok;
            }
            if (ok && st == PGRES_PIPELINE_ABORTED) {
                error = "the statements were abandoned after a failure";
                ok = false;
            } else if (ok && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                result_ok(res, m_conn, error);
                ok = false;
            }
            PQclear(res);
        }
    }

    PGconn* m_conn;
};

class Pg_driver final : public Db_driver {
public:
    const char* name() const override { return "postgresql"; }

    std::unique_ptr<Db_connection> open(const std::string& database, bool, std::string& error) override {
        // Connection keywords come as one libpq string; a password among them is refused, so none ends
        // up in a project file or a log (libpq reads one from the user's password file when needed).
        PQconninfoOption* opts = PQconninfoParse(database.c_str(), nullptr);
        if (!opts) {
            error = "the database connection text is not valid";
            return nullptr;
        }
        bool has_password = false;
        for (PQconninfoOption* o = opts; o->keyword; ++o)
            if (std::strcmp(o->keyword, "password") == 0 && o->val && *o->val)
                has_password = true;
        PQconninfoFree(opts);
        if (has_password) {
            error = "a password does not belong in the database connection text";
            return nullptr;
        }
        PGconn* conn = PQconnectdb(database.c_str());
        if (!conn) {
            error = "out of memory";
            return nullptr;
        }
        if (PQstatus(conn) != CONNECTION_OK) {
            error = PQerrorMessage(conn);
            while (!error.empty() && error.back() == '\n')
                error.pop_back();
            PQfinish(conn);
            return nullptr;
        }
        // Quiet the notices a server sends for harmless statements.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        return std::make_unique<Pg_connection>(conn);
    }
};

Pg_driver g_driver;

} // namespace

extern "C" __attribute__((visibility("default"))) Db_driver* vq_database_driver(int interface_version) {
    return interface_version == driver_interface_version ? &g_driver : nullptr;
}
