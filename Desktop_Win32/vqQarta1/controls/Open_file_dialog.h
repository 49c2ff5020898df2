// The program's file dialog for opening: a default extension, a filter of "text|pattern|" pairs, an
// initial name and folder; with several files allowed, the explorer style and room for many names.
#pragma once

#include "controls/File_dialog.h"

class Open_file_dialog : public File_dialog {
public:
    static constexpr DWORD default_flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    // Room for one path, and for a folder with many names when several may be chosen.
    static constexpr std::size_t one_name_room = 4096;
    static constexpr std::size_t several_names_room = 64 * 1024;

    Open_file_dialog(const char* default_extension, const char* filter, const char* initial_name,
                     const char* initial_folder, HWND owner, DWORD flags = default_flags);

    int run() override;
};
