// The program's file dialog for saving: a default extension, a filter of "text|pattern|" pairs ended
// by "||", an initial name and folder.
#pragma once

#include "controls/File_dialog.h"

#include <string>
#include <utility>

class Save_file_dialog : public File_dialog {
public:
    // Overwrite prompt and no read-only box. For saving, "file must exist" asks only for the folder: a new
    // file may be created, but a name in a folder that does not exist is refused while it can be corrected.
    static constexpr DWORD default_flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
    static constexpr std::size_t name_room = 4096;

    Save_file_dialog(const char* default_extension, const char* filter, const char* initial_name,
                     const char* initial_folder, HWND owner, DWORD flags = default_flags);

    // A PDF to print into, proposed under the given name (a bare name or a whole path).
    static std::unique_ptr<Save_file_dialog> pdf(const char* proposal, HWND owner);

    // The dialog's caption; the system's own when none is set.
    void set_title(std::string title);

    // A name typed without an extension takes the one of the filter chosen.
    int run() override;

private:
    std::string m_strTitle;
};
