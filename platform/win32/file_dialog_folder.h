// Where the open and save dialogs start when their caller names no folder.
#pragma once

#include <string>

namespace win32 {

// The folder of the file last opened or saved (through a dialog, or noted here by whoever opened it
// otherwise), else the user's documents folder, else the home folder: never the working folder the
// program happened to be started in.
void note_file_used(const std::string& path);
std::string file_dialog_start_folder();

} // namespace win32
