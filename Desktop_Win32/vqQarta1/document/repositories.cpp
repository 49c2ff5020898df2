#include "document/repositories.h"

#include "mfc/afx_doc.h"
#include "vqkernel/CVQSuperDoc.h"
#include "vqkernel/archive_storage.h"
#include "vqkernel/qEngine_resources.h"
#include "vqkernel/qItem.h"
#include "vqkernel/qThread.h"
#include "vqkernel/qType.h"
#include "vqkernel/qarta_archive.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vqdoc {

namespace {

constexpr unsigned mb_yesno = 0x4;
constexpr int id_yes = 6;
constexpr std::uint32_t flag_close_application = 0x80000;

int ask(const Message_box& box, const std::string& text, unsigned type = 0) {
    return box ? box(text, type) : 0;
}

bool same_no_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

fs::path canonical_of(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        p = fs::absolute(path, ec).lexically_normal();
    // A folder written with its final separator names the same folder.
    if (!p.has_filename() && p.has_parent_path())
        p = p.parent_path();
    return p;
}

// A file marked read only (no write permission for its owner) is read only for everyone, as the
// user meant it; otherwise both the file and its folder (the copy is renamed over it) must be writable.
bool writable(const fs::path& file) {
    std::error_code ec;
    const auto perms = fs::status(file, ec).permissions();
    if (ec || (perms & fs::perms::owner_write) == fs::perms::none)
        return false;
    return ::access(file.c_str(), W_OK) == 0 && ::access(file.parent_path().c_str(), W_OK) == 0;
}

void tell(const std::function<void()>& f) {
    if (f)
        f();
}

// Rewrites the entries from `first` on: three progress steps for each one rewritten. The unresolved
// are skipped silently; a failure is told with the prefix and the path. Answers the number rewritten.
std::size_t rewrite_entries(const std::vector<Repository_entry>& list, std::size_t first,
                            const Progress& progress, const Message_box& messageBox,
                            const char* failurePrefix, bool* failed, const Rewrite& rewrite) {
    std::size_t rewritten = 0;
    for (std::size_t i = first; i < list.size(); ++i) {
        const std::string& path = list[i].path;
        if (path.empty())
            continue;
        std::string error;
        const std::function<void()> step = [&progress] { tell(progress.step); };
        bool rewritten_ok = false;
        if (fs::exists(path)) {
            if (rewrite) {
                rewritten_ok = rewrite(path, error, step);
            } else if (upgrade_archive_file(path, error)) {
                // Read, written and released at once.
                for (int s = 0; s < 3; ++s)
                    step();
                rewritten_ok = true;
            }
        }
        if (!rewritten_ok) {
            ask(messageBox, failurePrefix + path);
            if (failed != nullptr)
                *failed = true;
            continue;
        }
        ++rewritten;
    }
    return rewritten;
}

} // namespace

std::optional<std::string> repository_name_in_folder(const std::string& folder, const std::string& chosen) {
    if (folder.empty() || chosen.empty())
        return std::nullopt;
    const fs::path dir = canonical_of(folder);
    const fs::path file = canonical_of(chosen);
    if (!file.has_filename())
        return std::nullopt;
    const fs::path parent = file.parent_path();
    auto a = dir.begin();
    auto b = parent.begin();
    for (; a != dir.end() && b != parent.end(); ++a, ++b)
        if (!same_no_case(a->string(), b->string()))
            return std::nullopt;
    // Both ran out together: the file lies directly in the folder.
    if (a != dir.end() || b != parent.end())
        return std::nullopt;
    return file.filename().string();
}

Add_repository_result add_repository(CVQSuperDoc& doc, const std::string& defaultFolder,
                                     const Add_repository_ui& ui, const Add_repository_ops& ops,
                                     bool* temporary) {
    const bool permanent =
        ask(ui.message_box, "Do you want to add PERMANENT repository?", mb_yesno) == id_yes;
    if (temporary != nullptr)
        *temporary = !permanent;

    // The numbers the project gave out so far count no more once the types change.
    qEngine_resources::instance().GetMaxItemsMap().RemoveAll();
    const std::string pattern = (fs::path(defaultFolder) / "*.qvr").string();
    const std::string chosen = ui.choose_file ? ui.choose_file(pattern) : std::string();
    if (chosen.empty())
        return Add_repository_result::cancelled;
    const std::optional<std::string> name = repository_name_in_folder(defaultFolder, chosen);
    if (!name)
        return Add_repository_result::outside_folder;
    const std::string path = (canonical_of(defaultFolder) / *name).string();

    if (doc.IsRepositoryLoaded(path)) {
        ask(ui.message_box, "Repository " + chosen + " already loaded!");
        return Add_repository_result::already_loaded;
    }
    // The project's own file cannot come in again as a repository of itself.
    const std::string own = std::string(doc.GetPathName());
    if (!own.empty() && canonical_of(own) == canonical_of(path)) {
        ask(ui.message_box, "Repository " + chosen + " already contain current repository!");
        return Add_repository_result::contains_project;
    }
    const int code = doc.LoadRepositoryDocument(path);
    if (code != qarta_archive::result_loaded)
        return Add_repository_result::load_failed;
    // A permanent repository is bound to the project the save below writes; a temporary one is used in
    // this run only.
    if (!permanent)
        qarta_archive::instance().mark_temporary_repository(path);
    struct Waiting {
        const std::function<void(bool)>& cursor;
        explicit Waiting(const std::function<void(bool)>& c) : cursor(c) {
            if (cursor)
                cursor(true);
        }
        ~Waiting() {
            if (cursor)
                cursor(false);
        }
        Waiting(const Waiting&) = delete;
        Waiting& operator=(const Waiting&) = delete;
    } waiting(ui.wait_cursor);
    std::string conflicts;
    if (ops.load_in_progress)
        ops.load_in_progress(true);
    doc.GetTypesFromRepository(path, conflicts);
    if (ops.types_loaded)
        ops.types_loaded(path);
    if (ops.load_in_progress)
        ops.load_in_progress(false);
    // Conflicts do not stop the command: the user hears of them and the project is saved anyway.
    if (!conflicts.empty())
        ask(ui.message_box, "Type name conflicts. " + conflicts);
    doc.CloseServerDocs();

    if (!ops.save_project || !ops.save_project()) {
        // The repository stays loaded and the project open: nothing is lost and the user can save.
        ask(ui.message_box, "The project could not be saved. The application stays open.");
        return Add_repository_result::save_failed;
    }
    ask(ui.message_box, "Project saved. Please reopen!\nApplication will close now.");
    doc.SetFlag(flag_close_application, true);
    return Add_repository_result::added;
}

int repository_origin_of_line(int line, std::size_t lines) {
    if (line < 1 || static_cast<std::size_t>(line) >= lines)
        return 0;
    return line + 1;
}

std::size_t remove_repository_data(CVQSuperDoc& doc, int repositoryId) {
    if (repositoryId <= 0)
        return 0;
    if (qThread* thread = doc.GetCallingThread(); thread != nullptr && thread->has_open_transaction())
        thread->commit_transaction(0, 0, 0);
    return doc.RemoveAllDataByRepositoryId(repositoryId);
}

std::vector<Repository_entry> project_repository_list(const CVQSuperDoc& doc) {
    std::vector<Repository_entry> list;
    const std::string own = std::string(const_cast<CVQSuperDoc&>(doc).GetPathName());
    list.push_back({fs::path(own).filename().string(), own});
    for (const std::string& path : qarta_archive::instance().repositories())
        list.push_back({fs::path(path).filename().string(), path});
    return list;
}

bool upgrade_archive_file(const std::string& path, std::string& error) {
    using namespace kernel::storage;
    Archive_image image;
    File_lock lock;
    const Read_result read = read_archive(path, image, Lock_mode::exclusive, &lock);
    if (read.status != Read_status::ok) {
        error = read.error.empty() ? path + ": the archive could not be read" : read.error;
        return false;
    }
    return write_archive(path, image, error, &lock);
}

bool update_all_repositories(const std::vector<Repository_entry>& list, const Progress& progress,
                             const Message_box& messageBox, const Rewrite& rewrite) {
    std::string readOnly;
    std::string notFound;
    for (std::size_t i = 1; i < list.size(); ++i) {
        if (list[i].path.empty())
            notFound += list[i].name + "\n";
        else if (fs::exists(list[i].path) && !writable(list[i].path))
            readOnly += list[i].path + "\n";
    }
    if (!readOnly.empty() || !notFound.empty()) {
        ask(messageBox,
            "Unanable to update all repositories to the same version.\nThere are Read-Only files :\n" +
                readOnly + "\nNot Found files :\n" + notFound);
        return false;
    }
    const int count = list.empty() ? 0 : static_cast<int>(list.size()) - 1;
    if (progress.start)
        progress.start(" ", 1, 3 * count, 1);
    bool failed = false;
    rewrite_entries(list, 1, progress, messageBox, "Unanable to open ", &failed, rewrite);
    tell(progress.end);
    if (!failed && list.size() > 1)
        ask(messageBox,
            "All repositories were updated to the same version.\nReopen this project and save it. "
            "FastLoad will be possible!");
    return !failed;
}

std::size_t upgrade_repositories_on_open(const std::vector<Repository_entry>& list, const Progress& progress,
                                         const Message_box& messageBox, const Rewrite& rewrite) {
    if (ask(messageBox, "Do you want to upgrade all repositories?", mb_yesno) != id_yes)
        return 0;
    if (progress.start)
        progress.start(" ", 1, 3 * static_cast<int>(list.size()), 1);
    const std::size_t rewritten =
        rewrite_entries(list, 0, progress, messageBox, "Unable to open ", nullptr, rewrite);
    tell(progress.end);
    return rewritten;
}

bool may_close_for_upgrade(CDocument* openProject) {
    return openProject == nullptr || openProject->SaveModified();
}

} // namespace vqdoc
