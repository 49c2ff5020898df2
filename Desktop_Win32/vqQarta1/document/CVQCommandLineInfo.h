// The program's command line: a document to open and the switches that run the program unattended,
// change where it takes its data from, or enable maintenance behaviour.
#pragma once

#include "mfc/afx_command_line.h"
#include "vqcore/vq_string.h"

#include <cstdint>
#include <string>
#include <vector>

// Set by the switch "close_instead_of_conversion": a project that would need converting closes the
// program instead.
extern bool close_instead_of_conversion;

class CVQCommandLineInfo : public CCommandLineInfo {
public:
    // What the next plain argument fills.
    enum Pending_argument : std::int32_t {
        pending_none = 0,
        pending_save_as = 1,
        pending_code = 2,
        pending_release = 3,
        pending_eval_file = 4,
        pending_reg = 5,
        pending_nosplash = 6,
        pending_changedb = 7,
        pending_precompile = 8,
        pending_build = 9,
        pending_changerep_old = 10,
        pending_changerep_new = 11,
        pending_upgrade = 12,
        pending_user = 13,
        pending_password = 14,
        pending_cfg = 15,
        pending_nolog = 17,
        pending_revive = 18,
        pending_release_date = 19,
        pending_build_compile = 20,
        pending_build_compile_debug = 21,
        pending_pre = 22,
        pending_debug = 23,
        pending_build_ui = 24,
        pending_new = 25,
        pending_writesettings = 26,
    };

    // Switch names are exact: letter case matters. A switch that is not the program's goes to the
    // framework's parsing unchanged.
    void ParseParam(const char* pszParam, BOOL bFlag, BOOL bLast) override;

    // True when none of the switches that make the program run unattended or change its data source
    // was given.
    bool HasNoSwitches() const noexcept;

    Pending_argument m_nPending = pending_none;
    bool m_bEval = false;              // "e"
    bool m_bEvalFile = false;          // "ef"
    bool m_bQuit = false;              // "q"
    bool m_bSave = false;              // "s"
    bool m_bSaveAs = false;            // "sa"
    bool m_bRelease = false;           // "r"
    bool m_bPre = false;               // "pre"
    vq_string m_strPreCode;            // "pre" code
    bool m_bReg = false;               // "reg"
    bool m_bNoSplash = false;          // "nosplash"
    bool m_bBuild = false;             // "b" (also set by "bc" and "bcd")
    bool m_bBuildUI = false;           // "bui"
    bool m_bBuildCompile = false;      // "bc" (also set by "bcd")
    bool m_bBuildCompileDebug = false; // "bcd"
    vq_string m_strCode;               // "e" code
    // The codes of a second and further "e", in order: each runs after the one before it, none is
    // dropped.
    std::vector<vq_string> m_strMoreCodes;
    // The files named after the first one: each opens in an instance of its own.
    std::vector<vq_string> m_strMoreFiles;
    vq_string m_strTarget;             // shared by "sa", "r", "precompile", "b", "bc", "bcd"
    vq_string m_strEvalFile;           // "ef" name
    vq_string m_strReg;                // "reg" text
    bool m_bChangeDB = false;          // "changedb"
    bool m_bPrecompile = false;        // "precompile"
    bool m_bChangeRep = false;         // "changerep"
    vq_string m_strChangeRepOld;
    vq_string m_strChangeRepNew;
    bool m_bUpgrade = false; // "upgrade"
    vq_string m_strCfg;      // "cfg" section
    bool m_bCfg = false;
    bool m_bNoLog = false;       // "nolog"
    bool m_bRevive = false;      // "revive"
    bool m_bReleaseDate = false; // "rd"
    vq_string m_strReleaseDate;
    bool m_bDebug = false;          // "debug"
    bool m_bAllowDBUpgrade = false; // "allowdbupgrade"
    bool m_bChangeNS = false;       // "changens"
    bool m_bLtp = false;            // "ltp"
    vq_string m_strUser;            // "user"
    // "password" is accepted so that its argument is consumed, but the password itself is dropped at
    // once: it has no use here and must not travel in copies of the parsed command line.
    bool m_bNew = false;           // "new"
    bool m_bWriteSettings = false; // "writesettings"
    bool m_bScan = false;          // "scan"
};

namespace shell::detail {
// Sets or clears a bit of the archive's start-up flags.
void set_archive_startup_flag(std::uint32_t bit, bool on);
bool archive_startup_flag(std::uint32_t bit);

// The program's arguments without the switch "password" and the argument that follows it, for
// anything that records or repeats a command line.
std::vector<std::string> without_password(const std::vector<std::string>& args);

// Takes the switch "password" and the argument after it (whatever it starts with: a password may
// begin with '-' or '/') out of the program's arguments before anything parses them, and wipes the
// password's characters where they are, so that no copy of it stays for the run. `argv` keeps its
// null end. Answers whether a password was given.
bool take_password(int& argc, char** argv);
} // namespace shell::detail
