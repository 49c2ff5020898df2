#include "vqkernel/archive_storage.h"
#include "vqkernel/kernel_bytes.h"
#include "win32/save_files.h"

#include <sqlite3.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kernel::storage {

namespace {

// An archive's connection lives on the stack of the one thread that reads or writes it, so it needs
// no lock of its own (SQLITE_OPEN_NOMUTEX); and no part of the program asks SQLite how much memory it
// holds, so its allocations need not take the process-wide lock that keeps that count. The library is
// configured once, as this library loads, before any connection is opened.
[[maybe_unused]] const int sqlite_configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);

constexpr const char* format_name = "vqQARTA1 archive";
// Version 2 files carry a check of each record and the stamp of the save that wrote them; version 1
// files, without either, are still read.
constexpr int format_version = 2;
constexpr int first_format_version = 1;
constexpr std::size_t max_zip_entry = std::size_t(1) << 31;

struct Db_closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Db = std::unique_ptr<sqlite3, Db_closer>;

struct Stmt_closer {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Stmt_closer>;

struct Sql_error : std::runtime_error {
    Sql_error(const std::string& what, int code) : std::runtime_error(what), code(code) {}
    int code;
};

// The file about to be updated in place is not the one this program left.
struct Not_the_file : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void exec(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        std::string text = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        throw Sql_error(text, rc);
    }
}

Stmt prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (rc != SQLITE_OK)
        throw Sql_error(sqlite3_errmsg(db), rc);
    return Stmt(s);
}

void step_done(sqlite3* db, sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc != SQLITE_DONE)
        throw Sql_error(sqlite3_errmsg(db), rc);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

// Steps a query; false at its end.
bool step_row(sqlite3* db, sqlite3_stmt* s) {
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw Sql_error(sqlite3_errmsg(db), rc);
}

void bind_blob(sqlite3_stmt* s, int col, const std::vector<std::uint8_t>& v) {
    sqlite3_bind_blob64(s, col, v.empty() ? "" : static_cast<const void*>(v.data()), v.size(), SQLITE_STATIC);
}

void bind_text(sqlite3_stmt* s, int col, const std::string& v) {
    sqlite3_bind_text64(s, col, v.data(), v.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::vector<std::uint8_t> column_blob(sqlite3_stmt* s, int col) {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, col));
    const int n = sqlite3_column_bytes(s, col);
    return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t>{};
}

std::string column_text(sqlite3_stmt* s, int col) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s, col))) : std::string{};
}

// A whole number column of a record checked later; a column of another kind marks the record damaged.
std::int64_t column_loose(sqlite3_stmt* s, int col, const char* what, std::string& damage) {
    if (sqlite3_column_type(s, col) != SQLITE_INTEGER) {
        if (damage.empty())
            damage = std::string(what) + " is not a whole number";
        return 0;
    }
    return sqlite3_column_int64(s, col);
}

bool has_table(sqlite3* db, const char* name) {
    auto s = prepare(db, "SELECT count(*) FROM sqlite_master WHERE type='table' AND name=?");
    sqlite3_bind_text(s.get(), 1, name, -1, SQLITE_STATIC);
    return step_row(db, s.get()) && sqlite3_column_int(s.get(), 0) == 1;
}

// The check of a record: a CRC-32 of its fields, each number as 8 bytes and each text or blob after its
// length, so that no change of a field, nor a shift of bytes between fields, keeps it. Short fields are
// gathered and checked in one step: a file holds hundreds of thousands of small records, and the cost of
// a step of its own per field was most of the check.
class Check {
public:
    Check& num(std::int64_t v) {
        if (m_used + 8 > sizeof m_pending)
            flush();
        for (int i = 0; i < 8; ++i)
            m_pending[m_used++] = static_cast<unsigned char>(static_cast<std::uint64_t>(v) >> (8 * i));
        return *this;
    }
    Check& bytes(const void* p, std::size_t n) {
        num(static_cast<std::int64_t>(n));
        if (n == 0)
            return *this;
        if (n <= sizeof m_pending - m_used) {
            std::memcpy(m_pending + m_used, p, n);
            m_used += n;
            return *this;
        }
        flush();
        m_crc = crc32_z(m_crc, static_cast<const Bytef*>(p), n);
        return *this;
    }
    Check& bytes(const std::vector<std::uint8_t>& v) { return bytes(v.data(), v.size()); }
    Check& text(const std::string& v) { return bytes(v.data(), v.size()); }
    std::int64_t value() {
        flush();
        return static_cast<std::int64_t>(m_crc);
    }

private:
    void flush() {
        if (m_used > 0)
            m_crc = crc32_z(m_crc, m_pending, m_used);
        m_used = 0;
    }
    uLong m_crc = crc32_z(0, nullptr, 0);
    unsigned char m_pending[128] = {};
    std::size_t m_used = 0;
};

std::int64_t check_of(const Content_record& c) {
    return Check().num(c.id).text(c.tag).num(c.version).bytes(c.data).value();
}
std::int64_t check_of(const Type_record& t) {
    return Check().num(t.code).text(t.name).num(t.flags).num(t.next_instance).bytes(t.members).value();
}
std::int64_t check_of_item(std::uint32_t hi, std::uint32_t lo, const void* p, std::size_t n) {
    return Check().num(hi).num(lo).bytes(p, n).value();
}
std::int64_t check_of(const Item_record& it) {
    return check_of_item(it.id_hi, it.id_lo, it.properties.data(), it.properties.size());
}

// The checks of a large file's items, taken by a thread of their own while the reading thread goes on
// with the rows. The reader hands over the rows read so far a batch at a time; their bytes lie in the
// image's packed block, whose room was taken once and does not move while the checker reads it. The
// read is not over before `finish` has answered: a damaged file is refused as surely as by a check made
// row by row, and the first damaged row in the file's order is the one named. The thread also takes
// the block's next pages into memory a little ahead of the reader: the system fills a fresh page with
// zeros when it is first touched, which on the reading thread was a large share of its time.
class Item_checker {
public:
    // Rows of at least this many items are worth the thread.
    static constexpr std::int64_t worth = 8192;

    // `base`: the packed block, with room for `room` bytes, which must not move until `finish` has
    // answered.
    Item_checker(std::uint8_t* base, std::size_t room) : m_base(base) {
        m_filling.reserve(batch);
        m_ahead[0] = Ahead{base, room, 0};
    }
    // Another block (two at most) that the reader fills at `per_row` bytes a row, with room for
    // `room` bytes, taken into memory ahead of it as well.
    void fills_also(void* block, std::size_t room, std::size_t per_row) {
        if (m_blocks < 3)
            m_ahead[m_blocks++] = Ahead{block, room, per_row};
    }
    Item_checker(const Item_checker&) = delete;
    Item_checker& operator=(const Item_checker&) = delete;
    ~Item_checker() { stop(); }

    // A row read: its id, where its bytes lie in the packed block and its stored check.
    void add(std::uint32_t hi, std::uint32_t lo, std::size_t at, std::size_t n, std::int64_t check) {
        m_filling.push_back(Row{hi, lo, at, n, check});
        if (m_filling.size() >= batch)
            hand_over();
    }
    // All rows checked; the thread ended. False, with the first damaged row's id, when one was.
    bool finish(std::uint32_t& hi, std::uint32_t& lo) {
        hand_over();
        stop();
        hi = m_damaged_hi;
        lo = m_damaged_lo;
        return !m_damaged.load(std::memory_order_relaxed);
    }

private:
    struct Row {
        std::uint32_t hi, lo;
        std::size_t at, n;
        std::int64_t check;
    };
    static constexpr std::size_t batch = 2048;

    void hand_over() {
        if (m_filling.empty())
            return;
        if (!m_alone) {
            std::lock_guard<std::mutex> lk(m_lock);
            if (!m_thread.joinable()) {
                try {
                    m_thread = std::thread([this] { run(); });
                } catch (const std::system_error&) {
                    // No thread to be had: the reader checks its rows itself.
                    m_alone = true;
                }
            }
            if (!m_alone)
                m_waiting.push_back(std::move(m_filling));
        }
        if (m_alone)
            check_rows(m_filling);
        // A batch checked already gives its room to the next one.
        m_filling.clear();
        if (!m_alone) {
            std::lock_guard<std::mutex> lk(m_lock);
            if (!m_spare.empty()) {
                m_filling = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        m_filling.reserve(batch);
        m_work.notify_one();
    }
    // The rows' checks, unless a damaged row was found already; the first damaged one is noted.
    void check_rows(const std::vector<Row>& rows) {
        const Row* bad = nullptr;
        if (!m_damaged.load(std::memory_order_relaxed))
            for (const Row& r : rows)
                if (check_of_item(r.hi, r.lo, m_base + r.at, r.n) != r.check) {
                    bad = &r;
                    break;
                }
        if (bad) {
            std::lock_guard<std::mutex> lk(m_lock);
            m_damaged_hi = bad->hi;
            m_damaged_lo = bad->lo;
            m_damaged.store(true, std::memory_order_relaxed);
        }
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_ending = true;
        }
        m_work.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void run() {
        std::unique_lock<std::mutex> lk(m_lock);
        for (;;) {
            m_work.wait(lk, [&] { return m_ending || !m_waiting.empty(); });
            if (m_waiting.empty())
                return;
            std::vector<Row> rows = std::move(m_waiting.front());
            m_waiting.erase(m_waiting.begin());
            lk.unlock();
            m_rows += rows.size();
            take_in_ahead(m_ahead[0], rows.back().at + rows.back().n);
            for (int i = 1; i < m_blocks; ++i)
                take_in_ahead(m_ahead[i], m_rows * m_ahead[i].per_row);
            check_rows(rows);
            rows.clear();
            lk.lock();
            m_spare.push_back(std::move(rows));
        }
    }

    struct Ahead {
        void* base = nullptr;
        std::size_t room = 0, per_row = 0;
        std::uintptr_t taken_in = 0;
    };
    // A block's pages up to a few megabytes past `reached` into memory, those not taken in already.
    static void take_in_ahead(Ahead& a, std::size_t reached) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::size_t ahead = std::size_t(4) << 20;
        static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        if (!a.base)
            return;
        const auto begin = reinterpret_cast<std::uintptr_t>(a.base);
        const std::uintptr_t to = (begin + std::min(a.room, reached + ahead)) / page * page;
        const std::uintptr_t from = std::max(a.taken_in, (begin + reached + page - 1) / page * page);
        // Only pages wholly inside the block; a system without the advice takes them as they are touched.
        if (to > from &&
            ::madvise(static_cast<char*>(a.base) + (from - begin), to - from, MADV_POPULATE_WRITE) == 0)
            a.taken_in = to;
#else
        (void)a;
        (void)reached;
#endif
    }

    const std::uint8_t* m_base;
    Ahead m_ahead[3];
    int m_blocks = 1;
    std::size_t m_rows = 0;
    std::vector<Row> m_filling;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::vector<std::vector<Row>> m_waiting, m_spare;
    std::thread m_thread;
    bool m_ending = false, m_alone = false;
    std::atomic<bool> m_damaged{false};
    std::uint32_t m_damaged_hi = 0, m_damaged_lo = 0;
};

std::int64_t check_of(const Presentation_record& p) {
    return Check().num(p.id).num(p.kind).num(p.number).text(p.name).value();
}
std::int64_t check_of(const Presentation_component_record& c) {
    return Check()
        .num(c.presentation)
        .num(c.type)
        .num(c.flags)
        .text(c.preset_name)
        .num(c.version)
        .bytes(c.payload)
        .value();
}

// The check of the table of counts: the values a reader takes from it.
std::int64_t meta_check(const std::string& kind, std::int64_t contents, std::int64_t types,
                        std::int64_t items, const std::string& stamp) {
    return Check()
        .text(format_name)
        .num(format_version)
        .text(kind)
        .num(contents)
        .num(types)
        .num(items)
        .text(stamp)
        .value();
}

// A stored check, read as a whole number of its range.
std::int64_t column_check(sqlite3_stmt* s, int col) {
    if (sqlite3_column_type(s, col) != SQLITE_INTEGER)
        return -1;
    return sqlite3_column_int64(s, col);
}

std::string new_stamp() {
    std::random_device random;
    std::string out;
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t v = random();
        for (int k = 0; k < 8; ++k)
            out.push_back(digits[(v >> (4 * k)) & 0xF]);
    }
    return out;
}

// SQLite's locks on a database file lie on the bytes from 2^30: the pending byte, the reserved byte,
// then the shared range. An open-file-description lock conflicts with the process's own POSIX locks,
// so a probe through our descriptor sees the reserved lock that SQLite holds through its own
// descriptor, and sees it only when both descriptors lead to the same file.
// Whether this process holds, through SQLite's own descriptor on the same file, a lock of `type` over
// the bytes from `start`.
bool own_sqlite_lock_on(int fd, off_t start, off_t length, short type) {
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    probe.l_pid = 0;
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == type && probe.l_pid == ::getpid();
}

bool sqlite_reserves_file_of(int fd) {
    return own_sqlite_lock_on(fd, 0x40000001, 1, F_WRLCK);
}

// The same for the shared lock of a reader (taken over the whole shared range). Another process's
// reader may be the one the probe reports: then it proves nothing either way.
bool sqlite_shares_file_of(int fd) {
    return own_sqlite_lock_on(fd, 0x40000002, 510, F_RDLCK);
}

// How the file under `fd` differs from the state noted of it; empty when it does not.
std::string state_difference(int fd, const File_state& noted) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::string("it cannot be examined: ") + std::strerror(errno);
    if (static_cast<std::uint64_t>(st.st_dev) != noted.device ||
        static_cast<std::uint64_t>(st.st_ino) != noted.inode)
        return "it is another file";
    if (noted.written_elsewhere)
        return "another program has written into it (its database header changed)";
    std::uint8_t header[sizeof noted.header] = {};
    if (::pread(fd, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header))
        return "its database header cannot be read";
    if (std::memcmp(header, noted.header, sizeof header) != 0)
        return "another program has written into it (its database header changed)";
    if (st.st_size != noted.size)
        return "another program has written into it (its size changed)";
    if (st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec != noted.mtime_ns ||
        st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec != noted.ctime_ns)
        return "another program has written into it or changed it (its modification time changed)";
    return {};
}

// The mark a file keeps of which file it is, so that a journal of an update of it tells the file it
// was made for: an update journals the meta page as it was, mark and all. The inode alone: a journal
// lies beside a file of the same file system, whose device number may differ after a new mount.
std::string owner_mark(ino_t inode) {
    return "vqowner:" + std::to_string(static_cast<std::uint64_t>(inode)) + ";";
}

std::uint32_t big_endian(const unsigned char* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// True when the journal beside `path` is one of this program's updates of another file: one that
// was renamed away, or over which another program renamed the file now under the name, while the
// update was cut short. SQLite would take the journal for the file's own and play the other file's
// pages into it. The meta table's page (page 2, the first table an archive makes) is found among the
// journal's first records, and its mark names the file.
bool journal_of_another_file(const std::string& path, const struct stat& file) {
    const std::string journal = path + "-journal";
    const int fd = ::open(journal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool foreign = false;
    unsigned char header[28];
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        ::pread(fd, header, sizeof header, 0) == sizeof header &&
        std::memcmp(header, "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) == 0) {
        const std::uint32_t sector = big_endian(header + 20), page = big_endian(header + 24);
        if (sector >= 512 && sector <= 65536 && page >= 512 && page <= 65536) {
            std::vector<char> data(page);
            const std::string mark = owner_mark(file.st_ino);
            // The records of the journal's first segment: as many as its header counts, or all the
            // file holds when the count was never written.
            const std::uint32_t counted = big_endian(header + 8);
            const off_t end = counted == 0xFFFFFFFFu
                                  ? st.st_size
                                  : std::min<off_t>(st.st_size, sector + off_t(counted) * (8 + off_t(page)));
            for (off_t at = sector; at + 8 + static_cast<off_t>(page) <= end; at += 8 + page) {
                unsigned char number[4];
                if (::pread(fd, number, 4, at) != 4)
                    break;
                if (big_endian(number) != 2)
                    continue;
                if (::pread(fd, data.data(), page, at + 4) != static_cast<ssize_t>(page))
                    break;
                const std::string_view text(data.data(), data.size());
                foreign = text.find("vqowner:") != std::string_view::npos &&
                          text.find(mark) == std::string_view::npos;
                break;
            }
        }
    }
    ::close(fd);
    return foreign;
}

// More presentation records than this is no archive of ours.
constexpr std::size_t max_presentation_records = std::size_t(1) << 20;

// A whole number column that must fit the field it is read into.
std::int64_t column_ranged(sqlite3_stmt* s, int col, std::int64_t lo, std::int64_t hi, const char* what) {
    if (sqlite3_column_type(s, col) != SQLITE_INTEGER)
        throw format_error(std::string("archive: ") + what + " is not a whole number");
    const std::int64_t v = sqlite3_column_int64(s, col);
    if (v < lo || v > hi)
        throw format_error(std::string("archive: ") + what + " out of range (" + std::to_string(v) + ")");
    return v;
}

bool fsync_path(const std::string& path, bool directory) {
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string folder_of(const std::string& path) {
    const auto parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// A private temporary file beside `path`, made exclusively; removed on destruction unless kept. It takes
// the mode of the file it replaces (or a new file's) only when it is published.
struct Temp_file {
    explicit Temp_file(const std::string& path, const char* tag) {
        if (!win32::save_files::refusal(path).empty()) {
            errno = EINVAL;
            return;
        }
        std::string made;
        if (win32::save_files::make_beside(path, tag, made))
            name = made;
    }
    ~Temp_file() {
        if (name.empty())
            return;
        if (!kept)
            ::unlink(name.c_str());
        win32::save_files::forget_beside(name);
    }
    std::string name;
    bool kept = false;
};

// Locks the fresh file, then renames it over the target, so the lock and the contents arrive together.
// The lock then notes the state of the file with the stamp it was written with. With `target`, the new
// file takes the name as the claim says (see Save_target).
bool publish(Temp_file& tmp, const std::string& path, File_lock* lock, std::string& error,
             const std::string& stamp = {}, bool checked = false, const Save_target* target = nullptr) {
    if (!fsync_path(tmp.name, false)) {
        error = "cannot flush " + tmp.name + ": " + std::strerror(errno);
        return false;
    }
    win32::save_files::set_final_mode(tmp.name, path);
    int lock_fd = -1;
    if (lock) {
        lock_fd = ::open(tmp.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock_fd < 0 || ::flock(lock_fd, LOCK_EX | LOCK_NB) != 0) {
            error = "cannot lock " + tmp.name;
            if (lock_fd >= 0)
                ::close(lock_fd);
            return false;
        }
    }
    // The header as written, to tell a write that comes in between the rename and the note.
    unsigned char written[sizeof File_state::header] = {};
    if (lock_fd >= 0 && ::pread(lock_fd, written, sizeof written, 0) < 0)
        std::memset(written, 0, sizeof written);
    if (target != nullptr ? !target->place(tmp.name, path, error)
                          : ::rename(tmp.name.c_str(), path.c_str()) != 0) {
        if (target == nullptr)
            error = "cannot replace " + path + ": " + std::strerror(errno);
        if (lock_fd >= 0)
            ::close(lock_fd);
        return false;
    }
    tmp.kept = true;
    fsync_path(folder_of(path), true);
    if (lock) {
        lock->adopt(lock_fd);
        lock->note_state(stamp, checked);
        if (std::memcmp(lock->state().header, written, sizeof written) != 0)
            lock->mark_written_elsewhere();
    }
    return true;
}

// What stands under the name of a file's rollback journal when it is no journal a save of ours left
// there: empty when nothing is there or a regular file is. SQLite would read a link's target as the
// journal to play back, or write its pages through the link, so such a name is refused, named.
std::string foreign_journal(const std::string& path) {
    const std::string journal = path + "-journal";
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::string();
    return journal + " is " + win32::save_files::kind_of_file(st.st_mode) +
           " where the project's save journal goes, not a journal of a save: it is "
           "neither played back nor written through (remove it, and the project opens)";
}

bool has_sqlite_header(const std::string& path, bool& readable) {
    char head[16] = {};
    FILE* f = std::fopen(path.c_str(), "rb");
    readable = f != nullptr;
    if (!f)
        return false;
    const std::size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return n == sizeof head && std::memcmp(head, "SQLite format 3", 16) == 0;
}

} // namespace

File_lock::~File_lock() {
    release();
}

File_lock::File_lock(File_lock&& other) noexcept : m_fd(other.m_fd), m_state(std::move(other.m_state)) {
    other.m_fd = -1;
    other.m_state = File_state{};
}

File_lock& File_lock::operator=(File_lock&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_state = std::move(other.m_state);
        other.m_fd = -1;
        other.m_state = File_state{};
    }
    return *this;
}

void File_lock::release() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = File_state{};
}

void File_lock::adopt(int fd) {
    release();
    m_fd = fd;
}

bool File_lock::is_file_at(const std::string& path) const {
    struct stat held {
    }, named{};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool File_lock::note_state(const std::string& stamp, bool checked) {
    m_state = File_state{};
    struct stat st {};
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0 ||
        ::pread(m_fd, m_state.header, sizeof m_state.header, 0) !=
            static_cast<ssize_t>(sizeof m_state.header)) {
        m_state = File_state{};
        return false;
    }
    m_state.device = static_cast<std::uint64_t>(st.st_dev);
    m_state.inode = static_cast<std::uint64_t>(st.st_ino);
    m_state.size = st.st_size;
    m_state.mtime_ns = st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec;
    m_state.ctime_ns = st.st_ctim.tv_sec * 1000000000ll + st.st_ctim.tv_nsec;
    m_state.stamp = stamp;
    m_state.checked = checked;
    m_state.known = true;
    return true;
}

// ---- Save_target ----

Save_target::~Save_target() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Save_target::Save_target(Save_target&& other) noexcept
    : m_fd(other.m_fd), m_creates(other.m_creates), m_device(other.m_device), m_inode(other.m_inode) {
    other.m_fd = -1;
}

Save_target& Save_target::operator=(Save_target&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_creates = other.m_creates;
        m_device = other.m_device;
        m_inode = other.m_inode;
        other.m_fd = -1;
    }
    return *this;
}

Read_status Save_target::claim(const std::string& path, std::string& error) {
    *this = Save_target();
    // Not blocking and never through a link: a pipe or a link under the name is no file to claim.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            m_creates = true;
            return Read_status::ok;
        }
        error = path + ": " + std::strerror(errno);
        return Read_status::io_error;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = path + " is not a regular file: it is not written over.";
        return Read_status::io_error;
    }
    // Only another holder makes it locked: where the file system takes no locks, the file is still
    // checked to be the same one when the new file replaces it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        ::close(fd);
        return Read_status::locked;
    }
    m_fd = fd;
    m_device = static_cast<std::uint64_t>(st.st_dev);
    m_inode = static_cast<std::uint64_t>(st.st_ino);
    return Read_status::ok;
}

bool Save_target::place(const std::string& from, const std::string& path, std::string& error) const {
    const std::string taken = path + " was made by another process while this save ran: it is not written "
                                     "over, and the project is not saved under that name.";
    if (m_creates) {
        if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno == EEXIST) {
            error = taken;
            return false;
        }
        // A file system that cannot rename without replacing: a new link fails as surely when the name
        // is taken.
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            if (::link(from.c_str(), path.c_str()) == 0) {
                ::unlink(from.c_str());
                return true;
            }
            if (errno == EEXIST) {
                error = taken;
                return false;
            }
            // Nor links: the name is looked at once more just before the rename, which is all such a
            // file system allows.
            if (errno == EPERM || errno == EOPNOTSUPP) {
                struct stat st {};
                if (::lstat(path.c_str(), &st) == 0) {
                    error = taken;
                    return false;
                }
                if (errno == ENOENT && ::rename(from.c_str(), path.c_str()) == 0)
                    return true;
            }
        }
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    // The name must still be the file locked at the start.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_dev) != m_device ||
        static_cast<std::uint64_t>(st.st_ino) != m_inode) {
        error = path + " was replaced or removed by another process while this save ran: it is not written "
                       "over, and the project is not saved under that name.";
        return false;
    }
    if (::rename(from.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// ---- Unpacked_folder ----

std::string unpacked_folders_root() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    const std::filesystem::path root = cache && *cache == '/' ? std::filesystem::path(cache)
                                       : home && *home        ? std::filesystem::path(home) / ".cache"
                                                              : std::filesystem::temp_directory_path();
    return (root / "vqQARTA1").string();
}

Unpacked_folder::~Unpacked_folder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

Unpacked_folder::Unpacked_folder(Unpacked_folder&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(other.m_fd) {
    other.m_path.clear();
    other.m_fd = -1;
}

Unpacked_folder& Unpacked_folder::operator=(Unpacked_folder&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = other.m_fd;
        other.m_path.clear();
        other.m_fd = -1;
    }
    return *this;
}

namespace {
constexpr const char* unpacked_prefix = "unzipped-";
constexpr const char* unpacking_prefix = ".unpacking-";
} // namespace

bool Unpacked_folder::make() {
    *this = Unpacked_folder();
    const std::string root = unpacked_folders_root();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ec);
    // Made and locked under a passing name, then given its own: a start never takes a folder being made
    // for one left over.
    std::string made = root + "/" + unpacking_prefix + "XXXXXX";
    if (::mkdtemp(made.data()) == nullptr)
        return false;
    const int fd = ::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const std::string named = root + "/" + unpacked_prefix + made.substr(made.size() - 6);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 ||
        ::renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, named.c_str(), RENAME_NOREPLACE) != 0) {
        if (fd >= 0)
            ::close(fd);
        ::rmdir(made.c_str());
        return false;
    }
    m_path = named;
    m_fd = fd;
    return true;
}

void Unpacked_folder::remove() {
    if (!m_path.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    *this = Unpacked_folder();
}

int remove_ended_unpacked_folders() {
    const std::string root = unpacked_folders_root();
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr)
        return 0;
    std::vector<std::string> ended;
    const int dfd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        const bool named = name.rfind(unpacked_prefix, 0) == 0;
        if (!named && name.rfind(unpacking_prefix, 0) != 0)
            continue;
        const int fd = ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A folder still locked is a running process's project; one being made is left a while.
        const bool gone = ::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() &&
                          ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                          (named || st.st_mtime + 60 < std::time(nullptr));
        if (gone) {
            std::error_code ec;
            // Removed while locked: no other start takes it meanwhile.
            if (std::filesystem::remove_all(std::filesystem::path(root) / name, ec) > 0 && !ec)
                ended.push_back(name);
        }
        ::close(fd);
    }
    ::closedir(dir);
    return static_cast<int>(ended.size());
}

bool is_locked_elsewhere(const std::string& path) {
    // Not blocking: a pipe under the name is no lock, and must not be waited on.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

std::size_t item_count(const Archive_image& image) {
    return image.packed_at.empty() ? image.items.size() : image.packed_ids.size();
}

Item_id item_id(const Archive_image& image, std::size_t i) {
    if (!image.packed_at.empty())
        return image.packed_ids[i];
    return {image.items[i].id_hi, image.items[i].id_lo};
}

Item_bytes item_bytes(const Archive_image& image, std::size_t i) {
    if (i + 1 < image.packed_at.size())
        return {image.packed.data() + image.packed_at[i], image.packed_at[i + 1] - image.packed_at[i]};
    const auto& p = image.items[i].properties;
    return {p.data(), p.size()};
}

namespace {

// Gives the whole pages of the packed block's bytes [from, to) back to the system. Only a block large
// enough to be a mapping of its own (a large project's): inside the heap's shared room, pages given
// back would break up the large pages that what is made after the load comes from, and be taken again
// a 4 KB fault at a time, for a saving of a few megabytes at most.
void give_back_packed(std::vector<std::uint8_t>& packed, std::size_t from, std::size_t to) noexcept {
    constexpr std::size_t own_mapping = std::size_t(32) << 20;
    if (packed.capacity() < own_mapping || to > packed.capacity() || from >= to)
        return;
    static const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    std::uint8_t* const base = packed.data();
    const auto begin = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t first = (begin + from + page - 1) / page * page;
    const std::uintptr_t last = (begin + to) / page * page;
    // Only pages wholly inside the block: the heap's own words around it stay untouched.
    if (last > first)
        ::madvise(base + (first - begin), last - first, MADV_DONTNEED);
}

} // namespace

void give_back_item_bytes(Archive_image& image, std::size_t i) noexcept {
    if (i < image.packed_at.size())
        give_back_packed(image.packed, 0, image.packed_at[i]);
}

Read_result read_archive(const std::string& path, Archive_image& out, Lock_mode mode, File_lock* lock,
                         bool packed_items) {
    Read_result result;
    out = Archive_image{};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        result.status = errno == ENOENT ? Read_status::missing : Read_status::io_error;
        result.error = path + ": " + std::strerror(errno);
        return result;
    }
    if (!S_ISREG(st.st_mode)) {
        result.status = Read_status::foreign;
        result.error = path + ": not a regular file (a folder, pipe or device); it is not read";
        return result;
    }
    File_lock held;
    if (mode == Lock_mode::exclusive) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            result.status = Read_status::io_error;
            result.error = path + ": " + std::strerror(errno);
            return result;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            result.status = Read_status::locked;
            result.error = path + ": the file is in use by another process";
            return result;
        }
        held.adopt(fd);
    }
    if (std::string why = foreign_journal(path); !why.empty()) {
        result.status = Read_status::io_error;
        result.error = std::move(why);
        return result;
    }
    bool readable = false;
    if (!has_sqlite_header(path, readable)) {
        result.status = readable ? Read_status::foreign : Read_status::io_error;
        result.error = path + (readable ? ": not an archive of this program" : ": cannot be read");
        return result;
    }
    try {
        sqlite3* raw = nullptr;
        // A save in place that was cut short leaves its journal beside the file: the file is read
        // through a connection that may write, so that SQLite first puts it back as it was. A journal
        // of another file (see journal_of_another_file) has nothing to put back here, and goes.
        if (journal_of_another_file(path, st))
            ::unlink((path + "-journal").c_str());
        const bool journal_beside =
            ::access((path + "-journal").c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) == 0;
        const int rc = sqlite3_open_v2(
            path.c_str(), &raw,
            (journal_beside ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            throw Sql_error(raw ? sqlite3_errmsg(raw) : "cannot open", rc);
        sqlite3_extended_result_codes(db.get(), 1);
        // Is it ours at all? Anything without our meta table is someone else's database.
        {
            auto s =
                prepare(db.get(), "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='meta'");
            if (!step_row(db.get(), s.get()) || sqlite3_column_int(s.get(), 0) != 1) {
                result.status = Read_status::foreign;
                result.error = path + ": a database, but not an archive of this program";
                return result;
            }
        }
        if (journal_beside) {
            // The first read has put the file back from a journal that held a save's old pages. A
            // journal still there was cut short before it held any: it goes, while no one else can
            // be writing the file.
            if (sqlite3_exec(db.get(), "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr) == SQLITE_OK) {
                ::unlink((path + "-journal").c_str());
                sqlite3_exec(db.get(), "COMMIT;", nullptr, nullptr, nullptr);
            }
        }
        // One read transaction: another program's write cannot come between the tables read.
        exec(db.get(), "BEGIN;");
        std::string format, kind, stamp;
        std::int64_t version = -1, n_contents = -1, n_types = -1, n_items = -1, stored_check = -1;
        {
            auto s = prepare(db.get(), "SELECT key, value FROM meta");
            while (step_row(db.get(), s.get())) {
                const std::string key = column_text(s.get(), 0);
                if (key == "format")
                    format = column_text(s.get(), 1);
                else if (key == "kind")
                    kind = column_text(s.get(), 1);
                else if (key == "stamp")
                    stamp = column_text(s.get(), 1);
                else if (key == "check")
                    stored_check = column_check(s.get(), 1);
                else if (key == "format_version")
                    version = column_ranged(s.get(), 1, 0, 1 << 30, "format version");
                else if (key == "contents")
                    n_contents = column_ranged(s.get(), 1, 0, INT32_MAX, "content count");
                else if (key == "types")
                    n_types = column_ranged(s.get(), 1, 0, INT32_MAX, "type count");
                else if (key == "items")
                    n_items = column_ranged(s.get(), 1, 0, INT32_MAX, "item count");
            }
        }
        if (format != format_name) {
            result.status = Read_status::foreign;
            result.error = path + ": a database, but not an archive of this program";
            return result;
        }
        if (version != format_version && version != first_format_version)
            throw format_error("archive format version " + std::to_string(version) + " is not supported");
        const bool checked = version != first_format_version;
        if (n_contents < 0 || n_types < 0 || n_items < 0)
            throw format_error("archive: the table of counts is incomplete");
        if (checked &&
            (stamp.empty() || stored_check != meta_check(kind, n_contents, n_types, n_items, stamp)))
            throw format_error("archive: the table of counts differs from its check (the file is damaged)");
        // The file read is the file locked: the lock SQLite holds now is on the locked file.
        if (held.held()) {
            struct stat locked {
            }, named{};
            if (!sqlite_shares_file_of(held.fd()) &&
                (::fstat(held.fd(), &locked) != 0 || ::stat(path.c_str(), &named) != 0 ||
                 locked.st_dev != named.st_dev || locked.st_ino != named.st_ino)) {
                result.status = Read_status::io_error;
                result.error = path + ": another program replaced the file while it was read; open it again";
                return result;
            }
        }
        const auto differs = [&](const char* what, const std::string& which) {
            throw format_error("archive: " + std::string(what) + " " + which +
                               " differs from its check (the file is damaged)");
        };
        out.kind = kind;
        out.stamp = stamp;
        out.contents.reserve(static_cast<std::size_t>(std::min<std::int64_t>(n_contents, 1 << 16)));
        {
            auto s =
                prepare(db.get(), checked ? "SELECT id, tag, version, data, crc FROM contents ORDER BY rowid"
                                          : "SELECT id, tag, version, data FROM contents ORDER BY rowid");
            while (step_row(db.get(), s.get())) {
                Content_record c;
                c.id =
                    static_cast<std::int32_t>(column_ranged(s.get(), 0, INT32_MIN, INT32_MAX, "content id"));
                c.tag = column_text(s.get(), 1);
                c.version = static_cast<std::int32_t>(
                    column_ranged(s.get(), 2, INT32_MIN, INT32_MAX, "content version"));
                c.data = column_blob(s.get(), 3);
                if (checked && column_check(s.get(), 4) != check_of(c))
                    differs("content", std::to_string(c.id));
                out.contents.push_back(std::move(c));
            }
        }
        {
            auto s =
                prepare(db.get(), checked ? "SELECT code, name, flags, next_instance, members, crc FROM types"
                                            " ORDER BY rowid"
                                          : "SELECT code, name, flags, next_instance, members FROM types"
                                            " ORDER BY rowid");
            while (step_row(db.get(), s.get())) {
                Type_record t;
                t.code = static_cast<std::uint32_t>(column_ranged(s.get(), 0, 0, UINT32_MAX, "type code"));
                t.name = column_text(s.get(), 1);
                t.flags = static_cast<std::uint32_t>(column_ranged(s.get(), 2, 0, UINT32_MAX, "type flags"));
                t.next_instance =
                    static_cast<std::uint32_t>(column_ranged(s.get(), 3, 0, UINT32_MAX, "type instance id"));
                t.members = column_blob(s.get(), 4);
                if (checked && column_check(s.get(), 5) != check_of(t))
                    differs("type", t.name);
                out.types.push_back(std::move(t));
            }
        }
        // The positions in a packed block are of 32 bits: a file that could hold more bytes is read
        // unpacked.
        const bool packed = packed_items && st.st_size <= std::int64_t(UINT32_MAX);
        const auto rows_reserved = static_cast<std::size_t>(std::min<std::int64_t>(n_items, 1 << 22));
        std::size_t n_read = 0;
        if (packed) {
            // The stored bytes cannot outgrow the file: room for them all is taken once, and only the
            // pages they fill are ever touched.
            out.packed.reserve(static_cast<std::size_t>(st.st_size));
            out.packed_ids.reserve(rows_reserved);
            out.packed_at.reserve(rows_reserved + 1);
            out.packed_at.push_back(0);
        } else {
            out.items.reserve(rows_reserved);
        }
        {
            auto s = prepare(db.get(),
                             checked ? "SELECT id_hi, id_lo, properties, rowid, crc FROM items ORDER BY rowid"
                                     : "SELECT id_hi, id_lo, properties, rowid FROM items ORDER BY rowid");
            // A large file's item checks run beside the reading of its rows (see Item_checker).
            std::unique_ptr<Item_checker> checker;
            if (checked && packed && n_items >= Item_checker::worth) {
                checker = std::make_unique<Item_checker>(out.packed.data(), out.packed.capacity());
                // The ids and the positions, where their room holds all the rows counted.
                if (static_cast<std::size_t>(n_items) <= out.packed_ids.capacity()) {
                    checker->fills_also(out.packed_ids.data(), out.packed_ids.capacity() * sizeof(Item_id),
                                        sizeof(Item_id));
                    checker->fills_also(out.packed_at.data(),
                                        out.packed_at.capacity() * sizeof(std::uint32_t),
                                        sizeof(std::uint32_t));
                }
            }
            const auto end_checker = [&] {
                std::uint32_t hi = 0, lo = 0;
                const bool sound = checker->finish(hi, lo);
                checker.reset();
                if (!sound)
                    differs("item", std::to_string(hi) + ":" + std::to_string(lo));
            };
            // Row ids are kept only while they run 1, 2, 3...: then they go again, and the position
            // tells them.
            bool in_sequence = true;
            std::int64_t last_rowid = 0;
            while (step_row(db.get(), s.get())) {
                // Rows come in the order of their ids; a damaged table may give them otherwise.
                if (const std::int64_t rowid = sqlite3_column_int64(s.get(), 3); rowid > last_rowid)
                    last_rowid = rowid;
                else
                    throw format_error("archive: the item rows are out of order (the file is damaged)");
                Item_record it;
                it.id_hi = static_cast<std::uint32_t>(column_ranged(s.get(), 0, 0, UINT32_MAX, "item id"));
                it.id_lo = static_cast<std::uint32_t>(column_ranged(s.get(), 1, 0, UINT32_MAX, "item id"));
                if (checked) {
                    const bool blob = sqlite3_column_type(s.get(), 2) == SQLITE_BLOB;
                    const void* p = sqlite3_column_blob(s.get(), 2);
                    const auto n = static_cast<std::size_t>(sqlite3_column_bytes(s.get(), 2));
                    // Bytes that would move the packed block: the rows handed over are checked
                    // first, and the rest here.
                    if (checker && (!blob || out.packed.capacity() - out.packed.size() < n))
                        end_checker();
                    if (!blob)
                        differs("item", std::to_string(it.id_hi) + ":" + std::to_string(it.id_lo));
                    if (!checker && column_check(s.get(), 4) != check_of_item(it.id_hi, it.id_lo, p, n))
                        differs("item", std::to_string(it.id_hi) + ":" + std::to_string(it.id_lo));
                }
                if (packed) {
                    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s.get(), 2));
                    const int n = sqlite3_column_bytes(s.get(), 2);
                    if (p && n > 0) {
                        // Only a file changed under the read could hold more than its size.
                        if (std::size_t(n) > std::size_t(UINT32_MAX) - out.packed.size())
                            throw format_error("archive: the items hold more bytes than the file (the file "
                                               "is damaged)");
                        out.packed.insert(out.packed.end(), p, p + n);
                    }
                    // Handed over once its bytes are in the block.
                    if (checker)
                        checker->add(it.id_hi, it.id_lo, out.packed_at.back(),
                                     out.packed.size() - out.packed_at.back(), column_check(s.get(), 4));
                    out.packed_at.push_back(static_cast<std::uint32_t>(out.packed.size()));
                    const std::int64_t rowid = sqlite3_column_int64(s.get(), 3);
                    if (in_sequence && rowid != static_cast<std::int64_t>(n_read) + 1) {
                        in_sequence = false;
                        out.rowids.reserve(out.packed_ids.capacity());
                        for (std::size_t i = 0; i < n_read; ++i)
                            out.rowids.push_back(static_cast<std::int64_t>(i) + 1);
                    }
                    if (!in_sequence)
                        out.rowids.push_back(rowid);
                    out.packed_ids.push_back({it.id_hi, it.id_lo});
                } else {
                    it.properties = column_blob(s.get(), 2);
                    out.items.push_back(std::move(it));
                }
                ++n_read;
            }
            if (checker)
                end_checker();
            // The room past the bytes, reserved at the file's size, was taken into memory a little
            // ahead of the reader: it goes back, for nothing is ever written there.
            if (packed)
                give_back_packed(out.packed, out.packed.size(), out.packed.capacity());
        }
        // Archives written before presentations were stored have no such tables.
        if (has_table(db.get(), "presentations")) {
            auto s = prepare(db.get(),
                             checked ? "SELECT id, kind, number, name, crc FROM presentations ORDER BY rowid"
                                     : "SELECT id, kind, number, name FROM presentations ORDER BY rowid");
            while (step_row(db.get(), s.get())) {
                if (out.presentations.size() >= max_presentation_records)
                    throw format_error("archive: too many presentations");
                Presentation_record p;
                p.id = column_loose(s.get(), 0, "presentation id", p.damage);
                p.kind = column_loose(s.get(), 1, "signature kind", p.damage);
                p.number = column_loose(s.get(), 2, "signature number", p.damage);
                p.name = column_text(s.get(), 3);
                if (checked && p.damage.empty() && column_check(s.get(), 4) != check_of(p))
                    p.damage = "the record differs from its check";
                out.presentations.push_back(std::move(p));
            }
        }
        if (has_table(db.get(), "presentation_components")) {
            auto s =
                prepare(db.get(), checked ? "SELECT presentation, type, flags, preset, version, payload, crc"
                                            " FROM presentation_components ORDER BY rowid"
                                          : "SELECT presentation, type, flags, preset, version, payload"
                                            " FROM presentation_components ORDER BY rowid");
            while (step_row(db.get(), s.get())) {
                if (out.presentation_components.size() >= max_presentation_records)
                    throw format_error("archive: too many presentation components");
                Presentation_component_record c;
                c.presentation = column_loose(s.get(), 0, "presentation id", c.damage);
                c.type = column_loose(s.get(), 1, "component type", c.damage);
                c.flags = column_loose(s.get(), 2, "component flags", c.damage);
                c.preset_name = column_text(s.get(), 3);
                c.version = column_loose(s.get(), 4, "component version", c.damage);
                c.payload = column_blob(s.get(), 5);
                if (checked && c.damage.empty() && column_check(s.get(), 6) != check_of(c))
                    c.damage = "the record differs from its check";
                out.presentation_components.push_back(std::move(c));
            }
        }
        if (static_cast<std::int64_t>(out.contents.size()) != n_contents ||
            static_cast<std::int64_t>(out.types.size()) != n_types ||
            static_cast<std::int64_t>(n_read) != n_items)
            throw format_error("archive: the stored counts do not match the stored records");
        // Noted while the read transaction still keeps writers out.
        if (held.held())
            held.note_state(stamp, checked);
        exec(db.get(), "COMMIT;");
    } catch (const Sql_error& e) {
        out = Archive_image{};
        result.status = Read_status::damaged;
        result.error = path + ": damaged archive (" + e.what() + ")";
        return result;
    } catch (const format_error& e) {
        out = Archive_image{};
        result.status = Read_status::damaged;
        result.error = path + ": damaged archive (" + e.what() + ")";
        return result;
    }
    if (lock)
        *lock = std::move(held);
    return result;
}

namespace {

// The contents and types of an archive, into their empty tables.
void write_contents_and_types(sqlite3* db, const Archive_image& image) {
    {
        auto s = prepare(db, "INSERT INTO contents(id, tag, version, data, crc) VALUES(?, ?, ?, ?, ?)");
        for (const auto& c : image.contents) {
            sqlite3_bind_int64(s.get(), 1, c.id);
            bind_text(s.get(), 2, c.tag);
            sqlite3_bind_int64(s.get(), 3, c.version);
            bind_blob(s.get(), 4, c.data);
            sqlite3_bind_int64(s.get(), 5, check_of(c));
            step_done(db, s.get());
        }
    }
    {
        auto s = prepare(
            db, "INSERT INTO types(code, name, flags, next_instance, members, crc) VALUES(?, ?, ?, ?, ?, ?)");
        for (const auto& t : image.types) {
            sqlite3_bind_int64(s.get(), 1, t.code);
            bind_text(s.get(), 2, t.name);
            sqlite3_bind_int64(s.get(), 3, t.flags);
            sqlite3_bind_int64(s.get(), 4, t.next_instance);
            bind_blob(s.get(), 5, t.members);
            sqlite3_bind_int64(s.get(), 6, check_of(t));
            step_done(db, s.get());
        }
    }
}

// The presentations and their components, into their empty tables.
void write_presentations(sqlite3* db, const Archive_image& image) {
    {
        auto s = prepare(db, "INSERT INTO presentations(id, kind, number, name, crc) VALUES(?, ?, ?, ?, ?)");
        for (const auto& p : image.presentations) {
            sqlite3_bind_int64(s.get(), 1, p.id);
            sqlite3_bind_int64(s.get(), 2, p.kind);
            sqlite3_bind_int64(s.get(), 3, p.number);
            bind_text(s.get(), 4, p.name);
            sqlite3_bind_int64(s.get(), 5, check_of(p));
            step_done(db, s.get());
        }
    }
    {
        auto s = prepare(db, "INSERT INTO presentation_components(presentation, type, flags, preset,"
                             " version, payload, crc) VALUES(?, ?, ?, ?, ?, ?, ?)");
        for (const auto& c : image.presentation_components) {
            sqlite3_bind_int64(s.get(), 1, c.presentation);
            sqlite3_bind_int64(s.get(), 2, c.type);
            sqlite3_bind_int64(s.get(), 3, c.flags);
            bind_text(s.get(), 4, c.preset_name);
            sqlite3_bind_int64(s.get(), 5, c.version);
            bind_blob(s.get(), 6, c.payload);
            sqlite3_bind_int64(s.get(), 7, check_of(c));
            step_done(db, s.get());
        }
    }
}

} // namespace

bool write_archive(const std::string& path, const Archive_image& image, std::string& error, File_lock* lock,
                   const Save_target* target) {
    const std::string stamp = new_stamp();
    Temp_file tmp(path, "tmp");
    if (tmp.name.empty()) {
        error = "cannot create a file beside " + path + ": " + std::strerror(errno);
        return false;
    }
    try {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(tmp.name.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            throw Sql_error(raw ? sqlite3_errmsg(raw) : "cannot open", rc);
        // The file is private until it is renamed, so SQLite's own journal would only cost time.
        // A cache that holds the whole new file spares the writes of pages it would otherwise spill
        // and read back while the tables grow (the cache takes its pages only as they fill).
        // Pages of 16 KB hold four times the rows of the default, so the row tables grow with fewer
        // page splits; readers take any page size.
        exec(db.get(), "PRAGMA page_size=16384; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA "
                       "locking_mode=EXCLUSIVE;"
                       " PRAGMA cache_size=-65536;");
        exec(db.get(), "BEGIN;"
                       "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
                       "CREATE TABLE contents(id INTEGER, tag TEXT, version INTEGER, data BLOB, crc INTEGER);"
                       "CREATE TABLE types(code INTEGER, name TEXT, flags INTEGER, next_instance INTEGER,"
                       " members BLOB, crc INTEGER);"
                       "CREATE TABLE items(id_hi INTEGER, id_lo INTEGER, properties BLOB, crc INTEGER);"
                       "CREATE TABLE presentations(id INTEGER, kind INTEGER, number INTEGER, name TEXT,"
                       " crc INTEGER);"
                       "CREATE TABLE presentation_components(presentation INTEGER, type INTEGER,"
                       " flags INTEGER, preset TEXT, version INTEGER, payload BLOB, crc INTEGER);");
        {
            auto s = prepare(db.get(), "INSERT INTO meta(key, value) VALUES(?, ?)");
            const auto put_text = [&](const char* k, const std::string& v) {
                sqlite3_bind_text(s.get(), 1, k, -1, SQLITE_STATIC);
                bind_text(s.get(), 2, v);
                step_done(db.get(), s.get());
            };
            const auto put_int = [&](const char* k, std::int64_t v) {
                sqlite3_bind_text(s.get(), 1, k, -1, SQLITE_STATIC);
                sqlite3_bind_int64(s.get(), 2, v);
                step_done(db.get(), s.get());
            };
            put_text("format", format_name);
            put_int("format_version", format_version);
            put_text("kind", image.kind);
            put_text("stamp", stamp);
            struct stat made {};
            if (::stat(tmp.name.c_str(), &made) == 0)
                put_text("owner", owner_mark(made.st_ino));
            const auto n_items = static_cast<std::int64_t>(image.items.size() + image.item_source.count);
            put_int("contents", static_cast<std::int64_t>(image.contents.size()));
            put_int("types", static_cast<std::int64_t>(image.types.size()));
            put_int("items", n_items);
            put_int("check", meta_check(image.kind, static_cast<std::int64_t>(image.contents.size()),
                                        static_cast<std::int64_t>(image.types.size()), n_items, stamp));
        }
        write_contents_and_types(db.get(), image);
        {
            auto s = prepare(db.get(), "INSERT INTO items(id_hi, id_lo, properties, crc) VALUES(?, ?, ?, ?)");
            const auto put = [&](const Item_record& it) {
                sqlite3_bind_int64(s.get(), 1, it.id_hi);
                sqlite3_bind_int64(s.get(), 2, it.id_lo);
                bind_blob(s.get(), 3, it.properties);
                sqlite3_bind_int64(s.get(), 4, check_of(it));
                step_done(db.get(), s.get());
            };
            for (const auto& it : image.items)
                put(it);
            Item_record record;
            for (std::size_t i = 0; i < image.item_source.count; ++i) {
                image.item_source.fill(i, record);
                put(record);
            }
        }
        write_presentations(db.get(), image);
        exec(db.get(), "COMMIT;");
        if (sqlite3_close(db.release()) != SQLITE_OK)
            throw Sql_error("cannot close the new archive", SQLITE_ERROR);
    } catch (const std::exception& e) {
        error = "cannot write " + path + ": " + e.what();
        return false;
    }
    return publish(tmp, path, lock, error, stamp, true, target);
}

bool update_archive(const std::string& path, const Archive_image& image, std::int64_t rows_before,
                    const Row_changes& changes, std::vector<std::int64_t>& added_rowids, std::string& error,
                    File_lock& lock, bool* replaced) {
    added_rowids.clear();
    if (std::string why = foreign_journal(path); !why.empty()) {
        error = "cannot update " + path + ": " + why;
        return false;
    }
    if (replaced)
        *replaced = false;
    const auto not_the_file = [&](const std::string& why) {
        if (replaced)
            *replaced = true;
        error = "cannot update " + path + " in place: " + why;
        return false;
    };
    const File_state& noted = lock.state();
    if (!lock.held() || !noted.known)
        return not_the_file("it is not the file this program holds open");
    if (!noted.checked) {
        error = "cannot update " + path + " in place: it was written by an earlier version, without checks";
        return false;
    }
    // Only the very file held open: another program may have put a file of the same name in its place.
    if (!lock.is_file_at(path))
        return not_the_file("another program has replaced the file since this program last read or wrote it");
    if (std::string why = state_difference(lock.fd(), noted); !why.empty())
        return not_the_file(why + " since this program last read or wrote it");
    // This program's own saves leave no journal behind while it runs: one beside the file now is
    // another program's, whose write is under way, perhaps into a file that this one has replaced
    // since. SQLite would take it for the file's own and play its pages into the file.
    if (::access((path + "-journal").c_str(), F_OK) == 0)
        return not_the_file("another program is writing into it (its journal lies beside it)");
    const std::string stamp = new_stamp();
    unsigned char noted_header[4];
    std::memcpy(noted_header, noted.header + 24, sizeof noted_header);
    try {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        Db db(raw);
        if (rc != SQLITE_OK)
            throw Sql_error(raw ? sqlite3_errmsg(raw) : "cannot open", rc);
        // The rollback journal keeps the old pages until the new ones are on the disk; the folder is
        // flushed once the journal is gone, so a committed save stays committed.
        exec(db.get(), "PRAGMA journal_mode=DELETE; PRAGMA synchronous=EXTRA; PRAGMA cache_size=-16384;");
        exec(db.get(), "BEGIN IMMEDIATE;");
        // From here no other SQLite writer can commit into the file. The file SQLite has open must be
        // the one held, still as it was left.
        if (!sqlite_reserves_file_of(lock.fd()))
            throw Not_the_file(
                "another program has replaced the file since this program last read or wrote it");
        if (std::string why = state_difference(lock.fd(), noted); !why.empty())
            throw Not_the_file(why + " since this program last read or wrote it");
        {
            auto s = prepare(db.get(), "SELECT value FROM meta WHERE key='format'");
            if (!step_row(db.get(), s.get()) || column_text(s.get(), 0) != format_name)
                throw format_error("not an archive of this program");
        }
        {
            auto s = prepare(db.get(), "SELECT value FROM meta WHERE key='stamp'");
            if (!step_row(db.get(), s.get()) || column_text(s.get(), 0) != noted.stamp)
                throw Not_the_file("the file holds the stamp of another save");
        }
        {
            // A copy of another file carries that file's mark: its journal would not name it, and a
            // cut-short update could not be put back. It is written whole first, which marks it.
            auto s = prepare(db.get(), "SELECT value FROM meta WHERE key='owner'");
            if (!step_row(db.get(), s.get()) ||
                column_text(s.get(), 0) != owner_mark(static_cast<ino_t>(noted.inode)))
                throw format_error("the file is a copy of another one");
        }
        const auto meta_int = [&](const char* key) -> std::int64_t {
            auto s = prepare(db.get(), "SELECT value FROM meta WHERE key=?");
            sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
            if (!step_row(db.get(), s.get()) || sqlite3_column_type(s.get(), 0) != SQLITE_INTEGER)
                throw format_error(std::string("the count of ") + key + " is missing");
            return sqlite3_column_int64(s.get(), 0);
        };
        if (meta_int("format_version") != format_version || meta_int("items") != rows_before)
            throw Not_the_file("its version or item count is not the one this program left");
        const auto set_meta = [&](const char* key, std::int64_t value) {
            auto s = prepare(db.get(), "UPDATE meta SET value=? WHERE key=?");
            sqlite3_bind_int64(s.get(), 1, value);
            sqlite3_bind_text(s.get(), 2, key, -1, SQLITE_STATIC);
            step_done(db.get(), s.get());
            if (sqlite3_changes(db.get()) != 1)
                throw format_error(std::string("the table of counts lacks ") + key);
        };
        exec(db.get(), "DELETE FROM contents; DELETE FROM types;");
        write_contents_and_types(db.get(), image);
        exec(db.get(), "DELETE FROM presentations; DELETE FROM presentation_components;");
        write_presentations(db.get(), image);
        {
            // Each row is named by its row id and must still hold the item it held.
            auto s = prepare(db.get(),
                             "UPDATE items SET properties=?, crc=? WHERE rowid=? AND id_hi=? AND id_lo=?");
            for (const auto& row : changes.replaced) {
                bind_blob(s.get(), 1, row.properties);
                sqlite3_bind_int64(
                    s.get(), 2,
                    check_of_item(row.id_hi, row.id_lo, row.properties.data(), row.properties.size()));
                sqlite3_bind_int64(s.get(), 3, row.rowid);
                sqlite3_bind_int64(s.get(), 4, row.id_hi);
                sqlite3_bind_int64(s.get(), 5, row.id_lo);
                step_done(db.get(), s.get());
                if (sqlite3_changes(db.get()) != 1)
                    throw format_error("item row " + std::to_string(row.rowid) + " is not where it was");
            }
        }
        {
            auto s = prepare(db.get(), "DELETE FROM items WHERE rowid=? AND id_hi=? AND id_lo=?");
            for (const auto& row : changes.deleted) {
                sqlite3_bind_int64(s.get(), 1, row.rowid);
                sqlite3_bind_int64(s.get(), 2, row.id_hi);
                sqlite3_bind_int64(s.get(), 3, row.id_lo);
                step_done(db.get(), s.get());
                if (sqlite3_changes(db.get()) != 1)
                    throw format_error("item row " + std::to_string(row.rowid) + " is not where it was");
            }
        }
        {
            auto s = prepare(db.get(), "INSERT INTO items(id_hi, id_lo, properties, crc) VALUES(?, ?, ?, ?)");
            added_rowids.reserve(changes.added.size());
            for (const auto& it : changes.added) {
                sqlite3_bind_int64(s.get(), 1, it.id_hi);
                sqlite3_bind_int64(s.get(), 2, it.id_lo);
                bind_blob(s.get(), 3, it.properties);
                sqlite3_bind_int64(s.get(), 4, check_of(it));
                step_done(db.get(), s.get());
                added_rowids.push_back(sqlite3_last_insert_rowid(db.get()));
            }
        }
        {
            auto s = prepare(db.get(), "UPDATE meta SET value=? WHERE key=?");
            bind_text(s.get(), 1, image.kind);
            sqlite3_bind_text(s.get(), 2, "kind", -1, SQLITE_STATIC);
            step_done(db.get(), s.get());
            bind_text(s.get(), 1, stamp);
            sqlite3_bind_text(s.get(), 2, "stamp", -1, SQLITE_STATIC);
            step_done(db.get(), s.get());
        }
        const std::int64_t rows_after = rows_before + static_cast<std::int64_t>(changes.added.size()) -
                                        static_cast<std::int64_t>(changes.deleted.size());
        set_meta("contents", static_cast<std::int64_t>(image.contents.size()));
        set_meta("types", static_cast<std::int64_t>(image.types.size()));
        set_meta("items", rows_after);
        set_meta("check", meta_check(image.kind, static_cast<std::int64_t>(image.contents.size()),
                                     static_cast<std::int64_t>(image.types.size()), rows_after, stamp));
        exec(db.get(), "COMMIT;");
        if (sqlite3_close(db.release()) != SQLITE_OK)
            throw Sql_error("cannot close the archive", SQLITE_ERROR);
    } catch (const Not_the_file& e) {
        // The connection closes with the transaction open: SQLite rolls it back.
        added_rowids.clear();
        return not_the_file(e.what());
    } catch (const std::exception& e) {
        added_rowids.clear();
        error = "cannot update " + path + ": " + e.what();
        return false;
    }
    // The file written is the one held; should another program have put a file in its place meanwhile,
    // the save did not reach the name.
    // SQLite counts one write for the transaction: any more and another writer came in between
    // the commit and the note.
    const std::uint32_t counted_before = big_endian(noted_header);
    lock.note_state(stamp, true);
    if (big_endian(lock.state().header + 24) != counted_before + 1)
        lock.mark_written_elsewhere();
    if (!lock.is_file_at(path)) {
        added_rowids.clear();
        return not_the_file("another program replaced the file while it was saved");
    }
    return true;
}

Read_status lock_file(const std::string& path, File_lock& lock) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Read_status::missing : Read_status::io_error;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Read_status::io_error;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return Read_status::locked;
    }
    lock.adopt(fd);
    return Read_status::ok;
}

bool write_zip(const std::string& zip_path, const std::vector<Zip_entry>& entries, std::string& error,
               File_lock* lock, const Save_target* target) {
    Temp_file tmp(zip_path, "tmp");
    if (tmp.name.empty()) {
        error = "cannot create a file beside " + zip_path;
        return false;
    }
    zipFile zf = zipOpen64(tmp.name.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        error = "cannot create " + zip_path;
        return false;
    }
    bool ok = true;
    for (const auto& e : entries) {
        const std::string name = std::filesystem::path(e.name).filename().string();
        if (name.empty() || name != e.name || name == "." || name == "..") {
            error = "zip entry name not allowed: " + e.name;
            ok = false;
            break;
        }
        FILE* in = std::fopen(e.source_path.c_str(), "rb");
        if (!in) {
            error = "cannot read " + e.source_path;
            ok = false;
            break;
        }
        zip_fileinfo info{};
        if (zipOpenNewFileInZip64(zf, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                  Z_DEFAULT_COMPRESSION, 1) != ZIP_OK) {
            std::fclose(in);
            error = "cannot add " + name + " to " + zip_path;
            ok = false;
            break;
        }
        char buf[65536];
        std::size_t n;
        while (ok && (n = std::fread(buf, 1, sizeof buf, in)) > 0)
            ok = zipWriteInFileInZip(zf, buf, static_cast<unsigned>(n)) == ZIP_OK;
        ok = !std::ferror(in) && ok;
        std::fclose(in);
        ok = zipCloseFileInZip(zf) == ZIP_OK && ok;
        if (!ok) {
            error = "cannot write " + name + " into " + zip_path;
            break;
        }
    }
    if (zipClose(zf, nullptr) != ZIP_OK && ok) {
        error = "cannot finish " + zip_path;
        ok = false;
    }
    return ok && publish(tmp, zip_path, lock, error, {}, false, target);
}

bool extract_zip(const std::string& zip_path, const std::string& folder, std::vector<std::string>& written,
                 std::string& error) {
    written.clear();
    unzFile uf = unzOpen64(zip_path.c_str());
    if (!uf) {
        error = zip_path + ": not a readable zip file";
        return false;
    }
    bool ok = true;
    int rc = unzGoToFirstFile(uf);
    for (; ok && rc == UNZ_OK; rc = unzGoToNextFile(uf)) {
        unz_file_info64 info{};
        char name[512];
        if (unzGetCurrentFileInfo64(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename >= sizeof name) {
            error = zip_path + ": damaged entry";
            ok = false;
            break;
        }
        const std::string entry(name);
        const std::string plain = std::filesystem::path(entry).filename().string();
        if (plain.empty() || plain != entry || plain == "." || plain == "..") {
            error = zip_path + ": entry name not allowed: " + entry;
            ok = false;
            break;
        }
        if (info.uncompressed_size > max_zip_entry) {
            error = zip_path + ": entry too large: " + entry;
            ok = false;
            break;
        }
        if (unzOpenCurrentFile(uf) != UNZ_OK) {
            error = zip_path + ": cannot read " + entry;
            ok = false;
            break;
        }
        const std::string target = (std::filesystem::path(folder) / plain).string();
        Temp_file tmp(target, "tmp");
        FILE* out = tmp.name.empty() ? nullptr : std::fopen(tmp.name.c_str(), "wb");
        std::uint64_t total = 0;
        char buf[65536];
        int n = 0;
        while (out && (n = unzReadCurrentFile(uf, buf, sizeof buf)) > 0) {
            total += static_cast<std::uint64_t>(n);
            if (total > info.uncompressed_size ||
                std::fwrite(buf, 1, static_cast<std::size_t>(n), out) != static_cast<std::size_t>(n)) {
                n = -1;
                break;
            }
        }
        const bool closed_ok = unzCloseCurrentFile(uf) == UNZ_OK; // also checks the CRC
        const bool wrote_ok = out && std::fclose(out) == 0;
        if (!out || n < 0 || !closed_ok || !wrote_ok || total != info.uncompressed_size) {
            error = zip_path + ": damaged entry " + entry;
            ok = false;
            break;
        }
        if (!publish(tmp, target, nullptr, error)) {
            ok = false;
            break;
        }
        written.push_back(target);
    }
    if (ok && rc != UNZ_END_OF_LIST_OF_FILE) {
        error = zip_path + ": damaged zip directory";
        ok = false;
    }
    unzClose(uf);
    return ok;
}

} // namespace kernel::storage
