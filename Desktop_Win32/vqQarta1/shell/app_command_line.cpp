#include "shell/app_command_line.h"

#include "shell/product_texts.h"

#include "vqcore/number_text.h"

#include <algorithm>
#include <cstdlib>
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

std::string usage_text(const char* program) {
    std::string text = "Usage: ";
    text += program != nullptr && *program != '\0' ? program : "vqQARTA1";
    text += " [project] [switches]\n"
            "Opens the project (.qvp, .qvpzip or .qvt) or, without one, shows the start sheet; the\n"
            "switches then work on the project unattended, in this order:\n"
            "  -b, -bc, -bcd <target>  rebuild the repository's script modules\n"
            "  -bui                    rebuild the user interface\n"
            "  -e <statements>         run script statements; self is the project's own item (given\n"
            "                          again, each runs in turn)\n"
            "  -ef <file>              run the script statements of a file\n"
            "  -pre <statements>       run script statements after those of -e and -ef\n"
            "  -sa <file>              save the project under this name (\".qvp\" added when it has\n"
            "                          no extension)\n"
            "  -s                      save the project (unless -sa is given); after a script that\n"
            "                          failed or was stopped nothing is saved\n"
            "  -debug                  switch the project's debug mode on\n"
            "  -q                      end the program once the switches are done\n"
            "  -timelimit <seconds>    stop any script of the run that takes longer (Esc or\n"
            "                          Ctrl+Break in the program's window stop one as well)\n"
            "Without a project, -e, -ef, -pre, -s and -sa work on a new project.\n"
            "Other switches:\n"
            "  -new                    open the project as a new untitled project\n"
            "  -cfg <section>          read the environment settings of another section\n"
            "  -changerep <old> <new>  use a repository under another name\n"
            "  -changedb, -allowdbupgrade, -storeverindb, -upgrade, -revive\n"
            "                          database and maintenance requests\n"
            "  -user <name>, -password <password>\n"
            "  -writesettings          write the locale report os_settings.txt\n"
            "  -close_instead_of_conversion\n"
            "                          end instead of converting a project of an older version\n"
            "  -h, --help              show this text and end\n"
            "  --version               show the version and end\n"
            "Switches are written in lower case. The program ends with 0 when all went well, 1 when\n"
            "work failed and 2 for a mistake in the switches.\n";
    return text;
}

std::string version_text() {
    std::string text = get_product_info_text(3).str();
    const std::string version = get_product_info_text(2).str();
    if (!version.empty())
        text += " " + version;
    const std::string built = get_product_info_text(9).str();
    if (!built.empty())
        text += " (built " + built + ")";
    return text + "\n";
}

} // namespace shell::detail

void App_command_line::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    const std::string param = pszParam ? pszParam : "";
    // "--help" and "--version" reach here with one of their hyphens taken as the switch mark.
    if (bFlag && (param == "h" || param == "-help" || param == "-version")) {
        (param == "-version" ? m_bVersion : m_bHelp) = true;
        return;
    }
    m_arguments.push_back(bFlag ? "-" + param : param);
    // Our own switch, taken here whole: the legacy parser does not know it.
    if (bFlag && param == "timelimit") {
        m_bTimeLimitPending = true;
        m_bTimeLimitBad = true; // until its number comes
        return;
    }
    if (m_bTimeLimitPending && !bFlag) {
        m_bTimeLimitPending = false;
        double seconds = 0;
        m_bTimeLimitBad =
            !number_text::parse_double(param, seconds) || !(seconds > 0) || seconds > 86400.0 * 7;
        if (!m_bTimeLimitBad)
            m_nScriptTimeLimitMs = std::max(1u, static_cast<unsigned>(seconds * 1000.0));
        return;
    }
    m_bTimeLimitPending = false;
    if (bFlag && !shell::detail::is_known_switch(pszParam))
        m_unknown.emplace_back(pszParam ? pszParam : "");
    CVQCommandLineInfo::ParseParam(pszParam, bFlag, bLast);
}

std::string App_command_line::usage_error() const {
    if (!m_unknown.empty())
        return "Unknown switch -" + m_unknown.front() +
               " (the switches are written in lower case, for instance -e, -s, -sa, -q; -h lists them)";
    // A code that is not there would leave the run doing nothing while it seems to work.
    const bool code_missing = std::any_of(m_strMoreCodes.begin(), m_strMoreCodes.end(),
                                          [](const vq_string& code) { return code.IsEmpty(); });
    if (m_bEval && (m_strCode.IsEmpty() || code_missing))
        return "The switch -e needs the script statements to run, for instance -e \"x = 1\"";
    if (m_bTimeLimitBad)
        return "The switch -timelimit needs the seconds a script may run, for instance -timelimit 60";
    return std::string();
}
