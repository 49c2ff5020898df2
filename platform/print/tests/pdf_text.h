// The text a PDF reader (pdftotext) finds in a file, for tests that check what a printout says.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace printtest {

// Nothing without the reader on this machine.
inline std::optional<std::string> reader_text_of(const std::filesystem::path& pdf) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        return std::nullopt;
    // The path goes to the shell quoted, a quote in it closed, escaped and reopened.
    std::string quoted = "'";
    for (const char c : pdf.string())
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command = "pdftotext " + quoted + " - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

} // namespace printtest
