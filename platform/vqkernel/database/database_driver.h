// The interface every database driver plug-in offers. A driver is a shared library in the program's
// folder that exports one C entry; the kernel talks to it only through these classes, so a driver
// never sees the kernel's types and the kernel never sees a client library's headers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kernel::database {

using Blob = std::vector<std::uint8_t>;
// A bound parameter or a result column: null, integer, real, text or bytes.
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;
using Row = std::vector<Value>;

// One open session on a database. Statements mark their parameters with '?'; values are always bound,
// never written into the statement text.
class Db_connection {
public:
    virtual ~Db_connection() = default;
    // Runs one statement. When `rows` is given it receives the result rows (columns typed as declared:
    // integers as int64, bytes as Blob, text as string). False with `error` set when it failed.
    virtual bool execute(std::string_view sql, std::span<const Value> params, std::vector<Row>* rows,
                         std::string& error) = 0;
    // Runs one statement once per parameter row, as one round of work (a bulk write inside a
    // transaction). False at the first failure.
    virtual bool execute_batch(std::string_view sql, std::span<const Row> param_rows, std::string& error) = 0;
    // The statement that opens a transaction that will write.
    virtual const char* begin_write() const = 0;
    // The column type the schema uses for bytes.
    virtual const char* blob_type() const = 0;
    // Whether the database has a table of that name where the session's statements find it, asked of
    // the catalogue, so that it answers for a table the session may not read. False with `error` set
    // when the catalogue could not be asked.
    virtual bool has_table(std::string_view name, bool& yes, std::string& error) = 0;
    // True while the session can still reach its database.
    virtual bool alive() = 0;
    // Before a whole project is written: false, with `error` set, when the database cannot take it
    // (an embedded file deleted or replaced since it was opened, or damaged).
    virtual bool intact(std::string& error) = 0;
};

class Db_driver {
public:
    virtual ~Db_driver() = default;
    virtual const char* name() const = 0;
    // Opens `database` (a file for an embedded driver, connection keywords for a server; never a
    // password). With `create` an embedded database may be made; a server database must exist.
    virtual std::unique_ptr<Db_connection> open(const std::string& database, bool create,
                                                std::string& error) = 0;
};

constexpr int driver_interface_version = 3;
// The entry a driver library exports: answers its driver (owned by the library) for the interface
// version asked, or null when it does not speak that version.
using Db_driver_entry = Db_driver* (*)(int interface_version);
constexpr const char* driver_entry_name = "vq_database_driver";

} // namespace kernel::database
