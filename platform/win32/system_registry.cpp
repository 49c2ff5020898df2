// Registry functions over a per-user store file.
#include "win32/system_registry.h"
#include "win32/save_files.h"
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win32::detail {

namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool needs_escape(unsigned char c) {
    return c < 0x20 || c == 0x7F || c == '%' || c == '"' || c == '[' || c == ']';
}

std::string escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (needs_escape(c)) {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            if (needs_escape(static_cast<unsigned char>(s[i])))
                return false;
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size())
            return false;
        int hi = hex_digit(s[i + 1]), lo = hex_digit(s[i + 2]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

std::string to_hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool from_hex(const std::string& s, std::string& out) {
    if (s.size() % 2)
        return false;
    out.clear();
    for (size_t i = 0; i < s.size(); i += 2) {
        int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

// A quoted field starting at `pos`; moves `pos` past it.
bool quoted(const std::string& line, size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"')
        return false;
    size_t end = line.find('"', pos + 1);
    if (end == std::string::npos)
        return false;
    bool ok = unescape(line.substr(pos + 1, end - pos - 1), out);
    pos = end + 1;
    return ok;
}

constexpr const char* kHeader = "vq-registry 1";

} // namespace

bool CaseLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char x = lower(a[i]), y = lower(b[i]);
        if (x != y)
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    return a.size() < b.size();
}

std::string serialize_registry(const RegistryData& data) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [path, key] : data.keys) {
        out += "[" + escape(path) + "]\n";
        for (const auto& [name, v] : key.values) {
            switch (v.type) {
            case REG_SZ:
                out += "sz \"" + escape(name) + "\" \"" + escape(v.data) + "\"\n";
                break;
            case REG_DWORD: {
                DWORD d = 0;
                std::memcpy(&d, v.data.data(), sizeof d);
                char buf[16];
                std::snprintf(buf, sizeof buf, "%08x", d);
                out += "dword \"" + escape(name) + "\" " + buf + "\n";
                break;
            }
            default:
                out += "hex:" + std::to_string(v.type) + " \"" + escape(name) + "\" " + to_hex(v.data) + "\n";
                break;
            }
        }
    }
    return out;
}

bool parse_registry(const std::string& text, RegistryData& out, std::string& error) {
    out = {};
    RegistryData data;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    RegKey* current = nullptr;
    auto bad = [&](const char* why) {
        error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (number == 1) {
            if (line != kHeader)
                return bad("not a registry store (unknown header)");
            continue;
        }
        if (line.empty())
            continue;
        if (line[0] == '[') {
            std::string path;
            if (line.back() != ']' || !unescape(line.substr(1, line.size() - 2), path) || path.empty())
                return bad("malformed key line");
            current = &data.keys[path];
            continue;
        }
        if (!current)
            return bad("value outside a key");
        size_t sp = line.find(' ');
        if (sp == std::string::npos)
            return bad("malformed value line");
        std::string kind = line.substr(0, sp);
        size_t pos = sp + 1;
        std::string name;
        if (!quoted(line, pos, name) || pos >= line.size() || line[pos] != ' ')
            return bad("malformed value name");
        ++pos;
        std::string rest = line.substr(pos);
        RegValue v;
        if (kind == "sz") {
            size_t p = 0;
            v.type = REG_SZ;
            if (!quoted(rest, p, v.data) || p != rest.size())
                return bad("malformed text value");
        } else if (kind == "dword") {
            std::string bytes;
            if (rest.size() != 8 || !from_hex(rest, bytes))
                return bad("malformed number value");
            DWORD d = static_cast<DWORD>(std::stoul(rest, nullptr, 16));
            v.type = REG_DWORD;
            v.data.assign(reinterpret_cast<const char*>(&d), sizeof d);
        } else if (kind.rfind("hex:", 0) == 0) {
            const std::string t = kind.substr(4);
            if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos)
                return bad("malformed value type");
            v.type = static_cast<DWORD>(std::stoul(t));
            if (!from_hex(rest, v.data))
                return bad("malformed binary value");
        } else {
            return bad("unknown value kind");
        }
        current->values[name] = std::move(v);
    }
    if (number == 0)
        return bad("empty file");
    // Ancestors of every key exist.
    std::vector<std::string> paths;
    for (const auto& entry : data.keys)
        paths.push_back(entry.first);
    for (const std::string& p : paths) {
        for (size_t cut = p.find('\\'); cut != std::string::npos; cut = p.find('\\', cut + 1))
            data.keys[p.substr(0, cut)];
    }
    out = std::move(data);
    return true;
}

} // namespace win32::detail

using namespace win32::detail;

namespace {

struct OpenKey {
    std::string path;
    REGSAM access;
};

HandleTable<OpenKey>& key_table() {
    static HandleTable<OpenKey> table(0x5E61);
    return table;
}

const char* root_name(HKEY h) {
    switch (reinterpret_cast<ULONG_PTR>(h)) {
    case 0x80000000u:
        return "HKEY_CLASSES_ROOT";
    case 0x80000001u:
        return "HKEY_CURRENT_USER";
    case 0x80000002u:
        return "HKEY_LOCAL_MACHINE";
    case 0x80000003u:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

// The full path and access of an open key or a root; false for an unknown handle.
bool key_of(HKEY h, std::string& path, REGSAM& access) {
    if (const char* root = root_name(h)) {
        path = root;
        access = KEY_ALL_ACCESS;
        return true;
    }
    return key_table().with(from_handle(h), [&](OpenKey& k) {
        path = k.path;
        access = k.access;
    });
}

// The full path of an open key or a root that grants `needed`: ERROR_INVALID_HANDLE for an unknown
// handle, ERROR_ACCESS_DENIED for one opened without that access.
LSTATUS key_with_access(HKEY h, REGSAM needed, std::string& path) {
    REGSAM access = 0;
    if (!key_of(h, path, access))
        return ERROR_INVALID_HANDLE;
    return (access & needed) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

// "a\\b\" -> "a\b"; false for a name with an empty component in the middle.
std::string clean_subkey(const char* sub) {
    std::string out;
    if (!sub)
        return out;
    for (const char* p = sub; *p; ++p) {
        if (*p == '\\' && (out.empty() || out.back() == '\\'))
            continue;
        out += *p;
    }
    while (!out.empty() && out.back() == '\\')
        out.pop_back();
    return out;
}

bool starts_with_ci(const std::string& s, const std::string& prefix) {
    if (s.size() < prefix.size())
        return false;
    const std::string head = s.substr(0, prefix.size());
    return !CaseLess()(head, prefix) && !CaseLess()(prefix, head);
}

std::string join(const std::string& base, const std::string& sub) {
    return sub.empty() ? base : base + "\\" + sub;
}

// One change the program made, kept until the store is written so that it can be made again on the
// freshest file (another instance may have written it since).
struct Change {
    enum Kind { create_key, set_value, delete_value, delete_key } kind = create_key;
    std::string path;
    std::string name;
    RegValue value;
    // create_key: whether a missing key may be made (the handle's access).
    bool may_create = true;
    // set_value: whether a missing key may be made (the value goes on a root).
    bool on_root = false;
};

bool same_value(const RegValue& a, const RegValue& b) {
    return a.type == b.type && a.data == b.data;
}

// Applies a change to the data: what the registry call answers, and whether anything changed.
LSTATUS apply_change(RegistryData& d, const Change& c, bool& changed) {
    changed = false;
    switch (c.kind) {
    case Change::create_key:
        if (d.keys.count(c.path))
            return ERROR_SUCCESS;
        if (!c.may_create)
            return ERROR_ACCESS_DENIED;
        for (size_t cut = c.path.find('\\'); cut != std::string::npos; cut = c.path.find('\\', cut + 1))
            d.keys[c.path.substr(0, cut)];
        d.keys[c.path];
        changed = true;
        return ERROR_SUCCESS;
    case Change::set_value: {
        auto k = d.keys.find(c.path);
        if (k == d.keys.end()) {
            if (!c.on_root)
                return ERROR_BADKEY;
            k = d.keys.emplace(c.path, RegKey{}).first;
        }
        auto v = k->second.values.find(c.name);
        if (v != k->second.values.end() && same_value(v->second, c.value))
            return ERROR_SUCCESS;
        k->second.values[c.name] = c.value;
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::delete_value: {
        auto k = d.keys.find(c.path);
        if (k == d.keys.end() || k->second.values.erase(c.name) == 0)
            return ERROR_FILE_NOT_FOUND;
        changed = true;
        return ERROR_SUCCESS;
    }
    case Change::delete_key: {
        auto k = d.keys.find(c.path);
        if (k == d.keys.end())
            return ERROR_FILE_NOT_FOUND;
        auto child = d.keys.lower_bound(c.path + "\\");
        if (child != d.keys.end() && starts_with_ci(child->first, c.path + "\\"))
            return ERROR_ACCESS_DENIED;
        d.keys.erase(k);
        changed = true;
        return ERROR_SUCCESS;
    }
    }
    return ERROR_INVALID_PARAMETER;
}

// The store file and what this process changed in it. Changes are kept in memory and written together
// (one atomic rewrite for a whole batch of values) when the program flushes: RegFlushKey, which the
// program calls at idle time and on exit, and at the end of the process. Each write takes the file as
// another instance may have left it and makes this process's changes again on it.
class Store {
public:
    ~Store() { flush(); }

    // Runs f(data) on the current content (the file as last read, with this process's changes).
    template <class F> LSTATUS read(F&& f) {
        std::lock_guard lock(mutex_);
        sync();
        return f(static_cast<const RegistryData&>(data_));
    }

    // Applies the change to the content; it reaches the file with the next flush.
    LSTATUS change(const Change& c) {
        std::lock_guard lock(mutex_);
        sync();
        bool changed = false;
        const LSTATUS rc = apply_change(data_, c, changed);
        if (rc == ERROR_SUCCESS && changed)
            pending_.push_back(c);
        return rc;
    }

    // Writes the changes not yet written; false when the file could not be written (they are kept for
    // the next flush).
    bool flush() {
        std::lock_guard lock(mutex_);
        return flush_locked();
    }

    std::size_t pending_count() {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }

    std::string damage_report() {
        std::lock_guard lock(mutex_);
        return damage_;
    }

    static std::string file_path() { return user_config_home() + "/vq-win32/registry.txt"; }

private:
    struct Stamp {
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = -1;
        timespec mtime{};
        bool operator==(const Stamp& o) const {
            return dev == o.dev && ino == o.ino && size == o.size && mtime.tv_sec == o.mtime.tv_sec &&
                   mtime.tv_nsec == o.mtime.tv_nsec;
        }
    };

    static std::string folder_of(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

    static bool ensure_folder(const std::string& path) {
        std::string dir = folder_of(path);
        std::string parent = folder_of(dir);
        ::mkdir(parent.c_str(), 0700);
        return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
    }

    static Stamp current_stamp(const std::string& path) {
        Stamp s;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            s.dev = st.st_dev;
            s.ino = st.st_ino;
            s.size = st.st_size;
            s.mtime = st.st_mtim;
        }
        return s;
    }

    void stamp(const std::string& path) {
        path_ = path;
        stamp_ = current_stamp(path);
    }

    // Follows the per-user folder and the file: changes made for another folder go there first.
    void sync() {
        const std::string path = file_path();
        if (path != path_ && !pending_.empty()) {
            // Only into a folder that still exists: a configuration folder that went away (a test's)
            // is not made again for them.
            struct stat st;
            if (::stat(folder_of(folder_of(path_)).c_str(), &st) == 0)
                flush_locked();
            pending_.clear();
        }
        refresh(path);
    }

    bool flush_locked() {
        if (pending_.empty())
            return true;
        const std::string path = path_;
        if (!ensure_folder(path))
            return false;
        int lock_fd = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lock_fd < 0)
            return false;
        while (::flock(lock_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        refresh(path, true);
        const bool ok = write_file_atomically(path, serialize_registry(data_));
        if (ok) {
            stamp(path);
            pending_.clear();
        }
        ::flock(lock_fd, LOCK_UN);
        ::close(lock_fd);
        return ok;
    }

    // Reads the file again when it changed since it was last read (or always with `force`), and makes
    // the changes not yet written again on it.
    void refresh(const std::string& path, bool force = false) {
        Stamp now = current_stamp(path);
        if (!force && path == path_ && now == stamp_)
            return;
        data_ = {};
        stamp(path);
        if (now.size >= 0)
            load(path);
        for (const Change& c : pending_) {
            bool changed = false;
            apply_change(data_, c, changed);
        }
    }

    void load(const std::string& path) {
        std::string text;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                text.append(buf, n);
            std::fclose(f);
        }
        std::string error;
        if (parse_registry(text, data_, error))
            return;
        // Keep the damaged file for the user, start afresh and say so.
        damage_ = win32::save_files::set_aside_damaged(path, error);
        std::fprintf(stderr, "registry store damaged: %s\n", damage_.c_str());
        data_ = {};
        stamp(path);
    }

    std::mutex mutex_;
    RegistryData data_;
    std::vector<Change> pending_;
    std::string path_;
    Stamp stamp_;
    std::string damage_;
};

Store& store() {
    static Store s;
    return s;
}

LSTATUS open_or_create(HKEY hKey, LPCSTR lpSubKey, REGSAM sam, PHKEY phkResult, LPDWORD disposition,
                       bool create) {
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    std::string base;
    REGSAM access = 0;
    if (!key_of(hKey, base, access))
        return ERROR_INVALID_HANDLE;
    const std::string path = join(base, clean_subkey(lpSubKey));
    bool created = false;
    LSTATUS rc;
    if (create) {
        created = store().read([&](const RegistryData& d) -> LSTATUS {
            return d.keys.count(path) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        }) != ERROR_SUCCESS;
        Change c;
        c.kind = Change::create_key;
        c.path = path;
        c.may_create = (access & KEY_CREATE_SUB_KEY) != 0;
        rc = store().change(c);
    } else {
        rc = store().read([&](const RegistryData& d) -> LSTATUS {
            return d.keys.count(path) || path == base ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
        });
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult =
        reinterpret_cast<HKEY>(to_handle(key_table().add(std::make_unique<OpenKey>(OpenKey{path, sam}))));
    return ERROR_SUCCESS;
}

std::string value_name(LPCSTR name) {
    return name ? name : "";
}

// Copies a value out with the registry's size rules.
LSTATUS copy_value(const RegValue& v, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    std::string bytes = v.data;
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ)
        bytes += '\0';
    if (lpType)
        *lpType = v.type;
    if (!lpcbData)
        return lpData ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS;
    const auto needed = static_cast<DWORD>(bytes.size());
    if (lpData) {
        if (*lpcbData < needed) {
            *lpcbData = needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, bytes.data(), bytes.size());
    }
    *lpcbData = needed;
    return ERROR_SUCCESS;
}

} // namespace

namespace win32::detail {
std::string registry_file_path() {
    return Store::file_path();
}
std::string registry_damage_report() {
    return store().damage_report();
}
std::size_t registry_pending_changes() {
    return store().pending_count();
}
} // namespace win32::detail

LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, void*,
                        PHKEY phkResult, LPDWORD lpdwDisposition) {
    return open_or_create(hKey, lpSubKey, samDesired, phkResult, lpdwDisposition, true);
}

LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    return open_or_create(hKey, lpSubKey, samDesired, phkResult, nullptr, false);
}

LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return open_or_create(hKey, lpSubKey, KEY_ALL_ACCESS, phkResult, nullptr, true);
}

LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult) {
    return open_or_create(hKey, lpSubKey, KEY_ALL_ACCESS, phkResult, nullptr, false);
}

LSTATUS RegCloseKey(HKEY hKey) {
    if (root_name(hKey))
        return ERROR_SUCCESS;
    return key_table().remove(from_handle(hKey)) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData) {
    std::string path;
    if (const LSTATUS rc = key_with_access(hKey, KEY_QUERY_VALUE, path); rc != ERROR_SUCCESS)
        return rc;
    return store().read([&](const RegistryData& d) -> LSTATUS {
        auto k = d.keys.find(path);
        if (k == d.keys.end())
            return root_name(hKey) ? ERROR_FILE_NOT_FOUND : ERROR_BADKEY; // deleted under the handle
        auto v = k->second.values.find(value_name(lpValueName));
        if (v == k->second.values.end())
            return ERROR_FILE_NOT_FOUND;
        return copy_value(v->second, lpType, lpData, lpcbData);
    });
}

LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    std::string path;
    if (const LSTATUS rc = key_with_access(hKey, KEY_SET_VALUE, path); rc != ERROR_SUCCESS)
        return rc;
    if (cbData && !lpData)
        return ERROR_INVALID_PARAMETER;
    RegValue v;
    v.type = dwType;
    v.data.assign(reinterpret_cast<const char*>(lpData ? lpData : reinterpret_cast<const BYTE*>("")), cbData);
    if (dwType == REG_SZ || dwType == REG_EXPAND_SZ) {
        // The text ends at its terminator, whether or not the count included it.
        v.data = v.data.substr(0, v.data.find('\0'));
    } else if (dwType == REG_DWORD && cbData != sizeof(DWORD)) {
        return ERROR_INVALID_PARAMETER;
    } else if (dwType == REG_QWORD && cbData != 8) {
        return ERROR_INVALID_PARAMETER;
    }
    Change c;
    c.kind = Change::set_value;
    c.path = path;
    c.name = value_name(lpValueName);
    c.value = std::move(v);
    c.on_root = root_name(hKey) != nullptr;
    return store().change(c);
}

LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName) {
    std::string path;
    if (const LSTATUS rc = key_with_access(hKey, KEY_SET_VALUE, path); rc != ERROR_SUCCESS)
        return rc;
    Change c;
    c.kind = Change::delete_value;
    c.path = path;
    c.name = value_name(lpValueName);
    return store().change(c);
}

LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey) {
    std::string base;
    REGSAM access = 0;
    if (!key_of(hKey, base, access))
        return ERROR_INVALID_HANDLE;
    const std::string sub = clean_subkey(lpSubKey);
    if (sub.empty())
        return ERROR_ACCESS_DENIED; // a key does not delete itself through its own handle
    Change c;
    c.kind = Change::delete_key;
    c.path = join(base, sub);
    return store().change(c);
}

LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    std::string path;
    REGSAM access = 0;
    if (!key_of(hKey, path, access))
        return ERROR_INVALID_HANDLE;
    if (!lpValueName || !lpcchValueName)
        return ERROR_INVALID_PARAMETER;
    return store().read([&](const RegistryData& d) -> LSTATUS {
        auto k = d.keys.find(path);
        if (k == d.keys.end() || dwIndex >= k->second.values.size())
            return ERROR_NO_MORE_ITEMS;
        auto v = std::next(k->second.values.begin(), dwIndex);
        if (*lpcchValueName <= v->first.size())
            return ERROR_MORE_DATA;
        std::memcpy(lpValueName, v->first.c_str(), v->first.size() + 1);
        *lpcchValueName = static_cast<DWORD>(v->first.size());
        return copy_value(v->second, lpType, lpData, lpcbData);
    });
}

LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD, LPSTR lpClass,
                      LPDWORD lpcchClass, FILETIME* lpftLastWriteTime) {
    std::string path;
    REGSAM access = 0;
    if (!key_of(hKey, path, access))
        return ERROR_INVALID_HANDLE;
    if (!lpName || !lpcchName)
        return ERROR_INVALID_PARAMETER;
    return store().read([&](const RegistryData& d) -> LSTATUS {
        const std::string prefix = path + "\\";
        DWORD seen = 0;
        for (auto it = d.keys.lower_bound(prefix); it != d.keys.end(); ++it) {
            const std::string& p = it->first;
            if (!starts_with_ci(p, prefix))
                break;
            std::string child = p.substr(prefix.size());
            if (child.find('\\') != std::string::npos)
                continue;
            if (seen++ != dwIndex)
                continue;
            if (*lpcchName <= child.size())
                return ERROR_MORE_DATA;
            std::memcpy(lpName, child.c_str(), child.size() + 1);
            *lpcchName = static_cast<DWORD>(child.size());
            if (lpClass && lpcchClass && *lpcchClass > 0)
                lpClass[0] = '\0';
            if (lpcchClass)
                *lpcchClass = 0;
            if (lpftLastWriteTime)
                *lpftLastWriteTime = FILETIME{0, 0};
            return ERROR_SUCCESS;
        }
        return ERROR_NO_MORE_ITEMS;
    });
}

LSTATUS RegFlushKey(HKEY hKey) {
    std::string path;
    REGSAM access = 0;
    if (!key_of(hKey, path, access))
        return ERROR_INVALID_HANDLE;
    // The whole store is one file: every change made so far is written.
    return store().flush() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}
