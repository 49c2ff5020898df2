#include "document/Open_file_dialog.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

Open_file_dialog::Open_file_dialog(const char* defaultExtension, const char* filter, const char* initialName,
                                   const char* initialFolder, HWND owner, DWORD flags)
    : m_strDefaultExtension(defaultExtension ? defaultExtension : ""), m_strFilter(system_filter(filter)),
      m_strInitialName(initialName ? initialName : ""),
      m_strInitialFolder(initialFolder ? initialFolder : ""), m_hOwner(owner), m_nFlags(flags) {}

std::string Open_file_dialog::system_filter(const char* filter) {
    std::string out = filter ? filter : "";
    std::replace(out.begin(), out.end(), '|', '\0');
    while (!out.empty() && out.back() == '\0')
        out.pop_back();
    out.append(2, '\0');
    return out;
}

std::vector<std::string> Open_file_dialog::split_selection(const char* buffer, std::size_t size) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at < size && buffer[at] != '\0') {
        const char* start = buffer + at;
        const std::size_t length = strnlen(start, size - at);
        parts.emplace_back(start, length);
        at += length + 1;
    }
    if (parts.size() <= 1)
        return parts;
    // A folder and the names in it.
    std::vector<std::string> paths;
    for (std::size_t i = 1; i < parts.size(); ++i)
        paths.push_back((std::filesystem::path(parts[0]) / parts[i]).string());
    return paths;
}

int Open_file_dialog::run() {
    const bool several = (m_nFlags & OFN_ALLOWMULTISELECT) != 0;
    // Room for long paths, and for many names when several may be chosen.
    std::vector<char> buffer(several ? 64 * 1024 : PATH_MAX + 2, '\0');
    std::memcpy(buffer.data(), m_strInitialName.data(), std::min(m_strInitialName.size(), buffer.size() - 2));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hOwner;
    ofn.lpstrFilter = m_strFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size() - 1); // the last NUL always stays
    ofn.lpstrInitialDir = m_strInitialFolder.empty() ? nullptr : m_strInitialFolder.c_str();
    ofn.lpstrDefExt = m_strDefaultExtension.empty() ? nullptr : m_strDefaultExtension.c_str();
    ofn.Flags = m_nFlags | (several ? OFN_EXPLORER : 0);
    m_names.clear();
    m_strFileName.clear();
    if (!GetOpenFileNameA(&ofn))
        return 0;
    m_names = split_selection(buffer.data(), buffer.size());
    if (m_names.empty())
        return 0;
    m_strFileName = m_names.front();
    return 1;
}
