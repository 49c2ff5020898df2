// Starting, waiting for and ending processes; shell opening through the desktop's opener.
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace win32::detail;

namespace {

struct ProcessRecord {
    pid_t pid = 0;
    HANDLE process = nullptr; // manual-reset event signalled at exit
    HANDLE thread = nullptr;  // the same for the primary-thread handle
    bool exited = false;
    bool terminated = false;
    DWORD exit_code = STILL_ACTIVE;
};

// Keyed by the process handle's value; a record outlives its handle only until the next start.
// Never destroyed: a child's exit watcher may report while the process runs its exit handlers.
struct Children {
    std::mutex lock;
    std::map<std::uint64_t, std::shared_ptr<ProcessRecord>> records;
};

Children& children() {
    static Children* const c = new Children;
    return *c;
}

std::shared_ptr<ProcessRecord> record_of(HANDLE h) {
    std::lock_guard lock(children().lock);
    auto it = children().records.find(from_handle(h));
    return it == children().records.end() ? nullptr : it->second;
}

// Drops records of processes that ended and whose handle the program has closed.
void prune_locked() {
    for (auto it = children().records.begin(); it != children().records.end();) {
        if (it->second->exited && WaitForSingleObject(it->second->process, 0) == WAIT_FAILED)
            it = children().records.erase(it);
        else
            ++it;
    }
}

void reap(std::shared_ptr<ProcessRecord> rec) {
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(rec->pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    HANDLE process, thread;
    {
        std::lock_guard lock(children().lock);
        rec->exited = true;
        if (!rec->terminated) {
            if (r < 0)
                rec->exit_code = 0;
            else if (WIFEXITED(status))
                rec->exit_code = static_cast<DWORD>(WEXITSTATUS(status));
            else if (WIFSIGNALED(status))
                rec->exit_code = 128u + static_cast<DWORD>(WTERMSIG(status));
        }
        process = rec->process;
        thread = rec->thread;
    }
    if (process)
        SetEvent(process);
    if (thread)
        SetEvent(thread);
}

// Starts `path` (searched in PATH when `search`) with argv; the child's id, or 0 with the error.
pid_t start(const std::string& path, bool search, const std::vector<std::string>& argv,
            const std::string& dir, DWORD& error) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attr);
    // Our descriptors (sockets, locks, documents) are none of the child's business.
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!dir.empty())
        ::posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ::posix_spawnattr_setsigmask(&attr, &none);
    ::posix_spawnattr_setsigdefault(&attr, &all);
    ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    int rc = search ? ::posix_spawnp(&pid, path.c_str(), &actions, &attr, args.data(), environ)
                    : ::posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error = rc == ENOENT ? ERROR_FILE_NOT_FOUND : error_from_errno(rc);
        return 0;
    }
    return pid;
}

// A started child gets its handles and a thread that collects its exit status.
std::shared_ptr<ProcessRecord> track(pid_t pid) {
    auto rec = std::make_shared<ProcessRecord>();
    rec->pid = pid;
    rec->process = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    rec->thread = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
        std::lock_guard lock(children().lock);
        prune_locked();
        children().records[from_handle(rec->process)] = rec;
    }
    std::thread(reap, rec).detach();
    return rec;
}

// Collects an untracked child's status so it leaves no zombie.
void forget(pid_t pid) {
    std::thread([pid] {
        int status;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

bool has_separator(const std::string& s) {
    return s.find_first_of("\\/") != std::string::npos;
}

// A program path as written to the file to run and whether PATH is searched.
std::string program_path(const std::string& program, bool& search) {
    search = !has_separator(program);
    return search ? program : native_path(program);
}

bool is_address(const char* s) {
    // scheme ":" "//", or a mail address; a drive letter ("C:\") is a path.
    const char* colon = std::strchr(s, ':');
    if (!colon || colon - s < 2)
        return false;
    for (const char* p = s; p < colon; ++p)
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '+' && *p != '-' && *p != '.')
            return false;
    return std::strncmp(colon, "://", 3) == 0 || ::strncasecmp(s, "mailto:", 7) == 0;
}

// Runs or opens lpFile; the process handle when `want_process`. Answers a ShellExecute code.
int shell_open(LPCSTR verb, LPCSTR file, LPCSTR params, LPCSTR dir, bool want_process, HANDLE* process) {
    if (process)
        *process = nullptr;
    if (!file || !*file)
        return SE_ERR_FNF;
    if (verb && *verb && ::strcasecmp(verb, "open") != 0 && ::strcasecmp(verb, "explore") != 0)
        return SE_ERR_NOASSOC;
    std::string directory = dir && *dir ? native_path(dir) : std::string();
    std::vector<std::string> argv;
    bool search = true;
    std::string program;
    if (is_address(file)) {
        program = "xdg-open";
        argv = {program, file};
    } else {
        std::string path = native_path(file);
        if (path[0] != '/' && !directory.empty())
            path = directory + "/" + path;
        struct stat st;
        if (::stat(path.c_str(), &st) != 0)
            return errno == ENOENT ? SE_ERR_FNF : errno == ENOTDIR ? SE_ERR_PNF : SE_ERR_ACCESSDENIED;
        if (S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0) {
            program = path;
            search = false;
            argv = split_command_line((std::string("x ") + (params ? params : "")).c_str());
            argv[0] = path;
        } else {
            // A name starting with '-' would read as an option of the opener.
            if (path[0] == '-')
                path = "./" + path;
            program = "xdg-open";
            argv = {program, path};
        }
    }
    DWORD error = 0;
    pid_t pid = start(program, search, argv, directory, error);
    if (!pid)
        return error == ERROR_FILE_NOT_FOUND && program == "xdg-open" ? SE_ERR_NOASSOC
                                                                      : static_cast<int>(error);
    if (want_process && process)
        *process = track(pid)->process;
    else
        forget(pid);
    return 42;
}

} // namespace

namespace win32::detail {

std::vector<std::string> split_command_line(const char* cmdline) {
    std::vector<std::string> out;
    if (!cmdline)
        return out;
    const char* p = cmdline;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return out;
    // The program name: no escapes, quotes only group.
    std::string first;
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p)
            first += *p;
        if (*p == '"')
            ++p;
    }
    for (; *p && *p != ' ' && *p != '\t'; ++p)
        if (*p != '"')
            first += *p;
    out.push_back(first);
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string arg;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\') {
                size_t n = 0;
                while (*p == '\\') {
                    ++n;
                    ++p;
                }
                if (*p == '"') {
                    arg.append(n / 2, '\\');
                    if (n % 2) {
                        arg += '"';
                        ++p;
                    }
                } else {
                    arg.append(n, '\\');
                }
            } else if (*p == '"') {
                if (quoted && p[1] == '"') {
                    arg += '"';
                    p += 2;
                } else {
                    quoted = !quoted;
                    ++p;
                }
            } else {
                arg += *p++;
            }
        }
        out.push_back(arg);
    }
    return out;
}

HANDLE spawn_process(const std::vector<std::string>& argv, const char* directory) {
    if (argv.empty() || argv[0].empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool search = false;
    std::string path = program_path(argv[0], search);
    DWORD error = 0;
    pid_t pid = start(path, search, argv, directory && *directory ? native_path(directory) : "", error);
    if (!pid) {
        SetLastError(error);
        return nullptr;
    }
    return track(pid)->process;
}

} // namespace win32::detail

BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID, LPCSTR lpCurrentDirectory, LPSTARTUPINFOA,
                    LPPROCESS_INFORMATION lpProcessInformation) {
    if (!lpProcessInformation)
        return fail(ERROR_INVALID_PARAMETER);
    std::vector<std::string> argv = split_command_line(lpCommandLine);
    std::string program;
    if (lpApplicationName && *lpApplicationName) {
        program = lpApplicationName;
        if (argv.empty())
            argv.push_back(program);
    } else if (!argv.empty()) {
        program = argv[0];
    } else {
        return fail(ERROR_INVALID_PARAMETER);
    }
    bool search = false;
    std::string path = program_path(program, search);
    DWORD error = 0;
    std::string dir = lpCurrentDirectory && *lpCurrentDirectory ? native_path(lpCurrentDirectory) : "";
    pid_t pid = start(path, search, argv, dir, error);
    if (!pid)
        return fail(error);
    auto rec = track(pid);
    lpProcessInformation->hProcess = rec->process;
    lpProcessInformation->hThread = rec->thread;
    lpProcessInformation->dwProcessId = static_cast<DWORD>(pid);
    lpProcessInformation->dwThreadId = static_cast<DWORD>(pid);
    return TRUE;
}

BOOL TerminateProcess(HANDLE hProcess, UINT uExitCode) {
    if (hProcess == GetCurrentProcess())
        std::_Exit(static_cast<int>(uExitCode));
    auto rec = record_of(hProcess);
    if (!rec)
        return fail(ERROR_INVALID_HANDLE);
    std::lock_guard lock(children().lock);
    if (rec->exited)
        return fail(ERROR_ACCESS_DENIED);
    if (::kill(rec->pid, SIGKILL) != 0)
        return fail(error_from_errno(errno));
    rec->terminated = true;
    rec->exit_code = uExitCode;
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode) {
    auto rec = record_of(hProcess);
    if (!rec || !lpExitCode)
        return fail(rec ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    std::lock_guard lock(children().lock);
    *lpExitCode = rec->exited ? rec->exit_code : STILL_ACTIVE;
    return TRUE;
}

DWORD GetProcessId(HANDLE Process) {
    if (Process == GetCurrentProcess())
        return static_cast<DWORD>(::getpid());
    auto rec = record_of(Process);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return static_cast<DWORD>(rec->pid);
}

DWORD WaitForInputIdle(HANDLE hProcess, DWORD) {
    if (!record_of(hProcess)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return 0;
}

intptr_t _spawnv(int mode, const char* cmdname, const char* const* argv) {
    if (!cmdname || !argv || !argv[0] || (mode != _P_WAIT && mode != _P_NOWAIT)) {
        errno = EINVAL;
        return -1;
    }
    std::vector<std::string> args;
    for (const char* const* a = argv; *a; ++a)
        args.emplace_back(*a);
    DWORD error = 0;
    pid_t pid = start(native_path(cmdname), false, args, "", error);
    if (!pid) {
        errno = error == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    auto rec = track(pid);
    if (mode == _P_NOWAIT)
        return static_cast<intptr_t>(from_handle(rec->process));
    WaitForSingleObject(rec->process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(rec->process, &code);
    CloseHandle(rec->thread);
    CloseHandle(rec->process);
    return static_cast<intptr_t>(code);
}

HINSTANCE ShellExecuteA(HWND, LPCSTR lpOperation, LPCSTR lpFile, LPCSTR lpParameters, LPCSTR lpDirectory,
                        INT) {
    int code = shell_open(lpOperation, lpFile, lpParameters, lpDirectory, false, nullptr);
    return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
}

BOOL ShellExecuteExA(SHELLEXECUTEINFOA* info) {
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOA))
        return fail(ERROR_INVALID_PARAMETER);
    HANDLE process = nullptr;
    int code = shell_open(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                          (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0, &process);
    info->hInstApp = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(code));
    info->hProcess = process;
    if (code <= 32)
        return fail(code == SE_ERR_NOASSOC ? 1155u /* ERROR_NO_ASSOCIATION */ : static_cast<DWORD>(code));
    return TRUE;
}
