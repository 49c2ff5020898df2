// The text support asks for: the operating system, the user's number and date formats, the program's
// files and every file mapped into the process, each file with its last write time and size. Five
// sections, each a heading, a line of hyphens and a body.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace script_types {

// What the report is made of; `gather` reads it from this system.
struct Environment_facts {
    struct File {
        std::string path;
        std::time_t written = 0; // last write, seconds since 1970
        std::int64_t size = 0;
    };
    std::string system_name;                // "Linux 6.1.0 (Debian GNU/Linux 12)"
    std::vector<std::string> locale_values; // long date, time, thousands, decimal, grouping, money
                                            // decimal, money grouping
    std::vector<File> executables;          // the program first, then the libraries beside it
    std::vector<File> modules;              // files mapped into the process, in load order
    bool modules_readable = true;

    static Environment_facts gather();
};

std::string environment_report(const Environment_facts& facts);

// The system's name from uname and the os-release text (its PRETTY_NAME, else NAME).
std::string system_name_of(const std::string& sysname, const std::string& release,
                           const std::string& os_release);
// The files of a process's map listing (the /proc/<pid>/maps format), each once, in order.
std::vector<std::string> mapped_files_of(const std::string& maps);

} // namespace script_types
