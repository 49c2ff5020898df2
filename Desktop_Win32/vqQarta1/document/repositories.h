// Repositories of the open project: adding one, removing the data of one, and rewriting every
// repository file in the current version.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class CDocument;
class CVQSuperDoc;

namespace vqdoc {

using Message_box = std::function<int(const std::string& text, unsigned type)>;

// The status-bar progress of a long command.
struct Progress {
    std::function<void(const std::string& text, int lower, int upper, int step)> start;
    std::function<void()> step;
    std::function<void()> end;
};

// The name of a repository file when it lies directly in the folder (not in a sub-folder). Both are
// compared as canonical paths, component by component and without regard to case.
std::optional<std::string> repository_name_in_folder(const std::string& folder, const std::string& chosen);

// What the add command needs from the user interface.
struct Add_repository_ui {
    Message_box message_box;
    // The repository file chosen in an open dialog that starts at the pattern; empty when cancelled.
    std::function<std::string(const std::string& initialPattern)> choose_file;
    // Shows (true) and hides the wait cursor while the types are taken over and the project is saved.
    std::function<void(bool on)> wait_cursor;
};

// What the add command needs from the document.
struct Add_repository_ops {
    std::function<void(const std::string& repository)> types_loaded;
    // The framework's file save; false when the project could not be saved.
    std::function<bool()> save_project;
    // Sets (true) and clears the document's load-in-progress bit around the taking over of the types.
    std::function<void(bool on)> load_in_progress;
};

enum class Add_repository_result {
    cancelled,
    outside_folder,
    already_loaded,
    load_failed,
    contains_project,
    save_failed,
    added,
};

// Adds a repository to the project, saves the project and asks the application to close (the project
// is opened again with the new types). Types the repository shares with one loaded before are shown
// ("Type name conflicts. " and a line each) and the project is saved all the same. A failed save keeps
// the application open and says so.
Add_repository_result add_repository(CVQSuperDoc& doc, const std::string& defaultFolder,
                                     const Add_repository_ui& ui, const Add_repository_ops& ops,
                                     bool* temporary = nullptr);

// Removes every item that the repository (its origin number, 1 the first loaded) brought into the
// project, after the open transaction is committed. The removal is one undo step of its own. Answers
// the number of items removed; nothing happens for a number of 0 or less.
std::size_t remove_repository_data(CVQSuperDoc& doc, int repositoryId);
// The origin of the repository on a line of the removal dialog (0 the first): none (0) for no line, a
// line past the list, and the first line, the base every other repository builds on.
int repository_origin_of_line(int line, std::size_t lines);

// One archive of the project's list: the first is the project's own file, the others its repositories.
struct Repository_entry {
    std::string name;
    std::string path; // empty when it cannot be resolved
};
std::vector<Repository_entry> project_repository_list(const CVQSuperDoc& doc);

// Reads the archive and writes it again in the current version: a complete copy beside the file is
// renamed over it, so the file is never left half written. False with the reason when it fails.
bool upgrade_archive_file(const std::string& path, std::string& error);

// Rewrites one archive in the current version; false with the reason. `step` is called as each stage is
// done: opened, saved, closed. The commands rewrite through the project's background repository
// documents; without one given the file is rewritten directly.
using Rewrite =
    std::function<bool(const std::string& path, std::string& error, const std::function<void()>& step)>;

// Update All Repositories: rewrites every repository but the project's own, after checking that none
// is read only or missing. Answers true when every repository was rewritten.
bool update_all_repositories(const std::vector<Repository_entry>& list, const Progress& progress,
                             const Message_box& messageBox, const Rewrite& rewrite = {});

// The rewrite offered when a project is opened with Shift: every archive of the list, the project's
// own included, after the user said yes. Answers the number rewritten.
std::size_t upgrade_repositories_on_open(const std::vector<Repository_entry>& list, const Progress& progress,
                                         const Message_box& messageBox, const Rewrite& rewrite = {});

// An open project must be closed before its files are rewritten: the user is asked about unsaved
// changes first. False when the user keeps it open (the upgrade is then not done).
bool may_close_for_upgrade(CDocument* openProject);

} // namespace vqdoc
