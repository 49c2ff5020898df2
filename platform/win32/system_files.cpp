// File operations, file searches and system message texts.
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace win32::detail;

namespace {

bool is_readonly(const struct stat& st) {
    return (st.st_mode & S_IWUSR) == 0;
}

// Copies src's content and mode into a new file beside dst, which is then linked (fail_if_exists) or
// renamed over dst, so an existing target is never left half-written.
bool copy_file_atomically(const std::string& src, const std::string& dst, bool fail_if_exists, DWORD& error) {
    // Not blocking: a pipe under the name is refused, not waited on.
    int in = ::open(src.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        error = path_error(errno, src);
        return false;
    }
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        error = ERROR_ACCESS_DENIED;
        return false;
    }
    std::string tmp = dst + ".vqtmpXXXXXX";
    int out = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out < 0) {
        error = path_error(errno, dst);
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    int err = ok ? 0 : errno;
    ::close(in);
    if (ok && (::fchmod(out, st.st_mode & 07777) != 0 || ::fsync(out) != 0)) {
        ok = false;
        err = errno;
    }
    if (::close(out) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        if (fail_if_exists) {
            ok = ::link(tmp.c_str(), dst.c_str()) == 0;
            err = errno;
            ::unlink(tmp.c_str());
        } else {
            ok = ::rename(tmp.c_str(), dst.c_str()) == 0;
            err = errno;
        }
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = path_error(err, dst);
    }
    return ok;
}

// Case-insensitive wildcard match with the file-search quirks: "*.*" is everything and a trailing
// ".*" also matches a name without an extension.
bool wildcard_match(const char* p, const char* s) {
    if (std::strcmp(p, "*.*") == 0)
        return true;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*s) {
        if (*p == '?' ||
            (*p && *p != '*' &&
             std::tolower(static_cast<unsigned char>(*p)) == std::tolower(static_cast<unsigned char>(*s)))) {
            ++p;
            ++s;
        } else if (*p == '*') {
            star = p++;
            resume = s;
        } else if (star) {
            p = star + 1;
            s = ++resume;
        } else {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    return *p == '\0' || std::strcmp(p, ".*") == 0;
}

struct FoundEntry {
    std::string name;
    DWORD attributes;
    std::uint64_t size;
    std::int64_t ctime, atime, mtime;
};

DWORD attributes_of(const std::string& name, const struct stat& st) {
    DWORD a = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (is_readonly(st))
        a |= FILE_ATTRIBUTE_READONLY;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..")
        a |= FILE_ATTRIBUTE_HIDDEN;
    return a;
}

// Splits a search pattern at its last separator: the folder (mapped) and the name pattern.
bool search_entries(const char* wanted, std::vector<FoundEntry>& out, DWORD& error) {
    if (!wanted || !*wanted) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    std::string raw(wanted);
    size_t cut = raw.find_last_of("\\/");
    std::string dir_part, pattern;
    if (cut == std::string::npos) {
        size_t start = raw.size() >= 2 && raw[1] == ':' ? 2 : 0;
        dir_part = raw.substr(0, start);
        pattern = raw.substr(start);
    } else {
        dir_part = raw.substr(0, cut + 1);
        pattern = raw.substr(cut + 1);
    }
    std::string dir = dir_part.empty() ? "." : native_path(dir_part);
    if (pattern.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    DIR* d = ::opendir(dir.c_str());
    if (!d) {
        error = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : error_from_errno(errno);
        return false;
    }
    std::string base = dir.back() == '/' ? dir : dir + "/";
    while (const dirent* e = ::readdir(d)) {
        if (!wildcard_match(pattern.c_str(), e->d_name))
            continue;
        struct stat st;
        if (::stat((base + e->d_name).c_str(), &st) != 0)
            continue; // dangling link or vanished meanwhile
        out.push_back({e->d_name, attributes_of(e->d_name, st), static_cast<std::uint64_t>(st.st_size),
                       st.st_ctime, st.st_atime, st.st_mtime});
    }
    ::closedir(d);
    // The order of a case-insensitive directory index, the same on every run.
    std::sort(out.begin(), out.end(), [](const FoundEntry& a, const FoundEntry& b) {
        int c = ::strcasecmp(a.name.c_str(), b.name.c_str());
        return c != 0 ? c < 0 : a.name < b.name;
    });
    if (out.empty()) {
        error = ERROR_FILE_NOT_FOUND;
        return false;
    }
    return true;
}

struct Search {
    std::vector<FoundEntry> entries;
    size_t next = 0;
};

HandleTable<Search>& find_table() {
    static HandleTable<Search> table(0x5F1D);
    return table;
}
HandleTable<Search>& crt_find_table() {
    static HandleTable<Search> table(0x5F1E);
    return table;
}

FILETIME to_filetime(std::int64_t unix_seconds) {
    // 100 ns ticks since 1601-01-01.
    std::uint64_t t = static_cast<std::uint64_t>(unix_seconds + 11644473600LL) * 10000000ULL;
    return {static_cast<DWORD>(t & 0xFFFFFFFF), static_cast<DWORD>(t >> 32)};
}

void fill(const FoundEntry& e, WIN32_FIND_DATAA* fd) {
    std::memset(fd, 0, sizeof *fd);
    fd->dwFileAttributes = e.attributes;
    fd->ftCreationTime = to_filetime(e.ctime);
    fd->ftLastAccessTime = to_filetime(e.atime);
    fd->ftLastWriteTime = to_filetime(e.mtime);
    fd->nFileSizeHigh = static_cast<DWORD>(e.size >> 32);
    fd->nFileSizeLow = static_cast<DWORD>(e.size & 0xFFFFFFFF);
    std::snprintf(fd->cFileName, sizeof fd->cFileName, "%s", e.name.c_str());
}

void fill(const FoundEntry& e, _finddata_t* fd) {
    std::memset(fd, 0, sizeof *fd);
    fd->attrib = e.attributes & (_A_RDONLY | _A_HIDDEN | _A_SYSTEM | _A_SUBDIR | _A_ARCH);
    fd->time_create = e.ctime;
    fd->time_access = e.atime;
    fd->time_write = e.mtime;
    fd->size = e.size > 0xFFFFFFFFULL ? 0xFFFFFFFFU : static_cast<std::uint32_t>(e.size);
    std::snprintf(fd->name, sizeof fd->name, "%s", e.name.c_str());
}

struct MessageText {
    DWORD code;
    const char* text;
};

constexpr MessageText kMessages[] = {
    {0, "The operation completed successfully."},
    {1, "Incorrect function."},
    {2, "The system cannot find the file specified."},
    {3, "The system cannot find the path specified."},
    {5, "Access is denied."},
    {6, "The handle is invalid."},
    {8, "Not enough memory resources are available to process this command."},
    {13, "The data is invalid."},
    {17, "The system cannot move the file to a different disk drive."},
    {18, "There are no more files."},
    {32, "The process cannot access the file because it is being used by another process."},
    {80, "The file exists."},
    {87, "The parameter is incorrect."},
    {112, "There is not enough space on the disk."},
    {122, "The data area passed to a system call is too small."},
    {123, "The filename, directory name, or volume label syntax is incorrect."},
    {126, "The specified module could not be found."},
    {127, "The specified procedure could not be found."},
    {145, "The directory is not empty."},
    {161, "The specified path is invalid."},
    {183, "Cannot create a file when that file already exists."},
    {206, "The filename or extension is too long."},
    {234, "More data is available."},
    {259, "No more data is available."},
    {1009, "The configuration registry database is corrupt."},
    {1010, "The configuration registry key is invalid."},
    {1013, "The configuration registry key could not be written."},
    {1460, "This operation returned because the timeout period expired."},
};

constexpr DWORD kMessageNotFound = 317; // ERROR_MR_MID_NOT_FOUND

} // namespace

namespace win32::detail {

std::string user_config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

bool write_file_atomically(const std::string& path, const std::string& data) {
    std::string tmp = path + ".vqtmpXXXXXX";
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const char* p = data.data();
    size_t left = data.size();
    bool ok = true;
    while (left > 0) {
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    struct stat st;
    if (ok && ::stat(path.c_str(), &st) == 0)
        ::fchmod(fd, st.st_mode & 07777); // keep the permissions of the file replaced
    else if (ok)
        ::fchmod(fd, 0600);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    int err = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        errno = err;
    }
    return ok;
}

} // namespace win32::detail

BOOL MoveFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName) {
    return MoveFileExA(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, DWORD dwFlags) {
    std::string src = native_path(lpExistingFileName);
    std::string dst = native_path(lpNewFileName);
    if (src.empty() || dst.empty())
        return fail(ERROR_INVALID_PARAMETER);
    struct stat sst;
    if (::lstat(src.c_str(), &sst) != 0)
        return fail(path_error(errno, src));
    struct stat dst_st;
    bool target_exists = ::lstat(dst.c_str(), &dst_st) == 0;
    bool same = target_exists && dst_st.st_ino == sst.st_ino && dst_st.st_dev == sst.st_dev;
    if (target_exists && !same) {
        if (!(dwFlags & MOVEFILE_REPLACE_EXISTING))
            return fail(ERROR_ALREADY_EXISTS);
        if (S_ISDIR(dst_st.st_mode) || is_readonly(dst_st))
            return fail(ERROR_ACCESS_DENIED);
    }
    unsigned int how = (dwFlags & MOVEFILE_REPLACE_EXISTING) || same ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, src.c_str(), AT_FDCWD, dst.c_str(), how) == 0)
        return TRUE;
    int err = errno;
    if (err == EINVAL && how != 0) {
        // File systems without no-replace renames: the existence check above stands in.
        if (::rename(src.c_str(), dst.c_str()) == 0)
            return TRUE;
        err = errno;
    }
    if (err == EEXIST)
        return fail(ERROR_ALREADY_EXISTS);
    if (err == EXDEV && (dwFlags & MOVEFILE_COPY_ALLOWED) && S_ISREG(sst.st_mode)) {
        DWORD error = 0;
        if (!copy_file_atomically(src, dst, !(dwFlags & MOVEFILE_REPLACE_EXISTING), error))
            return fail(error);
        if (::unlink(src.c_str()) != 0)
            return fail(path_error(errno, src));
        return TRUE;
    }
    return fail(path_error(err, dst));
}

BOOL CopyFileA(LPCSTR lpExistingFileName, LPCSTR lpNewFileName, BOOL bFailIfExists) {
    std::string src = native_path(lpExistingFileName);
    std::string dst = native_path(lpNewFileName);
    if (src.empty() || dst.empty())
        return fail(ERROR_INVALID_PARAMETER);
    struct stat dst_st;
    if (::stat(dst.c_str(), &dst_st) == 0) {
        if (bFailIfExists)
            return fail(ERROR_FILE_EXISTS);
        if (S_ISDIR(dst_st.st_mode) || is_readonly(dst_st))
            return fail(ERROR_ACCESS_DENIED);
    }
    DWORD error = 0;
    if (!copy_file_atomically(src, dst, bFailIfExists != FALSE, error))
        return fail(error);
    return TRUE;
}

BOOL DeleteFileA(LPCSTR lpFileName) {
    std::string p = native_path(lpFileName);
    if (p.empty())
        return fail(ERROR_INVALID_PARAMETER);
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0)
        return fail(path_error(errno, p));
    if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && is_readonly(st)))
        return fail(ERROR_ACCESS_DENIED);
    if (::unlink(p.c_str()) != 0)
        return fail(path_error(errno, p));
    return TRUE;
}

BOOL CreateDirectoryA(LPCSTR lpPathName, void*) {
    std::string p = native_path(lpPathName);
    if (p.empty())
        return fail(ERROR_INVALID_PARAMETER);
    if (::mkdir(p.c_str(), 0777) != 0)
        return fail(errno == EEXIST ? ERROR_ALREADY_EXISTS : path_error(errno, p));
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR lpPathName) {
    std::string p = native_path(lpPathName);
    if (p.empty())
        return fail(ERROR_INVALID_PARAMETER);
    if (::rmdir(p.c_str()) != 0)
        return fail(errno == EEXIST ? ERROR_DIR_NOT_EMPTY : path_error(errno, p));
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR lpFileName) {
    std::string p = native_path(lpFileName);
    struct stat st;
    if (p.empty() || ::stat(p.c_str(), &st) != 0) {
        SetLastError(p.empty() ? ERROR_INVALID_PARAMETER : path_error(errno, p));
        return INVALID_FILE_ATTRIBUTES;
    }
    auto slash = p.find_last_of('/');
    return attributes_of(slash == std::string::npos ? p : p.substr(slash + 1), st);
}

BOOL SetFileAttributesA(LPCSTR lpFileName, DWORD dwFileAttributes) {
    std::string p = native_path(lpFileName);
    struct stat st;
    if (p.empty())
        return fail(ERROR_INVALID_PARAMETER);
    if (::stat(p.c_str(), &st) != 0)
        return fail(path_error(errno, p));
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    } else if (is_readonly(st)) {
        // Give back write access as the user's default permissions would have made it.
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode |= static_cast<mode_t>(S_IWUSR | ((S_IWGRP | S_IWOTH) & ~mask));
    }
    if (mode != (st.st_mode & 07777) && ::chmod(p.c_str(), mode) != 0)
        return fail(path_error(errno, p));
    return TRUE;
}

UINT GetTempFileNameA(LPCSTR lpPathName, LPCSTR lpPrefixString, UINT uUnique, LPSTR lpTempFileName) {
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string dir = lpPathName;
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/')
        dir += '/';
    std::string prefix = lpPrefixString ? std::string(lpPrefixString).substr(0, 3) : std::string();
    auto make = [&](UINT n) {
        char name[16];
        std::snprintf(name, sizeof name, "%X.tmp", n & 0xFFFF);
        return dir + prefix + name;
    };
    if (uUnique != 0) {
        std::string name = make(uUnique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
        return uUnique & 0xFFFF;
    }
    UINT start = static_cast<UINT>(::getpid() ^ std::time(nullptr)) & 0xFFFF;
    for (UINT i = 0; i < 0xFFFF; ++i) {
        UINT n = ((start + i) % 0xFFFF) + 1;
        std::string name = make(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        int fd = ::open(native_path(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            std::memcpy(lpTempFileName, name.c_str(), name.size() + 1);
            return n;
        }
        if (errno != EEXIST) {
            SetLastError(path_error(errno, native_path(name)));
            return 0;
        }
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HANDLE FindFirstFileA(LPCSTR lpFileName, LPWIN32_FIND_DATAA lpFindFileData) {
    auto search = std::make_unique<Search>();
    DWORD error = 0;
    if (!lpFindFileData || !search_entries(lpFileName, search->entries, error)) {
        SetLastError(lpFindFileData ? error : ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    fill(search->entries[0], lpFindFileData);
    search->next = 1;
    return to_handle(find_table().add(std::move(search)));
}

BOOL FindNextFileA(HANDLE hFindFile, LPWIN32_FIND_DATAA lpFindFileData) {
    if (!lpFindFileData)
        return fail(ERROR_INVALID_PARAMETER);
    bool more = false;
    if (!find_table().with(from_handle(hFindFile), [&](Search& s) {
            if (s.next < s.entries.size()) {
                fill(s.entries[s.next++], lpFindFileData);
                more = true;
            }
        }))
        return fail(ERROR_INVALID_HANDLE);
    return more ? TRUE : fail(ERROR_NO_MORE_FILES);
}

BOOL FindClose(HANDLE hFindFile) {
    return find_table().remove(from_handle(hFindFile)) ? TRUE : fail(ERROR_INVALID_HANDLE);
}

intptr_t _findfirst(const char* filespec, _finddata_t* fileinfo) {
    auto search = std::make_unique<Search>();
    DWORD error = 0;
    if (!fileinfo || !search_entries(filespec, search->entries, error)) {
        errno = !fileinfo                                                        ? EINVAL
                : error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT
                                                                                 : EINVAL;
        return -1;
    }
    fill(search->entries[0], fileinfo);
    search->next = 1;
    return static_cast<intptr_t>(crt_find_table().add(std::move(search)));
}

int _findnext(intptr_t handle, _finddata_t* fileinfo) {
    bool more = false;
    if (!fileinfo || !crt_find_table().with(static_cast<std::uint64_t>(handle), [&](Search& s) {
            if (s.next < s.entries.size()) {
                fill(s.entries[s.next++], fileinfo);
                more = true;
            }
        })) {
        errno = EINVAL;
        return -1;
    }
    if (!more) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

int _findclose(intptr_t handle) {
    if (!crt_find_table().remove(static_cast<std::uint64_t>(handle))) {
        errno = EINVAL;
        return -1;
    }
    return 0;
}

HLOCAL __attribute__((weak)) LocalAlloc(UINT uFlags, size_t uBytes) {
    void* p = std::malloc(uBytes ? uBytes : 1);
    if (p && (uFlags & 0x40)) // LMEM_ZEROINIT
        std::memset(p, 0, uBytes);
    return p;
}

HLOCAL __attribute__((weak)) LocalFree(HLOCAL hMem) {
    std::free(hMem);
    return nullptr;
}

DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD, LPSTR lpBuffer, DWORD nSize,
                     void*) {
    std::string text;
    if (dwFlags & FORMAT_MESSAGE_FROM_STRING) {
        if (!lpSource || !(dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        text = static_cast<const char*>(lpSource);
    } else if (dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) {
        auto it = std::find_if(std::begin(kMessages), std::end(kMessages),
                               [&](const MessageText& m) { return m.code == dwMessageId; });
        if (it == std::end(kMessages)) {
            SetLastError(kMessageNotFound);
            return 0;
        }
        text = it->text;
        if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) != FORMAT_MESSAGE_MAX_WIDTH_MASK)
            text += "\r\n";
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (!lpBuffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
        size_t size = std::max<size_t>(text.size() + 1, nSize);
        auto* out = static_cast<char*>(LocalAlloc(0x40, size));
        if (!out) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return 0;
        }
        std::memcpy(out, text.c_str(), text.size() + 1);
        *reinterpret_cast<char**>(lpBuffer) = out;
        return static_cast<DWORD>(text.size());
    }
    if (nSize <= text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpBuffer, text.c_str(), text.size() + 1);
    return static_cast<DWORD>(text.size());
}
