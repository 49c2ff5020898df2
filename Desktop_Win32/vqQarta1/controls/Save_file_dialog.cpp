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

// A wildcard initial name is a folder and a pattern, not a name to propose: the dialog opens in its
// folder (unless one is given) with no name.
std::string proposed_name(const char* initial_name) {
    const std::string name = initial_name ? initial_name : "";
    return name.find_first_of("*?") == std::string::npos ? name : std::string();
}

std::string opening_folder(const char* initial_name, const char* initial_folder) {
    const std::string name = initial_name ? initial_name : "";
    if ((initial_folder == nullptr || *initial_folder == '\0') &&
        name.find_first_of("*?") != std::string::npos)
        return std::filesystem::path(name).parent_path().string();
    return initial_folder ? initial_folder : "";
}

} // namespace

Save_file_dialog::Save_file_dialog(const char* default_extension, const char* filter,
                                   const char* initial_name, const char* initial_folder, HWND owner,
                                   DWORD flags)
    : File_dialog(default_extension, filter, opening_folder(initial_name, initial_folder).c_str(), owner,
                  flags) {
    set_file_buffer(name_room, proposed_name(initial_name).c_str());
}

std::unique_ptr<Save_file_dialog> Save_file_dialog::pdf(const char* proposal, HWND owner) {
    auto dialog = std::make_unique<Save_file_dialog>(
        "pdf", "Documento PDF (*.pdf)|*.pdf|Tutti i file (*.*)|*.*||", proposal, nullptr, owner);
    dialog->set_title("Stampa su file PDF");
    return dialog;
}

void Save_file_dialog::set_title(std::string title) {
    m_strTitle = std::move(title);
    ofn.lpstrTitle = m_strTitle.empty() ? nullptr : m_strTitle.c_str();
}

int Save_file_dialog::run() {
    if (!GetSaveFileNameA(&ofn))
        return not_confirmed;
    const std::string chosen = get_file_name().str();
    if (std::filesystem::path(chosen).extension().empty()) {
        const std::string ext = filter_extension(filter_list(), ofn.nFilterIndex);
        if (!ext.empty())
            set_file_buffer(file_buffer_size(), (chosen + "." + ext).c_str());
    }
    return confirmed;
}
