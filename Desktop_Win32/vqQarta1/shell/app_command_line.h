// The command line as start-up reads it: the program's switches, and a record of any switch that
// neither the program nor the framework knows, so that a mistyped switch stops the start with a clear
// message instead of being ignored.
#pragma once

#include "document/CVQCommandLineInfo.h"

#include <string>
#include <vector>

class App_command_line : public CVQCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    const std::vector<std::string>& unknown_switches() const noexcept { return m_unknown; }
    // Every argument in order, switches written with "-": what a restart starts from.
    const std::vector<std::string>& arguments() const noexcept { return m_arguments; }
    // "-h" or "--help", and "--version": the program answers and ends without starting.
    bool wants_help() const noexcept { return m_bHelp; }
    bool wants_version() const noexcept { return m_bVersion; }
    // What is wrong with the switches as given (empty when nothing is): an unknown switch, or "e"
    // without its code.
    std::string usage_error() const;
    // "-timelimit <seconds>": the longest a script of the run may take (0 when not given).
    unsigned script_time_limit_ms() const noexcept { return m_nScriptTimeLimitMs; }

private:
    bool m_bTimeLimitPending = false;
    bool m_bTimeLimitBad = false;
    unsigned m_nScriptTimeLimitMs = 0;
    std::vector<std::string> m_unknown;
    std::vector<std::string> m_arguments;
    bool m_bHelp = false;
    bool m_bVersion = false;
};

namespace shell::detail {
// True for the switches of the program (exact letter case) and of the framework (any case).
bool is_known_switch(const char* name);
// The text "-h" and "--help" print.
std::string usage_text(const char* program);
// The text "--version" prints.
std::string version_text();
} // namespace shell::detail
