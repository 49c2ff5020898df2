// The program's command line as the framework reads it: the standard switches and the document to open.
#pragma once

#include "mfc/afx_string.h"

class CCommandLineInfo {
public:
    enum {
        FileNew,
        FileOpen,
        FilePrint,
        FilePrintTo,
        FileDDE,
        AppRegister,
        AppUnregister,
        FileNothing = -1,
    };

    CCommandLineInfo() = default;
    virtual ~CCommandLineInfo() = default;
    CCommandLineInfo(const CCommandLineInfo&) = default;
    CCommandLineInfo& operator=(const CCommandLineInfo&) = default;

    // One program argument: bFlag when it was written as a switch (its leading '-' or '/' already
    // removed), bLast for the last argument. Plain arguments fill the document name first, then the
    // printer fields of "pt"; further ones are ignored.
    virtual void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;
    BOOL m_bRunEmbedded = FALSE;
    BOOL m_bRunAutomated = FALSE;
    int m_nShellCommand = FileNew;
    CString m_strFileName;
    CString m_strPrinterName;
    CString m_strDriverName;
    CString m_strPortName;

protected:
    void ParseParamFlag(const char* pszParam);
    void ParseParamNotFlag(const char* pszParam);
    // After the last argument a named document turns "new" into "open"; the splash shows unless the
    // program runs embedded or automated.
    void ParseLast(BOOL bLast);
};

namespace mfc::detail {
// Hands every argument after the program name to info.ParseParam, as the application's command-line
// parsing does: an argument starting with '-' or '/' is a switch and is passed without that character.
// Because '/' also starts absolute paths here, it marks a switch only before a bare word (no further '/'
// and no '.'): "/q" is a switch, "/home/a.qvp" a document.
bool is_switch(const char* arg);
void parse_command_line(CCommandLineInfo& info, int argc, const char* const* argv);
} // namespace mfc::detail
