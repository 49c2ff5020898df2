// The system object's file and folder operations: the open and save dialogs, and where the program's,
// the user's and the document's folders are (on the desktop's own conventions for the user's folders).
#pragma once

#include "win32/win32_types.h"

#include <string>
#include <string_view>

namespace kernel::script {
class Name_table;
}

namespace script_types {

// The folder of a file's path, with its closing separator; a path without a separator stays whole.
std::string parent_folder_of(std::string_view path);
// The path with `base` (a folder) at its start written as "./": only that prefix is replaced.
std::string relative_to(std::string_view path, std::string_view base);
// A folder named in the desktop's user-dirs file ("XDG_DESKTOP_DIR="$HOME/Desktop""), with $HOME read
// as `home`; empty when the file does not name it.
std::string user_dir_from(std::string_view user_dirs, std::string_view name, std::string_view home);

// The folder of a kind: 0 program, 1 help, 2 repositories, 3 templates, 4 projects, 5 the document's,
// 6 desktop, 7 temporary, 9 the user's application data; empty for any other kind.
std::string system_folder(int kind);

// The folder dialog, opening on `initial` with `title` above its list; true when the user chose a
// folder, which `chosen` then holds with its closing separator.
bool browse_for_folder(HWND owner, const std::string& initial, const std::string& title, std::string& chosen);

// The folder that the environment key "UserEnvironment" names through an environment variable (written
// bare or between percent signs), with its closing separator; empty when the environment file was not
// read, the key is empty or the variable is unset.
std::string user_environment_folder();
// The folder of the user's configuration files: the user environment folder, else the user's
// application data folder, followed by the product's folder (empty when neither is known: the system
// object then names the standard folder itself). The start-up copies and
// reads the user's configuration files there.
std::string user_configuration_folder();

void install_file_dialogs(kernel::script::Name_table& system);

} // namespace script_types
