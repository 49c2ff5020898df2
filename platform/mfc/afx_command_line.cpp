#include "mfc/afx_command_line.h"

#include <cstring>

#include <strings.h>

namespace {
bool same_no_case(const char* a, const char* b) {
    return ::strcasecmp(a, b) == 0;
}
} // namespace

void CCommandLineInfo::ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) {
    if (!pszParam)
        pszParam = "";
    if (bFlag)
        ParseParamFlag(pszParam);
    else
        ParseParamNotFlag(pszParam);
    ParseLast(bLast);
}

void CCommandLineInfo::ParseParamFlag(const char* pszParam) {
    if (same_no_case(pszParam, "pt"))
        m_nShellCommand = FilePrintTo;
    else if (same_no_case(pszParam, "p"))
        m_nShellCommand = FilePrint;
    else if (same_no_case(pszParam, "dde"))
        m_nShellCommand = FileDDE;
    else if (same_no_case(pszParam, "Register") || same_no_case(pszParam, "Regserver"))
        m_nShellCommand = AppRegister;
    else if (same_no_case(pszParam, "Unregister") || same_no_case(pszParam, "Unregserver"))
        m_nShellCommand = AppUnregister;
    else if (same_no_case(pszParam, "Embedding"))
        m_bRunEmbedded = TRUE;
    else if (same_no_case(pszParam, "Automation"))
        m_bRunAutomated = TRUE;
}

void CCommandLineInfo::ParseParamNotFlag(const char* pszParam) {
    if (m_strFileName.IsEmpty())
        m_strFileName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPrinterName.IsEmpty())
        m_strPrinterName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strDriverName.IsEmpty())
        m_strDriverName = pszParam;
    else if (m_nShellCommand == FilePrintTo && m_strPortName.IsEmpty())
        m_strPortName = pszParam;
}

void CCommandLineInfo::ParseLast(BOOL bLast) {
    if (!bLast)
        return;
    if (m_nShellCommand == FileNew && !m_strFileName.IsEmpty())
        m_nShellCommand = FileOpen;
    m_bShowSplash = !m_bRunEmbedded && !m_bRunAutomated;
}

namespace mfc::detail {

bool is_switch(const char* arg) {
    if (arg[0] == '-')
        return true;
    // On this system '/' also starts every absolute path: only a bare word after it is a switch.
    return arg[0] == '/' && arg[1] != '\0' && !std::strpbrk(arg + 1, "/.");
}

void parse_command_line(CCommandLineInfo& info, int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i] ? argv[i] : "";
        const bool flag = is_switch(arg);
        info.ParseParam(flag ? arg + 1 : arg, flag, i == argc - 1);
    }
}

} // namespace mfc::detail
