// Run-time lookups from a fixed table, special folders, computer and user names, GUIDs.
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <strings.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

using namespace win32::detail;

namespace {

// The modules the program asks for by name; their handles are fixed tokens, never addresses.
constexpr const char* kModules[] = {"kernel32.dll", "user32.dll", "shell32.dll", "gdi32.dll", "advapi32.dll"};
constexpr std::uintptr_t kModuleBase = 0x7E000000;
constexpr std::uintptr_t kModuleStep = 0x10000;
// The image base Windows gives a program; here only a token for "the program".
constexpr std::uintptr_t kProgramModule = 0x00400000;

struct Proc {
    int module;
    const char* name;
    FARPROC fn;
};

std::mutex g_procs_lock;
// Made at first use: the registrations of other sources run during their own static initialisation,
// in an order no source controls, and must find the table already made.
std::array<Proc, 7>& runtime_procs() {
    static std::array<Proc, 7> procs{{
        {1, "SetLayeredWindowAttributes", nullptr},
        {1, "MonitorFromPoint", nullptr},
        {1, "GetMonitorInfoA", nullptr},
        {1, "PhysicalToLogicalPoint", nullptr},
        {1, "ChangeWindowMessageFilterEx", nullptr},
        {0, "CreateToolhelp32Snapshot", nullptr},
        {2, "SHGetSpecialFolderPathA", as_farproc(&SHGetSpecialFolderPathA)},
    }};
    return procs;
}

// Index into kModules of a name given with or without ".dll", any case, no folder; -1 otherwise.
int module_index(const char* name) {
    if (!name || std::strpbrk(name, "\\/:"))
        return -1;
    for (int i = 0; i < static_cast<int>(std::size(kModules)); ++i) {
        size_t stem = std::strlen(kModules[i]) - 4;
        if (::strcasecmp(name, kModules[i]) == 0 ||
            (std::strlen(name) == stem && ::strncasecmp(name, kModules[i], stem) == 0))
            return i;
    }
    return -1;
}

HMODULE module_handle(int index) {
    return reinterpret_cast<HMODULE>(kModuleBase + static_cast<std::uintptr_t>(index) * kModuleStep);
}

int index_of(HMODULE h) {
    auto v = reinterpret_cast<std::uintptr_t>(h);
    if (v < kModuleBase || (v - kModuleBase) % kModuleStep != 0)
        return -1;
    auto i = (v - kModuleBase) / kModuleStep;
    return i < std::size(kModules) ? static_cast<int>(i) : -1;
}

std::string home_dir() {
    const char* home = std::getenv("HOME");
    if (home && *home)
        return home;
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res)
        return pw.pw_dir;
    return "/tmp";
}

// A folder named in ~/.config/user-dirs.dirs (XDG_DESKTOP_DIR="$HOME/Desktop"), or the fallback.
std::string user_dir(const char* key, const char* fallback) {
    std::string home = home_dir();
    std::string file = user_config_home() + "/user-dirs.dirs";
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        char line[1024];
        size_t klen = std::strlen(key);
        while (std::fgets(line, sizeof line, f)) {
            if (std::strncmp(line, key, klen) != 0 || line[klen] != '=')
                continue;
            std::string v = line + klen + 1;
            while (!v.empty() && (v.back() == '\n' || v.back() == '\r'))
                v.pop_back();
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            if (v.rfind("$HOME", 0) == 0)
                v = home + v.substr(5);
            std::fclose(f);
            if (!v.empty() && v[0] == '/')
                return v;
            return home + "/" + fallback;
        }
        std::fclose(f);
    }
    return home + "/" + fallback;
}

} // namespace

namespace win32::detail {

std::string module_file_name(HMODULE module) {
    if (!module || reinterpret_cast<std::uintptr_t>(module) == kProgramModule)
        return executable_path();
    return {};
}

bool register_runtime_proc(const char* module, const char* name, FARPROC fn) {
    int m = module_index(module);
    if (m < 0 || !name)
        return false;
    std::lock_guard lock(g_procs_lock);
    for (Proc& p : runtime_procs()) {
        if (p.module == m && std::strcmp(p.name, name) == 0) {
            p.fn = fn;
            return true;
        }
    }
    return false;
}

} // namespace win32::detail

HMODULE LoadLibraryA(LPCSTR lpLibFileName) {
    int m = module_index(lpLibFileName);
    if (m < 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return module_handle(m);
}

HMODULE GetModuleHandleA(LPCSTR lpModuleName) {
    if (!lpModuleName)
        return reinterpret_cast<HMODULE>(kProgramModule);
    return LoadLibraryA(lpModuleName);
}

FARPROC GetProcAddress(HMODULE hModule, LPCSTR lpProcName) {
    int m = index_of(hModule);
    if (m < 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // A name given by ordinal is never one of ours.
    if (lpProcName && !IS_INTRESOURCE(lpProcName)) {
        std::lock_guard lock(g_procs_lock);
        for (const Proc& p : runtime_procs()) {
            if (p.module == m && p.fn && std::strcmp(p.name, lpProcName) == 0)
                return p.fn;
        }
    }
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE hLibModule) {
    return index_of(hLibModule) >= 0 ? TRUE : fail(ERROR_INVALID_HANDLE);
}

BOOL SHGetSpecialFolderPathA(HWND, LPSTR pszPath, int csidl, BOOL fCreate) {
    if (!pszPath)
        return FALSE;
    std::string dir;
    switch (csidl & 0xFF) {
    case CSIDL_DESKTOP:
        dir = user_dir("XDG_DESKTOP_DIR", "Desktop");
        break;
    case CSIDL_PERSONAL:
        dir = user_dir("XDG_DOCUMENTS_DIR", "Documents");
        break;
    case CSIDL_APPDATA:
        dir = user_config_home();
        break;
    case CSIDL_LOCAL_APPDATA: {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        dir = xdg && *xdg == '/' ? std::string(xdg) : home_dir() + "/.local/share";
        break;
    }
    default:
        return FALSE;
    }
    if (dir.size() >= MAX_PATH)
        return FALSE;
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) {
        if (!fCreate || ::mkdir(dir.c_str(), 0700) != 0)
            return FALSE;
    }
    std::memcpy(pszPath, dir.c_str(), dir.size() + 1);
    return TRUE;
}

BOOL GetComputerNameA(LPSTR lpBuffer, LPDWORD nSize) {
    if (!nSize)
        return fail(ERROR_INVALID_PARAMETER);
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        std::strcpy(host, "localhost");
    std::string name(host);
    name = name.substr(0, name.find('.'));
    if (!lpBuffer || *nSize <= name.size()) {
        *nSize = static_cast<DWORD>(name.size() + 1);
        return fail(ERROR_BUFFER_OVERFLOW);
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *nSize = static_cast<DWORD>(name.size());
    return TRUE;
}

BOOL GetUserNameA(LPSTR lpBuffer, LPDWORD pcbBuffer) {
    if (!pcbBuffer)
        return fail(ERROR_INVALID_PARAMETER);
    std::string name;
    struct passwd pw, *res = nullptr;
    char buf[4096];
    if (::getpwuid_r(::getuid(), &pw, buf, sizeof buf, &res) == 0 && res)
        name = pw.pw_name;
    else if (const char* u = std::getenv("USER"))
        name = u;
    if (!lpBuffer || *pcbBuffer <= name.size()) {
        *pcbBuffer = static_cast<DWORD>(name.size() + 1);
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(lpBuffer, name.c_str(), name.size() + 1);
    *pcbBuffer = static_cast<DWORD>(name.size() + 1);
    return TRUE;
}

BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) &&
                  info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXA)))
        return fail(ERROR_INSUFFICIENT_BUFFER);
    const DWORD size = info->dwOSVersionInfoSize;
    std::memset(reinterpret_cast<char*>(info) + sizeof(DWORD), 0, size - sizeof(DWORD));
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    utsname u{};
    if (::uname(&u) == 0) {
        const std::string text = std::string(u.sysname) + " " + u.release + " " + u.machine;
        const size_t n = std::min(text.size(), sizeof info->szCSDVersion - 1);
        std::memcpy(info->szCSDVersion, text.data(), n);
        unsigned major = 0, minor = 0;
        std::sscanf(u.release, "%u.%u", &major, &minor);
        info->dwBuildNumber = (major * 1000 + minor) & 0xFFFF;
    }
    return TRUE;
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (!pguid)
        return E_POINTER;
    BYTE b[16];
    size_t got = 0;
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return E_FAIL;
        got += static_cast<size_t>(n);
    }
    b[6] = static_cast<BYTE>((b[6] & 0x0F) | 0x40); // version 4: random
    b[8] = static_cast<BYTE>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    pguid->Data1 = (static_cast<DWORD>(b[0]) << 24) | (static_cast<DWORD>(b[1]) << 16) |
                   (static_cast<DWORD>(b[2]) << 8) | b[3];
    pguid->Data2 = static_cast<WORD>((b[4] << 8) | b[5]);
    pguid->Data3 = static_cast<WORD>((b[6] << 8) | b[7]);
    std::memcpy(pguid->Data4, b + 8, 8);
    return S_OK;
}
