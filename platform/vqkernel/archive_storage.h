// The file side of the archive: one SQLite database per project, template, repository or backup,
// holding the registered contents and the kernel's types and items as validated blobs. Writes are
// atomic (a complete new file beside the old one, renamed over it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kernel::storage {

// One registered content of an archive (plug-ins and documents keep their own data here).
struct Content_record {
    std::int32_t id = 0;
    std::string tag;
    std::int32_t version = 0;
    std::vector<std::uint8_t> data;
};

struct Type_record {
    std::uint32_t code = 0;
    std::string name;
    std::uint32_t flags = 0;
    std::uint32_t next_instance = 0;
    std::vector<std::uint8_t> members; // encoded by the kernel
};

struct Item_record {
    std::uint32_t id_hi = 0;
    std::uint32_t id_lo = 0;
    std::vector<std::uint8_t> properties; // encoded by the kernel
};

// An item read packed: its id alone, its bytes in the image's packed block.
struct Item_id {
    std::uint32_t id_hi = 0;
    std::uint32_t id_lo = 0;
};

// A stored presentation and its components. Values are kept as read: the presentation layer checks
// each record and refuses a damaged one alone, so the rest of the archive stays usable.
struct Presentation_record {
    std::int64_t id = 0;
    std::int64_t kind = 0; // 1 by number, 2 by name
    std::int64_t number = 0;
    std::string name;
    std::string damage; // set by the reader when a column is not of its kind
};

struct Presentation_component_record {
    std::int64_t presentation = 0;
    std::int64_t type = 0;
    std::int64_t flags = 0;
    std::string preset_name;
    std::int64_t version = 0;
    std::vector<std::uint8_t> payload;
    std::string damage;
};

// Items encoded only as they are written, one at a time into a record the writer reuses: a save of a
// large project then keeps no second copy of it in memory. `fill` sets record `index` (0 to count - 1).
struct Item_source {
    std::size_t count = 0;
    std::function<void(std::size_t index, Item_record& record)> fill;
};

struct Archive_image {
    std::string kind; // "project", "template", "repository", "backup"
    std::vector<Content_record> contents;
    std::vector<Type_record> types;
    std::vector<Item_record> items;
    Item_source item_source; // written after `items`; a read unpacked puts every item in `items`
    // Items read packed (see read_archive) are listed here by their ids alone, `items` left empty, and
    // keep their bytes end to end in `packed`: item i's bytes are [packed_at[i], packed_at[i + 1]).
    // A block read packed stays under 4 GB (a larger file is read unpacked).
    std::vector<Item_id> packed_ids;
    std::vector<std::uint8_t> packed;
    std::vector<std::uint32_t> packed_at;
    // Read packed: the row id of each item record, left empty when record i is row i + 1.
    std::vector<std::int64_t> rowids;
    std::vector<Presentation_record> presentations;
    std::vector<Presentation_component_record> presentation_components;
    // Read: the mark of the save that wrote the file (each write stores a fresh one); empty in a file
    // of the first format, which carries no stamp and no checks.
    std::string stamp;
};

enum class Read_status { ok, missing, locked, foreign, damaged, io_error };

// An archive file as this program last read or wrote it: which file it is (the device and inode of
// the descriptor held on it) and what any later write to it changes (its size and times, the
// database header with its count of committed writes, and the stamp of the save that wrote it).
struct File_state {
    bool known = false;
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0, mtime_ns = 0, ctime_ns = 0;
    std::uint8_t header[100] = {};
    std::string stamp;
    bool checked = false; // the file carries its records' checks
    // Another program wrote into the file in the moment between this program's write and its note.
    bool written_elsewhere = false;
};

// An advisory whole-file lock that follows the file's contents across atomic replacement. It keeps the
// state of the locked file as the read or write that took it left it.
class File_lock {
public:
    File_lock() = default;
    ~File_lock();
    File_lock(File_lock&& other) noexcept;
    File_lock& operator=(File_lock&& other) noexcept;
    File_lock(const File_lock&) = delete;
    File_lock& operator=(const File_lock&) = delete;

    bool held() const { return m_fd >= 0; }
    void release();
    // Internal: adopts an open descriptor that already carries the lock.
    void adopt(int fd);
    int fd() const { return m_fd; }
    // True when `path` names the very file the lock is held on (same device and inode).
    bool is_file_at(const std::string& path) const;
    const File_state& state() const { return m_state; }
    // Internal: notes the file's state now, with the stamp the file holds.
    bool note_state(const std::string& stamp, bool checked);
    void mark_written_elsewhere() { m_state.written_elsewhere = true; }

private:
    int m_fd = -1;
    File_state m_state;
};

enum class Lock_mode { none, exclusive };

// The name a save to another file writes, held for the whole save so that two saves to one name never
// both succeed. An existing regular file is locked as an open project is (another process holding it,
// or taking it first, makes the claim answer locked) and must still be under its name when the new file
// replaces it; a missing name must still be missing when the new file takes it. The save that loses is
// refused with a reason and has written nothing under the name.
class Save_target {
public:
    Save_target() = default;
    ~Save_target();
    Save_target(Save_target&& other) noexcept;
    Save_target& operator=(Save_target&& other) noexcept;
    Save_target(const Save_target&) = delete;
    Save_target& operator=(const Save_target&) = delete;

    // ok, locked, or io_error with `error` (a name that is not a regular file is io_error too).
    Read_status claim(const std::string& path, std::string& error);
    bool creates() const noexcept { return m_creates; }
    // Puts the finished file `from` under the claimed name as the claim says; false with `error` when the
    // name was taken or replaced meanwhile, `from` then left where it is.
    bool place(const std::string& from, const std::string& path, std::string& error) const;

private:
    int m_fd = -1;
    bool m_creates = false;
    std::uint64_t m_device = 0, m_inode = 0;
};

// A private folder that a zipped project is unpacked into, under the user's cache folder
// (`$XDG_CACHE_HOME/vqQARTA1`, else `~/.cache/vqQARTA1`), named `unzipped-XXXXXX`. The folder is locked
// while this object holds it, so a start finds the folders whose process is gone and removes them
// (remove_ended_unpacked_folders) while those of running instances stay.
class Unpacked_folder {
public:
    Unpacked_folder() = default;
    ~Unpacked_folder(); // leaves the folder in place: remove() takes it away
    Unpacked_folder(Unpacked_folder&& other) noexcept;
    Unpacked_folder& operator=(Unpacked_folder&& other) noexcept;
    Unpacked_folder(const Unpacked_folder&) = delete;
    Unpacked_folder& operator=(const Unpacked_folder&) = delete;

    // Makes a new folder; false when none could be made.
    bool make();
    // Removes the folder and everything in it, and lets it go.
    void remove();
    const std::string& path() const noexcept { return m_path; }
    bool empty() const noexcept { return m_path.empty(); }

private:
    std::string m_path;
    int m_fd = -1;
};

// The folder of the unpacked copies.
std::string unpacked_folders_root();
// Removes the unpacked copies no running process holds. Answers how many folders went.
int remove_ended_unpacked_folders();

struct Read_result {
    Read_status status = Read_status::ok;
    std::string error;
};

// Reads the whole archive in one read transaction, checking each record against the check stored with
// it (files of the first format carry none); a record that differs from its check makes the file
// damaged, but for presentation records, which are marked damaged one by one. With
// Lock_mode::exclusive the file stays locked through `lock` until it is released, and `lock` keeps the
// state of the file read; another process that holds the lock makes the read answer
// Read_status::locked. With `packed_items`, the items' bytes go to the image's one packed block (see
// item_bytes) rather than one block per item, and the items are listed by their ids alone (see
// item_id): a large project then loads with a fraction of the allocations. A file of 4 GB or more is
// read unpacked all the same.
Read_result read_archive(const std::string& path, Archive_image& out, Lock_mode mode = Lock_mode::none,
                         File_lock* lock = nullptr, bool packed_items = false);

// The items an image read holds, packed or not, and the id and stored bytes of item `i` of them.
std::size_t item_count(const Archive_image& image);
Item_id item_id(const Archive_image& image, std::size_t i);
struct Item_bytes {
    const std::uint8_t* data;
    std::size_t size;
};
Item_bytes item_bytes(const Archive_image& image, std::size_t i);
// A load that has read the packed bytes of the items before `i` gives their whole pages back to the
// system; those bytes then read as zeros. Does nothing for an image read unpacked, nor for a packed
// block smaller than 32 MB, which shares the heap's pages.
void give_back_item_bytes(Archive_image& image, std::size_t i) noexcept;

// Writes the archive to `path` atomically, each record with its check and the file with a fresh stamp.
// When `lock` is given, the new file is locked before it replaces the old one and `lock` then holds it.
// With `target`, the new file takes the name as the claim says (see Save_target).
bool write_archive(const std::string& path, const Archive_image& image, std::string& error,
                   File_lock* lock = nullptr, const Save_target* target = nullptr);

// What a save that writes only the changed items does to the item rows of an archive: rows given new
// bytes and rows deleted (each named by its row id and checked against its item id), and rows added.
struct Row_changes {
    struct Row {
        std::int64_t rowid = 0;
        std::uint32_t id_hi = 0, id_lo = 0;
        std::vector<std::uint8_t> properties;
    };
    std::vector<Row> replaced;
    std::vector<Row> deleted; // properties unused
    std::vector<Item_record> added;
};

// Brings the archive at `path`, which holds `rows_before` item rows, up to date in place, in one SQLite
// transaction whose journal keeps the file whole through a failure at any point: the contents, types
// and presentations are written anew from `image` (whose items are not used), the item rows as
// `changes` says, and the file takes a fresh stamp. Answers the row ids of the added rows in
// `added_rowids`. Only the very file `lock` is held on is written, and only while it is as the lock's
// state says it was last read or written (nothing else has written it since). False with an error
// that names what differs when anything fails or the file is not as expected; the file is then as it
// was. `replaced` tells that the file under `path` was not, or is no longer, the locked one.
bool update_archive(const std::string& path, const Archive_image& image, std::int64_t rows_before,
                    const Row_changes& changes, std::vector<std::int64_t>& added_rowids, std::string& error,
                    File_lock& lock, bool* replaced = nullptr);

// Tells whether another process holds the lock of `path`.
bool is_locked_elsewhere(const std::string& path);
// Takes the lock of any file (a zipped project): ok, locked, missing or io_error.
Read_status lock_file(const std::string& path, File_lock& lock);

// A zip of several files (a zipped project with its repositories), written atomically too.
struct Zip_entry {
    std::string name; // a plain file name: no folders, no "..".
    std::string source_path;
};
bool write_zip(const std::string& zip_path, const std::vector<Zip_entry>& entries, std::string& error,
               File_lock* lock = nullptr, const Save_target* target = nullptr);
// Extracts into `folder`; names are checked (no folder parts) and sizes bounded. Answers the paths written.
bool extract_zip(const std::string& zip_path, const std::string& folder, std::vector<std::string>& written,
                 std::string& error);

} // namespace kernel::storage
