// The process-wide archive: opens and saves projects, templates, repositories and backups, keeps the
// flag words the program tests, and the registry of contents that plug-ins and documents store.
#pragma once

#include "vqcore/sync.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CVQSuperDoc;
class qThread;
namespace kernel::storage {
struct Archive_image;
class Save_target;
}

// A registered content of archives (id, tag, version) with its writer and reader. A file holding an
// older version is converted with `convert` when given; a newer version is refused.
struct Content_descriptor {
    std::int32_t id = 0;
    std::string tag;
    std::int32_t version = 0;
    std::vector<std::uint8_t> (*write)(CVQSuperDoc* doc) = nullptr;
    // Answers false (with an error text) when the data is not acceptable.
    bool (*read)(CVQSuperDoc* doc, const std::vector<std::uint8_t>& data, std::string& error) = nullptr;
    // Turns data of an older version into the current version; false when it cannot.
    bool (*convert)(std::int32_t from_version, std::vector<std::uint8_t>& data) = nullptr;
};

class Content_archive {
public:
    // Registers or replaces the descriptor of the same id; answers false for a tag clash.
    static bool register_content(const Content_descriptor& descriptor);
    // Registers the descriptor unless its id is registered already; answers whether the registered
    // content is the one of this tag.
    static bool register_content_once(const Content_descriptor& descriptor);
    static void unregister_content(std::int32_t id);
    static const Content_descriptor* find(std::int32_t id);
};

class qarta_archive {
public:
    // Start-up word.
    enum : std::uint32_t {
        startup_kernel_started = 0x10,
        startup_restarting = 0x40,
        startup_change_database = 0x1000,
        startup_allow_upgrade = 0x2000,
        startup_keep_version = 0x4000,
        startup_add_recent_once = 1u << 27,
        startup_save_zipped = 1u << 28,
        startup_save_mode_1 = 1u << 30,
    };
    // Document-state word.
    enum : std::uint32_t {
        doc_loaded = 0x4,
        doc_opened_by_application = 0x8,
        doc_loaded_into_existing = 0x10,
        doc_closed = 0x20,
        doc_from_template = 0x80, // a new project made from a template, not yet saved under a name
        doc_saving = 0x100,
    };
    // Document-type word: type_system_entities while the model holds items of the type "sysEntityType".
    enum : std::uint32_t { type_database_project = 0x10, type_offline = 0x100, type_system_entities = 0x800 };
    // Option word: the project's on-open programs run when it is opened from its file.
    enum : std::uint32_t { option_on_open_programs = 0x8000000 };
    // Database-mode word: db_system_entities asks a loaded project to note whether its model holds
    // system entities.
    enum : std::uint32_t { db_data = 0x2, db_developer = 0x4, db_system_entities = 0x2000000 };
    // Result codes of reading and saving.
    enum : int {
        result_not_handled = 0,
        result_needs_conversion = 1,
        result_converted = 2,
        result_conversion_failed = 3,
        result_locked = 4,
        result_loaded = 100,
        result_server_exception = 101,
        result_nothing_to_do = 200,
        result_refused = 999,
    };
    // Save modes.
    enum : int { save_normal = 0, save_mode_1 = 1, save_mode_2 = 2, save_copy = 0x8000 };
    // Flag of open_repository: the default repository.
    enum : int { repository_default = 0x10000 };

    static qarta_archive& instance();

    std::uint32_t m_nStartupFlags = 0;
    std::uint32_t m_nDocumentState = 0;
    std::uint32_t m_nDocumentType = 0;
    std::uint32_t m_nDatabaseMode = 0;
    std::uint32_t m_nOptions = option_on_open_programs;
    // Save-query mode: non-zero, saving asks the user nothing; save_query_busy also holds back the
    // timed database work.
    enum : std::uint32_t { save_query_busy = 0x4 };
    std::uint32_t m_nSaveQueryMode = 0;

    std::uint32_t GetDocumentType() const noexcept { return m_nDocumentType; }
    bool IsDocTypeSet(std::uint32_t bits) const noexcept { return (m_nDocumentType & bits) == bits; }

    // Reads a project, template or backup into the kernel (items of origin 0) and keeps it locked
    // for this process. Answers one of the result codes; last_error() tells why it failed.
    int read(CVQSuperDoc* doc, const std::string& path, const std::string& repository_folder, int flags = 0);
    // As read, converting older contents: 2 converted, 3 conversion failed.
    int convert_and_read(CVQSuperDoc* doc, const std::string& path, const std::string& repository_folder,
                         int flags = 0);
    // Saves the project (items of origin 0) atomically; 100 saved, 4 the target is locked by another
    // process, 999 failed (nothing of the old file is lost).
    int save(CVQSuperDoc* doc, const std::string& path, int mode = save_normal);
    // Loads a repository's types and items under a new origin number; answers 100 or a failure code.
    int open_repository(qThread* thread, const std::string& file, const std::string& folder, int flags = 0);
    // Unloads the document's items and releases its file.
    void close_document(CVQSuperDoc* doc);
    // Set when the process ends right after its documents close: closing then releases the files but
    // leaves the items' memory to the system, which takes it back at once.
    // The unpacked folders of zipped projects closed before go then too.
    void set_process_ending(bool on) noexcept;
    // Unloads every repository's types and items.
    void close_repositories();
    // At start: removes what runs that are no longer running left behind: the files of their unfinished
    // saves, wherever they were written, and the folders their zipped projects were unpacked into.
    // Answers how many files and folders went.
    static int remove_files_of_ended_runs();

    // Brings the open project's items up to an image kept elsewhere (the shared database): the image's
    // items replace the values, collections and owners of the same items, and items new to the kernel
    // are made. Type items, the items `keep` names (id_hi << 32 | id_lo) and items the image lacks stay
    // as they are. All or nothing: answers how many items were taken, or -1 with last_error().
    long refresh_items(const kernel::storage::Archive_image& image, const std::vector<std::uint64_t>& keep);

    // Writes the kernel's types and items of `origin` as a repository file (the repository compiler).
    int save_repository(int origin, const std::string& path);

    // Repositories whose files stand in `installed_folder` (the program's own, which the user may not
    // write and others share) keep what the user changes in them in a file of the same name in
    // `edits_folder`: the changed items only, read over the installed file each time it is opened.
    // Empty folders (the default): every repository keeps its changes in its own file.
    void set_repository_edits_folders(const std::string& installed_folder, const std::string& edits_folder);
    // The file that keeps the changes of the repository file `path`; empty when that is the file itself.
    std::string repository_edits_path(const std::string& path) const;
    // Stores the changed items `ids` (id_hi << 32 | id_lo) of the repository of `origin`: into its edits
    // file (with the changes stored before) when it has one, else into its own file whole. Atomic; 100
    // stored, 999 failed with last_error() and no file touched.
    int save_repository_items(int origin, const std::vector<std::uint64_t>& ids);

    // A type of a repository whose code the kernel holds already under another name (or spelled
    // otherwise): the repository's definition adds to that type, which keeps its name.
    struct Type_conflict {
        std::string name;          // as the repository's file spells it
        std::string existing_name; // as the kernel's type is named
        int existing_origin = 0;   // the repository that made the type (0: the project or the program)
    };
    // The conflicts met when the repository of the origin was loaded.
    const std::vector<Type_conflict>& type_conflicts(int origin) const;

    // Takes a document that was not read from an archive (a plain compound file) as the loaded one: it
    // has no archive file of its own, and closing it unloads what it made as a project's close does.
    void attach_document(CVQSuperDoc* doc);

    // A repository loaded for this run only: the projects saved meanwhile are not bound to it, and open
    // without it next time. Every other repository loaded is bound to the project a save writes.
    void mark_temporary_repository(const std::string& path);

    const std::string& last_error() const noexcept { return m_last_error; }
    const std::string& document_path() const noexcept { return m_document_path; }
    // The file the open project was read from, which the save in place writes: the zip of a zipped
    // project; empty when none is open.
    std::string opened_file() const;
    std::uint32_t get_stamp() const noexcept { return m_stamp; }
    // The repositories loaded, in origin order (origin = index + 1).
    const std::vector<std::string>& repositories() const noexcept { return m_repositories; }
    int find_repository(const std::string& path) const;

    qarta_archive(const qarta_archive&) = delete;
    qarta_archive& operator=(const qarta_archive&) = delete;
    ~qarta_archive();

private:
    bool m_process_ending = false;
    qarta_archive();
    int read_file(CVQSuperDoc* doc, const std::string& path, bool convert);
    int read_zipped(CVQSuperDoc* doc, const std::string& path, bool convert);
    int fail(int code, std::string error);

    // The steps of a save. Where the file written stands to the project's open file.
    struct Save_place {
        bool same_zip = false;  // the open zip itself
        bool same_file = false; // the open file or zip itself
    };
    std::string save_target_of(const std::string& path) const;
    // Places the target; one that is not the open file is claimed for this save. Answers result_loaded
    // or the failure.
    int claim_save_target(const std::string& target, Save_place& place, kernel::storage::Save_target& claim);
    void add_contents(CVQSuperDoc* doc, kernel::storage::Archive_image& image) const;
    // Writes only the rows of the items noted unsaved; false when the whole project is to be written.
    bool save_changed_rows(CVQSuperDoc* doc, const std::string& file);
    // The save in place: its result, or none when the whole project is to be written instead.
    std::optional<int> save_in_place(CVQSuperDoc* doc, const std::string& target);
    int write_zipped(const std::string& target, const kernel::storage::Archive_image& image, bool copy,
                     const Save_place& place, const kernel::storage::Save_target* claimed);
    int save_whole(CVQSuperDoc* doc, const std::string& target, bool copy, bool zipped,
                   const Save_place& place, const kernel::storage::Save_target* claimed);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
    std::string m_last_error;
    std::string m_document_path;
    std::vector<std::string> m_repositories;
    std::vector<std::vector<Type_conflict>> m_type_conflicts; // by origin - 1
    std::string m_installed_folder;
    std::string m_edits_folder;
    std::uint32_t m_stamp = 0;
};

// The repositories loaded since the interface was last built from them: the dialogs and pages (read by
// the user-interface storage) and the grid types (read by the grid-type lookup). Each build empties its
// array; a document that is no project of repositories empties both.
extern std::vector<std::string> g_aRepositories4UIBuild;
extern std::vector<std::string> g_aRepositories4BuildGrid;

// Auto-save armed by File Save and written by idle processing.
class Qarta_archive_auto_save_timer {
public:
    bool m_bPending = false;
    std::uint32_t m_nInterval = 0; // milliseconds
    std::uint64_t m_nDue = 0;      // tick at which the save is due
    CVQSuperDoc* m_pDocument = nullptr;
    std::string m_strName;
    int m_nMode = 0;

    void setup(CVQSuperDoc* doc, const std::string& name, int mode, std::uint32_t interval_ms,
               std::uint64_t now);
    // True when pending and due; the caller saves and then calls done(). A save that cannot run now
    // (another save is running) leaves the request pending.
    bool is_due(std::uint64_t now) const noexcept { return m_bPending && now >= m_nDue; }
    void done() noexcept { m_bPending = false; }
};

// Counts save requests and finished saves, so idle processing knows whether a save is outstanding.
class Qarta_archive_save_gate {
public:
    // What the gate is doing: nothing, a save is wanted (it waits for the counters), a save runs.
    enum : long { state_idle = 0, state_wanted = 1, state_saving = 2 };
    long m_nState = state_idle;
    long m_nRequested = 0;
    long m_nSaved = 0;

    void request();
    void document_saved();
    bool is_save_outstanding() const;

    mutable Spin_lock m_lock;

private:
    // Under the lock: no more saves finished than were asked for, and one of the gate's states.
    void check_state() const;
};

extern Qarta_archive_auto_save_timer qarta_archive_auto_save_timer;
extern Qarta_archive_save_gate qarta_archive_save_gate;

// Documents whose save, save-as, close or reload waits for the next idle pass.
extern CVQSuperDoc* g_pDocument2Save;
extern CVQSuperDoc* g_pDocument2SaveAs;
extern CVQSuperDoc* g_pDocument2Close;
extern int g_nDocument2CloseOptions;
extern CVQSuperDoc* g_pDocument2Reload;
extern std::string g_strDocument2ReloadOverwritePath;
extern bool g_bDocument2ReloadOverwriteBackup;
