#include "controls/Save_file_dialog.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// The extension of the n-th (1-based) filter's first pattern, unless it is a wildcard.
std::string filter_extension(const std::string& filter, DWORD index) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < filter.size()) {
        const std::size_t end = filter.find('\0', start);
        if (end == std::string::npos || end == start)
            break;
        parts.push_back(filter.substr(start, end - start));
        start = end + 1;
    }
    const std::size_t at = 2 * static_cast<std::size_t>(index == 0 ? 1 : index) - 1;
    if (at >= parts.size())
        return {};
    std::string pattern = parts[at].substr(0, parts[at].find(';'));
    const std::size_t point = pattern.find('.');
    if (point == std::string::npos)
        return {};
    pattern.erase(0, point + 1);
    return pattern.find_first_of("*?") == std::string::npos ? pattern : std::string();
}

} // namespace

Save_file_dialog::Save_file_dialog(const char* defaultExtension, const char* filter, const char* initialName,
                                   const char* initialFolder, HWND owner, DWORD flags)
    : m_strDefaultExtension(defaultExtension ? defaultExtension : ""), m_strFilter(filter ? filter : ""),
      m_strInitialName(initialName ? initialName : ""),
      m_strInitialFolder(initialFolder ? initialFolder : ""), m_hOwner(owner), m_nFlags(flags) {
    std::replace(m_strFilter.begin(), m_strFilter.end(), '|', '\0');
    // The system dialog wants the list ended by an empty pair.
    m_strFilter.append(2, '\0');
}

Save_file_dialog Save_file_dialog::pdf(const char* proposal, HWND owner) {
    Save_file_dialog dialog("pdf", "Documento PDF (*.pdf)|*.pdf|Tutti i file (*.*)|*.*||", proposal, nullptr,
                            owner);
    dialog.set_title("Stampa su file PDF");
    return dialog;
}

int Save_file_dialog::run() {
    // A wildcard initial name is a folder and a pattern, not a name to propose.
    std::filesystem::path initial(m_strInitialName);
    std::string folder = m_strInitialFolder;
    std::string name = m_strInitialName;
    if (name.find_first_of("*?") != std::string::npos) {
        if (folder.empty())
            folder = initial.parent_path().string();
        name.clear();
    }
    std::vector<char> buffer(4096, '\0');
    std::memcpy(buffer.data(), name.data(), std::min(name.size(), buffer.size() - 1));
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hOwner;
    ofn.lpstrFilter = m_strFilter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
    ofn.lpstrDefExt = m_strDefaultExtension.empty() ? nullptr : m_strDefaultExtension.c_str();
    ofn.lpstrTitle = m_strTitle.empty() ? nullptr : m_strTitle.c_str();
    ofn.Flags = m_nFlags;
    if (!GetSaveFileNameA(&ofn))
        return 0;
    m_strFileName = buffer.data();
    // A name typed without extension takes the one of the filter chosen.
    if (std::filesystem::path(m_strFileName).extension().empty()) {
        const std::string ext = filter_extension(m_strFilter, ofn.nFilterIndex);
        if (!ext.empty())
            m_strFileName += "." + ext;
    }
    return 1;
}
