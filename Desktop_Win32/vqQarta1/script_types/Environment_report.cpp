#include "script_types/Environment_report.h"

#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <set>
#include <sstream>

namespace script_types {

namespace {

const char* const separator = "---------------------------\n";

std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool file_facts(const std::string& path, Environment_facts::File& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    out.path = path;
    out.size = static_cast<std::int64_t>(st.st_size);
    out.written = st.st_mtime;
    return true;
}

void file_line(std::string& out, const char* format, const std::string& name,
               const Environment_facts::File& f) {
    std::tm local{};
    localtime_r(&f.written, &local);
    char line[1200];
    std::snprintf(line, sizeof line, format, name.c_str(), local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min,
                  static_cast<int>(std::min<std::int64_t>(f.size, 0x7FFFFFFF)));
    out += line;
}

std::string os_release_value(const std::string& text, const std::string& key) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + "=", 0) != 0)
            continue;
        std::string v = line.substr(key.size() + 1);
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

// The locale the user's environment names, not the process's own: the process keeps numbers in the
// "C" form whatever the user's locale says.
class User_locale {
public:
    User_locale() : m_locale(::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr))) {
        if (m_locale == static_cast<locale_t>(nullptr))
            m_locale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~User_locale() {
        if (m_locale != static_cast<locale_t>(nullptr))
            ::freelocale(m_locale);
    }
    User_locale(const User_locale&) = delete;
    User_locale& operator=(const User_locale&) = delete;

    std::string text(nl_item item) const {
        const char* v =
            m_locale != static_cast<locale_t>(nullptr) ? ::nl_langinfo_l(item, m_locale) : nullptr;
        return v ? v : "";
    }

private:
    locale_t m_locale;
};

} // namespace

std::string system_name_of(const std::string& sysname, const std::string& release,
                           const std::string& os_release) {
    std::string name = sysname.empty() ? "unknown system" : sysname;
    if (!release.empty())
        name += " " + release;
    std::string distribution = os_release_value(os_release, "PRETTY_NAME");
    if (distribution.empty())
        distribution = os_release_value(os_release, "NAME");
    if (!distribution.empty())
        name += " (" + distribution + ")";
    return name;
}

std::vector<std::string> mapped_files_of(const std::string& maps) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::istringstream in(maps);
    std::string line;
    while (std::getline(in, line)) {
        // address perms offset dev inode path: the path is what follows the fifth field.
        std::istringstream fields(line);
        std::string skip;
        for (int i = 0; i < 5 && fields >> skip; ++i) {
        }
        std::string path;
        std::getline(fields >> std::ws, path);
        if (path.empty() || path.front() != '/')
            continue; // anonymous memory, the heap, the stack
        if (seen.insert(path).second)
            files.push_back(path);
    }
    return files;
}

Environment_facts Environment_facts::gather() {
    Environment_facts facts;
    utsname u{};
    if (uname(&u) == 0)
        facts.system_name = system_name_of(u.sysname, u.release, read_file("/etc/os-release"));
    else
        facts.system_name = system_name_of("", "", read_file("/etc/os-release"));

    const User_locale user;
    const auto grouping = [](const std::string& g) {
        std::string out;
        for (const char c : g) {
            if (c == CHAR_MAX)
                break;
            out += (out.empty() ? "" : ";") + std::to_string(static_cast<int>(c));
        }
        return out;
    };
    facts.locale_values = {user.text(D_FMT),
                           user.text(T_FMT),
                           user.text(THOUSEP),
                           user.text(RADIXCHAR),
                           grouping(user.text(__GROUPING)),
                           user.text(__MON_DECIMAL_POINT),
                           grouping(user.text(__MON_GROUPING))};

    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    Environment_facts::File f;
    if (!ec && file_facts(program.string(), f)) {
        facts.executables.push_back(f);
        std::vector<Environment_facts::File> libraries;
        for (const auto& entry : std::filesystem::directory_iterator(program.parent_path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 3 && (name.ends_with(".so") || name.find(".so.") != std::string::npos) &&
                file_facts(entry.path().string(), f))
                libraries.push_back(f);
        }
        std::sort(libraries.begin(), libraries.end(),
                  [](const Environment_facts::File& a, const Environment_facts::File& b) {
                      return a.path < b.path;
                  });
        facts.executables.insert(facts.executables.end(), libraries.begin(), libraries.end());
    }

    const std::string maps = read_file("/proc/self/maps");
    facts.modules_readable = !maps.empty();
    for (const std::string& path : mapped_files_of(maps))
        if (file_facts(path, f)) // a file deleted since it was mapped has no line
            facts.modules.push_back(f);
    return facts;
}

std::string environment_report(const Environment_facts& facts) {
    std::string out;
    out += "\nOperating system:\n";
    out += separator;
    out += facts.system_name + "\n";

    out += "\nLocale settings:\n";
    out += separator;
    std::vector<std::string> v = facts.locale_values;
    v.resize(7);
    char locale[2048];
    std::snprintf(locale, sizeof locale,
                  "Format daty '%s'\nDate format '%s'\nThousands separator '%s'\nDecimal separator '%s'\n"
                  "Grouping '%s'\nMonetary decimal separator '%s'\nMonetary grouping '%s'",
                  v[0].c_str(), v[1].c_str(), v[2].c_str(), v[3].c_str(), v[4].c_str(), v[5].c_str(),
                  v[6].c_str());
    out += locale;
    out += "\n";

    out += "\nRepositories info\n";
    out += separator;
    out += "\n";

    out += "Local executables info\n";
    out += separator;
    for (const Environment_facts::File& f : facts.executables)
        file_line(out, "%-30s : LastModified : %4d/%.2d/%.2d, %.2d:%.2d size : %9d bytes\n",
                  std::filesystem::path(f.path).filename().string(), f);
    out += "\n";

    out += "Loaded modules info\n";
    out += separator;
    if (!facts.modules_readable)
        out += "Module data couldn't be read : /proc/self/maps not readable";
    for (const Environment_facts::File& f : facts.modules)
        file_line(out, "%-80s : LastModified : %4d/%.2d/%.2d, %.2d:%.2d size : %9d bytes\n", f.path, f);
    out += "\n";
    return out;
}

} // namespace script_types
