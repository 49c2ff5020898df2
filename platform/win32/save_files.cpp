#include "win32/save_files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace win32::save_files {

namespace {

// The process's umask, read without changing it (other threads may be creating files meanwhile).
mode_t current_umask() {
    static const mode_t mask = [] {
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "Umask:", 6) == 0) {
                    std::fclose(f);
                    return static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8) & 0777);
                }
            std::fclose(f);
        }
        return static_cast<mode_t>(022);
    }();
    return mask;
}

std::string folder_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A process of that id still runs this program: its file may be a save in progress.
bool maker_alive(long pid) {
    if (pid <= 0 || pid == static_cast<long>(::getpid()))
        return pid > 0;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        return false;
    // The id may have been given to another program since: only the same program counts.
    const auto exe = [](const std::string& link) {
        char buf[4096];
        const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    };
    const std::string theirs = exe("/proc/" + std::to_string(pid) + "/exe");
    return theirs.empty() || theirs == exe("/proc/self/exe");
}

const char* const tags[] = {"saving", "tmp", "copying", "zipping"};

// Asks `removes` (folder descriptor, entry name) of each entry of the folder; answers how many it
// removed.
template <class Removes> int count_removed_in(const std::string& folder, Removes removes) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return 0;
    const int dfd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* e = ::readdir(dir))
        removed += removes(dfd, std::string(e->d_name)) ? 1 : 0;
    ::closedir(dir);
    return removed;
}

// ---- Notes of the files being written ----
// One note per file, in the user's state folder: the target's and the file's full names, each ended by a
// zero byte. The process keeps the note open and locked while the file lives; the lock goes with the
// process, however it ends, and tells the next start that the file is left over.

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr)
        return std::string();
    return std::string(cwd) + "/" + path;
}

// The folder of the notes, made private on first use; empty when there is none this user owns.
std::string notes_folder(bool make) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::string folder = state && *state == '/' ? std::string(state)
                         : home && *home == '/' ? std::string(home) + "/.local/state"
                                                : std::string();
    if (folder.empty())
        return folder;
    folder += "/vqQARTA1/saving";
    struct stat st {};
    bool found = ::lstat(folder.c_str(), &st) == 0;
    if (!found && make) {
        for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
            const std::string part = at == std::string::npos ? folder : folder.substr(0, at);
            (void)::mkdir(part.c_str(), 0700);
            if (at == std::string::npos)
                break;
        }
        found = ::lstat(folder.c_str(), &st) == 0;
    }
    if (!found || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return std::string();
    return folder;
}

struct Note {
    int fd = -1;
    std::string path;
};

std::mutex& notes_mutex() {
    static std::mutex m;
    return m;
}

std::unordered_map<std::string, Note>& notes() {
    static auto* held = new std::unordered_map<std::string, Note>;
    return *held;
}

bool write_all_of(int fd, const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Notes the file; a note that cannot be written only leaves the file to the search beside its target.
void note_beside(const std::string& target, const std::string& name) {
    const int saved_errno = errno;
    const std::string folder = notes_folder(true);
    const std::string full_target = absolute(target), full_name = absolute(name);
    if (folder.empty() || full_target.empty() || full_name.empty()) {
        errno = saved_errno;
        return;
    }
    static std::atomic<std::uint64_t> serial{0};
    const std::string base =
        folder + "/" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1) + 1);
    // Written under a passing name and locked before it gets its own: the next start never takes a note
    // that is being written for one left over.
    const std::string pending = base + ".new";
    const int fd = ::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string bytes = full_target;
        bytes.push_back('\0');
        bytes += full_name;
        bytes.push_back('\0');
        if (::flock(fd, LOCK_EX) == 0 && write_all_of(fd, bytes) &&
            ::rename(pending.c_str(), base.c_str()) == 0) {
            std::lock_guard lock(notes_mutex());
            notes()[name] = Note{fd, base};
        } else {
            ::unlink(pending.c_str());
            ::close(fd);
        }
    }
    errno = saved_errno;
}

} // namespace

void forget_beside(const std::string& name) {
    Note note;
    {
        std::lock_guard lock(notes_mutex());
        const auto it = notes().find(name);
        if (it == notes().end())
            return;
        note = it->second;
        notes().erase(it);
    }
    // Removed while still locked: no start takes it for a note left over meanwhile.
    ::unlink(note.path.c_str());
    ::close(note.fd);
}

int remove_files_of_ended_saves() {
    const std::string folder = notes_folder(false);
    if (folder.empty())
        return 0;
    return count_removed_in(folder, [&](int dfd, const std::string& note) {
        if (note.empty() || note[0] == '.')
            return false;
        const int fd = ::openat(dfd, note.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        struct stat st {};
        // A note still locked belongs to a process that runs: its file may be a save in progress.
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return false;
        }
        const bool pending = note.size() > 4 && note.compare(note.size() - 4, 4, ".new") == 0;
        std::string bytes;
        char buf[4096];
        for (ssize_t n; bytes.size() < 3 * sizeof buf && (n = ::read(fd, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            bytes.append(buf, static_cast<std::size_t>(n));
        }
        const std::size_t end_target = bytes.find('\0');
        const std::size_t end_name =
            end_target == std::string::npos ? end_target : bytes.find('\0', end_target + 1);
        // A note is written whole only after its lock is taken: whole and free, its process is gone. One
        // its process never finished writing names nothing for sure; it goes once it is clearly not being
        // written (its process may be between making it and locking it).
        if (pending && end_name == std::string::npos) {
            if (st.st_mtime + 60 < std::time(nullptr))
                ::unlinkat(dfd, note.c_str(), 0);
            ::close(fd);
            return false;
        }
        bool removed = false;
        if (end_name != std::string::npos) {
            const std::string target = bytes.substr(0, end_target);
            const std::string name = bytes.substr(end_target + 1, end_name - end_target - 1);
            long pid = 0;
            struct stat file {};
            // Only a file of the names made beside the noted target, this user's own and regular.
            removed = folder_of(name) == folder_of(target) &&
                      is_leftover_name(name_of(target), name_of(name), pid) &&
                      ::lstat(name.c_str(), &file) == 0 && S_ISREG(file.st_mode) &&
                      file.st_uid == ::geteuid() && ::unlink(name.c_str()) == 0;
        }
        ::unlinkat(dfd, note.c_str(), 0);
        ::close(fd);
        return removed;
    });
}

std::string read_only_refusal(const std::string& target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::string();
    if (::access(target.c_str(), W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0)
        return std::string();
    return target + " is read-only: it cannot be saved over.";
}

const char* kind_of_file(unsigned mode) {
    return S_ISLNK(mode)    ? "a symbolic link"
           : S_ISDIR(mode)  ? "a folder"
           : S_ISFIFO(mode) ? "a pipe"
           : S_ISSOCK(mode) ? "a socket"
                            : "a device";
}

std::string refusal(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return std::string();
    return target + " is " + kind_of_file(st.st_mode) +
           ", not a regular file: it is neither read nor written over.";
}

std::string link_target(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string out(real);
    std::free(real);
    return out;
}

int create_beside(const std::string& target, const char* tag, std::string& name) {
    // A name nobody can guess ahead: a link planted for it would be refused anyway, but not even that
    // makes a save fail.
    static std::atomic<std::uint64_t> serial{std::random_device{}() * 0x9E3779B97F4A7C15ull};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t n = serial.fetch_add(0x9E3779B97F4A7C15ull, std::memory_order_relaxed);
        const std::string candidate =
            target + "." + tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(n >> 20);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            name = candidate;
            note_beside(target, name);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool make_beside(const std::string& target, const char* tag, std::string& name) {
    const int fd = create_beside(target, tag, name);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

void set_final_mode(const std::string& temp, const std::string& target) {
    mode_t mode = 0666 & ~current_umask();
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        mode = st.st_mode & 07777;
    // By descriptor, refusing a link planted under the temporary name meanwhile.
    const int fd = ::open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fchmod(fd, mode);
        ::close(fd);
    }
}

namespace {

bool write_all(int fd, const char* data, std::size_t size) {
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_folder(const std::string& path) {
    const int dir = ::open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
}

// Fills a fresh file beside `target` through `fill`, then renames it over the target.
template <class Fill> int replace_through(const std::string& target, Fill&& fill) {
    if (!refusal(target).empty())
        return EINVAL;
    std::string temp;
    const int fd = create_beside(target, "saving", temp);
    if (fd < 0)
        return errno;
    bool ok = fill(fd);
    int err = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok) {
        set_final_mode(temp, target);
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            ok = false;
            err = errno;
        }
    }
    if (!ok) {
        ::unlink(temp.c_str());
        forget_beside(temp);
        return err != 0 ? err : EIO;
    }
    forget_beside(temp);
    sync_folder(target);
    return 0;
}

} // namespace

int write_replacing(const std::string& target, const std::string& bytes) {
    return replace_through(target, [&](int fd) { return write_all(fd, bytes.data(), bytes.size()); });
}

int copy_replacing(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0)
        return errno;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return EINVAL;
    }
    const int rc = replace_through(to, [&](int out) {
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            if (!write_all(out, buf, static_cast<std::size_t>(n)))
                return false;
        }
    });
    ::close(in);
    return rc;
}

std::string set_aside_damaged(const std::string& path, const std::string& reason) {
    std::string aside = path + ".damaged";
    struct stat st {};
    for (int i = 1; ::lstat(aside.c_str(), &st) == 0 && i < 1000; ++i)
        aside = path + ".damaged." + std::to_string(i);
    // Never over an existing name: a link planted there stays as it is.
    const bool moved = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0;
    return path + ": " + reason + (moved ? "; moved to " + aside : "; could not be moved aside");
}

bool is_leftover_name(const std::string& target_name, const std::string& name, long& pid) {
    pid = 0;
    if (name.size() <= target_name.size() + 1 || name.compare(0, target_name.size(), target_name) != 0 ||
        name[target_name.size()] != '.')
        return false;
    const std::size_t at = target_name.size() + 1;
    for (const char* tag : tags) {
        const std::size_t n = std::strlen(tag);
        if (name.compare(at, n, tag) != 0)
            continue;
        std::size_t p = at + n;
        if (p < name.size() && name[p] == '-')
            ++p; // ".saving-<pid>[-<n>]"; the older ".tmp<pid>-<n>" has no dash
        std::size_t end = p;
        while (end < name.size() && name[end] >= '0' && name[end] <= '9')
            ++end;
        if (end == p || end - p > 9)
            return false;
        pid = std::strtol(name.c_str() + p, nullptr, 10);
        if (end < name.size() && name[end] == '-') {
            std::size_t serial = end + 1;
            while (serial < name.size() && name[serial] >= '0' && name[serial] <= '9')
                ++serial;
            if (serial == end + 1)
                return false;
            end = serial;
        }
        if (end == name.size())
            return true;
        // A private file of a private file: the inner project of a zipped save has its own.
        long inner = 0;
        return name[end] == '.' && is_leftover_name(name.substr(0, end), name, inner);
    }
    return false;
}

int remove_leftovers(const std::string& target) {
    const std::string folder = folder_of(target);
    const std::string base = name_of(target);
    if (base.empty())
        return 0;
    return count_removed_in(folder, [&](int dfd, const std::string& name) {
        long pid = 0;
        if (!is_leftover_name(base, name, pid) || maker_alive(pid))
            return false;
        struct stat st {};
        // Only this user's own regular files: never a link, never someone else's file.
        return ::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
               st.st_uid == ::geteuid() && ::unlinkat(dfd, name.c_str(), 0) == 0;
    });
}

} // namespace win32::save_files
