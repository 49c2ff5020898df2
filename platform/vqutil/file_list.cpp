#include "vqutil/file_list.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace vqutil::detail {
namespace {

char fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative wildcard match with one back-track point per '*'.
bool match(std::string_view name, std::string_view mask) {
    std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

bool less_ignoring_case(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return fold(x) < fold(y); });
}

std::size_t last_separator(std::string_view path) {
    return path.find_last_of("/\\");
}

} // namespace
} // namespace vqutil::detail

bool VQMatchesMask(const char* pszName, const char* pszMask) {
    std::string_view mask = pszMask ? pszMask : "";
    if (mask.empty() || mask.compare("*.*") == 0)
        return true;
    return vqutil::detail::match(pszName ? pszName : "", mask);
}

int VQFilesList(const char* pszMask, const char* pszFolder, dynamic_array<CVQFileEntryInfo>& entries, int) {
    namespace fs = std::filesystem;
    std::string folder = pszFolder ? pszFolder : "";
    for (char& c : folder)
        if (c == '\\')
            c = '/';
    if (folder.empty())
        folder = "./";
    if (folder.back() != '/')
        folder += '/';

    struct Found {
        std::string name;
        std::int64_t size;
        std::int64_t modified;
    };
    std::vector<Found> found;
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return 0;
    for (const fs::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        std::error_code entryError;
        if (!it->is_regular_file(entryError) || entryError)
            continue;
        std::string name = it->path().filename().string();
        if (!VQMatchesMask(name.c_str(), pszMask))
            continue;
        std::int64_t size = static_cast<std::int64_t>(it->file_size(entryError));
        if (entryError)
            size = 0;
        std::int64_t modified = 0;
        auto stamp = it->last_write_time(entryError);
        if (!entryError) {
            auto system = std::chrono::file_clock::to_sys(stamp);
            modified = std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
        }
        found.push_back({std::move(name), size, modified});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return vqutil::detail::less_ignoring_case(a.name, b.name);
    });
    for (const Found& f : found) {
        CVQFileEntryInfo entry;
        entry.name = vq_string(f.name);
        entry.folder = vq_string(folder);
        entry.size = f.size;
        entry.modified = f.modified;
        entries.insert_at(entry);
    }
    return static_cast<int>(found.size());
}

vq_string VQNameFromFullName(const char* pszFullName) {
    std::string_view path = pszFullName ? pszFullName : "";
    std::size_t slash = vqutil::detail::last_separator(path);
    return vq_string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

vq_string VQPatchFromFullName(const char* pszFullName) {
    std::string_view path = pszFullName ? pszFullName : "";
    std::size_t slash = vqutil::detail::last_separator(path);
    return vq_string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}
