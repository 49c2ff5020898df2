// Bringing a workstation up to date from a distribution folder: the archives the open project uses are
// copied from a source folder to a target folder, and, when an update folder is configured, the
// upgrade program is copied beside the program, started and the program closed so that it can be
// replaced.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CRureVevDoc;

namespace vqdoc {

// What the copy works with; the document fills it from the open project and the application, tests
// give their own.
struct Upgrade_environment {
    // The file names of the archives the project uses, in the kernel's order.
    std::vector<std::string> archives;
    // Where the upgrade program is taken from; empty when no upgrade is configured.
    std::string update_folder;
    // The running program's folder and its command-line arguments after the program name.
    std::string program_folder;
    std::vector<std::string> arguments;

    // Yes/No questions and notices (answers IDYES 6 or IDNO 7).
    std::function<int(const std::string& text, unsigned type)> message_box;
    // The progress dialog: made with its range, stepped once per volume, destroyed.
    std::function<void(int range)> progress_start;
    std::function<void()> progress_step;
    std::function<void()> progress_end;
    // Starts the program without waiting; false when it could not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& argv)> spawn;
    // Clears the project's modified state and asks the main window to close.
    std::function<void()> close_application;
};

constexpr const char* upgrade_program_name = "vqExeUpgrade.exe";

// 1 when the archives were copied and no upgrade is configured; 0 otherwise (a folder missing, the
// copy abandoned, or the upgrade program started). Every target is replaced whole or not at all.
int CopyRepositoriesAndUpgrade(const std::string& source, const std::string& target,
                               Upgrade_environment& env);

// The same for the open project of `doc`, with the application's folders, arguments and dialogs.
int CopyRepositoriesAndUpgrade(CRureVevDoc& doc, const std::string& source, const std::string& target);

// Why a program in `path` may not be run: empty when it is a regular file that only its owner (this
// user or root) can change, in a folder of the same kind.
std::string untrusted_program_reason(const std::string& path);

} // namespace vqdoc
