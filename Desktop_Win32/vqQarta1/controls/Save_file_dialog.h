// The program's file dialog for saving: a default extension, a filter of "text|pattern|" pairs ended
// by "||", an initial name and folder.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

class Save_file_dialog {
public:
    // Overwrite prompt and no read-only box. For saving, "file must exist" asks only for the folder: a new
    // file may be created, but a name in a folder that does not exist is refused while it can be corrected.
    static constexpr DWORD default_flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;

    Save_file_dialog(const char* defaultExtension, const char* filter, const char* initialName,
                     const char* initialFolder, HWND owner, DWORD flags = default_flags);

    // A PDF to print into, proposed under the given name (a bare name or a whole path).
    static Save_file_dialog pdf(const char* proposal, HWND owner);

    // The dialog's caption; the system's own when none is set.
    void set_title(std::string title) { m_strTitle = std::move(title); }

    // 1 when the user confirmed a name, 0 otherwise.
    int run();
    const std::string& get_file_name() const noexcept { return m_strFileName; }

private:
    std::string m_strDefaultExtension;
    std::string m_strFilter; // '\0'-separated as the system dialog takes it
    std::string m_strInitialName;
    std::string m_strInitialFolder;
    std::string m_strFileName;
    std::string m_strTitle;
    HWND m_hOwner;
    DWORD m_nFlags;
};
