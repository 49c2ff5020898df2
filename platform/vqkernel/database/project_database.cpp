#include "vqkernel/database/project_database.h"
#include "vqkernel/database/database_driver.h"
#include "vqkernel/database/password_hash.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <set>
#include <type_traits>
#include <unistd.h>
#include <utility>

namespace kernel::database {

namespace {

constexpr const char* format_name = "vqQARTA1 project database";
constexpr std::int64_t format_version = 1;
constexpr const char* refused_login = "Password errata";

using storage::Archive_image;
using storage::Item_record;

std::int64_t now_seconds() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

// The check-out lock of the project as a whole, which a session takes with its first save and keeps
// until it closes: id 0:0 is no item's.
constexpr std::uint32_t project_lock_hi = 0, project_lock_lo = 0;
// Its owner is the user and the session: two sessions of one user are two writers.
constexpr char session_mark = '\x1f';

std::string new_session_name() {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    static std::atomic<unsigned> serial{0};
    return std::string(host) + ":" + std::to_string(::getpid()) + ":" +
           std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
}

// Whether the session that owns a project lock is a process of this machine that has ended.
bool session_gone(const std::string& session) {
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return false;
    const auto first = session.find(':');
    const auto second = first == std::string::npos ? std::string::npos : session.find(':', first + 1);
    if (second == std::string::npos || session.compare(0, first, host) != 0)
        return false;
    const long pid = std::strtol(session.c_str() + first + 1, nullptr, 10);
    return pid > 0 && pid != ::getpid() && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string local_time_text(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    char text[64] = "?";
    if (::localtime_r(&t, &tm) != nullptr)
        std::strftime(text, sizeof text, "%d/%m/%Y %H:%M", &tm);
    return text;
}

// Readers of stored columns: a value of the wrong kind is damage, reported, never guessed at.
bool as_int(const Value& v, std::int64_t& out) {
    if (auto* p = std::get_if<std::int64_t>(&v)) {
        out = *p;
        return true;
    }
    return false;
}

bool as_u32(const Value& v, std::uint32_t& out) {
    std::int64_t x = 0;
    if (!as_int(v, x) || x < 0 || x > 0xFFFFFFFFll)
        return false;
    out = static_cast<std::uint32_t>(x);
    return true;
}

bool as_i32(const Value& v, std::int32_t& out) {
    std::int64_t x = 0;
    if (!as_int(v, x) || x < INT32_MIN || x > INT32_MAX)
        return false;
    out = static_cast<std::int32_t>(x);
    return true;
}

// A column of text or bytes: a NULL reads as empty, a value of another kind not at all.
template <class T> bool as_held(const Value& v, T& out) {
    if (auto* p = std::get_if<T>(&v)) {
        out = *p;
        return true;
    }
    if (std::holds_alternative<std::monostate>(v)) {
        out.clear();
        return true;
    }
    return false;
}

bool as_text(const Value& v, std::string& out) {
    return as_held(v, out);
}

bool as_blob(const Value& v, Blob& out) {
    return as_held(v, out);
}

Value id(std::uint32_t x) {
    return Value(static_cast<std::int64_t>(x));
}

} // namespace

Project_database::Project_database(std::unique_ptr<Db_connection> conn)
    : m_conn(std::move(conn)), m_session(new_session_name()) {}

Project_database::~Project_database() {
    release_project();
}

std::string Project_database::project_owner() const {
    return m_user + session_mark + m_session;
}

void Project_database::release_project() {
    if (!m_holds_project || !m_conn)
        return;
    m_holds_project = false;
    std::string ignored;
    const Value params[] = {id(project_lock_hi), id(project_lock_lo), project_owner()};
    m_conn->execute("DELETE FROM vq_locks WHERE id_hi = ? AND id_lo = ? AND owner = ?", params, nullptr,
                    ignored);
}

bool Project_database::claim_project(std::string& error) {
    const std::string me = project_owner();
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The insert is atomic: of two sessions racing for the project exactly one row is made; the other
        // waits for the first to commit and then sees its row.
        const Value take[] = {id(project_lock_hi), id(project_lock_lo), me, now_seconds()};
        if (!m_conn->execute("INSERT INTO vq_locks (id_hi, id_lo, owner, taken) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (id_hi, id_lo) DO NOTHING",
                             take, nullptr, error))
            return false;
        std::vector<Row> rows;
        const Value key[] = {id(project_lock_hi), id(project_lock_lo)};
        if (!m_conn->execute("SELECT owner, taken FROM vq_locks WHERE id_hi = ? AND id_lo = ?", key, &rows,
                             error))
            return false;
        std::string owner;
        std::int64_t taken = 0;
        if (rows.size() != 1 || rows[0].size() != 2 || !as_text(rows[0][0], owner) ||
            !as_int(rows[0][1], taken)) {
            error = "a damaged lock record";
            return false;
        }
        if (owner == me) {
            m_holds_project = true;
            return true;
        }
        const auto mark = owner.find(session_mark);
        const std::string name = owner.substr(0, mark);
        // A session of this machine that ended without closing leaves its lock behind: it holds nothing.
        if (attempt == 0 && mark != std::string::npos && session_gone(owner.substr(mark + 1))) {
            const Value stale[] = {id(project_lock_hi), id(project_lock_lo), owner};
            if (!m_conn->execute("DELETE FROM vq_locks WHERE id_hi = ? AND id_lo = ? AND owner = ?", stale,
                                 nullptr, error))
                return false;
            continue;
        }
        error = "The project is in use by " + (name.empty() ? std::string("another user") : name) +
                " since " + local_time_text(taken) + ": it was not saved into the database.";
        m_refused = true;
        return false;
    }
    error = "the project lock could not be taken";
    return false;
}

bool Project_database::has_tables(bool& yes, std::string& error) {
    std::vector<Row> rows;
    std::string failure;
    const Value key[] = {std::string("format")};
    if (!m_conn->execute("SELECT value FROM vq_meta WHERE name = ?", key, &rows, failure)) {
        // Only a database without the table holds no project; a table that cannot be read is said as
        // such, with the database's own reason (a user without rights on it, mostly).
        bool exists = false;
        std::string catalogue;
        if (!m_conn->has_table("vq_meta", exists, catalogue)) {
            error = "Project_database - the database cannot be read: " + failure;
            return false;
        }
        if (exists) {
            error = "Project_database - the database holds a project that this database user may not read: " +
                    failure;
            return false;
        }
        yes = false;
        return true;
    }
    std::string format;
    if (rows.size() != 1 || !as_text(rows[0][0], format) || format != format_name) {
        error = "The database holds something other than a project";
        return false;
    }
    yes = true;
    return true;
}

bool Project_database::create_tables(std::string& error) {
    const std::string blob = m_conn->blob_type();
    const std::string statements[] = {
        "CREATE TABLE vq_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL)",
        "CREATE TABLE vq_users (name TEXT PRIMARY KEY, salt " + blob + " NOT NULL, hash " + blob +
            " NOT NULL, iterations BIGINT NOT NULL)",
        "CREATE TABLE vq_contents (id BIGINT PRIMARY KEY, tag TEXT NOT NULL, version BIGINT NOT NULL, data " +
            blob + ")",
        "CREATE TABLE vq_types (code BIGINT PRIMARY KEY, name TEXT NOT NULL, flags BIGINT NOT NULL, "
        "next_instance BIGINT NOT NULL, members " +
            blob + ")",
        "CREATE TABLE vq_items (id_hi BIGINT NOT NULL, id_lo BIGINT NOT NULL, properties " + blob +
            ", PRIMARY KEY (id_hi, id_lo))",
        "CREATE TABLE vq_locks (id_hi BIGINT NOT NULL, id_lo BIGINT NOT NULL, owner TEXT NOT NULL, taken "
        "BIGINT "
        "NOT NULL, PRIMARY KEY (id_hi, id_lo))",
        "CREATE TABLE vq_presentations (id BIGINT PRIMARY KEY, kind BIGINT, number BIGINT, name TEXT)",
        "CREATE TABLE vq_presentation_components (seq BIGINT PRIMARY KEY, presentation BIGINT, type BIGINT, "
        "flags BIGINT, preset_name TEXT, version BIGINT, payload " +
            blob + ")",
    };
    for (const auto& sql : statements)
        if (!m_conn->execute(sql, {}, nullptr, error))
            return false;
    const Row meta[] = {{std::string("format"), std::string(format_name)},
                        {std::string("version"), std::to_string(format_version)}};
    return m_conn->execute_batch("INSERT INTO vq_meta (name, value) VALUES (?, ?)", meta, error);
}

std::unique_ptr<Project_database> Project_database::connect(Db_driver& driver, const std::string& database,
                                                            bool create, bool& exists, std::string& error) {
    auto conn = driver.open(database, create, error);
    if (!conn)
        return nullptr;
    std::unique_ptr<Project_database> db(new Project_database(std::move(conn)));
    if (!db->has_tables(exists, error))
        return nullptr;
    return db;
}

std::unique_ptr<Project_database> Project_database::create(Db_driver& driver, const std::string& database,
                                                           const std::string& user,
                                                           const std::string& password, std::string& error) {
    if (user.empty()) {
        error = "Project_database::create - a user name is needed";
        return nullptr;
    }
    bool exists = false;
    std::unique_ptr<Project_database> db = connect(driver, database, true, exists, error);
    if (!db)
        return nullptr;
    if (exists) {
        error = "Project_database::create - the database already holds a project";
        return nullptr;
    }
    if (!db->begin(error))
        return nullptr;
    db->m_user = user; // add_user needs no login while the database is being made
    if (!db->create_tables(error) || !db->add_user(user, password, error)) {
        db->rollback();
        error = "Project_database::create - " + error;
        return nullptr;
    }
    if (!db->commit(error))
        return nullptr;
    return db;
}

std::unique_ptr<Project_database> Project_database::open(Db_driver& driver, const std::string& database,
                                                         std::string& error) {
    bool exists = false;
    std::unique_ptr<Project_database> db = connect(driver, database, false, exists, error);
    if (!db)
        return nullptr;
    if (!exists) {
        error = "Project_database::open - the database holds no project";
        return nullptr;
    }
    return db;
}

bool Project_database::begin(std::string& error) {
    return m_conn->execute(m_conn->begin_write(), {}, nullptr, error);
}

bool Project_database::commit(std::string& error) {
    return m_conn->execute("COMMIT", {}, nullptr, error);
}

void Project_database::rollback() {
    std::string ignored;
    m_conn->execute("ROLLBACK", {}, nullptr, ignored);
}

bool Project_database::require_user(std::string& error) const {
    if (m_user.empty()) {
        error = "Project_database - log in first";
        return false;
    }
    return true;
}

bool Project_database::add_user(const std::string& user, const std::string& password, std::string& error) {
    if (!require_user(error))
        return false;
    if (user.empty()) {
        error = "Project_database::add_user - a user name is needed";
        return false;
    }
    Password_hash h;
    if (!make_password_hash(password, h)) {
        error = "Project_database::add_user - no random source for the password salt";
        return false;
    }
    const Value params[] = {user, h.salt, h.hash, h.iterations};
    return m_conn->execute("INSERT INTO vq_users (name, salt, hash, iterations) VALUES (?, ?, ?, ?)", params,
                           nullptr, error);
}

namespace {

// 0 matched, 1 database failure, 2 refused.
int check_login(Db_connection& conn, const std::string& user, const std::string& password,
                std::string& error) {
    std::vector<Row> rows;
    const Value params[] = {user};
    if (!conn.execute("SELECT salt, hash, iterations FROM vq_users WHERE name = ?", params, &rows, error))
        return 1;
    Password_hash stored;
    if (rows.size() != 1 || !as_blob(rows[0][0], stored.salt) || !as_blob(rows[0][1], stored.hash) ||
        !as_int(rows[0][2], stored.iterations) || !password_matches(password, stored)) {
        error = refused_login;
        return 2;
    }
    return 0;
}

} // namespace

bool Project_database::login(const std::string& user, const std::string& password, std::string& error) {
    if (check_login(*m_conn, user, password, error) != 0)
        return false;
    m_user = user;
    return true;
}

int Project_database::change_password(const std::string& user, const std::string& old_password,
                                      const std::string& new_password, std::string& error) {
    if (const int r = check_login(*m_conn, user, old_password, error); r != 0)
        return r;
    Password_hash h;
    if (!make_password_hash(new_password, h)) {
        error = "Project_database::change_password - no random source for the password salt";
        return 1;
    }
    const Value params[] = {h.salt, h.hash, h.iterations, user};
    if (!m_conn->execute("UPDATE vq_users SET salt = ?, hash = ?, iterations = ? WHERE name = ?", params,
                         nullptr, error))
        return 1;
    return 0;
}

bool Project_database::held_by_other(std::uint32_t id_hi, std::uint32_t id_lo, std::string& holder,
                                     std::string& error) {
    std::vector<Row> rows;
    const Value params[] = {id(id_hi), id(id_lo)};
    holder.clear();
    if (!m_conn->execute("SELECT owner FROM vq_locks WHERE id_hi = ? AND id_lo = ?", params, &rows, error))
        return true;
    if (rows.empty())
        return false;
    if (rows.size() != 1 || !as_text(rows[0][0], holder)) {
        error = "Project_database - a damaged lock record";
        return true;
    }
    return holder != m_user;
}

namespace {

std::uint64_t item_key(std::uint32_t id_hi, std::uint32_t id_lo) {
    return (std::uint64_t(id_hi) << 32) | id_lo;
}

} // namespace

bool Project_database::save_image(const Archive_image& image, std::string& error) {
    m_refused = false;
    forget_cached_items();
    if (!require_user(error))
        return false;
    // A file deleted, replaced or damaged since it was opened is refused before anything is written.
    if (!m_conn->intact(error)) {
        error = "Project_database::save_image - " + error;
        return false;
    }
    if (!begin(error))
        return false;
    auto fail = [&](const std::string& what) {
        error = "Project_database::save_image - " + what + ": " + error;
        rollback();
        return false;
    };
    // One writer at a time: the session that saved first keeps the project until it closes.
    if (!claim_project(error)) {
        if (m_refused) {
            rollback();
            return false;
        }
        return fail("lock");
    }
    // Items another user holds may not be written over.
    std::vector<Row> locks;
    const Value me[] = {m_user};
    if (!m_conn->execute("SELECT id_hi, id_lo, owner FROM vq_locks WHERE owner <> ?", me, &locks, error))
        return fail("locks");
    std::set<std::pair<std::int64_t, std::int64_t>> held;
    for (const Row& r : locks) {
        std::int64_t hi = 0, lo = 0;
        if (r.size() == 3 && as_int(r[0], hi) && as_int(r[1], lo) &&
            !(hi == project_lock_hi && lo == project_lock_lo))
            held.emplace(hi, lo);
    }
    std::set<std::pair<std::int64_t, std::int64_t>> kept;
    for (const Item_record& it : image.items) {
        if (held.count({it.id_hi, it.id_lo})) {
            error = "an item is checked out by another user";
            return fail("refused");
        }
        kept.emplace(it.id_hi, it.id_lo);
    }
    // The database holds exactly the project saved: items it no longer has are deleted, unless another
    // user holds one checked out.
    std::vector<std::uint64_t> stored;
    if (!stored_item_ids(stored, error))
        return fail("items");
    std::vector<Row> gone;
    for (const std::uint64_t s : stored) {
        const std::int64_t hi = static_cast<std::int64_t>(s >> 32),
                           lo = static_cast<std::int64_t>(s & 0xFFFFFFFFu);
        if (kept.count({hi, lo}))
            continue;
        if (held.count({hi, lo})) {
            error = "an item deleted here is checked out by another user";
            return fail("refused");
        }
        gone.push_back({hi, lo});
    }
    if (!m_conn->execute_batch("DELETE FROM vq_items WHERE id_hi = ? AND id_lo = ?", gone, error) ||
        !m_conn->execute_batch("DELETE FROM vq_locks WHERE id_hi = ? AND id_lo = ?", gone, error))
        return fail("deleted items");

    const std::pair<const char*, const char*> clear[] = {
        {"DELETE FROM vq_contents", "contents"},
        {"DELETE FROM vq_types", "types"},
        {"DELETE FROM vq_presentations", "presentations"},
        {"DELETE FROM vq_presentation_components", "presentation components"}};
    for (auto [sql, what] : clear)
        if (!m_conn->execute(sql, {}, nullptr, error))
            return fail(what);

    std::vector<Row> rows;
    rows.reserve(image.items.size());
    for (const auto& c : image.contents)
        rows.push_back({std::int64_t(c.id), c.tag, std::int64_t(c.version), c.data});
    if (!m_conn->execute_batch("INSERT INTO vq_contents (id, tag, version, data) VALUES (?, ?, ?, ?)", rows,
                               error))
        return fail("contents");
    rows.clear();
    for (const auto& t : image.types)
        rows.push_back({id(t.code), t.name, id(t.flags), id(t.next_instance), t.members});
    if (!m_conn->execute_batch(
            "INSERT INTO vq_types (code, name, flags, next_instance, members) VALUES (?, ?, ?, ?, ?)", rows,
            error))
        return fail("types");
    rows.clear();
    for (const auto& p : image.presentations)
        rows.push_back({p.id, p.kind, p.number, p.name});
    if (!m_conn->execute_batch("INSERT INTO vq_presentations (id, kind, number, name) VALUES (?, ?, ?, ?)",
                               rows, error))
        return fail("presentations");
    rows.clear();
    std::int64_t seq = 0;
    for (const auto& c : image.presentation_components)
        rows.push_back({seq++, c.presentation, c.type, c.flags, c.preset_name, c.version, c.payload});
    if (!m_conn->execute_batch("INSERT INTO vq_presentation_components (seq, presentation, type, flags, "
                               "preset_name, version, payload) VALUES (?, ?, ?, ?, ?, ?, ?)",
                               rows, error))
        return fail("presentation components");
    rows.clear();
    for (const auto& it : image.items)
        rows.push_back({id(it.id_hi), id(it.id_lo), it.properties});
    if (!m_conn->execute_batch("INSERT INTO vq_items (id_hi, id_lo, properties) VALUES (?, ?, ?) "
                               "ON CONFLICT (id_hi, id_lo) DO UPDATE SET properties = excluded.properties",
                               rows, error))
        return fail("items");
    if (!commit(error))
        return fail("commit");
    return true;
}

bool Project_database::load_image(Archive_image& image, std::string& error) {
    // Whatever the database holds now is read whole: what the cache kept may be older.
    forget_cached_items();
    Archive_image out;
    out.kind = "project";
    std::vector<Row> rows;
    auto damaged = [&](const char* what) {
        error = std::string("Project_database::load_image - damaged ") + what;
        return false;
    };
    // One snapshot: a concurrent save is seen whole or not at all.
    if (!m_conn->execute("BEGIN", {}, nullptr, error))
        return false;
    struct End {
        Project_database* db;
        ~End() { db->rollback(); }
    } end{this};

    // Each table in turn: every row must parse into a new record of its list, or the whole image is
    // refused as damaged.
    auto read_table = [&](const char* sql, const char* what, auto& list, auto&& parse) {
        rows.clear();
        if (!m_conn->execute(sql, {}, &rows, error))
            return false;
        for (Row& r : rows) {
            typename std::remove_reference_t<decltype(list)>::value_type record;
            if (!parse(r, record))
                return damaged(what);
            list.push_back(std::move(record));
        }
        return true;
    };
    const bool read =
        read_table("SELECT id, tag, version, data FROM vq_contents ORDER BY id", "content", out.contents,
                   [](Row& r, storage::Content_record& c) {
                       return r.size() == 4 && as_i32(r[0], c.id) && as_text(r[1], c.tag) &&
                              as_i32(r[2], c.version) && as_blob(r[3], c.data);
                   }) &&
        read_table("SELECT code, name, flags, next_instance, members FROM vq_types ORDER BY code", "type",
                   out.types,
                   [](Row& r, storage::Type_record& t) {
                       return r.size() == 5 && as_u32(r[0], t.code) && as_text(r[1], t.name) &&
                              as_u32(r[2], t.flags) && as_u32(r[3], t.next_instance) &&
                              as_blob(r[4], t.members);
                   }) &&
        read_table("SELECT id, kind, number, name FROM vq_presentations ORDER BY id", "presentation",
                   out.presentations,
                   [](Row& r, storage::Presentation_record& p) {
                       return r.size() == 4 && as_int(r[0], p.id) && as_int(r[1], p.kind) &&
                              as_int(r[2], p.number) && as_text(r[3], p.name);
                   }) &&
        read_table("SELECT presentation, type, flags, preset_name, version, payload "
                   "FROM vq_presentation_components ORDER BY seq",
                   "presentation component", out.presentation_components,
                   [](Row& r, storage::Presentation_component_record& c) {
                       return r.size() == 6 && as_int(r[0], c.presentation) && as_int(r[1], c.type) &&
                              as_int(r[2], c.flags) && as_text(r[3], c.preset_name) &&
                              as_int(r[4], c.version) && as_blob(r[5], c.payload);
                   }) &&
        read_table("SELECT id_hi, id_lo, properties FROM vq_items ORDER BY id_hi, id_lo", "item", out.items,
                   [](Row& r, Item_record& it) {
                       if (r.size() != 3 || !as_u32(r[0], it.id_hi) || !as_u32(r[1], it.id_lo))
                           return false;
                       if (auto* b = std::get_if<Blob>(&r[2]))
                           it.properties = std::move(*b);
                       else if (!std::holds_alternative<std::monostate>(r[2]))
                           return false;
                       return true;
                   });
    if (!read)
        return false;
    image = std::move(out);
    return true;
}

bool Project_database::write_item(const Item_record& item, std::string& error) {
    forget_cached_item(item_key(item.id_hi, item.id_lo));
    if (!require_user(error) || !begin(error))
        return false;
    std::string holder;
    if (held_by_other(item.id_hi, item.id_lo, holder, error)) {
        if (error.empty())
            error = "Project_database::write_item - the item is checked out by " + holder;
        rollback();
        return false;
    }
    const Value params[] = {id(item.id_hi), id(item.id_lo), item.properties};
    if (!m_conn->execute("INSERT INTO vq_items (id_hi, id_lo, properties) VALUES (?, ?, ?) "
                         "ON CONFLICT (id_hi, id_lo) DO UPDATE SET properties = excluded.properties",
                         params, nullptr, error) ||
        !commit(error)) {
        rollback();
        return false;
    }
    return true;
}

void Project_database::set_items_cache_size(std::size_t size) {
    m_cacheLimit = size;
    while (m_cache.size() > m_cacheLimit) {
        m_cache.erase(item_key(m_cacheOrder.back().id_hi, m_cacheOrder.back().id_lo));
        m_cacheOrder.pop_back();
    }
}

void Project_database::cache_item(const Item_record& item) {
    const std::uint64_t key = item_key(item.id_hi, item.id_lo);
    forget_cached_item(key);
    if (m_cacheLimit == 0)
        return;
    m_cacheOrder.push_front(item);
    m_cache.emplace(key, m_cacheOrder.begin());
    set_items_cache_size(m_cacheLimit);
}

void Project_database::forget_cached_item(std::uint64_t key) {
    if (auto it = m_cache.find(key); it != m_cache.end()) {
        m_cacheOrder.erase(it->second);
        m_cache.erase(it);
    }
}

void Project_database::forget_cached_items() noexcept {
    m_cache.clear();
    m_cacheOrder.clear();
}

bool Project_database::read_item(std::uint32_t id_hi, std::uint32_t id_lo, Item_record& item,
                                 std::string& error) {
    error.clear();
    if (auto it = m_cache.find(item_key(id_hi, id_lo)); it != m_cache.end()) {
        // The most recently read stays longest.
        m_cacheOrder.splice(m_cacheOrder.begin(), m_cacheOrder, it->second);
        item = *it->second;
        return true;
    }
    std::vector<Row> rows;
    const Value params[] = {id(id_hi), id(id_lo)};
    if (!m_conn->execute("SELECT properties FROM vq_items WHERE id_hi = ? AND id_lo = ?", params, &rows,
                         error))
        return false;
    if (rows.empty())
        return false;
    Item_record out;
    out.id_hi = id_hi;
    out.id_lo = id_lo;
    if (rows.size() != 1 || rows[0].size() != 1 || !as_blob(rows[0][0], out.properties)) {
        error = "Project_database::read_item - damaged item";
        return false;
    }
    cache_item(out);
    item = std::move(out);
    return true;
}

bool Project_database::delete_item(std::uint32_t id_hi, std::uint32_t id_lo, std::string& error) {
    forget_cached_item(item_key(id_hi, id_lo));
    if (!require_user(error) || !begin(error))
        return false;
    std::string holder;
    if (held_by_other(id_hi, id_lo, holder, error)) {
        if (error.empty())
            error = "Project_database::delete_item - the item is checked out by " + holder;
        rollback();
        return false;
    }
    const Value params[] = {id(id_hi), id(id_lo)};
    if (!m_conn->execute("DELETE FROM vq_items WHERE id_hi = ? AND id_lo = ?", params, nullptr, error) ||
        !m_conn->execute("DELETE FROM vq_locks WHERE id_hi = ? AND id_lo = ?", params, nullptr, error) ||
        !commit(error)) {
        rollback();
        return false;
    }
    return true;
}

std::int64_t Project_database::count(const char* sql, const char* what, std::string& error) {
    std::vector<Row> rows;
    std::int64_t n = -1;
    if (!m_conn->execute(sql, {}, &rows, error))
        return -1;
    if (rows.size() != 1 || rows[0].empty() || !as_int(rows[0][0], n)) {
        error = std::string("Project_database::") + what + " - unexpected answer";
        return -1;
    }
    return n;
}

std::int64_t Project_database::item_count(std::string& error) {
    return count("SELECT COUNT(*) FROM vq_items", "item_count", error);
}

bool Project_database::check_out(std::uint32_t id_hi, std::uint32_t id_lo, std::string& holder,
                                 std::string& error) {
    error.clear();
    if (!require_user(error))
        return false;
    // The insert is atomic: of two users racing for an item exactly one row is made.
    const Value params[] = {id(id_hi), id(id_lo), m_user, now_seconds()};
    if (!m_conn->execute("INSERT INTO vq_locks (id_hi, id_lo, owner, taken) VALUES (?, ?, ?, ?) "
                         "ON CONFLICT (id_hi, id_lo) DO NOTHING",
                         params, nullptr, error))
        return false;
    return !held_by_other(id_hi, id_lo, holder, error) && error.empty();
}

bool Project_database::check_in(std::uint32_t id_hi, std::uint32_t id_lo, std::string& error) {
    if (!require_user(error))
        return false;
    const Value params[] = {id(id_hi), id(id_lo), m_user};
    return m_conn->execute("DELETE FROM vq_locks WHERE id_hi = ? AND id_lo = ? AND owner = ?", params,
                           nullptr, error);
}

bool Project_database::id_list(const char* sql, std::span<const Value> params,
                               std::vector<std::uint64_t>& ids, std::string& error) {
    std::vector<Row> rows;
    if (!m_conn->execute(sql, params, &rows, error))
        return false;
    std::vector<std::uint64_t> out;
    out.reserve(rows.size());
    for (const Row& r : rows) {
        std::uint32_t hi = 0, lo = 0;
        if (r.size() != 2 || !as_u32(r[0], hi) || !as_u32(r[1], lo)) {
            error = "Project_database - a damaged item id";
            return false;
        }
        out.push_back((std::uint64_t(hi) << 32) | lo);
    }
    ids = std::move(out);
    return true;
}

bool Project_database::held_items(std::vector<std::uint64_t>& ids, std::string& error) {
    if (!require_user(error))
        return false;
    const Value params[] = {m_user};
    return id_list("SELECT id_hi, id_lo FROM vq_locks WHERE owner = ? AND NOT (id_hi = 0 AND id_lo = 0)",
                   params, ids, error);
}

bool Project_database::stored_item_ids(std::vector<std::uint64_t>& ids, std::string& error) {
    return id_list("SELECT id_hi, id_lo FROM vq_items", {}, ids, error);
}

bool Project_database::erase_old_locks(std::int64_t seconds, std::string& error) {
    const Value params[] = {now_seconds() - seconds};
    return m_conn->execute("DELETE FROM vq_locks WHERE taken < ?", params, nullptr, error);
}

bool Project_database::erase_other_users_locks(std::string& error) {
    if (!require_user(error))
        return false;
    // This session's claim on the project is its own, not another user's.
    const Value params[] = {Value(m_user), Value(project_owner())};
    return m_conn->execute("DELETE FROM vq_locks WHERE owner <> ? AND owner <> ?", params, nullptr, error);
}

std::int64_t Project_database::lock_count(std::string& error) {
    return count("SELECT COUNT(*) FROM vq_locks", "lock_count", error);
}

bool Project_database::clear_table_info_rows(int table, long& cleared, std::string& error) {
    cleared = 0;
    if (table != table_locks)
        return true;
    // The claim on the project is a lock row of no item: it stays.
    static constexpr const char* orphans =
        " FROM vq_locks WHERE NOT (id_hi = ? AND id_lo = ?) AND NOT EXISTS (SELECT 1 FROM vq_items WHERE "
        "vq_items.id_hi = vq_locks.id_hi AND vq_items.id_lo = vq_locks.id_lo)";
    const Value claim[] = {id(project_lock_hi), id(project_lock_lo)};
    if (!begin(error))
        return false;
    std::vector<Row> rows;
    std::int64_t n = 0;
    if (!m_conn->execute(std::string("SELECT COUNT(*)") + orphans, claim, &rows, error) ||
        !m_conn->execute(std::string("DELETE") + orphans, claim, nullptr, error) || !commit(error)) {
        rollback();
        return false;
    }
    if (rows.size() == 1 && !rows[0].empty() && as_int(rows[0][0], n))
        cleared = static_cast<long>(n);
    return true;
}

bool Project_database::alive() {
    return m_conn->alive();
}

} // namespace kernel::database
