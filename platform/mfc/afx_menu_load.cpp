#include "mfc/afx_menu.h"
#include "mfc/afx_resource.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::string> lines_of(const unsigned char* data, std::size_t size) {
    std::vector<std::string> out;
    std::string cur;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\n') {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r') {
            cur += c;
        }
    }
    if (!cur.empty())
        out.push_back(cur);
    return out;
}

// Reads a quoted text at `pos` (on the quote); pos ends after the closing quote. False when unterminated.
bool read_quoted(const std::string& s, std::size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\' && pos + 1 < s.size()) {
            c = s[++pos];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += c;
        }
    }
    return false;
}

// The words after a quoted text, split at commas and blanks.
std::vector<std::string> words_from(const std::string& s, std::size_t pos) {
    std::vector<std::string> out;
    std::string cur;
    for (; pos <= s.size(); ++pos) {
        const char c = pos < s.size() ? s[pos] : ',';
        if (c == ',' || c == ' ' || c == '\t') {
            if (!cur.empty())
                out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return out;
}

bool parse_number(const std::string& w, unsigned long& out) {
    if (w.empty())
        return false;
    char* end = nullptr;
    out = std::strtoul(w.c_str(), &end, 0);
    return end != nullptr && *end == '\0';
}

UINT option_flags(const std::vector<std::string>& words, std::size_t from, bool& ok) {
    UINT flags = 0;
    for (std::size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "GRAYED")
            flags |= MF_GRAYED;
        else if (w == "INACTIVE")
            flags |= MF_DISABLED;
        else if (w == "CHECKED")
            flags |= MF_CHECKED;
        else if (w == "MENUBARBREAK")
            flags |= MF_MENUBARBREAK;
        else if (w == "MENUBREAK")
            flags |= MF_MENUBREAK;
        else if (w == "HELP")
            flags |= MF_HELP;
        else
            ok = false;
    }
    return flags;
}

// Fills `menu` from the block starting at lines[at] ("{"), leaving `at` after its "}".
bool fill_menu(HMENU menu, const std::vector<std::string>& lines, std::size_t& at) {
    if (at >= lines.size() || lines[at] != "{")
        return false;
    for (++at; at < lines.size(); ++at) {
        const std::string& line = lines[at];
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "}") {
            ++at;
            return true;
        }
        const std::size_t quote = line.find('"');
        if (line.rfind("MENUITEM", 0) == 0) {
            if (quote == std::string::npos) {
                if (words_from(line, 8) != std::vector<std::string>{"SEPARATOR"})
                    return false;
                if (!::AppendMenuA(menu, MF_SEPARATOR, 0, nullptr))
                    return false;
                continue;
            }
            std::size_t pos = quote;
            std::string text;
            if (!read_quoted(line, pos, text))
                return false;
            const auto words = words_from(line, pos);
            unsigned long id = 0;
            bool ok = !words.empty() && parse_number(words[0], id) && id <= 0xFFFF;
            const UINT flags = ok ? option_flags(words, 1, ok) : 0;
            if (!ok || !::AppendMenuA(menu, MF_STRING | flags, id, text.c_str()))
                return false;
        } else if (line.rfind("POPUP", 0) == 0) {
            std::size_t pos = quote;
            std::string text;
            if (quote == std::string::npos || !read_quoted(line, pos, text))
                return false;
            bool ok = true;
            const UINT flags = option_flags(words_from(line, pos), 0, ok);
            HMENU sub = ::CreatePopupMenu();
            if (!ok || sub == nullptr)
                return false;
            ++at;
            if (!fill_menu(sub, lines, at) ||
                !::AppendMenuA(menu, MF_POPUP | flags, reinterpret_cast<UINT_PTR>(sub), text.c_str())) {
                ::DestroyMenu(sub);
                return false;
            }
            --at; // the loop steps past the block's "}"
        } else {
            return false;
        }
    }
    return false;
}

struct named_key {
    std::string_view name;
    WORD key;
};
constexpr named_key named_keys[] = {
    {"VK_BACK", 0x08},  {"VK_TAB", 0x09},      {"VK_RETURN", 0x0D}, {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20},
    {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22},     {"VK_END", 0x23},    {"VK_HOME", 0x24},   {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},    {"VK_RIGHT", 0x27},    {"VK_DOWN", 0x28},   {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E},
    {"VK_ADD", 0x6B},   {"VK_SUBTRACT", 0x6D},
};

bool parse_key(const std::string& w, WORD& key) {
    for (const auto& k : named_keys)
        if (w == k.name) {
            key = k.key;
            return true;
        }
    if (w.rfind("VK_F", 0) == 0) {
        unsigned long n = 0;
        if (parse_number(w.substr(4), n) && n >= 1 && n <= 24) {
            key = static_cast<WORD>(0x70 + n - 1);
            return true;
        }
        return false;
    }
    unsigned long n = 0;
    if (parse_number(w, n) && n <= 0xFFFF) {
        key = static_cast<WORD>(n);
        return true;
    }
    return false;
}

bool parse_accel(const std::string& line, ACCEL& a) {
    a = ACCEL{};
    std::size_t pos = 0;
    std::vector<std::string> words;
    std::string quoted;
    bool isQuoted = false;
    if (!line.empty() && line[0] == '"') {
        if (!read_quoted(line, pos, quoted) || quoted.empty() || quoted.size() > 2 ||
            (quoted.size() == 2 && quoted[0] != '^'))
            return false;
        isQuoted = true;
        words = words_from(line, pos);
    } else {
        words = words_from(line, 0);
        if (words.empty() || !parse_key(words[0], a.key))
            return false;
        words.erase(words.begin());
    }
    unsigned long id = 0;
    if (words.empty() || !parse_number(words[0], id) || id > 0xFFFF)
        return false;
    a.cmd = static_cast<WORD>(id);
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (w == "VIRTKEY")
            a.fVirt |= FVIRTKEY;
        else if (w == "CONTROL")
            a.fVirt |= FCONTROL;
        else if (w == "SHIFT")
            a.fVirt |= FSHIFT;
        else if (w == "ALT")
            a.fVirt |= FALT;
        else if (w == "NOINVERT")
            a.fVirt |= FNOINVERT;
        else if (w != "ASCII")
            return false;
    }
    if (isQuoted) {
        const unsigned char c = static_cast<unsigned char>(quoted.back());
        if (quoted.size() == 2) // "^N" is the control character of the letter
            a.key = static_cast<WORD>(std::toupper(c) & 0x1F);
        else
            a.key = (a.fVirt & FVIRTKEY) != 0 ? static_cast<WORD>(std::toupper(c)) : c;
    }
    return true;
}

} // namespace

namespace mfc::rc {

HMENU load_menu(UINT id, HINSTANCE preferred) {
    std::size_t size = 0;
    const unsigned char* data = find_blob(menu, id, size, preferred);
    if (data == nullptr)
        return nullptr;
    std::vector<std::string> lines = lines_of(data, size);
    lines.insert(lines.begin(), "{");
    lines.emplace_back("}");
    HMENU bar = ::CreateMenu();
    std::size_t at = 0;
    if (bar == nullptr)
        return nullptr;
    if (!fill_menu(bar, lines, at) || at != lines.size()) {
        ::DestroyMenu(bar);
        return nullptr;
    }
    return bar;
}

HACCEL load_accelerators(UINT id, HINSTANCE preferred) {
    std::size_t size = 0;
    const unsigned char* data = find_blob(accelerator, id, size, preferred);
    if (data == nullptr)
        return nullptr;
    std::vector<ACCEL> table;
    for (const std::string& line : lines_of(data, size)) {
        if (line.empty() || line[0] == '#')
            continue;
        ACCEL a{};
        if (!parse_accel(line, a))
            return nullptr;
        table.push_back(a);
    }
    if (table.empty())
        return nullptr;
    return ::CreateAcceleratorTableA(table.data(), static_cast<int>(table.size()));
}

} // namespace mfc::rc

BOOL CMenu::LoadMenu(UINT nIDResource) {
    if (m_hMenu != nullptr)
        return FALSE;
    return Attach(mfc::rc::load_menu(
        nIDResource, AfxFindResourceHandle(MAKEINTRESOURCE(nIDResource), MAKEINTRESOURCE(mfc::rc::menu))));
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName) {
    const auto value = reinterpret_cast<ULONG_PTR>(lpszResourceName);
    // Menus are known by number only.
    if (value == 0 || value > 0xFFFF)
        return FALSE;
    return LoadMenu(static_cast<UINT>(value));
}
