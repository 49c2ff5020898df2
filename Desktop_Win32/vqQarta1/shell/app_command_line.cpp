#include "shell/app_command_line.h"

#include <cstring>
#include <strings.h>

namespace shell::detail {

bool is_known_switch(const char* name) {
    static const char* const program[] = {"cfg",
                                          "ltp",
                                          "close_instead_of_conversion",
                                          "b",
                                          "bui",
                                          "debug",
                                          "bc",
                                          "bcd",
                                          "r",
                                          "pre",
                                          "e",
                                          "nolog",
                                          "precompile",
                                          "s",
                                          "q",
                                          "sa",
                                          "ef",
                                          "reg",
                                          "nosplash",
                                          "changedb",
                                          "changens",
                                          "changerep",
                                          "upgrade",
                                          "user",
                                          "password",
                                          "revive",
                                          "rd",
                                          "allowdbupgrade",
                                          "storeverindb",
                                          "new",
                                          "writesettings",
                                          "scan"};
    static const char* const framework[] = {
        "pt", "p", "dde", "Register", "Regserver", "Unregister", "Unregserver", "Embedding", "Automation"};
    if (!name)
        return false;
    for (const char* s : program)
        if (std::strcmp(s, name) == 0)
            return true;
    for (const char* s : framework)
        if (strcasecmp(s, name) == 0)
            return true;
    return false;
}

} // namespace shell::detail

void App_command_line::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    const std::string param = pszParam ? pszParam : "";
    m_arguments.push_back(bFlag ? "-" + param : param);
    if (bFlag && !shell::detail::is_known_switch(pszParam))
        m_unknown.emplace_back(pszParam ? pszParam : "");
    CVQCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}
