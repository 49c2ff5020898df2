// A project's items kept in a database that several users share: the table structures, the users and
// their logins, the stored project (contents, types, items, presentations), item reads and writes in
// transactions, and the check-out locks that keep two users off the same item.
#pragma once

#include "vqkernel/archive_storage.h"
#include "vqkernel/database/database_driver.h"

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace kernel::database {

class Db_connection;
class Db_driver;

class Project_database {
public:
    ~Project_database();
    Project_database(const Project_database&) = delete;
    Project_database& operator=(const Project_database&) = delete;

    // Opens `database` through `driver`. With `create` the database must not hold a project yet: its
    // tables are made and `user` becomes its first user, logged in. Without it the database must hold
    // a project; call login() before writing.
    static std::unique_ptr<Project_database> create(Db_driver& driver, const std::string& database,
                                                    const std::string& user, const std::string& password,
                                                    std::string& error);
    static std::unique_ptr<Project_database> open(Db_driver& driver, const std::string& database,
                                                  std::string& error);

    // Logins. A wrong user or password is refused with the same answer, so neither can be probed.
    bool login(const std::string& user, const std::string& password, std::string& error);
    bool add_user(const std::string& user, const std::string& password, std::string& error);
    // 0 changed, 1 not changed (a database failure), 2 wrong old password.
    int change_password(const std::string& user, const std::string& old_password,
                        const std::string& new_password, std::string& error);
    const std::string& user() const noexcept { return m_user; }

    // The whole project, in one transaction: the database then holds exactly the items of `image`
    // (stored ones it lacks are deleted). The first save takes the project for this session until it
    // closes; another session's save is refused with "in use by NAME since TIME" (refused_by_writer()
    // then answers true). Refused, with nothing written, when another user holds an item it would
    // change or delete, or when the database is damaged or its file gone.
    bool save_image(const storage::Archive_image& image, std::string& error);
    bool load_image(storage::Archive_image& image, std::string& error);
    bool refused_by_writer() const noexcept { return m_refused; }

    // At most `size` items read_item has read stay in memory (the least recently read go first); 0 keeps
    // none. A cached item is as the database held it when read, until this session writes or deletes
    // it, or reads or writes the whole project.
    void set_items_cache_size(std::size_t size);
    std::size_t items_cache_size() const noexcept { return m_cacheLimit; }
    std::size_t cached_items() const noexcept { return m_cache.size(); }

    // One item, in its own transaction.
    bool write_item(const storage::Item_record& item, std::string& error);
    // False with an empty error when the item is not stored.
    bool read_item(std::uint32_t id_hi, std::uint32_t id_lo, storage::Item_record& item, std::string& error);
    bool delete_item(std::uint32_t id_hi, std::uint32_t id_lo, std::string& error);
    std::int64_t item_count(std::string& error);

    // Check-out: true when this user holds the item afterwards; otherwise `holder` names who does.
    bool check_out(std::uint32_t id_hi, std::uint32_t id_lo, std::string& holder, std::string& error);
    bool check_in(std::uint32_t id_hi, std::uint32_t id_lo, std::string& error);
    // The items this user holds checked out, and every stored item, as id_hi << 32 | id_lo.
    bool held_items(std::vector<std::uint64_t>& ids, std::string& error);
    bool stored_item_ids(std::vector<std::uint64_t>& ids, std::string& error);
    // Releases locks taken more than `seconds` ago (a client that died keeps none for ever).
    bool erase_old_locks(std::int64_t seconds, std::string& error);
    // Releases every lock other users hold, whatever its age (their clients are known to be gone).
    bool erase_other_users_locks(std::string& error);
    // The number of locks held, by anyone; -1 with `error` set when it could not be asked.
    std::int64_t lock_count(std::string& error);
    // The database's tables by number, in the order it makes them.
    enum Table : int {
        table_meta = 1,
        table_users,
        table_contents,
        table_types,
        table_items,
        table_locks,
        table_presentations,
        table_presentation_components
    };
    // Clears the rows of a table that only record something about other rows and have outlived them:
    // for the lock table, the locks on items that are no longer stored. The other tables keep no such
    // rows (nothing is cleared). `cleared` counts the rows removed.
    bool clear_table_info_rows(int table, long& cleared, std::string& error);

    bool alive();
    Db_connection& connection() noexcept { return *m_conn; }

private:
    explicit Project_database(std::unique_ptr<Db_connection> conn);
    // The database opened (made first when `create`), `exists` telling whether it holds a project's
    // tables; null, with the error told, when either step failed.
    static std::unique_ptr<Project_database> connect(Db_driver& driver, const std::string& database,
                                                     bool create, bool& exists, std::string& error);
    bool has_tables(bool& yes, std::string& error);
    bool create_tables(std::string& error);
    bool require_user(std::string& error) const;
    // The one number a counting statement answers; -1 with the error otherwise.
    std::int64_t count(const char* sql, const char* what, std::string& error);
    bool id_list(const char* sql, std::span<const Value> params, std::vector<std::uint64_t>& ids,
                 std::string& error);
    bool held_by_other(std::uint32_t id_hi, std::uint32_t id_lo, std::string& holder, std::string& error);
    bool begin(std::string& error);
    bool commit(std::string& error);
    void rollback();

    bool claim_project(std::string& error);
    void release_project();
    std::string project_owner() const;

    void cache_item(const storage::Item_record& item);
    void forget_cached_item(std::uint64_t key);
    void forget_cached_items() noexcept;

    std::unique_ptr<Db_connection> m_conn;
    std::size_t m_cacheLimit = 25000;
    std::list<storage::Item_record> m_cacheOrder; // most recently read first
    std::unordered_map<std::uint64_t, std::list<storage::Item_record>::iterator> m_cache;
    std::string m_user;
    std::string m_session;
    bool m_holds_project = false;
    bool m_refused = false;
};

} // namespace kernel::database
