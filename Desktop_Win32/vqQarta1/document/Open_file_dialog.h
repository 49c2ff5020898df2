// The program's file dialog for opening: a default extension, a filter of "text|pattern|" pairs, an
// initial name and folder; with several allowed, every chosen file.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class Open_file_dialog {
public:
    static constexpr DWORD default_flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;

    Open_file_dialog(const char* defaultExtension, const char* filter, const char* initialName,
                     const char* initialFolder, HWND owner, DWORD flags = default_flags);

    // 1 when the user chose a file (or several), 0 otherwise.
    int run();
    // The first file chosen; every file chosen, as full paths.
    const std::string& get_file_name() const noexcept { return m_strFileName; }
    const std::vector<std::string>& get_file_names() const noexcept { return m_names; }

    // A "text|pattern|" filter as the system dialog takes it: '|' become NULs and the list always ends
    // with two, whether or not the text ended with '|'.
    static std::string system_filter(const char* filter);
    // The dialog's answer: one full path, or a folder followed by names, each ended by a NUL and the
    // list by another. Never reads past `size`.
    static std::vector<std::string> split_selection(const char* buffer, std::size_t size);

private:
    std::string m_strDefaultExtension;
    std::string m_strFilter;
    std::string m_strInitialName;
    std::string m_strInitialFolder;
    std::string m_strFileName;
    std::vector<std::string> m_names;
    HWND m_hOwner;
    DWORD m_nFlags;
};
