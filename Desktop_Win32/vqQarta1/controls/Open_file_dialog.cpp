#include "controls/Open_file_dialog.h"

Open_file_dialog::Open_file_dialog(const char* default_extension, const char* filter,
                                   const char* initial_name, const char* initial_folder, HWND owner,
                                   DWORD flags)
    : File_dialog(default_extension, filter, initial_folder, owner,
                  (flags & OFN_ALLOWMULTISELECT) ? flags | OFN_EXPLORER : flags) {
    set_file_buffer((flags & OFN_ALLOWMULTISELECT) ? several_names_room : one_name_room, initial_name);
}

int Open_file_dialog::run() {
    return GetOpenFileNameA(&ofn) ? confirmed : not_confirmed;
}
