// The opening policy's decision, apart from the windows and files it acts on.
#pragma once

#include <cstdint>
#include <string>

class CDocument;
class CRureVevApp;

namespace shell::detail {

enum class Open_action {
    upgrade_and_open,       // Shift held: the repositories are upgraded first
    refuse,                 // nothing is opened
    open_first,             // the framework opens it (no kernel)
    new_instance,           // another instance of the program opens it
    load_into_existing,     // the existing project document loads it
    open_first_with_kernel, // the framework opens it after the archive's open test
};

// Which way a path goes, from the archive's start-up and document-state words.
Open_action decide_open(bool shift_down, std::uint32_t startup_flags, std::uint32_t document_state,
                        bool has_project_document) noexcept;

// The document-state word the opening policy goes by: a project made here (a blank one, which the
// archive never read) holds the kernel as much as one read from a file, so it counts as loaded.
std::uint32_t state_for_open(std::uint32_t document_state, bool project_in_kernel) noexcept;
// Whether the kernel holds a project: one read from a file, or one made here.
bool project_in_kernel(CRureVevApp& app);

// The archive's open test of a file: 100 when it can be opened, 4 when another process holds it, 999
// when it is missing or unreadable (with the reason).
// With `shared` (a template read for a new project) a file another process holds is read all the same.
int archive_open_test(const std::string& path, std::string& message, bool shared = false);

// The name "sa" saves under: with the project's extension ("qvpzip" zipped, else "qvp") added when
// it has none.
std::string batch_save_name(const std::string& name, bool zipped);

// The locked-file message for a path: the file's name quoted between the two texts.
std::string file_locked_text(const char* path);
// A message text with its runs of blanks made one and no blank at its end.
std::string tidy_message_text(const std::string& text);

// Whether Shift is held while a project is opened; tests put their own answer in. Answers the
// previous probe.
using Shift_probe = bool (*)();
Shift_probe set_shift_probe(Shift_probe probe) noexcept;
bool shift_held_for_open();

// Shift+open: the open project is closed (after asking about its changes), the file is read once in the
// background for its list of archives, the user is offered the rewrite of every archive of the list,
// and the project is then opened the ordinary way. Null when the user keeps the open project or the
// file does not open.
CDocument* upgrade_repositories_and_open(CRureVevApp& app, const char* path);

} // namespace shell::detail
