// Ini files: reading and writing sections and keys, keeping the rest of the file as it was.
#include "win32/system_util.h"
#include "win32/win32_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

using namespace win32::detail;

namespace {

std::mutex g_ini_lock;

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

bool same(const std::string& a, const std::string& b) {
    return ::strcasecmp(a.c_str(), b.c_str()) == 0;
}

std::string ini_path(const char* name) {
    if (!name || !*name)
        return {};
    if (!std::strpbrk(name, "\\/:"))
        return user_config_home() + "/vq-win32/" + name;
    return native_path(name);
}

struct Line {
    std::string text;
    std::string section; // for a header: its name
    std::string key;     // for a key line: its trimmed name
    bool header = false;
    bool entry = false;
};

struct IniFile {
    std::vector<Line> lines;
    bool crlf = false;
    bool exists = false;
};

IniFile load(const std::string& path) {
    IniFile ini;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return ini;
    ini.exists = true;
    std::string text;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    std::fclose(f);
    ini.crlf = text.find("\r\n") != std::string::npos;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        std::string raw = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? text.size() : end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        Line line;
        line.text = raw;
        std::string t = trim(raw);
        if (!t.empty() && t[0] == '[') {
            size_t close = t.find(']');
            line.header = true;
            line.section = trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        } else if (!t.empty() && t[0] != ';' && t[0] != '#') {
            size_t eq = t.find('=');
            line.entry = true;
            line.key = trim(eq == std::string::npos ? t : t.substr(0, eq));
        }
        ini.lines.push_back(std::move(line));
    }
    return ini;
}

std::string value_of(const Line& l) {
    size_t eq = l.text.find('=');
    if (eq == std::string::npos)
        return {};
    std::string v = trim(l.text.substr(eq + 1));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Index range [first, last) of a section's body, or false when the section is absent.
bool find_section(const IniFile& ini, const std::string& name, size_t& header, size_t& end) {
    for (size_t i = 0; i < ini.lines.size(); ++i) {
        if (ini.lines[i].header && same(ini.lines[i].section, name)) {
            header = i;
            end = i + 1;
            while (end < ini.lines.size() && !ini.lines[end].header)
                ++end;
            return true;
        }
    }
    return false;
}

// A double-zero-terminated list, truncated as the platform does: the answer then is nSize - 2.
DWORD copy_list(const std::vector<std::string>& items, LPSTR out, DWORD size) {
    if (size < 2) {
        if (size == 1)
            out[0] = '\0';
        return 0;
    }
    DWORD pos = 0;
    for (const std::string& s : items) {
        if (pos + s.size() + 1 > size - 1) {
            DWORD room = size - 1 - pos;
            if (room > 0) {
                std::memcpy(out + pos, s.data(), room - 1);
                out[pos + room - 1] = '\0';
            }
            out[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(out + pos, s.c_str(), s.size() + 1);
        pos += static_cast<DWORD>(s.size() + 1);
    }
    out[pos] = '\0';
    return pos;
}

DWORD copy_text(const std::string& s, LPSTR out, DWORD size) {
    if (size == 0)
        return 0;
    DWORD n = static_cast<DWORD>(std::min<size_t>(s.size(), size - 1));
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n;
}

bool has_line_break(const char* s) {
    return s && std::strpbrk(s, "\r\n");
}

} // namespace

DWORD GetPrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                               DWORD nSize, LPCSTR lpFileName) {
    if (!lpReturnedString || nSize == 0)
        return 0;
    std::string path = ini_path(lpFileName);
    std::lock_guard lock(g_ini_lock);
    IniFile ini = path.empty() ? IniFile{} : load(path);
    if (!lpAppName) {
        std::vector<std::string> names;
        for (const Line& l : ini.lines)
            if (l.header)
                names.push_back(l.section);
        return copy_list(names, lpReturnedString, nSize);
    }
    size_t header = 0, end = 0;
    bool found = find_section(ini, lpAppName, header, end);
    if (!lpKeyName) {
        std::vector<std::string> keys;
        for (size_t i = header + 1; found && i < end; ++i)
            if (ini.lines[i].entry)
                keys.push_back(ini.lines[i].key);
        return copy_list(keys, lpReturnedString, nSize);
    }
    for (size_t i = header + 1; found && i < end; ++i) {
        if (ini.lines[i].entry && same(ini.lines[i].key, lpKeyName))
            return copy_text(value_of(ini.lines[i]), lpReturnedString, nSize);
    }
    std::string def = lpDefault ? lpDefault : "";
    while (!def.empty() && def.back() == ' ')
        def.pop_back();
    SetLastError(ERROR_FILE_NOT_FOUND);
    return copy_text(def, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntA(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName) {
    if (!lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    constexpr const char* kMissing = "\x01missing";
    char buf[256];
    GetPrivateProfileStringA(lpAppName, lpKeyName, kMissing, buf, sizeof buf, lpFileName);
    if (std::strcmp(buf, kMissing) == 0)
        return static_cast<UINT>(nDefault);
    // Leading digits only; a value that does not start with a number reads as 0.
    const char* p = buf;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    unsigned long long v = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        for (p += 2; std::isxdigit(static_cast<unsigned char>(*p)); ++p)
            v = (v * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(*p))
                                                    ? *p - '0'
                                                    : (*p | 0x20) - 'a' + 10)) &
                0xFFFFFFFFull;
    } else {
        for (; *p >= '0' && *p <= '9'; ++p)
            v = (v * 10 + static_cast<unsigned>(*p - '0')) & 0xFFFFFFFFull;
    }
    auto u = static_cast<UINT>(v);
    return negative ? static_cast<UINT>(0u - u) : u;
}

BOOL WritePrivateProfileStringA(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName) {
    if (!lpAppName && !lpKeyName && !lpString)
        return TRUE; // nothing is cached, so there is nothing to flush
    std::string path = ini_path(lpFileName);
    if (!lpAppName || path.empty())
        return fail(ERROR_INVALID_PARAMETER);
    // A line break or a stray '=' / ']' would change the file's structure, not just this entry.
    if (has_line_break(lpAppName) || has_line_break(lpKeyName) || has_line_break(lpString) ||
        std::strchr(lpAppName, ']') ||
        (lpKeyName && (std::strchr(lpKeyName, '=') || trim(lpKeyName).empty() || lpKeyName[0] == '[' ||
                       lpKeyName[0] == ';')))
        return fail(ERROR_INVALID_PARAMETER);
    std::lock_guard lock(g_ini_lock);
    IniFile ini = load(path);
    size_t header = 0, end = 0;
    bool found = find_section(ini, lpAppName, header, end);
    bool changed = false;
    if (!lpKeyName) {
        if (found) {
            ini.lines.erase(ini.lines.begin() + static_cast<long>(header),
                            ini.lines.begin() + static_cast<long>(end));
            changed = true;
        }
    } else {
        size_t at = end;
        for (size_t i = header + 1; found && i < end; ++i) {
            if (ini.lines[i].entry && same(ini.lines[i].key, lpKeyName)) {
                at = i;
                break;
            }
        }
        bool has_key = found && at < end;
        Line entry;
        entry.entry = true;
        entry.key = lpKeyName;
        entry.text = std::string(lpKeyName) + "=" + (lpString ? lpString : "");
        if (!lpString) {
            if (has_key) {
                ini.lines.erase(ini.lines.begin() + static_cast<long>(at));
                changed = true;
            }
        } else if (has_key) {
            changed = ini.lines[at].text != entry.text;
            ini.lines[at] = entry;
        } else if (found) {
            size_t insert = end;
            while (insert > header + 1 && trim(ini.lines[insert - 1].text).empty())
                --insert; // before the blank lines that separate it from the next section
            ini.lines.insert(ini.lines.begin() + static_cast<long>(insert), entry);
            changed = true;
        } else {
            Line h;
            h.header = true;
            h.section = lpAppName;
            h.text = "[" + std::string(lpAppName) + "]";
            ini.lines.push_back(h);
            ini.lines.push_back(entry);
            changed = true;
        }
    }
    if (!changed)
        return TRUE;
    std::string text;
    const char* eol = ini.crlf ? "\r\n" : "\n";
    for (const Line& l : ini.lines)
        text += l.text + eol;
    if (!std::strpbrk(lpFileName, "\\/:")) {
        std::string dir = path.substr(0, path.find_last_of('/'));
        ::mkdir(dir.substr(0, dir.find_last_of('/')).c_str(), 0700);
        ::mkdir(dir.c_str(), 0700);
    }
    if (!write_file_atomically(path, text))
        return fail(path_error(errno, path));
    return TRUE;
}
