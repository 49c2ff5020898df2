// Path mapping, module and working-directory queries, and the thread's last-error value.
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool exists_nofollow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` equal to `name` ignoring ASCII case; the first in byte order when several are.
std::string find_case_insensitive(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return {};
    std::string best;
    while (const dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 && (best.empty() || best > e->d_name))
            best = e->d_name;
    }
    ::closedir(d);
    return best;
}

std::string resolve_case(const std::string& path) {
    if (path.empty() || exists_nofollow(path))
        return path;
    std::string out;
    size_t pos = 0;
    if (path[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool resolving = true;
    while (pos <= path.size()) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string comp = path.substr(pos, end - pos);
        if (!comp.empty()) {
            if (resolving && comp != "." && comp != ".." && !exists_nofollow(out + comp)) {
                std::string match = find_case_insensitive(out, comp);
                if (match.empty())
                    resolving = false; // nothing below a missing component can exist
                else
                    comp = match;
            }
            out += comp;
        }
        if (end < path.size())
            out += '/';
        pos = end + 1;
    }
    return out;
}

} // namespace

namespace win32::detail {

std::string native_path(const char* path) {
    if (!path || !*path)
        return {};
    std::string_view in(path);
    if (in.size() >= 2 && in[1] == ':' &&
        ((in[0] >= 'A' && in[0] <= 'Z') || (in[0] >= 'a' && in[0] <= 'z'))) {
        in.remove_prefix(2);
        if (in.empty())
            return ".";
    }
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
        if (c == '\\')
            c = '/';
        if (c == '/' && !out.empty() && out.back() == '/')
            continue;
        out += c;
    }
    return resolve_case(out);
}

DWORD error_from_errno(int err) {
    switch (err) {
    case 0:
        return ERROR_SUCCESS;
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_FILE_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT:
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case EBUSY:
    case ETXTBSY:
        return ERROR_SHARING_VIOLATION;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case ETIMEDOUT:
        return ERROR_TIMEOUT;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

DWORD path_error(int err, const std::string& native) {
    if (err == ENOENT) {
        auto slash = native.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !exists_nofollow(native.substr(0, slash)))
            return ERROR_PATH_NOT_FOUND;
    }
    return error_from_errno(err);
}

BOOL fail(DWORD code) {
    SetLastError(code);
    return FALSE;
}

DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
    if (!buffer || size <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return static_cast<DWORD>(text.size() + 1);
    }
    std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

std::string executable_path() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace win32::detail

using namespace win32::detail;

DWORD GetModuleFileNameA(HMODULE hModule, LPSTR lpFilename, DWORD nSize) {
    std::string path = module_file_name(hModule);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!lpFilename || nSize == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (path.size() >= nSize) {
        // Truncated and terminated, the length reported as the whole buffer.
        std::memcpy(lpFilename, path.data(), nSize - 1);
        lpFilename[nSize - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return nSize;
    }
    std::memcpy(lpFilename, path.c_str(), path.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

DWORD GetCurrentDirectoryA(DWORD nBufferLength, LPSTR lpBuffer) {
    char buf[PATH_MAX];
    if (!::getcwd(buf, sizeof buf)) {
        SetLastError(error_from_errno(errno));
        return 0;
    }
    return copy_out(buf, lpBuffer, nBufferLength);
}

BOOL SetCurrentDirectoryA(LPCSTR lpPathName) {
    std::string p = native_path(lpPathName);
    if (p.empty())
        return fail(ERROR_INVALID_PARAMETER);
    if (::chdir(p.c_str()) != 0)
        return fail(path_error(errno, p));
    return TRUE;
}

DWORD GetTempPathA(DWORD nBufferLength, LPSTR lpBuffer) {
    std::string dir = "/tmp";
    const char* env = std::getenv("TMPDIR");
    if (env && *env == '/')
        dir = env;
    if (dir.back() != '/')
        dir += '/';
    return copy_out(dir, lpBuffer, nBufferLength);
}
