#include "vqutil/xfile.h"

#include "win32/win32_system.h"

#include <filesystem>
#include <string>
#include <system_error>

vq_string xfile::m_sFormatingFile;

namespace vqutil::detail {
namespace {

std::string with_slashes(const char* text) {
    std::string path = text ? text : "";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

} // namespace
} // namespace vqutil::detail

vq_string xfile::GetExeDirectory() {
    char buffer[4096] = {};
    DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof(buffer));
    std::string path(buffer, length < sizeof(buffer) ? length : 0);
    std::string::size_type slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return vq_string("./");
    return vq_string(path.substr(0, slash + 1));
}

vq_string xfile::MakeBackupPath(const char* pszBase, int nCopy, const char* pszExtension) {
    std::string path = pszBase ? pszBase : "";
    if (nCopy > 1)
        path += "_" + std::to_string(nCopy);
    std::string extension = pszExtension ? pszExtension : "";
    if (!extension.empty() && extension.front() != '.')
        path += '.';
    path += extension;
    return vq_string(path);
}

vq_string xfile::MakeAbsolutePath(const char* pszPath, int nFlags) {
    namespace fs = std::filesystem;
    std::string text = vqutil::detail::with_slashes(pszPath);
    if (text.empty())
        return vq_string();
    fs::path path(text);
    if (path.is_relative()) {
        std::error_code error;
        fs::path base = (nFlags & 1) ? fs::current_path(error) : fs::path(GetExeDirectory().c_str());
        if (error)
            base = fs::path(GetExeDirectory().c_str());
        path = base / path;
    }
    std::string result = path.lexically_normal().string();
    // A folder keeps its trailing separator, as the caller wrote it.
    if (result.size() > 1 && result.back() == '/' && text.back() != '/')
        result.pop_back();
    return vq_string(result);
}
