// Where the open and save dialogs start when their caller names no folder.
#pragma once

#include <string>

namespace win32 {

// The folder of the file last opened or saved (through a dialog, or noted here by whoever opened it
// otherwise), else the user's documents folder, else the home folder: never the working folder the
// program happened to be started in.
void note_file_used(const std::string& path);
std::string file_dialog_start_folder();
// The folder noted last (empty: none yet), and putting one back, for a file read that is not the user's
// own (a template a new project is made from).
std::string last_file_folder();
void set_last_file_folder(const std::string& folder);

} // namespace win32
