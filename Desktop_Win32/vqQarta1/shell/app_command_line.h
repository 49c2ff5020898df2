// The command line as start-up reads it: the program's switches, and a record of any switch that
// neither the program nor the framework knows, so that a mistyped switch stops the start with a clear
// message instead of being ignored.
#pragma once

#include "shell/CVQCommandLineInfo.h"

#include <string>
#include <vector>

class App_command_line : public CVQCommandLineInfo {
public:
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    const std::vector<std::string>& unknown_switches() const noexcept { return m_unknown; }
    // Every argument in order, switches written with "-": what a restart starts from.
    const std::vector<std::string>& arguments() const noexcept { return m_arguments; }

private:
    std::vector<std::string> m_unknown;
    std::vector<std::string> m_arguments;
};

namespace shell::detail {
// True for the switches of the program (exact letter case) and of the framework (any case).
bool is_known_switch(const char* name);
} // namespace shell::detail
